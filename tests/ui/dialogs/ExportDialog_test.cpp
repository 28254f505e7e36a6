// The Save STL dialog as a person meets it, under a real X server: the
// verdict's colour read from the screen, Save and Enter, closing while a
// check runs, option changes during a check, and a worker that cannot start.
// The worker itself (RunCheck) is also run alone with made-up steps.
#include "ui/dialogs/ExportDialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <condition_variable>
#include <system_error>

#include "ui/app/DialogHelpPane.h"
#include "document/ExportCheck.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/StlImport.h"
#include "ui/framework/BackgroundJobs.h"
#include "ui/framework/ProgressGauge.h"
#include "testing/Shapes.h"
#include "tests/document/FakeHost.h"
#include "tests/document/ExportCheckFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/WxTest.h"

namespace ridgeforge {
namespace {

using ridgeforge::testing::GrabWindow;
using ridgeforge::testing::PumpEvents;
using ridgeforge::testing::PumpUntil;

// The exact colours the summary line is expected to be drawn in. SummaryPixels counts only pixels
// that match one of them to the bit, so anti-aliased edges never count, and the tests ask for more
// than 20 such pixels rather than an exact number.
const wxColour kGreen(0, 122, 61);
const wxColour kAmber(190, 78, 0);

// ---- made-up steps for the worker ---------------------------------------

// Holds the first cleanup until the test lets it go (or 10 s pass).
struct Gate {
    // Guards `open`; the worker waits on `changed` while holding it, and the test thread sets
    // `open` while holding it.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // The predicate is checked before sleeping and after each wake. A Wait that comes after Open
    // returns at once, and a spurious wakeup cannot let the cleanup through. If nobody opens the
    // gate, the wait gives up after 10 s.
    void Wait() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
    // The flag is set under the lock, so a waiter cannot test it and then sleep through the
    // change. The notify comes after the lock is released, so the woken worker does not block
    // again at once on the mutex.
    void Open() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

// What the steps were called with; shared with workers that may outlive
// the test's dialog.
struct Calls {
    // Worker threads append to both vectors while the test thread reads them, so every access
    // outside a finished run takes this mutex.
    std::mutex mutex;
    std::vector<mesh::ExportCleanupOptions> cleanups;
    std::vector<mesh::ExportFixOptions> fixes;
    // Lets the test thread poll the number of cleanups while a worker may still be appending one.
    std::size_t Cleanups() {
        const std::lock_guard lock(mutex);
        return cleanups.size();
    }
};

// Clean steps: nothing to clean, fixes that find nothing, a read-back that
// finds nothing. The cleanup waits at the gate when there is one.
ExportCheckSteps FakeSteps(const std::shared_ptr<Calls>& calls, const std::shared_ptr<Gate>& gate = nullptr,
                           std::vector<std::uint64_t> crossingLeft = {}) {
    // The lambdas capture the shared_ptrs by value. Calls and Gate therefore stay alive as long as
    // any worker holds the steps, even after the dialog and the test's locals are gone.
    ExportCheckSteps steps;
    steps.cleanup = [calls, gate](mesh::TriangleMesh&, float, const mesh::ExportCleanupOptions& options) {
        {
            const std::lock_guard lock(calls->mutex);
            calls->cleanups.push_back(options);
        }
        if (gate) gate->Wait();
        return mesh::ExportCleanupReport{};
    };
    // `round` is this call's index among all fix calls recorded so far. `crossingLeft[round]` is
    // the number of crossing triangles that round reports as left. With {5, 3, 3} the first three
    // rounds report 5, 3 and 3, and any later round reports the crossings check as not run.
    steps.fixes = [calls, crossingLeft](mesh::TriangleMesh&, const mesh::ExportFixOptions& options,
                                        const mesh::FixStageCallback& stage, std::uint64_t) {
        std::size_t round = 0;
        {
            const std::lock_guard lock(calls->mutex);
            round = calls->fixes.size();
            calls->fixes.push_back(options);
        }
        // The stage callback may be empty, so it is only called when set. When it is set, the
        // worker can post a stage change.
        if (stage) stage("Splitting non-manifold edges");
        mesh::ExportFixReport report{};
        if (round < crossingLeft.size()) {
            report.selfIntersectionsRan = true;
            report.selfIntersectingLeft = crossingLeft[round];
        }
        return report;
    };
    // The read-back comes from the shared test helpers and, like the other steps, finds nothing.
    steps.readBack = test::CleanReadBack;
    return steps;
}

// After each hit the search resumes one character later, so overlapping matches are each counted:
// "aaa" holds "aa" twice.
int CountOf(const std::wstring& text, const std::wstring& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// ---- the worker alone ------------------------------------------------------

struct Posted {
    // (message, job) pairs in the order the UI target delivered them. They arrive through the
    // event loop, not during RunCheck, which is why the test pumps with PumpUntil.
    std::vector<std::pair<int, std::uint32_t>> messages;
};

// RunCheck runs here on the test thread and returns when the check ends. The background-job count
// is raised by hand first, as a launcher would raise it, and it must be back at zero afterwards.
TEST(ExportCheckRunCheck, PostsStagesThenDoneAndPublishesTheRounds) {
    Posted posted;
    // The target's callback only records. Because delivery goes through the event loop, the posted
    // list is checked only after pumping.
    const ui::UiTargetToken target =
        ui::MakeUiTarget([&](int message, std::uint32_t job) { posted.messages.emplace_back(message, job); });
    const auto calls = std::make_shared<Calls>();
    const auto cube = std::make_shared<mesh::TriangleMesh>(test::MakeBox({0, 0, 0}, {20, 20, 20}));

    // Fixes off: one round, one read-back line.
    ExportCheckInputs inputs;
    // Only the third flag differs from the second run below. Turning it on is what makes the
    // crossings rounds repeat.
    inputs.fixes = {false, false, false, false, 40, 1.0f};
    auto shared = std::make_shared<CExportDialog::Shared>();
    ++ui::BackgroundJobCount();
    // Job number 7 must come back unchanged on every posted message, so the UI can tell one
    // check's messages from another's.
    CExportDialog::RunCheck(
        shared, target, 7, cube, inputs,
        [](const mesh::TriangleMesh& m, std::wstring& text) {
            text += L"  ok      " + std::to_wstring(m.TriangleCount()) + L" triangles\n";
            return true;
        },
        FakeSteps(calls));
    EXPECT_EQ(ui::BackgroundJobCount().load(), 0);
    EXPECT_EQ(calls->Cleanups(), 1u);
    EXPECT_TRUE(calls->fixes.empty());
    EXPECT_EQ(shared->report,
              L"Cleanup: nothing to do.\r\n\r\n"
              L"Read back as a slicer reads it: 12 triangles, nothing a slicer would refuse.\r\n\r\n"
              L"  ok      12 triangles\r\n");
    EXPECT_TRUE(shared->checksPassed);
    EXPECT_EQ(shared->mesh.TriangleCount(), 12u);
    EXPECT_EQ(shared->progress, L"Checking the file: edges, crossings, how it prints...");
    ASSERT_TRUE(
        PumpUntil([&] { return !posted.messages.empty() && posted.messages.back().first == kExportDoneMessage; }));
    EXPECT_EQ(posted.messages.size(), 4u);  // cleaning, reading back, checking, done
    for (const auto& [message, job] : posted.messages) EXPECT_EQ(job, 7u);

    // Fixes on, crossings left 5, 3, 3: a third round, and no fourth.
    posted.messages.clear();
    // With crossings left 5, 3, 3, the first two rounds each add a "fixed again" line and the
    // third adds none. That gives three read-back lines in all, and the expected counts show the
    // loop ends after the third round even though crossings remain.
    inputs.fixes = {false, false, true, false, 40, 1.0f};
    shared = std::make_shared<CExportDialog::Shared>();
    ++ui::BackgroundJobCount();
    CExportDialog::RunCheck(shared, target, 8, cube, inputs, nullptr,
                            FakeSteps(std::make_shared<Calls>(), nullptr, {5, 3, 3}));
    EXPECT_EQ(CountOf(shared->report, L"Read back as a slicer reads it:"), 3);
    EXPECT_EQ(CountOf(shared->report, L"5 triangles still pass through others - fixed again.\r\n"), 1);
    EXPECT_EQ(CountOf(shared->report, L"3 triangles still pass through others - fixed again.\r\n"), 1);
    EXPECT_FALSE(shared->checksPassed);  // no check function
    EXPECT_EQ(ui::BackgroundJobCount().load(), 0);
    target->Retire();  // what is still queued must not reach this test's gone recorder
}

TEST(ExportCheckRunCheck, ACancelledOrFailedCheckEndsCleanly) {
    Posted posted;
    const ui::UiTargetToken target =
        ui::MakeUiTarget([&](int message, std::uint32_t job) { posted.messages.emplace_back(message, job); });
    const auto cube = std::make_shared<mesh::TriangleMesh>(test::MakeBox({0, 0, 0}, {20, 20, 20}));

    auto shared = std::make_shared<CExportDialog::Shared>();
    // The cancel flag is set before the run starts. The worker must write no report and, as
    // checked below, post nothing for job 1, yet still lower the job count.
    shared->cancel = true;
    ++ui::BackgroundJobCount();
    CExportDialog::RunCheck(shared, target, 1, cube, {}, nullptr, FakeSteps(std::make_shared<Calls>()));
    EXPECT_EQ(ui::BackgroundJobCount().load(), 0);
    EXPECT_TRUE(shared->report.empty());

    // A step that throws would end the program from a worker; it ends the
    // check with the reason instead, and no mesh to save.
    shared = std::make_shared<CExportDialog::Shared>();
    // Only the read-back throws. The earlier steps run normally, so this checks that an exception
    // late in the check is caught and reported.
    ExportCheckSteps throwing = FakeSteps(std::make_shared<Calls>());
    throwing.readBack = [](mesh::TriangleMesh&) -> mesh::SlicerReadBackReport {
        throw std::runtime_error("no memory");
    };
    ++ui::BackgroundJobCount();
    CExportDialog::RunCheck(shared, target, 2, cube, {}, nullptr, throwing);
    EXPECT_EQ(ui::BackgroundJobCount().load(), 0);
    EXPECT_EQ(shared->report, L"The check failed: no memory\r\n");
    // No indices means the failed check left no mesh for the dialog to save.
    EXPECT_TRUE(shared->mesh.indices.empty());
    ASSERT_TRUE(PumpUntil([&] { return !posted.messages.empty(); }));
    PumpEvents(30);
    // A failed check still ends with the done message for its own job number, so the dialog leaves
    // its busy state.
    EXPECT_EQ(posted.messages.back(), std::make_pair(kExportDoneMessage, 2u));
    for (const auto& [message, job] : posted.messages) EXPECT_NE(job, 1u);  // the cancelled one said nothing
    target->Retire();
}

// ---- the dialog on screen --------------------------------------------------

// Runs `script` inside the modal loop of the next Save STL dialog; a dialog
// the script left open is cancelled.
void DuringDialog(std::function<void(CExportDialog&)> script) {
    // CallAfter runs the script only once ShowModal has entered its loop. The lambda polls the
    // top-level windows until a modal CExportDialog is shown on screen, lets 50 ms of events
    // settle, and runs the script. It then cancels the dialog if it is still modal, so ShowModal
    // in the caller returns.
    wxTheApp->CallAfter([script = std::move(script)]() mutable {
        CExportDialog* open = nullptr;
        const bool found = PumpUntil([&] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CExportDialog*>(window);
                if (dialog != nullptr && dialog->IsModal() && dialog->IsShownOnScreen()) open = dialog;
            }
            return open != nullptr;
        });
        ASSERT_TRUE(found);
        PumpEvents(50);
        script(*open);
        if (open->IsModal()) open->EndModal(wxID_CANCEL);
    });
}

// The script has to be queued before ShowModal, because ShowModal does not return until the dialog
// ends.
int RunWith(CExportDialog& dialog, std::function<void(CExportDialog&)> script) {
    DuringDialog(std::move(script));
    return dialog.ShowModal();
}

// The cast is unchecked: the id must name a child that exists and really is a T.
template <class T>
T& Get(wxWindow& dialog, int id) {
    return *static_cast<T*>(dialog.FindWindow(id));
}

// The button event goes straight to the window's handlers, bypassing the mouse, so a disabled
// button's handler still runs. This stands in for Enter reaching OK, and the tests then check the
// dialog stays open.
void Click(wxWindow& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// SetValue alone raises no checkbox event, so the event is built by hand with the new state in its
// int. The dialog then reacts as it would to a click.
void Toggle(wxWindow& dialog, int id) {
    auto& box = Get<wxCheckBox>(dialog, id);
    box.SetValue(!box.GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(&box);
    event.SetInt(box.GetValue() ? 1 : 0);
    box.ProcessWindowEvent(event);
}

std::wstring ReportBox(wxWindow& dialog) {
    return Get<wxTextCtrl>(dialog, CExportDialog::kReportId).GetValue().ToStdWstring();
}
std::wstring StageLabel(wxWindow& dialog) {
    return Get<wxStaticText>(dialog, CExportDialog::kStageId).GetLabel().ToStdWstring();
}

// Waits for the dialog's check to end for up to 20 seconds; a false result means the check never
// finished.
bool Idle(CExportDialog& dialog) {
    return PumpUntil([&] { return !dialog.Busy(); }, 20000);
}

// Pixels of exactly the colour in the summary line as the screen shows it.
int SummaryPixels(CExportDialog& dialog, const wxColour& colour) {
    // The pause lets the summary repaint before the grab; otherwise the shot could show the
    // previous verdict.
    PumpEvents(100);
    const wxImage shot = GrabWindow(Get<wxWindow>(dialog, CExportDialog::kSummaryId));
    int count = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            count += shot.GetRed(x, y) == colour.Red() && shot.GetGreen(x, y) == colour.Green() &&
                     shot.GetBlue(x, y) == colour.Blue();
    return count;
}

// Uses the program's real check report against a default base, so the verdict for the cube is not
// made up.
bool ChecksOfCube(const mesh::TriangleMesh& m, std::wstring& text) {
    return ExportCheckReport(m, mesh::DisplacementBase{}, text);
}

class ExportDialogTest : public ::testing::Test {
protected:
    // Checked after every test, including failed ones, because a dialog closed mid-check leaves
    // its worker running.
    void TearDown() override {
        // A worker left running by a closed dialog must not reach the next test.
        EXPECT_LT(ui::WaitForBackgroundJobs(5000), 5000.0);
        EXPECT_EQ(ui::BackgroundJobCount().load(), 0);
    }
    mesh::TriangleMesh cube_ = test::MakeBox({0, 0, 0}, {20, 20, 20});
};

// A host that shows the real dialog and saves where the test says.
class DialogHost : public test::FakeHost {
public:
    // A null parent makes the real dialog a top-level window, which DuringDialog finds among
    // wxTopLevelWindows.
    bool RunExportDialog(const ExportDialogRequest& request, ExportDialogResult& result) override {
        return ShowExportDialog(nullptr, request, result, DetailedLog());
    }
};

TEST_F(ExportDialogTest, ACleanCubeIsGreenAndSaveWritesTheCheckedMesh) {
    DialogHost host;
    CRidgeforgeDoc doc(&host);
    doc.OnTestCube();
    // With remesh, displacement and simplify off, the mesh to save is the plain cube, which is why
    // the file read back must have 12 triangles.
    doc.remeshEnabled = doc.displacementEnabled = doc.simplifyEnabled = false;
    doc.OnSettingsChanged();
    test::TempDir dir("export-dialog");
    const std::filesystem::path file = dir / "cube.stl";
    // The fake host answers the save-location question with this path.
    host.saveChoices.push_back(file.wstring());

    std::wstring summary;
    int green = 0;
    int amber = 0;
    bool helpShown = false;
    DuringDialog([&](CExportDialog& dialog) {
        ASSERT_TRUE(Idle(dialog));
        summary = dialog.SummaryText();
        green = SummaryPixels(dialog, kGreen);
        amber = SummaryPixels(dialog, kAmber);
        helpShown = dialog.FindWindow(kHelpPaneId) != nullptr;
        // The summary line is expected in a semi-bold face.
        EXPECT_EQ(Get<wxWindow>(dialog, CExportDialog::kSummaryId).GetFont().GetNumericWeight(), 600);
        EXPECT_EQ(StageLabel(dialog), L"The file as it will be written:");
        EXPECT_TRUE(Get<wxButton>(dialog, wxID_OK).IsEnabled());
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(doc.OnFileSaveStl());
    EXPECT_EQ(summary, L"Ready to save: no problems found.");
    EXPECT_GT(green, 20);
    EXPECT_EQ(amber, 0);
    EXPECT_TRUE(helpShown);

    const mesh::StlImportResult read = mesh::LoadStlFile(file, {});
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.mesh.TriangleCount(), 12u);
    EXPECT_TRUE(test::IsClosedOrientedManifold(read.mesh));
    EXPECT_EQ(host.CountLogged(L"Read back as a slicer reads it: 12 triangles, nothing a slicer would refuse."), 1);
}

TEST_F(ExportDialogTest, ProblemsAreAmberAndWithoutAChecksTheCheckIsNotPassed) {
    CExportDialog dialog(nullptr);
    dialog.meshToWrite = &cube_;
    dialog.note =
        L"The part has not been processed with the current settings (Needs: relief). The part as "
        L"shown is what will be saved.";
    // One PROBLEM line and a false result: the summary names only the problem and counts it as
    // one, ignoring the ok and note lines.
    dialog.check = [](const mesh::TriangleMesh&, std::wstring& text) {
        text += L"  ok      Edges\r\n  PROBLEM  Open edges: 4 \r\n  note    Support\r\n";
        return false;
    };
    RunWith(dialog, [&](CExportDialog& d) {
        ASSERT_TRUE(Idle(d));
        EXPECT_EQ(d.SummaryText(), L"1 problem found: Open edges: 4.");
        EXPECT_GT(SummaryPixels(d, kAmber), 20);
        EXPECT_EQ(SummaryPixels(d, kGreen), 0);
        EXPECT_TRUE(Get<wxWindow>(d, CExportDialog::kNoteId).IsShown());

        // With every fix off a check is one round: one read-back line.
        for (const int id :
             {CExportDialog::kSplitId, CExportDialog::kUnfoldId, CExportDialog::kCrossingsId, CExportDialog::kCrumbsId})
            Toggle(d, id);
        // The check function goes: nothing passed, nothing named.
        d.check = nullptr;
        Toggle(d, CExportDialog::kWeldId);
        ASSERT_TRUE(Idle(d));
        EXPECT_EQ(CountOf(d.ReportText(), L"Read back as a slicer reads it:"), 1);
        EXPECT_EQ(CountOf(d.ReportText(), L"Fixes:"), 0);
        EXPECT_EQ(d.SummaryText(), L"Not checked: see below.");
        EXPECT_GT(SummaryPixels(d, kAmber), 20);
    });
}

TEST_F(ExportDialogTest, AnEmptyMeshStartsNoWorkerAndCannotBeSaved) {
    const mesh::TriangleMesh empty;
    CExportDialog dialog(nullptr);
    dialog.meshToWrite = &empty;
    int starts = 0;
    // Wraps the thread launch only to count starts; an empty mesh must not reach it at all.
    dialog.threadStarter = [&](std::function<void()> work) {
        ++starts;
        return std::thread(std::move(work));
    };
    const int result = RunWith(dialog, [&](CExportDialog& d) {
        EXPECT_FALSE(d.Busy());
        EXPECT_EQ(ReportBox(d), L"There is no mesh to save.");
        EXPECT_EQ(d.SummaryText(), L"");
        EXPECT_FALSE(Get<wxButton>(d, wxID_OK).IsEnabled());
        // No note: the report box reaches 20 dialog units higher, its bottom stays.
        EXPECT_FALSE(Get<wxWindow>(d, CExportDialog::kNoteId).IsShown());
        const wxRect report = Get<wxWindow>(d, CExportDialog::kReportId).GetRect();
        // The expected top and bottom come from dialog units, converted at the dialog's font. One
        // pixel of leeway covers rounding.
        EXPECT_NEAR(report.GetTop(), d.ConvertDialogToPixels(wxPoint(0, 162)).y, 1);
        EXPECT_NEAR(report.GetBottom() + 1, d.ConvertDialogToPixels(wxPoint(0, 282)).y, 1);
        Click(d, wxID_OK);  // Enter reaches OK even so: still nothing to save
        PumpEvents(50);
        EXPECT_TRUE(d.IsModal());
        Click(d, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(starts, 0);
}

TEST_F(ExportDialogTest, ClosingMidCheckReturnsAtOnceAndHearsNothingMore) {
    const auto calls = std::make_shared<Calls>();
    const auto gate = std::make_shared<Gate>();
    {
        CExportDialog dialog(nullptr);
        dialog.meshToWrite = &cube_;
        dialog.steps = FakeSteps(calls, gate);
        const int result = RunWith(dialog, [&](CExportDialog& d) {
            // This is the stage label the dialog shows before the cleanup, which stays held at the
            // gate, so the dialog is certainly mid-check here.
            ASSERT_TRUE(PumpUntil([&] { return StageLabel(d) == L"Cleaning up the mesh..."; }));
            auto& bar = Get<ui::ProgressGauge>(d, CExportDialog::kProgressId);
            EXPECT_TRUE(bar.IsShown());
            // The marquee moves while the worker waits (as soon as a loaded
            // machine serves its timer).
            const long pulses = bar.PulseCount();
            EXPECT_TRUE(PumpUntil([&] { return bar.PulseCount() - pulses >= 2; }, 5000));
            EXPECT_FALSE(Get<wxButton>(d, wxID_OK).IsEnabled());
            EXPECT_EQ(ui::BackgroundJobCount().load(), 1);
            Click(d, wxID_CANCEL);
        });
        // Returned while the worker is still held at its gate: the dialog did not wait for it.
        EXPECT_EQ(result, wxID_CANCEL);
        // Closing does not join the worker, so the job count still holds it; WaitForBackgroundJobs
        // is what waits for it.
        EXPECT_EQ(ui::BackgroundJobCount().load(), 1);  // the worker still runs: exit would wait for it

        gate->Open();
        EXPECT_LT(ui::WaitForBackgroundJobs(5000), 5000.0);
        PumpEvents(200);
        // After the gate opens, the worker's remaining messages no longer reach the closed dialog:
        // the label and report box keep what they showed when it closed.
        EXPECT_EQ(StageLabel(dialog), L"Cleaning up the mesh...");
        EXPECT_EQ(ReportBox(dialog),
                  L"Checking the part before it is saved. On a large part this takes a little while.");
        EXPECT_TRUE(dialog.ReportText().empty());
    }
    PumpEvents(50);
}

TEST_F(ExportDialogTest, TwoChangesDuringACheckRestartItOnceWithTheLatestOptions) {
    const auto calls = std::make_shared<Calls>();
    const auto gate = std::make_shared<Gate>();
    CExportDialog dialog(nullptr);
    dialog.meshToWrite = &cube_;
    dialog.steps = FakeSteps(calls, gate);
    RunWith(dialog, [&](CExportDialog& d) {
        // Waits until the first check is held inside its cleanup; both toggles then land while it
        // is still busy.
        ASSERT_TRUE(PumpUntil([&] { return calls->Cleanups() == 1; }));
        Toggle(d, CExportDialog::kWeldId);
        Toggle(d, CExportDialog::kSplitId);
        // Neither change starts a cleanup while the first check is running. They are remembered,
        // and only one restart follows, using the options as they stand after both toggles.
        EXPECT_EQ(calls->Cleanups(), 1u);
        gate->Open();
        ASSERT_TRUE(PumpUntil([&] { return calls->Cleanups() == 2 && !d.Busy(); }));
        PumpEvents(300);
        EXPECT_FALSE(d.Busy());

        // Leaving a field that still holds the checked value checks nothing again.
        wxFocusEvent leave(wxEVT_KILL_FOCUS, CExportDialog::kHoleSizeId);
        Get<wxTextCtrl>(d, CExportDialog::kHoleSizeId).ProcessWindowEvent(leave);
        PumpEvents(100);
        EXPECT_FALSE(d.Busy());
        EXPECT_EQ(calls->Cleanups(), 2u);
    });
    const std::lock_guard lock(calls->mutex);
    ASSERT_EQ(calls->cleanups.size(), 2u);
    // The first run used the opening options, weld and split on. The restart saw both toggles
    // turned off, so nothing from the options in between was run.
    EXPECT_TRUE(calls->cleanups[0].weldCollapsedTriangles);
    EXPECT_FALSE(calls->cleanups[1].weldCollapsedTriangles);
    ASSERT_EQ(calls->fixes.size(), 2u);
    EXPECT_TRUE(calls->fixes[0].splitNonManifoldEdges);
    EXPECT_FALSE(calls->fixes[1].splitNonManifoldEdges);
}

TEST_F(ExportDialogTest, ATypedHoleSizeAndEnterCheckAgainAndSave) {
    const auto calls = std::make_shared<Calls>();
    CExportDialog dialog(nullptr);
    dialog.meshToWrite = &cube_;
    dialog.check = ChecksOfCube;
    dialog.steps = FakeSteps(calls);
    const int result = RunWith(dialog, [&](CExportDialog& d) {
        ASSERT_TRUE(Idle(d));
        d.Raise();
        PumpEvents(100);
        // Real input from the X server: click into the field, replace its
        // text and press Enter.
        wxTextCtrl& field = Get<wxTextCtrl>(d, CExportDialog::kHoleSizeId);
        // The simulator sends real input to the X server, so the dialog must be raised and focused
        // first. Ctrl+A selects the old text so the typed value replaces it.
        wxUIActionSimulator input;
        input.MouseMove(field.ClientToScreen(wxPoint(field.GetClientSize().x / 2, field.GetClientSize().y / 2)));
        PumpEvents(60);
        input.MouseClick();
        PumpEvents(100);
        input.Char('a', wxMOD_CONTROL);
        input.Text("2.5");
        PumpEvents(60);
        ASSERT_EQ(field.GetValue(), "2.5");
        input.Char(WXK_RETURN);
        // Enter applies the typed size, checks again and then saves, which ends the modal loop.
        // The wait covers the second check.
        PumpUntil([&] { return !d.IsModal(); }, 10000);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.cleanupOptions.maximumHoleMillimetres, 2.5f);
    const std::lock_guard lock(calls->mutex);
    // One cleanup at opening and one after the typed size; the second used the new hole size.
    ASSERT_EQ(calls->cleanups.size(), 2u);
    EXPECT_EQ(calls->cleanups[1].maximumHoleMillimetres, 2.5f);
    EXPECT_EQ(dialog.CheckedMesh().TriangleCount(), 12u);
}

TEST_F(ExportDialogTest, AWorkerThatCannotStartLeavesNothingRunning) {
    CExportDialog dialog(nullptr);
    dialog.meshToWrite = &cube_;
    // The starter throws as a thread launch does when the system has no thread to give. The dialog
    // must catch this, show its message at the start of the report box and leave no job counted.
    dialog.threadStarter = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
    };
    const int result = RunWith(dialog, [&](CExportDialog& d) {
        EXPECT_EQ(ui::BackgroundJobCount().load(), 0);
        EXPECT_FALSE(d.Busy());
        EXPECT_FALSE(Get<wxButton>(d, wxID_OK).IsEnabled());
        EXPECT_FALSE(Get<wxWindow>(d, CExportDialog::kProgressId).IsShown());
        const std::wstring report = ReportBox(d);
        EXPECT_EQ(report.rfind(L"The check could not start: no thread", 0), 0u) << wxString(report);
        Click(d, wxID_OK);
        PumpEvents(50);
        EXPECT_TRUE(d.IsModal());
        Click(d, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    // With no check run, there is no checked mesh to hand back.
    EXPECT_TRUE(dialog.CheckedMesh().indices.empty());
}

}  // namespace
}  // namespace ridgeforge
