/*
 * Gathers three descriptors in one epoll instance and turns whatever becomes ready into a single
 * verdict for the caller. The constructor registers them once; Wait then blocks without a time
 * limit and ranks stop and socket failure by the order in which the kernel lists the events.
 */
#include "http/TListenerPoll.h"

#include <cerrno>
#include <sys/epoll.h>
#include <system_error>
#include <unistd.h>

TListenerPoll::TListenerPoll(int listening, TWakeEvent& stop, TWakeEvent& lookAgain)
    : FHandle(::epoll_create1(EPOLL_CLOEXEC)), FListening(listening), FStop(stop.Handle()),
      FLookAgain(lookAgain) {
    if (FHandle < 0) {
        throw std::system_error(errno, std::generic_category(), "epoll_create1");
    }
    // The destructor does not run for a constructor that throws, so the epoll descriptor is closed
    // here.
    try {
        // Edge-triggered: the kernel reports each arrival once, also while earlier ones are still
        // waiting in the backlog for the workers that were woken for them.
        Add(FListening, EPOLLIN | EPOLLET);
        // Level-triggered, unlike the socket: reported by every wait for as long as it stays
        // readable.
        Add(FStop, EPOLLIN);
        Add(FLookAgain.Handle(), EPOLLIN);
    } catch (...) {
        ::close(FHandle);
        throw;
    }
}

TListenerPoll::~TListenerPoll() {
    ::close(FHandle);
}

void TListenerPoll::Add(int handle, unsigned events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = handle;
    if (::epoll_ctl(FHandle, EPOLL_CTL_ADD, handle, &event) != 0) {
        throw std::system_error(errno, std::generic_category(), "epoll_ctl");
    }
}

TListenerPoll::TEvent TListenerPoll::Wait() {
    epoll_event events[3];
    int count = 0;
    do {
        count = ::epoll_wait(FHandle, events, 3, -1);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return TEvent::Failed;
    }
    bool lookAtPending = false;
    for (int index = 0; index < count; ++index) {
        const int handle = events[index].data.fd;
        // Left uncleared, so a further Wait would report the stop again.
        if (handle == FStop) {
            return TEvent::Stop;
        }
        // epoll reports these two conditions without their being asked for in Add.
        if (handle == FListening && (events[index].events & (EPOLLERR | EPOLLHUP)) != 0) {
            return TEvent::Failed;
        }
        // Cleared before the caller counts, so a request made during the count wakes the next
        // Wait.
        if (handle == FLookAgain.Handle()) {
            FLookAgain.Clear();
        }
        lookAtPending = true;
    }
    return lookAtPending ? TEvent::LookAtPending : TEvent::Failed;
}
