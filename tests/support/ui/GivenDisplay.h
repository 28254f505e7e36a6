// The display a test run hands its window tests (DISPLAY, as scripts/test.sh
// sets it): tests that need a screen of a certain size, or a window manager
// of their own, look for it there rather than start an X server of their
// own, and say why they cannot run when it does not fit.
#pragma once

#include <string>

namespace ridgeforge::testing {

struct GivenScreen {
    std::string display;  // the DISPLAY value that opens this screen, as ":5.1"
    int width = 0;
    int height = 0;
};

// The first screen of the given display at least this large; the reason it
// has none in `why` otherwise (no display given, none that opens, or every
// screen smaller).
bool FindGivenScreen(int width, int height, GivenScreen& found, std::string& why);

// Whether a window manager holds the given display's first screen (owns
// the WM_S0 selection, as ICCCM window managers do).
bool WindowManagerRuns();

}  // namespace ridgeforge::testing
