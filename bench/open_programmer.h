// The benches' start on the simulated unit: open the programmer and take
// what it said on opening, so a measurement starts on a quiet link.
#pragma once
#include <cstdio>

#include "link/link.h"

namespace qv::bench {

inline bool open_quiet_programmer(Link& link)
{
    if (link.open_programmer() != OpenResult::Programmer) {
        std::fprintf(stderr, "no simulated programmer\n");
        return false;
    }
    link.drain_link();
    return true;
}

}  // namespace qv::bench
