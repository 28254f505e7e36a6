#include "relief/repair/ExportFixes.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "mesh/CancellableLoop.h"
#include "mesh/TestShapes.h"
#include "mesh/Weld.h"
#include "relief/repair/FixBuildingBlocks.h"
#include "relief/repair/FruitlessCollapses.h"
#include "relief/repair/NonManifoldEdges.h"
#include "relief/validation/SelfIntersections.h"
#include "testing/OverlappingSlivers.h"
#include "testing/ReliefStressParts.h"
#include "testing/Shapes.h"
#include "testing/SliverParts.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::AddLooseTriangle;
using ridgeforge::test::AppendMesh;
using ridgeforge::test::MakeBox;
using ridgeforge::test::MakeGridBox;
using ridgeforge::test::MakeGridPlate;

namespace {

ExportFixOptions Options(bool split, bool unfold, bool resolve, bool crumbs, std::int32_t rounds = 40,
                         float move = 1.0f) {
    return ExportFixOptions{split, unfold, resolve, crumbs, rounds, move};
}

std::size_t DistinctCrossings(const TriangleMesh& m) {
    std::vector<std::uint32_t> hits = SelfIntersectingTriangles(m, nullptr);
    std::sort(hits.begin(), hits.end());
    return static_cast<std::size_t>(std::unique(hits.begin(), hits.end()) - hits.begin());
}

// The far corner of the triangle across each edge of triangle t.
std::vector<std::uint32_t> FarCorners(const TriangleMesh& m, std::uint32_t t) {
    std::vector<std::uint32_t> far;
    const std::vector<SortedEdge> edges = BuildSortedEdgeKeys(m);
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t a = m.indices[3 * t + k], b = m.indices[3 * t + (k + 1) % 3];
        for (const std::uint32_t u : nonmanifold::TrianglesOfEdge(edges, EdgeKey(a, b))) {
            if (u == t) continue;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t w = m.indices[3 * u + c];
                if (w != a && w != b) far.push_back(w);
            }
        }
    }
    return far;
}

// A 1 mm grid plate with triangle 24 wound the wrong way and the far corners
// of its neighbours raised 0.1 mm: a sharp place that crosses nothing and
// does not lie on any neighbour.
TriangleMesh PlateWithSharpPlace(std::uint32_t& sharp) {
    TriangleMesh m = MakeGridPlate(6.0f, 6);
    sharp = 24;
    std::swap(m.indices[3 * sharp + 1], m.indices[3 * sharp + 2]);
    for (const std::uint32_t w : FarCorners(m, sharp)) m.vertices[w].position.z += 0.1f;
    return m;
}

// Two 10 mm grid boxes pushed 3 mm into each other: crossings that no
// bounded relaxation can part.
TriangleMesh InterpenetratingBoxes() {
    TriangleMesh m = MakeGridBox({0, 0, 0}, {10, 10, 10}, 5);
    AppendMesh(m, MakeGridBox({7, 2, 2}, {17, 8, 8}, 5));
    m.RecomputeBounds();
    return m;
}

}  // namespace

// Every ask of the stop is held to: a stop answered at any ask ends the fixes
// there with `Stopped`, asking nothing more, and the stages and every
// relaxing and collapsing round ask at least once, so no stretch of work
// between two asks grows with the rounds.
TEST(ExportFixes, AStopAtAnyAskEndsTheFixesThere) {
    const TriangleMesh boxes = InterpenetratingBoxes();
    const auto run = [&boxes](std::uint64_t stopAt, std::uint64_t& asks, ExportFixReport* report) {
        TriangleMesh m = boxes;
        asks = 0;
        const ProgressCallback callback = [&](const std::string&, float) { return ++asks != stopAt; };
        CancelContext context;
        context.callback = &callback;
        try {
            const ExportFixReport r = FixMeshForExport(m, Options(true, true, true, true), nullptr, 2, &context);
            if (report != nullptr) *report = r;
        } catch (Stopped&) {
            return true;
        }
        return false;
    };
    std::uint64_t asks = 0;
    ExportFixReport report;
    ASSERT_FALSE(run(0, asks, &report));
    ASSERT_GT(report.resolveRounds, 0);
    // Seven stage boundaries on this path, one ask a round.
    const auto rounds = static_cast<std::uint64_t>(report.foldRounds + report.resolveRounds + report.collapseAttempts);
    EXPECT_GE(asks, 7 + rounds);

    // A few asks of the search go by the clock, so a later run may ask fewer
    // times; stops at asks spread over the whole run.
    const std::uint64_t all = asks;
    std::uint64_t stops = 0;
    std::uint64_t tried = 0;
    for (std::uint64_t n = 1; n <= all; n += 1 + n / 8, ++tried) {
        const bool threw = run(n, asks, nullptr);
        if (threw) ++stops;
        EXPECT_EQ(asks, threw ? n : std::min(asks, n - 1)) << "stop at ask " << n;
    }
    EXPECT_GE(stops, std::min<std::uint64_t>(tried, 7 + rounds));
    EXPECT_GE(stops, tried / 2);
}

TEST(ExportFixes, WithEverySwitchOffOnlyTheNoAreaTurningRuns) {
    // A needle between two triangles above and one below.
    TriangleMesh m;
    for (const Vec3f p : {Vec3f{0, 0, 0}, Vec3f{2, 0, 0}, Vec3f{1, 0, 0}, Vec3f{1, 1, 0}, Vec3f{1, -1, 0}})
        m.vertices.push_back({p, {}});
    m.indices = {0, 1, 2, 2, 1, 3, 0, 2, 3, 1, 0, 4};
    std::vector<std::string> stages;
    const ExportFixReport r = FixMeshForExport(
        m, Options(false, false, false, false), [&](const char* s) { stages.push_back(s); }, 0);
    EXPECT_EQ(r.noAreaFound, 1u);
    EXPECT_EQ(r.noAreaTurned, 1u);
    EXPECT_EQ(r.noAreaLeft, 0u);
    EXPECT_FALSE(r.nonManifoldRan || r.crumbsRan || r.foldsRan || r.selfIntersectionsRan);
    EXPECT_EQ(r.verticesMoved + r.trianglesCollapsed + r.bodiesRemoved + r.verticesSplit, 0u);
    EXPECT_EQ(stages, (std::vector<std::string>{"Removing triangles with no area"}));
    const std::string text = FormatExportFixReport(r);
    const std::string first = "  triangles with no area: 1, 1 removed by turning an edge, 0 left\n  in ";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.find_first_not_of("0123456789", first.size()), text.size() - 4) << text;
    EXPECT_EQ(text.substr(text.size() - 4), " ms\n");

    // A broken index list is left alone with the zero report.
    TriangleMesh broken = m;
    broken.indices.push_back(99);
    const std::vector<std::uint32_t> before = broken.indices;
    const ExportFixReport none = FixMeshForExport(broken, Options(true, true, true, true), {}, 0);
    EXPECT_EQ(broken.indices, before);
    EXPECT_EQ(none.milliseconds, 0.0);
    EXPECT_FALSE(none.nonManifoldRan || none.crumbsRan);
}

TEST(ExportFixes, RoundsBelowOneActAsOneAndNegativeMovesAsZero) {
    TriangleMesh plate = MakeGridPlate(10.0f, 10);
    plate.vertices[60].position.x += 2.5f;  // folds lying flat on their neighbours
    const std::vector<Vec3f> before = fixes::SnapshotPositions(plate);
    const ExportFixReport r = FixMeshForExport(plate, Options(false, true, false, false, 0, -1.0f), {}, 0);
    EXPECT_TRUE(r.foldsRan);
    EXPECT_GT(r.foldedFound, 0u);
    EXPECT_EQ(r.foldRounds, 1);
    EXPECT_EQ(r.foldedLeft, r.foldedFound);
    EXPECT_GT(r.verticesMoved, 0u);  // their starts were recorded ...
    EXPECT_EQ(r.furthestMoveMillimetres, 0.0f);
    EXPECT_EQ(fixes::SnapshotPositions(plate), before);  // ... but none moved
    EXPECT_NE(FormatExportFixReport(r).find(" vertices moved, the furthest by 0.000 mm\n"), std::string::npos);

    // With a real move the same folds relax, each vertex within 1 mm of its start.
    TriangleMesh relaxed = MakeGridPlate(10.0f, 10);
    relaxed.vertices[60].position.x += 2.5f;
    const std::vector<Vec3f> start = fixes::SnapshotPositions(relaxed);
    const ExportFixReport moved = FixMeshForExport(relaxed, Options(false, true, false, false, 40, 1.0f), {}, 0);
    EXPECT_LT(moved.foldedLeft, moved.foldedFound);
    EXPECT_GT(moved.furthestMoveMillimetres, 0.0f);
    EXPECT_LE(moved.furthestMoveMillimetres, 1.0f);
    for (std::size_t v = 0; v < start.size(); ++v) {
        EXPECT_LE(Length(ToDouble(relaxed.vertices[v].position) - ToDouble(start[v])), 1.0) << v;
    }

    TriangleMesh boxes = InterpenetratingBoxes();
    const ExportFixReport once = FixMeshForExport(boxes, Options(false, false, true, false, -5, 0.5f), {}, 0);
    EXPECT_EQ(once.resolveRounds, 1);
}

TEST(ExportFixes, BodiesASplitFreesGoOnlyWithABodyCount) {
    // A 16 mm grid box with a 1 mm box on one vertical edge, and a second body far away.
    const auto build = [] {
        TriangleMesh m = MakeGridBox({0, 0, 0}, {16, 16, 16}, 16);
        AppendMesh(m, MakeBox({16, 16, 0}, {17, 17, 1}));
        AppendMesh(m, MakeGridBox({40, 0, 0}, {44, 4, 4}, 2));
        WeldExactVertices(m);
        m.RecomputeBounds();
        return m;
    };
    TriangleMesh m = build();
    ASSERT_EQ(CountBodies(m), 2u);
    ASSERT_EQ(CountNonManifoldEdges(m), 1u);
    const ExportFixReport r = FixMeshForExport(m, Options(true, false, false, false), {}, 2);
    EXPECT_EQ(r.nonManifoldFound, 1u);
    EXPECT_EQ(r.verticesSplit, 2u);
    EXPECT_EQ(r.nonManifoldLeft, 0u);
    EXPECT_EQ(r.bodiesRemoved, 1u);
    EXPECT_EQ(r.bodyTrianglesRemoved, 12u);
    EXPECT_EQ(CountBodies(m), 2u);
    EXPECT_EQ(
        FormatExportFixReport(r).rfind(
            "  non-manifold edges: 1, 1 stray body it freed removed (12 triangles), 2 vertices split, 0 left\n", 0),
        0u)
        << FormatExportFixReport(r);

    TriangleMesh kept = build();
    const ExportFixReport k = FixMeshForExport(kept, Options(true, false, false, false), {}, 0);
    EXPECT_EQ(k.bodiesRemoved, 0u);
    EXPECT_EQ(CountBodies(kept), 3u);
    EXPECT_EQ(EdgeStatistics(kept).nonManifoldEdges, 0u);

    // With the crumb step on but no body count, only volume decides.
    TriangleMesh crumbs = build();
    const ExportFixReport c = FixMeshForExport(crumbs, Options(true, false, false, true), {}, 0);
    EXPECT_TRUE(c.crumbsRan);
    EXPECT_EQ(c.bodiesRemoved, 0u);  // 1 mm^3 is above the 0.074 mm^3 crumb limit
    EXPECT_NE(FormatExportFixReport(c).find("  stray crumbs: none\n"), std::string::npos);
}

TEST(ExportFixes, SharpPlacesFarFromCrossingsStayExactly) {
    std::uint32_t sharp = 0;
    TriangleMesh m = PlateWithSharpPlace(sharp);
    ASSERT_TRUE(IsFoldedTriangle(m, BuildVertexAdjacency(m), sharp));
    ASSERT_EQ(DistinctCrossings(m), 0u);
    const std::vector<Vec3f> before = fixes::SnapshotPositions(m);
    const ExportFixReport r = FixMeshForExport(m, Options(false, true, true, false), {}, 0);
    EXPECT_EQ(r.sharpPlacesKept, 1u);
    EXPECT_EQ(r.foldedFound, 0u);
    EXPECT_EQ(r.foldRounds, 0);
    EXPECT_EQ(fixes::SnapshotPositions(m), before);
    EXPECT_NE(FormatExportFixReport(r).find(
                  "  folded triangles: none that cross anything (1 sharp place left exactly as it is)\n"
                  "  self-intersections: none\n"),
              std::string::npos)
        << FormatExportFixReport(r);

    // The same fold next to a crossing is found through the search even with
    // resolving off, relaxed, and nothing is ever collapsed.
    TriangleMesh near = PlateWithSharpPlace(sharp);
    const std::vector<std::uint32_t> far = FarCorners(near, sharp);
    Vec3f centre;
    for (int c = 0; c < 3; ++c) centre += near.vertices[near.indices[3 * 25 + c]].position;
    centre = centre / 3.0f;
    AddLooseTriangle(near, centre + Vec3f{-0.05f, 0, -0.5f}, centre + Vec3f{0.05f, 0, -0.5f},
                     centre + Vec3f{0, 0, 0.5f});
    ASSERT_GT(DistinctCrossings(near), 0u);
    const std::size_t triangles = near.TriangleCount();
    const ExportFixReport n = FixMeshForExport(near, Options(false, true, false, false), {}, 0);
    EXPECT_EQ(n.sharpPlacesKept, 0u);
    EXPECT_EQ(n.foldedFound, 1u);
    EXPECT_GT(n.foldRounds, 0);
    EXPECT_FALSE(n.selfIntersectionsRan);
    EXPECT_EQ(n.collapseAttempts, 0);
    EXPECT_EQ(n.trianglesCollapsed, 0u);
    EXPECT_EQ(near.TriangleCount(), triangles);
}

TEST(ExportFixes, CrossingsAfterUnfoldingAreThoseOfTheWholeMesh) {
    // A fold beside a crossing, which unfolding moves, and two boxes pushed
    // into each other far from it, which it leaves alone: the resolving stage
    // starts from every crossing the unfolded mesh has, near the fold or not.
    std::uint32_t sharp = 0;
    TriangleMesh part = PlateWithSharpPlace(sharp);
    Vec3f centre;
    for (int c = 0; c < 3; ++c) centre += part.vertices[part.indices[3 * 25 + c]].position;
    centre = centre / 3.0f;
    AddLooseTriangle(part, centre + Vec3f{-0.05f, 0, -0.5f}, centre + Vec3f{0.05f, 0, -0.5f},
                     centre + Vec3f{0, 0, 0.5f});
    TriangleMesh boxes = InterpenetratingBoxes();
    for (Vertex& v : boxes.vertices) v.position += Vec3f{40.0f, 0.0f, 0.0f};
    const std::size_t boxCrossings = DistinctCrossings(boxes);
    ASSERT_GT(boxCrossings, 0u);
    AppendMesh(part, boxes);
    part.RecomputeBounds();

    TriangleMesh unfolded = part;
    const ExportFixReport u = FixMeshForExport(unfolded, Options(false, true, false, false), {}, 0);
    ASSERT_GT(u.foldRounds, 0);
    ASSERT_FALSE(u.foldsLeftAsTheyAre);
    const std::size_t expected = DistinctCrossings(unfolded);
    ASSERT_GE(expected, boxCrossings);

    TriangleMesh resolved = part;
    const ExportFixReport r = FixMeshForExport(resolved, Options(false, true, true, false), {}, 0);
    EXPECT_EQ(r.foldRounds, u.foldRounds);
    EXPECT_EQ(r.selfIntersectingFound, expected);
}

TEST(ExportFixes, ResolvingThatStallsEndsOnItsBestState) {
    // No move allowed: no round moves anything or parts anything, so once
    // the rings have grown as far as the rounds left would take them (round
    // 10) no later round could do better, and the stage ends there.
    TriangleMesh stuck = InterpenetratingBoxes();
    const std::size_t crossing = DistinctCrossings(stuck);
    ASSERT_GT(crossing, 0u);
    const ExportFixReport r = FixMeshForExport(stuck, Options(false, false, true, false, 40, 0.0f), {}, 0);
    EXPECT_EQ(r.selfIntersectingFound, crossing);
    EXPECT_EQ(r.resolveRounds, 10);
    EXPECT_GT(r.collapseAttempts, 0);
    EXPECT_EQ(r.selfIntersectingLeft, DistinctCrossings(stuck));
    EXPECT_NE(FormatExportFixReport(r).find("  self-intersecting triangles: " + std::to_string(crossing) +
                                            " relaxed in 10 rounds, then "),
              std::string::npos)
        << FormatExportFixReport(r);

    // With moves allowed the result is still the best state seen: what the
    // report leaves is what a fresh search finds, and no vertex went further
    // than the maximum.
    TriangleMesh moving = InterpenetratingBoxes();
    const ExportFixReport m = FixMeshForExport(moving, Options(false, false, true, false, 40, 1.0f), {}, 0);
    EXPECT_LE(m.selfIntersectingLeft, m.selfIntersectingFound);
    EXPECT_EQ(m.selfIntersectingLeft, DistinctCrossings(moving));
    EXPECT_LE(m.furthestMoveMillimetres, 1.0f);
}

// Rods in both families of lines of a hyperboloid, each passing through
// the rods of the other family: over 50 crossing pairs a triangle at 1,500
// and at 6,000 triangles. Relaxing and collapsing cannot part them, and each
// round would search them all again: both stages are left out, the mesh is
// left exactly as it was, and the report gives the pairs an every-pair
// count finds. Boxes pushed into each other (above) still relax.
TEST(ExportFixes, CrossingsTooManyToPartAreLeftWithTheirFigures) {
    for (const std::uint64_t triangles : {1500u, 6000u}) {
        TriangleMesh rods = ridgeforge::test::MakeCrossingRods(triangles);
        const TriangleMesh before = rods;
        const std::uint64_t pairs = ridgeforge::test::CountSelfIntersections(rods).intersectingPairs;
        EXPECT_GT(pairs, 50 * rods.TriangleCount());
        const std::size_t crossing = DistinctCrossings(rods);
        const ExportFixReport r = FixMeshForExport(rods, Options(true, true, true, true), {}, 0);
        EXPECT_TRUE(r.crossingsTooMany);
        EXPECT_EQ(r.crossingPairsFound, pairs);
        EXPECT_EQ(r.selfIntersectingFound, crossing);
        EXPECT_EQ(r.selfIntersectingLeft, crossing);
        EXPECT_EQ(r.resolveRounds, 0);
        EXPECT_EQ(r.collapseAttempts, 0);
        EXPECT_EQ(rods.indices, before.indices);
        for (std::size_t v = 0; v < rods.vertices.size(); ++v) {
            EXPECT_EQ(rods.vertices[v].position, before.vertices[v].position) << v;
        }
        const std::string text = FormatExportFixReport(r);
        EXPECT_NE(text.find("  self-intersecting triangles: " + std::to_string(crossing) + " left as they are (" +
                            std::to_string(pairs) + " pairs of triangles pass through each other, "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Remesh Input Mesh"), std::string::npos) << text;
    }
    TriangleMesh boxes = InterpenetratingBoxes();
    const ExportFixReport r = FixMeshForExport(boxes, Options(false, false, true, false), {}, 0);
    EXPECT_FALSE(r.crossingsTooMany);
    EXPECT_GT(r.crossingPairsFound, 0u);
    EXPECT_GT(r.resolveRounds, 0);
}

// Rods crossing in pairs, fixed three times over as Save STL's rounds fix
// them: the collapse attempt that did not help is made once. Within a call
// the third attempt reads what the second read (the region already holds the
// whole part) and is answered; the third call's relaxing leaves the mesh as
// the second call's last attempt read it, so it simplifies nothing. The same
// mesh with one coordinate a float step off is another input, and its
// attempts are made. What each call leaves is what a fresh search finds.
TEST(ExportFixes, ACollapseAttemptIsAnsweredOnlyOnTheVeryInputItWasMadeOn) {
    const FruitlessCollapsesScope scope;
    TriangleMesh rods = ridgeforge::test::MakeCrossingRods(62u);
    const std::uint64_t triangles = rods.TriangleCount();
    const ExportFixOptions options = Options(false, false, true, false);
    const ExportFixReport first = FixMeshForExport(rods, options, {}, 0);
    ASSERT_GT(first.trianglesCollapsed, 0u);
    EXPECT_EQ(first.collapseAttempts, 3);
    EXPECT_GT(first.trianglesSimplified, triangles);
    EXPECT_LT(first.trianglesSimplified, 2 * triangles);
    EXPECT_EQ(first.selfIntersectingLeft, DistinctCrossings(rods));
    FixMeshForExport(rods, options, {}, 0);
    TriangleMesh nudged = rods;
    const std::uint64_t recalled = scope.Recalled();
    const ExportFixReport third = FixMeshForExport(rods, options, {}, 0);
    EXPECT_EQ(third.collapseAttempts, 3);
    EXPECT_EQ(third.trianglesSimplified, 0u);
    EXPECT_EQ(third.trianglesCollapsed, 0u);
    EXPECT_EQ(scope.Recalled(), recalled + 3);
    EXPECT_EQ(third.selfIntersectingLeft, DistinctCrossings(rods));
    float& x = nudged.vertices[0].position.x;
    x = std::nextafter(x, std::numeric_limits<float>::infinity());
    const ExportFixReport other = FixMeshForExport(nudged, options, {}, 0);
    EXPECT_EQ(other.collapseAttempts, 3);
    EXPECT_GE(other.trianglesSimplified, nudged.TriangleCount());
    EXPECT_EQ(other.selfIntersectingLeft, DistinctCrossings(nudged));
}

// A round of relaxing searches only the triangles whose corners it moved:
// rods crossing in pairs, which no bounded move parts, settle within a few
// rounds, and the stage ends there, before the stall would end it; at two sizes 4 times
// apart the searches cover the part at most 4 times over, where searching
// round all the crossings every round covered it 15 and 16 times. With no move
// allowed, nothing is searched after the first round. Either way what the
// stage leaves is what a fresh search of the whole result finds.
TEST(ExportFixes, RelaxingRoundsSearchOnlyTheTrianglesThatMoved) {
    for (const std::uint32_t pairs : {62u, 248u}) {
        TriangleMesh rods = ridgeforge::test::MakeCrossingRods(pairs);
        const std::uint64_t triangles = rods.TriangleCount();
        const ExportFixReport r = FixMeshForExport(rods, Options(false, false, true, false), {}, 0);
        ASSERT_GT(r.selfIntersectingFound, triangles / 2) << pairs;
        EXPECT_FALSE(r.crossingsTooMany);
        EXPECT_LT(r.resolveRounds, 12) << pairs;
        EXPECT_LE(r.trianglesSearched, 4 * triangles) << pairs;
        EXPECT_EQ(r.selfIntersectingLeft, DistinctCrossings(rods)) << pairs;
    }
    TriangleMesh stuck = InterpenetratingBoxes();
    const std::uint64_t triangles = stuck.TriangleCount();
    const ExportFixReport s = FixMeshForExport(stuck, Options(false, false, true, false, 40, 0.0f), {}, 0);
    EXPECT_EQ(s.resolveRounds, 10);
    EXPECT_GT(s.trianglesSearched, 0u);
    EXPECT_LE(s.trianglesSearched, triangles);
    EXPECT_EQ(s.selfIntersectingLeft, DistinctCrossings(stuck));

    TriangleMesh moving = InterpenetratingBoxes();
    const ExportFixReport m = FixMeshForExport(moving, Options(false, false, true, false), {}, 0);
    EXPECT_EQ(m.selfIntersectingLeft, DistinctCrossings(moving));
}

// A round that parts no crossing and moves no vertex further than a
// thousandth of the maximum move (and the float step far out) ends the
// stage, once the rings grow no further within the rounds left: each later
// round could move no vertex further than it did. Boxes pushed into each
// other with no move allowed, at two sizes 4 times apart, end at round 10,
// where the rings have grown (12 rounds before), searching no more than
// the part; the stepped
// far cone at 9,000 triangles, whose base fans from copies of the centre a
// float step apart lie folded over one another where rim corners have gone
// their whole maximum move, settled after its second round but ran 13,
// searching both fans whole in each. Either way the result is the best
// state, whose crossings a fresh search finds.
TEST(ExportFixes, ResolvingEndsOnceARoundLeavesTheRelaxationSettled) {
    for (const int cells : {4, 8}) {
        TriangleMesh boxes = MakeGridBox({0, 0, 0}, {10, 10, 10}, cells);
        AppendMesh(boxes, MakeGridBox({7, 2, 2}, {17, 8, 8}, cells));
        boxes.RecomputeBounds();
        const std::uint64_t triangles = boxes.TriangleCount();
        const ExportFixReport r = FixMeshForExport(boxes, Options(false, false, true, false, 40, 0.0f), {}, 0);
        ASSERT_GT(r.selfIntersectingFound, 0u) << cells;
        EXPECT_EQ(r.resolveRounds, 10) << cells;
        EXPECT_GT(r.trianglesSearched, 0u) << cells;
        EXPECT_LE(r.trianglesSearched, triangles) << cells;
        EXPECT_EQ(r.selfIntersectingLeft, DistinctCrossings(boxes)) << cells;
    }
    TriangleMesh cone = ridgeforge::test::sliver::SteppedFarCone(4494);
    const std::uint64_t triangles = cone.TriangleCount();
    const ExportFixReport r = FixMeshForExport(cone, Options(true, true, true, true), {}, 0);
    ASSERT_GT(r.selfIntersectingFound, 0u);
    EXPECT_LE(r.resolveRounds, 3);
    EXPECT_LE(r.trianglesSearched, 2 * triangles);
    EXPECT_EQ(r.selfIntersectingLeft, DistinctCrossings(cone));
}

// Rods crossing in pairs at 10,080 and 40,320 triangles: every triangle
// crosses or touches a crossing one, so a collapse attempt's region is the
// whole part, which every attempt would simplify and search whole. The
// attempts end before the first: nothing goes to the simplifier at either
// size, the mesh is as relaxing left it, and the report gives the region and
// the part. The same rods beside a sphere of a twentieth of their triangles
// are a region of 95 % of the part, and collapse as before.
TEST(ExportFixes, ACollapseRegionOfMostOfThePartIsLeftWithItsFigures) {
    const ExportFixOptions once = Options(false, false, true, false, 1, 0.0f);
    for (const std::uint32_t pairs : {420u, 1680u}) {
        TriangleMesh rods = ridgeforge::test::MakeCrossingRods(pairs);
        const std::uint64_t triangles = rods.TriangleCount();
        ASSERT_EQ(triangles, 24u * pairs);
        const TriangleMesh before = rods;
        const ExportFixReport r = FixMeshForExport(rods, once, {}, 0);
        ASSERT_FALSE(r.crossingsTooMany) << pairs;
        ASSERT_GT(r.selfIntersectingLeft, triangles / 2) << pairs;
        EXPECT_EQ(r.collapseAttempts, 0) << pairs;
        EXPECT_EQ(r.trianglesSimplified, 0u) << pairs;
        EXPECT_EQ(r.trianglesCollapsed, 0u) << pairs;
        EXPECT_EQ(r.collapseRegionLeft, triangles) << pairs;
        EXPECT_EQ(r.collapsePartTriangles, triangles) << pairs;
        EXPECT_EQ(rods.indices, before.indices) << pairs;
        EXPECT_EQ(r.selfIntersectingLeft, DistinctCrossings(rods)) << pairs;
        const std::string text = FormatExportFixReport(r);
        EXPECT_NE(text.find(" left; not collapsed, as they and the triangles around them are " +
                            std::to_string(triangles) + " of the part's " + std::to_string(triangles) + " triangles"),
                  std::string::npos)
            << text;
    }
    TriangleMesh beside = ridgeforge::test::MakeCrossingRods(420u);
    TriangleMesh sphere = ridgeforge::test::MakeRingSphereOf(beside.TriangleCount() / 20, 5.0f);
    for (Vertex& v : sphere.vertices) v.position += Vec3f{200.0f, 0.0f, 0.0f};
    AppendMesh(beside, sphere);
    beside.RecomputeBounds();
    ASSERT_GT(100 * 10080u, 94 * beside.TriangleCount());
    const ExportFixReport r = FixMeshForExport(beside, once, {}, 0);
    EXPECT_GT(r.collapseAttempts, 0);
    EXPECT_GT(r.trianglesSimplified, 0u);
    EXPECT_EQ(r.collapseRegionLeft, 0u);
    EXPECT_EQ(r.selfIntersectingLeft, DistinctCrossings(beside));
}

TEST(ExportFixes, MostlyNoAreaMeshesStillGetACollapseTarget) {
    // A plate with four interior vertices split in place, each split leaving a
    // pair of no-area triangles that one zero-length collapse removes ...
    TriangleMesh m = MakeGridPlate(10.0f, 10);
    const std::uint32_t n = 10;
    for (const std::uint32_t v : {2 * 11 + 2, 2 * 11 + 6, 6 * 11 + 2, 6 * 11 + 6}) {
        const auto copy = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back(m.vertices[v]);
        // The three triangles of v that reach the row above take the copy.
        for (const std::uint32_t t :
             {2 * (v / 11 * n + v % 11), 2 * (v / 11 * n + v % 11) + 1, 2 * (v / 11 * n + v % 11 - 1)}) {
            for (int c = 0; c < 3; ++c) {
                if (m.indices[3 * t + c] == v) m.indices[3 * t + c] = copy;
            }
        }
        m.indices.insert(m.indices.end(), {v - 1, v, copy, v, v + 1, copy});
    }
    ASSERT_EQ(EdgeStatistics(m).nonManifoldEdges, 0u);
    ASSERT_EQ(fixes::CountZeroAreaTriangles(m), 8u);
    // ... and, far away, a plate pressed flat onto its first row: 760 of its
    // 800 triangles have no area and none can be turned or collapsed.
    TriangleMesh flat = MakeGridPlate(20.0f, 20);
    for (std::uint32_t v = 0; v < 20 * 21; ++v) flat.vertices[v].position.y = 0.0f;
    for (Vertex& v : flat.vertices) v.position.x += 50.0f;
    AppendMesh(m, flat);
    m.RecomputeBounds();
    ASSERT_EQ(fixes::CountZeroAreaTriangles(m), 768u);
    ASSERT_GT(2 * 768u, m.TriangleCount());

    const ExportFixReport r = FixMeshForExport(m, Options(false, true, false, false), {}, 0);
    EXPECT_EQ(r.noAreaFound, 768u);
    EXPECT_EQ(r.noAreaTurned, 0u);
    EXPECT_LE(r.noAreaLeft, 760u);
    EXPECT_GE(r.trianglesCollapsed, 8u);
    EXPECT_EQ(fixes::CountZeroAreaTriangles(m), r.noAreaLeft);
    EXPECT_EQ(EdgeStatistics(m).nonManifoldEdges, 0u);
}

TEST(ExportFixes, CollapsingACrossingPutsNoOtherSurfaceThroughAThinSkin) {
    // The hollow lump, its skin 0.0023 mm thick, with a loose triangle 0.04
    // mm across stuck through its top. Without moves to relax it apart, the
    // crossing goes to the collapsing stage, whose collapses around it must
    // not push the lump's outer surface through its cavity's.
    const TriangleMesh lump = ridgeforge::test::MakeHollowLump(0.156f);
    const Vec3f top{(lump.boundsMin.x + lump.boundsMax.x) / 2, (lump.boundsMin.y + lump.boundsMax.y) / 2,
                    lump.boundsMax.z};
    TriangleMesh m = lump;
    const float s = 0.02f;
    AddLooseTriangle(m, top + Vec3f{-s, -s, -s}, top + Vec3f{s, -s, s}, top + Vec3f{0, s, 0});
    m.RecomputeBounds();
    ASSERT_EQ(ridgeforge::test::CountSelfIntersections(lump).intersectingPairs, 0u);
    ASSERT_GT(DistinctCrossings(m), 0u);
    const ExportFixReport report = FixMeshForExport(m, Options(false, false, true, false, 5, 0.0f), {}, 0);
    EXPECT_GE(report.collapseAttempts, 1);
    // The loose triangle keeps its corners (nothing moves, and its open
    // edges are never collapsed): the lump is what is left without it.
    ASSERT_GE(m.TriangleCount(), 1u);
    std::size_t loose = m.TriangleCount();
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        if (m.vertices[m.indices[3 * t]].position == top + Vec3f{-s, -s, -s}) loose = t;
    }
    ASSERT_LT(loose, m.TriangleCount());
    m.indices.erase(m.indices.begin() + static_cast<std::ptrdiff_t>(3 * loose),
                    m.indices.begin() + static_cast<std::ptrdiff_t>(3 * loose + 3));
    const ridgeforge::test::SelfIntersectionCount after = ridgeforge::test::CountSelfIntersections(m);
    EXPECT_EQ(after.intersectingPairs, 0u);
    EXPECT_EQ(after.foldedEdges, 0u);
}

TEST(ExportFixes, ReportText) {
    ExportFixReport r;
    r.nonManifoldRan = true;
    r.nonManifoldFound = 5;
    r.bodiesRemoved = 2;
    r.bodyTrianglesRemoved = 24;
    r.doubleSkinnedPairsRemoved = 3;
    r.verticesSplit = 8;
    r.nonManifoldLeft = 1;
    r.foldsRan = true;
    r.foldedFound = 9;
    r.foldRounds = 4;
    r.foldedLeft = 2;
    r.selfIntersectionsRan = true;
    r.selfIntersectingFound = 30;
    r.resolveRounds = 12;
    r.collapseAttempts = 2;
    r.trianglesCollapsed = 40;
    r.selfIntersectingLeft = 6;
    r.noAreaFound = 10;
    r.noAreaTurned = 3;
    r.noAreaLeft = 4;
    r.verticesMoved = 77;
    r.furthestMoveMillimetres = 0.5f;
    r.milliseconds = 1234.56;
    EXPECT_EQ(
        FormatExportFixReport(r),
        "  non-manifold edges: 5, 2 stray bodies it freed removed (24 triangles), 3 double-skinned triangle pairs "
        "removed, 8 vertices split, 1 left\n"
        "  folded triangles: 9 relaxed in 4 rounds, 2 left\n"
        "  self-intersecting triangles: 30 relaxed in 12 rounds, then 40 tiny triangles collapsed where relaxing "
        "could not part them, 6 left\n"
        "  triangles with no area: 10, 3 removed by turning an edge, 3 collapsed away, 4 left\n"
        "  77 vertices moved, the furthest by 0.500 mm\n"
        "  in 1235 ms\n");
    r.crumbsRan = true;
    r.foldsLeftAsTheyAre = true;
    r.collapseAttempts = 0;
    // Folded triangles that cross nothing are counted beside the folds, as
    // the check after the fixes counts every folded triangle: 9 + 2.
    r.sharpPlacesKept = 2;
    EXPECT_EQ(FormatExportFixReport(r),
              "  non-manifold edges: 5, 3 double-skinned triangle pairs removed, 8 vertices split, 1 left\n"
              "  stray crumbs: 2 small bodies removed (24 triangles)\n"
              "  folded triangles: 9 left as they are (relaxing them put more of the surface through itself), and 2 "
              "sharp places that cross nothing left exactly as they are\n"
              "  self-intersecting triangles: 30 relaxed in 12 rounds, 6 left\n"
              "  triangles with no area: 10, 3 removed by turning an edge, 3 collapsed away, 4 left\n"
              "  77 vertices moved, the furthest by 0.500 mm\n"
              "  in 1235 ms\n");
    r.foldsLeftAsTheyAre = false;
    r.sharpPlacesKept = 1;
    EXPECT_NE(FormatExportFixReport(r).find("  folded triangles: 9 relaxed in 4 rounds, 2 left, and 1 sharp place that "
                                            "crosses nothing left exactly as it is\n"),
              std::string::npos)
        << FormatExportFixReport(r);

    // Attempts that ended at a region of most of the part: before any
    // attempt, and after some.
    r.collapseRegionLeft = 25;
    r.collapsePartTriangles = 36;
    const std::string why =
        " and the triangles around them are 25 of the part's 36 triangles: crossings spread over all of the part "
        "are bodies passing through each other, which collapsing a few triangles cannot part. Remesh Input Mesh by "
        "dual contouring joins them into one surface\n";
    EXPECT_NE(FormatExportFixReport(r).find("  self-intersecting triangles: 30 relaxed in 12 rounds, 6 left; not "
                                            "collapsed, as they" +
                                            why),
              std::string::npos)
        << FormatExportFixReport(r);
    r.collapseAttempts = 1;
    EXPECT_NE(FormatExportFixReport(r).find("  self-intersecting triangles: 30 relaxed in 12 rounds, then 40 tiny "
                                            "triangles collapsed where relaxing could not part them, 6 left; not "
                                            "collapsed further, as they" +
                                            why),
              std::string::npos)
        << FormatExportFixReport(r);
}

TEST(ExportFixes, OptionsRoundTripAndIgnoreMistypedValues) {
    const ExportFixOptions written = Options(true, false, true, false, 17, 0.25f);
    const ridgeforge::JsonWriter writer = ridgeforge::JsonWriter::NewDocument();
    WriteExportFixOptions(writer, written);
    const nlohmann::json& j = *writer.Node();
    EXPECT_EQ(j.at("maximumRounds"), 17);
    EXPECT_TRUE(j.at("maximumRounds").is_number_integer());
    EXPECT_EQ(j.at("maximumMoveMillimetres"), 0.25);
    ExportFixOptions read = Options(false, true, false, true, 3, 9.0f);
    ReadExportFixOptions(ridgeforge::JsonReader(writer.document), read);
    EXPECT_EQ(read.splitNonManifoldEdges, true);
    EXPECT_EQ(read.unfoldTriangles, false);
    EXPECT_EQ(read.resolveSelfIntersections, true);
    EXPECT_EQ(read.removeCrumbs, false);
    EXPECT_EQ(read.maximumRounds, 17);
    EXPECT_EQ(read.maximumMoveMillimetres, 0.25f);

    auto odd = std::make_shared<nlohmann::json>(nlohmann::json::parse(
        R"({"splitNonManifoldEdges": 1, "unfoldTriangles": "yes", "maximumRounds": 2.5, "maximumMoveMillimetres": 2})"));
    ExportFixOptions kept = Options(false, true, false, true, 7, 9.0f);
    ReadExportFixOptions(ridgeforge::JsonReader(odd), kept);
    EXPECT_FALSE(kept.splitNonManifoldEdges);
    EXPECT_TRUE(kept.unfoldTriangles);
    EXPECT_EQ(kept.maximumRounds, 3);  // 2.5 rounded half away from 0
    EXPECT_EQ(kept.maximumMoveMillimetres, 2.0f);
    auto tooBig = std::make_shared<nlohmann::json>(
        nlohmann::json::parse(R"({"maximumRounds": 5000000000, "removeCrumbs": false})"));
    ReadExportFixOptions(ridgeforge::JsonReader(tooBig), kept);
    EXPECT_EQ(kept.maximumRounds, std::numeric_limits<std::int32_t>::max());  // held by the project's ranges
    EXPECT_FALSE(kept.removeCrumbs);
}

TEST(ExportFixes, DamagedAndGeneratedPartsComeOutClosedAndManifold) {
    std::mt19937 random(7);
    std::vector<std::pair<std::string, TriangleMesh>> parts;
    // A sphere with vertices shoved sideways past their neighbours: folds and crossings.
    TriangleMesh sphere = MakeTestSphere(10.0f);
    std::uniform_int_distribution<std::size_t> pick(0, sphere.vertices.size() - 1);
    std::normal_distribution<float> shove(0.0f, 0.6f);
    for (int i = 0; i < 60; ++i) {
        Vec3f& p = sphere.vertices[pick(random)].position;
        p += Vec3f{shove(random), shove(random), shove(random)};
    }
    parts.emplace_back("shoved sphere", sphere);
    // A torus whose every vertex jitters by a third of its spacing.
    TriangleMesh torus = ridgeforge::test::MakeTorus(12.0f, 4.0f, 80, 40);
    std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
    for (Vertex& v : torus.vertices) v.position += Vec3f{jitter(random), jitter(random), jitter(random)};
    parts.emplace_back("jittered torus", torus);
    // A fat torus displaced outwards along its normals: near the axis the
    // relief of opposite sides passes through itself, as a relief in a narrow
    // hole does.
    for (const float depth : {0.6f, 1.1f}) {
        TriangleMesh narrow = ridgeforge::test::MakeTorus(3.0f, 2.0f, 90, 45);
        for (std::size_t i = 0; i < narrow.vertices.size(); ++i) {
            Vertex& v = narrow.vertices[i];
            const float bump = depth + 0.5f * std::sin(static_cast<float>(i % 45) * 1.7f) *
                                           std::cos(static_cast<float>(i / 45) * 0.9f);
            v.position += v.normal * bump;
        }
        parts.emplace_back("relief in a narrow hole " + std::to_string(depth), narrow);
    }
    // Two boxes on one edge, and a box with one face double-skinned.
    TriangleMesh boxes = MakeBox({0, 0, 0}, {1, 1, 1});
    AppendMesh(boxes, MakeBox({1, 1, 0}, {2, 2, 1}));
    WeldExactVertices(boxes);
    parts.emplace_back("boxes on an edge", boxes);
    // Two boxes welded face to face: the shared face is a double skin inside one solid.
    TriangleMesh skinned = MakeGridBox({0, 0, 0}, {5, 5, 5}, 4);
    AppendMesh(skinned, MakeGridBox({5, 0, 0}, {10, 5, 5}, 4));
    WeldExactVertices(skinned);
    parts.emplace_back("double skin", skinned);

    for (auto& [name, part] : parts) {
        part.RecomputeBounds();
        const std::size_t crossingBefore = DistinctCrossings(part);
        if (name.rfind("relief", 0) == 0) {
            EXPECT_GT(crossingBefore, 0u) << name;
        }
        const ExportFixReport r = FixMeshForExport(part, Options(true, true, true, true), {}, CountBodies(part));
        const EdgeCounts edges = EdgeStatistics(part);
        EXPECT_EQ(edges.nonManifoldEdges, 0u) << name;
        EXPECT_EQ(edges.openBoundaryEdges, 0u) << name;
        EXPECT_EQ(r.selfIntersectingLeft, 0u) << name << ": " << crossingBefore << " crossing before\n"
                                              << FormatExportFixReport(r);
        EXPECT_EQ(DistinctCrossings(part), 0u) << name;
        EXPECT_LE(r.furthestMoveMillimetres, 1.0f) << name;
    }
}

