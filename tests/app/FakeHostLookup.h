#pragma once

#include "common/THostLookup.h"

// A host of the test's own: a name, whether it resolves, and its addresses.
class FakeHostLookup final : public THostLookup {
public:
    FakeHostLookup(std::string name, bool found, std::vector<std::string> addresses)
        : FName(std::move(name)), FFound(found), FAddresses(std::move(addresses)) {}

    std::string HostName() override { return FName; }
    bool ResolveAddresses(const std::string&, std::vector<std::string>& addresses) override {
        if (FFound) {
            addresses.insert(addresses.end(), FAddresses.begin(), FAddresses.end());
        }
        return FFound;
    }

private:
    std::string FName;
    bool FFound;
    std::vector<std::string> FAddresses;
};
