#pragma once

namespace qv {

// "ERROR: <text>" on the error stream, then exit with status 1.
[[noreturn]] void fatal_error(const char* text);

}  // namespace qv
