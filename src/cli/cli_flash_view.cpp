/*
 * Draws the flash progress as one stderr line rewritten in place, and only when the view was told
 * stderr is a terminal. The flasher's percentage texts are ignored in favour of its fraction. A
 * stage name is shown until progress moves above zero.
 */
#include "cli/cli_flash_view.h"

#include <algorithm>
#include <cmath>

#include "i18n/text_format.h"

namespace qv {

std::string cli_progress_line(int per_mille, const std::string& stage)
{
    per_mille = std::clamp(per_mille, 0, 1000);
    // Example: 123 per mille fills 123*40/1000 = 4 of the 40 places and shows "12.3%".
    const int filled = per_mille * CLI_BAR_WIDTH / 1000;
    std::string line = "\r[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(CLI_BAR_WIDTH - filled), '.');
    line += format_text("] %d.%d%%", {per_mille / 10, per_mille % 10});
    if (!stage.empty())
        line += " " + stage;
    // Clear what a longer line before left behind.
    line += "\x1b[K";
    return line;
}

std::optional<std::string> CliFlashView::choose_file()
{
    if (chosen_)
        return std::nullopt;
    chosen_ = true;
    return file_;
}

void CliFlashView::open_progress()
{
    per_mille = 0;
    draw();
}

void CliFlashView::set_progress_text(const std::string& text)
{
    // The percentage texts are drawn from the fraction; the others name the stage.
    if (!text.empty() && text.back() == '%')
        return;
    stage_ = text;
    draw();
}

void CliFlashView::set_progress_fraction(double fraction)
{
    // The fraction is rounded to per mille. An unchanged value returns early, so repeated
    // fractions do not rewrite the line.
    const int value = static_cast<int>(std::lround(fraction * 1000.0));
    if (value == per_mille)
        return;
    per_mille = value;
    // Once progress has started, the stage name is dropped from the line.
    if (per_mille > 0)
        stage_.clear();
    draw();
}

void CliFlashView::close_progress()
{
    // A line break only follows a bar that was drawn, so later stderr output starts on a fresh
    // line.
    if (terminal_ && drawn_ && err_)
        err_("\n");
    drawn_ = false;
}

void CliFlashView::draw()
{
    if (!terminal_ || !err_)
        return;
    ++bar_updates;
    drawn_ = true;
    // per_mille starts at -1 before open_progress, and is drawn as 0.
    err_(cli_progress_line(per_mille < 0 ? 0 : per_mille, stage_));
}

}  // namespace qv
