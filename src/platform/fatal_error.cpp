/*
 * Reports an unrecoverable error on stderr and ends the process.
 */
#include "platform/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

void fatal_error(const char* text)
{
    std::fprintf(stderr, "ERROR: %s\n", text);
    std::exit(1);
}

}  // namespace qv
