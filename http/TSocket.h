#pragma once

// Owns one socket descriptor and closes it when destroyed. Move-only, so a descriptor has exactly
// one owner. Not thread safe; Handle() and Shutdown() may be used by several threads as long as
// the owner does not close the descriptor meanwhile.
class TSocket {
public:
    TSocket() noexcept = default;
    explicit TSocket(int handle) noexcept : FHandle(handle) {}
    ~TSocket() { Close(); }

    TSocket(TSocket&& other) noexcept;
    TSocket& operator=(TSocket&& other) noexcept;
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    int Handle() const noexcept { return FHandle; }
    bool Valid() const noexcept { return FHandle >= 0; }

    // shutdown(2) with `how`; errors are ignored (the peer may be gone already).
    void Shutdown(int how) const noexcept;
    // Closes the descriptor now; does nothing when there is none.
    void Close() noexcept;
    // Gives up ownership without closing.
    int Release() noexcept;

private:
    int FHandle = -1;
};
