/*
 * Checks that a file converted piece by piece yields the same text as HtmlTextOf gives for the
 * whole file. Convert appends each piece's text to one string, and a single Finish after the last
 * piece completes a line still open. Done turns true once a NUL or the cap has settled the text,
 * so a caller can stop feeding early.
 */
#include "http/THtmlTextConverter.h"

#include "http/THtmlText.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace {

// The text of `bytes` fed to a converter in the pieces that the cut positions `cuts` (ascending)
// make.
std::string ConvertInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    THtmlTextConverter converter;
    std::string text;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        converter.Convert(bytes.substr(from, cut - from), text);
        from = cut;
    }
    // The last piece runs to the end of the bytes; it is empty when the last cut equals their
    // size.
    converter.Convert(bytes.substr(from), text);
    converter.Finish(text);
    return text;
}

} // namespace

// Every way of cutting a file into three pieces gives the text of the whole file.
TEST(THtmlTextConverterTest, AnySplitGivesTheTextOfTheWholeFile) {
    // Each file puts a line end, a NUL or a leading 0xEF where a cut can fall beside or inside it.
    // The s suffix keeps the bytes from the NUL on, which a plain literal would lose.
    const std::string files[] = {
        "a\nb\rc\r\nd",
        "a\r\r\nb\n\rc",
        "\r\n\r\n",
        "\r",
        "x\r",
        "ab\ncd\0ef\n"s,
        "ab\r\0\ncd"s,
        "\0abc"s,
        "\xEF\xBB\xBFhi\r\nthere",
        "\xEF\nab\r\n",
        "\xEF\r\nx",
        "\xEF",
        "\xEF\xBB",
        "\xEF\xBB\xBF",
        "\r\xEF\xBB\xBF",
        "a\xEF\xBB\xBF\n",
        "",
    };
    for (const std::string& file : files) {
        const std::string expected = HtmlTextOf(file);
        for (std::size_t first = 0; first <= file.size(); ++first) {
            // Starting at first lets both cuts coincide, so empty pieces are fed too.
            for (std::size_t second = first; second <= file.size(); ++second) {
                EXPECT_EQ(ConvertInPieces(file, {first, second}), expected)
                    << testing::PrintToString(file) << " cut at " << first << ", " << second;
            }
        }
    }
}

TEST(THtmlTextConverterTest, TextAfterAByteOrderMarkEndsAtTheCapAndNeedsNoMoreBytes) {
    std::string lines = "\xEF\xBB\xBF";
    // Each 17-byte line becomes 18 bytes of text, so this input passes the two-million cap with
    // bytes to spare.
    while (lines.size() < 2'100'000) {
        lines += "0123456789abcdef\n";
    }
    const std::string expected = HtmlTextOf(lines);
    ASSERT_EQ(expected.size(), MaxHtmlTextAfterMark);

    THtmlTextConverter converter;
    std::string text;
    std::size_t fed = 0;
    // Odd pieces, so that CR LF pairs and the cap fall inside them.
    while (fed < lines.size() && !converter.Done()) {
        const std::string_view piece = std::string_view(lines).substr(fed, 4093);
        converter.Convert(piece, text);
        fed += piece.size();
    }
    converter.Finish(text);
    EXPECT_TRUE(converter.Done());
    EXPECT_LT(fed, lines.size());
    EXPECT_TRUE(text == expected);
}

TEST(THtmlTextConverterTest, ANulEndsTheTextAndNeedsNoMoreBytes) {
    THtmlTextConverter converter;
    std::string text;
    converter.Convert("ab\ncd", text);
    EXPECT_FALSE(converter.Done());
    // The NUL ends the line begun by "cd" in the piece before: "cde" gets its CR LF and "f" is
    // dropped.
    converter.Convert("e\0f\n"s, text);
    EXPECT_TRUE(converter.Done());
    converter.Convert("more\n", text);
    converter.Finish(text);
    EXPECT_EQ(text, "ab\r\ncde\r\n");
}
