#include "serial/TDeviceRecordReader.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

std::int64_t Raw(double value) {
    return static_cast<std::int64_t>(value * 10'000 + 0.5);
}

// The texts of dropped lines that each stand for one line.
std::vector<std::string> Texts(const std::vector<TDeviceRecordReader::TDroppedLine>& dropped) {
    std::vector<std::string> texts;
    for (const auto& line : dropped) {
        EXPECT_EQ(line.Lines, 1u) << line.Text;
        texts.push_back(line.Text);
    }
    return texts;
}

// A reader that has already passed the end of the record cut by the opening, as it is for every
// line after it.
TDeviceRecordReader::TResult Read(const std::string& bytes) {
    TDeviceRecordReader reader;
    TDeviceRecordReader::TResult result;
    reader.Feed("\n", result);
    reader.Feed(bytes, result);
    return result;
}

struct RecordCase {
    const char* Name;
    std::string Bytes;
    std::optional<std::int64_t> Strecke; // of the last record; nothing: no record
    std::vector<std::string> Dropped;
};

class DeviceRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(DeviceRecordTest, LinesBecomeValuesOrAreDropped) {
    const RecordCase& sample = GetParam();
    const TDeviceRecordReader::TResult result = Read(sample.Bytes);
    EXPECT_EQ(Texts(result.DroppedLines), sample.Dropped);
    if (!sample.Strecke) {
        EXPECT_TRUE(result.Records.empty());
        return;
    }
    ASSERT_FALSE(result.Records.empty());
    EXPECT_EQ(result.Records.back().Strecke.value_or(TCurrency{-1}).Raw, *sample.Strecke);
}

const std::string Long(129, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, DeviceRecordTest,
    testing::Values(
        RecordCase{"Point", "Strecke;1.25\n\n", Raw(1.25), {}},
        RecordCase{"Comma", "Strecke;1,25\n\n", Raw(1.25), {}},
        RecordCase{"CrLf", "Strecke;1.25\r\n\r\n", Raw(1.25), {}},
        RecordCase{"UnknownKeysAreIgnoredQuietly", "Version;3\nStrecke;2\nRoh;;;\n\n", Raw(2), {}},
        RecordCase{"KeysAreCaseSensitive", "strecke;5\nStrecke;2\n\n", Raw(2), {}},
        RecordCase{"TheLaterOfTwoLinesCounts", "Strecke;1\nStrecke;3\n\n", Raw(3), {}},
        RecordCase{"NoRecordWithoutItsEmptyLine", "Strecke;1\n", std::nullopt, {}},
        RecordCase{"EmptyLinesAloneAreNoRecord", "\n\n\r\n", std::nullopt, {}},
        RecordCase{"OutOfRange", "Strecke;100000.01\n\n", std::nullopt, {"Strecke;100000.01"}},
        RecordCase{"TopOfRange", "Strecke;100000\n\n", Raw(100000), {}},
        RecordCase{"Negative", "Strecke;-1\n\n", std::nullopt, {"Strecke;-1"}},
        RecordCase{
            "NotANumber", "Strecke;viel\nStrecke;\n\n", std::nullopt, {"Strecke;viel", "Strecke;"}},
        RecordCase{"NoSeparator", "Strecke 1.5\n\n", std::nullopt, {"Strecke 1.5"}},
        RecordCase{"ControlByte", "Strecke;1\t5\nStrecke;2\n\n", Raw(2), {"Strecke;1\t5"}},
        RecordCase{"LoneCarriageReturn", "Strecke;1\r5\n\n", std::nullopt, {"Strecke;1\r5"}},
        RecordCase{"InvalidUtf8", "Stz2S;\xC3\x28\nStrecke;2\n\n", Raw(2), {"Stz2S;\xC3\x28"}},
        RecordCase{"LineOf128BytesIsKept",
                   "Stz2S;" + std::string(122, 'x') + "\r\nStrecke;2\n\n",
                   Raw(2),
                   {}},
        RecordCase{"LineOf129BytesIsDropped", Long + "\nStrecke;2\n\n", Raw(2), {Long}},
        // Well-formed, so that only the limit drops it.
        RecordCase{"WellFormedLineOf129BytesIsDropped",
                   "Stz2S;" + std::string(123, 'x') + "\r\nStrecke;2\n\n",
                   Raw(2),
                   {"Stz2S;" + std::string(123, 'x')}},
        RecordCase{"NumberLineOf128BytesIsKept",
                   "Strecke;3." + std::string(118, '0') + "\n\n",
                   Raw(3),
                   {}},
        RecordCase{"NumberLineOf129BytesIsDropped",
                   "Strecke;3." + std::string(119, '0') + "\nStrecke;2\n\n",
                   Raw(2),
                   {"Strecke;3." + std::string(119, '0')}},
        RecordCase{"OverlongLineIsDroppedThroughItsEnd",
                   std::string(5000, 'y') + "Strecke;9\nStrecke;2\n\n",
                   Raw(2),
                   {std::string(129, 'y')}}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.Name); });

// Each key's top value is taken, and one above it dropped, through the reader: a key checked
// against another key's range shows here.
struct LimitCase {
    const char* Name;
    std::string Line;
    std::optional<std::int64_t> Value; // nothing: dropped
};

std::optional<std::int64_t> ValueOf(const TDeviceRecord& record, const std::string& line) {
    const std::string key = line.substr(0, line.find(';'));
    const auto raw = [](const std::optional<TCurrency>& value) -> std::optional<std::int64_t> {
        return value ? std::optional<std::int64_t>(value->Raw) : std::nullopt;
    };
    if (key == "Strecke") {
        return raw(record.Strecke);
    }
    if (key == "Tempo") {
        return raw(record.Tempo);
    }
    if (key == "Energie") {
        return raw(record.Energie);
    }
    if (key == "Puls") {
        return raw(record.Puls);
    }
    return record.TrainingzeitMs;
}

class DeviceValueLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(DeviceValueLimitTest, TopIsTakenAndOneAboveIsDropped) {
    const LimitCase& sample = GetParam();
    // A record of the line alone, then one that shows the reader went on.
    const TDeviceRecordReader::TResult result = Read(sample.Line + "\n\nStz2S;weiter\n\n");
    ASSERT_FALSE(result.Records.empty());
    EXPECT_EQ(result.Records.back().Stz2S, "weiter");
    if (!sample.Value) {
        EXPECT_EQ(Texts(result.DroppedLines), std::vector<std::string>{sample.Line});
        EXPECT_EQ(result.Records.size(), 1u);
        return;
    }
    EXPECT_TRUE(result.DroppedLines.empty());
    ASSERT_EQ(result.Records.size(), 2u);
    EXPECT_EQ(ValueOf(result.Records.front(), sample.Line), sample.Value);
}

constexpr std::int64_t TopTrainingTimeMs = (9999LL * 3600 + 59 * 60 + 59) * 1000;

INSTANTIATE_TEST_SUITE_P(
    Keys, DeviceValueLimitTest,
    testing::Values(LimitCase{"StreckeTop", "Strecke;100000", Raw(100000)},
                    LimitCase{"StreckeAbove", "Strecke;100000.0001", std::nullopt},
                    LimitCase{"TempoTop", "Tempo;99.9", Raw(99.9)},
                    LimitCase{"TempoAbove", "Tempo;99.9001", std::nullopt},
                    LimitCase{"EnergieTop", "Energie;1000000", Raw(1000000)},
                    LimitCase{"EnergieAbove", "Energie;1000000.0001", std::nullopt},
                    LimitCase{"PulsTop", "Puls;250", Raw(250)},
                    LimitCase{"PulsAbove", "Puls;250.0001", std::nullopt},
                    LimitCase{"TrainingzeitTop", "Trainingzeit;9999:59:59", TopTrainingTimeMs},
                    LimitCase{"TrainingzeitAbove", "Trainingzeit;10000:00:00", std::nullopt},
                    LimitCase{"TrainingzeitMinutesAbove", "Trainingzeit;0:60:00", std::nullopt},
                    LimitCase{"TrainingzeitSecondsAbove", "Trainingzeit;0:00:60", std::nullopt}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.Name); });

TEST(DeviceRecordReader, ReadsEveryKeyOfARecord) {
    const TDeviceRecordReader::TResult result =
        Read("Strecke;12.345\nTempo;14,26\nEnergie;999999.95\nPuls;250\nTrainingzeit;1:02:03\n"
             "Stz2S;Intervall 2 von 4\nStz2F;Sensor klemmt\n\n");
    ASSERT_EQ(result.Records.size(), 1u);
    const TDeviceRecord& record = result.Records[0];
    EXPECT_EQ(record.Strecke->Raw, 123'450);
    EXPECT_EQ(record.Tempo->Raw, 142'600);
    EXPECT_EQ(record.Energie->Raw, 9'999'999'500);
    EXPECT_EQ(record.Puls->Raw, 2'500'000);
    EXPECT_EQ(record.TrainingzeitMs, 3'723'000);
    EXPECT_EQ(record.Stz2S, "Intervall 2 von 4");
    EXPECT_EQ(record.Stz2F, "Sensor klemmt");
}

TEST(DeviceRecordReader, KeepsEachRecordApartAndNamesOnlyWhatItSent) {
    const TDeviceRecordReader::TResult result =
        Read("Strecke;1\nEnergie;10\n\nStrecke;2\n\nPuls;90\nStz2S;Pause\n\n");
    ASSERT_EQ(result.Records.size(), 3u);
    EXPECT_EQ(result.Records[0].Energie->Raw, 100'000);
    EXPECT_EQ(result.Records[1].Strecke->Raw, 20'000);
    EXPECT_FALSE(result.Records[1].Energie);
    EXPECT_TRUE(result.Records[1].Stz2S.empty());
    EXPECT_FALSE(result.Records[2].Strecke);
    EXPECT_EQ(result.Records[2].Stz2S, "Pause");
}

TEST(DeviceRecordReader, CutsStatusTextsToFortyCharacters) {
    std::string text;
    for (int index = 0; index < 50; ++index) {
        text += "ä";
    }
    const TDeviceRecordReader::TResult result = Read("Stz2F;" + text + "\n\n");
    ASSERT_EQ(result.Records.size(), 1u);
    EXPECT_EQ(result.Records[0].Stz2F, text.substr(0, 80));
}

TEST(DeviceRecordReader, DropsTheRestOfARecordCutByTheOpeningAsOneEntry) {
    TDeviceRecordReader reader;
    TDeviceRecordReader::TResult result;
    // The tail of a record that began before the port was opened: its values would show beside
    // those of the record before.
    reader.Feed("cke;7.5\r\nEnergie;30\r\n", result);
    reader.Feed("Puls;80\n\nStrecke;8\n\n", result);
    using TDropped = TDeviceRecordReader::TDroppedLine;
    EXPECT_EQ(result.DroppedLines, (std::vector<TDropped>{{"cke;7.5", 3}}));
    ASSERT_EQ(result.Records.size(), 1u);
    EXPECT_EQ(result.Records[0].Strecke->Raw, 80'000);
    EXPECT_FALSE(result.Records[0].Energie);

    // Opened again: a half record from before is forgotten, the noise of a board that restarts is
    // dropped, and its first line end that comes with an empty line starts the records at once.
    result = {};
    reader.Feed("Strecke;9\n", result);
    reader.Restart();
    reader.Feed(std::string("\0\xF0 noise\n\nStz2S;da\n\n", 20), result);
    EXPECT_EQ(result.DroppedLines, (std::vector<TDropped>{{std::string("\0\xF0 noise", 8), 1}}));
    ASSERT_EQ(result.Records.size(), 1u);
    EXPECT_FALSE(result.Records[0].Strecke);
    EXPECT_EQ(result.Records[0].Stz2S, "da");

    // A board that starts with a bare line end loses nothing.
    result = {};
    reader.Restart();
    reader.Feed("\r\nStrecke;1\r\n\r\n", result);
    EXPECT_TRUE(result.DroppedLines.empty());
    ASSERT_EQ(result.Records.size(), 1u);
}

TEST(DeviceRecordReader, ADeviceThatNeverEndsARecordIsNotSkippedForEver) {
    TDeviceRecordReader reader;
    TDeviceRecordReader::TResult result;
    std::string lines;
    for (std::size_t line = 0; line < TDeviceRecordReader::MaxCutRecordLines + 2; ++line) {
        lines += "Unbekannt;" + std::to_string(line) + "\n";
    }
    reader.Feed(lines + "Strecke;x\n", result);
    using TDropped = TDeviceRecordReader::TDroppedLine;
    EXPECT_EQ(result.DroppedLines,
              (std::vector<TDropped>{{"Unbekannt;0", TDeviceRecordReader::MaxCutRecordLines},
                                     {"Strecke;x", 1}}));
}

TEST(DeviceRecordReader, TakesBytesInPiecesOfAnySize) {
    const std::string bytes =
        "\nStrecke;1.5\r\nTempo;9\r\n\r\n" + std::string(300, 'z') + "\r\nStrecke;2.5\r\n\r\n";
    TDeviceRecordReader reader;
    TDeviceRecordReader::TResult result;
    for (const char byte : bytes) {
        reader.Feed(std::string_view(&byte, 1), result);
    }
    ASSERT_EQ(result.Records.size(), 2u);
    EXPECT_EQ(result.Records[0].Strecke->Raw, 15'000);
    EXPECT_EQ(result.Records[0].Tempo->Raw, 90'000);
    EXPECT_EQ(result.Records[1].Strecke->Raw, 25'000);
    EXPECT_EQ(Texts(result.DroppedLines), std::vector<std::string>{std::string(129, 'z')});
}

} // namespace
