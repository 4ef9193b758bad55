// The simulated unit with its radio module and remote receiver behind a real
// link and main loop on virtual time: what the radio tests with and without
// windows share. `Pump` is the event pump the code under test lets run.
#pragma once
#include "app/main_loop.h"
#include "i18n/ui_text.h"
#include "link/identification.h"
#include "sim/sim_bus.h"
#include "sim/sim_radio.h"
#include "sim/sim_remote.h"
#include "support/quiet_views.h"

namespace qv::test {

template <class Pump>
struct RadioLoop {
    int saved_language = lang_index();
    VirtualClock clock;
    SimBus bus{clock};
    SimRadio radio{bus.unit()};
    SimRemoteReceiver receiver{bus.unit()};
    Link link{bus, clock};
    Pump events;
    QuietLoopHost host;
    QuietIdentificationView id_view;
    UnitFacts facts;
    bool skip_version_check = false;
    UnitIdentification identification{link, facts, id_view, events, skip_version_check};
    Session session;
    MainLoop loop{link, session, clock, events, host, identification, nullptr};

    // Plug the programmer and turn until the unit is identified.
    bool plug_and_identify()
    {
        bus.plug_kind(SimKind::Wide);
        for (int i = 0; i < 50 && session.session_state != SessionRunning; ++i)
            loop.turn();
        return session.session_state == SessionRunning;
    }
    void turns(int n)
    {
        for (int i = 0; i < n; ++i)
            loop.turn();
    }
};

}  // namespace qv::test
