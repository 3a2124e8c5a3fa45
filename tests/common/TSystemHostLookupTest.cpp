/*
 * Checks the host name and address lookup against the machine it runs on, and its selection rule
 * against made-up interface lists. The live tests read the host name and interfaces a second time
 * through the system calls, so their expectations fit whatever machine runs them. ChooseAddresses
 * takes its input as arguments, which lets the last test cover cases this machine may not have.
 */
#include "common/TSystemHostLookup.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool IsDottedIpv4(const std::string& text) {
    in_addr parsed{};
    char back[INET_ADDRSTRLEN] = {};
    // The text must survive the trip to binary and back unchanged, so only the spelling that
    // inet_ntop itself writes passes.
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1 &&
           inet_ntop(AF_INET, &parsed, back, sizeof back) != nullptr && text == back;
}

// Read here on its own, to compare with what the lookup offers.
std::vector<std::string> AddressesOfInterfacesUpWithoutLoopback() {
    std::vector<std::string> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return result;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may have no address at all, so the null test has to come before the family
        // is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                  sizeof text);
        result.emplace_back(text);
    }
    // The texts in the result are copies, so the list can go.
    freeifaddrs(list);
    return result;
}

} // namespace

TEST(TSystemHostLookup, HostNameIsWhatTheSystemCallsThisMachine) {
    char expected[256] = {};
    // One byte less than the buffer is offered, so the zero at the end stays even if a long name
    // is cut off.
    ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
    TSystemHostLookup lookup;
    EXPECT_EQ(lookup.HostName(), expected);
}

TEST(TSystemHostLookup, LocalhostIsFoundAndItsAddressesAreAppended) {
    TSystemHostLookup lookup;
    std::vector<std::string> list = {"already there"};
    ASSERT_TRUE(lookup.ResolveAddresses("localhost", list));
    // Guarantees at least one appended address; without it the loops below could pass over
    // nothing.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front(), "already there");
    const std::vector<std::string> appended(list.begin() + 1, list.end());
    for (const std::string& address : appended) {
        EXPECT_TRUE(IsDottedIpv4(address)) << address;
    }
    const std::vector<std::string> interfaces = AddressesOfInterfacesUpWithoutLoopback();
    if (!interfaces.empty()) {
        // Even for localhost the machine's usable interface addresses are expected, in the
        // system's order, and not 127.0.0.1.
        EXPECT_EQ(appended, interfaces);
    } else {
        // No usable interface: the resolver's own answer, which for localhost is loopback.
        for (const std::string& address : appended) {
            EXPECT_EQ(address.rfind("127.", 0), 0u) << address;
        }
    }
}

// The empty name is what the lookup gets when the host name cannot be read; it fails in the
// resolver itself, without asking any name server.
TEST(TSystemHostLookup, AnUnresolvableNameIsNotFoundAndAppendsNothing) {
    TSystemHostLookup lookup;
    std::vector<std::string> list = {"already there"};
    EXPECT_FALSE(lookup.ResolveAddresses("", list));
    EXPECT_EQ(list, std::vector<std::string>{"already there"});
}

TEST(TSystemHostLookup, ChoosesInterfacesThatAreUpAndNotLoopbackElseTheResolverAnswer) {
    const unsigned int up = IFF_UP | IFF_RUNNING;
    const std::vector<TInterfaceAddress> mixed = {
        {"127.0.0.1", up | IFF_LOOPBACK},
        {"192.0.2.5", up},
        {"198.51.100.9", 0},
        {"10.0.0.7", up},
        {"192.0.2.5", up},
        {"127.0.1.1", IFF_UP | IFF_LOOPBACK},
        {"172.16.0.1", IFF_RUNNING},
        {"203.0.113.1", IFF_UP},
    };
    const std::vector<TInterfaceAddress> onlyLoopbackOrDown = {
        {"127.0.0.1", up | IFF_LOOPBACK},
        {"198.51.100.9", IFF_RUNNING},
    };
    const struct {
        const char* Name;
        std::vector<TInterfaceAddress> Interfaces;
        std::vector<std::string> ResolverAnswer;
        std::vector<std::string> Expected;
    } cases[] = {
        {"interfaces win, in their order, without repeats",
         mixed,
         {"127.0.1.1"},
         {"192.0.2.5", "10.0.0.7", "203.0.113.1"}},
        {"no usable interface: the resolver's answer without repeats",
         onlyLoopbackOrDown,
         {"127.0.1.1", "127.0.1.1", "192.0.2.44", "127.0.1.1"},
         {"127.0.1.1", "192.0.2.44"}},
        {"no interfaces listed at all", {}, {"192.0.2.44"}, {"192.0.2.44"}},
        {"found, but no address anywhere", onlyLoopbackOrDown, {}, {}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TSystemHostLookup::ChooseAddresses(testCase.Interfaces, testCase.ResolverAnswer),
                  testCase.Expected)
            << testCase.Name;
    }
}
