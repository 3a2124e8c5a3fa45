#pragma once

#include <netinet/in.h>
#include <string>

// The IPv4 address that the text of the host setting stands for: empty text is every local
// address (0.0.0.0); text that begins with a digit must be a dotted IPv4 address; any other text
// is looked up as a host name and its first IPv4 address is taken ("localhost" gives 127.0.0.1).
// Throws ESocketOpenError with the system's or the resolver's reason when the text stands for no
// address. Thread safe.
in_addr BindAddressFromText(const std::string& host);
