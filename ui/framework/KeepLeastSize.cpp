/*
 * Connects a C callback to the GTK widget's "configure-event". The callback compares the reported
 * size with the least size and, if either side is too small, resizes the X window up and returns 1
 * so that GTK does not take the small size. The two structs copy the GDK and GTK layouts so that
 * the callback reads fields at the toolkit's offsets. All functions are looked up by name at run
 * time, and a missing one leaves the window unwatched or the event to GTK.
 */
#include "ui/framework/KeepLeastSize.h"

#include "ui/framework/ToolkitSymbols.h"

#include <wx/toplevel.h>

#include <algorithm>

namespace ridgeforge::ui {
namespace {

// GDK's GdkEventConfigure.
struct ConfigureEvent {
    // The fields' order and types must match GdkEventConfigure; if they differ, width and height
    // are read from the wrong bytes.
    int type = 0;
    void* window = nullptr;
    signed char sendEvent = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// GTK's GtkRequisition.
struct Requisition {
    int width = 0;
    int height = 0;
};

using PointerFunction = void* (*)(void*);
using TypeFunction = unsigned long (*)();
using IsInstanceFunction = int (*)(void*, unsigned long);
using XidFunction = unsigned long (*)(void*);
using PreferredSizeFunction = void (*)(void*, Requisition*, Requisition*);
using ResizeFunction = int (*)(void*, unsigned long, unsigned, unsigned);

// The larger of the window's own least size and the one GTK needs for it.
wxSize LeastSize(void* widget, const wxTopLevelWindow& window) {
    static const auto preferredSize = ToolkitFunction<PreferredSizeFunction>("gtk_widget_get_preferred_size");
    wxSize least = window.GetMinSize();
    if (preferredSize != nullptr) {
        Requisition minimum;
        // Null for the natural size: only the minimum is wanted.
        preferredSize(widget, &minimum, nullptr);
        // IncTo takes the larger value on each side: a minimum of 300x200 and a GTK need of
        // 250x240 give 300x240.
        least.IncTo(wxSize(minimum.width, minimum.height));
    }
    return least;
}

// Sizes the X window behind `gdkWindow`; false where that is not an X window.
bool ResizeXWindow(void* gdkWindow, int width, int height) {
    static const auto getDisplay = ToolkitFunction<PointerFunction>("gdk_window_get_display");
    static const auto x11Type = ToolkitFunction<TypeFunction>("gdk_x11_display_get_type");
    static const auto isInstance = ToolkitFunction<IsInstanceFunction>("g_type_check_instance_is_a");
    static const auto xDisplay = ToolkitFunction<PointerFunction>("gdk_x11_display_get_xdisplay");
    static const auto xid = ToolkitFunction<XidFunction>("gdk_x11_window_get_xid");
    static const auto resize = ToolkitFunction<ResizeFunction>("XResizeWindow");
    if (getDisplay == nullptr || x11Type == nullptr || isInstance == nullptr || xDisplay == nullptr || xid == nullptr ||
        resize == nullptr || gdkWindow == nullptr)
        return false;
    void* display = getDisplay(gdkWindow);
    if (display == nullptr || isInstance(display, x11Type()) == 0) return false;
    resize(xDisplay(display), xid(gdkWindow), static_cast<unsigned>(width), static_cast<unsigned>(height));
    return true;
}

using ConfigureCallback = int (*)(void*, ConfigureEvent*, void*);
using ConnectFunction = unsigned long (*)(void*, const char*, ConfigureCallback, void*, void*, int);

// `data` is the wxTopLevelWindow given as user data in KeepLeastSize.
int OnConfigure(void* widget, ConfigureEvent* event, void* data) {
    const auto& window = *static_cast<const wxTopLevelWindow*>(data);
    const wxSize least = LeastSize(widget, window);
    // Returning 0 lets GTK handle a size that is large enough.
    if (event->width >= least.x && event->height >= least.y) return 0;
    // Only a size that is put right is refused; GTK takes any other as it is.
    return ResizeXWindow(event->window, std::max(event->width, least.x), std::max(event->height, least.y)) ? 1 : 0;
}

}  // namespace

void KeepLeastSize(wxTopLevelWindow& window) {
    static const auto connect = ToolkitFunction<ConnectFunction>("g_signal_connect_data");
    if (connect == nullptr || window.GetHandle() == nullptr) return;
    // With no destroy notifier and flags of 0, the handler is an ordinary, not an "after",
    // handler, and the window pointer is passed to OnConfigure as `data`.
    connect(window.GetHandle(), "configure-event", &OnConfigure, &window, nullptr, 0);
}

}  // namespace ridgeforge::ui
