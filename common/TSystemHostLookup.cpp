#include "common/TSystemHostLookup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t HostNameBufferSize = 256;

struct TAddrInfoRelease {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using TAddrInfoList = std::unique_ptr<addrinfo, TAddrInfoRelease>;

struct TIfAddrsRelease {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};
using TIfAddrsList = std::unique_ptr<ifaddrs, TIfAddrsRelease>;

std::string DottedText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) {
        return {};
    }
    return text;
}

void AppendOnce(std::vector<std::string>& list, const std::string& text) {
    if (!text.empty() && std::find(list.begin(), list.end(), text) == list.end()) {
        list.push_back(text);
    }
}

std::vector<TInterfaceAddress> ReadInterfaceAddresses() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return {};
    }
    const TIfAddrsList list(raw);
    std::vector<TInterfaceAddress> result;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        result.push_back(TInterfaceAddress{DottedText(address.sin_addr), entry->ifa_flags});
    }
    return result;
}

} // namespace

std::string TSystemHostLookup::HostName() {
    char buffer[HostNameBufferSize] = {};
    if (gethostname(buffer, sizeof buffer) != 0) {
        return {};
    }
    // A name that filled the buffer may come without its NUL.
    return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

bool TSystemHostLookup::ResolveAddresses(const std::string& hostName,
                                         std::vector<std::string>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &raw) != 0) {
        return false;
    }
    const TAddrInfoList answer(raw);
    std::vector<std::string> resolved;
    for (const addrinfo* entry = answer.get(); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) {
            continue;
        }
        sockaddr_in address{};
        std::memcpy(&address, entry->ai_addr, sizeof address);
        resolved.push_back(DottedText(address.sin_addr));
    }
    const std::vector<std::string> chosen = ChooseAddresses(ReadInterfaceAddresses(), resolved);
    addresses.insert(addresses.end(), chosen.begin(), chosen.end());
    return true;
}

std::vector<std::string>
TSystemHostLookup::ChooseAddresses(const std::vector<TInterfaceAddress>& interfaces,
                                   const std::vector<std::string>& resolverAnswer) {
    std::vector<std::string> chosen;
    for (const TInterfaceAddress& entry : interfaces) {
        if ((entry.Flags & IFF_UP) != 0 && (entry.Flags & IFF_LOOPBACK) == 0) {
            AppendOnce(chosen, entry.Address);
        }
    }
    if (!chosen.empty()) {
        return chosen;
    }
    for (const std::string& address : resolverAnswer) {
        AppendOnce(chosen, address);
    }
    return chosen;
}
