// The contour remesh's checks before contouring on parts whose vertices
// stand apart: no corner is welded again, and with the counts of the index
// list handed in no side is counted and no corner joined; where the
// vertices do not stand apart the counts handed in are not trusted.
#include <gtest/gtest.h>

#include "mesh/remesh/RemeshByContour.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"

namespace ridgeforge::mesh {
namespace {

RemeshSettings CellOf(float cell) {
    RemeshSettings settings;
    settings.method = kRemeshContour;
    settings.targetEdgeMillimetres = cell;
    return settings;
}

TEST(RemeshKnownCounts, AWeldedPartIsNotWeldedCountedOrJoinedAgain) {
    // A torus of 2 x 60 x 24 = 2,880 triangles: 3 x 60 x 24 = 4,320 edges,
    // none open, one piece.
    const TriangleMesh torus = test::MakeTorus(10.0f, 3.0f, 60, 24);
    ASSERT_EQ(torus.indices.size(), 3u * 2880u);
    const KnownCounts counted{true, 4320, 0, 1};
    TriangleMesh told = torus;
    const RemeshReport known = RemeshByContour(told, CellOf(0.5f), {}, &counted);
    EXPECT_TRUE(known.failure.empty()) << known.failure;
    EXPECT_EQ(known.positionsHashed, 0u);
    EXPECT_EQ(known.cornersWelded, 0u);
    EXPECT_EQ(known.sidesCounted, 0u);
    EXPECT_EQ(known.cornersJoined, 0u);
    EXPECT_EQ(known.bodiesBefore, 1u);

    // Untold, its sides are counted and its pieces joined, but its corners,
    // which stand apart already, are not welded; the result is the same.
    TriangleMesh untold = torus;
    const RemeshReport measured = RemeshByContour(untold, CellOf(0.5f), {});
    EXPECT_TRUE(measured.failure.empty()) << measured.failure;
    EXPECT_EQ(measured.positionsHashed, 1440u);
    EXPECT_EQ(measured.cornersWelded, 0u);
    EXPECT_GT(measured.sidesCounted, 0u);
    EXPECT_GT(measured.cornersJoined, 0u);
    EXPECT_EQ(measured.bodiesBefore, 1u);
    EXPECT_EQ(untold.indices, told.indices);
    EXPECT_EQ(untold.vertices.size(), told.vertices.size());

    // Written facet by facet (8,640 vertices, three at each corner's place),
    // its index list shares no edge: counts of that list say every edge is
    // open, but its vertices do not stand apart, so its corners are welded
    // by position and it contours as the torus does.
    const TriangleMesh facets = test::MakeShrunkSoup(torus, 0.0f);
    ASSERT_EQ(facets.vertices.size(), 8640u);
    const KnownCounts ofTheList{true, 8640, 8640, 2880};
    TriangleMesh welded = facets;
    const RemeshReport weld = RemeshByContour(welded, CellOf(0.5f), {}, &ofTheList);
    EXPECT_TRUE(weld.failure.empty()) << weld.failure;
    EXPECT_EQ(weld.positionsHashed, 8640u);
    EXPECT_EQ(weld.cornersWelded, 8640u);
    EXPECT_EQ(weld.trianglesAfter, measured.trianglesAfter);

    // The soup pulled apart, its vertices apart, is refused on the counts
    // handed in as on those it measures: 8,640 edges, all open.
    const TriangleMesh soup = test::MakeShrunkSoup(torus, 0.2f);
    for (const bool handed : {true, false}) {
        TriangleMesh part = soup;
        const RemeshReport refused = RemeshByContour(part, CellOf(0.5f), {}, handed ? &ofTheList : nullptr);
        EXPECT_NE(refused.failure.find("(8,640 of its 8,640 edges are open)"), std::string::npos) << refused.failure;
        EXPECT_EQ(refused.sidesCounted, handed ? 0u : 8640u);
        EXPECT_EQ(refused.cornersWelded, 0u);
        EXPECT_TRUE(refused.stages.empty());
    }
}

TEST(RemeshKnownCounts, TwoPiecesToldStillHaveTheirWallMeasured) {
    // A hollow sphere of radius 10 mm whose wall of 0.4 mm is under two
    // cells of 1 mm: told it has two pieces, it is measured as when untold.
    const TriangleMesh hollow = test::MakeHollowSphere(10.0f, 0.4f, 16);
    const std::uint64_t triangles = hollow.indices.size() / 3;
    const KnownCounts counted{true, triangles * 3 / 2, 0, 2};
    TriangleMesh told = hollow, untold = hollow;
    const RemeshReport known = RemeshByContour(told, CellOf(1.0f), {}, &counted);
    const RemeshReport measured = RemeshByContour(untold, CellOf(1.0f), {});
    EXPECT_EQ(known.cornersJoined, 0u);
    EXPECT_GT(measured.cornersJoined, 0u);
    EXPECT_NEAR(known.shellWallMillimetres, 0.4f, 0.02f);
    EXPECT_EQ(known.shellWallMillimetres, measured.shellWallMillimetres);
    EXPECT_EQ(known.cellMillimetres, measured.cellMillimetres);
    EXPECT_EQ(known.bodiesBefore, 2u);
    EXPECT_EQ(told.indices, untold.indices);
}

}  // namespace
}  // namespace ridgeforge::mesh

namespace ridgeforge::mesh {
namespace {

// The contoured result's index list is counted once, beside the projection,
// and its counts handed on while no crumb was dropped after them; the
// crumbs' union over its corners runs only where it has more pieces through
// edges than the part had bodies.
TEST(RemeshKnownCounts, TheContouredResultIsCountedOnceAndItsCountsHandedOn) {
    // A box 20 x 14 x 6 mm beside a 3 mm cube 4 mm away: two bodies, every
    // edge of each used twice, so 2 x edges = 3 x triangles, none open.
    TriangleMesh pair = test::MakeBox({0, 0, 0}, {20, 14, 6});
    test::AppendMesh(pair, test::MakeBox({24, 0, 0}, {27, 3, 3}));
    {
        TriangleMesh part = pair;
        const RemeshReport report = RemeshByContour(part, CellOf(0.5f), {}, nullptr, true);
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_EQ(report.bodiesBefore, 2u);
        const KnownCounts& counts = report.resultCounts;
        ASSERT_TRUE(counts.edgesKnown);
        EXPECT_EQ(counts.openEdges, 0u);
        EXPECT_EQ(2 * counts.edges, 3 * report.trianglesAfter);
        EXPECT_FALSE(counts.oneClosedShell);
        EXPECT_EQ(report.resultSidesCounted, 3 * report.trianglesAfter);
        EXPECT_EQ(report.resultCornersJoined, 0u);
        EXPECT_EQ(report.strayBodiesRemoved, 0u);
        EXPECT_EQ(CountBodies(part), 2u);
    }
    // Not asked for, the result is not counted, and the crumbs' check joins
    // its corners.
    {
        TriangleMesh part = pair;
        const RemeshReport report = RemeshByContour(part, CellOf(0.5f), {});
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_FALSE(report.resultCounts.edgesKnown);
        EXPECT_EQ(report.resultSidesCounted, 0u);
        EXPECT_EQ(report.resultCornersJoined, 2 * report.trianglesAfter);
    }
    // Told the part is one piece, the result's two pieces through edges are
    // more than that: its corners are joined to count them, and the cube,
    // no crumb at 9 % of the box's triangles, stays with the counts.
    {
        TriangleMesh part = pair;
        const KnownCounts told{true, 36, 0, 1};
        const RemeshReport report = RemeshByContour(part, CellOf(0.5f), {}, &told, true);
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_EQ(report.resultCornersJoined, 2 * report.trianglesAfter);
        EXPECT_EQ(report.strayBodiesRemoved, 0u);
        EXPECT_TRUE(report.resultCounts.edgesKnown);
        EXPECT_EQ(CountBodies(part), 2u);
    }
    // Dropping every piece but the largest takes the cube's triangles: the
    // counts made before are not handed on.
    {
        TriangleMesh part = pair;
        RemeshSettings settings = CellOf(0.5f);
        settings.dualContouring.removeDisconnected = true;
        settings.dualContouring.disconnectedThreshold = 1.0f;
        const RemeshReport report = RemeshByContour(part, settings, {}, nullptr, true);
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_EQ(CountBodies(part), 1u);
        EXPECT_GT(report.resultSidesCounted, 3 * report.trianglesAfter);
        EXPECT_FALSE(report.resultCounts.edgesKnown);
    }
    // A single closed body is one closed shell.
    {
        TriangleMesh box = test::MakeBox({0, 0, 0}, {20, 14, 6});
        const RemeshReport report = RemeshByContour(box, CellOf(0.5f), {}, nullptr, true);
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_TRUE(report.resultCounts.oneClosedShell);
        EXPECT_EQ(report.resultCornersJoined, 0u);
    }
}

}  // namespace
}  // namespace ridgeforge::mesh
