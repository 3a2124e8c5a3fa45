#pragma once

#include <stdexcept>

// The listening socket could not be created, bound or put into listening state. The message is
// the system's reason, e.g. "Address already in use".
struct ESocketOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
