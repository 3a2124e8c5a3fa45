#pragma once

#include "common/THostLookup.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// The host's name and addresses as one reading found them.
struct THostAddresses {
    std::string HostName;
    bool Found = false;                 // the name resolved
    std::vector<std::string> Addresses; // in the lookup's order; empty when not found
};

// Reads the host's name and addresses again when asked, on a thread of its own: while the
// network comes up, the resolver may wait for a server it cannot reach yet, and the window must
// not wait with it. Every reading goes to `onRead`, on the reader's thread. The lookup is used by
// this thread alone while the reader lives, except before the first Request.
class THostAddressReader {
public:
    THostAddressReader(std::shared_ptr<THostLookup> lookup,
                       std::function<void(THostAddresses)> onRead);
    // Waits for a reading in progress.
    ~THostAddressReader();
    THostAddressReader(const THostAddressReader&) = delete;
    THostAddressReader& operator=(const THostAddressReader&) = delete;

    // Thread safe. Asks for one more reading; asks made while one runs give a single one after it.
    void Request();

private:
    void Run(const std::stop_token& stop);

    const std::shared_ptr<THostLookup> FLookup;
    const std::function<void(THostAddresses)> FOnRead;
    std::mutex FLock;
    std::condition_variable_any FWake;
    bool FRequested = false;
    // Last, so that it is stopped and joined before the members it uses go.
    std::jthread FThread;
};
