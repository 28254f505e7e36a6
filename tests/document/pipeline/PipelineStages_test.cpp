// Whole runs over the stage cache with a procedural texture: what each stage
// leaves behind, what the finishing run repeats, and how stops and failures
// end a run.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "mesh/Connectivity.h"
#include "mesh/PoolThreads.h"
#include "mesh/remesh/Remesh.h"
#include "document/internal/DocumentInternals.h"
#include "document/pipeline/PipelineStages.h"
#include "relief/mapping/OccupancyGrid.h"
#include "relief/validation/Printability.h"
#include "relief/validation/ValidateMesh.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/document/pipeline/PipelineFixtures.h"

namespace ridgeforge::mesh {
namespace {

using test::ProgressRecorder;

constexpr int kMask = 1, kDisplacement = 2, kSimplify = 3;

void ExpectDue(const PipelinePlan& plan, int stage) {
    EXPECT_TRUE(plan.any);
    EXPECT_EQ(plan.stage, stage);
}

bool ClosedManifold(const TriangleMesh& mesh) { return ridgeforge::test::IsClosedOrientedManifold(mesh); }

struct CachedRun {
    PipelineStageCache cache;

    CachedRun(const TriangleMesh& part, const PipelineSettings& settings) {
        cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
        cache.TakeSource(part);
        cache.MarkDirty(settings);
    }
    bool Again(const PipelineSettings& settings, ProgressRecorder& recorder) {
        cache.MarkDirty(settings);
        return RunStages(cache, recorder.Callback());
    }
};

TEST(PipelineStages, CubeRunsToValidatedResultWithBothMethods) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    for (DisplacementMethod method : {DisplacementMethod::Mesh, DisplacementMethod::Solid}) {
        PipelineSettings s = test::ReliefSettings(cube, method);
        s.remeshEnabled = true;
        s.simplifyEnabled = true;
        CachedRun run(cube, s);
        ProgressRecorder recorder;
        ASSERT_TRUE(RunStages(run.cache, recorder.Callback())) << run.cache.runState.message;
        const PipelineRunState& state = run.cache.runState;
        EXPECT_TRUE(state.remeshed);
        EXPECT_GT(state.remeshedTriangles, cube.TriangleCount());
        EXPECT_TRUE(state.validated);
        EXPECT_TRUE(state.printability.checked);
        EXPECT_TRUE(ClosedManifold(run.cache.finalMesh));
        EXPECT_EQ(state.resultTriangles, run.cache.finalMesh.TriangleCount());
        EXPECT_TRUE(state.coverage.MatchesMesh(run.cache.finalMesh));
        EXPECT_TRUE(state.sampling.measured);
        for (bool dirty : run.cache.stageDirty) EXPECT_FALSE(dirty);
        // The relief moved the surface: the bounds grew past the cube's.
        EXPECT_GT(run.cache.finalMesh.boundsMax.x, cube.boundsMax.x + 0.05f);
        const std::string report = FormatPipelineReport(state);
        EXPECT_NE(report.find("Pipeline: 12 source triangles\n"), std::string::npos) << report;
        EXPECT_NE(report.find("  remesh: 12 -> "), std::string::npos);
        EXPECT_NE(report.find("  mask: "), std::string::npos);
        EXPECT_NE(report.find("  sampling: triangles "), std::string::npos);
        EXPECT_NE(report.find(method == DisplacementMethod::Mesh ? "  displacement: " : "  Solid"), std::string::npos)
            << report;
        EXPECT_NE(report.find("Simplify"), std::string::npos);
        EXPECT_NE(report.find("  result: " + std::to_string(state.resultTriangles) + " triangles"), std::string::npos);
        EXPECT_EQ(report.find("(cancelled)"), std::string::npos);
        // Every stage text is closed before the next begins.
        EXPECT_NE(report.find("\n  result: "), std::string::npos) << report;
    }
}

TEST(PipelineStages, EveryStageOffPassesTheSourceThroughAndChecksOnlyWhatCleanupChanged) {
    const TriangleMesh cube = MakeTestCube(10.0f);
    PipelineSettings off;
    CachedRun clean(cube, off);
    ProgressRecorder recorder;
    ASSERT_TRUE(RunStages(clean.cache, recorder.Callback()));
    EXPECT_EQ(clean.cache.finalMesh.indices, cube.indices);
    EXPECT_TRUE(clean.cache.runState.unchangedPart);
    EXPECT_FALSE(clean.cache.runState.validated);
    EXPECT_FALSE(recorder.Saw("Checking the mesh"));
    EXPECT_TRUE(recorder.Saw("Checking that it prints"));

    // The same cube with a collapsed triangle: the cleanup drops it, so the result is checked.
    TriangleMesh doubled = cube;
    doubled.indices.insert(doubled.indices.end(), {doubled.indices[0], doubled.indices[0], doubled.indices[1]});
    CachedRun welded(doubled, off);
    ProgressRecorder second;
    ASSERT_TRUE(RunStages(welded.cache, second.Callback()));
    EXPECT_GT(welded.cache.runState.cleanupReport.collapsedTrianglesDropped, 0u);
    EXPECT_EQ(welded.cache.finalMesh.TriangleCount(), 12u);
    EXPECT_FALSE(welded.cache.runState.unchangedPart);
    EXPECT_TRUE(welded.cache.runState.validated);
    EXPECT_TRUE(second.Saw("Checking the mesh"));
    EXPECT_NE(FormatPipelineReport(welded.cache.runState).find("  cleanup: "), std::string::npos);
}

TEST(PipelineStages, FinishingChangesRepeatOnlyTheirChecks) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Mesh);
    s.remeshEnabled = true;
    CachedRun run(cube, s);
    ProgressRecorder first;
    ASSERT_TRUE(RunStages(run.cache, first.Callback()));
    EXPECT_TRUE(first.Saw("Checking the mesh"));
    EXPECT_TRUE(first.Saw("Measuring the walls"));
    EXPECT_TRUE(run.cache.runState.walls.measured);

    // Print check only: no stage, no mesh check, no wall measurement.
    PipelineSettings printOnly = s;
    printOnly.printability.layerHeightMillimetres = 0.3f;
    ProgressRecorder second;
    ASSERT_TRUE(run.Again(printOnly, second));
    EXPECT_FALSE(second.Saw("Displacing"));
    EXPECT_FALSE(second.Saw("Checking the mesh"));
    EXPECT_FALSE(second.Saw("Measuring the walls"));
    EXPECT_TRUE(second.Saw("Checking that it prints"));
    EXPECT_FALSE(run.cache.runState.remeshed);
    EXPECT_TRUE(run.cache.runState.walls.measured);  // kept from the first run

    // Wall threshold only: the walls again, no stage and no print check.
    PipelineSettings wallsOnly = printOnly;
    wallsOnly.wallThresholdMillimetres = 0.8f;
    ProgressRecorder third;
    ASSERT_TRUE(run.Again(wallsOnly, third));
    EXPECT_TRUE(third.Saw("Measuring the walls"));
    EXPECT_FALSE(third.Saw("Working out which faces receive texture"));
    EXPECT_FALSE(third.Saw("Displacing"));
    EXPECT_FALSE(third.Saw("Checking the mesh"));
    EXPECT_FALSE(third.Saw("Checking that it prints"));
    EXPECT_FLOAT_EQ(run.cache.runState.walls.threshold, 0.8f);

    // Nothing changed: nothing repeats.
    ProgressRecorder fourth;
    ASSERT_TRUE(run.Again(wallsOnly, fourth));
    EXPECT_FALSE(fourth.Saw("Measuring the walls"));
    EXPECT_FALSE(fourth.Saw("Checking that it prints"));
}

TEST(PipelineStages, MaskModeOneBuildsNoOccupancyGrid) {
    const TriangleMesh cube = MakeTestCube(10.0f);
    PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Mesh);
    s.faceMaskMode = 1;
    CachedRun run(cube, s);
    ASSERT_TRUE(RunStages(run.cache, {}));
    EXPECT_FALSE(run.cache.gridBuilt);
    EXPECT_TRUE(run.cache.occupancyGrid.IsEmpty());
    EXPECT_EQ(run.cache.runState.coverageStatistics.faces, 0u);  // the summary is for mode 0 only
    EXPECT_TRUE(run.cache.reliefCoverage.MatchesMesh(run.cache.reliefInputMesh));

    s.faceMaskMode = 0;
    ProgressRecorder recorder;
    ASSERT_TRUE(run.Again(s, recorder));
    EXPECT_TRUE(run.cache.gridBuilt);
    EXPECT_EQ(run.cache.runState.coverageStatistics.faces, 12u);
}

// The grids hold the same marks, cell by cell.
void ExpectSameCells(const OccupancyGrid& a, const OccupancyGrid& b) {
    ASSERT_EQ(a.surfaceCells, b.surfaceCells);
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_EQ(a.dimensions[axis], b.dimensions[axis]);
        ASSERT_EQ(a.origin[axis], b.origin[axis]);
    }
    std::uint64_t differ = 0;
    for (std::int32_t z = 0; z < a.dimensions[2]; ++z)
        for (std::int32_t y = 0; y < a.dimensions[1]; ++y)
            for (std::int32_t x = 0; x < a.dimensions[0]; ++x) differ += a.Cell(x, y, z) != b.Cell(x, y, z);
    EXPECT_EQ(differ, 0u);
}

TEST(PipelineStages, TheMasksGridIsBuiltBesideTheRemeshAndIsTheGridOfThePart) {
    // Off the origin, so the working frame and the part's own differ.
    TriangleMesh torus = ridgeforge::test::MakeTorus(20.0f, 6.0f, 96, 40);
    for (Vertex& v : torus.vertices) v.position = v.position + Vec3f{7.0f, -3.0f, 11.0f};
    torus.RecomputeBounds();
    PipelineSettings s = test::ReliefSettings(torus, DisplacementMethod::Mesh);
    s.remeshEnabled = true;
    s.occupancyCells = 96;
    CachedRun run(torus, s);
    ProgressRecorder recorder;
    ASSERT_TRUE(RunStages(run.cache, recorder.Callback())) << run.cache.runState.message;
    // On one CPU a second thread gains nothing, and the mask builds it.
    const bool threads = PoolConcurrency() > 1;
    EXPECT_EQ(run.cache.runState.maskGridAhead, threads);
    ASSERT_TRUE(run.cache.gridBuilt);
    EXPECT_EQ(run.cache.occupancyGrid.resolution, 96);
    OccupancyGrid onTheRoad;
    ASSERT_TRUE(onTheRoad.Build(run.cache.sourceMesh, 96));
    ExpectSameCells(run.cache.occupancyGrid, onTheRoad);

    // Only the mask due, at another resolution: no remesh to build it beside.
    s.occupancyCells = 64;
    ProgressRecorder again;
    ASSERT_TRUE(run.Again(s, again));
    EXPECT_FALSE(run.cache.runState.maskGridAhead);
    EXPECT_EQ(run.cache.occupancyGrid.resolution, 64);

    // A remesh with the grid already of its resolution starts none.
    s.remesh.targetEdgeMillimetres = 1.2f;
    ProgressRecorder third;
    ASSERT_TRUE(run.Again(s, third));
    EXPECT_TRUE(run.cache.runState.remeshed);
    EXPECT_FALSE(run.cache.runState.maskGridAhead);

    // With the remesh off the part goes on as it is, and the mask builds it.
    s.remeshEnabled = false;
    s.occupancyCells = 80;
    CachedRun asItIs(torus, s);
    ASSERT_TRUE(RunStages(asItIs.cache, {}));
    EXPECT_FALSE(asItIs.cache.runState.maskGridAhead);
    EXPECT_TRUE(asItIs.cache.gridBuilt);
}

TEST(OccupancyGridAhead, GivesTheGridOnlyForItsOwnPartAndCellsAndStopsWhenLetGo) {
    const TriangleMesh rod = ridgeforge::test::MakeFanCappedRod(5.0f, 100.0f, 1000, {1, 1, 1});
    const TriangleMesh copy = rod;
    OccupancyGrid own;
    ASSERT_TRUE(own.Build(rod, 128));
    {
        OccupancyGridAhead ahead(rod, 128);
        OccupancyGrid grid;
        EXPECT_EQ(ahead.Take(copy, 128, grid, {}), OccupancyGridAhead::Taken::kNone);
        EXPECT_EQ(ahead.Take(rod, 64, grid, {}), OccupancyGridAhead::Taken::kNone);
        EXPECT_TRUE(grid.IsEmpty());
        if (PoolConcurrency() <= 1) {
            EXPECT_EQ(ahead.Take(rod, 128, grid, {}), OccupancyGridAhead::Taken::kNone);
            return;
        }
        ASSERT_EQ(ahead.Take(rod, 128, grid, {}), OccupancyGridAhead::Taken::kGrid);
        ExpectSameCells(grid, own);
    }
    // Let go before it is taken, at a size that takes a while: it stops.
    { OccupancyGridAhead unfinished(rod, 1024); }
}

TEST(PipelineStages, StopDuringDisplacementResumesThere) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Solid);
    s.remeshEnabled = true;
    CachedRun run(cube, s);
    ProgressRecorder stopper("Displacing");
    EXPECT_FALSE(RunStages(run.cache, stopper.Callback()));
    EXPECT_TRUE(run.cache.runState.stopped);
    EXPECT_TRUE(run.cache.runState.message.empty());
    EXPECT_FALSE(run.cache.stageDirty[kMask]);
    EXPECT_TRUE(run.cache.stageDirty[kDisplacement]);
    EXPECT_EQ(run.cache.finalMesh.indices, run.cache.reliefInputMesh.indices);
    const PipelinePlan plan = run.cache.FirstStageToRun(s);
    EXPECT_TRUE(plan.any);
    EXPECT_EQ(plan.stage, kDisplacement);

    ProgressRecorder resume;
    ASSERT_TRUE(run.Again(s, resume));
    EXPECT_FALSE(resume.Saw("Working out which faces receive texture"));
    EXPECT_TRUE(resume.Saw("Displacing"));
    EXPECT_FALSE(run.cache.runState.stopped);
    EXPECT_TRUE(run.cache.runState.solidRan);
}

// The vertex relief asks under the stage's own text between its steps: a
// stop at the first of those (the stage's entry being the one before) ends
// the run stopped, the relief due and the part as the mask stage left it.
TEST(PipelineStages, AStopWithinTheVertexReliefResumesThere) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    const PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Mesh);
    CachedRun run(cube, s);
    int displacing = 0;
    const ProgressCallback stopWithin = [&displacing](const std::string& text, float) {
        return text != "Displacing" || ++displacing < 2;
    };
    EXPECT_FALSE(RunStages(run.cache, stopWithin));
    EXPECT_EQ(displacing, 2);
    EXPECT_TRUE(run.cache.runState.stopped);
    EXPECT_TRUE(run.cache.runState.message.empty());
    EXPECT_FALSE(run.cache.runState.hasDisplacementReport);
    EXPECT_FALSE(run.cache.stageDirty[kMask]);
    EXPECT_TRUE(run.cache.stageDirty[kDisplacement]);
    EXPECT_EQ(run.cache.finalMesh.indices, run.cache.reliefInputMesh.indices);

    ProgressRecorder resume;
    ASSERT_TRUE(run.Again(s, resume));
    EXPECT_FALSE(resume.Saw("Working out which faces receive texture"));
    EXPECT_FALSE(run.cache.runState.stopped);
    EXPECT_TRUE(run.cache.runState.hasDisplacementReport);
}

// A rod along the diagonal, whose long triangles' boxes fill the occupancy
// grid: a stop asked while the mask stage builds the grid ends the run there,
// leaving the stage due; the next run builds it.
TEST(PipelineStages, StopWhileBuildingTheOccupancyGridEndsTheRunAtOnce) {
    const TriangleMesh rod = ridgeforge::test::MakeFanCappedRod(5.0f, 100.0f, 1000, {1, 1, 1});
    PipelineSettings s = test::ReliefSettings(rod, DisplacementMethod::Mesh);
    s.occupancyCells = 512;
    CachedRun run(rod, s);
    int maskCalls = 0;
    bool stopping = false;
    const ProgressCallback stopInsideTheMask = [&](const std::string& text, float) {
        // The first call enters the stage; any later one comes from within it.
        if (text != kOccupancyStage || ++maskCalls == 1) return !stopping;
        stopping = true;
        return false;
    };
    EXPECT_FALSE(RunStages(run.cache, stopInsideTheMask));
    // Asked from within the grid's build, and not again once told.
    EXPECT_EQ(maskCalls, 2);
    ASSERT_TRUE(stopping);
    EXPECT_TRUE(run.cache.runState.stopped);
    EXPECT_TRUE(run.cache.stageDirty[kMask]);
    EXPECT_FALSE(run.cache.gridBuilt);

    ProgressRecorder resume;
    ASSERT_TRUE(run.Again(s, resume));
    EXPECT_TRUE(run.cache.gridBuilt);
    EXPECT_FALSE(run.cache.stageDirty[kMask]);
    EXPECT_GT(run.cache.runState.coverageStatistics.faces, 0u);
}

TEST(PipelineStages, FailedContourRemeshIsAFailureNotAStop) {
    // An open part with no volume: a single flat square.
    const TriangleMesh open = ridgeforge::test::MakeGridPlate(10.0f, 4);
    PipelineSettings s;
    s.remeshEnabled = true;
    s.remesh.method = kRemeshContour;
    s.remesh.targetEdgeMillimetres = 1.0f;
    CachedRun run(open, s);
    EXPECT_FALSE(RunStages(run.cache, {}));
    const PipelineRunState& state = run.cache.runState;
    EXPECT_FALSE(state.stopped);
    EXPECT_FALSE(state.refused);
    ASSERT_FALSE(state.remeshReport.failure.empty());
    EXPECT_EQ(state.message, state.remeshReport.failure);
    EXPECT_TRUE(run.cache.stageDirty[0]);
}

// A part's check counts its edges and pieces once; the remesh stage reads
// them. A torus of 2 x 60 x 24 triangles has 3 x 60 x 24 = 4,320 edges, none
// open, and one piece; beside a second one it has two pieces, which the
// check, counting pieces joined through edges, does not hand on as such.
TEST(PipelineStages, TheRemeshReadsTheCountsOfThePartsCheck) {
    const ValidationOptions options{0.001f, true, false, 40'000'000};
    const TriangleMesh torus = ridgeforge::test::MakeTorus(10.0f, 3.0f, 60, 24);
    const KnownCounts counts = document_internal::CountsFromCheck(ValidateMesh(torus, options));
    EXPECT_TRUE(counts.edgesKnown);
    EXPECT_EQ(counts.edges, 4320u);
    EXPECT_EQ(counts.openEdges, 0u);
    EXPECT_EQ(counts.pieces, 1u);

    TriangleMesh pair = torus;
    TriangleMesh moved = torus;
    for (Vertex& v : moved.vertices) v.position.x += 40.0f;
    ridgeforge::test::AppendMesh(pair, moved);
    const KnownCounts ofPair = document_internal::CountsFromCheck(ValidateMesh(pair, options));
    EXPECT_EQ(ofPair.edges, 8640u);
    EXPECT_EQ(ofPair.pieces, 0u);
    // A triangle that names a vertex twice has a side that is no edge: the
    // check's edge count is not the remesh's, so none is handed on.
    TriangleMesh pinched = torus;
    pinched.indices.insert(pinched.indices.end(), {0, 0, 1});
    EXPECT_FALSE(document_internal::CountsFromCheck(ValidateMesh(pinched, options)).edgesKnown);

    PipelineSettings s;
    s.remeshEnabled = true;
    s.remesh.method = kRemeshContour;
    s.remesh.targetEdgeMillimetres = 0.5f;
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told);
        PipelineStageCache cache;
        cache.TakeSource(torus, told ? counts : KnownCounts{});
        cache.MarkDirty(s);
        ASSERT_EQ(RunRemeshStage(cache, {}), StageOutcome::Done) << cache.runState.message;
        const RemeshReport& report = cache.runState.remeshReport;
        EXPECT_EQ(report.cornersWelded, 0u);
        EXPECT_EQ(report.sidesCounted == 0, told);
        EXPECT_EQ(report.cornersJoined == 0, told);
        // Closed as counted, so its volume is judged: pi r^2 x 2 pi R is
        // 1,777 cubic mm; the faceted torus holds a little less.
        EXPECT_TRUE(cache.runState.remeshSize.part.closed);
        EXPECT_NEAR(cache.runState.remeshSize.part.volumeCubicMillimetres, 1777.0, 30.0);
        // A new part drops the counts of the old.
        cache.TakeSource(pair);
        EXPECT_FALSE(cache.sourceCounts.edgesKnown);
    }
}

// A welded part's remesh is welded and closed: the remesh stage counts its
// edges once, and the solid relief reads them instead of hashing the
// remeshed corners by position and counting their sides again, whether or
// not the part's own check handed its counts to the remesh. A slab 20 mm
// square and 3 mm thick of 12 triangles, as a printer bed is written:
// 8 corners, 18 edges, one closed shell. Remeshed, its corners meet on the
// slab's own corners and edges.
TEST(PipelineStages, TheSolidReliefReadsTheRemeshedPartsCounts) {
    const TriangleMesh slab = ridgeforge::test::MakeBox({-10.0f, -10.0f, -3.0f}, {10.0f, 10.0f, 0.0f});
    const KnownCounts counts =
        document_internal::CountsFromCheck(ValidateMesh(slab, ValidationOptions{0.001f, true, false, 40'000'000}));
    EXPECT_EQ(counts.edges, 18u);
    EXPECT_TRUE(counts.oneClosedShell);
    PipelineSettings s = test::ReliefSettings(slab, DisplacementMethod::Solid);
    s.remeshEnabled = true;
    s.remesh.method = kRemeshContour;
    s.remesh.targetEdgeMillimetres = 0.5f;
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told);
        PipelineStageCache cache;
        cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
        cache.TakeSource(slab, told ? counts : KnownCounts{});
        cache.MarkDirty(s);
        ASSERT_TRUE(RunStages(cache, {})) << cache.runState.message;
        const PipelineRunState& state = cache.runState;
        // Only the untold part's 8 corners are hashed, by the remesh.
        EXPECT_EQ(state.remeshReport.positionsHashed, told ? 0u : 8u);
        EXPECT_EQ(state.remeshReport.sidesCounted, told ? 0u : 36u);
        // The remeshed part's sides are counted once, by the contour, which
        // joins none of its corners for the crumbs: one piece through edges
        // is one through corners.
        EXPECT_EQ(state.remeshReport.resultSidesCounted, 3 * state.remeshedTriangles);
        EXPECT_EQ(state.remeshReport.resultCornersJoined, 0u);
        EXPECT_EQ(state.remeshedSidesCounted, 0u);
        const KnownCounts& remeshed = cache.reliefInputCounts;
        ASSERT_TRUE(remeshed.edgesKnown);
        EXPECT_EQ(remeshed.openEdges, 0u);
        EXPECT_EQ(2 * remeshed.edges, 3 * state.remeshedTriangles);
        EXPECT_EQ(state.solidReport.positionsHashed, 0u);
        EXPECT_EQ(state.solidReport.sidesCounted, 0u);
        // One closed shell has no second piece for the wall measure to
        // group its triangles into.
        EXPECT_TRUE(remeshed.oneClosedShell);
        EXPECT_EQ(state.solidReport.trianglesGrouped, 0u);
        EXPECT_EQ(state.solidReport.piecesJoined, 0u);
        EXPECT_TRUE(state.remeshSize.result.closed);
        EXPECT_EQ(state.partShells.closedShells, 1u);
        EXPECT_EQ(state.resultShells.closedShells, 1u);
        EXPECT_FALSE(state.shellsLost);
    }
}

// Where the remeshed part is two shells the wall measure still groups it:
// two slabs 20 mm square and 3 mm thick, 5 mm apart, remeshed at 0.8 mm.
TEST(PipelineStages, TheWallMeasureGroupsARemeshedPartOfTwoShells) {
    TriangleMesh slabs = ridgeforge::test::MakeBox({-10.0f, -10.0f, -3.0f}, {10.0f, 10.0f, 0.0f});
    ridgeforge::test::AppendMesh(slabs, ridgeforge::test::MakeBox({15.0f, -10.0f, -3.0f}, {35.0f, 10.0f, 0.0f}));
    PipelineSettings s = test::ReliefSettings(slabs, DisplacementMethod::Solid);
    s.remeshEnabled = true;
    s.remesh.method = kRemeshContour;
    s.remesh.targetEdgeMillimetres = 0.8f;
    PipelineStageCache cache;
    cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
    cache.TakeSource(slabs);
    cache.MarkDirty(s);
    ASSERT_TRUE(RunStages(cache, {})) << cache.runState.message;
    const PipelineRunState& state = cache.runState;
    ASSERT_TRUE(cache.reliefInputCounts.edgesKnown);
    EXPECT_EQ(cache.reliefInputCounts.openEdges, 0u);
    EXPECT_FALSE(cache.reliefInputCounts.oneClosedShell);
    // Two pieces of a part of two bodies: still no union of corners, no recount.
    EXPECT_EQ(state.remeshReport.resultCornersJoined, 0u);
    EXPECT_EQ(state.remeshedSidesCounted, 0u);
    EXPECT_EQ(2 * cache.reliefInputCounts.edges, 3 * state.remeshedTriangles);
    EXPECT_EQ(state.solidReport.trianglesGrouped, state.remeshedTriangles);
    EXPECT_EQ(state.solidReport.piecesJoined, 0u);
    EXPECT_EQ(state.solidReport.shellWall, 0.0);
}

// Contoured, a sphere makes about 3 triangles per square cell of its area
// (its sloping faces cross the grid edges of two and three axes), not the
// 2.16 of a boxy part. A sphere of 10 mm at 0.5 mm cells: 4 pi 100 / 0.25 =
// 5,027 square cells, about 15,000 triangles, against a limit of 13,000
// (2.6 per square cell): the run is refused by the estimate, before the
// remesh reports a single step, not by the relief after it.
TEST(PipelineStages, AnOverLimitSphereIsRefusedBeforeTheRemesh) {
    const TriangleMesh sphere = MakeTestSphere(10.0f);
    PipelineSettings s = test::ReliefSettings(sphere, DisplacementMethod::Solid);
    s.remeshEnabled = true;
    s.remesh.targetEdgeMillimetres = 0.5f;
    s.maximumTriangles = 13'000;
    CachedRun run(sphere, s);
    ProgressRecorder recorder;
    EXPECT_FALSE(RunStages(run.cache, recorder.Callback()));
    const PipelineRunState& state = run.cache.runState;
    EXPECT_TRUE(state.refused);
    EXPECT_FALSE(state.solidRefused);
    EXPECT_FALSE(state.remeshed);
    EXPECT_TRUE(recorder.Texts().empty());
    EXPECT_GT(state.estimate, 13'000u);
    EXPECT_EQ(run.cache.finalMesh.indices, sphere.indices);

    // The remesh it spared would indeed have gone over the limit.
    TriangleMesh contoured = sphere;
    RemeshSettings contour = s.remesh;
    contour.method = kRemeshContour;
    const RemeshReport report = Remesh(contoured, contour, {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    EXPECT_GT(contoured.TriangleCount(), 13'000u);
    EXPECT_LE(contoured.TriangleCount(), state.estimate);
}

// Runs a solid relief 2 mm strong on `part` remeshed at `size`, with the
// remesh stopped at its first step should it start, and checks that the part
// is left as it was and that the run was refused before the remesh, with the
// memory message, or went on to the remesh. Gives the run's state.
PipelineRunState RunTowardTheRemesh(const TriangleMesh& part, float size, bool refused, const HeightMap* map = nullptr,
                                    const DisplacementSettings* relief = nullptr) {
    PipelineSettings s = test::ReliefSettings(part, DisplacementMethod::Solid);
    s.remeshEnabled = true;
    s.remesh.targetEdgeMillimetres = size;
    s.displacement.strengthMillimetres = 2.0f;
    if (relief != nullptr) {
        s.displacement = *relief;
        s.displacement.method = DisplacementMethod::Solid;
    }
    CachedRun run(part, s);
    if (map != nullptr) {
        run.cache.texture = *map;
        run.cache.MarkDirty(s);
    }
    ProgressRecorder recorder("Reading the surface");
    EXPECT_FALSE(RunStages(run.cache, recorder.Callback()));
    const PipelineRunState& state = run.cache.runState;
    EXPECT_EQ(run.cache.finalMesh.indices, part.indices);
    if (!refused) {
        EXPECT_TRUE(recorder.Stopped());
        EXPECT_TRUE(state.message.empty()) << state.message;
    } else {
        EXPECT_TRUE(recorder.Texts().empty());
        EXPECT_FALSE(state.remeshed || state.stopped || state.refused);
        EXPECT_EQ(state.message, kReliefMemoryMessage);
    }
    return state;
}

// A bed plate 360 x 360 x 4 mm remeshed at 0.2 mm for a solid relief 2 mm
// strong: the remesh alone would be a minute's work and about 15.5 million
// triangles, under the limit, but the relief's field, bricks of 1.6 mm five
// deep (the plate and the band of about 1.4 mm each side) over some 227 x
// 227 brick columns, at 10,752 bytes a brick, is about 2.7 GB, far over the
// 1.5 GB that is safe. It is refused before the remesh takes a step, with
// the message and the figures in the log. A plate of 60 mm at the same size
// fits (9,600 bricks at most, 103 MB) and goes on to its remesh.
TEST(PipelineStages, ASolidReliefTooLargeForMemoryIsRefusedBeforeTheRemesh) {
    for (const float side : {360.0f, 60.0f}) {
        SCOPED_TRACE(side);
        const TriangleMesh plate = ridgeforge::test::MakeBox({0, 0, 0}, {side, side, 4});
        const PipelineRunState state = RunTowardTheRemesh(plate, 0.2f, side == 360.0f);
        // Only the plate whose whole field box is over the limit has its
        // bricks counted around its 12 triangles.
        EXPECT_EQ(state.trianglesMarkedBeforeRemesh, side == 360.0f ? 12u : 0u);
        if (side == 60.0f) continue;
        const std::string report = FormatPipelineReport(state);
        EXPECT_NE(report.find("  Solid displacement refused before the work: at a field cell of 0.200 mm the field "
                              "would store about "),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(" MB to build where 1,500 MB is safe; the relief would need about "), std::string::npos)
            << report;
    }
}

// The solid relief's judgement before the remesh marks no brick around the
// triangles of a part whose whole field box fits, and the remesh of a welded
// part whose check handed its counts welds, hashes and joins nothing and
// counts the remeshed part's sides once: tori of 2,880 and 11,520 triangles
// at a cell of 0.5 mm.
TEST(PipelineStages, AWeldedPartWhoseReliefBoxFitsIsCountedOnceAndMarksNoBrick) {
    for (const std::uint32_t around : {60u, 120u}) {
        SCOPED_TRACE(around);
        const TriangleMesh torus = ridgeforge::test::MakeTorus(10.0f, 3.0f, around, around * 2 / 5);
        const KnownCounts counts =
            document_internal::CountsFromCheck(ValidateMesh(torus, ValidationOptions{0.001f, true, false, 40'000'000}));
        PipelineSettings s = test::ReliefSettings(torus, DisplacementMethod::Solid);
        s.remeshEnabled = true;
        s.remesh.method = kRemeshContour;
        s.remesh.targetEdgeMillimetres = 0.5f;
        PipelineStageCache cache;
        cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
        cache.TakeSource(torus, counts);
        cache.MarkDirty(s);
        ASSERT_EQ(RunRemeshStage(cache, {}), StageOutcome::Done) << cache.runState.message;
        const PipelineRunState& state = cache.runState;
        EXPECT_EQ(state.trianglesMarkedBeforeRemesh, 0u);
        EXPECT_EQ(state.remeshReport.positionsHashed, 0u);
        EXPECT_EQ(state.remeshReport.cornersWelded, 0u);
        EXPECT_EQ(state.remeshReport.sidesCounted, 0u);
        EXPECT_EQ(state.remeshReport.cornersJoined, 0u);
        EXPECT_EQ(state.remeshReport.resultCornersJoined, 0u);
        EXPECT_EQ(state.remeshReport.resultSidesCounted, 3 * state.remeshedTriangles);
        EXPECT_EQ(state.remeshedSidesCounted, 0u);
        EXPECT_TRUE(cache.reliefInputCounts.oneClosedShell);
        EXPECT_EQ(state.remeshSize.verdict, RemeshSizeVerdict::kKept);
    }
}

// A plate of one closed piece 300 x 300 x 4 mm at 0.2 mm for a relief 2 mm
// strong: its field, some 188 x 188 brick columns five deep at 10,752 bytes
// a brick, is about 1.9 GB, a quarter over the 1.5 GB that is safe, and the
// remesh gives the same plate back, so it is refused before the remesh takes
// a step. At 0.3 mm the field (about 125 x 125 columns four deep) is some
// 0.7 GB and the remesh starts. So does the plate at 0.2 mm with a sheet of
// two faces inside it, corner to corner, which the remesh drops: the relief
// judges what the remesh gives.
TEST(PipelineStages, APlateOfOnePieceJustOverTheMemoryLimitIsRefusedBeforeTheRemesh) {
    const TriangleMesh plate = ridgeforge::test::MakeBox({0, 0, 0}, {300, 300, 4});
    TriangleMesh sheeted = plate;
    const auto corner = [&plate](float x, float y, float z) {
        for (std::uint32_t v = 0; v < plate.vertices.size(); ++v) {
            if (plate.vertices[v].position == Vec3f{x, y, z}) return v;
        }
        return std::uint32_t{0};
    };
    const std::uint32_t a = corner(0, 0, 0), b = corner(300, 300, 0), c = corner(300, 300, 4), d = corner(0, 0, 4);
    sheeted.indices.insert(sheeted.indices.end(), {a, b, c, a, c, d, a, c, b, a, d, c});
    for (const auto& [part, size] : {std::pair{&plate, 0.2f}, std::pair{&plate, 0.3f}, std::pair{static_cast<const TriangleMesh*>(&sheeted), 0.2f}}) {
        const bool refused = part == &plate && size == 0.2f;
        SCOPED_TRACE(std::to_string(size) + (part == &plate ? " plate" : " sheeted"));
        const PipelineRunState state = RunTowardTheRemesh(*part, size, refused);
        if (!refused) continue;
        EXPECT_GT(state.solidReport.storedBytesEstimate, 1.01 * state.solidReport.storedBytesLimit);
        EXPECT_LT(state.solidReport.storedBytesEstimate, 1.5 * state.solidReport.storedBytesLimit);
    }
}

// An image map of greys from black to white, levelled to give white half
// the height, with the mid-level at white and the relief turned round: white
// stays on the surface and black stands out half the 8 mm strength, 4 mm. A
// plate 240 x 240 x 4 mm at 0.2 mm, with the band of 4 mm above it, needs a
// field of some 2.3 GB, over the 1.5 GB that is safe, and is refused before
// the remesh; bounded by white's height alone it would fit.
TEST(PipelineStages, ASolidReliefWhoseDeepestHeightsComeFromBlackIsRefusedBeforeTheRemesh) {
    HeightMap ramp;
    std::vector<float> greys(64 * 64);
    for (std::size_t i = 0; i < greys.size(); ++i) greys[i] = static_cast<float>(i % 64) / 63.0f;
    ramp.SetImage(64, 64, greys);
    TextureSettings levels = ramp.settings;
    levels.widthMillimetres = 8.0f;
    levels.outputWhiteLevel = 0.5f;
    ramp.SetSettings(levels);
    ASSERT_FLOAT_EQ(ramp.LevelledPercentile(0.0f), 0.0f);
    ASSERT_FLOAT_EQ(ramp.LevelledPercentile(1.0f), 0.5f);
    DisplacementSettings relief;
    relief.strengthMillimetres = 8.0f;
    relief.midLevel = 0.5f;
    relief.invert = true;
    const TriangleMesh plate = ridgeforge::test::MakeBox({0, 0, 0}, {240, 240, 4});
    const PipelineRunState state = RunTowardTheRemesh(plate, 0.2f, true, &ramp, &relief);
    EXPECT_TRUE(state.solidReport.fieldTooLarge);
    EXPECT_GT(state.solidReport.storedBytesEstimate, 1.01 * state.solidReport.storedBytesLimit);
}

TEST(PipelineStages, RemeshOverTheLimitIsRefused) {
    const TriangleMesh cube = MakeTestCube(10.0f);
    PipelineSettings s;
    s.remeshEnabled = true;
    s.remesh.targetEdgeMillimetres = 0.5f;
    s.maximumTriangles = 1000;
    CachedRun run(cube, s);
    EXPECT_FALSE(RunStages(run.cache, {}));
    EXPECT_TRUE(run.cache.runState.refused);
    EXPECT_FALSE(run.cache.runState.stopped);
    EXPECT_GT(run.cache.runState.estimate, 1000u);
    EXPECT_EQ(run.cache.finalMesh.indices, cube.indices);
    const std::string report = FormatPipelineReport(run.cache.runState);
    EXPECT_NE(report.find(" triangles, over the limit. Nothing was changed; use a coarser target.\n"), std::string::npos);

    // The count named is the one the relief settings show for the same size
    // (a twelfth more than the remesh's), with commas; a solid relief's
    // refusal names its own estimate.
    PipelineRunState refused;
    refused.refused = true;
    refused.estimate = 91059714;
    EXPECT_NE(FormatPipelineReport(refused).find("  remesh REFUSED: about 98,648,023 triangles, over the limit."),
              std::string::npos);
    EXPECT_EQ(RefusedTriangleText(refused), "98,648,023");
    refused.solidRefused = true;
    EXPECT_EQ(RefusedTriangleText(refused), "91,059,714");
}

// A solid relief makes a twelfth more triangles than the remesh it is given,
// so a remesh between the limit and a twelfth under it is refused when a
// solid relief follows. Only then: with the relief off, the mesh method or
// no texture, the remesh's own count is judged.
TEST(PipelineStages, OnlyASolidReliefThatWillRunIsChargedItsExtraTriangles) {
    const TriangleMesh cube = MakeTestCube(10.0f);
    PipelineSettings base = test::ReliefSettings(cube, DisplacementMethod::Solid);
    base.remeshEnabled = true;
    base.remesh.targetEdgeMillimetres = 1.0f;
    const std::uint64_t total = EstimateRemesh(cube, EffectiveRemeshSettings(base)).expectedTotal;
    ASSERT_GE(total, 1200u);  // a twelfth of it is more than 100
    base.maximumTriangles = total + total / 24;
    const struct {
        const char* name;
        bool relief;
        DisplacementMethod method;
        bool texture;
        std::uint64_t limit;
        bool refused;
    } cases[] = {
        {"solid relief on", true, DisplacementMethod::Solid, true, total + total / 24, true},
        {"solid relief off", false, DisplacementMethod::Solid, true, total + total / 24, false},
        {"solid relief off, at the limit", false, DisplacementMethod::Solid, true, total, false},
        {"solid relief off, one over", false, DisplacementMethod::Solid, true, total - 1, true},
        {"mesh relief on", true, DisplacementMethod::Mesh, true, total + total / 24, false},
        {"solid relief on, no texture", true, DisplacementMethod::Solid, false, total + total / 24, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineSettings s = base;
        s.displacementEnabled = c.relief;
        s.displacement.method = c.method;
        s.maximumTriangles = c.limit;
        PipelineStageCache cache;
        if (c.texture) cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
        cache.TakeSource(cube);
        cache.MarkDirty(s);
        const StageOutcome outcome = RunRemeshStage(cache, {});
        EXPECT_EQ(cache.runState.refused, c.refused);
        EXPECT_EQ(outcome, c.refused ? StageOutcome::Failed : StageOutcome::Done);
        EXPECT_EQ(cache.runState.remeshed, !c.refused);
        if (c.refused) {
            EXPECT_EQ(cache.runState.estimate, total);
        }
    }
}

TEST(PipelineStages, StopInWholeMeshSimplifyEndsTheRunStopped) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Mesh);
    s.remeshEnabled = true;
    s.simplifyEnabled = true;
    s.simplify.flatAreas = false;
    s.simplify.meshDetailError = 0.1f;
    CachedRun run(cube, s);
    ProgressRecorder stopper("Simplifying the mesh");
    EXPECT_FALSE(RunStages(run.cache, stopper.Callback()));
    EXPECT_TRUE(stopper.Stopped());
    EXPECT_TRUE(run.cache.runState.stopped);
    EXPECT_TRUE(run.cache.runState.simplifyReport.stopped);
    EXPECT_TRUE(run.cache.stageDirty[kSimplify]);
    EXPECT_FALSE(run.cache.stageDirty[kDisplacement]);
    EXPECT_EQ(run.cache.finalMesh.indices, run.cache.displacedMesh.indices);
    EXPECT_FALSE(stopper.Saw("Checking the mesh"));
}

// Walls straight up and a flat bottom on the bed need no support; a relief's
// bumps on the walls reach out over the layers below them.
PipelineSettings OverhangingRelief(const TriangleMesh& cube) {
    PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Mesh);
    s.remeshEnabled = true;
    s.remesh.targetEdgeMillimetres = 0.5f;
    s.displacement.strengthMillimetres = 4.0f;
    s.displacement.direction = DisplacementDirection::Outward;
    s.printability.cantileverMillimetres = 0.2f;
    s.printability.warningMillimetres = 0.3f;
    s.printability.minimumAreaSquareMillimetres = 0.01f;
    return s;
}

TEST(PipelineStages, ReliefThatNeedsSupportIsComparedWithThePartBeforeIt) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    PipelineSettings s = OverhangingRelief(cube);
    ASSERT_FALSE(s.printability.collectHighlights);
    CachedRun run(cube, s);
    ASSERT_TRUE(RunStages(run.cache, {}));
    const PipelineRunState& state = run.cache.runState;
    ASSERT_TRUE(HasPrintFindings(state.printability)) << FormatPipelineReport(state);
    EXPECT_TRUE(state.beforeChecked);
    EXPECT_FALSE(HasPrintFindings(state.printabilityBefore));
    EXPECT_NE(FormatPipelineReport(state).find(" - the relief made the difference"), std::string::npos);
}

TEST(PipelineStages, ThePartBeforeTheReliefIsCheckedAgainOnlyWhenItOrTheCheckChanged) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    PipelineSettings s = OverhangingRelief(cube);
    CachedRun run(cube, s);
    ASSERT_TRUE(RunStages(run.cache, {}));
    const PipelineRunState& state = run.cache.runState;
    ASSERT_TRUE(state.beforeChecked);
    // A report handed on keeps its time to the nanosecond; a fresh check
    // measures its own.
    const double first = state.printabilityBefore.elapsedMilliseconds;
    const std::uint64_t firstTriangles = run.cache.reliefInputMesh.TriangleCount();

    // A new relief on the same remeshed part: the part before it is unchanged.
    ProgressRecorder recorder;
    s.displacement.strengthMillimetres = 3.0f;
    ASSERT_TRUE(run.Again(s, recorder));
    ASSERT_TRUE(HasPrintFindings(state.printability));
    ASSERT_TRUE(state.beforeChecked);
    EXPECT_EQ(state.printabilityBefore.elapsedMilliseconds, first);
    EXPECT_EQ(run.cache.reliefInputMesh.TriangleCount(), firstTriangles);

    // Another remesh checks it again, and so do other check settings.
    s.remesh.targetEdgeMillimetres = 0.6f;
    ASSERT_TRUE(run.Again(s, recorder));
    ASSERT_TRUE(state.beforeChecked);
    EXPECT_LT(run.cache.reliefInputMesh.TriangleCount(), firstTriangles);
    const double second = state.printabilityBefore.elapsedMilliseconds;
    EXPECT_NE(second, first);
    s.printability.cantileverMillimetres = 0.25f;
    ASSERT_TRUE(run.Again(s, recorder));
    ASSERT_TRUE(state.beforeChecked);
    EXPECT_NE(state.printabilityBefore.elapsedMilliseconds, second);
    const PrintabilityReport fresh = CheckPrintability(run.cache.reliefInputMesh, s.printability);
    EXPECT_EQ(state.printabilityBefore.totalAreaSquareMillimetres, fresh.totalAreaSquareMillimetres);
    EXPECT_EQ(state.printabilityBefore.layers, fresh.layers);
}

// The check of the part before the relief is kept only while that part
// stays: switching the remesh off hands the relief the source itself, and a
// new source starts afresh, each with the check settings unchanged.
TEST(PipelineStages, ThePartBeforeTheReliefIsCheckedAgainAfterTheRemeshGoesOffOrANewPart) {
    const TriangleMesh grid = ridgeforge::test::MakeGridBox({0, 0, 0}, {12, 12, 12}, 24);
    PipelineSettings s = OverhangingRelief(grid);
    s.remesh.targetEdgeMillimetres = 0.8f;
    // The slices' contour lines follow the triangles: they tell the parts apart.
    s.printability.collectHighlights = true;
    CachedRun run(grid, s);
    ASSERT_TRUE(RunStages(run.cache, {}));
    const PipelineRunState& state = run.cache.runState;
    ASSERT_TRUE(state.beforeChecked) << FormatPipelineReport(state);
    const std::size_t remeshed = run.cache.reliefInputMesh.TriangleCount();
    ASSERT_NE(remeshed, grid.TriangleCount());
    const std::size_t remeshedLines = state.printabilityBefore.contourLinePoints.size();

    const auto expectCheckOf = [&](const TriangleMesh& before) {
        ASSERT_TRUE(state.beforeChecked) << FormatPipelineReport(state);
        const PrintabilityReport fresh = CheckPrintability(before, s.printability);
        EXPECT_EQ(state.printabilityBefore.layers, fresh.layers);
        EXPECT_EQ(state.printabilityBefore.totalAreaSquareMillimetres, fresh.totalAreaSquareMillimetres);
        EXPECT_EQ(state.printabilityBefore.contourLinePoints.size(), fresh.contourLinePoints.size());
    };
    ProgressRecorder recorder;
    s.remeshEnabled = false;
    ASSERT_TRUE(run.Again(s, recorder));
    ASSERT_EQ(run.cache.reliefInputMesh.TriangleCount(), grid.TriangleCount());
    expectCheckOf(grid);
    EXPECT_NE(state.printabilityBefore.contourLinePoints.size(), remeshedLines);

    // A taller part with the same settings.
    const TriangleMesh taller = ridgeforge::test::MakeGridBox({0, 0, 0}, {12, 12, 18}, 24);
    run.cache.TakeSource(taller);
    ASSERT_TRUE(run.Again(s, recorder));
    expectCheckOf(taller);
}

TEST(PipelineStages, SamplingVerdictAndAdvice) {
    SamplingReport r;
    EXPECT_EQ(FormatSamplingReport(r), "sampling: not measured");
    r.measured = true;
    r.triangleMillimetres = 0.2f;
    r.texelMillimetres = 0.1f;
    r.pixelsPerEdge = 2.0f;
    r.finestMillimetres = 0.4f;
    r.suggestedTextureMillimetres = 123.46f;
    r.suggestedTriangleMillimetres = 0.05f;
    EXPECT_EQ(FormatSamplingReport(r),
              "triangles 0.200 mm, texture 0.100 mm/pixel (2.0 pixels per edge) - the mesh carries this map at "
              "full detail\n  nothing finer than 0.40 mm can appear");
    r.pixelsPerEdge = 2.01f;
    r.filterMillimetres = 0.25f;
    EXPECT_NE(FormatSamplingReport(r).find("- the mesh carries most of this map\n"), std::string::npos);
    EXPECT_NE(FormatSamplingReport(r).find("; map filtered to 0.250 mm as asked"), std::string::npos);
    EXPECT_EQ(FormatSamplingReport(r).find("To carry it fully"), std::string::npos);
    EXPECT_EQ(FormatSamplingAdvice(r), "");
    r.pixelsPerEdge = 4.0f;
    EXPECT_EQ(FormatSamplingAdvice(r), "");
    r.pixelsPerEdge = 4.01f;
    r.filterRaised = true;
    const std::string text = FormatSamplingReport(r);
    EXPECT_NE(text.find("the finest grain of this map is being lost"), std::string::npos);
    EXPECT_NE(text.find(" to stop it aliasing into noise"), std::string::npos);
    EXPECT_EQ(FormatSamplingAdvice(r),
              "To carry it fully: spread the texture to about 123.5 mm wide, or ask for triangles of about 0.050 mm.");
    EXPECT_NE(text.find("\n  To carry it fully: "), std::string::npos);
    r.pixelsPerEdge = 10.5f;
    EXPECT_NE(FormatSamplingReport(r).find("most of this map is too fine for these triangles"), std::string::npos);
}

}  // namespace
}  // namespace ridgeforge::mesh

namespace ridgeforge::mesh {
namespace {

// A sphere of the radius resting on z = 0, open when a few triangles are
// left out, through the solid relief at its defaults (1 mm, 0.2 mm triangles).
bool SolidReliefOfSphere(float radius, bool open, PipelineStageCache& cache) {
    TriangleMesh part = MakeTestSphere(radius);
    if (open) part.indices.resize(part.indices.size() - 3 * 40);
    for (Vertex& v : part.vertices) v.position.z += radius;
    part.RecomputeBounds();
    part.RecomputeNormals();
    PipelineSettings s = test::ReliefSettings(part, DisplacementMethod::Solid);
    s.displacement.strengthMillimetres = 1.0f;
    s.remesh.targetEdgeMillimetres = 0.2f;
    s.remeshEnabled = true;
    s.simplifyEnabled = true;
    cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
    cache.TakeSource(part);
    cache.MarkDirty(s);
    ProgressRecorder recorder;
    return RunStages(cache, recorder.Callback());
}

// A part far smaller than a relief cell, closed or open, whose contour
// left nothing: it is refused before the work, in words that name its size,
// not made into a result of no triangles.
TEST(PipelineStages, SolidReliefOfAPartSmallerThanACellFails) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        PipelineStageCache cache;
        EXPECT_FALSE(SolidReliefOfSphere(0.08f, open, cache));
        EXPECT_EQ(cache.runState.message.rfind("The part is only 0.16 mm across", 0), 0u) << cache.runState.message;
        EXPECT_FALSE(cache.runState.refused);
        EXPECT_TRUE(cache.stageDirty[kDisplacement]);
        EXPECT_FALSE(cache.runState.remeshed);
    }
    // Four and a half cells across, it keeps a body.
    PipelineStageCache cache;
    ASSERT_TRUE(SolidReliefOfSphere(0.45f, false, cache)) << cache.runState.message;
    EXPECT_GT(cache.finalMesh.TriangleCount(), 0u);
}

// A part under two triangles across is refused before the solid relief's
// work, also where it was taken as it is by a run with a flat texture and a
// texture with heights came after: the remesh stage did not run again.
TEST(PipelineStages, ASolidReliefOnAPartTooSmallForItsTrianglesIsRefusedBeforeTheWork) {
    TriangleMesh part = ridgeforge::test::MakeBox({0, 0, 0}, {0.3f, 0.39f, 0.2f});
    PipelineSettings s = test::ReliefSettings(part, DisplacementMethod::Solid);
    s.remesh.targetEdgeMillimetres = 0.2f;
    s.remeshEnabled = false;
    s.simplifyEnabled = false;
    PipelineStageCache cache;
    cache.TakeSource(part);
    cache.MarkDirty(s);
    ProgressRecorder recorder;
    ASSERT_TRUE(RunStages(cache, recorder.Callback())) << cache.runState.message;
    EXPECT_FALSE(cache.IsDirty(PipelineStage::Remesh));
    cache.TakeTexture(test::ProceduralMap("Bricks", 64, 8.0f));
    cache.MarkDirty(s);
    EXPECT_FALSE(RunStages(cache, recorder.Callback()));
    EXPECT_EQ(cache.runState.message.rfind("The part is only 0.39 mm across, less than 2 triangles of the 0.20 mm", 0),
              0u)
        << cache.runState.message;
    EXPECT_FALSE(cache.runState.solidRan);
    // The longest side at two triangles is taken.
    part = ridgeforge::test::MakeBox({0, 0, 0}, {0.3f, 0.41f, 0.2f});
    PipelineStageCache wider;
    wider.TakeSource(part);
    wider.TakeTexture(test::ProceduralMap("Bricks", 64, 8.0f));
    wider.MarkDirty(s);
    RunStages(wider, recorder.Callback());
    EXPECT_EQ(wider.runState.message.find("The part is only"), std::string::npos) << wider.runState.message;
}

// Stopped or failed in the finishing checks, with Simplify off: the result is
// due though no switched-on stage is dirty, and the next run repeats the
// checks rather than taking the unchecked mesh as done.
TEST(PipelineStages, AStopOrAnErrorInTheChecksLeavesThemDue) {
    const TriangleMesh cube = MakeTestCube(12.0f);
    PipelineSettings s = test::ReliefSettings(cube, DisplacementMethod::Mesh);
    for (const bool error : {false, true}) {
        CachedRun run(cube, s);
        const ProgressCallback failing = [error](const std::string& text, float) {
            if (text != "Checking the mesh") return true;
            if (error) throw std::runtime_error("no memory for the check");
            return false;
        };
        bool ended = true;
        try {
            ended = RunStages(run.cache, failing);
        } catch (const std::runtime_error&) {
            ended = false;
        }
        EXPECT_FALSE(ended) << error;
        EXPECT_TRUE(run.cache.runUnfinished) << error;
        EXPECT_TRUE(run.cache.stageDirty[kSimplify]) << error;
        EXPECT_FALSE(run.cache.stageDirty[kDisplacement]) << error;
        ExpectDue(run.cache.FirstStageToRun(s), kDisplacement);

        ProgressRecorder again;
        ASSERT_TRUE(run.Again(s, again)) << error;
        EXPECT_FALSE(again.Saw("Displacing")) << error;
        EXPECT_TRUE(again.Saw("Checking the mesh")) << error;
        EXPECT_TRUE(run.cache.runState.validated) << error;
        EXPECT_FALSE(run.cache.runUnfinished) << error;
        EXPECT_FALSE(run.cache.FirstStageToRun(s).any) << error;
    }
}

// A sphere of about a million triangles through a run whose only stage is a
// simplify that keeps every triangle, so the run comes to both checks at
// once. Each check asks the callback from within, not only as it starts: a
// stop answered at its third ask ends the run as a stop in a check does
// (stopped, no message, the checks due again, nothing asked after it); the
// unstopped run that follows finds what the checks find on their own. One
// test for each check, so that the two run side by side.
class PipelineStagesStopWithin : public ::testing::TestWithParam<const char*> {};

TEST_P(PipelineStagesStopWithin, AStopWithinEitherCheckOfALargePartIsAnsweredAtOnce) {
    const TriangleMesh sphere = ridgeforge::test::MakeRingSphereOf(1'200'000, 30.0f);
    PipelineSettings s;
    s.simplifyEnabled = true;
    s.simplify.flatAreas = false;
    s.simplify.wholeMesh = false;
    const std::string check = GetParam();
    CachedRun run(sphere, s);
    int calls = 0;
    bool stopping = false;
    const ProgressCallback stopWithin = [&](const std::string& text, float) {
        if (text != check) return !stopping;
        // The first call enters the check; later ones come from within it.
        stopping = stopping || ++calls >= 3;
        return !stopping;
    };
    EXPECT_FALSE(RunStages(run.cache, stopWithin)) << check;
    ASSERT_TRUE(stopping) << check;
    EXPECT_EQ(calls, 3) << check;
    EXPECT_TRUE(run.cache.runState.stopped) << check;
    EXPECT_TRUE(run.cache.runState.message.empty()) << check;
    EXPECT_TRUE(run.cache.runUnfinished) << check;
    EXPECT_TRUE(run.cache.stageDirty[kSimplify]) << check;
    EXPECT_EQ(run.cache.runState.validated, check != "Checking the mesh") << check;
    EXPECT_FALSE(run.cache.printCheckDone) << check;
    EXPECT_FALSE(run.cache.runState.printability.checked) << check;

    ProgressRecorder again;
    ASSERT_TRUE(run.Again(s, again)) << check;
    EXPECT_TRUE(again.Saw("Checking the mesh")) << check;
    EXPECT_FALSE(run.cache.runUnfinished) << check;
    EXPECT_FALSE(run.cache.runState.stopped) << check;
    const PipelineRunState& state = run.cache.runState;
    ASSERT_TRUE(state.validated) << check;
    ASSERT_EQ(run.cache.finalMesh.TriangleCount(), sphere.TriangleCount()) << check;
    const ValidationReport alone =
        ValidateMesh(run.cache.finalMesh, ValidationOptions{0.001f, false, true, 40'000'000});
    EXPECT_EQ(state.validation.verdict, alone.verdict) << check;
    EXPECT_EQ(state.validation.edges.openBoundaryEdges, 0u) << check;
    EXPECT_EQ(state.validation.componentCount, 1u) << check;
    EXPECT_EQ(state.validation.sliverTriangles, alone.sliverTriangles) << check;
    EXPECT_EQ(state.validation.reversedTriangles, alone.reversedTriangles) << check;
    const PrintabilityReport printed = CheckPrintability(run.cache.finalMesh, s.printability);
    ASSERT_TRUE(state.printability.checked) << check;
    EXPECT_EQ(state.printability.layers, 300u) << check;
    EXPECT_EQ(state.printability.needsSupportKeys, printed.needsSupportKeys) << check;
    EXPECT_EQ(state.printability.featuresInAir.size(), printed.featuresInAir.size()) << check;
    EXPECT_EQ(state.printability.totalAreaSquareMillimetres, printed.totalAreaSquareMillimetres) << check;
}

INSTANTIATE_TEST_SUITE_P(PipelineStages, PipelineStagesStopWithin,
                         ::testing::Values("Checking the mesh", "Checking that it prints"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == "Checking the mesh" ? "TheMeshCheck"
                                                                                     : "ThePrintCheck";
                         });

}  // namespace
}  // namespace ridgeforge::mesh
