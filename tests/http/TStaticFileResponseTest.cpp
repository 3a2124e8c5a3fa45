#include "http/TFileStream.h"
#include "http/THtmlText.h"
#include "http/THtmlTextCache.h"
#include "http/fixtures/TExpectedAnswers.h"
#include "http/fixtures/THandlerServer.h"
#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::string_literals;

TEST(THtmlTextTest, LinesAreJoinedWithCrLfAfterEveryLine) {
    struct TCase {
        std::string Name;
        std::string File;
        std::string Text;
    };
    const TCase cases[] = {
        {"LF", "a\nb\n", "a\r\nb\r\n"},
        {"lone CR", "a\rb\r", "a\r\nb\r\n"},
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"mixed", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"CR CR LF is two line ends", "a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"empty lines kept", "\n\n", "\r\n\r\n"},
        {"last line without break", "<p>x</p>", "<p>x</p>\r\n"},
        {"empty file", "", ""},
        {"cut at NUL", "ab\ncd\0ef\n"s, "ab\r\ncd\r\n"},
        {"NUL right after a break", "ab\n\0cd"s, "ab\r\n"},
        {"NUL first", "\0abc"s, ""},
        {"byte-order mark dropped", "\xEF\xBB\xBFhi\n", "hi\r\n"},
        {"mark without break", "\xEF\xBB\xBFhi", "hi\r\n"},
        // The two bytes after 0xEF are not looked at, and the test is made on the joined text.
        {"any 0xEF start drops three bytes", "\xEFXYhi\n", "hi\r\n"},
        {"0xEF then a line break", "\xEF\nab", "ab\r\n"},
        {"0xEF alone", "\xEF", ""},
        {"mark only", "\xEF\xBB\xBF", "\r\n"},
        {"0xEF later is kept", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlTextOf(c.File), c.Text) << c.Name;
    }
}

TEST(THtmlTextTest, OnlyTextAfterAByteOrderMarkIsCappedAtTwoMillionBytes) {
    std::string lines;
    while (lines.size() < 2'100'000) {
        lines += "0123456789abcdef\n";
    }
    std::string joined;
    for (char c : lines) {
        if (c == '\n') {
            joined += '\r';
        }
        joined += c;
    }

    const std::string marked = HtmlTextOf("\xEF\xBB\xBF" + lines);
    EXPECT_EQ(marked.size(), 2'000'000u);
    EXPECT_EQ(marked, joined.substr(0, 2'000'000));

    EXPECT_EQ(HtmlTextOf(lines), joined);
}

namespace {

std::string LfToCrLf(std::string_view text) {
    std::string joined;
    for (char c : text) {
        if (c == '\n') {
            joined += '\r';
        }
        joined += c;
    }
    return joined;
}

// Bytes that look like nothing in particular, so that a lost, doubled or reordered chunk shows.
std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

} // namespace

// A document root "root" inside a temporary folder, so that files beside it lie outside the
// root, served by a real server on loopback.
class TStaticFileResponseTest : public ::testing::Test {
protected:
    std::string WriteFile(const std::string& relative, std::string_view bytes) const {
        return FBase.WriteFile("root/" + relative, bytes);
    }

    std::string Get(const std::string& requestPath) {
        return Exchange(FServer.Port(),
                        "GET " + requestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    // The log lines of the requests made since `first` lines were recorded.
    std::vector<TRecordedLine> LogFrom(std::size_t first) { return FServer.Log().LinesFrom(first); }

    TTempFolder FBase;
    const std::string FRoot = FBase.MakeFolder("root");
    THandlerServer FServer{FRoot + "/"};
};

TEST_F(TStaticFileResponseTest, HtmlFilesGoOutAsTextWithCrLfLineEnds) {
    struct TCase {
        std::string Path;
        std::string File;
        std::string Body;
    };
    const TCase cases[] = {
        {"/lf.html", "<p>a</p>\n<p>b</p>\n", "<p>a</p>\r\n<p>b</p>\r\n\r\n"},
        {"/cr.html", "a\rb\r", "a\r\nb\r\n\r\n"},
        {"/crlf.html", "a\r\nb\r\n", "a\r\nb\r\n\r\n"},
        {"/no-break-at-end.html", "a\nb", "a\r\nb\r\n\r\n"},
        {"/cr-cr-lf.html", "a\r\r\nb", "a\r\n\r\nb\r\n\r\n"},
        {"/bom.html", "\xEF\xBB\xBF<p>a</p>\n", "<p>a</p>\r\n\r\n"},
        {"/bom-no-break.html", "\xEF\xBB\xBF<p>a</p>", "<p>a</p>\r\n\r\n"},
        {"/nul.html", "ab\ncd\0ef\ngh\n"s, "ab\r\ncd\r\n\r\n"},
        {"/nul-first.html", "\0ab"s, "\r\n"},
        {"/empty.html", "", "\r\n"},
        // ".html" anywhere in the path makes it text; the query part is part of the file name.
        {"/notes.html.bak", "a\nb", "a\r\nb\r\n\r\n"},
        {"/page.html?v=2", "a\nb", "a\r\nb\r\n\r\n"},
        {"/sub/deep/page.html", "x\n", "x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        WriteFile(c.Path.substr(1), c.File);
    }
    WriteFile("index.html", "<p>home</p>\n");

    for (const auto& c : cases) {
        const auto before = FServer.Log().Size();
        EXPECT_EQ(Get(c.Path), Ok + c.Body) << c.Path;
        EXPECT_EQ(LogFrom(before), std::vector{PathLine(c.Path)}) << c.Path;
    }
    EXPECT_EQ(Get("/"), Ok + "<p>home</p>\r\n\r\n");
}

TEST_F(TStaticFileResponseTest, OnlyTextAfterAByteOrderMarkIsCappedAtTwoMillionBytes) {
    std::string lines;
    for (int i = 0; lines.size() < 2'100'000; ++i) {
        lines += "<p>line " + std::to_string(i) + "</p>\n";
    }
    const std::string joined = LfToCrLf(lines);
    WriteFile("marked.html", "\xEF\xBB\xBF" + lines);
    WriteFile("unmarked.html", lines);

    const std::string marked = Get("/marked.html");
    const std::string markedBody = joined.substr(0, 2'000'000) + "\r\n";
    ASSERT_EQ(marked.size(), Ok.size() + 2'000'002);
    EXPECT_TRUE(marked == Ok + markedBody);

    const std::string unmarked = Get("/unmarked.html");
    ASSERT_EQ(unmarked.size(), Ok.size() + joined.size() + 2);
    EXPECT_TRUE(unmarked == Ok + joined + "\r\n");
}

TEST_F(TStaticFileResponseTest, OtherFilesGoOutByteForByte) {
    // Starts with a byte-order mark and holds NUL, CR and LF bytes: none of that is touched.
    std::string binary = "\xEF\xBB\xBF" + PatternBytes(1'022);
    binary[100] = '\0';
    binary[200] = '\r';
    binary[300] = '\n';
    ASSERT_EQ(binary.size(), 1'025u);
    const std::pair<std::string, std::string> files[] = {
        {"/picture.png", binary},          {"/PAGE.HTML", "<p>a</p>\n\0b"s},
        {"/page.htm", "<p>a</p>\n"},       {"/style.css", "a {}\r\n"},
        {"/script.js", "let x;\rlet y;"},  {"/empty.txt", ""},
        {"/block.bin", PatternBytes(512)},
    };
    for (const auto& [path, bytes] : files) {
        WriteFile(path.substr(1), bytes);
    }

    for (const auto& [path, bytes] : files) {
        EXPECT_EQ(Get(path), Ok + bytes) << path;
    }
}

TEST_F(TStaticFileResponseTest, MissingFilesAndFoldersGetNoAnswer) {
    WriteFile("a.txt", "A");
    WriteFile("Crosstrainer/index.html", "<p>trainer</p>\n");
    FBase.MakeFolder("root/sub");
    std::filesystem::create_directory_symlink(FRoot + "/sub", FRoot + "/link-to-folder");
    std::filesystem::create_symlink(FRoot + "/gone.txt", FRoot + "/dangling.txt");

    struct TCase {
        std::string Path;
        std::string Logged;
    };
    const TCase cases[] = {
        {"/nothing.txt", "/nothing.txt"},
        {"/sub", "/sub"},
        {"/sub/", "/sub/"},
        {"/Crosstrainer", "/Crosstrainer"},
        // Only "/" itself stands for the index file.
        {"/Crosstrainer/", "/Crosstrainer/"},
        {"/", "/index.html"},
        {"/a.txt?v=2", "/a.txt?v=2"},
        {"/A.TXT", "/A.TXT"},
        {"/link-to-folder", "/link-to-folder"},
        {"/dangling.txt", "/dangling.txt"},
    };
    for (const auto& c : cases) {
        const auto before = FServer.Log().Size();
        EXPECT_EQ(Get(c.Path), "") << c.Path;
        EXPECT_EQ(LogFrom(before), (std::vector{PathLine(c.Path), MissingLine(c.Logged)}))
            << c.Path;
    }
}

TEST_F(TStaticFileResponseTest, PathsThatCouldLeaveTheRootGetNoAnswerEvenWhenTheFileExists) {
    // Without a trailing "/" on the root, "x.txt" would name "rootx.txt" beside it.
    FServer.SetDocumentRoot(FRoot);
    FBase.WriteFile("secret.txt", "outside");
    FBase.WriteFile("rootx.txt", "outside");
    WriteFile("b", "inside");
    WriteFile("a/b", "inside");
    WriteFile("...", "inside");
    WriteFile("docs\\readme.txt", "inside");
    WriteFile("c:x", "inside");

    const std::string cases[] = {
        "/../secret.txt", "/...", "/a/../b", "/a/b/..", "/docs\\readme.txt", "/c:x", "x.txt", "",
    };
    for (const auto& path : cases) {
        const auto before = FServer.Log().Size();
        EXPECT_EQ(Get(path), "") << path;
        EXPECT_EQ(LogFrom(before), (std::vector{PathLine(path), MissingLine(path)})) << path;
    }

    // The same root serves what lies inside it, with no "/" added between root and path.
    EXPECT_EQ(Get("/b"), Ok + "inside");
    EXPECT_EQ(Get("/a/b"), Ok + "inside");
}

TEST_F(TStaticFileResponseTest, PercentEscapesAreNotDecoded) {
    FBase.WriteFile("secret.txt", "outside");
    WriteFile("%2e%2e/secret.txt", "inside, under a folder named %2e%2e");
    WriteFile("a b.txt", "with a space");

    EXPECT_EQ(Get("/%2e%2e/secret.txt"), Ok + "inside, under a folder named %2e%2e");
    EXPECT_EQ(Get("/%2E%2E/secret.txt"), "");
    EXPECT_EQ(Get("/a%20b.txt"), "");
}

TEST_F(TStaticFileResponseTest, TwoClientsFetchingTheSameLargeFileBothGetAllOfIt) {
    const std::string picture = PatternBytes(5 * 1024 * 1024 + 7);
    WriteFile("big.png", picture);

    std::string first;
    std::string second;
    {
        std::jthread one([&] { first = Get("/big.png"); });
        std::jthread two([&] { second = Get("/big.png"); });
    }
    EXPECT_EQ(first.size(), Ok.size() + picture.size());
    EXPECT_TRUE(first == Ok + picture);
    EXPECT_EQ(second.size(), Ok.size() + picture.size());
    EXPECT_TRUE(second == Ok + picture);
}

TEST_F(TStaticFileResponseTest, FileThatCannotBeOpenedEndsTheConnectionSilently) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may open any file";
    }
    const std::string locked = WriteFile("locked.txt", "secret");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    WriteFile("a.txt", "A");

    const auto before = FServer.Log().Size();
    EXPECT_EQ(Get("/locked.txt"), "");
    EXPECT_EQ(LogFrom(before), std::vector{PathLine("/locked.txt")});
    EXPECT_EQ(Get("/a.txt"), Ok + "A");
}

TEST_F(TStaticFileResponseTest, FileThatCannotBeReadEndsTheConnectionSilently) {
    // The memory file of this process is a regular file that anyone may open, whose first page
    // can never be read: a read error that needs no special rights.
    const std::string memory = "/proc/self/mem";
    {
        TFileStream probe(memory);
        char byte = 0;
        try {
            probe.Read(&byte, 1);
            GTEST_SKIP() << memory << " can be read here";
        } catch (const std::system_error&) {
        }
    }
    std::filesystem::create_symlink(memory, FRoot + "/unreadable.html");
    std::filesystem::create_symlink(memory, FRoot + "/unreadable.bin");
    WriteFile("a.txt", "A");

    // Text is read whole before anything is sent, so nothing goes out.
    auto before = FServer.Log().Size();
    EXPECT_EQ(Get("/unreadable.html"), "");
    EXPECT_EQ(LogFrom(before), std::vector{PathLine("/unreadable.html")});

    // Other files are read as they are sent: the answer has begun, so the client is told that
    // it was cut short, and gets no more than what went out before the error.
    before = FServer.Log().Size();
    const TAnswer cut = ExchangeNotingTheEnd(
        FServer.Port(), "GET /unreadable.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(cut.Reset) << "a cut answer ended as a whole one";
    EXPECT_TRUE(Ok.starts_with(cut.Bytes)) << cut.Bytes;
    EXPECT_EQ(LogFrom(before), std::vector{PathLine("/unreadable.bin")});

    EXPECT_EQ(Get("/a.txt"), Ok + "A");
}

TEST_F(TStaticFileResponseTest, PeerThatResetsDuringTheAnswerDoesNotStopTheServer) {
    const std::string picture = PatternBytes(5 * 1024 * 1024);
    WriteFile("big.png", picture);
    WriteFile("big.html", LfToCrLf(picture));
    WriteFile("a.txt", "A");

    for (const std::string path : {"/big.png", "/big.html"}) {
        TRawConnection connection(FServer.Port());
        ASSERT_TRUE(connection.Send("GET " + path + " HTTP/1.1\r\n\r\n"));
        EXPECT_EQ(connection.ReadAtLeast(100'000).substr(0, Ok.size()), Ok);
        connection.Reset();
    }
    EXPECT_EQ(Get("/a.txt"), Ok + "A");
}

// Bytes the client sent after the head (a body, a second request) are never read; closing with
// them unread must not reset the connection and throw away the end of the answer.
TEST_F(TStaticFileResponseTest, BytesAfterTheHeadDoNotCutTheAnswerShort) {
    const std::string picture = PatternBytes(4 * 1024 * 1024 + 3);
    WriteFile("big.png", picture);
    const std::string answer =
        Exchange(FServer.Port(),
                 "GET /big.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + std::string(200 * 1024, 'x'));
    EXPECT_EQ(answer.size(), Ok.size() + picture.size());
    EXPECT_TRUE(answer == Ok + picture);
}

// A program that could not find its own folder has no document root; the request path must not
// then name a file from the file system's root.
TEST_F(TStaticFileResponseTest, WithoutADocumentRootNothingIsServed) {
    const std::string outside = FBase.WriteFile("outside.txt", "geheim");
    FServer.SetDocumentRoot("");
    const std::size_t first = FServer.Log().LinesFrom(0).size();
    EXPECT_EQ(Get(outside), "");
    ASSERT_TRUE(FServer.Log().WaitForSize(first + 2));
    const auto lines = FServer.Log().LinesFrom(0);
    EXPECT_EQ(lines[first + 1].Text, "Datei nicht gefunden: " + outside);
    EXPECT_EQ(lines[first + 1].Severity, 255);
}

// Every file counts as settled to this cache, as if the clock ran an hour ahead, so that a page
// is kept as soon as it has been served once.
class TKeptHtmlTextTest : public ::testing::Test {
protected:
    std::string Get(const std::string& requestPath) {
        return Exchange(FServer.Port(), "GET " + requestPath + " HTTP/1.1\r\n\r\n");
    }

    TTempFolder FBase;
    const std::string FRoot = FBase.MakeFolder("root");
    const std::shared_ptr<THtmlTextCache> FCache =
        std::make_shared<THtmlTextCache>(THtmlTextCacheLimits{}, [] {
            return std::chrono::system_clock::now() + std::chrono::hours(1);
        });
    THandlerServer FServer{FRoot + "/", {}, {}, FCache};
};

TEST_F(TKeptHtmlTextTest, AKeptPageFollowsEveryChangeOfItsFile) {
    const std::string page = FBase.WriteFile("root/page.html", "<p>eins</p>\n");
    EXPECT_EQ(Get("/page.html"), Ok + "<p>eins</p>\r\n\r\n");
    EXPECT_EQ(FCache->Count(), 1u);
    EXPECT_EQ(Get("/page.html"), Ok + "<p>eins</p>\r\n\r\n");

    // The same size with another modification time, a longer text, another file put in its
    // place: each is served as it is now.
    FBase.WriteFile("root/page.html", "<p>zwei</p>\n");
    std::filesystem::last_write_time(page, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::hours(24));
    EXPECT_EQ(Get("/page.html"), Ok + "<p>zwei</p>\r\n\r\n");
    FBase.WriteFile("root/page.html", "<p>zwei</p>\n<p>drei</p>");
    EXPECT_EQ(Get("/page.html"), Ok + "<p>zwei</p>\r\n<p>drei</p>\r\n\r\n");
    FBase.WriteFile("root/other.html", "<p>vier</p>");
    std::filesystem::rename(FRoot + "/other.html", page);
    EXPECT_EQ(Get("/page.html"), Ok + "<p>vier</p>\r\n\r\n");

    // The name is looked up for every request.
    std::filesystem::remove(page);
    const auto before = FServer.Log().Size();
    EXPECT_EQ(Get("/page.html"), "");
    EXPECT_EQ(FServer.Log().LinesFrom(before),
              (std::vector{PathLine("/page.html"), MissingLine("/page.html")}));
    std::filesystem::create_directory(page);
    EXPECT_EQ(Get("/page.html"), "");
}

TEST_F(TKeptHtmlTextTest, OnlyTheWholeTextOfAFileOfKnownSizeIsKept) {
    // The system tells no size for this file, and its content changes from one read to the next.
    std::filesystem::create_symlink("/proc/self/stat", FRoot + "/stat.html");
    // Read only up to the NUL: the rest of the file is not known.
    FBase.WriteFile("root/nul.html", "ab\0cd"s);
    std::string lines;
    while (lines.size() < 600 * 1024) {
        lines += "<p>line</p>\n";
    }
    FBase.WriteFile("root/long.html", lines);

    EXPECT_NE(Get("/stat.html"), Ok);
    EXPECT_EQ(Get("/nul.html"), Ok + "ab\r\n\r\n");
    EXPECT_EQ(Get("/long.html"), Ok + LfToCrLf(lines) + "\r\n");
    EXPECT_EQ(FCache->Count(), 0u);
}

TEST(THtmlTextKeepingTest, APageChangedMomentsAgoIsNotKept) {
    TTempFolder base;
    const std::string root = base.MakeFolder("root");
    const auto cache = std::make_shared<THtmlTextCache>();
    THandlerServer server(root + "/", {}, {}, cache);
    base.WriteFile("root/page.html", "<p>eben</p>\n");
    EXPECT_EQ(Exchange(server.Port(), "GET /page.html HTTP/1.1\r\n\r\n"),
              Ok + "<p>eben</p>\r\n\r\n");
    EXPECT_EQ(cache->Count(), 0u);
}
