/*
 * A modal dialog for box and sphere blending, blend sharpness, the test grid size and whole-tile
 * cylinder fitting, laid out in dialog units. Open copies blendSides, wholeTiles, sharpness and
 * testGridCells into the controls once. Ticking the blend box re-runs UpdateEnables, which greys
 * controls and rewrites the note. OK copies the controls back through TakeControls; Cancel leaves
 * those values unchanged.
 */
#include "ui/dialogs/MappingSettingsDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/app/DialogHelpPane.h"
#include "ui/dialogs/DialogUnits.h"
#include "ui/dialogs/SettingsDialogRules.h"
#include "ui/framework/DialogFloat.h"

namespace ridgeforge {

CMappingSettingsDialog::CMappingSettingsDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Mapping Settings") {
    // The fitted size counts the help pane's extra width, which Open adds later, while
    // SetClientSize below sets only the controls' 244 by 173 units.
    FitDialogUnitsToDisplay(*this, 244 + kHelpPaneAddedUnits, 173);
    // at turns a rectangle in dialog units into pixels for this dialog, so every position below
    // scales with the font.
    auto at = [this](int x, int y, int w, int h) { return DialogRect(*this, x, y, w, h); };
    auto group = [this](const wxString& label, const wxRect& r) {
        new wxStaticBox(this, wxID_ANY, label, r.GetPosition(), r.GetSize());
    };
    group("Box and sphere mapping", at(7, 7, 230, 70));
    wxRect r = at(14, 20, 200, 10);
    new wxCheckBox(this, kBlendBox, "Blend the sides at the corners", r.GetPosition(), r.GetSize());
    r = at(14, 36, 50, 10);
    new wxStaticText(this, wxID_ANY, "Sharpness", r.GetPosition(), r.GetSize());
    r = at(70, 34, 40, 13);
    new wxTextCtrl(this, kSharpnessField, wxString(), r.GetPosition(), r.GetSize());
    r = at(14, 52, 216, 20);
    // The note starts empty and is filled by UpdateEnables; wxST_NO_AUTORESIZE keeps the 216 by 20
    // box so the wrapped text stays inside it.
    new wxStaticText(this, kNote, wxString(), r.GetPosition(), r.GetSize(), wxST_NO_AUTORESIZE);
    group("Outer and inner surfaces", at(7, 82, 230, 30));
    r = at(14, 96, 50, 10);
    new wxStaticText(this, wxID_ANY, "Test grid", r.GetPosition(), r.GetSize());
    r = at(70, 94, 110, 14);
    new wxChoice(this, kGridList, r.GetPosition(), r.GetSize());
    group("Cylinder and sphere mapping", at(7, 117, 230, 28));
    r = at(14, 130, 216, 10);
    new wxCheckBox(this, kWholeTilesBox, "Whole tiles around: fit the texture so it meets itself", r.GetPosition(),
                   r.GetSize());
    r = at(133, 152, 50, 14);
    auto* ok = new wxButton(this, wxID_OK, "OK", r.GetPosition(), r.GetSize());
    ok->SetDefault();
    r = at(187, 152, 50, 14);
    new wxButton(this, wxID_CANCEL, "Cancel", r.GetPosition(), r.GetSize());
    SetClientSize(at(0, 0, 244, 173).GetSize());

    // Only the blend box changes what is enabled; the whole-tiles box needs no handler.
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnables(); }, kBlendBox);
    Bind(wxEVT_BUTTON, &CMappingSettingsDialog::OnOk, this, wxID_OK);
}

int CMappingSettingsDialog::ShowModal() {
    // Open must run before the dialog is shown so the controls hold the current values.
    Open();
    return wxDialog::ShowModal();
}

void CMappingSettingsDialog::Open() {
    // Open appends the grid entries and adds a help pane, so a second run would duplicate both.
    if (opened_) return;
    opened_ = true;
    static_cast<wxCheckBox*>(FindWindow(kBlendBox))->SetValue(blendSides);
    static_cast<wxCheckBox*>(FindWindow(kWholeTilesBox))->SetValue(wholeTiles);
    ui::SetDlgItemFloat(this, kSharpnessField, sharpness);
    auto* list = static_cast<wxChoice*>(FindWindow(kGridList));
    for (std::int32_t cells : kTestGridCells) list->Append(wxString::Format("%d cells across", cells));
    list->SetSelection(TestGridEntry(testGridCells));
    UpdateEnables();
    helpPane_ = AddDialogHelpPane(*this, LoadHelpPage(L"mapping"));
}

void CMappingSettingsDialog::UpdateEnables() {
    const bool checked = static_cast<wxCheckBox*>(FindWindow(kBlendBox))->GetValue();
    // When blendingApplies is false, the box and the sharpness field are both disabled whatever
    // the tick, and TakeControls keeps blendSides as it was.
    FindWindow(kBlendBox)->Enable(blendingApplies);
    FindWindow(kSharpnessField)->Enable(blendingApplies && checked);
    SetWrappedText(*static_cast<wxStaticText*>(FindWindow(kNote)), MappingNote(blendingApplies, checked));
}

// Reads the note back through UnwrappedLabel, the counterpart of the SetWrappedText call in
// UpdateEnables.
wxString CMappingSettingsDialog::NoteText() const { return UnwrappedLabel(*FindWindow(kNote)); }

void CMappingSettingsDialog::TakeControls() {
    if (blendingApplies) blendSides = static_cast<wxCheckBox*>(FindWindow(kBlendBox))->GetValue();
    wholeTiles = static_cast<wxCheckBox*>(FindWindow(kWholeTilesBox))->GetValue();
    // Unreadable text falls back to the current sharpness, and the result is clamped either way.
    sharpness = ClampSharpness(ui::GetDlgItemFloat(this, kSharpnessField, sharpness));
    const int entry = static_cast<wxChoice*>(FindWindow(kGridList))->GetSelection();
    // wxNOT_FOUND (-1) or an out-of-range entry leaves testGridCells unchanged.
    if (entry >= 0 && entry < static_cast<int>(kTestGridCells.size()))
        testGridCells = kTestGridCells[static_cast<std::size_t>(entry)];
}

void CMappingSettingsDialog::OnOk(wxCommandEvent&) {
    TakeControls();
    // When shown without ShowModal, only the return code is set and the dialog stays open.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

}  // namespace ridgeforge
