#include "ui/framework/WaitLoop.h"

#include "ui/framework/ToolkitSymbols.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace ridgeforge::ui {

void PumpPaintEvents(int maximumWaitMilliseconds) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
    // The toolkit paints in its own drawing cycle, which a yield limited to
    // window events does not always reach: windows waiting for paint are
    // painted here.
    for (wxWindow* window : wxTopLevelWindows)
        if (window != nullptr && window->IsShown()) window->Update();
    if (maximumWaitMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(maximumWaitMilliseconds, 10)));
}

bool EscapeKeyDown() { return wxGetKeyState(WXK_ESCAPE); }

namespace {

// A yield limited to window events reads the key presses from the display
// and holds them back in the toolkit's queue; a look at whether Escape is
// down now misses a tap made while a slow frame drew. The held events are
// read here, searched for an Escape press and put back, in order, so that
// they are still discarded after the wait as before, never acted on.
bool EscapePressQueued() {
    using DisplayFunction = void* (*)();
    using GetEventFunction = void* (*)(void*);
    using PutEventFunction = void (*)(void*, const void*);
    using FreeFunction = void (*)(void*);
    using TypeFunction = int (*)(const void*);
    using KeyvalFunction = int (*)(const void*, unsigned int*);
    static const auto defaultDisplay = ToolkitFunction<DisplayFunction>("gdk_display_get_default");
    static const auto getEvent = ToolkitFunction<GetEventFunction>("gdk_display_get_event");
    static const auto putEvent = ToolkitFunction<PutEventFunction>("gdk_display_put_event");
    static const auto freeEvent = ToolkitFunction<FreeFunction>("gdk_event_free");
    static const auto eventType = ToolkitFunction<TypeFunction>("gdk_event_get_event_type");
    static const auto keyval = ToolkitFunction<KeyvalFunction>("gdk_event_get_keyval");
    constexpr int kKeyPress = 8;              // GDK_KEY_PRESS
    constexpr unsigned int kEscape = 0xff1b;  // GDK_KEY_Escape
    if (!defaultDisplay || !getEvent || !putEvent || !freeEvent || !eventType || !keyval) return false;
    void* display = defaultDisplay();
    if (display == nullptr) return false;
    std::vector<void*> held;
    bool pressed = false;
    while (void* event = getEvent(display)) {
        unsigned int key = 0;
        if (eventType(event) == kKeyPress && keyval(event, &key) != 0 && key == kEscape) pressed = true;
        held.push_back(event);
    }
    for (void* event : held) {
        putEvent(display, event);  // puts a copy
        freeEvent(event);
    }
    return pressed;
}

}  // namespace

bool IsInFront(const wxWindow* window) {
    if (window == nullptr) return false;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<wxWindow*>(window)));
    return top != nullptr && top->IsActive();
}

void WaitPaintingOnly(const std::function<bool()>& finished, std::atomic<bool>& stop, const wxWindow* mainWindow,
                      const std::function<void()>& tick) {
    while (!finished()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (!finished() && std::chrono::steady_clock::now() < until) {
            if ((EscapePressQueued() || EscapeKeyDown()) && IsInFront(mainWindow)) stop = true;
            if (tick) tick();
            PumpPaintEvents(10);
        }
    }
}

void DiscardQueuedInput() {
    // With every window disabled, the queued input is delivered to windows
    // that ignore it, so a click made during the job does not run later.
    if (wxTheApp == nullptr) return;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr) return;
    wxWindowDisabler disableAll;
    loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
}

}  // namespace ridgeforge::ui
