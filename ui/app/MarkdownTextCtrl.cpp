/*
 * A read-only, scrollable viewer that lays out a markdown string, draws it, and lets the user
 * select, copy and scroll through it. Content, margin, size and DPI changes only mark the layout
 * out of date and clear the selection. RecalcLayout redoes the layout lazily the next time
 * something needs it, then fits the scroll bar and scroll_ to the new total height. Mouse input
 * works as a drag that holds the capture: left-down sets the anchor, motion moves the caret, and a
 * timer auto-scrolls while the pointer is above or below the content. The measurer is attached to
 * a DC and the fonts only around each layout or hit test, and detached again before that DC goes
 * away.
 */
#include "ui/app/MarkdownTextCtrl.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>

#include "ui/app/internal/MarkdownFonts.h"
#include "ui/framework/Paint.h"
#include "text/PathText.h"

namespace ridgeforge {
namespace {

// Used when the desktop reports no double-click time or distance (GTK may answer -1).
constexpr int kDefaultDoubleClickMilliseconds = 500;
constexpr int kDefaultDoubleClickDistance = 4;

int WindowDpi(const wxWindow* window) { return static_cast<int>(ui::WindowDpi(window)); }

// Gives the system metric when it is positive and the fallback otherwise. For example, a
// double-click time of -1 gives 500 ms.
int MetricOr(wxSystemMetric metric, const wxWindow* window, int fallback) {
    const int value = wxSystemSettings::GetMetric(metric, window);
    return value > 0 ? value : fallback;
}

}  // namespace

// Two-step creation: all the setup lives in Create.
CMarkdownTextCtrl::CMarkdownTextCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size) {
    Create(parent, id, position, size);
}

// The timer stops first so no tick arrives during destruction, and a capture left over from a drag
// is handed back.
CMarkdownTextCtrl::~CMarkdownTextCtrl() {
    autoScrollTimer_.Stop();
    if (HasCapture()) ReleaseMouse();
}

bool CMarkdownTextCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size) {
    ui::PrepareBufferedPainting(*this);
    // wxWANTS_CHARS lets arrows and Tab reach OnKeyDown. A full repaint on resize is needed
    // because the text rewraps when the width changes.
    if (!wxWindow::Create(parent, id, position, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE)) return false;
    // The DPI can only be read once the native window exists, and the fonts are built for it.
    dpi_ = WindowDpi(this);
    CreateFonts();
    SetCursor(wxCursor(wxCURSOR_IBEAM));
    // The timer's events come back to this window with this id, which the OnTimer binding below
    // filters on.
    autoScrollTimer_.SetOwner(this, kAutoScrollTimerId);

    const wxSize client = GetClientSize();
    // The bar sits flush against the right edge at full height and stays hidden until the content
    // is taller than the client area. It gets the standard arrow in place of the I-beam set on
    // this window.
    scrollBar_ = new wxScrollBar(this, kScrollBarId, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    const int barWidth = ScrollBarWidth();
    scrollBar_->SetSize(client.x - barWidth, 0, barWidth, client.y);
    scrollBar_->SetCursor(*wxSTANDARD_CURSOR);
    scrollBar_->Hide();

    Bind(wxEVT_PAINT, &CMarkdownTextCtrl::OnPaint, this);
    Bind(wxEVT_SCROLL_TOP, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_SCROLL_BOTTOM, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_SCROLL_LINEUP, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_SCROLL_LINEDOWN, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEUP, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEDOWN, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_SCROLL_THUMBTRACK, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_SCROLL_THUMBRELEASE, &CMarkdownTextCtrl::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &CMarkdownTextCtrl::OnMouseWheel, this);
    Bind(wxEVT_SIZE, &CMarkdownTextCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CMarkdownTextCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CMarkdownTextCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CMarkdownTextCtrl::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CMarkdownTextCtrl::OnDoubleClick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMarkdownTextCtrl::OnCaptureLost, this);
    Bind(wxEVT_MOUSE_CAPTURE_CHANGED, &CMarkdownTextCtrl::OnCaptureChanged, this);
    Bind(wxEVT_TIMER, &CMarkdownTextCtrl::OnTimer, this, kAutoScrollTimerId);
    Bind(wxEVT_CONTEXT_MENU, &CMarkdownTextCtrl::OnContextMenu, this);
    Bind(wxEVT_KEY_DOWN, &CMarkdownTextCtrl::OnKeyDown, this);
    Bind(wxEVT_DPI_CHANGED, &CMarkdownTextCtrl::OnDpiChanged, this);
    return true;
}

// The measurer is reset so that nothing measured with the previous fonts carries over.
void CMarkdownTextCtrl::CreateFonts() {
    fonts_ = CreateMarkdownFonts(dpi_);
    measurer_.Reset();
}

// The body line height is the regular font's height plus its external leading, for example 15 + 2
// = 17. Zero means it has not been measured yet.
void CMarkdownTextCtrl::MeasureLineHeight() {
    wxClientDC dc(this);
    measurer_.Attach(&dc, &fonts_);
    const FontMetrics metrics = measurer_.Metrics(MarkdownFont::Regular);
    measurer_.Attach(nullptr, nullptr);
    bodyLineHeight_ = metrics.height + metrics.externalLeading;
}

// Falls back to the bar's best width (at least 1) when the desktop gives no metric, and to 16
// before the bar exists.
int CMarkdownTextCtrl::ScrollBarWidth() const {
    const int metric = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    if (metric > 0) return metric;
    return scrollBar_ != nullptr ? std::max(1, scrollBar_->GetBestSize().x) : 16;
}

// These are all the values the layout depends on, so a change to any of them needs MarkOutOfDate.
MarkdownLayoutInput CMarkdownTextCtrl::LayoutInput() const {
    MarkdownLayoutInput input;
    input.clientWidth = GetClientSize().x;
    input.scrollBarWidth = ScrollBarWidth();
    input.margins = margins_;
    input.dpi = dpi_;
    input.bodyLineHeight = bodyLineHeight_;
    return input;
}

void CMarkdownTextCtrl::RunLayout(wxDC& dc) {
    measurer_.Attach(&dc, &fonts_);
    layout_ = LayOutMarkdown(markdown_, LayoutInput(), measurer_);
    measurer_.Attach(nullptr, nullptr);
    layoutOutOfDate_ = false;
}

// Does nothing until the layout is marked out of date or before the native window exists. The
// scroll bar follows because the total height may have changed.
void CMarkdownTextCtrl::RecalcLayout() {
    if (!layoutOutOfDate_ || GetHandle() == nullptr) return;
    if (bodyLineHeight_ == 0) MeasureLineHeight();
    wxClientDC dc(this);
    RunLayout(dc);
    UpdateScrollBar();
}

// When the content fits, the bar hides and the view returns to the top. Otherwise scroll_ is
// clamped: with a total of 1000 and a client height of 300 it stays in 0..700, and thumb and page
// both equal the client height.
void CMarkdownTextCtrl::UpdateScrollBar() {
    if (scrollBar_ == nullptr) return;
    const int clientHeight = GetClientSize().y;
    if (layout_.totalHeight <= clientHeight) {
        scrollBar_->Hide();
        scroll_ = 0;
        return;
    }
    scroll_ = std::clamp(scroll_, 0, layout_.totalHeight - clientHeight);
    scrollBar_->SetScrollbar(scroll_, clientHeight, layout_.totalHeight, clientHeight, true);
    scrollBar_->Show();
}

// The selection holds line and column positions into the old layout, so it cannot survive a
// relayout.
void CMarkdownTextCtrl::MarkOutOfDate() {
    layoutOutOfDate_ = true;
    ClearSelection();
}

// Starts again at the top. The layout itself waits for the next RecalcLayout.
void CMarkdownTextCtrl::SetMarkdown(const std::wstring& markdown) {
    markdown_ = markdown;
    scroll_ = 0;
    MarkOutOfDate();
    Refresh(false);
}

void CMarkdownTextCtrl::SetTextColor(const wxColour& colour) {
    textColour_ = colour;
    Refresh(false);
}

void CMarkdownTextCtrl::SetBackgroundColor(const wxColour& colour) {
    backgroundColour_ = colour;
    Refresh(false);
}

// Margins are kept in DIPs and converted with Dip where they are used.
void CMarkdownTextCtrl::SetMargins(int left, int top, int right, int bottom) {
    margins_ = {left, top, right, bottom};
    MarkOutOfDate();
    Refresh(false);
}

// Clamps to 0..total minus client height, so callers may pass the total height to mean the end.
// Nothing happens if the position is unchanged. This uses the current layout_ without
// recalculating it.
void CMarkdownTextCtrl::ScrollTo(int y) {
    const int most = std::max(0, layout_.totalHeight - GetClientSize().y);
    y = std::clamp(y, 0, most);
    if (y == scroll_) return;
    scroll_ = y;
    if (scrollBar_ != nullptr) scrollBar_->SetThumbPosition(y);
    Refresh();
}

// The client area minus the margins and the scroll bar width; the bar width is taken off even
// while the bar is hidden. Right and bottom never fall below left and top, and the -1 turns the
// exclusive corner into wxRect's inclusive one.
wxRect CMarkdownTextCtrl::ContentRect() const {
    const wxSize client = GetClientSize();
    const int left = LeftMargin();
    const int top = TopMargin();
    const int right = std::max(client.x - ScrollBarWidth() - Dip(margins_.right), left);
    const int bottom = std::max(client.y - Dip(margins_.bottom), top);
    return wxRect(wxPoint(left, top), wxPoint(right - 1, bottom - 1));
}

// Uses 16 DIP until the line height has been measured.
int CMarkdownTextCtrl::LineStep() const { return bodyLineHeight_ >= 1 ? bodyLineHeight_ : Dip(16); }

// Turns the window's y into a document y. For example, point y 50, scroll 200 and top margin 8
// give 242. The left margin is passed separately from x.
TextPosition CMarkdownTextCtrl::HitTestPosition(const wxPoint& point) {
    RecalcLayout();
    wxClientDC dc(this);
    measurer_.Attach(&dc, &fonts_);
    const TextPosition hit =
        HitTestMarkdown(layout_, point.x, scroll_ - TopMargin() + point.y, LeftMargin(), dpi_, measurer_);
    measurer_.Attach(nullptr, nullptr);
    return hit;
}

void CMarkdownTextCtrl::ClearSelection() {
    const bool had = selection_.Exists();
    selection_.Clear();
    if (had) Refresh(false);
}

// The anchor goes to the start of the first line and the caret to the end of the last line's plain
// text. An empty layout leaves the selection unchanged.
void CMarkdownTextCtrl::SelectAll() {
    RecalcLayout();
    if (layout_.lines.empty()) return;
    const int last = static_cast<int>(layout_.lines.size()) - 1;
    selection_.anchor = {0, 0};
    selection_.caret = {last, static_cast<int>(layout_.lines[static_cast<std::size_t>(last)].plainText.size())};
    Refresh(false);
}

std::wstring CMarkdownTextCtrl::GetSelectedText() const { return SelectedMarkdownText(layout_.lines, selection_); }

bool CMarkdownTextCtrl::CopySelection() {
    // Without the marks that keep a name's direction: a pasted name names the file.
    const std::wstring text = WithoutIsolates(GetSelectedText());
    if (text.empty()) return false;
    // Text on this desktop's clipboard ends its lines with a bare line feed.
    std::wstring plain;
    // Collapses each CR LF pair to LF, so "a\r\nb" becomes "a\nb". A lone CR is kept.
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) plain += text[i];
    // Returns false for an empty selection, a clipboard that will not open, or data it refused.
    if (!wxTheClipboard->Open()) return false;
    const bool placed = wxTheClipboard->SetData(new wxTextDataObject(wxString(plain)));
    wxTheClipboard->Close();
    return placed;
}

// Copy is greyed out without a selection. The shortcuts in the labels are only shown there;
// OnKeyDown handles the keys.
std::unique_ptr<wxMenu> CMarkdownTextCtrl::BuildContextMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kMenuCopy, "&Copy\tCtrl+C");
    menu->Enable(kMenuCopy, selection_.Exists());
    menu->AppendSeparator();
    menu->Append(kMenuSelectAll, "Select &All\tCtrl+A");
    return menu;
}

// Line steps move by the body line height and page steps by the client height. Bottom passes the
// total height for ScrollTo to clamp, and thumb tracking or release takes the bar's own position.
void CMarkdownTextCtrl::OnScroll(wxScrollEvent& event) {
    const wxEventType type = event.GetEventType();
    int target = scroll_;
    if (type == wxEVT_SCROLL_LINEUP)
        target -= bodyLineHeight_;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        target += bodyLineHeight_;
    else if (type == wxEVT_SCROLL_PAGEUP)
        target -= GetClientSize().y;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        target += GetClientSize().y;
    else if (type == wxEVT_SCROLL_TOP)
        target = 0;
    else if (type == wxEVT_SCROLL_BOTTOM)
        target = layout_.totalHeight;
    else
        target = event.GetPosition();
    ScrollTo(target);
}

void CMarkdownTextCtrl::OnMouseWheel(wxMouseEvent& event) {
    // Ignored for horizontal wheels or when everything fits.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || layout_.totalHeight <= GetClientSize().y) return;
    const int delta = event.GetWheelRotation();
    // Partial deltas from fine-grained wheels accumulate, and a change of direction throws the
    // leftover away. With 40 per event and 120 per notch, the third event scrolls three lines up.
    if ((delta > 0 && wheelRemainder_ < 0) || (delta < 0 && wheelRemainder_ > 0)) wheelRemainder_ = 0;
    wheelRemainder_ += delta;
    const int perNotch = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int notches = wheelRemainder_ / perNotch;
    if (notches == 0) return;
    wheelRemainder_ -= notches * perNotch;
    ScrollBy(-(notches * bodyLineHeight_ * 3));
}

// The scroll bar is placed again, and the layout is invalidated because the wrap width has
// changed; this also clears the selection.
void CMarkdownTextCtrl::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize client = GetClientSize();
    if (scrollBar_ != nullptr) {
        const int barWidth = ScrollBarWidth();
        scrollBar_->SetSize(client.x - barWidth, 0, barWidth, client.y);
    }
    MarkOutOfDate();
    Refresh();
}

// Fonts and line height are rebuilt at once for the new DPI instead of waiting for the lazy
// measure.
void CMarkdownTextCtrl::OnDpiChanged(wxDPIChangedEvent& event) {
    event.Skip();
    dpi_ = WindowDpi(this);
    CreateFonts();
    MeasureLineHeight();
    MarkOutOfDate();
    Refresh();
}

// Double clicks are detected here from the desktop's time and a box centred on the previous click.
// A 4×4 box allows 2 pixels each way. Every click is recorded, so a quick third click counts
// again.
bool CMarkdownTextCtrl::IsDoubleClick(const wxPoint& point) {
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(MetricOr(wxSYS_DCLICK_MSEC, this, kDefaultDoubleClickMilliseconds));
    const int width = MetricOr(wxSYS_DCLICK_X, this, kDefaultDoubleClickDistance);
    const int height = MetricOr(wxSYS_DCLICK_Y, this, kDefaultDoubleClickDistance);
    const bool twice = now - lastClickTime_ <= limit && std::abs(point.x - lastClickPoint_.x) <= width / 2 &&
                       std::abs(point.y - lastClickPoint_.y) <= height / 2;
    lastClickTime_ = now;
    lastClickPoint_ = point;
    return twice;
}

void CMarkdownTextCtrl::SelectWordAt(const wxPoint& point) {
    const MarkdownSelection word = WordSelectionAt(layout_.lines, HitTestPosition(point));
    if (!word.Exists()) return;
    selection_ = word;
    Refresh(false);
}

// Takes focus so keys arrive. A double click selects a word and starts no drag. Otherwise the
// selection collapses at the hit point and the mouse is captured, so motion outside the window
// still arrives.
void CMarkdownTextCtrl::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    RecalcLayout();
    const wxPoint point = event.GetPosition();
    if (IsDoubleClick(point)) {
        SelectWordAt(point);
        return;
    }
    const bool had = selection_.Exists();
    const TextPosition hit = HitTestPosition(point);
    selection_.anchor = selection_.caret = hit;
    dragging_ = true;
    lastMousePoint_ = point;
    if (!HasCapture()) CaptureMouse();
    // A collapsed selection shows nothing new, so a redraw is needed only to erase an earlier one.
    if (had) Refresh(false);
}

void CMarkdownTextCtrl::OnMotion(wxMouseEvent& event) {
    if (!dragging_) return;
    // A button released without a left-up event reaching this window ends the drag here.
    if (!event.LeftIsDown()) {
        EndDrag();
        return;
    }
    lastMousePoint_ = event.GetPosition();
    const wxRect content = ContentRect();
    const bool outside = lastMousePoint_.y < content.GetTop() || lastMousePoint_.y > content.GetBottom();
    // Auto-scroll runs only while there is something to scroll and the pointer is above or below
    // the content rect.
    if (layout_.totalHeight > GetClientSize().y && outside) {
        if (!autoScrollTimer_.IsRunning()) autoScrollTimer_.Start(kAutoScrollMilliseconds);
    } else {
        autoScrollTimer_.Stop();
    }
    const TextPosition hit = HitTestPosition(lastMousePoint_);
    if (hit != selection_.caret) {
        selection_.caret = hit;
        Refresh(false);
    }
}

void CMarkdownTextCtrl::EndDrag() {
    autoScrollTimer_.Stop();
    dragging_ = false;
    if (HasCapture()) ReleaseMouse();
}

void CMarkdownTextCtrl::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    EndDrag();
}

// A native double-click event also selects the word, alongside the check in OnLeftDown.
void CMarkdownTextCtrl::OnDoubleClick(wxMouseEvent& event) { SelectWordAt(event.GetPosition()); }

// The capture is already gone, so the drag ends without releasing it.
void CMarkdownTextCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) {
    autoScrollTimer_.Stop();
    dragging_ = false;
}

void CMarkdownTextCtrl::OnCaptureChanged(wxMouseCaptureChangedEvent&) {
    // A change that leaves the capture with this window keeps the drag going.
    if (GetCapture() == this) return;
    autoScrollTimer_.Stop();
    dragging_ = false;
}

// The step grows with how far the pointer is beyond the content edge, between half a line and
// three lines. With a 16-pixel line, 5 px above gives 8 up and 100 px below gives 48 down. The
// timer stops once the pointer is back inside or the scroll has reached its end.
void CMarkdownTextCtrl::OnTimer(wxTimerEvent&) {
    if (!dragging_ || layout_.totalHeight <= GetClientSize().y) {
        autoScrollTimer_.Stop();
        return;
    }
    const wxRect content = ContentRect();
    int distance = 0;
    if (lastMousePoint_.y < content.GetTop())
        distance = lastMousePoint_.y - content.GetTop();
    else if (lastMousePoint_.y > content.GetBottom())
        distance = lastMousePoint_.y - content.GetBottom();
    if (distance == 0) {
        autoScrollTimer_.Stop();
        return;
    }
    const int line = LineStep();
    const int step = std::min(std::max(std::abs(distance), line / 2), 3 * line);
    const int before = scroll_;
    ScrollBy(distance < 0 ? -step : step);
    if (scroll_ == before) {
        autoScrollTimer_.Stop();
        return;
    }
    // The caret follows the text now under the stationary pointer.
    selection_.caret = HitTestPosition(lastMousePoint_);
    Refresh(false);
}

void CMarkdownTextCtrl::OnContextMenu(wxContextMenuEvent& event) {
    RecalcLayout();
    wxPoint point = event.GetPosition();
    // A menu opened from the keyboard has no position, so it appears at the centre of the client
    // area.
    point = point == wxDefaultPosition ? wxPoint(GetClientSize().x / 2, GetClientSize().y / 2) : ScreenToClient(point);
    const std::unique_ptr<wxMenu> menu = BuildContextMenu();
    const int choice = GetPopupMenuSelectionFromUser(*menu, point);
    if (choice == kMenuCopy)
        CopySelection();
    else if (choice == kMenuSelectAll)
        SelectAll();
}

void CMarkdownTextCtrl::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // RawControlDown also catches the physical Control key where ControlDown reports Command.
    if (event.ControlDown() || event.RawControlDown()) {
        if (key == 'C' || key == WXK_INSERT) {
            CopySelection();
            return;
        }
        if (key == 'A') {
            SelectAll();
            return;
        }
    }
    // The viewer takes every key so that the arrows reach it; Tab still
    // moves on through the dialog.
    if (key == WXK_TAB && !event.ControlDown()) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    // When the content fits, navigation keys are passed on unhandled.
    const int clientHeight = GetClientSize().y;
    if (layout_.totalHeight <= clientHeight) {
        event.Skip();
        return;
    }
    // The fallback here is 16 pixels, not DIPs. A page keeps one line of overlap, at least one
    // line: a client height of 300 and a line of 20 give 280.
    const int line = bodyLineHeight_ >= 1 ? bodyLineHeight_ : 16;
    const int page = std::max(line, clientHeight - line);
    switch (key) {
        case WXK_PAGEUP:
            ScrollBy(-page);
            break;
        case WXK_PAGEDOWN:
            ScrollBy(page);
            break;
        case WXK_HOME:
            ScrollTo(0);
            break;
        case WXK_END:
            ScrollTo(layout_.totalHeight);
            break;
        case WXK_UP:
            ScrollBy(-line);
            break;
        case WXK_DOWN:
            ScrollBy(line);
            break;
        default:
            event.Skip();
            break;
    }
}

}  // namespace ridgeforge
