#include "log/TLogDispatcher.h"

#include "log/LogTexts.h"
#include "log/TLogTimeStamp.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TRegionalSettings TimeOnly() {
    TRegionalSettings settings;
    settings.ShortDateFormat = "%d.%m.";
    settings.LongTimeFormat = "%H:%M:%S";
    return settings;
}

TDateTime Second(int second) {
    return EncodeDateTime(TDateTimeFields{2024, 12, 14, 9, 0, second});
}

// Calls made by one test thread that plays both the UI thread and the workers, switching with
// FOnUi; drains are only counted, and run when the test says so.
struct TSingleThreadFixture : ::testing::Test {
    TEventLog Log;
    bool FOnUi = false;
    int DrainRequests = 0;
    TLogDispatcher Dispatcher{Log, TimeOnly(), [this] { ++DrainRequests; },
                              [this] { return FOnUi; }};
};

TEST_F(TSingleThreadFixture, WorkerEntriesWaitForTheDrainAndKeepTheirOwnTimeStamps) {
    Dispatcher.AddLogEntry("Pfad: /a", 0, Second(1));
    Dispatcher.AddLogEntry("Pfad: /a", 0, Second(2));
    Dispatcher.AddLogEntry("Datei nicht gefunden: /a", 255, Second(3));
    EXPECT_TRUE(Log.Lines().empty());
    EXPECT_EQ(DrainRequests, 1);

    FOnUi = true;
    Dispatcher.Drain();
    EXPECT_EQ(TextsOf(Log),
              (std::vector<std::string>{"14.12. 09:00:02  Pfad: /a  (1)",
                                        "14.12. 09:00:03  Datei nicht gefunden: /a"}));
    EXPECT_EQ(Log.Lines().back().Severity, 255);
}

TEST_F(TSingleThreadFixture, AnEntryOnTheUiThreadComesAfterEverythingHandedOverBefore) {
    Dispatcher.AddLogEntry("A", 0, Second(1));
    Dispatcher.AddLogEntry("B", 0, Second(2));
    FOnUi = true;
    Dispatcher.AddLogEntry("Server gestartet", 0, Second(3));
    EXPECT_EQ(TextsOf(Log), (std::vector<std::string>{"14.12. 09:00:01  A", "14.12. 09:00:02  B",
                                                      "14.12. 09:00:03  Server gestartet"}));
    Dispatcher.Drain(); // the drain requested for A finds nothing left
    EXPECT_EQ(Log.Lines().size(), 3u);
    EXPECT_EQ(DrainRequests, 1);
}

// A reporter that counts its own repeats hands them over as one entry; the line's count is the
// same as for that many entries.
TEST_F(TSingleThreadFixture, AnEntryForManyRepeatsCountsAsThatMany) {
    Dispatcher.AddLogEntry("Gerät: Zeile verworfen: „x“", 0, Second(1));
    Dispatcher.AddLogEntry("Gerät: Zeile verworfen: „x“", 0, Second(2), 40);
    FOnUi = true;
    Dispatcher.Drain();
    Dispatcher.AddLogEntry("Gerät: Zeile verworfen: „x“", 0, Second(3), 9);
    EXPECT_EQ(TextsOf(Log),
              (std::vector<std::string>{"14.12. 09:00:03  Gerät: Zeile verworfen: „x“  (49)"}));
}

TEST_F(TSingleThreadFixture, DropsEntriesOnceClosed) {
    Dispatcher.AddLogEntry("handed over before closing", 0, Second(1));
    Dispatcher.Close();
    Dispatcher.AddLogEntry("from a worker", 0, Second(2));
    FOnUi = true;
    Dispatcher.AddLogEntry("on the UI thread", 0, Second(3));
    Dispatcher.Drain();
    EXPECT_TRUE(Log.Lines().empty());
    EXPECT_EQ(DrainRequests, 1);
}

std::vector<int> SeveritiesOf(const TEventLog& log) {
    std::vector<int> severities;
    for (const TLogLine& line : log.Lines()) {
        severities.push_back(line.Severity);
    }
    return severities;
}

// Counts the lines the log announces as appended or changed.
class TAnnouncementCounter final : public TEventLogObserver {
public:
    int Appended = 0;
    int Changed = 0;

    void LinesAboutToBeRemoved(std::size_t, std::size_t) override {}
    void LinesRemoved() override {}
    void LineAboutToBeAppended(std::size_t) override {}
    void LineAppended() override { ++Appended; }
    void LineChanged(std::size_t) override { ++Changed; }
    void EventLogDestroyed() override {}
};

// A drain applies a run of the same message at once; the log must end exactly as if each entry
// had been added on its own: the run's count, the last entry's time and severity.
TEST(TLogDispatcher, ADrainLeavesTheLogAsEntriesAddedOneByOneWould) {
    struct TEntry {
        const char* Text;
        int Severity;
    };
    struct TCase {
        const char* Name;
        std::vector<TEntry> Before; // added on the UI thread before the batch
        std::vector<TEntry> Batch;
    };
    const std::vector<TCase> cases = {
        {"one message", {}, {{"A", 0}}},
        {"a run", {}, {{"A", 0}, {"A", 0}, {"A", 0}}},
        {"runs in turn", {}, {{"A", 0}, {"A", 0}, {"B", 0}, {"A", 0}, {"A", 0}, {"A", 0}}},
        {"severity changes within a run", {}, {{"A", 0}, {"A", 255}, {"A", 0}, {"A", 255}}},
        {"the batch repeats the newest line", {{"A", 0}, {"A", 0}}, {{"A", 0}, {"A", 0}, {"B", 0}}},
        {"the batch repeats the newest line only", {{"B", 0}, {"A", 0}}, {{"A", 255}}},
        {"an empty message with no line yet", {}, {{"", 0}, {"", 0}, {"C", 0}}},
        {"more runs than the log keeps",
         {},
         {{"1", 0},
          {"2", 0},
          {"3", 0},
          {"4", 0},
          {"5", 0},
          {"6", 0},
          {"7", 0},
          {"8", 0},
          {"9", 0},
          {"10", 0},
          {"11", 0},
          {"12", 0},
          {"13", 0},
          {"14", 0},
          {"15", 0},
          {"16", 0},
          {"17", 0},
          {"17", 255},
          {"18", 0}}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TEventLog log;
        bool onUi = true;
        TLogDispatcher dispatcher(
            log, TimeOnly(), [] {}, [&onUi] { return onUi; });
        TEventLog oneByOne;
        int second = 0;
        const auto add = [&](const TEntry& entry) {
            ++second;
            dispatcher.AddLogEntry(entry.Text, entry.Severity, Second(second));
            oneByOne.Add(FormatLogTimeStamp(Second(second), TimeOnly()), entry.Text,
                         entry.Severity);
        };
        for (const TEntry& entry : test.Before) {
            add(entry);
        }
        onUi = false;
        for (const TEntry& entry : test.Batch) {
            add(entry);
        }
        onUi = true;
        dispatcher.Drain();
        EXPECT_EQ(TextsOf(log), TextsOf(oneByOne));
        EXPECT_EQ(SeveritiesOf(log), SeveritiesOf(oneByOne));
        EXPECT_EQ(log.RepeatCount(), oneByOne.RepeatCount());
    }
}

TEST_F(TSingleThreadFixture, ARunOfRepeatsIsShownOnceWithItsCount) {
    TAnnouncementCounter announced;
    Log.SetObserver(&announced);
    for (int second = 0; second < 50; ++second) {
        Dispatcher.AddLogEntry("Pfad: /Crosstrainer/werte.mc", 0, Second(second));
    }
    FOnUi = true;
    Dispatcher.Drain();
    EXPECT_EQ(TextsOf(Log),
              std::vector<std::string>{"14.12. 09:00:49  Pfad: /Crosstrainer/werte.mc  (49)"});
    EXPECT_EQ(announced.Appended, 1);
    EXPECT_EQ(announced.Changed, 1);
    Log.SetObserver(nullptr);
}

// A UI thread of its own: runs posted calls in order until stopped.
class TFakeUiThread {
public:
    TFakeUiThread() : FThread([this] { Run(); }) {}
    ~TFakeUiThread() { Stop(); }

    void Post(std::function<void()> call) {
        const std::lock_guard lock(FMutex);
        FCalls.push_back(std::move(call));
        FWake.notify_one();
    }
    // Runs what is posted so far, then ends the thread.
    void Stop() {
        Post([this] { FStopping = true; });
        if (FThread.joinable()) {
            FThread.join();
        }
    }
    bool IsCurrent() const { return std::this_thread::get_id() == FId.load(); }

private:
    void Run() {
        FId = std::this_thread::get_id();
        while (!FStopping) {
            std::function<void()> call;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return !FCalls.empty(); });
                call = std::move(FCalls.front());
                FCalls.pop_front();
            }
            call();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FCalls;
    bool FStopping = false; // UI thread only
    std::atomic<std::thread::id> FId;
    std::thread FThread;
};

// Remembers every line the log adds or changes, in order.
class TLineRecorder final : public TEventLogObserver {
public:
    explicit TLineRecorder(const TEventLog& log) : FLog(log) {}
    std::vector<TLogLine> Shown;

    void LinesAboutToBeRemoved(std::size_t, std::size_t) override {}
    void LinesRemoved() override {}
    void LineAboutToBeAppended(std::size_t) override {}
    void LineAppended() override { Shown.push_back(FLog.Lines().back()); }
    void LineChanged(std::size_t index) override { Shown.push_back(FLog.Lines()[index]); }
    void EventLogDestroyed() override {}

private:
    const TEventLog& FLog;
};

TEST(TLogDispatcher, AppliesEntriesFromManyWorkersInHandOverOrder) {
    constexpr int Workers = 10;
    constexpr int PerWorker = 400;
    TEventLog log;
    TLineRecorder shown(log);
    log.SetObserver(&shown);

    struct THandedOver {
        std::string Text;
        int Severity;
        TDateTime Stamp;
    };
    std::mutex witnessMutex;
    std::vector<THandedOver> handOverOrder; // under witnessMutex
    std::atomic<int> drainRequests = 0;
    std::atomic<int> drains = 0;
    {
        TFakeUiThread ui;
        TLogDispatcher* dispatcherAddress = nullptr;
        TLogDispatcher dispatcher(
            log, TimeOnly(),
            [&] {
                ++drainRequests;
                ui.Post([&] {
                    ++drains;
                    dispatcherAddress->Drain();
                });
            },
            [&ui] { return ui.IsCurrent(); });
        dispatcherAddress = &dispatcher;
        {
            std::vector<std::jthread> workers;
            for (int w = 0; w < Workers; ++w) {
                workers.emplace_back([&, w] {
                    for (int i = 0; i < PerWorker; ++i) {
                        // Every message goes out twice, so that repeats fold whenever no other
                        // worker comes between them.
                        const std::string text =
                            "w" + std::to_string(w) + " " + std::to_string(i / 2);
                        const int severity = i % 3 == 0 ? 255 : 0;
                        const TDateTime stamp{w * 1'000'000 + i * 1000};
                        // The witness lock makes the recorded order the order of hand-over.
                        const std::lock_guard lock(witnessMutex);
                        handOverOrder.push_back({text, severity, stamp});
                        dispatcher.AddLogEntry(text, severity, stamp);
                    }
                });
            }
            // Meanwhile the UI thread logs too; each of its entries lands after everything handed
            // over before it.
            for (int i = 0; i < 50; ++i) {
                ui.Post([&, i] {
                    const std::string text = "ui " + std::to_string(i);
                    const std::lock_guard lock(witnessMutex);
                    handOverOrder.push_back({text, 0, TDateTime{i}});
                    dispatcher.AddLogEntry(text, 0, TDateTime{i});
                });
            }
        }
        ui.Stop(); // runs every drain posted by now, which covers every entry
        dispatcher.Close();
    }

    // Replaying the recorded order into a fresh log, one entry at a time, must leave exactly the
    // same lines; a drain shows a run of repeats once, so it shows no more lines than the replay.
    TEventLog replay;
    TLineRecorder expected(replay);
    replay.SetObserver(&expected);
    for (const THandedOver& entry : handOverOrder) {
        replay.Add(FormatLogTimeStamp(entry.Stamp, TimeOnly()), entry.Text, entry.Severity);
    }
    EXPECT_EQ(TextsOf(log), TextsOf(replay));
    EXPECT_EQ(SeveritiesOf(log), SeveritiesOf(replay));
    EXPECT_EQ(log.RepeatCount(), replay.RepeatCount());
    EXPECT_LE(shown.Shown.size(), expected.Shown.size());
    EXPECT_EQ(drains.load(), drainRequests.load());
    EXPECT_LE(drainRequests.load(), Workers * PerWorker);
    log.SetObserver(nullptr);
    replay.SetObserver(nullptr);
}

TEST(TLogDispatcher, CloseWaitsForADrainBeingScheduled) {
    TEventLog log;
    std::mutex mutex;
    std::condition_variable changed;
    bool scheduling = false;
    bool release = false;
    std::atomic<bool> closed = false;
    bool closedWhileScheduling = false;
    int drainRequests = 0;

    TLogDispatcher dispatcher(
        log, TimeOnly(),
        [&] {
            std::unique_lock lock(mutex);
            ++drainRequests;
            scheduling = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            closedWhileScheduling = closed.load();
        },
        [] { return false; });

    std::jthread worker([&] { dispatcher.AddLogEntry("Pfad: /", 0, Second(1)); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return scheduling; }));
    }
    std::jthread closer([&] {
        dispatcher.Close();
        closed = true;
    });
    {
        const std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    closer.join();
    worker.join();
    EXPECT_FALSE(closedWhileScheduling);

    dispatcher.AddLogEntry("after closing", 0, Second(2));
    EXPECT_EQ(drainRequests, 1);
}

} // namespace
