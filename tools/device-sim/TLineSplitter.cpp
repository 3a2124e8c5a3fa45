#include "tools/device-sim/TLineSplitter.h"

#include <utility>

std::vector<std::string> TLineSplitter::Take(std::string_view bytes) {
    std::vector<std::string> lines;
    for (const char byte : bytes) {
        if (byte == '\n') {
            lines.push_back(std::exchange(FPartial, std::string()));
        } else if (FPartial.size() < MaxLineBytes) {
            FPartial += byte;
        }
    }
    return lines;
}

std::vector<std::string> TLineSplitter::Finish() {
    if (FPartial.empty()) {
        return {};
    }
    return {std::exchange(FPartial, std::string())};
}
