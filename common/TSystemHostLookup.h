#pragma once

#include "common/THostLookup.h"

#include <string>
#include <vector>

// One IPv4 address of a network interface as the system lists it, with the interface's flags
// (IFF_UP, IFF_LOOPBACK, ...).
struct TInterfaceAddress {
    std::string Address;
    unsigned int Flags = 0;
};

// The host lookup of this machine. Debian's resolver answers the own name from /etc/hosts, often
// with 127.0.1.1 alone, which no other device on the network can reach; so once the name
// resolves, the addresses offered are those of the interfaces that are up, and the resolver's
// answer only where there is none. Thread safe.
class TSystemHostLookup final : public THostLookup {
public:
    // gethostname into a 256-byte buffer, up to the first NUL.
    std::string HostName() override;

    // The name counts as found when getaddrinfo resolves it to IPv4.
    bool ResolveAddresses(const std::string& hostName,
                          std::vector<std::string>& addresses) override;

    // The addresses to offer for a name that resolved: those of `interfaces` that are up and not
    // loopback, in their order; where there is none, `resolverAnswer`. Either way without
    // repeats.
    static std::vector<std::string>
    ChooseAddresses(const std::vector<TInterfaceAddress>& interfaces,
                    const std::vector<std::string>& resolverAnswer);
};
