#pragma once

#include "serial/TDeviceLog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Collects what a device reader tells the operator, and lets a test wait for a message.
class DeviceLogRecorder {
public:
    struct TLine {
        std::string Text;
        int Severity = 0;
        std::size_t Times = 1;
    };

    TDeviceLog Sink() {
        return [this](const std::string& text, int severity, std::size_t times) {
            const std::lock_guard lock(FLock);
            FLines.push_back({text, severity, times});
            FChanged.notify_all();
        };
    }

    // True once `text` has been logged `count` times in all; false after a generous deadline.
    bool WaitFor(const std::string& text, std::size_t count = 1) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return CountLocked(text) >= count; });
    }

    std::size_t Count(const std::string& text) {
        const std::lock_guard lock(FLock);
        return CountLocked(text);
    }

    std::vector<TLine> Lines() {
        const std::lock_guard lock(FLock);
        return FLines;
    }

    std::vector<std::string> Texts() {
        const std::lock_guard lock(FLock);
        std::vector<std::string> texts;
        for (const TLine& line : FLines) {
            texts.push_back(line.Text);
        }
        return texts;
    }

private:
    std::size_t CountLocked(const std::string& text) const {
        std::size_t count = 0;
        for (const TLine& line : FLines) {
            count += line.Text == text ? line.Times : 0;
        }
        return count;
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TLine> FLines;
};
