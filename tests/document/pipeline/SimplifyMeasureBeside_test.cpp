// How far the simplify stage moved the surface is measured beside the
// cleanup and the checks after it: the run's report still carries the figure
// the stage would have measured itself, and a stop while the run waits for
// it ends the run stopped with the simplified mesh checked, the simplify due
// again and no figure claimed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "document/pipeline/PipelineStages.h"
#include "mesh/RayTests.h"
#include "mesh/TestShapes.h"
#include "tests/document/pipeline/PipelineFixtures.h"

namespace ridgeforge::mesh {
namespace {

using test::ProgressRecorder;

constexpr int kSimplify = static_cast<int>(PipelineStage::Simplify);

// A mesh relief on a 12 mm cube, simplified over the whole mesh only, at a
// level that moves the surface by a few hundredths.
PipelineSettings ReliefThenSimplify(const TriangleMesh& cube) {
    PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Mesh);
    s.remeshEnabled = true;
    s.remesh.targetEdgeMillimetres = 0.5f;
    s.simplifyEnabled = true;
    s.simplify.flatAreas = false;
    s.simplify.meshDetailError = 0.01f;
    return s;
}

PipelineStageCache CacheFor(const TriangleMesh& part, const PipelineSettings& settings) {
    PipelineStageCache cache;
    cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
    cache.TakeSource(part);
    cache.MarkDirty(settings);
    return cache;
}

// The largest distance from a corner of `from` to the surface of `to`,
// against every triangle.
double FarthestCorner(const TriangleMesh& from, const TriangleMesh& to) {
    double farthest = 0.0;
    for (const Vertex& v : from.vertices) {
        const Vec3d p = ToDouble(v.position);
        double nearest = 1e300;
        for (std::size_t t = 0; t < to.TriangleCount(); ++t) {
            const auto corner = [&](std::size_t k) { return ToDouble(to.vertices[to.indices[3 * t + k]].position); };
            nearest = std::min(nearest, LengthSquared(ClosestPointOnTriangle(p, corner(0), corner(1), corner(2)) - p));
        }
        farthest = std::max(farthest, std::sqrt(nearest));
    }
    return farthest;
}

TEST(SimplifyMeasureBeside, TheRunReportsTheFigureTheStageMeasuresItself) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    const PipelineSettings s = ReliefThenSimplify(cube);
    PipelineStageCache run = CacheFor(cube, s);
    ProgressRecorder recorder;
    ASSERT_TRUE(RunStages(run, recorder.Callback()));
    const SimplifyReport& beside = run.runState.simplifyReport;
    ASSERT_TRUE(run.runState.simplifyRan);

    // The same simplification with its figure measured inside the stage.
    PipelineStageCache alone;
    alone.settings = s;
    alone.displacedMesh = run.displacedMesh;
    alone.displacedCoverage = run.displacedCoverage;
    ASSERT_EQ(RunSimplifyStage(alone, {}), StageOutcome::Done);
    const SimplifyReport& inside = alone.runState.simplifyReport;
    ASSERT_TRUE(inside.measured);
    ASSERT_LT(inside.trianglesAfter, inside.trianglesBefore);

    EXPECT_TRUE(beside.measured);
    EXPECT_EQ(beside.trianglesAfter, inside.trianglesAfter);
    EXPECT_EQ(beside.maxMovedMillimetres, inside.maxMovedMillimetres);
    EXPECT_EQ(beside.meanMovedMillimetres, inside.meanMovedMillimetres);
    EXPECT_EQ(beside.measureWork, inside.measureWork);
    // Never below the farthest corner either way, worked out against every
    // triangle, and the run's report prints it.
    const double corners = std::max(FarthestCorner(run.displacedMesh, alone.finalMesh),
                                    FarthestCorner(alone.finalMesh, run.displacedMesh));
    ASSERT_GT(corners, 0.001);
    EXPECT_GE(beside.maxMovedMillimetres, corners * (1.0 - 1e-6));
    const std::string report = FormatPipelineReport(run.runState);
    EXPECT_NE(report.find(FormatSimplifyReport(beside)), std::string::npos) << report;
    EXPECT_NE(report.find(", surface moved at most "), std::string::npos) << report;
    // The cleanup and the checks ran before the figure was awaited.
    const std::vector<std::string> texts = recorder.Texts();
    const auto checked = std::find(texts.begin(), texts.end(), "Checking the mesh");
    const auto awaited = std::find(texts.begin(), texts.end(), kMeasuringMovementStage);
    ASSERT_NE(checked, texts.end());
    ASSERT_NE(awaited, texts.end());
    EXPECT_LT(checked, awaited);
}

TEST(SimplifyMeasureBeside, AStopWhileTheFigureIsAwaitedEndsTheRunStopped) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    const PipelineSettings s = ReliefThenSimplify(cube);
    PipelineStageCache run = CacheFor(cube, s);
    ProgressRecorder stopper(kMeasuringMovementStage);
    const ProgressCallback asked = stopper.Callback();
    std::chrono::steady_clock::time_point stoppedAt{};
    const ProgressCallback progress = [&](const std::string& text, float fraction) {
        const bool goOn = asked(text, fraction);
        if (!goOn && stoppedAt == std::chrono::steady_clock::time_point{}) stoppedAt = std::chrono::steady_clock::now();
        return goOn;
    };
    EXPECT_FALSE(RunStages(run, progress));
    const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count();
    RecordProperty("secondsFromStopToReturn", std::to_string(answered));
    ASSERT_TRUE(stopper.Stopped());
    const PipelineRunState& state = run.runState;
    EXPECT_TRUE(state.stopped);
    EXPECT_TRUE(run.stageDirty[kSimplify]);
    // The simplification itself was done and checked; only its figure is missing.
    EXPECT_FALSE(state.simplifyReport.stopped);
    EXPECT_FALSE(state.simplifyReport.measured);
    EXPECT_LT(run.finalMesh.TriangleCount(), run.displacedMesh.TriangleCount());
    EXPECT_TRUE(stopper.Saw("Checking the mesh"));
    EXPECT_EQ(FormatSimplifyReport(state.simplifyReport).find("surface moved"), std::string::npos);
    // Nothing was asked after the stop.
    const std::vector<std::string> texts = stopper.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), kMeasuringMovementStage);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(kMeasuringMovementStage)), 1);

    // The next run repeats the simplify and reports its figure.
    ProgressRecorder again;
    ASSERT_TRUE(RunStages(run, again.Callback()));
    EXPECT_TRUE(run.runState.simplifyReport.measured);
    EXPECT_FALSE(again.Saw("Displacing"));
}

}  // namespace
}  // namespace ridgeforge::mesh
