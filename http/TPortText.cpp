/*
 * Turns the text of a port setting into a port number in host byte order. The services database is
 * asked first and the number parser only when it knows no such name, so a lookup that fails for
 * whatever reason ends in the parser's verdict on the text.
 */
#include "http/TPortText.h"

#include "http/EConvertError.h"

#include <charconv>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <vector>

namespace {

std::optional<std::uint16_t> ServicePort(const std::string& name) {
    servent entry{};
    servent* found = nullptr;
    std::vector<char> scratch(4096);
    for (;;) {
        const int error =
            getservbyname_r(name.c_str(), "tcp", &entry, scratch.data(), scratch.size(), &found);
        // ERANGE means the scratch buffer was too small for the entry. It doubles from 4 KiB up to
        // 1 MiB; after that the name counts as unknown.
        if (error == ERANGE && scratch.size() < 1024 * 1024) {
            scratch.resize(scratch.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr) {
            return std::nullopt;
        }
        // The entry holds the port in network byte order.
        return ntohs(static_cast<std::uint16_t>(found->s_port));
    }
}

// Like a strict StrToInt: optional sign, at least one digit, nothing else.
std::optional<std::int32_t> IntegerFromText(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // from_chars takes no '+' and no blanks, and with the sign gone it must see digits at once.
    if (first == last || *first < '0' || *first > '9') {
        return std::nullopt;
    }
    // 64 bits wide, so that 2147483648 can be read before the minus sign makes it the smallest
    // 32-bit value. Longer digit runs that overflow even this come back as an error.
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(first, last, magnitude);
    if (error != std::errc{} || end != last) {
        return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::uint16_t PortFromText(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    if (const auto port = ServicePort(text)) {
        return *port;
    }
    const auto value = IntegerFromText(text);
    if (!value) {
        throw EConvertError("'" + text + "' is not a valid integer value");
    }
    // "70000" fails here, while "3000000000" already failed above as no integer; "+80" gives 80
    // and "-0" gives 0.
    if (*value < 0 || *value > 65535) {
        throw EConvertError("'" + text + "' is not a valid port number");
    }
    return static_cast<std::uint16_t>(*value);
}
