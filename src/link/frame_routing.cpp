/*
 * FrameRouter keeps frame handlers (each keyed by command) and report observers in one shared
 * State. Each entry carries an id from a single counter. subscribe and observe return Subscription
 * tokens whose release holds only a weak pointer to State, so a token that outlives the router
 * does nothing. deliver and report first take a snapshot of the matching entries, then recheck
 * before each call that the id is still listed.
 */
#include "link/frame_routing.h"

#include <algorithm>
#include <vector>

namespace qv {

// Entries are held by shared pointer and called through a copy of it, so a
// callback may subscribe, or drop its own or another token, while it runs.
struct FrameRouter::State {
    struct FrameEntry {
        uint64_t id;
        uint8_t command;
        std::shared_ptr<FrameHandler> handler;
    };
    struct ObserverEntry {
        uint64_t id;
        std::shared_ptr<ReportObserver> observer;
    };
    uint64_t next_id = 1;
    std::vector<FrameEntry> frames;
    std::vector<ObserverEntry> observers;

    // Erases every entry with the id. An id that is already gone, e.g. from a token released
    // twice, leaves the list unchanged.
    template <typename Entry>
    static void remove(std::vector<Entry>& entries, uint64_t id)
    {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [id](const Entry& e) { return e.id == id; }),
                      entries.end());
    }
};

FrameRouter::FrameRouter() : state_(std::make_shared<State>()) {}

FrameRouter::~FrameRouter() = default;

Subscription FrameRouter::subscribe(uint8_t command, FrameHandler handler)
{
    // Both lists draw from this one counter, and ids are never handed out twice, so a stale token
    // cannot remove a later entry.
    const uint64_t id = state_->next_id++;
    state_->frames.push_back({id, command, std::make_shared<FrameHandler>(std::move(handler))});
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
        if (auto state = weak.lock())
            State::remove(state->frames, id);
    });
}

Subscription FrameRouter::observe(ReportObserver observer)
{
    const uint64_t id = state_->next_id++;
    state_->observers.push_back({id, std::make_shared<ReportObserver>(std::move(observer))});
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
        if (auto state = weak.lock())
            State::remove(state->observers, id);
    });
}

bool FrameRouter::deliver(const RxFrame& frame)
{
    // Taken before the first call: a subscriber added by a handler sees the
    // next frame, not this one; one dropped meanwhile is not called.
    std::vector<std::pair<uint64_t, std::shared_ptr<FrameHandler>>> due;
    for (const State::FrameEntry& e : state_->frames)
        if (e.command == frame.command() && *e.handler)
            due.emplace_back(e.id, e.handler);
    for (const auto& [id, handler] : due) {
        const bool still_there =
            std::any_of(state_->frames.begin(), state_->frames.end(),
                        [id = id](const State::FrameEntry& e) { return e.id == id; });
        // The shared_ptr copy in due keeps the function object alive during its own call, even if
        // it drops its own token.
        if (still_there)
            (*handler)(frame);
    }
    // True when a handler matched at snapshot time, even if every one of them was dropped before
    // its turn.
    return !due.empty();
}

void FrameRouter::report(ReportDirection direction, const uint8_t* report, size_t length)
{
    // Returns before building a snapshot when nobody is watching.
    if (state_->observers.empty())
        return;
    std::vector<std::pair<uint64_t, std::shared_ptr<ReportObserver>>> due;
    for (const State::ObserverEntry& e : state_->observers)
        if (*e.observer)
            due.emplace_back(e.id, e.observer);
    for (const auto& [id, observer] : due) {
        const bool still_there =
            std::any_of(state_->observers.begin(), state_->observers.end(),
                        [id = id](const State::ObserverEntry& e) { return e.id == id; });
        if (still_there)
            (*observer)(direction, report, length);
    }
}

bool FrameRouter::has_observers() const
{
    return !state_->observers.empty();
}

size_t FrameRouter::subscriber_count(uint8_t command) const
{
    // Counts every entry of the command, including empty handlers that deliver would skip.
    return static_cast<size_t>(
        std::count_if(state_->frames.begin(), state_->frames.end(),
                      [command](const State::FrameEntry& e) { return e.command == command; }));
}

}  // namespace qv
