#pragma once

#include <string>

// One line of the event log as it is shown: time stamp, message and maybe the repeat count, and
// the severity that decides its colours (255 is an error line).
struct TLogLine {
    std::string Text;
    int Severity = 0;
};
