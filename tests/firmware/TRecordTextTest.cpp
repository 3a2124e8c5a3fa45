#include "firmware/core/TRecordText.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string RecordOf(const TRecordValues& values) {
    char storage[RecordCapacity];
    const std::size_t length = WriteRecord(values, storage, sizeof storage);
    return std::string(storage, length);
}

std::vector<std::string> LinesOf(const std::string& record) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = record.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        lines.push_back(record.substr(start, end - start));
    }
    EXPECT_EQ(start, record.size()) << "every line ends with CR LF";
    return lines;
}

TEST(TRecordTextTest, ARecordNamesEveryValueInTheProtocolsFormAndEndsWithAnEmptyLine) {
    TRecordValues values;
    values.DistanceMm = 1'254'000;
    values.SpeedMilliKmh = 12'449;
    values.EnergyMilliKcal = 62'450;
    values.PulseBpm = 128;
    values.TrainingSeconds = 362;
    values.Turns = 418;
    values.Status = TBoardStatus::Pause;
    EXPECT_EQ(RecordOf(values), "Strecke;1.25\r\n"
                                "Tempo;12.4\r\n"
                                "Energie;62.5\r\n"
                                "Puls;128\r\n"
                                "Trainingzeit;0:06:02\r\n"
                                "Umdrehungen;418\r\n"
                                "Stz2S;Pause\r\n"
                                "\r\n");
}

TEST(TRecordTextTest, TheStatusLineFollowsTheBoardsState) {
    struct TCase {
        TBoardStatus Status;
        const char* Line;
    };
    const TCase cases[] = {
        {TBoardStatus::Ready, "Stz2S;Bereit"},
        {TBoardStatus::Pause, "Stz2S;Pause"},
        {TBoardStatus::TurnSensorStuck, "Stz2F;Drehsensor klemmt"},
        // While training no status is sent, which clears the line.
        {TBoardStatus::Training, "Umdrehungen;0"},
    };
    for (const TCase& c : cases) {
        TRecordValues values;
        values.Status = c.Status;
        const std::vector<std::string> lines = LinesOf(RecordOf(values));
        ASSERT_GE(lines.size(), 2U);
        EXPECT_EQ(lines[lines.size() - 2], c.Line);
        EXPECT_EQ(lines.back(), "");
    }
}

TEST(TRecordTextTest, ValuesBeyondWhatTheProtocolAcceptsAreHeldAtItsLimits) {
    TRecordValues values;
    values.DistanceMm = 4'294'967'295U;
    values.SpeedMilliKmh = 540'000;
    values.EnergyMilliKcal = 4'294'967'295U;
    values.PulseBpm = 300;
    values.TrainingSeconds = 4'294'967'295U;
    values.Turns = 4'294'967'295U;
    values.Status = TBoardStatus::TurnSensorStuck;
    const std::string record = RecordOf(values);
    EXPECT_EQ(record, "Strecke;4294.97\r\n"
                      "Tempo;99.9\r\n"
                      "Energie;4294967.3\r\n"
                      "Puls;250\r\n"
                      "Trainingzeit;9999:59:59\r\n"
                      "Umdrehungen;4294967295\r\n"
                      "Stz2F;Drehsensor klemmt\r\n"
                      "\r\n");
    // The longest record fits, and each line within the protocol's 128 bytes.
    EXPECT_LE(record.size(), RecordCapacity);
    for (const std::string& line : LinesOf(record)) {
        EXPECT_LE(line.size(), 128U);
    }
    // Speeds just below the limit round as usual; at 99.95 they would need a fourth digit.
    values.SpeedMilliKmh = 99'949;
    EXPECT_NE(RecordOf(values).find("Tempo;99.9\r\n"), std::string::npos);
    values.SpeedMilliKmh = 99'950;
    EXPECT_NE(RecordOf(values).find("Tempo;99.9\r\n"), std::string::npos);
}

TEST(TRecordTextTest, ARecordThatDoesNotFitIsNotWrittenAtAll) {
    TRecordValues values;
    char storage[RecordCapacity];
    const std::size_t length = WriteRecord(values, storage, sizeof storage);
    ASSERT_GT(length, 0U);
    EXPECT_EQ(WriteRecord(values, storage, length), length);
    EXPECT_EQ(WriteRecord(values, storage, length - 1), 0U);
    EXPECT_EQ(WriteRecord(values, storage, 0), 0U);
}

} // namespace
