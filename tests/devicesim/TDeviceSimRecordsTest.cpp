#include "devicesim/TReadySim.h"
#include "devicesim/TRecord.h"
#include "devicesim/TTerminalReader.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::vector<std::string> PhasesInOrder = {
    "Aufwärmen",
    "Intervall 1 von 4: schnell",
    "Intervall 1 von 4: locker",
    "Intervall 2 von 4: schnell",
    "Intervall 2 von 4: locker",
    "Intervall 3 von 4: schnell",
    "Intervall 3 von 4: locker",
    "Intervall 4 von 4: schnell",
    "Intervall 4 von 4: locker",
    "Ausrollen",
    "Training beendet",
};

bool StandsStill(const TRecord& record) {
    return record.Text("Tempo") == "0.0";
}

double MeanTempo(const std::vector<TRecord>& records, std::string_view phaseEnding) {
    double sum = 0;
    int count = 0;
    for (const TRecord& record : records) {
        if (record.Text("Stz2S").ends_with(phaseEnding)) {
            sum += record.Number("Tempo");
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

} // namespace

// A whole workout at 100 times the speed: 10 s of it in each record.
TEST(TDeviceSimRecords, WholeWorkoutKeepsTheProtocolAndGrowsPlausibly) {
    TReadySim sim({"--takt", "100", "--zeitraffer", "100"});
    ASSERT_TRUE(sim.Ready());
    TTerminalReader reader(sim.Path());
    ASSERT_TRUE(reader.Opened());
    ASSERT_TRUE(reader.SkipToRecordStart());

    std::vector<TRecord> records;
    int recordsStandingStill = 0;
    while (recordsStandingStill < 5) {
        const auto lines = reader.ReadRecord();
        ASSERT_TRUE(lines) << "after " << records.size() << " records";
        records.push_back(CheckedRecord(*lines));
        ASSERT_FALSE(HasFailure()) << "record " << records.size();
        if (records.back().Text("Stz2S") == "Training beendet" && StandsStill(records.back())) {
            ++recordsStandingStill;
        }
    }

    for (std::size_t i = 1; i < records.size(); ++i) {
        const TRecord& before = records[i - 1];
        const TRecord& after = records[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_GE(after.Number("Strecke"), before.Number("Strecke"));
        EXPECT_GE(after.Number("Energie"), before.Number("Energie"));
        const long long seconds = after.TrainingSeconds() - before.TrainingSeconds();
        EXPECT_GE(seconds, 0);
        if (StandsStill(before) && StandsStill(after)) {
            EXPECT_EQ(seconds, 0) << "the training time runs while standing still";
            EXPECT_EQ(after.Text("Strecke"), before.Text("Strecke"));
        }
        const double slower = std::min(before.Number("Tempo"), after.Number("Tempo"));
        const double faster = std::max(before.Number("Tempo"), after.Number("Tempo"));
        if (slower >= 5 && seconds >= 5) {
            // The distance grows at the pace the records show, over the time they count.
            const double kmh = (after.Number("Strecke") - before.Number("Strecke")) * 3600 /
                               static_cast<double>(seconds);
            EXPECT_GE(kmh, 0.85 * slower - 0.5);
            EXPECT_LE(kmh, 1.15 * faster + 0.5);
        }
    }

    std::vector<std::string> phases;
    for (const TRecord& record : records) {
        if (phases.empty() || phases.back() != record.Text("Stz2S")) {
            phases.push_back(record.Text("Stz2S"));
        }
    }
    // Reading may begin after the warm-up's first records, not later.
    const auto first = std::ranges::find(PhasesInOrder, phases.front());
    ASSERT_LE(first - PhasesInOrder.begin(), 1) << phases.front();
    EXPECT_EQ(phases, std::vector<std::string>(first, PhasesInOrder.end()));

    EXPECT_GT(MeanTempo(records, ": schnell"), MeanTempo(records, ": locker") + 3);
    int highestWarmUpPulse = 0;
    int highestPulse = 0;
    std::string highestPulsePhase;
    for (const TRecord& record : records) {
        const int pulse = static_cast<int>(record.Number("Puls"));
        if (record.Text("Stz2S") == "Aufwärmen") {
            highestWarmUpPulse = std::max(highestWarmUpPulse, pulse);
        }
        if (pulse > highestPulse) {
            highestPulse = pulse;
            highestPulsePhase = record.Text("Stz2S");
        }
    }
    EXPECT_TRUE(highestPulsePhase.starts_with("Intervall")) << highestPulsePhase;
    EXPECT_GT(highestPulse, highestWarmUpPulse + 15);
    const auto standing = std::ranges::find(records, "Training beendet",
                                            [](const TRecord& r) { return r.Text("Stz2S"); });
    EXPECT_LT(records.back().Number("Puls"), standing->Number("Puls"))
        << "the pulse does not fall after the workout";
}

TEST(TDeviceSimRecords, FirstRecordsTellThatThePulseBeltHasNoContact) {
    TReadySim sim({"--takt", "100"});
    ASSERT_TRUE(sim.Ready());
    TTerminalReader reader(sim.Path());
    ASSERT_TRUE(reader.SkipToRecordStart());
    const auto lines = reader.ReadRecord();
    ASSERT_TRUE(lines);
    const TRecord record = CheckedRecord(*lines);
    EXPECT_EQ(record.Text("Stz2F"), "Pulsgurt: kein Signal");
    EXPECT_EQ(record.Text("Puls"), "0");
    EXPECT_EQ(record.Text("Stz2S"), "Aufwärmen");
    EXPECT_GT(record.Number("Tempo"), 0);
}

TEST(TDeviceSimRecords, RecordsComeAtTheTakt) {
    struct TCase {
        std::vector<std::string> FOptions;
        std::chrono::milliseconds FTakt;
    };
    for (const TCase& example : {TCase{{}, 500ms}, TCase{{"--takt=150"}, 150ms}}) {
        SCOPED_TRACE(example.FTakt.count());
        TReadySim sim(example.FOptions);
        ASSERT_TRUE(sim.Ready());
        TTerminalReader reader(sim.Path());
        ASSERT_TRUE(reader.SkipToRecordStart());
        const auto start = std::chrono::steady_clock::now();
        constexpr int Gaps = 10;
        for (int i = 0; i < Gaps; ++i) {
            ASSERT_TRUE(reader.ReadRecord());
        }
        const auto span = std::chrono::steady_clock::now() - start;
        // Never faster than the takt; slower only as far as a busy machine delays it.
        EXPECT_GE(span, 0.7 * Gaps * example.FTakt);
        EXPECT_LE(span, 3 * Gaps * example.FTakt + 1s);
    }
}

// A port nobody has open forgets what the device sends, and a reader that left takes its unread
// bytes with it: whoever opens the port next begins with the newest record, not with a backlog.
TEST(TDeviceSimRecords, ReaderThatComesLaterGetsFreshRecordsNotABacklog) {
    TReadySim sim({"--takt", "100", "--zeitraffer", "10"});
    ASSERT_TRUE(sim.Ready());
    long long leftAt = 0;
    {
        TTerminalReader first(sim.Path());
        ASSERT_TRUE(sim.Process().WaitForLine("Ein Programm liest"));
        ASSERT_TRUE(first.SkipToRecordStart());
        const auto lines = first.ReadRecord();
        ASSERT_TRUE(lines);
        leftAt = CheckedRecord(*lines).TrainingSeconds();
        // The next record arrives and is left unread.
        pollfd terminal{first.Handle(), POLLIN, 0};
        ASSERT_EQ(::poll(&terminal, 1, Generous.count()), 1);
    }
    ASSERT_TRUE(sim.Process().WaitForLine("Kein Programm liest"));
    // Nobody reads for a second, 10 records' time: the scenario itself, not a wait for anything.
    std::this_thread::sleep_for(1s);

    TTerminalReader second(sim.Path());
    const auto lines = second.ReadRecord();
    ASSERT_TRUE(lines);
    // A whole record from the first byte on: nothing old and nothing cut comes first.
    const TRecord record = CheckedRecord(*lines);
    EXPECT_GE(record.TrainingSeconds() - leftAt, 5) << "an old record came first";
}
