// The view's windows: the area in the main frame, the OpenGL viewport that
// fills it, and the empty-state hint. A plain child control over a GL canvas
// is not drawn on GTK (the canvas's own X window covers it), so the hint is
// a borderless popup kept centred over the area.
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ui/commands/CommandIds.h"
#include "document/DocumentText.h"
#include "ui/framework/Commands.h"
#include "ui/framework/Dpi.h"
#include "ui/framework/StartupMarks.h"
#include "ui/framework/TextMeasure.h"
#include "ui/view/OpenGLViewport.h"
#include "ui/view/RidgeforgeView.h"
#include "ui/view/RidgeforgeViewWindow.h"
#include "ui/commands/ViewCommands.h"

namespace ridgeforge {
namespace {

// The colour the hint's text is drawn in.
const wxColour kHintText(215, 222, 235);
// Room round the hint's text, in 96-DPI units.
constexpr int kHintPadding = 10;
// The fill behind the hint's text, painted over the popup's whole client area.
const wxColour kHintBackground(38, 44, 56);
// Painted over the area only while it holds no viewport; once the viewport exists it covers the
// area.
const wxColour kEmptyBackground(19, 23, 29);

// Milliseconds on the steady clock, which never runs backwards; only differences between two
// readings mean anything, since the clock's starting point is unspecified.
std::uint64_t TickMilliseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The real IViewRenderSink: each call goes straight to the viewport's renderer or to the viewport
// itself. It holds references, so it must not be used after the viewport is gone; the area's
// destroy handler detaches it from the view for that reason.
class ViewportRenderSink final : public IViewRenderSink {
public:
    explicit ViewportRenderSink(COpenGLViewport& viewport) : v_(viewport), r_(viewport.renderer) {}
    bool Ready() const override { return r_.ready; }
    std::string LastError() const override { return r_.lastError; }
    bool UploadMesh(const mesh::TriangleMesh& m, const gl::ProjectedCoordinates& c, bool reframe) override {
        return r_.UploadMesh(m, &c, reframe);
    }
    bool UpdateVertexProjection(const mesh::TriangleMesh& m, const gl::ProjectedCoordinates& c) override {
        return r_.UpdateVertexProjection(m, c);
    }
    void ClearMesh() override { r_.ClearMesh(); }
    // A part counts as uploaded only while the renderer holds a non-zero index count, so uploading
    // an empty mesh reads as no mesh.
    bool HasUploadedMesh() const override { return r_.part.indexCount > 0; }
    void SetEdgeOverlays(const gl::EdgeOverlay& o) override { r_.SetEdgeOverlays(o); }
    void SetPrintCheckOverlay(const gl::PrintCheckOverlay& o) override { r_.SetPrintCheckOverlay(o); }
    bool UploadHeightMap(const mesh::HeightMap& map) override { return r_.UploadHeightMapTexture(map); }
    // Clears by uploading an empty height map, and only when a texture exists and the renderer is
    // ready; otherwise it does nothing.
    void DeleteHeightMap() override {
        if (r_.heightMapTexture != 0 && r_.ready) {
            r_.UploadHeightMapTexture(mesh::HeightMap{});
        }
    }
    void SetCageOverlay(const gl::CageOverlay& o) override { r_.SetCageOverlay(o); }
    void ClearCageOverlay() override { v_.ClearCageOverlay(); }
    void SetGizmoOverlay(const gl::ColouredGeometry& g) override { r_.SetGizmoOverlay(g); }
    void SetMaskOverlay(const gl::ColouredGeometry& g) override { r_.SetMaskOverlay(g); }
    void SetMasks(const std::vector<mesh::MaskVolume>& masks) override { r_.masks = masks; }
    void SetRestingFaceHighlight(const std::vector<mesh::Vec3f>& p, const std::vector<mesh::Vec3f>& c) override {
        r_.SetRestingFaceHighlight(p, c);
    }
    // The hovered face lives in the viewport's interaction state, not in the renderer.
    void SetHoverFace(std::int32_t face) override { v_.interaction.hoverFace = face; }
    // The state is always stored, but a repaint is asked for only when MappingStatesEqual finds a
    // change, so repeating an identical state during a drag does not redraw.
    void SetMappingState(const gl::MappingState& state) override {
        const bool same = MappingStatesEqual(state, r_.mapping);
        r_.mapping = state;
        if (!same) Repaint();
    }
    gl::SurfaceMode SurfaceMode() const override { return r_.surfaceMode; }
    void SetSurfaceMode(gl::SurfaceMode mode) override { r_.surfaceMode = mode; }
    gl::ShadingMode ShadingMode() const override { return r_.shadingMode; }
    void SetShadingMode(gl::ShadingMode mode) override { r_.shadingMode = mode; }
    void SetShowPrintCheck(bool show) override { r_.showPrintCheck = show; }
    mesh::Vec3f EyePosition() const override { return r_.EyePosition(); }
    float PixelsToWorldAt(const mesh::Vec3f& p, float pixels) const override { return v_.PixelsToWorldAt(p, pixels); }
    float GizmoWorldSize() const override { return v_.GizmoWorldSize(); }
    float PickWorldRadius() const override { return v_.PickWorldRadius(); }
    // Refresh(false) queues a paint of the canvas without erasing its background first.
    void Repaint() override { v_.Canvas().Refresh(false); }

private:
    COpenGLViewport& v_;
    gl::Renderer& r_;
};


}  // namespace

// Two states with blending off count as equal whatever their other fields hold, so such a change
// never repaints. Otherwise every field is compared with exact float equality; a NaN never equals
// itself, so a state holding one differs even from itself and repaints each time it is set.
bool MappingStatesEqual(const gl::MappingState& a, const gl::MappingState& b) {
    if (!a.blend && !b.blend) return true;
    const auto same = [](float x, float y) { return x == y; };  // NaN never equals
    const auto sameVec = [&](const mesh::Vec3f& x, const mesh::Vec3f& y) {
        return same(x.x, y.x) && same(x.y, y.y) && same(x.z, y.z);
    };
    if (a.blend != b.blend || !same(a.blendSharpness, b.blendSharpness) || !sameVec(a.cageCenter, b.cageCenter) ||
        !sameVec(a.cageAxisX, b.cageAxisX) || !sameVec(a.cageAxisY, b.cageAxisY) ||
        !sameVec(a.cageAxisZ, b.cageAxisZ) || a.sideEnabled != b.sideEnabled || a.sphere != b.sphere ||
        !same(a.sphereRadius, b.sphereRadius))
        return false;
    // The per-side arrays are compared for each of their six entries.
    for (std::size_t s = 0; s < 6; ++s) {
        if (!same(a.layerOrigin[s][0], b.layerOrigin[s][0]) || !same(a.layerOrigin[s][1], b.layerOrigin[s][1]) ||
            !same(a.layerTurn[s], b.layerTurn[s]) || !same(a.layerZoom[s], b.layerZoom[s]) ||
            !sameVec(a.faceU[s], b.faceU[s]) || !sameVec(a.faceV[s], b.faceV[s]) || !sameVec(a.faceN[s], b.faceN[s]) ||
            !same(a.faceTurn[s], b.faceTurn[s]))
            return false;
    }
    return true;
}

// The area is created with raw new as a child of parent, so wx's window tree owns it. Full repaint
// on resize redraws the whole area, and clipping children keeps its painting off the viewport.
ViewWindowParts::ViewWindowParts(CRidgeforgeView& view, wxWindow* parent, IViewShell* shell)
    : view_(view), shell_(shell) {
    area = new wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN);
    // With this style the background is drawn only by the paint handler below, with no separate
    // erase step.
    area->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Only holds the viewport: Tab passes through it to the viewport's canvas.
    area->SetCanFocus(false);
    area->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // wx requires the paint DC to be made in every paint handler, even one that draws nothing,
        // so it comes before the early return.
        wxPaintDC dc(area);
        if (viewport != nullptr) return;
        dc.SetBrush(wxBrush(kEmptyBackground));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(wxRect(area->GetClientSize()));
    });
    // Keeps the viewport filling the area and the hint centred over it; Skip lets wx go on with
    // its own size handling.
    area->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (viewport != nullptr) viewport->SetSize(area->GetClientSize());
        view_.LayoutChildren();
        event.Skip();
    });
    // Acts only on the area's own destruction. The viewport dies with it as a child, so only the
    // pointers are cleared; the hint popup is destroyed here, and the sinks are detached so the
    // view stops calling into the dead viewport.
    area->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == area) {
            area = nullptr;
            viewport = nullptr;
            if (hint != nullptr) hint->Destroy();
            hint = nullptr;
            view_.AttachSinks(nullptr, nullptr);
        }
        event.Skip();
    });
}

// Destroys the hint only if the area's destroy handler has not already done so; the area itself is
// left to wx.
ViewWindowParts::~ViewWindowParts() {
    if (hint != nullptr) hint->Destroy();
}

// Does nothing without an area or when a viewport already exists. The sink is made after the
// viewport, and the view receives it together with the shell given at construction.
void ViewWindowParts::CreateViewport() {
    if (area == nullptr || viewport != nullptr) return;
    ui::MarkStartupPhase("  the view's first update begins");
    viewport = new COpenGLViewport(area, wxPoint(0, 0), area->GetClientSize());
    ui::MarkStartupPhase("  the OpenGL viewport and its context");
    sink_ = std::make_unique<ViewportRenderSink>(*viewport);
    view_.AttachSinks(sink_.get(), shell_);
    // The statistics arrive inside the canvas's paint. Nothing that runs in
    // a paint may make a window draw at once (GTK would start a second draw
    // inside the first), so the status text is set after the paint.
    viewport->frameStatisticsCallback = [this](const gl::FrameStatistics& s) {
        // The statistics are captured by value, so the deferred call holds its own copy after the
        // paint has ended.
        if (area != nullptr) area->CallAfter([this, s] { view_.OnFrameStatistics(s, TickMilliseconds()); });
    };
    // The renderer starts at the canvas's first paint, once it is on
    // screen; the view then shows what the document already holds.
    viewport->Canvas().Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        // announced_ makes this run once: at the first paint where the renderer is ready or its
        // message panel shows the failure. Until then every paint tries EnsureRenderer again.
        if (viewport != nullptr && !announced_) {
            const bool ready = viewport->EnsureRenderer();
            if (ready || viewport->MessagePanel().IsShown()) {
                announced_ = true;
                // Logged and refreshed after this paint, as above.
                area->CallAfter([this, ready] {
                    // Checked again because the viewport or shell may be gone when the deferred
                    // call runs. Without a shell nothing is logged, and even a ready renderer gets
                    // no surface choice or refresh here.
                    if (viewport == nullptr || shell_ == nullptr) return;
                    if (!ready) {
                        shell_->Log(L"OpenGL initialization failed: " + Utf8ToCString(viewport->renderer.lastError),
                                    LogKind::Error);
                        return;
                    }
                    if (shell_->DetailedLog()) {
                        shell_->Log(L"OpenGL viewport ready: " + Utf8ToCString(viewport->renderer.versionText),
                                    LogKind::Plain);
                    }
                    // The surface mode is chosen first so that the refresh works with it.
                    view_.ChooseSurfaceMode();
                    view_.RefreshAll();
                });
            }
        }
        event.Skip();
    });
    viewport->Show();
}

// Runs once per area. The font is 5/4 of the GUI font's pixel height and at least one pixel; a 12
// px font becomes 15 px.
void ViewWindowParts::CreateHint() {
    if (area == nullptr || hint != nullptr) return;
    hint = new wxPopupWindow(area, wxBORDER_NONE);
    hint->SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPixelSize(wxSize(0, std::max(1, font.GetPixelSize().y * 5 / 4)));
    hint->SetFont(font);
    hint->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(hint);
        const wxRect r(hint->GetClientSize());
        dc.SetBrush(wxBrush(kHintBackground));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(r);
        dc.SetFont(hint->GetFont());
        dc.SetTextForeground(kHintText);
        // hintLines holds the lines that LayoutHint joined with newlines; each is centred in the
        // popup.
        dc.DrawLabel(hintLines, r, wxALIGN_CENTER);
    });
    // A click anywhere on the hint posts File Open to the top-level window, as its text offers.
    hint->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        wxWindow* top = wxGetTopLevelParent(area);
        ui::PostCommand(top, ID_FILE_OPEN);
    });
    hint->SetCursor(wxCursor(wxCURSOR_HAND));
    // The popup is placed in screen coordinates: follow the main window.
    if (wxWindow* top = wxGetTopLevelParent(area)) {
        // The popup sits in screen coordinates, so every move of the main window lays it out
        // again.
        top->Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
            view_.LayoutChildren();
            event.Skip();
        });
        // Deferred, so the layout runs after this event has been handled rather than inside it.
        top->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
            area->CallAfter([this] { view_.LayoutChildren(); });
            event.Skip();
        });
        top->Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
            area->CallAfter([this] { view_.LayoutChildren(); });
            event.Skip();
        });
        // A popup stays above every window, a dialog over the main window
        // too; it steps aside while another window is in front.
        top->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
            // LayoutHint reads this flag and hides the hint while the main window is not the
            // active one.
            frameInactive_ = !event.GetActive();
            if (area != nullptr) area->CallAfter([this] { view_.LayoutChildren(); });
            event.Skip();
        });
    }
}

// Hides the hint when it is not wanted, when the area is not on screen, or when the frame is
// iconized or inactive; on hiding it repaints the canvas so the spot under the popup is drawn
// again.
void ViewWindowParts::LayoutHint(bool show) {
    if (hint == nullptr || area == nullptr) return;
    const auto* top = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(area));
    const bool iconized = top != nullptr && top->IsIconized();
    if (!show || !area->IsShownOnScreen() || iconized || frameInactive_) {
        if (hint->IsShown()) {
            hint->Hide();
            if (viewport != nullptr) viewport->Canvas().Refresh(false);
        }
        return;
    }
    const wxSize client = area->GetClientSize();
    // The width is 540 DIP but never wider than the area less 40 px: at 96 DPI, a 400 px area
    // gives 360. An area 40 px wide or less returns here and leaves the hint as it was.
    const int width = std::min(ui::ScaleDip(540, area), client.x - 40);
    if (width <= 0) return;
    // A view narrower than the hint's line (a large text scale, a small
    // window) breaks it into lines, and the popup grows down to hold them.
    wxClientDC dc(hint);
    dc.SetFont(hint->GetFont());
    const ui::DcTextMeasure measure(dc);
    const std::wstring text = CRidgeforgeView::kHintText;
    std::vector<int> widths;
    measure.PrefixWidths(text, widths);
    // The room for text is the width less the padding on both sides, at least 1: 360 - 20 = 340 at
    // 96 DPI.
    const int room = std::max(1, width - ui::ScaleDip(2 * kHintPadding, area));
    hintLines.clear();
    // The lines are split to fit that room using the measured prefix widths; each segment is
    // copied out of the text by its start and length.
    const std::vector<ui::TextSegment> lines = ui::WrapText(text, widths, room, room);
    for (const ui::TextSegment& line : lines) {
        if (!hintLines.empty()) hintLines += "\n";
        hintLines += wxString(text.substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.length)));
    }
    // At least 44 DIP tall, otherwise the lines plus padding: two lines of 17 px at 96 DPI give 34
    // + 20 = 54.
    const int height = std::max(ui::ScaleDip(44, area), static_cast<int>(lines.size()) * measure.LineHeight() +
                                                            ui::ScaleDip(2 * kHintPadding, area));
    // Centred in the area's client coordinates, then converted to screen coordinates, which is how
    // the popup is placed.
    const wxPoint topLeft = area->ClientToScreen(wxPoint((client.x - width) / 2, (client.y - height) / 2));
    hint->SetSize(wxRect(topLeft, wxSize(width, height)));
    if (!hint->IsShown()) hint->Show();
    // Raised on every layout to stay above the canvas, and refreshed so new line breaks are drawn.
    hint->Raise();
    hint->Refresh();
}

// Runs once. frameShell_ is read at this moment, so a later SetShell does not change this window's
// shell.
void CRidgeforgeView::CreateViewWindow(wxWindow* parent) {
    if (window_ != nullptr) return;
    window_ = std::make_unique<ViewWindowParts>(*this, parent, frameShell_);
}

// Null before CreateViewWindow and again after the area has been destroyed, since the destroy
// handler clears area.
wxWindow* CRidgeforgeView::Window() const { return window_ != nullptr ? window_->area : nullptr; }

// The command handlers are built first and then register themselves in commands_.
CRidgeforgeView::CRidgeforgeView() : commands(std::make_unique<ViewCommands>(*this)) { commands->Register(commands_); }

// Shading is applied before the viewport exists. The viewport, hint and hosts are set up only when
// a window was made; the viewport's handle and face questions come to this view. The renderer may
// not be ready yet, so the deferred refresh at the first paint repeats RefreshAll. LayoutChildren
// comes last and shows the hint when no part is loaded.
void CRidgeforgeView::OnInitialUpdate() {
    ui::View::OnInitialUpdate();
    ApplyShading();
    if (window_ != nullptr) {
        window_->CreateViewport();
        window_->CreateHint();
        if (window_->viewport != nullptr) window_->viewport->SetHosts(this, this);
    }
    ToolStatusText();
    RefreshAll();
    LayoutChildren();
}

// hintVisible is recorded even with no window, which is what the tests read.
void CRidgeforgeView::LayoutChildren() {
    const bool show = !PartLoaded();
    hintVisible = show;
    if (window_ != nullptr) window_->LayoutHint(show);
}

}  // namespace ridgeforge
