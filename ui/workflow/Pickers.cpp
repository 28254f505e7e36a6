/*
 * Implements the three texture pickers and the helpers they share. Each picker is made by
 * CreatePickerWindow as a borderless window that cannot take the focus and paints through a
 * buffered DC. The two scrolling pickers keep their offset in pixels in `scroll_` and send it to
 * the native bar with SetVerticalScroll. UpdateScroll re-clamps the offset after the size, content
 * or dpi changes, and ScrollTo clamps whatever the user asks for. Mouse presses and scroll events
 * go through the PickerGeometry functions to find rows, cells and offsets, and the owner hears of
 * presses only through the stored callback.
 */
#include "ui/workflow/Pickers.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/tokenzr.h>

#include "ui/framework/Dpi.h"
#include "ui/framework/Fonts.h"
#include "ui/framework/Paint.h"
#include "ui/workflow/FlowTypes.h"

namespace ridgeforge {
namespace {

const wxColour kWhite(255, 255, 255);
// Fills the whole cell, caption included, behind items whose `user` flag is set.
const wxColour kUserCell(255, 247, 228);

// Draws an outline with a pen of default width and a transparent brush, so it leaves the inside of
// the rectangle as it was painted.
void FrameRect(wxDC& dc, const wxRect& rect, const wxColour& colour) {
    dc.SetPen(wxPen(colour));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}

void PaintTextCentred(wxDC& dc, const wxString& text, const wxRect& rect) {
    ui::DrawEllipsisText(dc, text, rect, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
}

}  // namespace

// Wraps greedily: each word joins the current line unless the joined line would be wider than
// `width`. With " " as the only delimiter the tokenizer skips empty tokens, so runs of blanks
// collapse to one. For example, if "aaa bb" fits but "aaa bb c" does not, the result is "aaa
// bb\nc". Empty text gives an empty string.
wxString WrapWords(wxDC& dc, const wxString& text, int width) {
    wxString result, line;
    wxStringTokenizer words(text, " ");
    while (words.HasMoreTokens()) {
        const wxString word = words.GetNextToken();
        const wxString candidate = line.empty() ? word : line + " " + word;
        // The `!line.empty()` test puts a first word on the line even when it is too wide by
        // itself, so no empty line is ever emitted.
        if (!line.empty() && dc.GetTextExtent(candidate).x > width) {
            result += line + "\n";
            line = word;
        } else {
            line = candidate;
        }
    }
    return result + line;
}

void DrawThumbnailPixels(wxDC& dc, const wxRect& rect, const std::vector<std::uint32_t>& pixels, int width, int height,
                         int rows) {
    if (pixels.empty() || width <= 0 || height <= 0 || rect.width <= 0 || rect.height <= 0) return;
    // With fewer pixels than width × height the function draws nothing, which keeps every read in
    // the copy loop inside the vector.
    if (pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
    // Picks how many rows to copy. For example, with height 64, `rows` of 0 or 99 copies all 64
    // rows, while `rows` of 20 copies only the top 20.
    const int n = rows >= 1 && rows <= height ? rows : height;
    wxImage image(width, n, false);
    unsigned char* rgb = image.GetData();
    // Copies each pixel into the image's packed RGB bytes and drops the alpha byte. For example,
    // 0xFF336699 becomes red 0x33, green 0x66 and blue 0x99.
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(n); ++i) {
        const std::uint32_t p = pixels[i];
        rgb[3 * i] = static_cast<unsigned char>(p >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(p >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(p);
    }
    // The image is rescaled only when its size differs from the rectangle. A partial image of `n`
    // rows is stretched over the whole rectangle height.
    if (width != rect.width || n != rect.height) image.Rescale(rect.width, rect.height, wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(image), rect.GetTopLeft());
}

void DrawCheckMark(wxDC& dc, const wxRect& square, unsigned dpi) {
    // The tick's polyline points come from CheckMarkPoints, scaled to the square's width.
    const std::vector<wxPoint> points = CheckMarkPoints(square.x, square.y, square.width);
    dc.SetPen(wxPen(kWhite, std::max(1, ui::ScaleDip(2, dpi))));
    dc.DrawLines(static_cast<int>(points.size()), points.data());
}

bool CreatePickerWindow(wxWindow& window, wxWindow* parent, int id, bool scrolls) {
    long style = wxCLIP_SIBLINGS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE;
    // wxALWAYS_SHOW_SB keeps the bar visible even when the content fits, so the client width does
    // not change as content grows or shrinks.
    if (scrolls) style |= wxVSCROLL | wxALWAYS_SHOW_SB;
    // The window starts at zero size; the owner gives it its real size when it lays out.
    if (!window.Create(parent, id, wxDefaultPosition, wxSize(0, 0), style)) return false;
    // The pickers answer the mouse only: a Tab stop in them would show no
    // focus and take no key.
    window.SetCanFocus(false);
    ui::PrepareBufferedPainting(window);
    window.SetCursor(wxCursor(wxCURSOR_ARROW));
    return true;
}

void SetVerticalScroll(wxWindow& window, int total, int page, int position) {
    // Equals `total` when `total` is 1 or more, and 1 otherwise, so the bar never gets a zero
    // range. For example, a total of 300 with a page of 120 gives range 300 and thumb 120. A
    // negative page becomes a thumb of 0.
    const int range = std::max(total - 1, 0) + 1;
    window.SetScrollbar(wxVERTICAL, position, std::max(page, 0), range, true);
}

// The handler is bound once for each of the eight event types.
void BindScrollEvents(wxWindow& window, std::function<void(wxScrollWinEvent&)> handler) {
    window.Bind(wxEVT_SCROLLWIN_LINEUP, handler);
    window.Bind(wxEVT_SCROLLWIN_LINEDOWN, handler);
    window.Bind(wxEVT_SCROLLWIN_PAGEUP, handler);
    window.Bind(wxEVT_SCROLLWIN_PAGEDOWN, handler);
    window.Bind(wxEVT_SCROLLWIN_THUMBTRACK, handler);
    window.Bind(wxEVT_SCROLLWIN_THUMBRELEASE, handler);
    window.Bind(wxEVT_SCROLLWIN_TOP, handler);
    window.Bind(wxEVT_SCROLLWIN_BOTTOM, handler);
}

ScrollCode ScrollCodeOf(const wxScrollWinEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP) return ScrollCode::LineUp;
    if (type == wxEVT_SCROLLWIN_LINEDOWN) return ScrollCode::LineDown;
    if (type == wxEVT_SCROLLWIN_PAGEUP) return ScrollCode::PageUp;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN) return ScrollCode::PageDown;
    // Track and release both map to Thumb, so the final release position is applied the same way
    // as a drag.
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) return ScrollCode::Thumb;
    if (type == wxEVT_SCROLLWIN_TOP) return ScrollCode::Top;
    if (type == wxEVT_SCROLLWIN_BOTTOM) return ScrollCode::Bottom;
    return ScrollCode::Other;
}

// ---- CSegmented

bool CSegmented::Create(wxWindow* parent, int id, unsigned dpi) {
    // A dpi of 0 becomes 96, so font and dip scaling never work from zero; every picker's Create
    // and SetDpi do the same.
    dpi_ = dpi == 0 ? 96 : dpi;
    if (!CreatePickerWindow(*this, parent, id, false)) return false;
    Bind(wxEVT_PAINT, &CSegmented::OnPaint, this);
    // A quick second click is a press like the first.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { Press(event.GetPosition()); });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) { Press(event.GetPosition()); });
    return true;
}

void CSegmented::SetItems(std::vector<wxString> items) {
    items_ = std::move(items);
    Refresh();
}

void CSegmented::SetSelected(int index) {
    selected_ = index;
    Refresh();
}

void CSegmented::SetDpi(unsigned dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    Refresh();
}

// Returns without a callback when the strip is disabled or empty, the point misses every segment,
// or the segment is already pressed, so `onChange_` fires only on a real change. SetSelected never
// calls it.
void CSegmented::Press(const wxPoint& point) {
    if (!IsEnabled() || items_.empty()) return;
    const int index = SegmentHitTest(static_cast<int>(items_.size()), GetClientSize(), point);
    if (index < 0 || index == selected_) return;
    selected_ = index;
    Refresh();
    if (onChange_) onChange_(index);
}

void CSegmented::OnPaint(wxPaintEvent&) {
    ui::BufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    ui::FillRectExact(dc, wxRect(client), flow_colours::kBackground);
    dc.SetFont(ui::GetUiFont(ui::Normal, dpi_));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const bool enabled = IsEnabled();
    const int count = static_cast<int>(items_.size());
    for (int i = 0; i < count; ++i) {
        const wxRect rect = SegmentRect(i, count, client);
        const bool pressed = i == selected_;
        // The fill is chosen from pressed and enabled: accent when pressed and enabled, selection
        // colour when pressed and disabled, white when enabled, header colour when disabled. The
        // text goes secondary when the strip is disabled.
        const wxColour fill = pressed ? (enabled ? flow_colours::kAccent : flow_colours::kSelection)
                                      : (enabled ? kWhite : flow_colours::kHeader);
        ui::FillRectExact(dc, rect, fill);
        FrameRect(dc, rect, flow_colours::kFrame);
        dc.SetTextForeground(!enabled ? flow_colours::kSecondary : (pressed ? kWhite : flow_colours::kText));
        PaintTextCentred(dc, items_[static_cast<std::size_t>(i)], rect);
    }
}

// ---- CNameList

bool CNameList::Create(wxWindow* parent, int id, unsigned dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    if (!CreatePickerWindow(*this, parent, id, true)) return false;
    Bind(wxEVT_PAINT, &CNameList::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skips the size event so default handling still runs, then re-clamps the offset, since a
        // new page height changes the largest valid offset.
        event.Skip();
        UpdateScroll();
    });
    // A quick second click is a press like the first.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { Press(event.GetPosition()); });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) { Press(event.GetPosition()); });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) { ScrollByWheel(event.GetWheelRotation()); });
    BindScrollEvents(*this, [this](wxScrollWinEvent& event) { OnScroll(event); });
    return true;
}

void CNameList::SetNames(std::vector<wxString> names) {
    names_ = std::move(names);
    // Pulls the selection back into the new list without resetting the scroll. For example,
    // selection 5 with three names becomes 2, and an empty list makes it -1.
    selected_ = std::min(selected_, static_cast<int>(names_.size()) - 1);
    UpdateScroll();
    Refresh();
}

void CNameList::SetSelection(int index) {
    if (index < -1 || index >= static_cast<int>(names_.size())) return;
    selected_ = index;
    const int height = GetClientSize().y;
    // -1 clears the selection without scrolling. Scrolling is also skipped while the client height
    // is 0, before the list has been laid out.
    if (index >= 0 && height > 0) ScrollTo(ListOffsetShowing(index, scroll_, height, dpi_));
    Refresh();
}

int CNameList::FindName(const wxString& name) const {
    const auto found = std::find(names_.begin(), names_.end(), name);
    return found == names_.end() ? -1 : static_cast<int>(found - names_.begin());
}

void CNameList::SetDpi(unsigned dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    UpdateScroll();
    Refresh();
}

void CNameList::UpdateScroll() {
    const int content = ListContentHeight(static_cast<int>(names_.size()), dpi_);
    const int height = GetClientSize().y;
    scroll_ = ClampScroll(scroll_, content, height);
    SetVerticalScroll(*this, content, height, scroll_);
}

void CNameList::ScrollTo(int offset) {
    const int wanted = ClampScroll(offset, ListContentHeight(static_cast<int>(names_.size()), dpi_), GetClientSize().y);
    // The early return skips the bar update and the repaint when clamping leaves the offset
    // unchanged, such as a wheel turn upward while already at the top.
    if (wanted == scroll_) return;
    scroll_ = wanted;
    SetScrollPos(wxVERTICAL, scroll_, true);
    Refresh();
}

void CNameList::Press(const wxPoint& point) {
    const int row = ListHitTest(GetClientSize(), scroll_, static_cast<int>(names_.size()), point, dpi_);
    if (row < 0) return;
    // SetSelection selects the row and scrolls it into view before the owner hears of it. The
    // callback fires even when the row was already selected.
    SetSelection(row);
    if (onClick_) onClick_(row);
}

// One notch of 120 moves one row; downward turns give negative deltas. For example, with 20 px
// rows a delta of -120 adds 20 and -240 adds 40. Because the product is divided afterwards, a
// delta of 60 moves half a row.
void CNameList::ScrollByWheel(int wheelDelta) { ScrollTo(scroll_ - wheelDelta * ListRowHeight(dpi_) / 120); }

void CNameList::OnScroll(wxScrollWinEvent& event) {
    const int content = ListContentHeight(static_cast<int>(names_.size()), dpi_);
    // A line step is one row height. The event's position is passed on for thumb drags.
    ScrollTo(ScrollPosition(ScrollCodeOf(event), scroll_, ListRowHeight(dpi_), GetClientSize().y, content,
                            event.GetPosition()));
}

void CNameList::OnPaint(wxPaintEvent&) {
    ui::BufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    ui::FillRectExact(dc, wxRect(client), kWhite);
    FrameRect(dc, wxRect(client), flow_colours::kFrame);
    dc.SetFont(ui::GetUiFont(ui::Small, dpi_));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(flow_colours::kText);
    for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
        const wxRect row = ListRow(i, scroll_, client, dpi_);
        // Rows entirely outside the client area are skipped. Each name is inset 4 px on both
        // sides.
        if (!row.Intersects(wxRect(client))) continue;
        if (i == selected_) ui::FillRectExact(dc, row, flow_colours::kSelection);
        ui::DrawEllipsisText(dc, names_[static_cast<std::size_t>(i)], row.Deflate(4, 0));
    }
}

// ---- CThumbnailGrid

bool CThumbnailGrid::Create(wxWindow* parent, int id, unsigned dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    if (!CreatePickerWindow(*this, parent, id, true)) return false;
    Bind(wxEVT_PAINT, &CThumbnailGrid::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        UpdateScroll();
        Refresh();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { Press(event.GetPosition(), false); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) { Press(event.GetPosition(), true); });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) { Press(event.GetPosition(), false); });
    Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& event) { Press(event.GetPosition(), true); });
    Bind(wxEVT_MOTION, &CThumbnailGrid::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CThumbnailGrid::OnLeave, this);
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) { ScrollByWheel(event.GetWheelRotation()); });
    BindScrollEvents(*this, [this](wxScrollWinEvent& event) { OnScroll(event); });
    return true;
}

void CThumbnailGrid::SetItems(std::vector<ThumbnailItem> items) {
    // The check compares keys only, in order, so new pixels or captions keep the scroll offset,
    // while any other list returns it to the top.
    const bool same = items.size() == items_.size() &&
                      std::equal(items.begin(), items.end(), items_.begin(),
                                 [](const ThumbnailItem& a, const ThumbnailItem& b) { return a.key == b.key; });
    items_ = std::move(items);
    if (!same) scroll_ = 0;
    // The hover index is cleared because it may now point at a different item.
    hover_ = -1;
    UpdateScroll();
    Refresh();
}

void CThumbnailGrid::SetColumns(int columns) {
    // Values below 1 become 1 column.
    columns_ = std::max(1, columns);
    UpdateScroll();
    Refresh();
}

void CThumbnailGrid::SetSelectedKey(const wxString& key) {
    selectedKey_ = key;
    Refresh();
}

void CThumbnailGrid::SetEmptyText(const wxString& text) {
    emptyText_ = text;
    Refresh();
}

void CThumbnailGrid::SetDpi(unsigned dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    UpdateScroll();
    Refresh();
}

// Built from the current client width, so cell sizes follow the window width; hit tests, scrolling
// and layout all use it.
GridGeometry CThumbnailGrid::Geometry() const { return MakeGridGeometry(GetClientSize().x, columns_, dpi_); }

int CThumbnailGrid::HitTest(const wxPoint& point) const {
    return GridHitTest(Geometry(), GetClientSize(), scroll_, static_cast<int>(items_.size()), point);
}

void CThumbnailGrid::UpdateScroll() {
    const int content = Geometry().ContentHeight(static_cast<int>(items_.size()));
    const int height = GetClientSize().y;
    scroll_ = ClampScroll(scroll_, content, height);
    SetVerticalScroll(*this, content, height, scroll_);
}

void CThumbnailGrid::ScrollTo(int offset) {
    const int wanted =
        ClampScroll(offset, Geometry().ContentHeight(static_cast<int>(items_.size())), GetClientSize().y);
    if (wanted == scroll_) return;
    scroll_ = wanted;
    SetScrollPos(wxVERTICAL, scroll_, true);
    Refresh();
}

void CThumbnailGrid::Press(const wxPoint& point, bool right) {
    const int index = HitTest(point);
    if (index >= 0 && onClick_) onClick_(index, right);
}

// One notch scrolls half a cell height. For example, with a cellHeight of 100 a delta of -120 adds
// 50.
void CThumbnailGrid::ScrollByWheel(int wheelDelta) { ScrollTo(scroll_ - wheelDelta * Geometry().cellHeight / 240); }

void CThumbnailGrid::OnScroll(wxScrollWinEvent& event) {
    const GridGeometry grid = Geometry();
    // A line step is half of the caption height plus the image height.
    ScrollTo(ScrollPosition(ScrollCodeOf(event), scroll_, (grid.captionHeight + grid.imageHeight) / 2,
                            GetClientSize().y, grid.ContentHeight(static_cast<int>(items_.size())),
                            event.GetPosition()));
}

void CThumbnailGrid::OnMotion(wxMouseEvent& event) {
    const int index = HitTest(event.GetPosition());
    // Repaints only when the item under the mouse changes, including moving into a gap, where the
    // index is -1.
    if (index != hover_) {
        hover_ = index;
        Refresh();
    }
}

void CThumbnailGrid::OnLeave(wxMouseEvent&) {
    if (hover_ < 0) return;
    hover_ = -1;
    Refresh();
}

void CThumbnailGrid::OnPaint(wxPaintEvent&) {
    ui::BufferedPaintDC dc(this);
    PaintGrid(dc, GetClientSize());
}

void CThumbnailGrid::PaintGrid(wxDC& dc, const wxSize& client) {
    const wxRect area(client);
    ui::FillRectExact(dc, area, kWhite);
    FrameRect(dc, area, flow_colours::kFrame);
    dc.SetFont(ui::GetUiFont(ui::Small, dpi_));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // With no items, the empty text is wrapped to fit inside an 8 dip margin and drawn at the top,
    // centred across.
    if (items_.empty()) {
        const wxRect inner = wxRect(area).Deflate(ui::ScaleDip(8, dpi_));
        dc.SetTextForeground(flow_colours::kSecondary);
        dc.DrawLabel(WrapWords(dc, emptyText_, inner.width), inner, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
        return;
    }
    const GridGeometry grid = MakeGridGeometry(client.x, columns_, dpi_);
    const int frame = std::max(1, ui::ScaleDip(2, dpi_));
    const int badge = ui::ScaleDip(14, dpi_);
    const int inset = ui::ScaleDip(2, dpi_);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const wxRect cell = grid.Cell(i, scroll_);
        // Partly visible cells are drawn; cells wholly above or below the client area are skipped.
        if (cell.GetBottom() < 0 || cell.y >= client.y) continue;
        const ThumbnailItem& item = items_[static_cast<std::size_t>(i)];
        // The selection is matched by key, so an empty selected key selects nothing.
        const bool selected = !selectedKey_.empty() && selectedKey_ == item.key;
        // The image area is the cell minus the caption strip at its bottom.
        const wxRect image(cell.x, cell.y, cell.width, cell.height - grid.captionHeight);
        if (item.user) ui::FillRectExact(dc, cell, kUserCell);
        // Pixels are drawn only when there are some and `side` is positive; otherwise the image
        // area gets the header colour. ThumbnailRows decides how many rows are drawn.
        if (!item.pixels.empty() && item.side > 0)
            DrawThumbnailPixels(dc, image, item.pixels, item.side, item.side,
                                ThumbnailRows(image.GetSize(), item.side));
        else
            ui::FillRectExact(dc, image, flow_colours::kHeader);
        dc.SetTextForeground(flow_colours::kText);
        PaintTextCentred(dc, item.caption,
                         wxRect(cell.x + inset, image.GetBottom() + 1, cell.width - 2 * inset, grid.captionHeight));
        if (selected || i == hover_) {
            const wxColour colour = selected ? flow_colours::kAccent : flow_colours::kSelection;
            // The frame is drawn as nested 1-pixel outlines, `frame` of them, at least 1, for
            // example 2 at 96 dpi. When an item is both selected and hovered, the selected colour
            // wins.
            for (int k = 0; k < frame; ++k) FrameRect(dc, wxRect(cell).Deflate(k), colour);
        }
        if (selected) {
            // The 14 dip tick badge sits in the cell's top-right corner, inside the frame.
            const wxRect square(cell.GetRight() + 1 - badge - frame, cell.y + frame, badge, badge);
            ui::FillRectExact(dc, square, flow_colours::kAccent);
            DrawCheckMark(dc, square, dpi_);
        }
    }
}

}  // namespace ridgeforge
