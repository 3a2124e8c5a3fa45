#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the run with a report when a property of the code under test does not hold, so that
// libFuzzer keeps the input that broke it.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}
