// The document without a window: a host that answers nothing and waits for
// nothing, for benchmarks that time the document's own commands.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "document/DocumentHost.h"

namespace ridgeforge::bench {

// A host for running document commands with no user: every dialog declines, every query gives an
// empty or false answer, and it keeps no state of its own.
class QuietHost : public DocumentHost {
public:
    void AddLogLine(const CString&, LogKind) override {}
    void ClearLog() override {}
    void ShowOutputPane() override {}
    void ShowInformation(const CString&, InfoKind) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    // Gives back a value-initialized QuestionAnswer, so every question gets that type's default
    // answer.
    QuestionAnswer AskQuestion(const CString&, QuestionButtons, QuestionIcon) override { return QuestionAnswer{}; }
    std::optional<CString> ChooseFileToOpen(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<CString> ChooseFileToSave(const FileDialogRequest&) override { return std::nullopt; }
    // Returning false reports the dialog as declined, and the result argument is left untouched.
    bool RunExportDialog(const ExportDialogRequest&, ExportDialogResult&) override { return false; }
    bool RunRemeshInputDialog(const mesh::RemeshSettings&, const mesh::TriangleMesh&, std::uint64_t,
                              mesh::RemeshSettings&) override {
        return false;
    }
    bool RunProceduralTextureDialog(mesh::procedural::ProceduralTexture&) override { return false; }
    bool DetailedLog() const override { return false; }
    // Opening a document through the host always fails here.
    bool OpenDocumentFile(const CString&) override { return false; }
    void AddToRecentFiles(const CString&) override {}
    void WaitForJob(const std::function<bool()>& finished, const std::function<void()>&,
                    std::atomic<bool>&) override {
        // Busy-waits on the calling thread until finished() returns true. The other callback and
        // the atomic flag are never read, so the wait ends only when the job ends.
        while (!finished()) {
        }
    }
};

}  // namespace ridgeforge::bench
