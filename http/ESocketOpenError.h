#pragma once

#include <system_error>

// The listening socket could not be created, bound or put into listening state, or the text of
// the bind address stands for no address. code() says why: an errno value in
// std::generic_category(), or a getaddrinfo result (EAI_...) in ResolverCategory(). The message
// is the system's or the resolver's text for it, e.g. "Address already in use".
struct ESocketOpenError : std::system_error {
    explicit ESocketOpenError(std::error_code code) : std::system_error(code) {}
};

// The error category of getaddrinfo's results, with the resolver's texts (gai_strerror).
const std::error_category& ResolverCategory();
