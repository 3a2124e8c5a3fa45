#include "serial/TDeviceRecordReader.h"

#include "serial/TDeviceValueText.h"

#include <optional>

namespace {

constexpr std::int64_t RawPerUnit = 10'000;

// The plausible ranges; a value outside comes from a fault, not from a workout.
constexpr TCurrency MaxStrecke{100'000 * RawPerUnit};
constexpr TCurrency MaxTempo{999'000};
constexpr TCurrency MaxEnergie{1'000'000 * RawPerUnit};
constexpr TCurrency MaxPuls{250 * RawPerUnit};

bool TakeNumber(std::string_view value, TCurrency maximum, std::optional<TCurrency>& target) {
    const std::optional<TCurrency> number = ParseDeviceNumber(value, maximum);
    if (!number) {
        return false;
    }
    target = number;
    return true;
}

} // namespace

void TDeviceRecordReader::Restart() {
    FLine.clear();
    FOverlong = false;
    FSkippingCutRecord = true;
    FCutRecord = TDroppedLine{{}, 0};
    FRecord = TDeviceRecord{};
    FRecordHasLines = false;
}

void TDeviceRecordReader::Feed(std::string_view bytes, TResult& result) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // One byte more than a line may hold, so that a CR before the LF still fits and an
        // over-long line is known as one.
        const std::size_t room = MaxLineBytes + 1 - FLine.size();
        if (piece.size() > room) {
            FOverlong = true;
        }
        FLine.append(piece.substr(0, room));
        if (end == std::string_view::npos) {
            return;
        }
        EndLine(result);
        bytes.remove_prefix(end + 1);
    }
}

void TDeviceRecordReader::EndLine(TResult& result) {
    if (!FOverlong && !FLine.empty() && FLine.back() == '\r') {
        FLine.pop_back();
    }
    const bool overlong = FOverlong || FLine.size() > MaxLineBytes;
    if (FSkippingCutRecord) {
        SkipCutRecordLine(FLine.empty() && !overlong, result);
    } else if (FLine.empty() && !overlong) {
        if (FRecordHasLines) {
            result.Records.push_back(std::move(FRecord));
        }
        FRecord = TDeviceRecord{};
        FRecordHasLines = false;
    } else if (overlong || !TakeLine(FLine)) {
        result.DroppedLines.push_back(TDroppedLine{FLine, 1});
    } else {
        FRecordHasLines = true;
    }
    FLine.clear();
    FOverlong = false;
}

void TDeviceRecordReader::SkipCutRecordLine(bool recordEnds, TResult& result) {
    if (!recordEnds) {
        if (FCutRecord.Text.empty()) {
            FCutRecord.Text = FLine;
        }
        ++FCutRecord.Lines;
    }
    // A device that never ends a record is not skipped for ever: its lines are seen below.
    if (recordEnds || FCutRecord.Lines == MaxCutRecordLines) {
        FSkippingCutRecord = false;
        if (FCutRecord.Lines > 0) {
            result.DroppedLines.push_back(std::move(FCutRecord));
        }
        FCutRecord = TDroppedLine{{}, 0};
    }
}

bool TDeviceRecordReader::TakeLine(std::string_view line) {
    const std::size_t separator = line.find(';');
    if (separator == std::string_view::npos || !IsCleanText(line)) {
        return false;
    }
    const std::string_view key = line.substr(0, separator);
    const std::string_view value = line.substr(separator + 1);
    if (key == "Strecke") {
        return TakeNumber(value, MaxStrecke, FRecord.Strecke);
    }
    if (key == "Tempo") {
        return TakeNumber(value, MaxTempo, FRecord.Tempo);
    }
    if (key == "Energie") {
        return TakeNumber(value, MaxEnergie, FRecord.Energie);
    }
    if (key == "Puls") {
        return TakeNumber(value, MaxPuls, FRecord.Puls);
    }
    if (key == "Trainingzeit") {
        const std::optional<std::int64_t> milliseconds = ParseDeviceTrainingTime(value);
        if (!milliseconds) {
            return false;
        }
        FRecord.TrainingzeitMs = milliseconds;
        return true;
    }
    if (key == "Stz2S") {
        FRecord.Stz2S = CutToCharacters(value, MaxStatusCharacters);
    } else if (key == "Stz2F") {
        FRecord.Stz2F = CutToCharacters(value, MaxStatusCharacters);
    }
    // Any other key is the device's own business.
    return true;
}
