#pragma once

#include <condition_variable>
#include <mutex>

// Lets other threads call into an object that may go away before they are done: Pass runs a call
// while the gate is open, and Close shuts it and returns once no call is inside any more, so that
// the object may go. Those threads hold the gate by shared_ptr, the object closes it before it
// goes. No lock is held while a call runs. Thread safe.
class TCallGate {
public:
    template <typename Call>
    void Pass(Call&& call) {
        {
            const std::lock_guard lock(FLock);
            if (FClosed) {
                return;
            }
            ++FInside;
        }
        // Counted out also when the call throws, or Close would wait forever.
        struct TLeave {
            TCallGate& Gate;
            ~TLeave() {
                const std::lock_guard lock(Gate.FLock);
                if (--Gate.FInside == 0) {
                    Gate.FLeft.notify_all();
                }
            }
        } leave{*this};
        call();
    }

    void Close() {
        std::unique_lock lock(FLock);
        FClosed = true;
        FLeft.wait(lock, [this] { return FInside == 0; });
    }

private:
    std::mutex FLock;
    std::condition_variable FLeft;
    int FInside = 0;
    bool FClosed = false;
};
