#include "serial/TDroppedLineReport.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct Logged {
    std::string Text;
    int Severity;
    std::size_t Times;
    friend bool operator==(const Logged&, const Logged&) = default;
};

struct ReportFixture {
    std::vector<Logged> Lines;
    TDroppedLineReport Report{[this](const std::string& text, int severity, std::size_t times) {
        Lines.push_back({text, severity, times});
    }};
    TDroppedLineReport::TMoment Now{std::chrono::hours(5)};
};

TEST(DroppedLineReport, NamesALineAtOnceAndShowsItPrintably) {
    ReportFixture fixture;
    fixture.Report.Add(std::string("Puls;\x01\xFF", 7), fixture.Now);
    EXPECT_EQ(fixture.Lines, (std::vector<Logged>{{"Gerät: Zeile verworfen: „Puls;��“", 0, 1}}));
    EXPECT_FALSE(fixture.Report.NextFlush());
}

TEST(DroppedLineReport, ABabblingDeviceAddsToTheRepeatCountAtMostOnceASecond) {
    ReportFixture fixture;
    fixture.Report.Add("erste", fixture.Now);
    for (int line = 0; line < 1000; ++line) {
        fixture.Report.Add("zeile " + std::to_string(line), fixture.Now + 1ms * line / 2);
        fixture.Report.Flush(fixture.Now + 1ms * line / 2);
    }
    // Half a second in: still the one line.
    ASSERT_EQ(fixture.Lines.size(), 1u);
    ASSERT_EQ(fixture.Report.NextFlush(), fixture.Now + 1s);
    fixture.Report.Flush(fixture.Now + 1s);
    const std::string message = TDroppedLineReport::MessageFor("erste");
    EXPECT_EQ(fixture.Lines, (std::vector<Logged>{{message, 0, 1}, {message, 0, 1000}}));
    EXPECT_FALSE(fixture.Report.NextFlush());

    // Still babbling in the next second: the same message again, so the count goes on.
    fixture.Report.Add("noch eine", fixture.Now + 1500ms);
    fixture.Report.Flush(fixture.Now + 1999ms);
    EXPECT_EQ(fixture.Lines.size(), 2u);
    fixture.Report.Flush(fixture.Now + 2s);
    EXPECT_EQ(fixture.Lines.back(), (Logged{message, 0, 1}));
}

TEST(DroppedLineReport, AfterAQuietSecondTheNextLineIsNamedAnew) {
    ReportFixture fixture;
    fixture.Report.Add("erste", fixture.Now);
    fixture.Report.Add("zweite", fixture.Now + 1s);
    EXPECT_EQ(fixture.Lines.back().Text, TDroppedLineReport::MessageFor("zweite"));
    EXPECT_EQ(fixture.Lines.size(), 2u);
}

TEST(DroppedLineReport, AnOverlongLineIsCutInTheMessage) {
    EXPECT_EQ(TDroppedLineReport::MessageFor(std::string(129, 'x')),
              "Gerät: Zeile verworfen: „" + std::string(32, 'x') + "…“");
}

} // namespace
