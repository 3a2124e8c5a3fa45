#pragma once

#include "common/THostLookup.h"

// A fixed host for the benchmark, so that the window's address list does not depend on this
// machine's network. The benchmark always serves on "localhost"; the address offered here is
// from the documentation range and is never bound.
class TBenchHost final : public THostLookup {
public:
    std::string HostName() override { return "benchhost"; }
    bool ResolveAddresses(const std::string&, std::vector<std::string>& addresses) override {
        addresses.push_back("192.0.2.10");
        return true;
    }
};
