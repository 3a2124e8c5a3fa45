/*
 * Looks up the host's name and addresses on one thread that sleeps until a flag is set, works
 * without holding the lock, and hands the result to a callback on that same thread.
 */
#include "app/THostAddressReader.h"

#include <utility>

THostAddressReader::THostAddressReader(std::shared_ptr<THostLookup> lookup,
                                       std::function<void(THostAddresses)> onRead)
    : FLookup(std::move(lookup)), FOnRead(std::move(onRead)),
      FThread([this](const std::stop_token& stop) { Run(stop); }) {}

THostAddressReader::~THostAddressReader() {
    FThread.request_stop();
    FThread.join();
}

void THostAddressReader::Request() {
    {
        const std::lock_guard lock(FLock);
        FRequested = true;
    }
    FWake.notify_one();
}

void THostAddressReader::Run(const std::stop_token& stop) {
    while (true) {
        {
            std::unique_lock lock(FLock);
            // The wait also ends on a stop. It gives false only if no request is pending then; a
            // pending one is still looked up, and its result dropped below.
            if (!FWake.wait(lock, stop, [this] { return FRequested; })) {
                return;
            }
            // Cleared before the lookup, so that a request made while it runs sets the flag again
            // and leads to another reading.
            FRequested = false;
        }
        THostAddresses reading;
        reading.HostName = FLookup->HostName();
        reading.Found = FLookup->ResolveAddresses(reading.HostName, reading.Addresses);
        if (!reading.Found) {
            reading.Addresses.clear();
        }
        if (stop.stop_requested()) {
            return;
        }
        FOnRead(std::move(reading));
    }
}
