// The console's command history: 100 slots of the command and data entries,
// a last-written index and a browsing cursor, both wrapping from 99 to 0.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace qv {

constexpr int HISTORY_SLOTS = 100;
constexpr std::size_t HISTORY_COMMAND_MAX = 3;
constexpr std::size_t HISTORY_DATA_MAX = 99;

struct HistorySlot {
    std::string command;
    std::string data;
};

class CommandHistory {
public:
    // A sent request: stored in the next slot unless it equals the slot last
    // written; the cursor moves to it.
    void remember(std::string_view command, std::string_view data);
    // Up (-1) or Down (+1): the entries as they stand go into the slot at
    // the cursor, the cursor moves with wrap-around, and the new slot is
    // returned for the entries.
    const HistorySlot& browse(int step, std::string_view command, std::string_view data);

    int last_written() const { return last_; }
    int cursor() const { return cursor_; }
    const HistorySlot& slot(int i) const { return slots_.at(static_cast<std::size_t>(i)); }

private:
    void store(int i, std::string_view command, std::string_view data);

    std::array<HistorySlot, HISTORY_SLOTS> slots_;
    int last_ = 0;
    int cursor_ = 0;
};

}  // namespace qv
