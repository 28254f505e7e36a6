/*
 * Helpers for dialogs laid out in dialog units: rectangles turned into the window's pixels, a font
 * that is made smaller until a dialog's design size fits the monitor's work area, and static texts
 * that wrap at their width. The growing variant attaches a GrownHeight record to the control the
 * first time it is used. Later calls measure their change against that record, so repeated texts
 * grow or shrink the control and its window back and forth without drifting. ShiftBelow moves or
 * stretches the siblings and resizes the parent by the same amount.
 */
#include "ui/dialogs/DialogUnits.h"

#include <wx/clntdata.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>

#include "ui/framework/WindowPlacement.h"

namespace ridgeforge {

wxRect DialogRect(const wxWindow& window, int x, int y, int width, int height) {
    // Origin and size both go through the window's own font conversion, so the rectangle follows
    // the window's font.
    const wxPoint origin = window.ConvertDialogToPixels(wxPoint(x, y));
    const wxSize size = window.ConvertDialogToPixels(wxSize(width, height));
    return wxRect(origin, size);
}

void FitDialogUnitsToDisplay(wxWindow& dialog, int width, int height) {
    const wxRect area = ui::WorkAreaOf(dialog.GetParent());
    // The frame is not known before the dialog is shown: a title bar and
    // borders take about two lines of the desktop's text.
    const int frame = 2 * dialog.GetCharHeight();
    // With a character height of 16 the frame allowance is 32, leaving the work area's width minus
    // 16 and its height minus 32 for the dialog units.
    const wxSize room(area.width - frame / 2, area.height - frame);
    wxFont font = dialog.GetFont();
    // Without a valid font or with no room left at all the font is left as it is.
    if (!font.IsOk() || room.x <= 0 || room.y <= 0) return;
    // A 10 pt font is never taken below 6 pt.
    const double least = font.GetFractionalPointSize() * kLeastFontShare;
    // The letters' size does not follow the point size exactly, so a few
    // steps close in on it.
    for (int step = 0; step < 8; ++step) {
        const wxSize need = dialog.ConvertDialogToPixels(wxSize(width, height));
        if (need.x <= room.x && need.y <= room.y) return;
        // E.g. need 700x900 pixels in a room of 1000x800: share = min(1.43, 0.889) = 0.889, so a
        // 10 pt font becomes 8.89 pt. The 0.97 cap makes each step at least 3 % smaller even when
        // the share is close to 1.
        const double share = std::min(static_cast<double>(room.x) / need.x, static_cast<double>(room.y) / need.y);
        const double points = std::max(least, font.GetFractionalPointSize() * std::min(share, 0.97));
        // Once the floor is reached the size can no longer shrink, so the loop stops; after eight
        // steps it stops anyway, even if the dialog still does not fit.
        if (points >= font.GetFractionalPointSize()) return;
        font.SetFractionalPointSize(points);
        dialog.SetFont(font);
    }
}

void SetWrappedText(wxStaticText& control, const wxString& text) {
    const wxSize size = control.GetSize();
    control.SetLabel(text);
    control.Wrap(size.x);
    // Setting the label can resize the control, so the size taken before is put back after
    // wrapping.
    control.SetSize(size);
}

namespace {

// The height the control was made with, and how far it has grown since.
struct GrownHeight : wxClientData {
    // `designHeight` is the control's height at the first call; `grown` is the total it has grown
    // since, which is negative when it has shrunk back.
    explicit GrownHeight(int design) : designHeight(design) {}
    int designHeight = 0;
    int grown = 0;
};

// Siblings whose top lies at or below the control's old bottom move by `delta`; those that start
// at or above the control's top and reach that bottom, such as an enclosing group box, are
// stretched by it. Top-level children are left alone, and the parent's client height changes by
// `delta`, which shrinks it when `delta` is negative.
void ShiftBelow(wxWindow& parent, const wxWindow& control, int designBottom, int delta) {
    const int top = control.GetPosition().y;
    for (wxWindow* sibling : parent.GetChildren()) {
        if (sibling == &control || sibling->IsTopLevel()) continue;
        const wxRect rect = sibling->GetRect();
        if (rect.y >= designBottom) {
            sibling->Move(rect.x, rect.y + delta);
        } else if (rect.y <= top && rect.GetBottom() >= designBottom) {
            sibling->SetSize(rect.width, rect.height + delta);
        }
    }
    const wxSize client = parent.GetClientSize();
    parent.SetClientSize(client.x, client.y + delta);
}

}  // namespace

void SetGrowingWrappedText(wxStaticText& control, const wxString& text) {
    auto* grown = static_cast<GrownHeight*>(control.GetClientObject());
    // The record is made once per control; the window takes ownership of its client object.
    if (grown == nullptr) {
        grown = new GrownHeight(control.GetSize().y);
        control.SetClientObject(grown);
    }
    const int width = control.GetSize().x;
    control.SetLabel(text);
    control.Wrap(width);
    wxClientDC dc(&control);
    dc.SetFont(control.GetFont());
    // The control is never made smaller than its design height.
    const int needed = std::max(grown->designHeight, dc.GetMultiLineTextExtent(control.GetLabel()).y);
    // E.g. design 20, grown 10 (the control is 30 high), new text needs 20: delta = 20 - 20 - 10 =
    // -10, so the control and everything below it move back up.
    const int delta = needed - grown->designHeight - grown->grown;
    control.SetSize(width, needed);
    if (delta == 0 || control.GetParent() == nullptr) return;
    // The control's bottom as it stood before this call, which is where the siblings that lie
    // below it begin.
    const int designBottom = control.GetPosition().y + grown->designHeight + grown->grown;
    grown->grown += delta;
    ShiftBelow(*control.GetParent(), control, designBottom, delta);
}

wxString UnwrappedLabel(const wxWindow& control) {
    wxString text = control.GetLabel();
    // E.g. "Close\ngaps" becomes "Close gaps"; line breaks that were in the text from the start
    // become spaces too.
    text.Replace("\n", " ");
    return text;
}

}  // namespace ridgeforge
