/*
 * An editor that changes a procedural texture's parameters in place. It uses up to kRows reusable
 * rows, each holding a label, a numeric field with a slider, a choice and a check box, with only
 * the controls that match the parameter's kind shown. Open fills the rows, the tile choice, the
 * preview and the preset list once. Each edit writes into texture_ through ReadControls or
 * OnSliderMoved and then redraws the preview. Presets are loaded, saved and deleted under roots_,
 * and the owner-drawn preset combo box calls back into DrawPresetItem to paint each entry.
 * askYesNo and askPresetName are stored callables that default to a message box and a name dialog.
 */
#include "ui/dialogs/ProceduralTextureDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/odcombo.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "platform/SafeWrite.h"
#include "ui/app/DialogHelpPane.h"
#include "ui/dialogs/DialogUnits.h"
#include "ui/dialogs/ParameterRows.h"
#include "ui/dialogs/PresetNameDialog.h"
#include "ui/dialogs/PreviewPicture.h"
#include "ui/framework/DialogFloat.h"
#include "ui/framework/Dpi.h"
#include "ui/framework/Paint.h"
#include "text/TextCase.h"
#include "text/Utf8.h"
#include "textures/Presets.h"

namespace ridgeforge {

using mesh::procedural::ParameterDefinition;
using mesh::procedural::ParameterKind;

// The preset list: "Select Preset" as item 0, then the dialog's items with
// their thumbnails, factory-only ones on cream, and a line above the first
// of the user's own presets.
class CPresetComboBox : public wxOwnerDrawnComboBox {
public:
    // The combo box is read-only and starts empty; FillPresetList supplies its items.
    CPresetComboBox(CProceduralTextureDialog& dialog, const wxRect& rect)
        : wxOwnerDrawnComboBox(&dialog, CProceduralTextureDialog::kPresetList, wxString(), rect.GetPosition(),
                               rect.GetSize(), 0, nullptr, wxCB_READONLY),
          dialog_(dialog) {}

protected:
    // Every item has the same height, scaled for the window's DPI, so thumbnails fit each row.
    wxCoord OnMeasureItem(size_t) const override {
        return ui::ScaleDip(CProceduralTextureDialog::kPresetItemHeight, this);
    }
    // The whole item is drawn with its text, so the background is part of it.
    void OnDrawBackground(wxDC&, const wxRect&, int, int) const override {}
    // The dialog owns presets_, so drawing is left to it.
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override {
        dialog_.DrawPresetItem(dc, rect, item, flags);
    }

private:
    // The combo box is a child of the dialog and is destroyed with it in the destructor, so this
    // reference outlives every draw call.
    CProceduralTextureDialog& dialog_;
};

namespace {

// Looks a child up by id and casts it without checking; the caller must pass an id that belongs to
// a control of that type.
template <class Control>
Control* Child(const wxWindow* parent, int id) {
    return static_cast<Control*>(parent->FindWindow(id));
}

}  // namespace

// tileCount is clamped to 1..3, so 0 becomes 1 and 5 becomes 3. texture_ is a reference, so edits
// reach the caller's texture as they are made, before OK.
CProceduralTextureDialog::CProceduralTextureDialog(wxWindow* parent, mesh::procedural::ProceduralTexture& texture,
                                                   int tileCount, std::vector<LibraryRoot> roots)
    : wxDialog(parent, wxID_ANY, "Procedural Texture"),
      texture_(texture),
      tileCount_(std::clamp(tileCount, 1, 3)),
      roots_(std::move(roots)) {
    askYesNo = [this](const wxString& title, const wxString& text) {
        return wxMessageBox(text, title, wxYES_NO | wxICON_QUESTION, this) == wxYES;
    };
    askPresetName = [this](const wxString& initial) -> std::optional<wxString> {
        CPresetNameDialog dialog(this);
        dialog.name = initial;
        // A cancelled name dialog gives nullopt, and OnSavePreset then stops.
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.name;
    };
    // Only the empty controls are built here; Open fills them.
    CreateControls();
}

CProceduralTextureDialog::~CProceduralTextureDialog() {
    // The controls go first, while what their handlers use still exists; a
    // field losing the focus on the way out changes nothing.
    closing_ = true;
    DestroyChildren();
}

void CProceduralTextureDialog::CreateControls() {
    // 380 by 340 units for the controls, plus the width the help pane adds in Open.
    FitDialogUnitsToDisplay(*this, 380 + kHelpPaneAddedUnits, 340);
    auto at = [this](int x, int y, int w, int h) { return DialogRect(*this, x, y, w, h); };
    auto text = [this](int id, const wxString& label, const wxRect& rect) {
        return new wxStaticText(this, id, label, rect.GetPosition(), rect.GetSize(), wxST_NO_AUTORESIZE);
    };
    // The bold title line gets the texture's name in Open.
    text(kTitleLine, wxString(), at(8, 6, 170, 10))->SetFont(GetFont().Bold());
    preview_ = new CPreviewPicture(this, kPreview, at(8, 18, 170, 170));
    text(wxID_ANY, "Show", at(186, 8, 24, 10));
    wxRect rect = at(216, 6, 80, 14);
    new wxChoice(this, kTileChoice, rect.GetPosition(), rect.GetSize());
    text(kNote, wxString(), at(186, 24, 186, 18));
    text(wxID_ANY, "Preset", at(186, 52, 28, 10));
    // The selection field is as tall as an item, so that it shows the thumbnail too.
    rect = at(216, 44, 156, 26);
    // The height from at is replaced by the item height plus 4 pixels, scaled for DPI.
    rect.height = ui::ScaleDip(kPresetItemHeight + 4, this);
    presetList_ = new CPresetComboBox(*this, rect);
    rect = at(216, 74, 76, 14);
    new wxButton(this, kSavePreset, "Save Preset...", rect.GetPosition(), rect.GetSize());
    rect = at(296, 74, 76, 14);
    new wxButton(this, kDeletePreset, "Delete Preset", rect.GetPosition(), rect.GetSize());
    // Rows are 18 units apart, so row 0 is at y 96 and row 1 at 114. The choice overlaps the field
    // and slider, and the check box overlaps the label; BuildRows shows only the controls that
    // suit each parameter's kind.
    for (int row = 0; row < kRows; ++row) {
        const int y = 96 + 18 * row;
        text(kFirstLabel + row, wxString(), at(186, y + 2, 70, 10));
        rect = at(258, y, 32, 13);
        auto* field = new wxTextCtrl(this, kFirstField + row, wxString(), rect.GetPosition(), rect.GetSize());
        // Losing the focus commits the typed value; event.Skip lets normal focus handling
        // continue.
        field->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            if (!closing_) {
                ReadControls();
                UpdatePreview();
            }
            event.Skip();
        });
        rect = at(258, y, 114, 14);
        new wxChoice(this, kFirstCombo + row, rect.GetPosition(), rect.GetSize());
        rect = at(186, y + 1, 186, 11);
        new wxCheckBox(this, kFirstCheck + row, wxString(), rect.GetPosition(), rect.GetSize());
        rect = at(292, y, 80, 13);
        // BuildRows replaces the 0..1000 range with the parameter's own step count.
        new wxSlider(this, kFirstSlider + row, 0, 0, 1000, rect.GetPosition(), rect.GetSize(), wxSL_HORIZONTAL);
        // row is captured by value, so each slider reports its own row.
        Bind(
            wxEVT_SLIDER, [this, row](wxCommandEvent&) { OnSliderMoved(row); }, kFirstSlider + row);
    }
    rect = at(268, 318, 50, 14);
    auto* ok = new wxButton(this, wxID_OK, "OK", rect.GetPosition(), rect.GetSize());
    ok->SetDefault();
    rect = at(322, 318, 50, 14);
    new wxButton(this, wxID_CANCEL, "Cancel", rect.GetPosition(), rect.GetSize());
    SetClientSize(at(0, 0, 380, 340).GetSize());

    auto readAndRedraw = [this](wxCommandEvent&) {
        ReadControls();
        UpdatePreview();
    };
    // A single binding over an id range covers all kRows choices, and the next line does the same
    // for the check boxes.
    Bind(wxEVT_CHOICE, readAndRedraw, kFirstCombo, kFirstCombo + kRows - 1);
    Bind(wxEVT_CHECKBOX, readAndRedraw, kFirstCheck, kFirstCheck + kRows - 1);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnTileChoice(); }, kTileChoice);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnPresetChosen(); }, kPresetList);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSavePreset(); }, kSavePreset);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeletePreset(); }, kDeletePreset);
    // Cancel keeps wxDialog's default handling, which reads no controls.
    Bind(wxEVT_BUTTON, &CProceduralTextureDialog::OnOk, this, wxID_OK);
}

int CProceduralTextureDialog::ShowModal() {
    Open();
    return wxDialog::ShowModal();
}

void CProceduralTextureDialog::Open() {
    // The tile entries are appended below, so a second run would duplicate them.
    if (opened_) return;
    opened_ = true;
    const wxString name = FromUtf8(texture_.Name());
    SetTitle(name + " - Procedural Texture");
    Child<wxStaticText>(this, kTitleLine)->SetLabel(name);
    BuildRows();
    FitLabelColumn();
    auto* tiles = Child<wxChoice>(this, kTileChoice);
    tiles->Append("One tile");
    tiles->Append("2 x 2 tiles");
    tiles->Append("3 x 3 tiles");
    // A texture that is not tileable is always shown as one tile, and the choice is disabled.
    if (!texture_.tileable) tileCount_ = 1;
    tiles->SetSelection(tileCount_ - 1);
    tiles->Enable(texture_.tileable);
    UpdateControls();
    UpdatePreview();
    // An empty name selects item 0, "Select Preset".
    FillPresetList(std::string());
    // The help pane shows the general page followed by a table for this texture's parameters.
    const std::wstring help = LoadHelpPage(L"procedural", roots_) + WideFromUtf8(ParameterHelpTable(texture_));
    helpPane_ = AddDialogHelpPane(*this, help);
    CentreOnParent();
}

void CProceduralTextureDialog::FitLabelColumn() {
    // The label column is 70 dialog units wide; a label that needs more in
    // the dialog's font (a long label, a larger text scale) widens the
    // column, and the rows' controls, the buttons and the dialog move right
    // with it rather than the label being cut.
    int need = 0;
    // width ends as the last used label's width; an empty parameter list leaves both need and
    // width at 0, so the function returns below.
    int width = 0;
    for (int row = 0; row < RowCount(); ++row) {
        auto* label = Child<wxStaticText>(this, kFirstLabel + row);
        width = label->GetSize().x;
        if (label->IsShown()) need = std::max(need, label->GetTextExtent(label->GetLabel()).x);
    }
    // For example, if the labels are 105 pixels wide and the longest text needs 130, extra is 25:
    // each label grows by 25, its field, slider and choice move 25 right, and the dialog grows by
    // 25.
    const int extra = need - width;
    if (extra <= 0) return;
    auto shift = [extra](wxWindow* window) {
        if (window != nullptr) window->Move(window->GetPosition().x + extra, window->GetPosition().y);
    };
    // All kRows rows are shifted, not only the used ones, so every row stays aligned if BuildRows
    // shows a row later.
    for (int row = 0; row < kRows; ++row) {
        wxWindow* label = FindWindow(kFirstLabel + row);
        label->SetSize(label->GetSize().x + extra, label->GetSize().y);
        // Check boxes start at the label's x and keep their place.
        for (const int id : {kFirstField + row, kFirstSlider + row, kFirstCombo + row}) shift(FindWindow(id));
    }
    shift(FindWindow(wxID_OK));
    shift(FindWindow(wxID_CANCEL));
    SetClientSize(GetClientSize().x + extra, GetClientSize().y);
}

int CProceduralTextureDialog::RowCount() const {
    // Parameters beyond kRows get no row.
    return std::min(kRows, static_cast<int>(texture_.Parameters().size()));
}

void CProceduralTextureDialog::BuildRows() {
    const auto& parameters = texture_.Parameters();
    for (int row = 0; row < kRows; ++row) {
        const bool used = row < RowCount();
        // Unused rows count as Float only so that the show flags below hide everything.
        const ParameterKind kind = used ? parameters[static_cast<std::size_t>(row)].kind : ParameterKind::Float;
        auto* label = Child<wxStaticText>(this, kFirstLabel + row);
        auto* check = Child<wxCheckBox>(this, kFirstCheck + row);
        auto* combo = Child<wxChoice>(this, kFirstCombo + row);
        auto* slider = Child<wxSlider>(this, kFirstSlider + row);
        // A toggle shows its label on the check box instead.
        label->Show(used && kind != ParameterKind::Toggle);
        const bool number = kind == ParameterKind::Float || kind == ParameterKind::Integer;
        FindWindow(kFirstField + row)->Show(used && number);
        slider->Show(used && number);
        combo->Show(used && kind == ParameterKind::Choice);
        check->Show(used && kind == ParameterKind::Toggle);
        if (!used) continue;
        const ParameterDefinition& definition = parameters[static_cast<std::size_t>(row)];
        label->SetLabel(FromUtf8(definition.label));
        check->SetLabel(FromUtf8(definition.label));
        const int steps = SliderSteps(definition);
        slider->SetRange(0, steps);
        slider->SetPageSize(SliderPage(steps));
        slider->SetLineSize(1);
        // The choice is cleared first so that rebuilding the rows does not repeat entries.
        combo->Clear();
        for (const std::string& choice : definition.choices) combo->Append(FromUtf8(choice));
    }
}

void CProceduralTextureDialog::UpdateControls() {
    const auto& parameters = texture_.Parameters();
    for (int row = 0; row < RowCount(); ++row) {
        const ParameterDefinition& definition = parameters[static_cast<std::size_t>(row)];
        const float value = texture_.GetValue(definition.key);
        switch (definition.kind) {
            case ParameterKind::Choice:
                Child<wxChoice>(this, kFirstCombo + row)
                    ->SetSelection(static_cast<int>(mesh::procedural::RoundHalfAwayFromZero(value)));
                break;
            case ParameterKind::Toggle:
                // Toggles count as on from 0.5 up.
                Child<wxCheckBox>(this, kFirstCheck + row)->SetValue(value >= 0.5f);
                break;
            default:
                ui::SetDlgItemFloat(this, kFirstField + row, value);
                Child<wxSlider>(this, kFirstSlider + row)
                    ->SetValue(SliderPosition(definition, value, SliderSteps(definition)));
                break;
        }
    }
}

void CProceduralTextureDialog::ReadControls() {
    const auto& parameters = texture_.Parameters();
    for (int row = 0; row < RowCount(); ++row) {
        const ParameterDefinition& definition = parameters[static_cast<std::size_t>(row)];
        switch (definition.kind) {
            case ParameterKind::Choice: {
                const int item = Child<wxChoice>(this, kFirstCombo + row)->GetSelection();
                // With nothing selected, the stored value is kept.
                if (item != wxNOT_FOUND) texture_.SetValue(definition.key, static_cast<float>(item));
                break;
            }
            case ParameterKind::Toggle:
                texture_.SetValue(definition.key, Child<wxCheckBox>(this, kFirstCheck + row)->GetValue() ? 1.0f : 0.0f);
                break;
            default: {
                // A field shows six digits; one the user left as it was keeps
                // every digit of its value, so OK without a change changes nothing.
                const float value = texture_.GetValue(definition.key);
                const auto* field = Child<wxTextCtrl>(this, kFirstField + row);
                // Only text that differs from the formatted current value is parsed, with that
                // value as the fallback for unreadable text.
                if (field == nullptr || field->GetValue() != ui::FormatFloatField(value))
                    texture_.SetValue(definition.key, ui::GetDlgItemFloat(this, kFirstField + row, value));
                break;
            }
        }
    }
    // Shows every value again as texture_ now holds it after SetValue.
    UpdateControls();
}

void CProceduralTextureDialog::OnSliderMoved(int row) {
    // The slider's position is mapped to a value, and the field then shows the value read back
    // from texture_.
    if (row < 0 || row >= RowCount()) return;
    const ParameterDefinition& definition = texture_.Parameters()[static_cast<std::size_t>(row)];
    const int position = Child<wxSlider>(this, kFirstSlider + row)->GetValue();
    texture_.SetValue(definition.key, SliderValue(definition, position, SliderSteps(definition)));
    ui::SetDlgItemFloat(this, kFirstField + row, texture_.GetValue(definition.key));
    UpdatePreview();
}

void CProceduralTextureDialog::OnTileChoice() {
    const int item = Child<wxChoice>(this, kTileChoice)->GetSelection();
    if (item == wxNOT_FOUND) return;
    // Entries 0..2 mean 1..3 tiles across.
    tileCount_ = std::clamp(item + 1, 1, 3);
    UpdatePreview();
}

void CProceduralTextureDialog::UpdatePreview() {
    int size = 0;
    // size is set by the renderer and gives the side of the pixel square.
    std::vector<std::uint32_t> pixels = RenderProceduralPreview(texture_, tileCount_, size);
    preview_->SetPixels(std::move(pixels), size);
    // Each preview update resets the note to the tileable note, so messages must be set after this
    // call.
    SetNote(FromUtf8(TileableNote(texture_.tileable)));
}

void CProceduralTextureDialog::SetNote(const wxString& text) {
    SetWrappedText(*Child<wxStaticText>(this, kNote), text);
}

wxString CProceduralTextureDialog::Note() const { return UnwrappedLabel(*FindWindow(kNote)); }

void CProceduralTextureDialog::DrawPresetItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    // Item 0 is "Select Preset", and item n draws presets_[n - 1]; anything out of range has no
    // preset.
    const PresetItem* preset = item > 0 && static_cast<std::size_t>(item) <= presets_.size()
                                   ? &presets_[static_cast<std::size_t>(item - 1)]
                                   : nullptr;
    // The control flag marks painting of the closed field, which gets no highlight.
    const bool control = (flags & wxODCB_PAINTING_CONTROL) != 0;
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0 && !control;
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    if (selected)
        background = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    else if (preset != nullptr && preset->origin == ItemOrigin::Factory)
        background = kFactoryPresetColour;
    ui::FillRectExact(dc, rect, background);
    // A line between the factory presets and the user's own.
    const std::size_t index = static_cast<std::size_t>(item - 1);
    if (preset != nullptr && !control && index == firstUserOnly_ && index > 0)
        ui::FillRectExact(dc, wxRect(rect.x, rect.y, rect.width, 1),
                          wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    int textLeft = rect.x + 6;
    if (preset != nullptr && preset->thumbnailSide > 0) {
        // The thumbnail is at most 40 pixels, fits inside the item height less 4, and is centred;
        // the text starts 8 pixels past it.
        const int side = std::min(40, rect.height - 4);
        const wxRect square(rect.x + 2, rect.y + (rect.height - side) / 2, side, side);
        DrawGreySquare(dc, preset->thumbnail, preset->thumbnailSide, square);
        textLeft = square.GetRight() + 1 + 8;
    }
    wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    if (selected)
        colour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    else if (preset == nullptr)
        colour = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    dc.SetTextForeground(colour);
    dc.SetFont(presetList_->GetFont());
    const wxString text = preset != nullptr ? FromUtf8(preset->name) : wxString("Select Preset");
    // The text width is clamped at 0 when the thumbnail fills the rectangle.
    ui::DrawEllipsisText(dc, text, wxRect(textLeft, rect.y, std::max(0, rect.GetRight() - textLeft), rect.height));
}

void CProceduralTextureDialog::FillPresetList(const std::string& name) {
    // The list is rebuilt from disk each time, so it matches presets_ index for index, offset by
    // one.
    presets_ = LoadPresetItems(roots_, texture_);
    firstUserOnly_ = FirstUserOnlyIndex(presets_);
    presetList_->Clear();
    presetList_->Append("Select Preset");
    int selected = 0;
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        presetList_->Append(FromUtf8(presets_[i].name));
        // The first case-insensitive match is selected; for example, a match at presets_[2]
        // selects item 3.
        if (selected == 0 && !name.empty() && EqualsIgnoringCase(presets_[i].name, name))
            selected = static_cast<int>(i) + 1;
    }
    presetList_->SetSelection(selected);
    EnableDelete();
}

const PresetItem* CProceduralTextureDialog::SelectedPreset() const {
    const int item = presetList_->GetSelection();
    // Item 0 and wxNOT_FOUND both give null.
    if (item <= 0 || static_cast<std::size_t>(item) > presets_.size()) return nullptr;
    return &presets_[static_cast<std::size_t>(item - 1)];
}

void CProceduralTextureDialog::EnableDelete() {
    const PresetItem* preset = SelectedPreset();
    // Only a user copy can be deleted.
    FindWindow(kDeletePreset)->Enable(preset != nullptr && preset->userCopy);
}

void CProceduralTextureDialog::OnPresetChosen() {
    EnableDelete();
    const PresetItem* preset = SelectedPreset();
    if (preset == nullptr) return;
    std::string error;
    std::vector<std::string> held;
    // Lines returned in held are added to the load note.
    if (!LoadPreset(preset->presetPath, texture_, &error, &held)) {
        SetNote(FromUtf8("Could not load that preset: " + error + "."));
        return;
    }
    UpdateControls();
    // UpdatePreview resets the note, so the load message is set after it.
    UpdatePreview();
    std::string note = "Loaded \"" + preset->name + "\".";
    for (const std::string& line : held) note += " " + line;
    SetNote(FromUtf8(note));
}

void CProceduralTextureDialog::OnSavePreset() {
    const PresetItem* selected = SelectedPreset();
    // The name is offered only when it belongs to a user copy.
    const wxString initial = selected != nullptr && selected->userCopy ? FromUtf8(selected->name) : wxString();
    const std::optional<wxString> entered = askPresetName(initial);
    if (!entered) return;
    const std::string name = entered->ToStdString(wxConvUTF8);
    // A question comes back only when the save needs confirming; a No stops the save.
    if (const auto question = SavePresetQuestion(roots_, texture_, presets_, name);
        question && !askYesNo("Save Preset", FromUtf8(*question)))
        return;
    std::filesystem::path saved;
    std::string error;
    if (!SavePreset(roots_, texture_, name, &saved, &error)) {
        SetNote(FromUtf8("Could not save the preset: " + error + "."));
        return;
    }
    // The saved file's stem can differ from the typed name, so it is what is reselected and
    // reported.
    const std::string savedName = saved.stem().string();
    FillPresetList(savedName);
    SetNote(FromUtf8("Saved \"" + savedName + "\"."));
}

void CProceduralTextureDialog::OnDeletePreset() {
    const PresetItem* selected = SelectedPreset();
    if (selected == nullptr || !selected->userCopy) return;
    // A copy is taken because FillPresetList replaces presets_, which would leave selected
    // dangling.
    const PresetItem preset = *selected;
    if (!askYesNo("Delete Preset", FromUtf8(DeletePresetQuestion(preset)))) return;
    std::string reason;
    if (!DeletePresetFiles(roots_, texture_, preset, &reason)) {
        SetNote(FromUtf8(platform::WithReason("Could not delete that preset.", reason)));
        return;
    }
    // When both origins existed, the factory preset remains and is reselected by its name.
    const bool factoryBack = preset.origin == ItemOrigin::Both;
    FillPresetList(factoryBack ? preset.name : std::string());
    SetNote(factoryBack ? "Deleted yours; the factory preset is back." : "Deleted.");
}

void CProceduralTextureDialog::OnOk(wxCommandEvent&) {
    // Reads the fields again to pick up a value typed into a field that still has the focus.
    ReadControls();
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

}  // namespace ridgeforge
