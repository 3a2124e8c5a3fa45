/*
 * Turns host text into an IPv4 address in network byte order. The first character decides between
 * wildcard, strict dotted parse and resolver lookup. Failures are thrown as ESocketOpenError,
 * whose category tells an errno value from a getaddrinfo result.
 */
#include "http/TBindAddress.h"

#include "http/ESocketOpenError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netdb.h>
#include <system_error>

namespace {

class TResolverCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "getaddrinfo"; }
    std::string message(int code) const override { return gai_strerror(code); }
};

struct TAddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

in_addr ResolveHostName(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (result != 0) {
        // With EAI_SYSTEM the real reason is in errno, copied at once because later calls may
        // overwrite it.
        const int savedErrno = errno;
        throw ESocketOpenError(result == EAI_SYSTEM
                                   ? std::error_code(savedErrno, std::generic_category())
                                   : std::error_code(result, ResolverCategory()));
    }
    // Frees the list on the return and on the throw below; the address is copied out first.
    const std::unique_ptr<addrinfo, TAddrInfoFree> owner(list);
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            return reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        }
    }
    throw ESocketOpenError(std::error_code(EAI_NONAME, ResolverCategory()));
}

} // namespace

const std::error_category& ResolverCategory() {
    // Error categories compare by address, so every resolver code must refer to this one object.
    static const TResolverCategory category;
    return category;
}

in_addr BindAddressFromText(const std::string& host) {
    if (host.empty()) {
        in_addr any{};
        any.s_addr = htonl(INADDR_ANY);
        return any;
    }
    if (host.front() >= '0' && host.front() <= '9') {
        in_addr address{};
        if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
            // Binding to no valid address is what the system refuses with this reason.
            throw ESocketOpenError(std::error_code(EADDRNOTAVAIL, std::generic_category()));
        }
        return address;
    }
    return ResolveHostName(host);
}
