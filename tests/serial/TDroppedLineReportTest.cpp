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
    for (int line = 0; line < 1000; ++line) {
        fixture.Report.Add("zeile " + std::to_string(line), fixture.Now + 1ms * line / 2);
        fixture.Report.Flush(fixture.Now + 1ms * line / 2);
    }
    // Half a second in: the first three lines named, the rest counted.
    const auto message = [](int line) {
        return TDroppedLineReport::MessageFor("zeile " + std::to_string(line));
    };
    EXPECT_EQ(fixture.Lines,
              (std::vector<Logged>{{message(0), 0, 1}, {message(1), 0, 1}, {message(2), 0, 1}}));
    // A second after the last message, which named line 2 a millisecond in. The lines after it
    // were others: counted as such, never under line 2's text.
    ASSERT_EQ(fixture.Report.NextFlush(), fixture.Now + 1001ms);
    fixture.Report.Flush(fixture.Now + 1001ms);
    EXPECT_EQ(fixture.Lines.back(), (Logged{TDroppedLineReport::OthersMessage, 0, 997}));
    EXPECT_FALSE(fixture.Report.NextFlush());

    // Still babbling in the next second: the same message again, so the count goes on.
    fixture.Report.Add("noch eine", fixture.Now + 1400ms);
    fixture.Report.Flush(fixture.Now + 2000ms);
    EXPECT_EQ(fixture.Lines.size(), 4u);
    fixture.Report.Flush(fixture.Now + 2001ms);
    EXPECT_EQ(fixture.Lines.back(), (Logged{TDroppedLineReport::OthersMessage, 0, 1}));
}

TEST(DroppedLineReport, AfterAQuietSecondLinesAreNamedAnew) {
    ReportFixture fixture;
    for (int line = 0; line < 5; ++line) {
        fixture.Report.Add("zeile " + std::to_string(line), fixture.Now);
    }
    // The next run begins before the count of this one was due: it is told first.
    fixture.Report.Add("neu", fixture.Now + 1s);
    ASSERT_EQ(fixture.Lines.size(), 5u);
    EXPECT_EQ(fixture.Lines[3], (Logged{TDroppedLineReport::OthersMessage, 0, 2}));
    EXPECT_EQ(fixture.Lines[4], (Logged{TDroppedLineReport::MessageFor("neu"), 0, 1}));
    EXPECT_FALSE(fixture.Report.NextFlush());
}

TEST(DroppedLineReport, ManyLinesAtOnceCountAsThatMany) {
    ReportFixture fixture;
    fixture.Report.Add("Rest", fixture.Now, 5);
    fixture.Report.Add("a", fixture.Now);
    fixture.Report.Add("b", fixture.Now);
    fixture.Report.Add("c", fixture.Now, 7);
    fixture.Report.Flush(fixture.Now + 1s);
    const auto message = [](const char* line) { return TDroppedLineReport::MessageFor(line); };
    EXPECT_EQ(fixture.Lines, (std::vector<Logged>{{message("Rest"), 0, 5},
                                                  {message("a"), 0, 1},
                                                  {message("b"), 0, 1},
                                                  {TDroppedLineReport::OthersMessage, 0, 7}}));
}

// After the named lines, what follows within the second is counted under the last named line's
// text only when it was that very line.
struct CountCase {
    const char* Name;
    std::vector<std::string> Dropped; // one after another, within a second
    std::vector<Logged> Told;         // after the second
};

class DroppedLineCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(DroppedLineCountTest, NeverCountsALineUnderAnothersText) {
    ReportFixture fixture;
    for (const std::string& line : GetParam().Dropped) {
        fixture.Report.Add(line, fixture.Now);
    }
    fixture.Report.Flush(fixture.Now + 1s);
    EXPECT_EQ(fixture.Lines, GetParam().Told);
}

std::vector<std::string> Repeated(const std::string& line, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), line);
}

Logged Named(const std::string& line, std::size_t times = 1) {
    return {TDroppedLineReport::MessageFor(line), 0, times};
}

Logged Others(std::size_t times) {
    return {TDroppedLineReport::OthersMessage, 0, times};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DroppedLineCountTest,
    testing::Values(CountCase{"OneLineOverAndOver",
                              Repeated("Energie;1000000.01", 9),
                              {Named("Energie;1000000.01"), Named("Energie;1000000.01"),
                               Named("Energie;1000000.01"), Named("Energie;1000000.01", 6)}},
                    CountCase{"SixDifferentLinesAfterTheNamedOnes",
                              {"a", "b", "Energie;1000000.01", "Puls;251", "Puls;300", "Tempo;100",
                               "Strecke;-1", "Energie;x", "Energie;1000000.01"},
                              {Named("a"), Named("b"), Named("Energie;1000000.01"), Others(6)}},
                    CountCase{"TheNamedLineThenAnother",
                              {"a", "b", "c", "c", "c", "d"},
                              {Named("a"), Named("b"), Named("c"), Others(3)}},
                    CountCase{"AnotherLineThenTheNamedOne",
                              {"a", "b", "c", "d", "c"},
                              {Named("a"), Named("b"), Named("c"), Others(2)}},
                    CountCase{"AnEarlierNamedLineIsNotTheLastOne",
                              {"a", "b", "c", "a"},
                              {Named("a"), Named("b"), Named("c"), Others(1)}}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.Name); });

TEST(DroppedLineReport, AnOverlongLineIsCutInTheMessage) {
    EXPECT_EQ(TDroppedLineReport::MessageFor(std::string(129, 'x')),
              "Gerät: Zeile verworfen: „" + std::string(32, 'x') + "…“");
}

} // namespace
