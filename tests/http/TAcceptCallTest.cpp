#include "http/TAcceptCall.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace {

struct TErrorCase {
    int Error;
    TAcceptOutcome Outcome;
};

} // namespace

TEST(TAcceptCallTest, EveryPlaceThatAcceptsSortsErrorsAlike) {
    const std::vector<TErrorCase> cases = {
        {EINTR, TAcceptOutcome::TryNext},       {ECONNABORTED, TAcceptOutcome::TryNext},
        {EPROTO, TAcceptOutcome::TryNext},      {ENETDOWN, TAcceptOutcome::TryNext},
        {ENOPROTOOPT, TAcceptOutcome::TryNext}, {EHOSTDOWN, TAcceptOutcome::TryNext},
        {ENONET, TAcceptOutcome::TryNext},      {EHOSTUNREACH, TAcceptOutcome::TryNext},
        {EOPNOTSUPP, TAcceptOutcome::TryNext},  {ENETUNREACH, TAcceptOutcome::TryNext},
        {EMFILE, TAcceptOutcome::NoResources},  {ENFILE, TAcceptOutcome::NoResources},
        {ENOBUFS, TAcceptOutcome::NoResources}, {ENOMEM, TAcceptOutcome::NoResources},
        {EAGAIN, TAcceptOutcome::Ended},        {EINVAL, TAcceptOutcome::Ended},
        {EBADF, TAcceptOutcome::Ended},
    };
    for (const TErrorCase& c : cases) {
        EXPECT_EQ(AcceptOutcomeOf(c.Error), c.Outcome) << "errno " << c.Error;
    }
}

TEST(TAcceptCallTest, AShutDownListenerEndsAccepting) {
    TSocket listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listening.Valid());
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening.Handle(), reinterpret_cast<const sockaddr*>(&local), sizeof local),
              0);
    ASSERT_EQ(::listen(listening.Handle(), 5), 0);
    listening.Shutdown(SHUT_RDWR);
    const TAccepted accepted = AcceptOne(listening.Handle());
    EXPECT_EQ(accepted.Outcome, TAcceptOutcome::Ended);
    EXPECT_FALSE(accepted.Socket.Valid());
}

// Connections are shared by the address they come from, so an accept tells it.
TEST(TAcceptCallTest, AnAcceptTellsTheAddressTheConnectionCameFrom) {
    TSocket listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listening.Valid());
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    ASSERT_EQ(::bind(listening.Handle(), reinterpret_cast<const sockaddr*>(&local), size), 0);
    ASSERT_EQ(::listen(listening.Handle(), 5), 0);
    ASSERT_EQ(::getsockname(listening.Handle(), reinterpret_cast<sockaddr*>(&local), &size), 0);
    TSocket client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
    ASSERT_EQ(::bind(client.Handle(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
    ASSERT_EQ(::connect(client.Handle(), reinterpret_cast<const sockaddr*>(&local), sizeof local),
              0);
    const TAccepted accepted = AcceptOne(listening.Handle());
    ASSERT_EQ(accepted.Outcome, TAcceptOutcome::Accepted);
    EXPECT_EQ(accepted.Peer, from.sin_addr.s_addr);
}
