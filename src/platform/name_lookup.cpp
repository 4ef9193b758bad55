#include "platform/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <mutex>

namespace qv {

namespace {

// What getaddrinfo_a writes to while it works: the control block, the name
// and the hints, which must outlive the lookup.
struct Request {
    std::string name;
    addrinfo hints{};
    gaicb block{};

    bool running() const { return gai_error(const_cast<gaicb*>(&block)) == EAI_INPROGRESS; }
    ~Request()
    {
        if (block.ar_result)
            freeaddrinfo(block.ar_result);
    }
};

// Lookups given up while the resolver still worked on them; each is freed
// once it has ended.
class Abandoned {
public:
    void keep(std::unique_ptr<Request> r)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sweep_locked();
        requests_.push_back(std::move(r));
    }
    void sweep()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sweep_locked();
    }

private:
    void sweep_locked()
    {
        requests_.remove_if([](const std::unique_ptr<Request>& r) { return !r->running(); });
    }
    std::mutex mutex_;
    std::list<std::unique_ptr<Request>> requests_;
};

Abandoned& abandoned()
{
    static Abandoned* list = new Abandoned;  // lives as long as the lookups it keeps
    return *list;
}

class SystemNameLookup final : public NameLookup {
public:
    ~SystemNameLookup() override
    {
        if (!request_ || !request_->running())
            return;
        if (gai_cancel(&request_->block) == EAI_CANCELED)
            return;
        abandoned().keep(std::move(request_));
    }

    bool start(const std::string& host) override
    {
        abandoned().sweep();
        request_ = std::make_unique<Request>();
        request_->name = host;
        request_->hints.ai_family = AF_INET;
        request_->hints.ai_socktype = SOCK_STREAM;
        request_->block.ar_name = request_->name.c_str();
        request_->block.ar_request = &request_->hints;
        gaicb* list[1] = {&request_->block};
        if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
            request_.reset();
            return false;
        }
        return true;
    }

    bool wait(uint32_t real_ms) override
    {
        if (!request_)
            return true;
        if (!request_->running())
            return true;
        const timespec limit{static_cast<time_t>(real_ms / 1000),
                             static_cast<long>(real_ms % 1000) * 1000000L};
        const gaicb* list[1] = {&request_->block};
        gai_suspend(list, 1, &limit);
        return !request_->running();
    }

    std::optional<in_addr> address() const override
    {
        if (!request_ || request_->running() || gai_error(&request_->block) != 0)
            return std::nullopt;
        for (const addrinfo* a = request_->block.ar_result; a; a = a->ai_next)
            if (a->ai_family == AF_INET && a->ai_addr)
                return reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        return std::nullopt;
    }

private:
    std::unique_ptr<Request> request_;
};

}  // namespace

std::unique_ptr<NameLookup> make_system_name_lookup()
{
    return std::make_unique<SystemNameLookup>();
}

std::optional<in_addr> resolve_ipv4(Clock& clock, const std::string& host, uint32_t timeout_ms,
                                    uint32_t real_step_ms, const NameLookupMaker& make)
{
    if (host.empty())
        return std::nullopt;
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return address;
    std::unique_ptr<NameLookup> lookup = make ? make() : nullptr;
    if (!lookup || !lookup->start(host))
        return std::nullopt;
    // Waited for in steps as Stream waits: at most real_step_ms of real
    // time, then the clock is brought to the step's start plus
    // STREAM_STEP_MS (on the real clock the wait has used that already).
    const uint64_t deadline = clock.now_ms() + timeout_ms;
    for (;;) {
        const uint64_t start = clock.now_ms();
        const uint64_t remaining = deadline > start ? deadline - start : 0;
        if (lookup->wait(static_cast<uint32_t>(std::min<uint64_t>(real_step_ms, remaining))))
            return lookup->address();
        if (remaining == 0)
            return std::nullopt;  // the lookup is given up with `lookup`
        clock.sleep_until_ms(start + std::min<uint64_t>(STREAM_STEP_MS, remaining));
    }
}

}  // namespace qv
