#include "app/main_loop.h"

#include <algorithm>

#include "link/commands.h"

namespace qv {

MainLoop::MainLoop(Link& link, Session& session_in, Clock& clock, EventPump& events, LoopHost& host,
                   UnitIdentifier& identifier, CanAnalyzerCheck* can_analyzer)
    : link_(link),
      session(session_in),
      clock_(clock),
      events_(events),
      host_(host),
      identifier_(identifier),
      can_analyzer_(can_analyzer)
{
}

void MainLoop::add_poll(int rank, std::string name, std::function<bool()> due,
                        std::function<void()> poll)
{
    PollRoutine routine{rank, std::move(name), std::move(due), std::move(poll)};
    auto at = std::upper_bound(polls_.begin(), polls_.end(), routine,
                               [](const PollRoutine& a, const PollRoutine& b) {
                                   return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
                               });
    polls_.insert(at, std::move(routine));
}

std::vector<std::string> MainLoop::poll_names() const
{
    std::vector<std::string> names;
    for (const PollRoutine& r : polls_)
        names.push_back(r.name);
    return names;
}

void MainLoop::turn()
{
    ++turns;
    events_.pump();

    if (host_.remote_window_open()) {
        host_.remote_pump();
        return;
    }

    if (!link_.is_open()) {
        if (!combo_popdown) {
            host_.pop_down_combo();
            combo_popdown = true;
        }
        clock_.sleep_ms(100);
        if (session.session_state != SessionSearching) {
            session.session_state = SessionSearching;
            host_.tear_down();
        }
        host_.show_searching();
    } else {
        combo_popdown = false;
    }

    if (session.programmer_open() && receive_step())
        return;

    if (session.session_state == SessionSearching) {
        searching_step();
    } else if (session.session_state == SessionIdentifying) {
        link_.send_command(cmd::IDENTIFY, nullptr, 0);
    } else if (session.session_state == SessionIdentifyingAlt) {
        link_.send_frame(cmd::IDENTIFY_ALT, nullptr, 0);
    }

    run_polls();
    clock_.sleep_ms(10);
}

bool MainLoop::receive_step()
{
    // The frame stays in rx_frame for the rest of the turn, where the poll
    // routines read their replies; subscribers get it too. Nothing arrived:
    // command 0, so no routine acts on an old frame.
    if (link_.wait_turn() == FrameResult::Frame)
        link_.route_frame();
    else
        link_.rx_frame.set_command(0);
    const RxFrame& f = link_.rx_frame;
    if (f.command() == cmd::IDENTIFY_HINT) {
        if (session.session_state == SessionIdentifying && f.payload_len() >= 2 &&
            f.payload()[0] == 0x02 && f.payload()[1] == 0x01)
            session.session_state = SessionIdentifyingAlt;
    } else if (f.command() == cmd::IDENTITY && session.identifying()) {
        const IdentifyResult verdict = identifier_.identify_unit();
        if (verdict == IdentifyResult::Accepted)
            session.session_state = SessionRunning;
        if (verdict != IdentifyResult::NotFinished)
            return true;
    }
    return false;
}

void MainLoop::searching_step()
{
    if (first_pass && can_analyzer_) {
        can_analyzer_->can_analyzer_detect();
        if (can_analyzer_->can_analyzer_state() == CanAnalyzerState::DriverMissing)
            can_analyzer_->set_can_analyzer_state(CanAnalyzerState::Absent);
        if (can_analyzer_->can_analyzer_state() == CanAnalyzerState::Open &&
            host_.ask_remove_can_analyzer()) {
            // The analyzer firmware leaves when it reads "zzz"; look again
            // next turn, the unit may come back as the analyzer once more.
            can_analyzer_->write("zzz");
            can_analyzer_->can_analyzer_close();
            return;
        }
    }
    first_pass = false;

    switch (link_.open_programmer()) {
    case OpenResult::Programmer:
        host_.show_please_wait();
        link_.wait_turn();
        session.session_state = SessionIdentifying;
        break;
    case OpenResult::Bootloader:
        host_.bootloader_dialog();
        if (link_.is_open())
            link_.release_handle();
        break;
    case OpenResult::Nothing: break;
    }
}

void MainLoop::run_polls()
{
    // A routine may close the link or its own window; the loop notices a
    // missing programmer on its next turn, and a routine no longer due is
    // skipped.
    for (const PollRoutine& r : polls_) {
        if (r.due())
            r.poll();
    }
}

}  // namespace qv
