#pragma once

#include "log/TEventLog.h"

#include <string>
#include <vector>

// The texts of the log's lines, oldest first.
inline std::vector<std::string> TextsOf(const TEventLog& log) {
    std::vector<std::string> texts;
    for (const TLogLine& line : log.Lines()) {
        texts.push_back(line.Text);
    }
    return texts;
}
