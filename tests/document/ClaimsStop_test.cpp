// A run stopped at each of its steps in turn, by the Stop command and by each
// kind of change, followed by the change back: after every step the footer,
// the step dots, the Process command, the mesh shown and the log's last word
// are held against the facts (ClaimsSequence.h). A step is reached by holding
// the run there, not by timing; the last row changes the inputs after the
// worker ended but before the idle pass took its result in.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "tests/document/ClaimsRow.h"
#include "tests/document/ClaimsSequence.h"
#include "tests/document/RunHold.h"
#include "textures/procedural/TextureRegistry.h"

namespace ridgeforge {
namespace {

using mesh::TriangleMesh;
using test::FinishHeld;
using test::HoldRunningClaims;
using test::HoldShownClaims;
using test::Row;
using test::SameMesh;
using test::SetSide;
using test::SetUpCrossedPart;
using test::StartsWith;
using test::Transcript;

constexpr int kBack = 2;

// The steps a run from the remesh on reports, in order; none marks the
// moment after the worker ended and before its result was taken in.
struct Step {
    const char* text;
    // The footer after a stop here, with the inputs as they were at the start.
    const wchar_t* footerAfterAStop;
};

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {"Contouring", L"Needs: relief, simplify"},
        {"Projecting onto the original", L"Needs: relief, simplify"},
        {"Working out which faces receive texture", L"Needs: relief, simplify"},
        {"Displacing", L"Needs: relief, simplify"},
        {"Simplifying flat areas", L"Needs: simplify"},
        {"Simplifying the mesh", L"Needs: simplify"},
        {"Checking the mesh", L"Needs: simplify"},
        {"Checking that it prints", L"Needs: simplify"},
        {nullptr, L"Needs: simplify"},
    };
    return steps;
}

std::string Name(const Step& step) { return step.text != nullptr ? step.text : "after the worker ended"; }

// The part with a first result.
void SetUpFirstResult(Row& r) {
    SetUpCrossedPart(r, true);
    ASSERT_TRUE(r.ProcessToEnd()) << Transcript(r);
    HoldShownClaims(r, "first result");
}

// Another triangle size over a current result, so that the next run starts
// from the remesh and passes every step.
void AnotherTriangleSize(Row& r, const std::string& row) {
    ASSERT_EQ(r.doc.ProcessStatusText(), L"Up to date") << row;
    const float next = r.doc.remeshSettings.targetEdgeMillimetres == 1.0f ? 1.1f : 1.0f;
    r.doc.Edit([next](DocumentEdit& edit) { edit.remeshSettings.targetEdgeMillimetres = next; });
    HoldShownClaims(r, row + ": another triangle size");
}

// Process, held at the step; or, without one, run until the worker ended.
bool StartAt(Row& r, test::RunHold& hold, const Step& step) {
    if (step.text != nullptr) return test::StartHeld(r, hold, step.text);
    r.Process();
    if (r.doc.processDecision != L"started: Process") return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!r.doc.pipeline.WorkerFinished() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r.doc.pipeline.WorkerFinished();
}

// After a stop and the change back: out of date, the part as it was shown,
// Process available; then Process runs to its end and is up to date.
void HoldStoppedThenRunAgain(Row& r, const Step& step, const std::string& row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(r.SaidStarting(L"Stopped")) << Transcript(r);
    EXPECT_FALSE(r.SaidStarting(L"Processed: ")) << Transcript(r);
    EXPECT_EQ(r.doc.ProcessStatusText(), step.footerAfterAStop);
    EXPECT_TRUE(r.doc.CanProcess());
    EXPECT_TRUE(SameMesh(r.doc.ShownMesh(), r.doc.workingPart)) << "a stopped run's mesh is shown";
    HoldShownClaims(r, row + ": stopped and back");
    ASSERT_TRUE(r.ProcessToEnd()) << CStringToUtf8(r.doc.processDecision);
    EXPECT_FALSE(r.SaidStarting(L"Stopped")) << Transcript(r);
    EXPECT_TRUE(r.SaidStarting(L"Processed: ")) << Transcript(r);
    EXPECT_EQ(r.doc.ProcessStatusText(), L"Up to date");
    EXPECT_FALSE(r.doc.CanProcess());
    HoldShownClaims(r, row + ": run again");
}

// A change the run goes on through: its result is taken in and said, and
// the footer follows the settings now in force.
void HoldFinishedRun(Row& r, const std::string& row) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(r.SaidStarting(L"Stopped")) << Transcript(r);
    EXPECT_TRUE(r.SaidStarting(L"Processed: ")) << Transcript(r);
    HoldShownClaims(r, row);
}

TEST(ClaimsStop, TheStopCommandAtEachStep) {
    Row r;
    SetUpFirstResult(r);
    for (const Step& step : Steps()) {
        const std::string row = "Stop at " + Name(step);
        AnotherTriangleSize(r, row);
        const TriangleMesh before = r.doc.ShownMesh();
        test::RunHold hold;
        ASSERT_TRUE(StartAt(r, hold, step)) << row;
        HoldRunningClaims(r, before, row + ": held");
        r.doc.StopProcessing();
        ASSERT_TRUE(FinishHeld(r, hold)) << row;
        if (step.text == nullptr) {
            // The run had ended: it is the result, with no word of a stop.
            HoldFinishedRun(r, row);
            EXPECT_EQ(r.doc.ProcessStatusText(), L"Up to date") << row;
            continue;
        }
        HoldStoppedThenRunAgain(r, step, row);
    }
}

// The texture's width halved during the run, which drops it, and set back.
TEST(ClaimsStop, TheTextureWidthAtEachStepAndBack) {
    Row r;
    SetUpFirstResult(r);
    for (const Step& step : Steps()) {
        const std::string row = "width at " + Name(step);
        AnotherTriangleSize(r, row);
        const TriangleMesh before = r.doc.ShownMesh();
        test::RunHold hold;
        ASSERT_TRUE(StartAt(r, hold, step)) << row;
        HoldRunningClaims(r, before, row + ": held");
        mesh::TextureSettings settings = r.doc.texture.settings;
        const float width = settings.widthMillimetres;
        settings.widthMillimetres = width / 2.0f;
        r.doc.ApplyTextureSettings(settings);
        EXPECT_FALSE(r.doc.pipeline.IsRunning()) << row;
        hold.Release();
        r.doc.pipeline.SetProgressWatcher({});
        HoldShownClaims(r, row + ": halved");
        EXPECT_TRUE(StartsWith(r.doc.ProcessStatusText(), L"Needs: ")) << row;
        settings.widthMillimetres = width;
        r.doc.ApplyTextureSettings(settings);
        HoldStoppedThenRunAgain(r, step, row);
    }
}

// Another preset during the run, which drops it, and the first one chosen
// again; the same preset chosen again during a run is no change.
TEST(ClaimsStop, APresetAtEachStepAndBackAndTheSamePresetGoesOn) {
    const auto choose = [](Row& r, const char* name) {
        r.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(name), Utf8ToCString(name));
    };
    Row r;
    SetUpFirstResult(r);
    for (const Step& step : Steps()) {
        const std::string row = "preset at " + Name(step);
        AnotherTriangleSize(r, row);
        const TriangleMesh before = r.doc.ShownMesh();
        {
            test::RunHold hold;
            ASSERT_TRUE(StartAt(r, hold, step)) << row;
            choose(r, "Bricks");
            EXPECT_FALSE(r.doc.pipeline.IsRunning()) << row;
            hold.Release();
            r.doc.pipeline.SetProgressWatcher({});
        }
        HoldShownClaims(r, row + ": another preset");
        choose(r, "Dots");
        HoldStoppedThenRunAgain(r, step, row);

        const std::string same = "the same preset at " + Name(step);
        AnotherTriangleSize(r, same);
        const TriangleMesh shown = r.doc.ShownMesh();
        test::RunHold hold;
        ASSERT_TRUE(StartAt(r, hold, step)) << same;
        choose(r, "Dots");
        EXPECT_TRUE(r.doc.pipeline.IsRunning()) << same << ": the same heights stopped the run";
        HoldRunningClaims(r, shown, same + ": chosen");
        ASSERT_TRUE(FinishHeld(r, hold)) << same;
        HoldFinishedRun(r, same);
        EXPECT_EQ(r.doc.ProcessStatusText(), L"Up to date") << same;
    }
}

// A side of the mapping switched off during the run, which goes on, and on
// again once its result was taken in.
TEST(ClaimsStop, TheMappingAtEachStepAndBack) {
    Row r;
    SetUpFirstResult(r);
    for (const Step& step : Steps()) {
        const std::string row = "mapping at " + Name(step);
        AnotherTriangleSize(r, row);
        const TriangleMesh before = r.doc.ShownMesh();
        test::RunHold hold;
        ASSERT_TRUE(StartAt(r, hold, step)) << row;
        SetSide(r, kBack, false);
        HoldRunningClaims(r, before, row + ": Back off");
        ASSERT_TRUE(FinishHeld(r, hold)) << row;
        HoldFinishedRun(r, row + ": the run ended");
        EXPECT_EQ(r.doc.ProcessStatusText(), L"Needs: relief, simplify") << row;
        EXPECT_TRUE(r.doc.CanProcess()) << row;
        SetSide(r, kBack, true);
        EXPECT_EQ(r.doc.ProcessStatusText(), L"Up to date") << row;
        EXPECT_TRUE(SameMesh(r.doc.ShownMesh(), r.doc.pipeline.PublishedMesh())) << row;
        HoldShownClaims(r, row + ": Back on");
    }
}

// The relief's strength changed during the run and back before its end: the
// run goes on, and its result is current.
TEST(ClaimsStop, TheReliefSettingsAtEachStepAndBack) {
    const auto strength = [](Row& r, float millimetres) {
        r.doc.Edit([millimetres](DocumentEdit& edit) { edit.displacementSettings.strengthMillimetres = millimetres; });
    };
    Row r;
    SetUpFirstResult(r);
    for (const Step& step : Steps()) {
        const std::string row = "relief at " + Name(step);
        AnotherTriangleSize(r, row);
        const TriangleMesh before = r.doc.ShownMesh();
        test::RunHold hold;
        ASSERT_TRUE(StartAt(r, hold, step)) << row;
        strength(r, 0.9f);
        HoldRunningClaims(r, before, row + ": stronger");
        strength(r, 0.6f);
        HoldRunningClaims(r, before, row + ": back");
        ASSERT_TRUE(FinishHeld(r, hold)) << row;
        HoldFinishedRun(r, row + ": the run ended");
        EXPECT_EQ(r.doc.ProcessStatusText(), L"Up to date") << row;
        EXPECT_FALSE(r.doc.CanProcess()) << row;
    }
}

}  // namespace
}  // namespace ridgeforge
