#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class TRequestOutcome {
    Ok,
    // connect() failed or timed out.
    ConnectFailed,
    SendFailed,
    // A reset or another receive error before the server closed.
    ReceiveFailed,
    TimedOut,
    // The server closed without a byte.
    EmptyAnswer,
    // Closed after an answer whose body is not of the expected length.
    WrongLength,
};

inline constexpr std::size_t OutcomeCount = 7;

const char* OutcomeName(TRequestOutcome outcome);

struct TRequestResult {
    TRequestOutcome Outcome = TRequestOutcome::Ok;
    // From before connect() until the server's close was seen.
    std::chrono::nanoseconds Latency{};
    std::uint64_t Bytes = 0;
};

// One request on a connection of its own to 127.0.0.1: connect, send `request` at once, read
// until the server closes. The whole exchange is bounded by `timeout`. Thread safe: each call
// uses only its own socket.
TRequestResult RunLoadRequest(std::uint16_t port, const std::string& request,
                              std::optional<std::uint64_t> expectedBodyBytes,
                              std::chrono::milliseconds timeout);

// The request that RunLoadRequest sends for `path`: a GET with a Host line, asking for the
// connection to be closed.
std::string LoadRequestText(const std::string& path);
