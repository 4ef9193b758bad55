/*
 * Loops on write until every byte is out, retrying calls interrupted by a signal and moving past
 * partial writes.
 */
#include "platform/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace qv {

bool write_all(int fd, const void* data, std::size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write also counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace qv
