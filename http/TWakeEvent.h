#pragma once

// An eventfd that a thread polls beside its sockets so that another thread can wake it. Once
// signalled it stays readable until cleared. Signal() and Clear() are thread safe.
class TWakeEvent {
public:
    // Throws std::system_error when no eventfd can be created.
    TWakeEvent();
    ~TWakeEvent();

    TWakeEvent(const TWakeEvent&) = delete;
    TWakeEvent& operator=(const TWakeEvent&) = delete;

    void Signal() noexcept;
    void Clear() noexcept;
    int Handle() const noexcept { return FHandle; }

private:
    int FHandle = -1;
};
