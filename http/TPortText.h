#pragma once

#include <cstdint>
#include <string>

// The port that the text of the port setting stands for: empty text is 0 (the system picks a
// free port), a name from the services database ("tcp") is that service's port, anything else
// must be a decimal integer: an optional sign and digits only, no blanks, within the range of a
// 32-bit integer. Throws EConvertError "'<text>' is not a valid integer value" for text that is
// no such integer and "'<text>' is not a valid port number" for an integer outside 0 to 65535.
// Thread safe.
std::uint16_t PortFromText(const std::string& text);
