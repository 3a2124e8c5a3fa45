#pragma once

#include <stdexcept>

// Text that should have been a number but is not, or a number out of range. The message has no
// full stop at its end; the UI adds one when it shows the message.
struct EConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
