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

    TFileHandle(TFileHandle&& other) noexcept : FHandle(other.Release()) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept {
        if (this != &other) {
            Close();
            FHandle = other.Release();
        }
        return *this;
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Handle() const noexcept { return FHandle; }
    bool Valid() const noexcept { return FHandle >= 0; }

    // Closes the descriptor now; does nothing when there is none.
    void Close() noexcept {
        if (Valid()) {
            // Not retried on EINTR: on Linux the descriptor is released either way.
            ::close(std::exchange(FHandle, -1));
        }
    }
    // Gives up ownership without closing.
    int Release() noexcept { return std::exchange(FHandle, -1); }

private:
    int FHandle = -1;
};
