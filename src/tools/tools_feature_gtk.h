// The service tools: the tools panel below the settings pages and the
// tool windows it opens.
#pragma once
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Keeps the ToolsPanel; its buttons run the actions other features
// registered for them. Register after the settings pages (the panel is
// packed below them).
void register_tools_panel(Services& s, FeatureRegistry& r);

// Keeps the EventMemoryWindow: its button, closer and poll routine.
void register_event_memory(Services& s, FeatureRegistry& r);

}  // namespace qv
