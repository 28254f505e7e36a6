/*
 * Hosts a 3D view in a window that holds two children of its own size: a GL canvas the renderer
 * draws into, and a message panel, hidden at first, that takes the canvas's place if the renderer
 * fails to start. Mouse and key events from both children go to the interaction object, and the
 * animation timer calls its Tick. The interaction is given the client size at construction, on
 * each resize and once the renderer is up. The renderer is set up lazily, at the first canvas
 * paint once the canvas is on screen with a native window. Focus, capture and refresh requests go
 * to whichever child is shown.
 */
#include "ui/view/OpenGLViewport.h"

#include <wx/dcclient.h>
#include <wx/panel.h>

#include <cmath>

#include "ui/framework/Dpi.h"
#include "ui/framework/Paint.h"

namespace ridgeforge {
namespace {

// Fill and text colour of the panel shown when the renderer could not start.
const wxColour kMessageBackground(19, 23, 29);
const wxColour kMessageText(225, 120, 110);

// Greedy word wrap of each line of `text` to `width` pixels in the DC's font.
wxString WrapToWidth(wxDC& dc, const wxString& text, int width) {
    wxString out;
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    for (std::size_t l = 0; l < lines.size(); ++l) {
        wxString line;
        for (const wxString& word : wxSplit(lines[l], ' ', '\0')) {
            const wxString candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && dc.GetTextExtent(candidate).x > width) {
                out += line + "\n";
                line = word;
            } else {
                line = candidate;
            }
        }
        out += line;
        if (l + 1 < lines.size()) out += "\n";
    }
    return out;
}

}  // namespace

COpenGLViewport::COpenGLViewport(wxWindow* parent, const wxPoint& position, const wxSize& size, MillisecondClock clock)
    : wxWindow(parent, kControlId, position, size, wxCLIP_CHILDREN | wxWANTS_CHARS | wxTAB_TRAVERSAL,
               "OpenGL Viewport"),
      interaction(renderer, *this, std::move(clock)),
      timer_(this, kAnimationTimerId) {
    SetLabel("OpenGL Viewport");
    // The canvas inside is the tab stop; were this window one too, Tab would
    // stop on it where no key of the viewport's arrives.
    SetCanFocus(false);
    SetCursor(wxCursor(wxCURSOR_ARROW));
    // With a paint-style background the window library does not erase before painting, so each
    // paint handler must cover the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Both children start at the full client size, and OnSize keeps them there.
    canvas_ = new ui::GlWindow(this, wxID_ANY, wxPoint(0, 0), GetClientSize());
    canvas_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    message_ = new wxPanel(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxWANTS_CHARS | wxBORDER_NONE);
    message_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    message_->Hide();
    BindInput(*canvas_);
    BindInput(*message_);
    canvas_->Bind(wxEVT_PAINT, &COpenGLViewport::OnCanvasPaint, this);
    message_->Bind(wxEVT_PAINT, &COpenGLViewport::OnMessagePaint, this);
    Bind(wxEVT_SIZE, &COpenGLViewport::OnSize, this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { interaction.Tick(); }, kAnimationTimerId);
    // The interaction gets a size now, before any paint, so it has one even while the renderer is
    // not yet set up.
    interaction.Resize(GetClientSize().x, GetClientSize().y);
}

COpenGLViewport::~COpenGLViewport() {
    // The timer stops first so that no Tick reaches the interaction during or after Destroy.
    timer_.Stop();
    interaction.Destroy();
}

// Both children get the same handlers, so input works whichever one is shown. The empty erase
// handler suppresses background erasing, since both paint handlers fill their whole area.
void COpenGLViewport::BindInput(wxWindow& window) {
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOTION,
                            wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DCLICK})
        window.Bind(type, &COpenGLViewport::OnMouse, this);
    window.Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { interaction.CaptureLost(); });
    window.Bind(wxEVT_KEY_DOWN, &COpenGLViewport::OnKeyDown, this);
    window.Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

// Setup runs at most once. initialised_ is set before Initialize, so a failure is not retried, and
// later calls just return renderer.ready. Until the canvas is on screen with a native window, the
// method returns false without setting the flag, so a later paint tries again. On failure the
// canvas is hidden and the panel shown at full size, which also makes Active() return the panel.
bool COpenGLViewport::EnsureRenderer() {
    if (initialised_) return renderer.ready;
    if (!canvas_->IsShownOnScreen() || canvas_->GetXWindow() == 0) return false;
    initialised_ = true;
    if (!renderer.Initialize(canvas_)) {
        canvas_->Hide();
        message_->SetSize(GetClientSize());
        message_->Show();
        message_->Refresh();
        return false;
    }
    // The size is sent again now that the renderer exists.
    interaction.Resize(GetClientSize().x, GetClientSize().y);
    return true;
}

void COpenGLViewport::ClearCageOverlay() {
    renderer.ClearCageOverlay();
    Invalidate();
}

// The child that focus, capture and repaints go to: the panel once setup has failed, otherwise the
// canvas.
wxWindow& COpenGLViewport::Active() const {
    return message_->IsShown() ? static_cast<wxWindow&>(*message_) : static_cast<wxWindow&>(*canvas_);
}

void COpenGLViewport::TakeFocusAndCapture() {
    wxWindow& window = Active();
    window.SetFocus();
    // Capture is taken only when it is not already held, so the mouse is never captured twice.
    if (!window.HasCapture()) window.CaptureMouse();
}

bool COpenGLViewport::HasCapture() const { return Active().HasCapture(); }

void COpenGLViewport::ReleaseCapture() {
    wxWindow& window = Active();
    if (window.HasCapture()) window.ReleaseMouse();
}

// Refresh(false) asks for no background erase, which matches the paint-style background.
void COpenGLViewport::Invalidate() { Active().Refresh(false); }

void COpenGLViewport::StartAnimationTimer() { timer_.Start(kAnimationTickMilliseconds); }

void COpenGLViewport::StopAnimationTimer() { timer_.Stop(); }

unsigned COpenGLViewport::Dpi() const { return ui::WindowDpi(this); }

void COpenGLViewport::OnSize(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    canvas_->SetSize(size);
    message_->SetSize(size);
    interaction.Resize(size.x, size.y);
    // Skip lets the window library's own size handling run as well.
    event.Skip();
}

void COpenGLViewport::OnCanvasPaint(wxPaintEvent&) {
    // The paint DC is created even when nothing is drawn, because a paint handler must create one
    // to end the paint. Statistics go to the callback only after a frame has been rendered.
    wxPaintDC dc(canvas_);
    if (!EnsureRenderer()) return;
    renderer.Render();
    if (frameStatisticsCallback) frameStatisticsCallback(renderer.statistics);
}

void COpenGLViewport::OnMessagePaint(wxPaintEvent&) {
    ui::BufferedPaintDC dc(message_);
    const wxRect area(message_->GetClientSize());
    dc.SetBrush(wxBrush(kMessageBackground));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(area);
    dc.SetFont(message_->GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(kMessageText);
    const wxString text = "OpenGL viewport unavailable\n" + wxString::FromUTF8(renderer.lastError);
    // The text is a fixed first line followed by the renderer's last error. It is wrapped to the
    // panel width less 8 pixels, but never to less than 1, and drawn centred.
    dc.DrawLabel(WrapToWidth(dc, text, std::max(1, area.width - 8)), area, wxALIGN_CENTRE);
}

void COpenGLViewport::OnMouse(wxMouseEvent& event) {
    const PointerEvent e{event.GetX(), event.GetY(), event.ShiftDown(), event.ControlDown()};
    const wxEventType type = event.GetEventType();
    // GTK reports the second press of a double click as a double click
    // alone; here it is a press like any other.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        interaction.LeftDown(e);
    } else if (type == wxEVT_LEFT_UP) {
        interaction.LeftUp(e);
    } else if (type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_DCLICK) {
        interaction.MiddleDown(e);
    } else if (type == wxEVT_MIDDLE_UP) {
        interaction.MiddleUp();
    } else if (type == wxEVT_MOTION) {
        interaction.Move(e);
    } else if (type == wxEVT_MOUSEWHEEL) {
        // Wheel rotation divided by wheel delta gives notches: a rotation of 240 with a delta of
        // 120 gives 2.0. A delta of 0 or less counts as 120. The wheel event returns without Skip,
        // so it is not passed on; all other events are skipped for default handling.
        const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
        interaction.Wheel(static_cast<float>(event.GetWheelRotation()) / static_cast<float>(delta), e);
        return;
    } else if (type == wxEVT_LEAVE_WINDOW) {
        interaction.Leave();
    }
    event.Skip();
}

void COpenGLViewport::OnKeyDown(wxKeyEvent& event) {
    ViewportKey key = ViewportKey::Other;
    const int code = event.GetKeyCode();
    // Home, F without Ctrl or Alt, and numpad 5 (or its Begin key) map to viewport keys, and every
    // other key is sent as Other. The event is skipped, so others may handle it, only when
    // interaction.Key reports that it did not use the key.
    if (code == WXK_HOME)
        key = ViewportKey::Home;
    else if (code == 'F' && !event.ControlDown() && !event.AltDown())
        key = ViewportKey::F;
    else if (code == WXK_NUMPAD5 || code == WXK_NUMPAD_BEGIN)
        key = ViewportKey::Numpad5;
    if (!interaction.Key(key)) event.Skip();
}

}  // namespace ridgeforge
