/*
 * Lays out the workflow column: one header and one body for each flow step, stacked top to bottom,
 * with a vertical scroll bar shown only when the content is taller than the window. Create builds
 * each pair, routes wheel events from their windows to the column and restores the collapsed
 * sections from the profile's Workflow/Collapsed2 value. Each change of collapse state or scroll
 * offset ends in RecalcLayout, which measures the slots, clamps the offset and moves only the
 * children whose rectangles changed. Header clicks change the collapse state and are passed on to
 * the callback as flow events.
 */
#include "ui/workflow/FlowWnd.h"

#include <wx/choice.h>
#include <wx/dcbuffer.h>

#include <memory>
#include <string>

#include "ui/framework/Dpi.h"
#include "ui/framework/Paint.h"
#include "ui/framework/Profile.h"
#include "ui/framework/StartupMarks.h"
#include "ui/workflow/MappingBody.h"
#include "ui/workflow/ReliefBodies.h"
#include "ui/workflow/TextureBody.h"
#include "ui/workflow/SectionGeometry.h"

namespace ridgeforge {
namespace {

// A step with no dedicated body gets a plain CSectionBody.
std::unique_ptr<CSectionBody> MakeBody(FlowStep step) {
    switch (step) {
        case FlowStep::Mapping:
            return std::make_unique<CMappingBody>();
        case FlowStep::Texture:
            return std::make_unique<CTextureBody>();
        case FlowStep::Relief:
            return std::make_unique<CReliefBody>();
        case FlowStep::Simplify:
            return std::make_unique<CSimplifyBody>();
        default:
            return std::make_unique<CSectionBody>();
    }
}

// Turns a wide title into UTF-8 for the startup marks.
std::string Utf8(const wchar_t* text) { return wxString(text).ToStdString(wxConvUTF8); }

}  // namespace

// The profile may be null; then nothing is read or written. It returns false if the window or any
// body fails to be created.
bool CFlowWnd::Create(wxWindow* parent, int id, ui::Profile* profile) {
    profile_ = profile;
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                          wxCLIP_CHILDREN | wxCLIP_SIBLINGS | wxWANTS_CHARS))
        return false;
    // Holds the sections; taking the focus itself would keep Tab out of them.
    SetCanFocus(false);
    // A click between the sections leaves the focus where it is, rather than
    // putting it in the first control and scrolling the column there.
    Bind(wxEVT_LEFT_DOWN, [](wxMouseEvent&) {});
    // Hidden until RecalcLayout finds the content taller than the window.
    scrollBar_ = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    scrollBar_->Hide();
    ui::PrepareBufferedPainting(*this);
    SetBackgroundColour(flow_colours::kBackground);
    dpi_ = ui::WindowDpi(this);
    for (int index = 0; index < kFlowStepCount; ++index) {
        const FlowStep step = StepAt(index);
        // Headers take ids 100 + index and bodies 200 + index.
        auto* header = new CSectionHeader(this, 100 + index, step, dpi_);
        header->UpdateLayout();
        header->SetClickHandler([this](CSectionHeader& clicked, CSectionHeader::Code code, bool controlDown) {
            OnHeaderClick(clicked, code, controlDown);
        });
        auto body = MakeBody(step);
        if (!body->Create(this, 200 + index, step)) return false;
        // The body is released into sections_ only after its Create succeeded; from then on it
        // belongs to wx as a child window.
        sections_[static_cast<std::size_t>(index)] = {header, body.release()};
        // Wheel forwarding is bound to the windows that exist now; children added to a body later
        // are not bound.
        ForwardWheel(*header);
        ForwardWheel(*sections_[static_cast<std::size_t>(index)].body);
        ui::MarkStartupPhase("    section " + Utf8(StepInfo(step).title));
    }
    Bind(wxEVT_PAINT, &CFlowWnd::OnPaint, this);
    // RecalcLayout runs after Skip, so the new client size is laid out.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        RecalcLayout();
    });
    Bind(wxEVT_MOUSEWHEEL, &CFlowWnd::OnWheel, this);
    Bind(wxEVT_CHILD_FOCUS, &CFlowWnd::OnChildFocus, this);
    // Every scroll bar event goes to one handler, which tells them apart by type.
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
          wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        scrollBar_->Bind(type, &CFlowWnd::OnScroll, this);

    // A missing value means no section is collapsed; SetCollapsedMask writes the value straight
    // back to the profile.
    const int stored = profile_ != nullptr ? profile_->GetInt("Workflow", "Collapsed2", 0) : 0;
    SetCollapsedMask(static_cast<unsigned>(stored));
    RecalcLayout();
    return true;
}

// Walks the window and all its descendants. A drop-down list keeps the wheel for itself, though
// its own children are still walked.
void CFlowWnd::ForwardWheel(wxWindow& window) {
    // The wheel reaches the window under the pointer; over a section it
    // scrolls the column, except in a drop-down list, which takes it.
    if (dynamic_cast<wxChoice*>(&window) == nullptr) window.Bind(wxEVT_MOUSEWHEEL, &CFlowWnd::OnWheel, this);
    for (wxWindow* child : window.GetChildren()) ForwardWheel(*child);
}

// One scroll line, in pixels at the window's DPI.
int CFlowWnd::LineHeight() const { return ui::ScaleDip(kScrollLineDip, dpi_); }

bool CFlowWnd::IsSectionCollapsed(FlowStep step) const {
    const Section& section = GetSection(step);
    // A section without a header reads as expanded.
    return section.header != nullptr && section.header->Collapsed();
}

unsigned CFlowWnd::CollapsedMask() const {
    std::array<bool, kFlowStepCount> collapsed{};
    for (int index = 0; index < kFlowStepCount; ++index)
        collapsed[static_cast<std::size_t>(index)] = IsSectionCollapsed(StepAt(index));
    return ridgeforge::CollapsedMask(collapsed);
}

// No change means no work. While batch_ is set, the layout and the save are left for
// SetCollapsedMask to do once at its end.
void CFlowWnd::SetSectionCollapsed(FlowStep step, bool collapsed) {
    const Section& section = GetSection(step);
    if (section.header == nullptr || section.header->Collapsed() == collapsed) return;
    section.header->SetCollapsed(collapsed);
    section.body->Show(!collapsed);
    if (batch_) return;
    RecalcLayout();
    SaveCollapsedState();
}

// The mask is written as given, not read back from the headers.
void CFlowWnd::SetCollapsedMask(unsigned mask) {
    batch_ = true;
    for (int index = 0; index < kFlowStepCount; ++index)
        SetSectionCollapsed(StepAt(index), (mask & StepBit(StepAt(index))) != 0);
    batch_ = false;
    RecalcLayout();
    if (profile_ != nullptr) profile_->WriteInt("Workflow", "Collapsed2", static_cast<int>(mask));
}

void CFlowWnd::SaveCollapsedState() {
    if (profile_ != nullptr) profile_->WriteInt("Workflow", "Collapsed2", static_cast<int>(CollapsedMask()));
}

void CFlowWnd::RecalcLayout() {
    // Size events can arrive before the sections exist; nothing is laid out until they do.
    if (sections_[0].header == nullptr) return;
    const int header = ui::ScaleDip(kHeaderHeightDip, dpi_);
    std::vector<SectionSlot> slots;
    for (const Section& section : sections_)
        slots.push_back({header, section.header->Collapsed() ? 0 : section.body->GetPreferredHeight()});
    const wxSize client = GetClientSize();
    contentHeight_ = ridgeforge::ContentHeight(slots);
    scroll_ = ClampScroll(scroll_, contentHeight_, client.y);
    // The bar spans the full height at the right edge, and the sections share the width left over.
    // With content 900 px tall in a 600 px window, the thumb covers 600 of a range of 900.
    const bool scrolls = contentHeight_ > client.y;
    const int barWidth = scrolls ? scrollBar_->GetBestSize().x : 0;
    // Freeze and Thaw make the moves one redraw, and only rectangles that changed are set.
    Freeze();
    scrollBar_->Show(scrolls);
    if (scrolls) {
        scrollBar_->SetSize(client.x - barWidth, 0, barWidth, client.y);
        scrollBar_->SetScrollbar(scroll_, std::max(client.y, 0), std::max(contentHeight_, 0), std::max(client.y, 0));
    }
    const auto placed = StackSections(slots, std::max(0, client.x - barWidth), scroll_);
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        if (sections_[index].header->GetRect() != placed[index].header)
            sections_[index].header->SetSize(placed[index].header);
        if (sections_[index].body->GetRect() != placed[index].body) sections_[index].body->SetSize(placed[index].body);
    }
    Thaw();
    Refresh();
}

// Out-of-range positions are clamped; an unchanged offset does nothing, and Update repaints at
// once so scrolling draws immediately.
void CFlowWnd::ScrollTo(int position) {
    const int clamped = ClampScroll(position, contentHeight_, GetClientSize().y);
    if (clamped == scroll_) return;
    scroll_ = clamped;
    RecalcLayout();
    Update();
}

void CFlowWnd::OnChildFocus(wxChildFocusEvent& event) {
    event.Skip();
    // Tab walks through every section's controls, also those scrolled out of
    // sight; without this a keyboard user types into a field nobody sees.
    wxWindow* focused = wxWindow::FindFocus();
    if (focused == nullptr || focused == this || focused == scrollBar_ || !IsDescendant(focused)) return;
    // The focused control's top in content coordinates: its client y plus the current offset.
    const int top = ScreenToClient(focused->GetScreenPosition()).y + scroll_;
    ScrollTo(ScrollToShow(scroll_, top, top + focused->GetSize().y, contentHeight_, GetClientSize().y));
}

// The wheel rotation is turned into pixels with the scroll line height.
void CFlowWnd::ScrollByWheel(int wheelDelta) { ScrollTo(scroll_ + WheelScrollDelta(wheelDelta, LineHeight())); }

// Other wheel axes are passed on; a vertical wheel is taken here, so the window under the pointer
// does not scroll as well.
void CFlowWnd::OnWheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
        event.Skip();
        return;
    }
    ScrollByWheel(event.GetWheelRotation());
}

void CFlowWnd::OnScroll(wxScrollEvent& event) {
    const int line = LineHeight();
    const int page = GetClientSize().y;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP)
        ScrollTo(scroll_ - line);
    else if (type == wxEVT_SCROLL_LINEDOWN)
        ScrollTo(scroll_ + line);
    else if (type == wxEVT_SCROLL_PAGEUP)
        ScrollTo(scroll_ - page);
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        ScrollTo(scroll_ + page);
    else if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_THUMBRELEASE || type == wxEVT_SCROLL_CHANGED)
        ScrollTo(event.GetPosition());
    else if (type == wxEVT_SCROLL_TOP)
        ScrollTo(0);
    else if (type == wxEVT_SCROLL_BOTTOM)
        ScrollTo(contentHeight_);
}

// A header not found in sections_ is ignored. For a collapse click, the body follows the header's
// current state; with Ctrl, the header is first expanded and SoloMask of its step is applied to
// every section. Other codes change no layout and only reach the callback.
void CFlowWnd::OnHeaderClick(CSectionHeader& header, CSectionHeader::Code code, bool controlDown) {
    std::size_t found = sections_.size();
    for (std::size_t index = 0; index < sections_.size(); ++index)
        if (sections_[index].header == &header) found = index;
    if (found == sections_.size()) return;
    const FlowStep step = StepAt(static_cast<int>(found));
    if (code == CSectionHeader::Code::Collapse) {
        if (controlDown) {
            header.SetCollapsed(false);
            SetCollapsedMask(SoloMask(step));
        }
        sections_[found].body->Show(!header.Collapsed());
        RecalcLayout();
        SaveCollapsedState();
    }
    if (!callback_) return;
    // Switch and Settings codes map to their own events; any other code is reported as Collapsed.
    const FlowEvent event = code == CSectionHeader::Code::Switch     ? FlowEvent::Switched
                            : code == CSectionHeader::Code::Settings ? FlowEvent::SettingsAsked
                                                                     : FlowEvent::Collapsed;
    callback_(step, event);
}

// Only the background is painted; the headers and bodies draw themselves.
void CFlowWnd::OnPaint(wxPaintEvent&) {
    ui::BufferedPaintDC dc(this);
    ui::FillRectExact(dc, wxRect(GetClientSize()), flow_colours::kBackground);
}

}  // namespace ridgeforge
