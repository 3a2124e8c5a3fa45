#pragma once

#include <cstdint>
#include <optional>

// The bytes the peer of the TCP connection on `handle` has acknowledged so far; none for a
// socket that is not TCP or a system that does not count them. One system call.
std::optional<std::uint64_t> AcknowledgedBytes(int handle);
