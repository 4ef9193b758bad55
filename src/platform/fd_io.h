// Writing a whole buffer to a file descriptor.
#pragma once
#include <cstddef>

namespace qv {

// Writes all `length` bytes, going on after interrupted or partial writes;
// false when the descriptor takes no more (a full disk, a closed pipe).
bool write_all(int fd, const void* data, std::size_t length);

}  // namespace qv
