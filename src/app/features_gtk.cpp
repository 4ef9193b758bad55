/*
 * Gives each feature the shared services and the registry in turn so it can declare its menus,
 * pages and routines, then joins what the features offer one another once every one of them has
 * registered.
 */
#include "app/features_gtk.h"

#include "config/config_feature_gtk.h"
#include "console/console_feature_gtk.h"
#include "firmware/auto_flash_gtk.h"
#include "firmware/firmware_install_gtk.h"
#include "modules/modules_feature_gtk.h"
#include "net/net_feature_gtk.h"
#include "radio/radio_feature_gtk.h"
#include "radio_firmware/radio_firmware_gtk.h"
#include "safety/safety_feature_gtk.h"
#include "tools/diagnostics_window_gtk.h"
#include "tools/service_pin_dialog_gtk.h"
#include "tools/signal_monitor_window_gtk.h"
#include "tools/tools_feature_gtk.h"

namespace qv {

void register_features(Services& s, FeatureRegistry& r)
{
    // The calls follow the header's rule that a feature handing work to another comes after it;
    // keep that order when adding a feature, since the joining at the end runs only once, after
    // the last call.
    register_firmware(s, r);
    register_settings_pages(s, r);
    register_safety(s, r);
    register_tools_panel(s, r);
    register_event_memory(s, r);
    register_radio(s, r);
    register_radio_firmware(s, r);
    register_additional_modules(s, r);
    register_console(s, r);
    register_auto_flash(s, r);
    register_net(s, r);
    register_signal_monitor(s, r);
    register_diagnostics(s, r);
    register_service_pin(s, r);
    // What the features offer one another is joined once all are there.
    r.interfaces.resolve_or_stop();
}

}  // namespace qv
