/*
 * A global event filter that watches every mouse press. For a press in a top-level window that is
 * not active, on an X display whose window manager does not support _NET_ACTIVE_WINDOW, it calls
 * XSetInputFocus on that window's X window. Every toolkit and Xlib function is looked up by name
 * at run time, and a missing one means nothing is done. The constructor registers the filter and
 * the destructor removes it, so it acts only while the object lives. FilterEvent always returns
 * Event_Skip, so every event is still handled as usual.
 */
#include "ui/framework/ClickFocus.h"

#include "ui/framework/ToolkitSymbols.h"

#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace ridgeforge::ui {
namespace {

using GetPointerFunction = void* (*)(void*);
using GetDefaultFunction = void* (*)();
using TypeFunction = unsigned long (*)();
using IsInstanceFunction = int (*)(void*, unsigned long);
using InternFunction = void* (*)(const char*);
using SupportsHintFunction = int (*)(void*, void*);
using XidFunction = unsigned long (*)(void*);
using SetInputFocusFunction = int (*)(void*, unsigned long, int, unsigned long);

// Xlib's RevertToParent and CurrentTime.
constexpr int kRevertToParent = 2;
constexpr unsigned long kCurrentTime = 0;

// The default display when it is an X display, else null.
void* X11Display() {
    static const auto defaultDisplay = ToolkitFunction<GetDefaultFunction>("gdk_display_get_default");
    static const auto x11Type = ToolkitFunction<TypeFunction>("gdk_x11_display_get_type");
    static const auto isInstance = ToolkitFunction<IsInstanceFunction>("g_type_check_instance_is_a");
    if (defaultDisplay == nullptr || x11Type == nullptr || isInstance == nullptr) return nullptr;
    void* display = defaultDisplay();
    // On a display that is not X, this gives null, so none of the X calls below are reached.
    return display != nullptr && isInstance(display, x11Type()) != 0 ? display : nullptr;
}

bool IsMousePress(wxEventType type) {
    // Only button presses count; releases, motion and wheel events pass straight through.
    return type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
}

// Sets the X input focus on the top-level window's own X window.
void GiveKeyboard(wxTopLevelWindow& window) {
    static const auto getWindow = ToolkitFunction<GetPointerFunction>("gtk_widget_get_window");
    static const auto xDisplay = ToolkitFunction<GetPointerFunction>("gdk_x11_display_get_xdisplay");
    static const auto xid = ToolkitFunction<XidFunction>("gdk_x11_window_get_xid");
    static const auto setInputFocus = ToolkitFunction<SetInputFocusFunction>("XSetInputFocus");
    void* display = X11Display();
    if (display == nullptr || getWindow == nullptr || xDisplay == nullptr || xid == nullptr ||
        setInputFocus == nullptr || window.GetHandle() == nullptr)
        return;
    // This is the GDK window of the top-level widget. It is null before the widget is realized,
    // and then nothing is done.
    void* gdkWindow = getWindow(window.GetHandle());
    if (gdkWindow == nullptr) return;
    // Only the input focus is set. The window is neither raised nor restacked.
    setInputFocus(xDisplay(display), xid(gdkWindow), kRevertToParent, kCurrentTime);
}

}  // namespace

bool WindowManagerActivates() {
    static const auto defaultScreen = ToolkitFunction<GetDefaultFunction>("gdk_screen_get_default");
    static const auto intern = ToolkitFunction<InternFunction>("gdk_atom_intern_static_string");
    static const auto supportsHint = ToolkitFunction<SupportsHintFunction>("gdk_x11_screen_supports_net_wm_hint");
    // If the display is not X or a lookup failed, the answer is true, and FilterEvent then leaves
    // the click alone.
    if (X11Display() == nullptr || defaultScreen == nullptr || intern == nullptr || supportsHint == nullptr)
        return true;
    void* screen = defaultScreen();
    // A missing default screen also counts as activating, so nothing is done.
    return screen == nullptr || supportsHint(screen, intern("_NET_ACTIVE_WINDOW")) != 0;
}

// wxEvtHandler::AddFilter puts this filter in front of event processing for the whole application.
ClickFocus::ClickFocus() { wxEvtHandler::AddFilter(this); }

ClickFocus::~ClickFocus() { wxEvtHandler::RemoveFilter(this); }

int ClickFocus::FilterEvent(wxEvent& event) {
    if (!IsMousePress(event.GetEventType())) return Event_Skip;
    auto* clicked = wxDynamicCast(event.GetEventObject(), wxWindow);
    // The language's own cast: the toolkit's calls an owner-drawn list's
    // popup a top-level window, which it is not, and IsActive on it then
    // reads another class's table.
    auto* top = clicked != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(clicked)) : nullptr;
    // The window's own state is checked before WindowManagerActivates, which makes the toolkit
    // calls.
    if (top == nullptr || top->IsActive() || WindowManagerActivates()) return Event_Skip;
    GiveKeyboard(*top);
    return Event_Skip;
}

}  // namespace ridgeforge::ui
