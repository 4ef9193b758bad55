// Looking a host name up. The lookup runs beside the program (glibc's
// getaddrinfo_a) and is waited for in steps, like the waits of Stream: the
// socket of a resolver is never the program's to block on.
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/stream.h"

namespace qv {

// One lookup of one host name.
class NameLookup {
public:
    virtual ~NameLookup() = default;
    // Starts looking `host` up; false when the lookup could not start.
    virtual bool start(const std::string& host) = 0;
    // Waits at most real_ms of real time; true once the lookup has ended,
    // whether it found the name or not.
    virtual bool wait(uint32_t real_ms) = 0;
    // The first IPv4 address found; nothing before the end or for an
    // unknown name.
    virtual std::optional<in_addr> address() const = 0;
};

using NameLookupMaker = std::function<std::unique_ptr<NameLookup>()>;

// The system's resolver through getaddrinfo_a. A lookup destroyed before
// its end is cancelled; one the resolver is still working on is kept until
// it ends, so nothing it writes to is freed under it.
std::unique_ptr<NameLookup> make_system_name_lookup();

// The first IPv4 address of a host name or dotted quad: nothing when the
// name is empty or unknown, or when the resolver has not answered within
// timeout_ms on the clock (its lookup is then given up).
std::optional<in_addr> resolve_ipv4(Clock& clock, const std::string& host, uint32_t timeout_ms,
                                    uint32_t real_step_ms = STREAM_STEP_MS,
                                    const NameLookupMaker& make = make_system_name_lookup);

}  // namespace qv
