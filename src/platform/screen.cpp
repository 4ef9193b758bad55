/*
 * Finds the smallest work area over all monitors, less 80 pixels of height, and tests it against
 * the main window's fixed size.
 */
#include "platform/screen.h"

#include <algorithm>

namespace qv {

ScreenMinima screen_minima(const std::vector<WorkArea>& areas)
{
    ScreenMinima m;
    for (const WorkArea& a : areas) {
        m.width = std::min(m.width, a.width);
        m.height = std::min(m.height, a.height - 80);
    }
    return m;
}

bool screen_too_small(const ScreenMinima& m)
{
    return m.width < MAIN_WIDTH || m.height < MAIN_HEIGHT;
}

}  // namespace qv
