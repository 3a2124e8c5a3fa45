#pragma once

#include "common/THostLookup.h"

#include <string>
#include <vector>

// A host of the test's own making: its name, whether that name resolves, and its addresses.
// Records what it was asked, so that a test can see the window's calls.
class FakeHostLookup final : public THostLookup {
public:
    FakeHostLookup() = default;
    FakeHostLookup(std::string name, bool found, std::vector<std::string> addresses)
        : Name(std::move(name)), Found(found), Addresses(std::move(addresses)) {}

    std::string HostName() override {
        ++HostNameCalls;
        return Name;
    }

    bool ResolveAddresses(const std::string& hostName,
                          std::vector<std::string>& addresses) override {
        ResolvedNames.push_back(hostName);
        if (!Found) {
            return false;
        }
        addresses.insert(addresses.end(), Addresses.begin(), Addresses.end());
        return true;
    }

    std::string Name = "testhost";
    bool Found = true;
    std::vector<std::string> Addresses = {"192.0.2.10"};

    int HostNameCalls = 0;
    std::vector<std::string> ResolvedNames;
};
