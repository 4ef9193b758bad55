// The screen-size test: the smallest work area of all monitors decides
// whether the fixed-size main window fits.
#pragma once
#include <vector>

namespace qv {

struct WorkArea {
    int width;
    int height;
};

struct ScreenMinima {
    int width = 10000;   // smallest work-area width
    int height = 10000;  // smallest work-area height less 80
};

constexpr int MAIN_WIDTH = 1010;
constexpr int MAIN_HEIGHT = 680;

ScreenMinima screen_minima(const std::vector<WorkArea>& areas);
// True when the window must start maximised.
bool screen_too_small(const ScreenMinima& m);

}  // namespace qv
