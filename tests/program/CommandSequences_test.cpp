// The sequences of commands a person runs most, through the whole program in
// this process: each command goes in as the menu's command does, and after
// each the test reads what the window shows (the footer's status, the
// Information pane, the log, the title) and holds it against what was
// measured: the part and result shown, the files written, the document's
// unsaved changes (asked about before the part goes). A GLib warning or
// critical ends the process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "document/RidgeforgeDoc.h"
#include "mesh/StlImport.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/program/AnsweringHost.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/app/ShellFixture.h"
#include "text/PathText.h"
#include "text/Utf8.h"
#include "ui/app/LeftPane.h"
#include "ui/app/MainFrame.h"
#include "ui/commands/CommandIds.h"
#include "ui/framework/Commands.h"

namespace ridgeforge::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Presses each modal dialog's OK as soon as it may be pressed (the export
// check's OK waits for the check), as a person who reads nothing does.
class PressOk : public wxTimer {
public:
    // When a dialog was first seen.
    std::optional<Clock::time_point> firstShown;

    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog == nullptr || !dialog->IsModal()) continue;
            if (!firstShown) firstShown = Clock::now();
            wxWindow* button = dialog->FindWindow(dialog->GetAffirmativeId());
            if (button == nullptr || !button->IsEnabled() || !button->IsShown()) return;
            wxCommandEvent click(wxEVT_BUTTON, dialog->GetAffirmativeId());
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
            return;
        }
    }
};

// A mesh's shape, independent of how its arrays were built: the triangle
// count and the sum of its corners.
struct Shape {
    std::size_t triangles = 0;
    double sum = 0.0;
    bool operator==(const Shape&) const = default;
};
Shape ShapeOf(const mesh::TriangleMesh& m) {
    Shape shape{m.indices.size() / 3, 0.0};
    for (std::uint32_t index : m.indices) {
        const mesh::Vec3f& p = m.vertices[index].position;
        shape.sum += static_cast<double>(p.x) + 3.0 * p.y + 7.0 * p.z;
    }
    return shape;
}

class CommandSequences : public ShellTest {
protected:
    CommandSequences() {
        makeDocument_ = [this](DocumentHost& host) {
            host_.inner = &host;
            return MakeRidgeforgeDocument(host_);
        };
        host_.answer = [this](const CString& text, QuestionButtons) {
            questions_.push_back(text);
            return answers_.empty() ? QuestionAnswer::No : Take(answers_);
        };
        host_.pick = [this](const FileDialogRequest&, bool) -> std::optional<CString> {
            if (picks_.empty()) return std::nullopt;
            return Take(picks_);
        };
        // The toolkit keeps its list of recent files in the data folder it
        // finds first, for the whole process: one that outlives each test.
        static const test::TempDir data("sequences-data");
        environment_.Set("XDG_DATA_HOME", data.Path().string());
        test::WriteBinaryStl(Scratch().Path() / "block.stl", test::MakeBox({0, 0, 0}, {30, 20, 10}));
        test::WriteBinaryStl(Scratch().Path() / "torus.stl", test::MakeTorus(18.0f, 6.0f, 300, 150));
        mesh::TriangleMesh holed = test::MakeGridBox({0, 0, 0}, {20, 14, 9}, 6);
        holed.indices.resize(holed.indices.size() - 3);
        test::WriteBinaryStl(Scratch().Path() / "holed.stl", holed);
    }

    void SetUp() override {
        ASSERT_TRUE(MakeToolkitWarningsFatal());
        ASSERT_TRUE(Start());
        closer_.Start(50);
    }
    void TearDown() override {
        closer_.Stop();
        PumpUntil([this] { return !App().Document()->PipelineRunning(); }, 120000);
        Stop();
    }

    template <typename T>
    static T Take(std::vector<T>& queue) {
        T first = queue.front();
        queue.erase(queue.begin());
        return first;
    }

    CRidgeforgeDoc& Doc() { return *App().Document()->RidgeforgeDoc(); }
    CString Path(const char* name) { return WideFromPath(Scratch().Path() / name); }
    void Command(CommandId id) {
        ui::SendCommand(&Frame(), id);
        PumpEvents(100);
    }
    void Open(const char* name) {
        ASSERT_TRUE(App().OpenDocumentFile(Path(name)));
        PumpEvents(200);
    }
    void ProcessToTheEnd() {
        Command(ID_PROCESS);
        ASSERT_TRUE(PumpUntil([this] { return !App().Document()->PipelineRunning(); }, 120000));
        PumpEvents(200);
    }
    // The footer's status once the left pane has caught up with the document.
    std::string Footer() {
        PumpEvents(300);
        return Utf8FromWide(Frame().LeftPane().Footer().Values().status);
    }
    std::string Pane() { return Utf8FromWide(Frame().Information().Message()); }
    bool PaneIsProblem() { return Frame().Information().MessageKind() == InfoKind::Problem && !Pane().empty(); }
    bool LoggedPart(const std::wstring& part) {
        for (const std::wstring& line : LogLines())
            if (line.find(part) != std::wstring::npos) return true;
        return false;
    }

    AnsweringHost host_;
    PressOk closer_;
    std::vector<QuestionAnswer> answers_;
    std::vector<CString> picks_;
    std::vector<CString> questions_;
};

// Process, then a setting changed, then Undo: "Up to date" comes back only
// with the settings the shown result was made with, and the view shows that
// result; the change and its Undo are both changes to be saved.
TEST_F(CommandSequences, ProcessThenASettingThenUndo) {
    Open("block.stl");
    Command(ID_PROCEDURAL_PATTERN_FIRST);
    ProcessToTheEnd();
    EXPECT_EQ(Footer(), "Up to date");
    const Shape processed = ShapeOf(Doc().ShownMesh());
    EXPECT_GT(processed.triangles, 12u);

    Command(ID_MAPPING_CYLINDER);
    EXPECT_NE(Footer(), "Up to date");
    EXPECT_TRUE(Doc().IsModified());

    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Footer(), "Up to date");
    EXPECT_EQ(ShapeOf(Doc().ShownMesh()), processed);
    // Said up to date: a run now gives back what the view shows.
    ProcessToTheEnd();
    EXPECT_EQ(ShapeOf(Doc().ShownMesh()), processed);
    EXPECT_FALSE(PaneIsProblem()) << Pane();
}

// Stop while the run works, then Save STL: the part as it was opened is
// shown, and the footer does not call it processed. The save runs the rest
// of the run first, under its progress, where Escape stops it within a
// moment; the part as shown is then saved, and the file holds the triangles
// the view shows.
TEST_F(CommandSequences, StopMidRunThenSaveStl) {
    Open("torus.stl");
    Command(ID_PROCEDURAL_PATTERN_FIRST);
    const Shape part = ShapeOf(Doc().ShownMesh());
    Command(ID_PROCESS);
    PumpEvents(400);
    ASSERT_TRUE(App().Document()->PipelineRunning()) << "the run ended before Stop";
    const auto asked = Clock::now();
    Command(ID_STOP_PROCESSING);
    ASSERT_TRUE(PumpUntil([this] { return !App().Document()->PipelineRunning(); }, 5000));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 5.0);
    EXPECT_EQ(ShapeOf(Doc().ShownMesh()), part);
    const std::string footer = Footer();
    EXPECT_NE(footer, "Up to date");
    EXPECT_NE(footer, "Processing");

    // Escape, pressed a moment into the save's wait, sets the job's stop.
    const Clock::time_point saving = Clock::now();
    std::optional<Clock::time_point> pressed;
    host_.duringWait = [&](std::atomic<bool>& stop) {
        if (pressed || Clock::now() - saving < std::chrono::milliseconds(1500)) return;
        pressed = Clock::now();
        stop = true;
    };
    const fs::path saved = Scratch().Path() / "stopped.stl";
    picks_ = {WideFromPath(saved)};
    Command(ID_FILE_SAVE_STL);
    host_.duringWait = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(saved); }, 120000)) << Utf8FromWide(LogLines().back());
    PumpEvents(300);
    ASSERT_TRUE(pressed.has_value()) << "the save did not wait for the run under its progress";
    ASSERT_TRUE(closer_.firstShown.has_value());
    // A second is the mark on a quiet machine; the bound leaves room for a loaded one.
    EXPECT_LT(std::chrono::duration<double>(*closer_.firstShown - *pressed).count(), 5.0);
    const mesh::StlImportResult read = mesh::LoadStlFile(saved, {});
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.mesh.indices.size() / 3, part.triangles);
    EXPECT_EQ(ShapeOf(Doc().ShownMesh()), part);
    EXPECT_TRUE(LoggedPart(L"Wrote: "));
    EXPECT_FALSE(PaneIsProblem()) << Pane();
}

// The step the pane names in its line "<doing>: <step>\nEscape stops it; ...",
// or "" when it shows no such line.
std::string PaneStep(const std::string& pane, const std::string& doing) {
    if (pane.rfind(doing, 0) != 0) return {};
    const std::size_t end = pane.find('\n');
    return pane.substr(doing.size(), end == std::string::npos ? std::string::npos : end - doing.size());
}

// Save STL while a run goes: the save waits for it under the pane's line,
// and the footer and the status bar tell the step the pane tells, all
// through the run, though their own refreshes wait for the job's end.
TEST_F(CommandSequences, SaveWhileARunGoesTellsOneStepEverywhere) {
    Open("torus.stl");
    Command(ID_PROCEDURAL_PATTERN_FIRST);
    Command(ID_PROCESS);
    ASSERT_TRUE(App().Document()->PipelineRunning()) << "the run ended before the save";
    struct Seen {
        std::string pane, footer, status;
    };
    std::vector<Seen> seen;
    host_.duringWait = [&](std::atomic<bool>&) {
        Seen now;
        now.pane = PaneStep(Pane(), "Processing before saving: ");
        if (now.pane.empty()) return;
        const FooterValues& footer = Frame().LeftPane().Footer().Values();
        now.footer = footer.state == FooterState::Running ? Utf8FromWide(footer.stage) : "(not running)";
        now.status = std::string(Frame().JobText().utf8_str());
        seen.push_back(now);
    };
    const fs::path saved = Scratch().Path() / "waited.stl";
    picks_ = {WideFromPath(saved)};
    Command(ID_FILE_SAVE_STL);
    host_.duringWait = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(saved); }, 120000)) << Utf8FromWide(LogLines().back());
    std::vector<std::string> steps;
    for (const Seen& each : seen)
        if (steps.empty() || steps.back() != each.pane) steps.push_back(each.pane);
    ASSERT_GE(steps.size(), 2u) << "the run did not change its step while the save waited";
    // Each look comes after the pane, the footer and the status bar were all
    // set at the previous tick; a step that changed between their reads is
    // told everywhere at the next, so a step the pane kept over two looks
    // is the one the others tell.
    std::size_t held = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        if (seen[i].pane != seen[i - 1].pane) continue;
        ++held;
        EXPECT_EQ(seen[i].footer, seen[i].pane) << "look " << i;
        EXPECT_EQ(seen[i].status.rfind(seen[i].pane + "...", 0), 0u) << seen[i].status << " / " << seen[i].pane;
        if (HasFailure()) break;
    }
    EXPECT_GT(held, 0u);
    EXPECT_TRUE(LoggedPart(L"Wrote: "));
}

// Validate after a Stop runs the stopped run to its end first: under the
// pane's progress line, the footer telling the same step, the window
// painting, and Escape, pressed as a person presses it, stopping it; the
// part as shown is then validated.
TEST_F(CommandSequences, ValidateAfterAStopWaitsUnderItsProgressWhereEscapeStopsIt) {
    Open("torus.stl");
    Command(ID_PROCEDURAL_PATTERN_FIRST);
    const Shape part = ShapeOf(Doc().ShownMesh());
    Command(ID_PROCESS);
    ASSERT_TRUE(App().Document()->PipelineRunning()) << "the run ended before Stop";
    Command(ID_STOP_PROCESSING);
    ASSERT_TRUE(PumpUntil([this] { return !App().Document()->PipelineRunning(); }, 5000));
    ASSERT_TRUE(LoggedPart(L"Stopped. "));

    const Clock::time_point validating = Clock::now();
    int looks = 0;
    std::string footerStep;
    std::optional<Clock::time_point> pressed;
    host_.duringWait = [&](std::atomic<bool>& stop) {
        ++looks;
        const std::string step = PaneStep(Pane(), "Processing before validating: ");
        const FooterValues& footer = Frame().LeftPane().Footer().Values();
        if (!step.empty() && footer.state == FooterState::Running) footerStep = Utf8FromWide(footer.stage);
        if (pressed || Clock::now() - validating < std::chrono::milliseconds(1500)) return;
        pressed = Clock::now();
        stop = true;
    };
    Command(ID_MESH_VALIDATE);
    host_.duringWait = nullptr;
    PumpEvents(300);
    ASSERT_TRUE(pressed.has_value()) << "Validate did not wait for the run under its progress (" << looks << ")";
    EXPECT_FALSE(footerStep.empty());
    EXPECT_FALSE(App().Document()->PipelineRunning());
    EXPECT_TRUE(LoggedPart(L"Stopped. The part is as it was; Process runs the rest when asked."));
    EXPECT_FALSE(LoggedPart(L"Processed: "));
    EXPECT_TRUE(LoggedPart(L"Verdict: "));
    EXPECT_EQ(ShapeOf(Doc().ShownMesh()), part);
    EXPECT_EQ(Doc().partValidation.triangleCount, part.triangles);
    EXPECT_EQ(PaneStep(Pane(), "Processing before validating: "), "") << Pane();
    EXPECT_NE(Footer(), "Up to date");
}

// Repair, then Process: the run takes in the repaired part (the footer says
// up to date with it), and neither the pane nor the log speaks of an open
// edge the result does not have.
TEST_F(CommandSequences, RepairThenProcess) {
    Open("holed.stl");
    answers_ = {QuestionAnswer::Yes};
    Command(ID_MESH_REPAIR);
    ASSERT_TRUE(PumpUntil([this] { return !App().Document()->PipelineRunning(); }, 60000));
    PumpEvents(300);
    EXPECT_EQ(test::OpenEdges(Doc().partAsLoaded).size(), 0u);
    EXPECT_TRUE(Doc().IsModified());
    Command(ID_PROCEDURAL_PATTERN_FIRST);
    ProcessToTheEnd();
    EXPECT_EQ(Footer(), "Up to date");
    const std::size_t open = test::OpenEdges(Doc().ShownMesh()).size();
    EXPECT_EQ(open, 0u);
    EXPECT_EQ(Pane().find("open edge"), std::string::npos) << Pane();
    EXPECT_FALSE(PaneIsProblem()) << Pane();
}

// Open Project while a run is going: the run's result never lands on the
// project's part, and the footer speaks of the project's part.
TEST_F(CommandSequences, OpenProjectWhileARunGoes) {
    Open("block.stl");
    const fs::path project = Scratch().Path() / "block.rgproj";
    picks_ = {WideFromPath(project)};
    Command(ID_FILE_SAVE_PROJECT);
    ASSERT_TRUE(fs::exists(project));
    const Shape block = ShapeOf(Doc().partAsLoaded);

    Open("torus.stl");
    Command(ID_PROCEDURAL_PATTERN_FIRST);
    Command(ID_PROCESS);
    PumpEvents(300);
    answers_ = {QuestionAnswer::No};
    picks_ = {WideFromPath(project)};
    Command(ID_FILE_OPEN_PROJECT);
    ASSERT_TRUE(PumpUntil([this] { return !App().Document()->PipelineRunning(); }, 120000));
    PumpEvents(500);
    EXPECT_EQ(ShapeOf(Doc().partAsLoaded), block);
    EXPECT_EQ(ShapeOf(Doc().ShownMesh()), block);
    EXPECT_EQ(Footer(), Utf8FromWide(Doc().ProcessStatusText()));
    EXPECT_NE(Footer(), "Up to date");
    EXPECT_EQ(Frame().GetTitle(), "block.rgproj - Ruvolta");
    EXPECT_FALSE(Doc().IsModified());
}

// Save Project, open another part, then open the project again: the
// project's part and settings come back whole, with no change to save.
TEST_F(CommandSequences, SaveProjectOpenAnotherPartThenTheProjectAgain) {
    Open("block.stl");
    Command(ID_MAPPING_CYLINDER);
    const fs::path project = Scratch().Path() / "again.rgproj";
    picks_ = {WideFromPath(project)};
    Command(ID_FILE_SAVE_PROJECT);
    EXPECT_FALSE(Doc().IsModified());
    const Shape block = ShapeOf(Doc().partAsLoaded);

    Open("torus.stl");
    EXPECT_EQ(Frame().GetTitle(), "torus.stl - Ruvolta");
    picks_ = {WideFromPath(project)};
    Command(ID_FILE_OPEN_PROJECT);
    PumpEvents(500);
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(ShapeOf(Doc().partAsLoaded), block);
    EXPECT_EQ(Doc().projection.type, mesh::ProjectionType::Cylinder);
    EXPECT_EQ(Frame().GetTitle(), "again.rgproj - Ruvolta");
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(Footer(), Utf8FromWide(Doc().ProcessStatusText()));
    EXPECT_FALSE(PaneIsProblem()) << Pane();
}

// A pipe named as the part to open, and a project whose part is /dev/zero:
// each answered at once with the reason in the pane, the part that was open
// kept, and the window still taking commands.
TEST_F(CommandSequences, HostileReadsAreAnsweredAndKeepThePart) {
    Open("block.stl");
    const Shape block = ShapeOf(Doc().partAsLoaded);
    const fs::path fifo = Scratch().Path() / "pipe.stl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // At once means well under a second on a quiet machine; the bounds
    // leave room for a loaded one, and a read waiting for a writer never ends.
    auto asked = Clock::now();
    EXPECT_FALSE(App().OpenDocumentFile(WideFromPath(fifo)));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 5.0);
    PumpEvents(200);
    EXPECT_TRUE(PaneIsProblem());
    EXPECT_NE(Pane().find("pipe"), std::string::npos) << Pane();
    EXPECT_EQ(ShapeOf(Doc().partAsLoaded), block);

    const fs::path project = Scratch().Path() / "zero.rgproj";
    picks_ = {WideFromPath(project)};
    Command(ID_FILE_SAVE_PROJECT);
    ASSERT_TRUE(fs::exists(project));
    std::string text;
    {
        std::ifstream in(project);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string named = (Scratch().Path() / "block.stl").string();
    const std::size_t at = text.find(named);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, named.size(), "/dev/zero");
    test::WriteTextFile(project, text);
    Open("torus.stl");
    // Nor is the part found beside the project by its own name.
    fs::remove(Scratch().Path() / "block.stl");
    const Shape torus = ShapeOf(Doc().partAsLoaded);
    picks_ = {WideFromPath(project)};
    asked = Clock::now();
    Command(ID_FILE_OPEN_PROJECT);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 5.0);
    PumpEvents(200);
    EXPECT_TRUE(PaneIsProblem());
    EXPECT_NE(Pane().find("device"), std::string::npos) << Pane();
    EXPECT_EQ(ShapeOf(Doc().partAsLoaded), torus);
    EXPECT_EQ(Frame().GetTitle(), "torus.stl - Ruvolta");
    Command(ID_PROCEDURAL_PATTERN_FIRST);
    Command(ID_PROCESS);
    EXPECT_TRUE(App().Document()->PipelineRunning() || Footer() == "Up to date") << Footer();
}

}  // namespace
}  // namespace ridgeforge::testing
