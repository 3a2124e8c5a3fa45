#include "http/TTcpServer.h"

#include "http/EConvertError.h"
#include "http/ESocketOpenError.h"
#include "http/TCustomIpClient.h"
#include "http/TSocket.h"
#include "http/TWorkerPool.h"
#include "http/fixtures/TRawConnection.h"
#include "reliability/fixtures/TOpenDescriptors.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string CRLF = "\r\n";

// Where handlers wait until the test lets them through, and where the test sees how many have
// started. Thread safe.
class TGate {
public:
    // Called by a handler: counts it as started, then waits for a permit or for the gate to open.
    void Pass() {
        std::unique_lock lock(FMutex);
        ++FArrived;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FOpen || FPermits > 0; });
        if (!FOpen) {
            --FPermits;
        }
    }

    // True once `count` handlers have started; false when that did not happen within `patience`.
    bool WaitForArrivals(int count, std::chrono::milliseconds patience = 30s) {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, patience, [&] { return FArrived >= count; });
    }

    // Lets `count` waiting handlers through.
    void Let(int count) {
        const std::lock_guard lock(FMutex);
        FPermits += count;
        FChanged.notify_all();
    }

    // Lets every handler through, now and later.
    void OpenAll() {
        const std::lock_guard lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FArrived = 0;
    int FPermits = 0;
    bool FOpen = false;
};

// Opens the gate when the scope ends, so that a test that stops early cannot leave a server's
// destructor waiting for a handler that waits for the gate.
struct TGateOpener {
    TGate& Gate;
    ~TGateOpener() { Gate.OpenAll(); }
};

// The errno of a connection attempt to 127.0.0.1:port, 0 when it was accepted.
int ConnectError(std::uint16_t port) {
    try {
        TRawConnection connection(port);
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}

// A socket of the test's own listening on 127.0.0.1 on a port chosen by the system.
TSocket ListenOnLoopback(std::uint16_t& port) {
    TSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(socket.Handle(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(socket.Handle(), 1) != 0 ||
        ::getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::system_error(errno, std::generic_category(), "listen");
    }
    port = ntohs(address.sin_port);
    return socket;
}

// The threads of this process that the server has named as its workers.
int WorkerThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread that ended meanwhile has no name to read and is not counted.
        if (std::getline(comm, name) && name == TWorkerPool::WorkerThreadName) {
            ++count;
        }
    }
    return count;
}

// True once a socket without SO_REUSEADDR, as any other program would open it, could be bound
// to 127.0.0.1:port; false when that did not happen within `patience`. Nothing announces that
// the server has let go of the port, so binding is tried again until it works.
bool PlainBindSucceeds(std::uint16_t port, std::chrono::milliseconds patience = 500ms) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const TSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::bind(socket.Handle(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            0) {
            return true;
        }
        if (errno != EADDRINUSE || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
}

// A port on 127.0.0.1 that nothing uses. A server opened on it names it itself, as the window
// does; a port chosen by the system on open is given back by the system on its own at the stop.
std::uint16_t FreePort() {
    std::uint16_t port = 0;
    ListenOnLoopback(port);
    return port;
}

std::string SystemReason(int error) {
    return std::generic_category().message(error);
}

// Every handler of these tests answers the first line of its request.
void Echo(TCustomIpClient& client) {
    const std::string line = client.ReadLine(CRLF);
    client.SendLine("echo: " + line, CRLF);
}

class TTcpServerTest : public ::testing::Test {
protected:
    void TearDown() override { Gate.OpenAll(); }

    void Start(const std::string& host, const std::string& port) {
        Server.SetLocalHost(host);
        Server.SetLocalPort(port);
        Server.Open();
        ASSERT_TRUE(Server.Active());
        ASSERT_NE(Server.BoundPort(), 0);
    }

    void ServeEcho() {
        Server.OnAccept = [](TTcpServer&, TCustomIpClient& client) { Echo(client); };
    }

    TGate Gate;
    // Last, so that it is destroyed first: its destructor waits for handlers at the gate.
    TTcpServer Server;
};

} // namespace

TEST_F(TTcpServerTest, BindsToTheAddressTheHostTextStandsFor) {
    struct TCase {
        std::string Host;
        std::string Bound;
    };
    const std::vector<TCase> cases = {
        {"localhost", "127.0.0.1"}, // loopback only
        {"127.0.0.1", "127.0.0.1"},
        {"", "0.0.0.0"}, // every local address; the test still connects on loopback only
    };
    std::atomic<TTcpServer*> sender = nullptr;
    Server.OnAccept = [&sender](TTcpServer& server, TCustomIpClient& client) {
        sender = &server;
        Echo(client);
    };
    for (const auto& [host, bound] : cases) {
        SCOPED_TRACE("host '" + host + "'");
        // Empty port text: the system picks a free port.
        Start(host, "");
        EXPECT_EQ(Server.BoundAddress(), bound);
        EXPECT_EQ(Exchange(Server.BoundPort(), "hello\r\n"), "echo: hello\r\n");
        EXPECT_EQ(sender.load(), &Server);
        Server.Close();
        EXPECT_EQ(Server.BoundPort(), 0);
    }
}

TEST_F(TTcpServerTest, ListensOnTheNamedServicesPort) {
    // A service above 1024, so that no privilege is needed, whose port nobody else uses.
    std::vector<std::string> names;
    setservent(0);
    while (const servent* entry = getservent()) {
        if (std::string(entry->s_proto) == "tcp" && ntohs(entry->s_port) > 1024) {
            names.emplace_back(entry->s_name);
        }
    }
    endservent();
    ServeEcho();
    Server.SetLocalHost("127.0.0.1");
    for (const auto& name : names) {
        const servent* entry = getservbyname(name.c_str(), "tcp");
        ASSERT_NE(entry, nullptr) << name;
        const auto port = ntohs(static_cast<std::uint16_t>(entry->s_port));
        Server.SetLocalPort(name);
        try {
            Server.Open();
        } catch (const ESocketOpenError&) {
            continue; // the port is taken on this machine
        }
        SCOPED_TRACE("service " + name);
        EXPECT_EQ(Server.BoundPort(), port);
        EXPECT_EQ(Exchange(port, "by name\r\n"), "echo: by name\r\n");
        return;
    }
    GTEST_SKIP() << "the services database (/etc/services) names no TCP service above port 1024 "
                    "whose port is free here";
}

TEST_F(TTcpServerTest, PortTextThatIsNoPortIsRefusedAndLeavesTheServerStopped) {
    struct TCase {
        std::string Host;
        std::string Port;
        std::string Message;
    };
    const std::vector<TCase> cases = {
        {"127.0.0.1", "abc", "'abc' is not a valid integer value"},
        {"127.0.0.1", "12x", "'12x' is not a valid integer value"},
        {"127.0.0.1", " 80", "' 80' is not a valid integer value"},
        {"127.0.0.1", "-", "'-' is not a valid integer value"},
        {"127.0.0.1", "99999999999", "'99999999999' is not a valid integer value"},
        {"127.0.0.1", "70000", "'70000' is not a valid port number"},
        {"127.0.0.1", "65536", "'65536' is not a valid port number"},
        {"127.0.0.1", "-1", "'-1' is not a valid port number"},
        // The port text is judged before the address is used.
        {"192.0.2.1", "abc", "'abc' is not a valid integer value"},
    };
    ServeEcho();
    for (const auto& [host, port, message] : cases) {
        SCOPED_TRACE("port '" + port + "'");
        Server.SetLocalHost(host);
        Server.SetLocalPort(port);
        try {
            Server.Open();
            ADD_FAILURE() << "opened";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.what(), message);
        }
        EXPECT_FALSE(Server.Active());
        EXPECT_EQ(Server.BoundPort(), 0);
    }
    Start("127.0.0.1", "");
    EXPECT_EQ(Exchange(Server.BoundPort(), "after\r\n"), "echo: after\r\n");
}

TEST_F(TTcpServerTest, RefusedBindReportsTheSystemsReasonAndLeavesTheServerStopped) {
    std::uint16_t takenPort = 0;
    const TSocket other = ListenOnLoopback(takenPort);
    struct TCase {
        std::string Host;
        std::string Port;
        int Error;
    };
    std::vector<TCase> cases = {
        {"127.0.0.1", std::to_string(takenPort), EADDRINUSE},
        {"localhost", std::to_string(takenPort), EADDRINUSE},
        {"1.2.3", "", EADDRNOTAVAIL},
        {"127.0.0.300", "", EADDRNOTAVAIL},
    };
    // Binding only, nothing is sent; skipped where the system allows binding foreign addresses.
    std::ifstream nonLocalBind("/proc/sys/net/ipv4/ip_nonlocal_bind");
    int nonLocalAllowed = 0;
    if (!(nonLocalBind >> nonLocalAllowed) || nonLocalAllowed == 0) {
        cases.push_back({"192.0.2.1", "", EADDRNOTAVAIL});
    }
    ServeEcho();
    for (const auto& [host, port, reason] : cases) {
        SCOPED_TRACE(host + ":" + port);
        Server.SetLocalHost(host);
        Server.SetLocalPort(port);
        try {
            Server.Open();
            ADD_FAILURE() << "opened";
        } catch (const ESocketOpenError& error) {
            EXPECT_EQ(error.code(), std::error_code(reason, std::generic_category()));
            EXPECT_EQ(error.what(), SystemReason(reason));
        }
        EXPECT_FALSE(Server.Active());
        EXPECT_EQ(Server.BoundPort(), 0);
    }
    Start("127.0.0.1", "");
    EXPECT_EQ(Exchange(Server.BoundPort(), "after\r\n"), "echo: after\r\n");
}

TEST_F(TTcpServerTest, EleventhConnectionWaitsUntilOneOfTenBusyHandlersReturns) {
    Server.OnAccept = [this](TTcpServer&, TCustomIpClient& client) {
        client.ReadLine(CRLF);
        Gate.Pass();
        client.SendLine("done", CRLF);
    };
    Start("localhost", "");
    EXPECT_EQ(WorkerThreads(), 0) << "workers were created before any connection";
    std::vector<std::unique_ptr<TRawConnection>> clients;
    const auto connectAndAsk = [&] {
        clients.push_back(std::make_unique<TRawConnection>(Server.BoundPort()));
        clients.back()->Send("request" + CRLF);
    };
    // One after the other, so that no connection waits for a retry of a dropped SYN when the
    // small backlog is full for a moment. Workers are made only when needed: one per
    // connection served at once.
    for (int index = 1; index <= 10; ++index) {
        connectAndAsk();
        ASSERT_TRUE(Gate.WaitForArrivals(index)) << "connection " << index << " was not served";
        EXPECT_EQ(WorkerThreads(), index);
    }
    connectAndAsk();
    EXPECT_FALSE(Gate.WaitForArrivals(11, 500ms)) << "an eleventh handler ran beside ten busy ones";
    EXPECT_EQ(WorkerThreads(), 10);

    Gate.Let(1);
    EXPECT_TRUE(Gate.WaitForArrivals(11)) << "the eleventh connection was not served";
    EXPECT_EQ(WorkerThreads(), 10) << "the eleventh connection got a worker of its own";
    Gate.OpenAll();
    for (const auto& client : clients) {
        EXPECT_EQ(client->ReadToEnd(), "done\r\n");
    }
    // The workers stay for later connections, which make no new ones.
    for (int index = 0; index < 12; ++index) {
        EXPECT_EQ(Exchange(Server.BoundPort(), "request" + CRLF), "done\r\n");
    }
    EXPECT_EQ(WorkerThreads(), 10);
}

// A connection is taken only once its request has begun to arrive: clients that connect and say
// nothing wake no worker and hold none, and the one behind them with a request is served first.
TEST_F(TTcpServerTest, ConnectionsThatSayNothingYetWakeNoWorker) {
    std::mutex mutex;
    int accepted = 0;
    // The order in which connections were handed to the handler, and their first lines.
    std::vector<std::pair<int, std::string>> handled;
    Server.OnAccept = [&](TTcpServer&, TCustomIpClient& client) {
        int order = 0;
        {
            const std::lock_guard lock(mutex);
            order = ++accepted;
        }
        const std::string line = client.ReadLine(CRLF);
        {
            const std::lock_guard lock(mutex);
            handled.emplace_back(order, line);
        }
        client.SendLine("echo: " + line, CRLF);
    };
    // Long enough that the system keeps the silent connections for the whole test, however
    // slowly it runs.
    Server.ReadLimits.FirstBytesWait = 30s;
    Start("127.0.0.1", "");
    // Fewer than the backlog: the system keeps no more connections waiting for their first bytes.
    std::vector<std::unique_ptr<TRawConnection>> silent;
    for (int index = 0; index < 4; ++index) {
        silent.push_back(std::make_unique<TRawConnection>(Server.BoundPort()));
    }
    EXPECT_EQ(Exchange(Server.BoundPort(), "request" + CRLF), "echo: request" + CRLF);
    {
        const std::lock_guard lock(mutex);
        const std::vector<std::pair<int, std::string>> requestFirst = {{1, "request"}};
        EXPECT_EQ(handled, requestFirst) << "silent connections were accepted before the request";
    }
    EXPECT_EQ(WorkerThreads(), 1);
    // Served once they speak.
    for (const auto& connection : silent) {
        connection->Send("late" + CRLF);
    }
    for (const auto& connection : silent) {
        EXPECT_EQ(connection->ReadToEnd(), "echo: late" + CRLF);
    }
}

TEST_F(TTcpServerTest, ManyClientsAtOnceAreAllServed) {
    ServeEcho();
    Start("127.0.0.1", "");
    const std::uint16_t port = Server.BoundPort();
    std::vector<std::jthread> clients;
    for (int thread = 0; thread < 4; ++thread) {
        clients.emplace_back([port, thread] {
            for (int request = 0; request < 10; ++request) {
                const std::string text = std::to_string(thread) + "/" + std::to_string(request);
                EXPECT_EQ(Exchange(port, text + CRLF), "echo: " + text + CRLF);
            }
        });
    }
}

// Connections that are already waiting together when the listening thread looks must each get a
// worker; one left without would wait for the next connection to arrive, and none comes.
TEST_F(TTcpServerTest, ConnectionsArrivingTogetherAreAllServed) {
    ServeEcho();
    Start("127.0.0.1", "");
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // No more than the backlog holds, so that no connection waits for a SYN to be resent.
        std::vector<std::unique_ptr<TRawConnection>> clients;
        for (int index = 0; index < 5; ++index) {
            clients.push_back(std::make_unique<TRawConnection>(Server.BoundPort()));
        }
        for (const auto& client : clients) {
            client->Send("burst" + CRLF);
        }
        for (const auto& client : clients) {
            ASSERT_EQ(client->ReadToEnd(), "echo: burst" + CRLF);
        }
    }
}

// Stop frees the port for any program: the listening socket is closed at once, also while a
// handler still serves a connection, which the system counts as using the address until it ends.
TEST_F(TTcpServerTest, StopFreesThePortLetsABusyHandlerFinishAndRefusesNewConnectionsAtOnce) {
    Server.OnAccept = [this](TTcpServer&, TCustomIpClient& client) {
        const std::string line = client.ReadLine(CRLF);
        Gate.Pass();
        client.SendLine("late answer to " + line, CRLF);
    };
    const std::string portText = std::to_string(FreePort());
    Start("127.0.0.1", portText);
    const std::uint16_t port = Server.BoundPort();
    Server.Close();
    EXPECT_TRUE(PlainBindSucceeds(port)) << "an idle server kept the port after the stop";

    Start("127.0.0.1", portText);
    TRawConnection busy(port);
    ASSERT_TRUE(busy.Send("request\r\n"));
    ASSERT_TRUE(Gate.WaitForArrivals(1));
    const std::size_t descriptorsServing = OpenDescriptors();

    Server.Close();
    EXPECT_FALSE(Server.Active());
    EXPECT_EQ(ConnectError(port), ECONNREFUSED);
    Server.Close(); // closing a stopped server does nothing
    EXPECT_TRUE(WaitForOpenDescriptors(descriptorsServing - 1, 500ms))
        << "the listening socket stayed open while a handler ran";

    Gate.OpenAll();
    EXPECT_EQ(busy.ReadToEnd(), "late answer to request\r\n");
    // The server closed first; a reset from this end spares its side the wait in TIME_WAIT, the
    // last thing that holds the address. No new start is needed to free it.
    busy.Reset();
    EXPECT_TRUE(PlainBindSucceeds(port)) << "the port stayed taken after the last connection";
}

TEST_F(TTcpServerTest, StopAndImmediateStartOnTheSamePort) {
    Server.OnAccept = [this](TTcpServer&, TCustomIpClient& client) {
        const std::string line = client.ReadLine(CRLF);
        if (line == "wait") {
            Gate.Pass();
        }
        client.SendLine("echo: " + line, CRLF);
    };
    Start("127.0.0.1", "");
    const std::uint16_t port = Server.BoundPort();
    const std::string portText = std::to_string(port);
    // The server closes first, so this leaves its side of the connection in TIME_WAIT.
    EXPECT_EQ(Exchange(port, "first\r\n"), "echo: first\r\n");
    TRawConnection busy(port);
    ASSERT_TRUE(busy.Send("wait\r\n"));
    ASSERT_TRUE(Gate.WaitForArrivals(1));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("restart " + std::to_string(round));
        Server.Close();
        Server.SetLocalPort(portText);
        Server.Open();
        ASSERT_TRUE(Server.Active());
        EXPECT_EQ(Server.BoundPort(), port);
        // The stopped server's worker still serves `busy` while the new one accepts.
        EXPECT_EQ(Exchange(port, "again\r\n"), "echo: again\r\n");
    }
    Gate.OpenAll();
    EXPECT_EQ(busy.ReadToEnd(), "echo: wait\r\n");
}

TEST_F(TTcpServerTest, FailingHandlerClosesItsConnectionAndLaterOnesAreServed) {
    Server.OnAccept = [](TTcpServer&, TCustomIpClient& client) {
        const std::string line = client.ReadLine(CRLF);
        client.SendLine("before", CRLF);
        if (line == "fail") {
            throw std::runtime_error("handler failed");
        }
        if (line == "fail oddly") {
            throw 42;
        }
        client.SendLine("after", CRLF);
    };
    Start("127.0.0.1", "");
    const std::uint16_t port = Server.BoundPort();
    // More failures than the cache holds workers: each failed worker must leave it.
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string request = attempt % 2 == 0 ? "fail\r\n" : "fail oddly\r\n";
        EXPECT_EQ(Exchange(port, request), "before\r\n");
    }
    EXPECT_EQ(Exchange(port, "fine\r\n"), "before\r\nafter\r\n");
}

// Destruction waits for the handler but ends its connection: what it sends after that is lost,
// and the client is told that the answer was cut short.
TEST_F(TTcpServerTest, DestroyingTheServerWaitsForABusyHandlerAndEndsItsConnection) {
    std::atomic<bool> handlerReturned = false;
    auto server = std::make_unique<TTcpServer>();
    server->OnAccept = [this, &handlerReturned](TTcpServer&, TCustomIpClient& client) {
        client.SendLine("begun", CRLF);
        Gate.Pass();
        client.SendLine("finished", CRLF);
        handlerReturned = true;
    };
    server->SetLocalHost("127.0.0.1");
    server->Open();
    TRawConnection busy(server->BoundPort());
    ASSERT_TRUE(Gate.WaitForArrivals(1));

    std::promise<void> destroyed;
    auto destroyedFuture = destroyed.get_future();
    std::jthread destroyer([&] {
        server.reset();
        destroyed.set_value();
    });
    const TGateOpener opener{Gate};
    EXPECT_EQ(destroyedFuture.wait_for(300ms), std::future_status::timeout)
        << "the server was gone while its handler still ran";
    Gate.OpenAll();
    destroyedFuture.wait();
    EXPECT_TRUE(handlerReturned);
    const TAnswer answer = busy.ReadAnswer();
    EXPECT_EQ(answer.Bytes, "begun\r\n");
    EXPECT_TRUE(answer.Reset) << "an answer cut short ended as a whole one";
}

TEST_F(TTcpServerTest, ChangingHostOrPortClosesAnOpenServer) {
    ServeEcho();
    Start("127.0.0.1", "");
    const std::uint16_t port = Server.BoundPort();
    Server.Open(); // already open: nothing changes
    EXPECT_EQ(Server.BoundPort(), port);
    Server.SetLocalHost("127.0.0.1");
    Server.SetLocalPort("");
    EXPECT_TRUE(Server.Active()) << "same values keep the server open";

    Server.SetLocalPort("0");
    EXPECT_FALSE(Server.Active());
    EXPECT_EQ(ConnectError(port), ECONNREFUSED);

    Server.Open();
    ASSERT_TRUE(Server.Active());
    Server.SetLocalHost("localhost");
    EXPECT_FALSE(Server.Active());
    EXPECT_EQ(Server.LocalHost(), "localhost");
    EXPECT_EQ(Server.LocalPort(), "0");
}
