#include "ui/app/WxDocumentHost.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/filehistory.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "testing/Shapes.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestImages.h"
#include "ui/commands/CommandIds.h"
#include "ui/framework/Commands.h"
#include "ui/framework/Profile.h"
#include "text/PathText.h"
#include "tests/ui/app/ShellFixture.h"
#include "ui/framework/ChosenPath.h"
#include "ui/workflow/FlowWnd.h"
#include "ui/workflow/TextureBody.h"

namespace ridgeforge::testing {
namespace {

TEST(WxDocumentHostText, PickerFilterAndDefaultExtension) {
    EXPECT_EQ(FileDialogWildcard(L"STL files (*.stl)|*.stl|All files (*.*)|*.*||"),
              "STL files (*.stl)|*.stl|All files (*.*)|*.*");
    EXPECT_EQ(FileDialogWildcard(L"Projects (*.rgproj)|*.rgproj"), "Projects (*.rgproj)|*.rgproj");
    EXPECT_EQ(WithDefaultExtension(L"/parts/cup", L"stl"), L"/parts/cup.stl");
    EXPECT_EQ(WithDefaultExtension(L"/parts/cup.STL", L"stl"), L"/parts/cup.STL");
    EXPECT_EQ(WithDefaultExtension(L"/parts.v2/cup", L"stl"), L"/parts.v2/cup.stl");  // a dot in a folder
    EXPECT_EQ(WithDefaultExtension(L"", L"stl"), L"");
}

class WxDocumentHostTest : public ShellTest {};

// The document's host writes to the main window's panes, answers for the
// application, and cancels the dialogs that are not built yet.
TEST_F(WxDocumentHostTest, PanesApplicationAndCancelledDialogs) {
    ASSERT_TRUE(Start());
    DocumentHost& host = *Document().Host();
    host.AddLogLine(L"Validate: 12 open edges", LogKind::Warning);
    EXPECT_EQ(LogLines().back(), L"Validate: 12 open edges");
    host.ShowInformation(L"Saved.", InfoKind::Good);
    EXPECT_EQ(Frame().Information().Message(), L"Saved.");
    EXPECT_EQ(Frame().Information().MessageKind(), InfoKind::Good);
    host.ClearLog();
    EXPECT_EQ(Frame().OutputLog().LineCount(), 0u);

    EXPECT_FALSE(host.DetailedLog());
    ui::SendCommand(&Frame(), ID_DETAILED_LOG);
    EXPECT_TRUE(host.DetailedLog());

    mesh::TriangleMesh part;
    mesh::RemeshSettings chosen;
    // The remesh input and export dialogs are built: the user cancels each.
    const auto cancelNextModal = [this] {
        Frame().CallAfter([] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
        });
    };
    cancelNextModal();
    EXPECT_FALSE(host.RunRemeshInputDialog(mesh::RemeshSettings{}, part, 0, chosen));
    ExportDialogResult result;
    cancelNextModal();
    EXPECT_FALSE(host.RunExportDialog(ExportDialogRequest{}, result));

    host.AddToRecentFiles(L"/parts/a.stl");
    EXPECT_EQ(App().Profile().RecentFiles().GetCount(), 1u);
    host.BeginWaitCursor();
    EXPECT_TRUE(wxIsBusy());
    host.EndWaitCursor();
    EXPECT_FALSE(wxIsBusy());

    const auto part2 = Scratch().Path() / "b.stl";
    std::ofstream(part2) << "solid b\nendsolid b\n";
    EXPECT_TRUE(host.OpenDocumentFile(part2.wstring()));
    EXPECT_EQ(Document().opened.back(), part2.wstring());
    EXPECT_EQ(Document().GetPathName(), part2.wstring());
}

// The host waits for a job with the windows painting: the document's tick
// runs meanwhile, the wait ends when the job does, and nobody pressed
// Escape, so the job is not asked to stop.
TEST_F(WxDocumentHostTest, WaitForJobTicksUntilTheJobEnds) {
    ASSERT_TRUE(Start());
    DocumentHost& host = *Document().Host();
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::thread job([&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        done = true;
    });
    int ticks = 0;
    host.WaitForJob([&done] { return done.load(); }, [&ticks] { ++ticks; }, stop);
    EXPECT_TRUE(done);
    job.join();
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(stop);
}

// Finds the toolkit's file dialog as it starts its modal run and looks at it
// every 20 ms until `Ready` says a person would press OK, or until the looks
// run out; then closes it with OK.
class FileDialogCloser : public wxTimer, public wxModalDialogHook {
public:
    FileDialogCloser() { Register(); }
    ~FileDialogCloser() override { Unregister(); }

    int Enter(wxDialog* dialog) override {
        dialog_ = dynamic_cast<wxFileDialog*>(dialog);
        if (dialog_ != nullptr) Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {
        Stop();
        dialog_ = nullptr;
    }
    void Notify() override {
        ++looks;
        if (dialog_ == nullptr || !dialog_->IsModal()) return;
        if (!Ready(*dialog_) && looks < kMostLooks) return;
        Stop();
        dialog_->EndModal(wxID_OK);
    }
    static constexpr int kMostLooks = 200;
    int looks = 0;

protected:
    virtual bool Ready(wxFileDialog& dialog) = 0;

private:
    wxFileDialog* dialog_ = nullptr;
};

// Closes the file dialog with OK once its chooser holds a file name (it
// reads the folder after showing): a person's pick.
class FileDialogAccepter : public FileDialogCloser {
protected:
    bool Ready(wxFileDialog& dialog) override { return !ui::ChosenPath(dialog).empty(); }
};

// A folder whose name is not UTF-8 (a disk from an older system) keeps every
// byte through the open and save dialogs: the library's own path lost it,
// and the save failed with "No such file or directory".
TEST_F(WxDocumentHostTest, FileDialogsKeepEveryByteOfTheFolder) {
    ASSERT_TRUE(Start());
    DocumentHost& host = *Document().Host();
    const std::filesystem::path folder = Scratch().Path() / "\xd0\x94\xd0\xbe\xd0\xba" / "bad\xff dir";
    std::filesystem::create_directories(folder);
    const std::string name = "\xd0\xa7\xd0\xb0\xd1\x88\xd0\xba\xd0\xb0";  // a word in Cyrillic
    std::ofstream(folder / (name + ".stl")) << "solid c\nendsolid c\n";

    FileDialogRequest save;
    save.initialFolder = WideFromPath(folder);
    save.fileName = WideFromPath(name);
    save.defaultExtension = L"stl";
    save.filter = L"STL files (*.stl)|*.stl|All files (*.*)|*.*||";
    FileDialogAccepter accept;
    const std::optional<CString> saved = host.ChooseFileToSave(save);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(PathFromWide(*saved), folder / (name + ".stl"));

    FileDialogRequest open = save;
    open.fileName = WideFromPath(name + ".stl");
    open.fileMustExist = true;
    FileDialogAccepter acceptOpen;
    const std::optional<CString> opened = host.ChooseFileToOpen(open);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(PathFromWide(*opened), folder / (name + ".stl"));
}

// Closes the save dialog that is about to run with OK on `path`, once the
// chooser holds it: a person typing the name of a file that is there and
// confirming that it be replaced.
class FileDialogNamer : public FileDialogCloser {
public:
    explicit FileDialogNamer(std::filesystem::path path) : path_(std::move(path)) {}

protected:
    bool Ready(wxFileDialog& dialog) override {
        if (PathFromWide(ui::ChosenPath(dialog)) == path_) return true;
        dialog.SetPath(wxString(WideFromPath(path_)));
        return false;
    }

private:
    std::filesystem::path path_;
};

class SaveProjectAsTest : public ProgramShellTest {};

// File > Save Project As through the window's own dialog: the part's own STL
// and a link to it are refused with the reason in the Information pane and
// the part's file stays as it was; a name of its own saves the project.
TEST_F(SaveProjectAsTest, ThePartsOwnFileAndALinkToItAreRefused) {
    ASSERT_TRUE(started_);
    const std::filesystem::path folder = Scratch().Path() / "parts";
    std::filesystem::create_directories(folder);
    const std::filesystem::path part = folder / "bracket.stl";
    test::WriteBinaryStl(part, test::MakeBox({0, 0, 0}, {10, 20, 30}));
    std::filesystem::create_symlink("bracket.stl", folder / "linked.rgproj");
    const auto bytes = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string partBytes = bytes(part);
    ASSERT_TRUE(Doc().ImportPart(WideFromPath(part)));
    for (const std::filesystem::path& chosen : {part, folder / "linked.rgproj"}) {
        SCOPED_TRACE(chosen.string());
        FileDialogNamer name(chosen);
        ui::SendCommand(&Frame(), ID_FILE_SAVE_PROJECT_AS);
        PumpEvents(50);
        const CString message = Frame().Information().Message();
        EXPECT_EQ(message.rfind(L"The project could not be saved.\nthe chosen file " + WideFromPath(chosen), 0), 0u)
            << CStringToUtf8(message);
        EXPECT_NE(message.find(L"the part's own file"), CString::npos) << CStringToUtf8(message);
        EXPECT_EQ(Frame().Information().MessageKind(), InfoKind::Problem);
        EXPECT_TRUE(bytes(part) == partBytes) << "the part's file changed";
        EXPECT_TRUE(Doc().projectPath.empty());
    }
    FileDialogNamer name(folder / "bracket.rgproj");
    ui::SendCommand(&Frame(), ID_FILE_SAVE_PROJECT_AS);
    PumpEvents(50);
    EXPECT_EQ(PathFromWide(Doc().projectPath), folder / "bracket.rgproj");
    EXPECT_EQ(LogLines().back(), L"Project saved: " + WideFromPath(folder / "bracket.rgproj"));
    EXPECT_TRUE(bytes(part) == partBytes) << "the part's file changed";

    // An image whose file is gone is saved beside the project by File > Save
    // Project, and the Texture section then names the file the project names.
    const std::filesystem::path image = folder / "волны.png";
    ASSERT_TRUE(test::WritePng(image, 8, 6, 1, 8, std::vector<std::uint16_t>(48, 100)));
    ASSERT_TRUE(Doc().LoadHeightMap(WideFromPath(image)));
    auto& texture = *dynamic_cast<CTextureBody*>(Frame().LeftPane().Flow().GetSection(FlowStep::Texture).body);
    PumpEvents(400);
    EXPECT_EQ(texture.Title(), wxString::FromUTF8("волны.png"));
    std::filesystem::remove(image);
    ui::SendCommand(&Frame(), ID_FILE_SAVE_PROJECT);
    PumpEvents(400);
    EXPECT_EQ(LogLines().back(), L"Project saved: " + WideFromPath(folder / "bracket.rgproj"));
    EXPECT_EQ(texture.Title(), "bracket texture.png");
}

}  // namespace
}  // namespace ridgeforge::testing
