#pragma once

#include "devicesim/ProtocolLine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// One record of the simulator as read from the terminal: its values by key.
struct TRecord {
    std::map<std::string, std::string> FValues;

    std::string Text(const std::string& key) const {
        const auto found = FValues.find(key);
        return found == FValues.end() ? std::string() : found->second;
    }
    // -1 where the value is missing or no number.
    double Number(const std::string& key) const { return ProtocolNumber(Text(key)).value_or(-1); }
    long long TrainingSeconds() const {
        const std::string text = Text("Trainingzeit");
        if (!IsTrainingTime(text)) {
            return -1;
        }
        const std::size_t colon = text.find(':');
        return std::stoll(text.substr(0, colon)) * 3600 +
               std::stoll(text.substr(colon + 1, 2)) * 60 + std::stoll(text.substr(colon + 4, 2));
    }
};

// `lines` as one record of the simulator, checked on the way: every line one the program takes,
// the keys that every record of it names there exactly once, no key beyond the protocol's,
// numbers written with '.', and a status text of 1 to 40 characters. Failures are not fatal.
inline TRecord CheckedRecord(const std::vector<std::string>& lines) {
    static const std::vector<std::string> Always = {"Strecke", "Tempo",        "Energie",
                                                    "Puls",    "Trainingzeit", "Stz2S"};
    TRecord record;
    for (const std::string& line : lines) {
        EXPECT_EQ(LineFault(line), TLineFault::None) << "line: " << line;
        const std::string_view text = WithoutCarriageReturn(line);
        const std::size_t separator = text.find(';');
        if (separator == std::string_view::npos) {
            continue;
        }
        const std::string key(text.substr(0, separator));
        const std::string value(text.substr(separator + 1));
        EXPECT_TRUE(record.FValues.emplace(key, value).second) << "named twice: " << key;
        EXPECT_TRUE(key == "Stz2F" || std::ranges::find(Always, key) != Always.end())
            << "unknown key: " << key;
        if (NumberKeyLimits().contains(key)) {
            EXPECT_EQ(value.find(','), std::string::npos) << line;
        }
    }
    for (const std::string& key : Always) {
        EXPECT_TRUE(record.FValues.contains(key)) << "missing: " << key;
    }
    const std::optional<std::size_t> statusLength = Utf8Characters(record.Text("Stz2S"));
    EXPECT_TRUE(statusLength && *statusLength >= 1 && *statusLength <= 40) << record.Text("Stz2S");
    return record;
}
