// The flashing run's view on a terminal: no windows, a progress bar on
// stderr when (and only when) stderr is a terminal, the run's messages kept
// for the command's report.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/flasher.h"

namespace qv {

constexpr int CLI_BAR_WIDTH = 40;

// One state of the bar: "\r[#####...] 12.3% stage", per-mille as the
// window's bar counts it (0..1000).
std::string cli_progress_line(int per_mille, const std::string& stage);

class CliFlashView final : public FlashView {
public:
    // `terminal`: stderr is a terminal; `err` writes to stderr.
    CliFlashView(std::string file, bool terminal, std::function<void(std::string_view)> err)
        : file_(std::move(file)), terminal_(terminal), err_(std::move(err))
    {
    }

    // The file is "chosen" once; asking again is a cancel.
    std::optional<std::string> choose_file() override;
    void show_message(const std::string& text) override { messages.push_back(text); }
    void wait_message_closed() override {}
    void close_tool_windows() override {}
    void empty_unit_labels() override {}
    void open_progress() override;
    void set_progress_label(const std::string& text) override { label = text; }
    void set_progress_text(const std::string& text) override;
    void set_progress_fraction(double fraction) override;
    void close_progress() override;

    std::vector<std::string> messages;
    std::string label;   // "Firmware RU612 bootloader ver 1.2"
    int per_mille = -1;  // the bar's last value
    int bar_updates = 0;

private:
    void draw();

    std::string file_;
    bool chosen_ = false;
    bool terminal_;
    std::function<void(std::string_view)> err_;
    std::string stage_;
    bool drawn_ = false;
};

}  // namespace qv
