// The program in a test as a person meets it: GLib's warnings made fatal,
// and the program's document host with the person's own answers: every call goes
// to the program's host except its questions and file pickers, which a
// native box would hold (and a timer cannot end), so the test answers them.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <functional>
#include <optional>

#include "document/DocumentHost.h"

namespace ridgeforge::testing {

inline constexpr int kGlibLevelCritical = 1 << 3;
inline constexpr int kGlibLevelWarning = 1 << 4;

// GLib's own switch, found in the toolkit's GLib (its headers are not
// installed): from now on a warning or a critical from any domain ends the
// process. False when it is not there.
inline bool MakeToolkitWarningsFatal() {
    using SetAlwaysFatal = int (*)(int);
    auto* set = reinterpret_cast<SetAlwaysFatal>(dlsym(RTLD_DEFAULT, "g_log_set_always_fatal"));
    if (set == nullptr) return false;
    set(kGlibLevelCritical | kGlibLevelWarning);
    return true;
}

// The program's own host, except for the toolkit's message boxes and file
// pickers, which the person answers here (a native box cannot be ended from
// a timer).
class AnsweringHost : public DocumentHost {
public:
    DocumentHost* inner = nullptr;
    std::function<QuestionAnswer(const CString&, QuestionButtons)> answer;
    std::function<std::optional<CString>(const FileDialogRequest&, bool save)> pick;

    void AddLogLine(const CString& text, LogKind kind) override { inner->AddLogLine(text, kind); }
    void ClearLog() override { inner->ClearLog(); }
    void ShowOutputPane() override { inner->ShowOutputPane(); }
    void ShowInformation(const CString& text, InfoKind kind) override { inner->ShowInformation(text, kind); }
    void BeginWaitCursor() override { inner->BeginWaitCursor(); }
    void EndWaitCursor() override { inner->EndWaitCursor(); }
    QuestionAnswer AskQuestion(const CString& text, QuestionButtons buttons, QuestionIcon) override {
        return answer(text, buttons);
    }
    std::optional<CString> ChooseFileToOpen(const FileDialogRequest& request) override { return pick(request, false); }
    std::optional<CString> ChooseFileToSave(const FileDialogRequest& request) override { return pick(request, true); }
    bool RunExportDialog(const ExportDialogRequest& request, ExportDialogResult& result) override {
        return inner->RunExportDialog(request, result);
    }
    bool RunRemeshInputDialog(const mesh::RemeshSettings& start, const mesh::TriangleMesh& part,
                              std::uint64_t triangleLimit, mesh::RemeshSettings& chosen) override {
        return inner->RunRemeshInputDialog(start, part, triangleLimit, chosen);
    }
    bool RunProceduralTextureDialog(mesh::procedural::ProceduralTexture& texture) override {
        return inner->RunProceduralTextureDialog(texture);
    }
    bool DetailedLog() const override { return inner->DetailedLog(); }
    bool OpenDocumentFile(const CString& path) override { return inner->OpenDocumentFile(path); }
    void AddToRecentFiles(const CString& path) override { inner->AddToRecentFiles(path); }
    // Runs at each tick of a job the window waits for, with the job's stop
    // (the one Escape sets); unset, the wait is the window's own.
    std::function<void(std::atomic<bool>& stop)> duringWait;

    void WaitForJob(const std::function<bool()>& finished, const std::function<void()>& tick,
                    std::atomic<bool>& stop) override {
        if (!duringWait) return inner->WaitForJob(finished, tick, stop);
        inner->WaitForJob(
            finished,
            [&] {
                duringWait(stop);
                if (tick) tick();
            },
            stop);
    }
};

}  // namespace ridgeforge::testing
