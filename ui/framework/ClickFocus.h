// The keyboard for a clicked window when no window manager hands it over.
//
// On X the window manager gives a top-level window the keyboard when the user
// clicks it. Without one (a kiosk session, a bare X server) the keyboard stays
// where the program's start put it: a click in the "Mask Volumes" panel puts
// the caret in a field, yet what is typed lands in the main window. While it
// lives, this filter sees every mouse press; a press in a top-level window
// that lacks the keyboard, on a display whose window manager does not offer
// to activate windows, sets the X input focus on that window without raising
// it (a raise would bury the panel under the main window), and GTK then gives
// the keyboard to the control the press focused.
#pragma once

#include <wx/eventfilter.h>

namespace ridgeforge::ui {

class ClickFocus : public wxEventFilter {
public:
    ClickFocus();
    ~ClickFocus() override;
    ClickFocus(const ClickFocus&) = delete;
    ClickFocus& operator=(const ClickFocus&) = delete;

    int FilterEvent(wxEvent& event) override;
};

// Whether a window manager that activates windows runs on the default
// display; true where that cannot be told (not X), so nothing is done there.
bool WindowManagerActivates();

}  // namespace ridgeforge::ui
