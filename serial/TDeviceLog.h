#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Where the device reader tells the operator what happens: a message, its severity (255 for an
// error line) and how many times it happened, to be folded into the log's repeat count. Called
// on the reader's thread, so it must be thread safe.
using TDeviceLog = std::function<void(const std::string& text, int severity, std::size_t times)>;

inline constexpr int DeviceErrorSeverity = 255;
