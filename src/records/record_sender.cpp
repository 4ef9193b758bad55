#include "records/record_sender.h"

#include <utility>

namespace qv {

RecordSender::RecordSender(std::string connection, RecordStore& store, Clock& clock,
                           uint32_t deadline_ms)
    : store_(store), clock_(clock), server_(std::move(connection), clock, deadline_ms)
{
}

bool RecordSender::due() const
{
    if (!server_.due())
        return false;
    // A failed try leaves records behind: the retry time having come is
    // reason enough.
    return more_ || !server_.reachable() || store_.written() != written_seen_ ||
           clock_.now_ms() >= next_look_ms_;
}

SendResult RecordSender::send()
{
    written_seen_ = store_.written();
    SendResult result = SendResult::Sent;
    more_ = false;
    // Nothing to send to a server that answered last time: it is not asked
    // (a server that stopped answering would hold the bench for nothing).
    // After a failure it is asked, so that its state is known again.
    if (!server_.reachable() || !server_.due() || !store_.unsent(1).empty()) {
        result = server_.send_when_due(store_, RECORDS_PER_SEND);
        more_ = result == SendResult::Sent && server_.last_sent() >= RECORDS_PER_SEND;
    }
    // The look period counts from the end of this send.
    next_look_ms_ = clock_.now_ms() + RECORDS_LOOK_PERIOD_MS;
    return result;
}

std::optional<std::vector<UnitRecord>> RecordSender::fetch(uint32_t serial)
{
    if (!server_.due())
        return std::nullopt;
    return server_.fetch(serial);
}

}  // namespace qv
