#pragma once

#include <string>
#include <vector>

// The host's own name and addresses as the window asks for them: at start-up on the UI thread,
// later again on a thread of its own (addresses come when the network does). The window is given
// one of these so that tests can stand in a host of their own. One thread at a time, unless an
// implementation says more.
class THostLookup {
public:
    virtual ~THostLookup() = default;

    // The local host name: at most 255 characters, "" when it cannot be read.
    virtual std::string HostName() = 0;

    // Looks `hostName` up and appends its IPv4 addresses in dotted-decimal form to `addresses`.
    // True when the host was found, also when it has no address; false appends nothing.
    virtual bool ResolveAddresses(const std::string& hostName,
                                  std::vector<std::string>& addresses) = 0;
};
