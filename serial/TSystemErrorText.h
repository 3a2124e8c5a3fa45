#pragma once

#include <string>

// The reason of a failed system call as the operator reads it in the event log: in German, as
// every other line there, never the C library's English text. Thread safe: pure.
std::string SystemErrorText(int error);
