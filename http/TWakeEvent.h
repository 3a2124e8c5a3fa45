#pragma once

// An eventfd that a thread polls beside its sockets so that another thread can wake it. Once
// signalled it stays readable. Signal() is thread safe.
class TWakeEvent {
public:
    // Throws std::system_error when no eventfd can be created.
    TWakeEvent();
    ~TWakeEvent();

    TWakeEvent(const TWakeEvent&) = delete;
    TWakeEvent& operator=(const TWakeEvent&) = delete;

    void Signal() noexcept;
    int Handle() const noexcept { return FHandle; }

private:
    int FHandle = -1;
};
