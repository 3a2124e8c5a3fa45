#include "http/THtmlText.h"

#include <gtest/gtest.h>
#include <string>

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
