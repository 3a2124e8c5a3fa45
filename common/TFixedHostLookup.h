#pragma once

#include "common/THostLookup.h"

#include <string>
#include <utility>
#include <vector>

// A host with a given name and addresses, for the tools that show or run the window without
// depending on this machine's network (documentation pictures, the benchmark).
class TFixedHostLookup final : public THostLookup {
public:
    TFixedHostLookup(std::string name, std::vector<std::string> addresses)
        : FName(std::move(name)), FAddresses(std::move(addresses)) {}

    std::string HostName() override { return FName; }
    bool ResolveAddresses(const std::string&, std::vector<std::string>& addresses) override {
        addresses.insert(addresses.end(), FAddresses.begin(), FAddresses.end());
        return true;
    }

private:
    const std::string FName;
    const std::vector<std::string> FAddresses;
};
