/*
 * Pins how a request line is recognised, how its path is cut out, and which paths count as
 * training data or are turned away. The functions work on plain strings, so no server or file is
 * needed. The path is taken by position and not by parsing, which is why malformed lines have
 * defined results here as well.
 */
#include "http/TRequestPath.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace std::string_literals;

TEST(TRequestPathTest, OnlyLinesBeginningWithUpperCaseGetAreRequestLines) {
    EXPECT_TRUE(IsGetLine("GET / HTTP/1.1"));
    EXPECT_TRUE(IsGetLine("GET"));
    // Three leading characters decide; no space has to follow them.
    EXPECT_TRUE(IsGetLine("GETX"));
    EXPECT_FALSE(IsGetLine("get / HTTP/1.1"));
    EXPECT_FALSE(IsGetLine("Get / HTTP/1.1"));
    EXPECT_FALSE(IsGetLine(" GET / HTTP/1.1"));
    EXPECT_FALSE(IsGetLine("POST / HTTP/1.1"));
    EXPECT_FALSE(IsGetLine("GE"));
    EXPECT_FALSE(IsGetLine(""));
}

// Counting from 0, the path starts at index 4 and stops one character short of "HTTP", where a
// space normally stands. In "GET /abHTTP" the match is at index 7, so indexes 4 and 5 give "/a"
// and the "b" is lost. In "GET HTTP/1.1" it is at index 4, which leaves no room for a path.
TEST(TRequestPathTest, PathRunsFromTheFifthCharacterToTwoBeforeTheFirstHttp) {
    struct TCase {
        std::string Line;
        std::string Path;
    };
    const TCase cases[] = {
        {"GET /Crosstrainer/index.html HTTP/1.1", "/Crosstrainer/index.html"},
        {"GET / HTTP/1.1", "/"},
        {"GET /data.mc?t=5 HTTP/1.1", "/data.mc?t=5"},
        {"GET /a%20b.txt HTTP/1.0", "/a%20b.txt"},
        // The first "HTTP" decides, wherever it is.
        {"GET /xHTTP.html HTTP/1.1", "/"},
        {"GET /HTTP HTTP/1.1", ""},
        {"GET /abHTTP", "/a"},
        // No "HTTP" at all, or one too early for a path: empty.
        {"GET /x", ""},
        {"GET", ""},
        {"GET HTTP/1.1", ""},
        {"GET  HTTP/1.1", ""},
        {"HTTPGET /x", ""},
        // Two spaces before "HTTP": the second stays in the path.
        {"GET /x  HTTP/1.1", "/x "},
        // Only the first three characters are a method; the path starts at character 5 anyway.
        {"GETX/abc HTTP/1.1", "/abc"},
        // Bytes are kept as they came, NUL included.
        {"GET /a\0b HTTP/1.1"s, "/a\0b"s},
        {"GET /\xC3\xA4.txt HTTP/1.1", "/\xC3\xA4.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RequestPathOf(c.Line), c.Path) << "line: " << c.Line;
    }
}

TEST(TRequestPathTest, TrainingDataPathsHoldLowerCaseDotMc) {
    EXPECT_TRUE(IsTrainingDataPath("/data.mc"));
    EXPECT_TRUE(IsTrainingDataPath("/data.mc?t=5"));
    // The match may lie anywhere, even inside a folder name.
    EXPECT_TRUE(IsTrainingDataPath("/x.mcx/y"));
    EXPECT_TRUE(IsTrainingDataPath(".mc"));
    EXPECT_FALSE(IsTrainingDataPath("/data.MC"));
    EXPECT_FALSE(IsTrainingDataPath("/data.Mc"));
    EXPECT_FALSE(IsTrainingDataPath("/datamc"));
    EXPECT_FALSE(IsTrainingDataPath(""));
}

// A path must begin with "/" and hold no backslash, colon or NUL. A segment made up solely of two
// or more dots is refused as well, while a single dot, or dots next to other characters as in
// "/..a", pass. Escapes are judged as written, so "%2e%2e" is an ordinary name.
TEST(TRequestPathTest, PathsThatCouldLeaveTheDocumentRootAreTurnedAway) {
    struct TCase {
        std::string Path;
        bool TurnedAway;
    };
    const TCase cases[] = {
        {"/index.html", false},
        {"/Crosstrainer/index.html", false},
        {"/", false},
        {"/Crosstrainer/", false},
        {"/.hidden", false},
        {"/./x", false},
        {"/a..b", false},
        {"/..a", false},
        {"/a/b..", false},
        {"/%2e%2e/secret.txt", false},
        {"/index.html?v=2", false},
        {"//x", false},
        {"", true},
        {"x.txt", true},
        {"./x", true},
        {"..", true},
        {"/..", true},
        {"/../secret.txt", true},
        {"/...", true},
        {"/..../x", true},
        {"/a/../b", true},
        {"/a/..", true},
        {"/a/../", true},
        {"/docs\\readme.txt", true},
        {"/c:x", true},
        {"/x:", true},
        {"/a\0/../../x"s, true},
        {"/a\0"s, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTurnedAwayPath(c.Path), c.TurnedAway) << "path: " << c.Path;
    }
}
