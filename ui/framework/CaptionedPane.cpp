/*
 * A panel with a caption strip across its top and an optional content window below it, sized from
 * design dimensions scaled to its DPI. The constructor builds two sizers: the outer one leaves a
 * one-pixel gap on the side given by `side_`, and the inner one stacks the strip above the
 * content. The constructor, SetContent and SetDpi all end in Relayout, which works out the fixed
 * size and the caption height again. The pane paints its background and the one-pixel border into
 * that gap, and the strip paints the caption text.
 */
#include "ui/framework/CaptionedPane.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

#include "ui/framework/Dpi.h"
#include "ui/framework/Fonts.h"
#include "ui/framework/Paint.h"

namespace ridgeforge::ui {

// A design width or height of zero or less leaves that direction free: ScaledSize gives -1 there,
// so the sizer decides it.
CaptionedPane::CaptionedPane(wxWindow* parent, int id, const wxString& caption, PaneSide side, int designWidth,
                             int designHeight)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE),
      caption_(caption),
      side_(side),
      designWidth_(designWidth),
      designHeight_(designHeight),
      dpi_(WindowDpi(parent)) {
    PrepareBufferedPainting(*this);
    Bind(wxEVT_PAINT, &CaptionedPane::OnPaintPane, this);
    // The caption is a child window with its own paint handler, so it can be redrawn alone.
    // SetCanFocus(false) keeps tab traversal from stopping on it.
    strip_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE);
    strip_->SetCanFocus(false);
    PrepareBufferedPainting(*strip_);
    strip_->Bind(wxEVT_PAINT, &CaptionedPane::OnPaintCaption, this);

    // The border line is left free by the sizer and painted by the pane.
    const int edge = side_ == PaneSide::Left ? wxRIGHT : side_ == PaneSide::Right ? wxLEFT : wxTOP;
    inner_ = new wxBoxSizer(wxVERTICAL);
    inner_->Add(strip_, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 lets the inner sizer fill the pane except for the one pixel on `edge`. For a
    // Left pane that is the right-hand column, which OnPaintPane fills with kPaneBorder.
    outer->Add(inner_, 1, wxEXPAND | edge, 1);
    SetSizer(outer);
    Relayout();
}

void CaptionedPane::SetContent(wxWindow* content) {
    // Without this check, setting the current content again would destroy the window that is being
    // installed.
    if (content_ == content) return;
    if (content_ != nullptr) {
        inner_->Detach(content_);
        // The pane owns its content: the previous window is destroyed, not handed back.
        content_->Destroy();
    }
    content_ = content;
    if (content_ != nullptr) {
        // A window must be a child of this pane before this pane's sizer can place it.
        if (content_->GetParent() != this) content_->Reparent(this);
        inner_->Add(content_, 1, wxEXPAND);
    }
    Relayout();
}

void CaptionedPane::SetCaption(const wxString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    strip_->Refresh();
}

int CaptionedPane::CaptionHeight() const { return ScaleDip(22, dpi_); }

wxSize CaptionedPane::ScaledSize() const {
    return wxSize(designWidth_ > 0 ? ScaleDip(designWidth_, dpi_) : -1,
                  designHeight_ > 0 ? ScaleDip(designHeight_, dpi_) : -1);
}

void CaptionedPane::SetDpi(unsigned dpi) {
    // A DPI of zero is taken as 96, so ScaleDip never gets zero.
    dpi_ = dpi == 0 ? 96 : dpi;
    Relayout();
    // The parent lays out again so that siblings make room for the pane's new fixed size.
    if (GetParent() != nullptr) GetParent()->Layout();
}

void CaptionedPane::Relayout() {
    const wxSize fixed = ScaledSize();
    SetMinSize(fixed);
    // Only the fixed directions change. A free direction keeps the size the pane has now.
    SetSize(wxSize(fixed.x > 0 ? fixed.x : GetSize().x, fixed.y > 0 ? fixed.y : GetSize().y));
    strip_->SetMinSize(wxSize(-1, CaptionHeight()));
    Layout();
    strip_->Refresh();
    Refresh();
}

void CaptionedPane::OnPaintPane(wxPaintEvent&) {
    BufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    FillRectExact(dc, wxRect(size), GetBackgroundColour());
    switch (side_) {
        case PaneSide::Left:
            // The border is the last column: a pane 200 pixels wide paints x = 199.
            FillRectExact(dc, wxRect(size.x - 1, 0, 1, size.y), kPaneBorder);
            break;
        case PaneSide::Right:
            FillRectExact(dc, wxRect(0, 0, 1, size.y), kPaneBorder);
            break;
        case PaneSide::Bottom:
            FillRectExact(dc, wxRect(0, 0, size.x, 1), kPaneBorder);
            break;
    }
}

void CaptionedPane::OnPaintCaption(wxPaintEvent&) {
    BufferedPaintDC dc(strip_);
    const wxSize size = strip_->GetClientSize();
    FillRectExact(dc, wxRect(size), kCaptionBackground);
    dc.SetFont(GetUiFont(Normal, dpi_));
    dc.SetTextForeground(kCaptionText);
    const int margin = ScaleDip(6, dpi_);
    // The text is inset by `margin` on both sides, so its width is size.x - 2 * margin.
    DrawEllipsisText(dc, caption_, wxRect(margin, 0, size.x - 2 * margin, size.y));
}

}  // namespace ridgeforge::ui
