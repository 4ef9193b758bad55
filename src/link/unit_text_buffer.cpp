#include "link/unit_text_buffer.h"

namespace qv {

UnitTextBuffer::UnitTextBuffer() : state_(std::make_shared<State>()) {}

void UnitTextBuffer::append(const uint8_t* text, size_t length)
{
    State& s = *state_;
    if (s.sink) {
        // A copy: the console may detach itself while it handles the text.
        Sink sink = s.sink;
        sink(text, length);
        return;
    }
    std::string item(reinterpret_cast<const char*>(text), length);
    // One text longer than the whole limit keeps its end, the newest part.
    if (item.size() > UNIT_TEXT_HELD_LIMIT) {
        s.dropped_bytes += item.size() - UNIT_TEXT_HELD_LIMIT;
        item.erase(0, item.size() - UNIT_TEXT_HELD_LIMIT);
    }
    while (!s.held.empty() && s.held_bytes + item.size() > UNIT_TEXT_HELD_LIMIT) {
        s.held_bytes -= s.held.front().size();
        s.dropped_bytes += s.held.front().size();
        s.held.pop_front();
    }
    s.held_bytes += item.size();
    s.held.push_back(std::move(item));
}

Subscription UnitTextBuffer::attach(Sink sink)
{
    State& s = *state_;
    const uint64_t id = ++s.sink_id;
    s.sink = std::move(sink);
    // Texts that arrive while the held ones are handed over go straight to
    // the console, after those.
    std::deque<std::string> held;
    held.swap(s.held);
    s.held_bytes = 0;
    size_t given = 0;
    for (; given < held.size() && s.sink; ++given) {
        Sink current = s.sink;
        current(reinterpret_cast<const uint8_t*>(held[given].data()), held[given].size());
    }
    // No console any more before everything was given: the rest is held
    // again, ahead of anything newer.
    for (size_t i = held.size(); i-- > given;) {
        s.held_bytes += held[i].size();
        s.held.push_front(std::move(held[i]));
    }
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
        if (auto state = weak.lock())
            if (state->sink_id == id)
                state->sink = nullptr;
    });
}

bool UnitTextBuffer::attached() const
{
    return static_cast<bool>(state_->sink);
}

std::vector<std::string> UnitTextBuffer::take()
{
    State& s = *state_;
    std::vector<std::string> out(std::make_move_iterator(s.held.begin()),
                                 std::make_move_iterator(s.held.end()));
    s.held.clear();
    s.held_bytes = 0;
    return out;
}

size_t UnitTextBuffer::held_bytes() const
{
    return state_->held_bytes;
}

size_t UnitTextBuffer::held_texts() const
{
    return state_->held.size();
}

uint64_t UnitTextBuffer::dropped_bytes() const
{
    return state_->dropped_bytes;
}

}  // namespace qv
