/*
 * Keeps the console's requests in a fixed ring of slots: remember appends after the last written
 * slot unless the request repeats it, and browse saves the current entries at the cursor before
 * stepping, so edits made while browsing stay in their slot.
 */
#include "console/command_history.h"

namespace qv {

namespace {
int wrap(int i)
{
    // Adding HISTORY_SLOTS before the second modulo maps negative steps into range: wrap(-1) is
    // ((-1 % 100) + 100) % 100 = 99.
    return ((i % HISTORY_SLOTS) + HISTORY_SLOTS) % HISTORY_SLOTS;
}
}  // namespace

void CommandHistory::store(int i, std::string_view command, std::string_view data)
{
    HistorySlot& s = slots_[static_cast<std::size_t>(i)];
    s.command = std::string(command.substr(0, HISTORY_COMMAND_MAX));
    s.data = std::string(data.substr(0, HISTORY_DATA_MAX));
}

void CommandHistory::remember(std::string_view command, std::string_view data)
{
    const HistorySlot& last = slots_[static_cast<std::size_t>(last_)];
    if (last.command == command.substr(0, HISTORY_COMMAND_MAX) &&
        last.data == data.substr(0, HISTORY_DATA_MAX))
        return;
    last_ = wrap(last_ + 1);
    cursor_ = last_;
    store(last_, command, data);
}

const HistorySlot& CommandHistory::browse(int step, std::string_view command, std::string_view data)
{
    store(cursor_, command, data);
    cursor_ = wrap(cursor_ + step);
    return slots_[static_cast<std::size_t>(cursor_)];
}

}  // namespace qv
