/*
 * WxDocumentHost carries out the document layer's requests to the user interface with wxWidgets:
 * log lines, the information bar, question boxes, file choosers, the export, remesh and procedural
 * texture dialogs, and waiting for a background job. Each request goes through the application
 * object `app_`, and every dialog gets the main frame from Parent() as its parent. The log,
 * information and output pane requests do nothing while the application has no frame. File
 * choosing runs through the shared RunFileDialog, which turns a FileDialogRequest into a
 * wxFileDialog style and adds a default extension to the result.
 */
#include "ui/app/WxDocumentHost.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <filesystem>

#include "ui/app/MainFrame.h"
#include "ui/app/RidgeforgeApp.h"
#include "ui/dialogs/ExportDialog.h"
#include "ui/dialogs/ProceduralTextureDialog.h"
#include "ui/dialogs/RemeshInputDialog.h"
#include "ui/framework/Profile.h"
#include "ui/framework/WaitLoop.h"
#include "text/PathText.h"
#include "ui/framework/ChosenPath.h"

namespace ridgeforge {
namespace {

wxString ToWx(const CString& text) { return wxString(text.c_str()); }

// Open or save comes from `save`; the must-exist flag is only used when opening and the overwrite
// prompt only when saving, so a save request with `fileMustExist` set gets plain wxFD_SAVE unless
// `overwritePrompt` is also set.
long DialogStyle(const FileDialogRequest& request, bool save) {
    long style = save ? wxFD_SAVE : wxFD_OPEN;
    if (!save && request.fileMustExist) style |= wxFD_FILE_MUST_EXIST;
    if (save && request.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
    return style;
}

// Returns std::nullopt when the dialog ends other than with OK; an empty title becomes "Save As"
// or "Open" depending on `save`.
std::optional<CString> RunFileDialog(wxWindow* parent, const FileDialogRequest& request, bool save) {
    // The folder goes to the toolkit as its bytes; the proposed name is text
    // the person edits, which the toolkit refuses when it is not UTF-8.
    wxFileDialog dialog(parent, request.title.empty() ? wxString(save ? "Save As" : "Open") : ToWx(request.title),
                        ToWx(request.initialFolder), ToWx(ShownName(request.fileName)),
                        FileDialogWildcard(request.filter), DialogStyle(request, save));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    CString path = ui::ChosenPath(dialog);
    // The extension is added only when the request names one, and WithDefaultExtension leaves a
    // path that already has an extension as it is.
    if (!request.defaultExtension.empty()) path = WithDefaultExtension(path, request.defaultExtension);
    return path;
}

}  // namespace

// Trailing '|' characters are dropped before the filter reaches the dialog, e.g. "STL
// files|*.stl||" becomes "STL files|*.stl"; a filter of bars only gives an empty wildcard.
wxString FileDialogWildcard(const CString& filter) {
    CString text = filter;
    while (!text.empty() && text.back() == L'|') text.pop_back();
    return ToWx(text);
}

CString WithDefaultExtension(const CString& path, const CString& extension) {
    // An empty path stays empty, and std::filesystem decides about the extension by the last name
    // only: "part" with "stl" gives "part.stl", while "part.obj" is returned unchanged.
    // `extension` is given without its dot.
    if (path.empty() || PathFromWide(path).has_extension()) return path;
    return path + L"." + extension;
}

wxWindow* WxDocumentHost::Parent() const { return app_.Frame(); }

// A file name's byte that is not UTF-8 shows as U+FFFD, not as an escape.
void WxDocumentHost::AddLogLine(const CString& text, LogKind kind) {
    if (CMainFrame* frame = app_.Frame()) frame->Log(ShownName(text), kind);
}

void WxDocumentHost::ClearLog() {
    if (CMainFrame* frame = app_.Frame()) frame->OutputLog().Clear();
}

void WxDocumentHost::ShowOutputPane() {
    if (CMainFrame* frame = app_.Frame()) {
        CStaticPane& pane = frame->OutputPane();
        if (!pane.IsShown()) {
            pane.Show();
            // The frame lays out its panes again only when the pane was hidden, because showing it
            // changes the room the other panes get.
            frame->Layout();
        }
        // The log list takes the focus, not the pane's caption strip.
        wxWindow* content = pane.Content();
        (content != nullptr ? content : static_cast<wxWindow*>(&pane))->SetFocus();
    }
}

void WxDocumentHost::ShowInformation(const CString& text, InfoKind kind) {
    if (CMainFrame* frame = app_.Frame()) frame->Information().ShowMessage(ShownName(text), kind);
}

void WxDocumentHost::BeginWaitCursor() { wxBeginBusyCursor(); }

void WxDocumentHost::EndWaitCursor() {
    // The busy check keeps an End call without a matching Begin from ending a busy cursor that
    // something else started.
    if (wxIsBusy()) wxEndBusyCursor();
}

QuestionAnswer WxDocumentHost::AskQuestion(const CString& text, QuestionButtons buttons, QuestionIcon icon) {
    // Any dialog result other than Yes or No, such as closing a Yes/No box, is reported as Cancel.
    long style = buttons == QuestionButtons::YesNoCancel ? (wxYES_NO | wxCANCEL) : wxYES_NO;
    style |= icon == QuestionIcon::Warning       ? wxICON_WARNING
             : icon == QuestionIcon::Information ? wxICON_INFORMATION
                                                 : wxICON_QUESTION;
    wxMessageDialog dialog(Parent(), ToWx(text), wxString(CRidgeforgeApp::kAppName), style);
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return QuestionAnswer::Yes;
        case wxID_NO:
            return QuestionAnswer::No;
        default:
            return QuestionAnswer::Cancel;
    }
}

std::optional<CString> WxDocumentHost::ChooseFileToOpen(const FileDialogRequest& request) {
    return RunFileDialog(Parent(), request, false);
}

std::optional<CString> WxDocumentHost::ChooseFileToSave(const FileDialogRequest& request) {
    return RunFileDialog(Parent(), request, true);
}

bool WxDocumentHost::RunExportDialog(const ExportDialogRequest& request, ExportDialogResult& result) {
    // The dialog is told whether detailed logging is on, so its report is shown at the same level
    // of detail.
    return ShowExportDialog(Parent(), request, result, DetailedLog());
}

bool WxDocumentHost::RunRemeshInputDialog(const mesh::RemeshSettings& start, const mesh::TriangleMesh& part,
                                          std::uint64_t triangleLimit, mesh::RemeshSettings& chosen) {
    // The dialog keeps a pointer to `part`, which is valid for the whole call because the dialog
    // lives only inside it; `chosen` is written only when the dialog ends with OK.
    CRemeshInputDialog dialog(Parent());
    dialog.settings = start;
    dialog.part = &part;
    dialog.triangleLimit = triangleLimit;
    if (dialog.ShowModal() != wxID_OK) return false;
    chosen = dialog.settings;
    return true;
}

bool WxDocumentHost::RunProceduralTextureDialog(mesh::procedural::ProceduralTexture& texture) {
    // The preview opens on two tiles across, as the pattern is usually seen.
    CProceduralTextureDialog dialog(Parent(), texture, 2, GetUserDataFolder());
    return dialog.ShowModal() == wxID_OK;
}

bool WxDocumentHost::DetailedLog() const { return app_.DetailedLog(); }

bool WxDocumentHost::OpenDocumentFile(const CString& path) { return app_.OpenDocumentFile(path); }

// The recent-files list takes a filesystem path, so the wide path is converted first.
void WxDocumentHost::AddToRecentFiles(const CString& path) { app_.Profile().AddRecentFile(PathFromWide(path)); }

void WxDocumentHost::WaitForJob(const std::function<bool()>& finished, const std::function<void()>& tick,
                                std::atomic<bool>& stop) {
    // A run waited for under another command (a save, a validation) goes on
    // changing its step; the status bar and the footer say which, as the
    // pane does, though their own refreshes wait for the job's end.
    const auto shown = [this, &tick] {
        if (tick) tick();
        app_.ShowRunProgress();
    };
    // On each call of `shown`, the caller's tick runs before the application shows the run's
    // progress; the frame and `stop` go to the wait loop together with the finish test.
    ui::WaitPaintingOnly(finished, stop, app_.Frame(), shown);
    ui::DiscardQueuedInput();
}

}  // namespace ridgeforge
