#include "tools/device-sim/TSimCommand.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TSimCommand>, 5> Words = {{
    {"stumm", TSimCommand::Stumm},
    {"senden", TSimCommand::Senden},
    {"plappern", TSimCommand::Plappern},
    {"trennen", TSimCommand::Trennen},
    {"ende", TSimCommand::Ende},
}};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<TSimCommand> ParseSimCommand(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && IsBlank(line.back())) {
        line.remove_suffix(1);
    }
    for (const auto& [word, command] : Words) {
        if (std::ranges::equal(line, word,
                               [](char typed, char known) { return Lower(typed) == known; })) {
            return command;
        }
    }
    return std::nullopt;
}
