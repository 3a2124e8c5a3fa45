#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when destroyed. Move-only, so a descriptor has exactly
// one owner. Not thread safe.
class TFileHandle {
public:
    TFileHandle() noexcept = default;
    explicit TFileHandle(int handle) noexcept : FHandle(handle) {}
    ~TFileHandle() { Close(); }

    TFileHandle(TFileHandle&& other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept {
        if (this != &other) {
            Close();
            FHandle = std::exchange(other.FHandle, -1);
        }
        return *this;
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Handle() const noexcept { return FHandle; }
    bool Valid() const noexcept { return FHandle >= 0; }

    void Close() noexcept {
        if (FHandle >= 0) {
            ::close(FHandle);
            FHandle = -1;
        }
    }

private:
    int FHandle = -1;
};
