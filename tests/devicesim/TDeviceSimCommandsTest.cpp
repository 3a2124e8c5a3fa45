#include "devicesim/TReadySim.h"
#include "devicesim/TRecord.h"
#include "devicesim/TTerminalReader.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace std::chrono_literals;

namespace {

// How many records end within `window`.
int RecordsWithin(TTerminalReader& reader, std::chrono::milliseconds window) {
    const TDeadline deadline(window);
    int records = 0;
    while (reader.ReadRecord(std::chrono::milliseconds(deadline.PollTimeout()))) {
        ++records;
    }
    return records;
}

} // namespace

TEST(TDeviceSimCommands, StummSilencesTheDeviceUntilSenden) {
    TReadySim sim({"--takt", "100"});
    ASSERT_TRUE(sim.Ready());
    TTerminalReader reader(sim.Path());
    ASSERT_TRUE(reader.SkipToRecordStart());

    // Blanks and capitals are forgiven; other words are answered and change nothing.
    sim.Process().Send("tanzen");
    EXPECT_TRUE(sim.Process().WaitForLine("Unbekannter Befehl „tanzen“"));
    EXPECT_TRUE(reader.ReadRecord());
    sim.Process().Send("  Stumm ");
    ASSERT_TRUE(sim.Process().WaitForLine("Stumm:"));
    // One record may still be on its way through the terminal; 15 would come in this time.
    EXPECT_LE(RecordsWithin(reader, 1500ms), 1);
    reader.Drain();

    sim.Process().Send("senden");
    ASSERT_TRUE(sim.Process().WaitForLine("Sende Datensätze"));
    const auto lines = reader.ReadRecord();
    ASSERT_TRUE(lines);
    CheckedRecord(*lines);
}

TEST(TDeviceSimCommands, PlappernBreaksEveryRuleOfALineThenRecordsArePlainAgain) {
    TReadySim sim({"--takt", "100"});
    ASSERT_TRUE(sim.Ready());
    TTerminalReader reader(sim.Path());
    ASSERT_TRUE(reader.SkipToRecordStart());

    sim.Process().Send("plappern");
    ASSERT_TRUE(sim.Process().WaitForLine("Plappere"));
    std::set<TLineFault> faults;
    const TDeadline deadline(Generous);
    while (!sim.Process().HasSaid("Plappern vorbei") && !deadline.Passed()) {
        if (const auto line = reader.ReadLine(100ms)) {
            faults.insert(LineFault(*line));
        }
    }
    ASSERT_FALSE(deadline.Passed());
    for (const TLineFault fault :
         {TLineFault::TooLong, TLineFault::ControlByte, TLineFault::NotUtf8,
          TLineFault::NoSeparator, TLineFault::RejectedValue}) {
        EXPECT_TRUE(faults.contains(fault)) << "no line of fault " << fault;
    }

    // The last burst may still be on its way; from the record after it on, all is plain.
    ASSERT_TRUE(reader.SkipToRecordStart());
    for (int i = 0; i < 5; ++i) {
        const auto lines = reader.ReadRecord();
        ASSERT_TRUE(lines);
        CheckedRecord(*lines);
    }
}

TEST(TDeviceSimCommands, ReaderThatStopsReadingNeverBlocksTheDevice) {
    TReadySim sim({"--takt", "100"});
    ASSERT_TRUE(sim.Ready());
    TTerminalReader reader(sim.Path());
    ASSERT_TRUE(sim.Process().WaitForLine("Ein Programm liest"));

    // Babbling fills the terminal's buffer within seconds; records alone would take minutes.
    sim.Process().Send("plappern");
    ASSERT_TRUE(sim.Process().WaitForLine("Terminal voll", 60s));
    sim.Process().Send("stumm");
    ASSERT_TRUE(sim.Process().WaitForLine("Stumm:")) << "the device waits for its reader";
    EXPECT_GT(reader.Drain(), 0U);
    ASSERT_TRUE(sim.Process().WaitForLine("Plappern vorbei"));

    sim.Process().Send("senden");
    ASSERT_TRUE(sim.Process().WaitForLine("Der Leser nimmt wieder alles an"));
    ASSERT_TRUE(reader.SkipToRecordStart());
    const auto lines = reader.ReadRecord();
    ASSERT_TRUE(lines);
    CheckedRecord(*lines);
}

TEST(TDeviceSimCommands, TrennenHangsUpTheReaderAndPlugsInANewTerminal) {
    TReadySim sim({"--takt", "100", "--zeitraffer", "10", "--trennzeit", "500"});
    ASSERT_TRUE(sim.Ready());
    TTerminalReader before(sim.Path());
    ASSERT_TRUE(before.SkipToRecordStart());
    const auto linesBefore = before.ReadRecord();
    ASSERT_TRUE(linesBefore);

    sim.Process().Send("trennen");
    ASSERT_TRUE(sim.Process().WaitForLine("Getrennt:"));
    EXPECT_TRUE(before.WaitForHangUp());
    ASSERT_TRUE(sim.Process().WaitForLine("Gerät bereit:"));
    EXPECT_TRUE(std::filesystem::read_symlink(sim.Path()).string().starts_with("/dev/pts/"));

    TTerminalReader after(sim.Path());
    ASSERT_TRUE(after.Opened());
    ASSERT_TRUE(after.SkipToRecordStart());
    const auto linesAfter = after.ReadRecord();
    ASSERT_TRUE(linesAfter);
    EXPECT_GT(CheckedRecord(*linesAfter).TrainingSeconds(),
              CheckedRecord(*linesBefore).TrainingSeconds())
        << "the workout went on while unplugged";
    EXPECT_FALSE(before.ReadLine(0ms)) << "the old terminal came back to life";
}

TEST(TDeviceSimCommands, UnpluggedDeviceLeavesNoPathAndStillEnds) {
    TReadySim sim({"--takt", "100", "--trennzeit", "60000"});
    ASSERT_TRUE(sim.Ready());

    sim.Process().Send("trennen");
    ASSERT_TRUE(sim.Process().WaitForLine("Getrennt:"));
    EXPECT_TRUE(sim.Folder().Names().empty()) << "the path or a temporary name is left";
    sim.Process().Send("trennen");
    EXPECT_TRUE(sim.Process().WaitForLine("Schon getrennt"));

    sim.Process().Send("ende");
    EXPECT_EQ(sim.Process().WaitForExit(), 0);
    EXPECT_TRUE(sim.Folder().Names().empty());
}
