// A dialog laid out in dialog units fits the screen whatever the desktop's
// font: a template too large for the monitor's work area makes the dialog's
// font smaller, just as far as needed and no further than the least share.
#include "ui/dialogs/DialogUnits.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/stattext.h>

#include "tests/support/ui/DialogFixture.h"
#include "ui/framework/WindowPlacement.h"

namespace ridgeforge {
namespace {

using DialogUnitsTest = testing::DialogTest;

// Whether `units` and a frame of two lines fit the monitor's work area at the
// dialog's present font.
bool Fits(const wxDialog& dialog, wxSize units) {
    const wxRect area = ui::WorkAreaOf(dialog.GetParent());
    const wxSize need = dialog.ConvertDialogToPixels(units);
    return need.x <= area.width && need.y + 2 * dialog.GetCharHeight() <= area.height;
}

double Points(const wxDialog& dialog) { return dialog.GetFont().GetFractionalPointSize(); }

void SetPoints(wxDialog& dialog, double points) {
    wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    font.SetFractionalPointSize(points);
    dialog.SetFont(font);
}

TEST_F(DialogUnitsTest, ATemplateLargerThanTheScreenShrinksTheFontJustEnough) {
    wxDialog dialog(owner_, wxID_ANY, "fit");
    const wxRect area = ui::WorkAreaOf(owner_);
    ASSERT_GT(area.height, 300);

    // Too tall at 20 points: the font goes down until it fits, but not far
    // below what fits (a tenth larger would not).
    SetPoints(dialog, 20.0);
    const wxSize tall(300, 8 * area.height / dialog.ConvertDialogToPixels(wxSize(4, 8)).y * 13 / 10);
    ASSERT_FALSE(Fits(dialog, tall));
    FitDialogUnitsToDisplay(dialog, tall.x, tall.y);
    const double shrunk = Points(dialog);
    EXPECT_LT(shrunk, 20.0);
    EXPECT_GE(shrunk, 20.0 * kLeastFontShare);
    EXPECT_TRUE(Fits(dialog, tall)) << shrunk;
    SetPoints(dialog, shrunk * 1.1);
    EXPECT_FALSE(Fits(dialog, tall)) << shrunk;

    // Too wide, not too tall: the width decides.
    SetPoints(dialog, 12.0);
    const wxSize wide(4 * area.width / dialog.ConvertDialogToPixels(wxSize(4, 8)).x * 12 / 10, 20);
    ASSERT_FALSE(Fits(dialog, wide));
    FitDialogUnitsToDisplay(dialog, wide.x, wide.y);
    EXPECT_LT(Points(dialog), 12.0);
    EXPECT_TRUE(Fits(dialog, wide)) << Points(dialog);

    // A template that fits keeps the font to the bit.
    SetPoints(dialog, 20.0);
    const wxSize small(100, 60);
    ASSERT_TRUE(Fits(dialog, small));
    FitDialogUnitsToDisplay(dialog, small.x, small.y);
    EXPECT_EQ(Points(dialog), 20.0);

    // No screen holds this one: the font stops at its least share.
    FitDialogUnitsToDisplay(dialog, 20000, 20000);
    EXPECT_DOUBLE_EQ(Points(dialog), 20.0 * kLeastFontShare);

    // The controls made afterwards take the dialog's font, so the template
    // drawn in them fits as the dialog does.
    SetPoints(dialog, 20.0);
    FitDialogUnitsToDisplay(dialog, tall.x, tall.y);
    const wxRect last = DialogRect(dialog, 0, tall.y - 10, 50, 10);
    auto* text = new wxStaticText(&dialog, wxID_ANY, "Bottom line", last.GetPosition(), last.GetSize());
    EXPECT_EQ(text->GetFont().GetFractionalPointSize(), Points(dialog));
    EXPECT_LE(text->GetRect().GetBottom(), area.height);
}

}  // namespace
}  // namespace ridgeforge
