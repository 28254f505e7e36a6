#include "ui/framework/WindowPlacement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <memory>

#include "ui/framework/Profile.h"
#include "ui/framework/ToolkitSymbols.h"

namespace ridgeforge::ui {
namespace {

const wxString kSection = "Workspace";

// The strip along the top of a window that a person grabs to move it: it
// must lie on a monitor, at least this far each way, for the window to count
// as visible.
constexpr int kTitleStripHeight = 32;
constexpr int kTitleStripMinimumWidth = 120;

// Smallest window size taken back from the profile.
constexpr int kMinimumSide = 200;

bool TitleVisibleOn(const wxRect& rect, const wxRect& area) {
    const wxRect strip(rect.x, rect.y, rect.width, std::min(rect.height, kTitleStripHeight));
    const wxRect shared = strip.Intersect(area);
    return !shared.IsEmpty() && shared.width >= std::min(kTitleStripMinimumWidth, rect.width) &&
           area.Contains(wxPoint(shared.x, strip.y));
}

// The window's normal (not maximised) rectangle as the window manager last
// placed it. The toolkit lays a window out at its next frame, so a resize
// and a maximise that come while the program is busy reach it together:
// it then never reports the size between them, though the window manager
// took that size and gives it back when the window is un-maximised. The
// size is therefore also taken from each configuration the window manager
// sends, as it arrives: the size of the toolkit's window with the frame
// the window library counted around it at its last layout.
struct NormalPlace {
    wxTopLevelWindow* window = nullptr;
    wxRect rect;
    // What the window library counts around the toolkit's window, as last
    // seen with the window un-maximised.
    wxSize frame;
    bool frameKnown = false;
};

// The most a window manager's frame adds to a window's width or height.
constexpr int kMostFrame = 128;

bool InNormalState(const wxTopLevelWindow& window) {
    return !window.IsMaximized() && !window.IsIconized() && !window.IsFullScreen();
}

using GetPointerFunction = void* (*)(void*);
using GetIntFunction = int (*)(void*);

// The size the toolkit window was last configured to, or an empty size.
wxSize ConfiguredSize(void* widget) {
    static const auto getWindow = ToolkitFunction<GetPointerFunction>("gtk_widget_get_window");
    static const auto width = ToolkitFunction<GetIntFunction>("gdk_window_get_width");
    static const auto height = ToolkitFunction<GetIntFunction>("gdk_window_get_height");
    if (getWindow == nullptr || width == nullptr || height == nullptr || widget == nullptr) return {};
    void* window = getWindow(widget);
    return window == nullptr ? wxSize() : wxSize(width(window), height(window));
}

// The size the toolkit last laid the window out at, or an empty size.
wxSize AllocatedSize(void* widget) {
    static const auto width = ToolkitFunction<GetIntFunction>("gtk_widget_get_allocated_width");
    static const auto height = ToolkitFunction<GetIntFunction>("gtk_widget_get_allocated_height");
    if (width == nullptr || height == nullptr || widget == nullptr) return {};
    return {width(widget), height(widget)};
}

// The frame the window library counts around the toolkit's window now. It
// also tells a size it was given before the toolkit has laid the window out
// at it: no frame is taken from such a pair, which differ by more than a
// border and a title bar.
void TakeFrame(NormalPlace& place) {
    const wxSize allocated = AllocatedSize(place.window->GetHandle());
    const wxSize frame = place.window->GetSize() - allocated;
    if (allocated.x <= 1 || allocated.y <= 1 || frame.x < 0 || frame.y < 0 || frame.x > kMostFrame ||
        frame.y > kMostFrame)
        return;
    place.frame = frame;
    place.frameKnown = true;
}

// Called by the toolkit for each configuration of the window, after the
// window library's own handler has taken its position.
int OnConfigured(void* widget, void* /*event*/, void* data) {
    NormalPlace& place = **static_cast<std::shared_ptr<NormalPlace>*>(data);
    if (!InNormalState(*place.window)) return 0;
    const wxSize configured = ConfiguredSize(widget);
    if (configured.x <= 1 || configured.y <= 1) return 0;
    TakeFrame(place);
    if (!place.frameKnown) return 0;
    place.rect = wxRect(place.window->GetPosition(), configured + place.frame);
    return 0;
}

void ForgetPlace(void* data, void* /*closure*/) { delete static_cast<std::shared_ptr<NormalPlace>*>(data); }

// The window's normal place, followed as it moves and resizes.
std::shared_ptr<NormalPlace> FollowNormalPlace(wxTopLevelWindow& window) {
    using ConnectFunction = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    static const auto connect = ToolkitFunction<ConnectFunction>("g_signal_connect_data");
    auto shared = std::make_shared<NormalPlace>(NormalPlace{&window, window.GetRect(), wxSize(), false});
    if (connect != nullptr && window.GetHandle() != nullptr) {
        // The toolkit's window keeps a share until it is destroyed.
        auto* kept = new std::shared_ptr<NormalPlace>(shared);
        if (connect(window.GetHandle(), "configure-event", reinterpret_cast<void*>(&OnConfigured), kept,
                    reinterpret_cast<void*>(&ForgetPlace), 0) == 0)
            delete kept;
    }
    window.Bind(wxEVT_SIZE, [shared](wxSizeEvent& event) {
        event.Skip();
        if (!InNormalState(*shared->window)) return;
        shared->rect = shared->window->GetRect();
        TakeFrame(*shared);
    });
    // The window library tells a move as the toolkit hears of it, with the
    // size of its last layout, which may be older than the move.
    window.Bind(wxEVT_MOVE, [shared](wxMoveEvent& event) {
        event.Skip();
        if (InNormalState(*shared->window)) shared->rect.SetPosition(shared->window->GetPosition());
    });
    return shared;
}

}  // namespace

std::optional<WindowPlacement> ReadWindowPlacement(const Profile& profile) {
    constexpr int kMissing = -1000000;
    WindowPlacement placement;
    placement.rect.x = profile.GetInt(kSection, "MainWindowLeft", kMissing);
    placement.rect.y = profile.GetInt(kSection, "MainWindowTop", kMissing);
    placement.rect.width = profile.GetInt(kSection, "MainWindowWidth", 0);
    placement.rect.height = profile.GetInt(kSection, "MainWindowHeight", 0);
    placement.maximised = profile.GetInt(kSection, "MainWindowMaximized", 0) != 0;
    if (placement.rect.x == kMissing || placement.rect.y == kMissing) return std::nullopt;
    if (placement.rect.width < kMinimumSide || placement.rect.height < kMinimumSide) return std::nullopt;
    return placement;
}

void WriteWindowPlacement(Profile& profile, const WindowPlacement& placement) {
    profile.WriteInt(kSection, "MainWindowLeft", placement.rect.x);
    profile.WriteInt(kSection, "MainWindowTop", placement.rect.y);
    profile.WriteInt(kSection, "MainWindowWidth", placement.rect.width);
    profile.WriteInt(kSection, "MainWindowHeight", placement.rect.height);
    profile.WriteInt(kSection, "MainWindowMaximized", placement.maximised ? 1 : 0);
}

wxRect KeepOnMonitors(const wxRect& rect, const std::vector<wxRect>& workAreas) {
    if (workAreas.empty()) return rect;
    wxRect placed = rect;
    const wxRect* area = nullptr;
    for (const wxRect& each : workAreas)
        if (TitleVisibleOn(rect, each)) {
            area = &each;
            break;
        }
    if (area == nullptr) {
        area = &workAreas.front();
        placed.width = std::min(placed.width, area->width);
        placed.height = std::min(placed.height, area->height);
        placed.x = area->x + (area->width - placed.width) / 2;
        placed.y = area->y + (area->height - placed.height) / 2;
        return placed;
    }
    // On a monitor: never larger than it, and the top edge not above it, so
    // the title bar stays reachable.
    placed.width = std::min(placed.width, area->width);
    placed.height = std::min(placed.height, area->height);
    placed.y = std::clamp(placed.y, area->y, area->GetBottom() + 1 - placed.height);
    placed.x = std::clamp(placed.x, area->x - placed.width + kTitleStripMinimumWidth,
                          area->GetRight() + 1 - kTitleStripMinimumWidth);
    return placed;
}

std::vector<wxRect> MonitorWorkAreas() {
    std::vector<wxRect> areas;
    const unsigned count = wxDisplay::GetCount();
    for (unsigned index = 0; index < count; ++index) {
        const wxDisplay display(index);
        const wxRect area = display.GetClientArea();
        if (area.IsEmpty()) continue;
        if (display.IsPrimary())
            areas.insert(areas.begin(), area);
        else
            areas.push_back(area);
    }
    return areas;
}

wxRect WorkAreaOf(const wxWindow* window) {
    const int display = window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

void RememberWindowPlacement(wxTopLevelWindow& window, Profile& profile) {
    const std::shared_ptr<NormalPlace> place = FollowNormalPlace(window);
    window.Bind(wxEVT_CLOSE_WINDOW, [&window, &profile, place](wxCloseEvent& event) {
        event.Skip();
        WriteWindowPlacement(profile, WindowPlacement{place->rect, window.IsMaximized()});
    });
    const std::optional<WindowPlacement> stored = ReadWindowPlacement(profile);
    if (!stored) return;
    const wxRect rect = KeepOnMonitors(stored->rect, MonitorWorkAreas());
    window.SetSize(rect);
    place->rect = rect;
    // A window manager places a window anew when it is first shown (and
    // the toolkit reports passing places meanwhile); the place is given
    // once more after that, then the maximised state.
    const bool maximised = stored->maximised;
    auto applied = std::make_shared<bool>(false);
    window.Bind(wxEVT_SHOW, [&window, place, rect, maximised, applied](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || *applied) return;
        *applied = true;
        window.CallAfter([&window, place, rect, maximised] {
            window.SetSize(rect);
            place->rect = rect;
            if (maximised) window.Maximize();
        });
    });
}

}  // namespace ridgeforge::ui
