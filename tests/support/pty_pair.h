// A pseudo-terminal pair standing in for a serial device: the program opens
// the slave by its path; the test plays the device on the master side.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace qv::test {

class PtyPair {
public:
    PtyPair()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            if (const char* name = ptsname(master_))
                slave_path_ = name;
            // Raw on the device side too, so bytes pass unchanged.
            termios t{};
            if (tcgetattr(master_, &t) == 0) {
                cfmakeraw(&t);
                tcsetattr(master_, TCSANOW, &t);
            }
        }
    }
    ~PtyPair()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The device goes away: writes on the slave side fail from now on.
    void close_master()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    bool ok() const { return master_ >= 0 && !slave_path_.empty(); }
    const std::string& slave_path() const { return slave_path_; }
    int master() const { return master_; }

    // What the device side receives within wait_ms (real time), up to n bytes.
    std::string read_master(size_t n, int wait_ms = 2000)
    {
        std::string got;
        char buffer[256];
        while (got.size() < n) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, wait_ms) <= 0)
                break;
            const ssize_t r = ::read(master_, buffer, std::min(sizeof buffer, n - got.size()));
            if (r <= 0)
                break;
            got.append(buffer, static_cast<size_t>(r));
        }
        return got;
    }
    bool write_master(const std::string& data)
    {
        return ::write(master_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    }

private:
    int master_ = -1;
    std::string slave_path_;
};

}  // namespace qv::test
