// The additional modules window joins the program: its tools panel button,
// its closer, the VEV-IVADOR and module test windows its rows open, and the
// radio windows it opens through the radio feature (RadioWindowControl).
#pragma once
#include "config/aux_summary.h"
#include "radio/radio_window_control.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

class AdditionalModulesWindow;
class VevIvadorWindow;

// What the accessory modules offer others: the AUX summary of the settings
// pages, read from the unit, and the VEV-IVADOR window closed before the
// radio module window is built.
class ModulesFeature final : public AuxSummarySource, public RadioWindowNeighbour {
public:
    ModulesFeature(AdditionalModulesWindow& modules, VevIvadorWindow& vev_ivador)
        : modules_(modules), vev_ivador_(vev_ivador)
    {
    }
    AuxSummary read_aux_summary() override;
    void radio_window_building() override;

private:
    AdditionalModulesWindow& modules_;
    VevIvadorWindow& vev_ivador_;
};

// Keeps the AdditionalModulesWindow and a ModulesFeature.
void register_additional_modules(Services& s, FeatureRegistry& r);

}  // namespace qv
