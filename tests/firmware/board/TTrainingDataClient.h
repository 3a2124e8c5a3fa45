#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// The training data as the dashboard fetches it: GET /daten.mc on 127.0.0.1, its "key;value"
// lines taken into a map. The answer has no status line; it ends with an empty line or when the
// server closes the connection.
class TTrainingDataClient {
public:
    explicit TTrainingDataClient(std::uint16_t port) : FPort(port) {}

    // nullopt when nothing could be fetched within `wait`.
    std::optional<std::map<std::string, std::string>> Fetch(std::chrono::milliseconds wait) const {
        const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0) {
            return std::nullopt;
        }
        std::optional<std::string> answer = Exchange(connection, wait);
        ::close(connection);
        if (!answer) {
            return std::nullopt;
        }
        std::map<std::string, std::string> values;
        std::size_t start = 0;
        for (std::size_t end; (end = answer->find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            const std::string line = answer->substr(start, end - start);
            const std::size_t separator = line.find(';');
            if (separator != std::string::npos) {
                values[line.substr(0, separator)] = line.substr(separator + 1);
            }
        }
        return values;
    }

    // A port that was free a moment ago, for the program to listen on.
    static std::uint16_t FreePort() {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        std::uint16_t port = 0;
        if (probe >= 0 &&
            ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        if (probe >= 0) {
            ::close(probe);
        }
        return port;
    }

private:
    std::optional<std::string> Exchange(int connection, std::chrono::milliseconds wait) const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(FPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return std::nullopt;
        }
        const std::string request = "GET /daten.mc HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Connection: close\r\n\r\n";
        if (::send(connection, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
            return std::nullopt;
        }
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::string answer;
        while (answer.find("\r\n\r\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd watched{connection, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[2048];
            const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0) {
                break;
            }
            answer.append(chunk, static_cast<std::size_t>(got));
        }
        return answer;
    }

    std::uint16_t FPort;
};
