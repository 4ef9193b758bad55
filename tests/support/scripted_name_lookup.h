// A resolver for tests, on the test's virtual clock: every wait takes the
// time it is given, and the lookup ends (with an address or without) once
// `ends_after_ms` have passed since it started. A resolver that never
// answers in useful time is one whose end lies far beyond any deadline.
#pragma once
#include <arpa/inet.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/name_lookup.h"

namespace qv::test {

struct ScriptedLookupLog {
    std::string host;       // the name asked for
    int waits = 0;          // calls of wait()
    bool ended = false;     // the lookup reached its end
    bool given_up = false;  // destroyed before its end
};

class ScriptedNameLookup final : public NameLookup {
public:
    ScriptedNameLookup(VirtualClock& clock, uint64_t ends_after_ms, std::optional<in_addr> found,
                       std::shared_ptr<ScriptedLookupLog> log)
        : clock_(clock), ends_after_ms_(ends_after_ms), found_(found), log_(std::move(log))
    {
    }
    ~ScriptedNameLookup() override { log_->given_up = !log_->ended; }

    bool start(const std::string& host) override
    {
        log_->host = host;
        started_at_ = clock_.now_ms();
        return true;
    }
    bool wait(uint32_t real_ms) override
    {
        ++log_->waits;
        const uint64_t end = started_at_ + ends_after_ms_;
        const uint64_t now = clock_.now_ms();
        clock_.advance(now + real_ms < end ? real_ms : end - now);
        log_->ended = clock_.now_ms() >= end;
        return log_->ended;
    }
    std::optional<in_addr> address() const override { return log_->ended ? found_ : std::nullopt; }

private:
    VirtualClock& clock_;
    uint64_t ends_after_ms_;
    std::optional<in_addr> found_;
    std::shared_ptr<ScriptedLookupLog> log_;
    uint64_t started_at_ = 0;
};

// A maker of such lookups, all writing to `log`.
inline NameLookupMaker scripted_lookups(VirtualClock& clock, uint64_t ends_after_ms,
                                        std::optional<in_addr> found,
                                        std::shared_ptr<ScriptedLookupLog> log)
{
    return [&clock, ends_after_ms, found, log] {
        return std::make_unique<ScriptedNameLookup>(clock, ends_after_ms, found, log);
    };
}

// A resolver that gives no answer for a minute, far past every deadline.
constexpr uint64_t SILENT_RESOLVER_MS = 60000;

inline in_addr ipv4(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a;
}

}  // namespace qv::test
