#include "log/TEventLog.h"

#include "log/LogTexts.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(TEventLog, KeepsTheNewestSixteenOfSeventeenDifferentMessages) {
    TEventLog log;
    for (int i = 1; i <= 17; ++i) {
        log.Add("t" + std::to_string(i), "M" + std::to_string(i), 0);
    }
    ASSERT_EQ(log.Lines().size(), TEventLog::MaxLines);
    EXPECT_EQ(log.Lines().front().Text, "t2  M2");
    EXPECT_EQ(log.Lines().back().Text, "t17  M17");
    EXPECT_EQ(log.LastLogText(), "M17");
    EXPECT_EQ(log.RepeatCount(), 0);
}

TEST(TEventLog, FoldsRepeatsIntoTheNewestLineWithTheLatestTimeStamp) {
    TEventLog log;
    log.Add("09:00:01", "Pfad: /a", 0);
    log.Add("09:00:02", "Pfad: /a", 0);
    log.Add("09:00:03", "Pfad: /a", 0);
    EXPECT_EQ(TextsOf(log), std::vector<std::string>{"09:00:03  Pfad: /a  (2)"});
    EXPECT_EQ(log.RepeatCount(), 2);
    EXPECT_EQ(log.LastLogText(), "Pfad: /a");
}

TEST(TEventLog, CountsEachRunOfRepeatsOnItsOwn) {
    TEventLog log;
    log.Add("t", "A", 0);
    log.Add("t", "A", 0);
    log.Add("t", "B", 0);
    log.Add("t", "B", 0);
    EXPECT_EQ(TextsOf(log), (std::vector<std::string>{"t  A  (1)", "t  B  (1)"}));
}

TEST(TEventLog, ComparesMessagesByteForByte) {
    using namespace std::string_literals;
    const struct {
        std::string First;
        std::string Second;
    } pairs[] = {
        {"Pfad: /index.html", "pfad: /index.html"}, // letter case
        {"A", "A "},                                // trailing blank
        {"A"s, "A\0B"s},                            // same as a C string, longer as bytes
        {"A\0B"s, "A\0C"s},                         // differ only after a NUL
        {"\xC3\xA4", "\xC3\x84"},                   // UTF-8 ä and Ä
    };
    for (const auto& pair : pairs) {
        TEventLog log;
        log.Add("t", pair.First, 0);
        log.Add("t", pair.Second, 0);
        EXPECT_EQ(log.Lines().size(), 2u) << "second message: " << pair.Second;
        EXPECT_EQ(log.Lines().back().Text, "t  " + pair.Second);
    }
}

TEST(TEventLog, ARepeatTakesTheSeverityOfTheLatestCall) {
    TEventLog log;
    log.Add("t", "Datei nicht gefunden: /x", 0);
    log.Add("t", "Datei nicht gefunden: /x", 255);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines().back().Severity, 255);
    log.Add("t", "Datei nicht gefunden: /x", 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines().back().Severity, 0);
    EXPECT_EQ(log.Lines().back().Text, "t  Datei nicht gefunden: /x  (2)");
}

TEST(TEventLog, ARepeatWithAFullLogRemovesNothing) {
    TEventLog log;
    for (int i = 1; i <= 16; ++i) {
        log.Add("t", "M" + std::to_string(i), 0);
    }
    log.Add("u", "M16", 255);
    ASSERT_EQ(log.Lines().size(), 16u);
    EXPECT_EQ(log.Lines().front().Text, "t  M1");
    EXPECT_EQ(log.Lines().back().Text, "u  M16  (1)");
    EXPECT_EQ(log.Lines().back().Severity, 255);
}

TEST(TEventLog, AfterClearingTheNewestMessageStartsANewLine) {
    TEventLog log;
    log.Add("t", "A", 0);
    log.Add("t", "A", 0);
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(log.LastLogText(), "");
    EXPECT_EQ(log.RepeatCount(), 1); // left for the next new line to reset
    log.Add("u", "A", 0);
    EXPECT_EQ(TextsOf(log), std::vector<std::string>{"u  A"});
    EXPECT_EQ(log.RepeatCount(), 0);
}

TEST(TEventLog, AnEmptyMessageRepeatsTheEmptyLastTextAndShowsNothingWithoutLines) {
    // The newest text is empty at start and after clearing, so an empty message counts as a
    // repetition; with no line to update it only raises the count.
    TEventLog log;
    log.Add("t", "", 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(log.RepeatCount(), 1);
    log.Add("t", "A", 0);
    log.Add("t", "", 0);
    EXPECT_EQ(TextsOf(log), (std::vector<std::string>{"t  A", "t  "}));
}

TEST(TEventLog, ManyRepeatsAtOnceCountLikeSingleOnesAndStopAtTheTop) {
    TEventLog log;
    log.Add("t1", "A", 0, 3);
    EXPECT_EQ(TextsOf(log), std::vector<std::string>{"t1  A  (2)"});
    log.Add("t2", "A", 255, 4);
    EXPECT_EQ(TextsOf(log), std::vector<std::string>{"t2  A  (6)"});
    EXPECT_EQ(log.Lines().back().Severity, 255);
    log.Add("t3", "A", 0, std::numeric_limits<int>::max());
    EXPECT_EQ(log.RepeatCount(), std::numeric_limits<int>::max());
    log.Add("t4", "B", 0, 1);
    EXPECT_EQ(TextsOf(log),
              (std::vector<std::string>{
                  "t3  A  (" + std::to_string(std::numeric_limits<int>::max()) + ")", "t4  B"}));
    EXPECT_EQ(log.RepeatCount(), 0);
    log.Add("t5", "B", 0, std::size_t{1} << 40);
    EXPECT_EQ(log.RepeatCount(), std::numeric_limits<int>::max());
    log.Add("t6", "C", 0, 0);
    EXPECT_EQ(log.LastLogText(), "B") << "no repeat at all adds nothing";
}

// Records what the log announces, to check that every change is announced around it.
class TRecordingObserver final : public TEventLogObserver {
public:
    explicit TRecordingObserver(const TEventLog& log) : FLog(log) {}
    std::vector<std::string> Events;

    void LinesAboutToBeRemoved(std::size_t first, std::size_t last) override {
        Events.push_back("remove " + Range(first, last) + " of " + Size());
    }
    void LinesRemoved() override { Events.push_back("removed, now " + Size()); }
    void LineAboutToBeAppended(std::size_t index) override {
        Events.push_back("append " + std::to_string(index) + " of " + Size());
    }
    void LineAppended() override { Events.push_back("appended, now " + Size()); }
    void LineChanged(std::size_t index) override {
        Events.push_back("changed " + std::to_string(index) + ": " + FLog.Lines()[index].Text);
    }
    void EventLogDestroyed() override { Events.push_back("destroyed"); }

private:
    static std::string Range(std::size_t first, std::size_t last) {
        return std::to_string(first) + ".." + std::to_string(last);
    }
    std::string Size() const { return std::to_string(FLog.Lines().size()); }

    const TEventLog& FLog;
};

TEST(TEventLog, AnnouncesEachChangeBeforeAndAfterItHappens) {
    std::vector<std::string> events;
    {
        TEventLog log;
        TRecordingObserver observer(log);
        log.SetObserver(&observer);
        for (int i = 1; i <= 17; ++i) {
            log.Add("t", "M" + std::to_string(i), 0);
        }
        observer.Events.erase(observer.Events.begin(), observer.Events.end() - 4);
        log.Add("t", "M17", 0);
        log.Clear();
        log.Clear();
        events = observer.Events;
        log.SetObserver(nullptr);
    }
    EXPECT_EQ(events, (std::vector<std::string>{
                          "remove 0..0 of 16",
                          "removed, now 15",
                          "append 15 of 15",
                          "appended, now 16",
                          "changed 15: t  M17  (1)",
                          "remove 0..15 of 16",
                          "removed, now 0",
                      }));
}

TEST(TEventLog, TellsItsObserverWhenItGoesAway) {
    TEventLog* log = new TEventLog;
    TRecordingObserver observer(*log);
    log->SetObserver(&observer);
    delete log;
    EXPECT_EQ(observer.Events, std::vector<std::string>{"destroyed"});
}

} // namespace
