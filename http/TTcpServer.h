#pragma once

#include "http/TCustomIpClient.h"
#include "http/TReadLimits.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TListenerSession;

// A TCP server on one IPv4 address and port: one listening thread, and for every accepted
// connection a worker thread from a cache of at most ten that calls OnAccept and closes the
// connection afterwards. Close does not wait for any thread; the destructor waits for all of
// them, so handlers still in flight finish before the server is gone.
// UI thread only (the thread that creates, opens, closes and destroys it), except where noted.
class TTcpServer {
public:
    using TAcceptEvent = std::function<void(TTcpServer& sender, TCustomIpClient& clientSocket)>;

    // Called on a worker thread for every accepted connection, up to ten at a time; taken over
    // by Open, so set it before. An exception from it ends that connection and that worker
    // silently. The handler must not open, close or destroy the server.
    TAcceptEvent OnAccept;
    // Applied to every connection accepted after the next Open.
    TReadLimits ReadLimits;
    // How long a peer that is sent an answer may answer nothing before it counts as gone
    // (TCustomIpClient).
    std::chrono::milliseconds SendStallTimeout{30'000};

    TTcpServer();
    // Closes, ends the connections still being served (their handlers see a peer that went
    // away), then waits until every listening thread and worker of this server has ended.
    ~TTcpServer();

    TTcpServer(const TTcpServer&) = delete;
    TTcpServer& operator=(const TTcpServer&) = delete;

    // Bind address: empty for all local addresses, dotted IPv4 text or a host name. Setting a
    // different value closes the server first.
    void SetLocalHost(const std::string& host);
    const std::string& LocalHost() const { return FLocalHost; }
    // Port: empty for one chosen by the system, a service name or a decimal number. Setting a
    // different value closes the server first.
    void SetLocalPort(const std::string& port);
    const std::string& LocalPort() const { return FLocalPort; }

    // True from a successful Open until Close.
    bool Active() const { return FSession != nullptr; }

    // Binds, listens with a backlog of 5 and starts the listening thread. Does nothing while
    // active. Throws EConvertError for port text that is no port, ESocketOpenError when the
    // socket cannot be created, bound or put into listening state; the server then stays
    // stopped.
    void Open();
    // Refuses new connections at once and tells the threads to end, without waiting for them;
    // connections being served are finished afterwards. The listening socket is closed within
    // milliseconds, whatever they are doing, so that the address is free again. Does nothing
    // while stopped.
    void Close();

    // The port and the dotted address the listening socket is bound to while active; 0 and an
    // empty text otherwise.
    std::uint16_t BoundPort() const { return FBoundPort; }
    const std::string& BoundAddress() const { return FBoundAddress; }

private:
    void ReapFinishedSessions();

    std::string FLocalHost;
    std::string FLocalPort;
    std::uint16_t FBoundPort = 0;
    std::string FBoundAddress;
    std::unique_ptr<TListenerSession> FSession;
    // Closed sessions whose threads may still be running; joined when finished or at the end.
    std::vector<std::unique_ptr<TListenerSession>> FClosedSessions;
};
