/*
 * Loads Markdown help pages from the library and shows them in a viewer column on the left of an
 * existing dialog. LoadHelpPage turns a page name into "<name>.md", resolves it through the roots
 * (or takes a "/" path directly), and decodes it from UTF-8, with generated text standing in when
 * nothing usable is found. AddDialogHelpPane widens the dialog and makes room in one of two ways.
 * With no sizer it shifts the child controls; otherwise it puts the old sizer to the right of the
 * viewer in a new row sizer.
 */
#include "ui/app/DialogHelpPane.h"

#include <wx/dialog.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Files.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

std::wstring MissingPage(const std::string& fileName) {
    return L"# No help yet\n\nThe page `help/" + WideFromUtf8(fileName) + L"` was not found beside the program.";
}

std::filesystem::path FindPage(const std::string& fileName, const std::vector<LibraryRoot>& roots) {
    // A name beginning with '/' skips the library lookup; ".md" has already been appended.
    if (!fileName.empty() && fileName.front() == '/') return std::filesystem::path(fileName);
    return ResolveLibraryItem(roots, "help", fileName);
}

}  // namespace

// Uses the default library roots.
std::wstring LoadHelpPage(std::wstring_view pageName) { return LoadHelpPage(pageName, LibraryRoots()); }

std::wstring LoadHelpPage(std::wstring_view pageName, const std::vector<LibraryRoot>& roots) {
    const std::string fileName = Utf8FromWide(pageName) + ".md";
    const std::filesystem::path path = FindPage(fileName, roots);
    std::vector<std::uint8_t> bytes;
    // An empty path, a failed read (the size limit is kSmallFileBytes) or an empty file all give
    // the missing page.
    if (path.empty() || !platform::ReadWholeFile(path, bytes, platform::kSmallFileBytes) || bytes.empty()) {
        return MissingPage(fileName);
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A leading UTF-8 byte order mark is dropped.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Text is cut at the first NUL; when there is none, find returns npos and the whole text is
    // kept.
    text = text.substr(0, text.find('\0'));
    return WideFromUtf8(text);
}

namespace {

// A dialog laid out by a sizer would put its controls back on the next
// layout: its sizer goes to the right of the column instead, which moves
// them by the same amount.
void PlaceBesideSizer(wxDialog& dialog, wxSizer& old, CMarkdownTextCtrl& viewer, int width, int margin) {
    // Passing false detaches the old sizer without deleting it, so it can be placed inside the new
    // row.
    dialog.SetSizer(nullptr, false);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    viewer.SetMinSize(wxSize(width, -1));
    // The viewer keeps its width (proportion 0) with margins on the left, top and bottom, and the
    // old sizer takes all the remaining width.
    row->Add(&viewer, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, margin);
    row->Add(&old, 1, wxEXPAND);
    dialog.SetSizer(row, false);
    dialog.Layout();
}

}  // namespace

CMarkdownTextCtrl* AddDialogHelpPane(wxDialog& dialog, const std::wstring& markdown) {
    // A single conversion yields both sizes: x gives the column width, y gives the margin.
    const wxSize units = dialog.ConvertDialogToPixels(wxSize(kHelpPaneColumnUnits, kHelpPaneMarginUnits));
    const int width = units.x;
    const int margin = units.y;
    wxSizer* sizer = dialog.GetSizer();
    if (sizer == nullptr) {
        for (wxWindow* child : dialog.GetChildren()) {
            // Top-level children, such as owned dialogs, are not moved.
            if (child->IsTopLevel()) continue;
            child->Move(child->GetPosition() + wxPoint(width + margin, 0));
        }
    }
    // Either way the dialog grows by the column plus the margin.
    dialog.SetSize(dialog.GetSize() + wxSize(width + margin, 0));
    dialog.CentreOnParent();

    const wxSize client = dialog.GetClientSize();
    auto* viewer = new CMarkdownTextCtrl();
    if (!viewer->Create(&dialog, kHelpPaneId, wxPoint(margin, margin),
                        wxSize(width, std::max(1, client.y - 2 * margin)))) {
        delete viewer;
        return nullptr;
    }
    if (sizer != nullptr) PlaceBesideSizer(dialog, *sizer, *viewer, width, margin);
    viewer->SetBackgroundColor(wxColour(255, 255, 255));
    viewer->SetTextColor(wxColour(28, 32, 38));
    viewer->SetMargins(10, 8, 10, 8);
    viewer->SetMarkdown(markdown);
    viewer->RecalcLayout();
    viewer->Refresh();
    viewer->Update();
    // Raises the viewer above any control that overlaps it.
    viewer->Raise();
    return viewer;
}

}  // namespace ridgeforge
