/*
 * Opens the display named in DISPLAY, walks its screens in order and returns the first one at
 * least the asked size, with a DISPLAY string that selects that screen; otherwise it writes a
 * reason that lists every screen's size. The window-manager check opens the default display on its
 * own and asks whether the WM_S0 selection has an owner. Each function opens and closes its own
 * connection, so they share no state.
 */
#include "tests/support/ui/GivenDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace ridgeforge::testing {
namespace {

// ":5", ":5.0" and "host:5.2" all name display 5; the screen is put after it.
std::string OnScreen(const std::string& display, int screen) {
    // For "host:5.2" and screen 1, the colon is at 4 and the dot at 6, so the base is "host:5" and
    // the result is "host:5.1"; a name with no colon keeps its whole text as the base.
    const std::size_t colon = display.rfind(':');
    std::string base = display;
    if (colon != std::string::npos) {
        // The search starts at the colon, so a dot in the host name is never taken for the
        // screen's dot.
        const std::size_t dot = display.find('.', colon);
        if (dot != std::string::npos) base = display.substr(0, dot);
    }
    return base + "." + std::to_string(screen);
}

}  // namespace

bool FindGivenScreen(int width, int height, GivenScreen& found, std::string& why) {
    const char* given = std::getenv("DISPLAY");
    if (given == nullptr || *given == '\0') {
        why = "no display is given (DISPLAY is not set)";
        return false;
    }
    Display* display = XOpenDisplay(given);
    if (display == nullptr) {
        why = std::string("the display given (") + given + ") does not open";
        return false;
    }
    std::string sizes;
    bool ok = false;
    // The loop stops at the first screen that fits, but the list of sizes is only used when none
    // fit, and by then it covers every screen.
    for (int screen = 0; screen < ScreenCount(display) && !ok; ++screen) {
        const int w = DisplayWidth(display, screen), h = DisplayHeight(display, screen);
        if (w >= width && h >= height) {
            found = {OnScreen(given, screen), w, h};
            ok = true;
        }
        // Two screens give a list such as "1024x768, 3840x2160".
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(w) + "x" + std::to_string(h);
    }
    XCloseDisplay(display);
    if (!ok) {
        why = std::string("no screen of the display given (") + given + ", screens " + sizes + ") is " +
              std::to_string(width) + "x" + std::to_string(height) +
              " or larger; scripts/test.sh starts its display with such a second screen";
    }
    return ok;
}

bool WindowManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Atom selection = XInternAtom(display, "WM_S0", False);
    // None means no client owns the selection.
    const bool held = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return held;
}

}  // namespace ridgeforge::testing
