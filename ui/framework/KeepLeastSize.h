// A top-level window that no resize from outside takes below its least size.
//
// A window manager holds a window to the least size the program gives it.
// Without one, any X client (a script, a tiling tool) can size the window
// smaller; GTK then lays its contents out in less room than they need and
// prints criticals for the menu bar and the scroll bars. The window's
// "configure-event" is looked at before GTK's own handling: a size below the
// least size (the window's own or GTK's, whichever is larger) is not taken,
// and the X window is sized back up to the least size in that direction, as a
// window manager would have done.
#pragma once

class wxTopLevelWindow;

namespace ridgeforge::ui {

// Watches `window`'s resizes for as long as it exists. Call once, after the
// window is created.
void KeepLeastSize(wxTopLevelWindow& window);

}  // namespace ridgeforge::ui
