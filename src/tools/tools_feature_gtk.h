// The service tools: the tools panel below the settings pages and the
// tool windows it opens.
#pragma once
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Keeps the ToolsPanel; it shows the buttons the features declared and runs
// their actions. It builds after the settings pages, below them.
void register_tools_panel(Services& s, FeatureRegistry& r);

// Keeps the EventMemoryWindow: its button, closer and poll routine.
void register_event_memory(Services& s, FeatureRegistry& r);

}  // namespace qv
