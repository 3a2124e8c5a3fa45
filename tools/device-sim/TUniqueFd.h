#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when destroyed. Move-only, so a descriptor has exactly
// one owner. Not thread safe; the simulator has one thread.
class TUniqueFd {
public:
    TUniqueFd() noexcept = default;
    explicit TUniqueFd(int handle) noexcept : FHandle(handle) {}
    ~TUniqueFd() { Close(); }

    TUniqueFd(TUniqueFd&& other) noexcept : FHandle(other.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        if (this != &other) {
            Close();
            FHandle = other.Release();
        }
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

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
