// The bodies of parts whose bodies touch and were welded at their shared
// corners: plates stacked, boxes sharing a face, cubes sharing an edge, a
// box around a cavity under a plate; a part that is one body, or open,
// gains none. Near the origin and 1 km out.
#include "mesh/shells/WeldedBodies.h"

#include <gtest/gtest.h>

#include <string>

#include "mesh/Weld.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

namespace ridgeforge::mesh {
namespace {

TriangleMesh Welded(TriangleMesh m, Vec3f at = {0, 0, 0}) {
    m = test::Moved(m, at);
    WeldExactVertices(m);
    m.RecomputeBounds();
    return m;
}

TEST(WeldedBodies, BodiesWeldedWhereTheyTouchAreCountedApart) {
    for (const float far : {0.0f, 1e6f}) {
        SCOPED_TRACE(far > 0.0f ? "1 km out" : "at the origin");
        const Vec3f at{far, -far, far};
        const TriangleMesh plates = Welded(test::MakeStackedPlates(16), at);
        // Welded, no shell of the plates is closed.
        EXPECT_EQ(CountShells(plates).closedShells, 0u);
        EXPECT_EQ(CountWeldedBodies(plates).closedShells, 16u);
        // Boxes sharing a face, its corners and edges welded.
        const TriangleMesh boxes = Welded(test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 2),
                                                               test::MakeGridBox({10, 0, 0}, {20, 10, 10}, 2)),
                                          at);
        const ShellCount two = CountWeldedBodies(boxes);
        EXPECT_EQ(two.closedShells, 2u);
        EXPECT_EQ(two.cavities, 0u);
        // Cubes on one edge only, and a third on a corner.
        const TriangleMesh edge = Welded(test::stress::Joined(test::stress::Joined(test::MakeBox({0, 0, 0}, {4, 4, 4}),
                                                                                   test::MakeBox({4, 4, 0}, {8, 8, 4})),
                                                              test::MakeBox({8, 8, 4}, {12, 12, 8})),
                                         at);
        EXPECT_EQ(CountWeldedBodies(edge).closedShells, 3u);
    }
    // A box around a cavity whose wall runs into a plate on the box's top:
    // two bodies, one cavity.
    const TriangleMesh hollow =
        Welded(test::stress::Joined(test::MakeThinSidedBox(1.0f), test::MakeGridBox({0, 0, 20}, {20, 20, 22}, 2)));
    const ShellCount hollowCount = CountWeldedBodies(hollow);
    EXPECT_EQ(hollowCount.closedShells, 3u);
    EXPECT_EQ(hollowCount.cavities, 1u);
    // One body, and an open tray, are as CountShells finds them.
    const TriangleMesh box = Welded(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 3));
    EXPECT_EQ(CountWeldedBodies(box).closedShells, 1u);
    EXPECT_EQ(CountWeldedBodies(test::MakeOpenTray()).closedShells, 0u);
}

// The sides paired at shared edges, and the candidates weighed, grow with
// the plates: four times the plates, about four times the work.
TEST(WeldedBodies, WorkGrowsWithTheSharedEdges) {
    WeldedBodiesWork small, large;
    EXPECT_EQ(CountWeldedBodies(Welded(test::MakeStackedPlates(64)), &small).closedShells, 64u);
    EXPECT_EQ(CountWeldedBodies(Welded(test::MakeStackedPlates(256)), &large).closedShells, 256u);
    ASSERT_GT(small.sidesPaired, 0u);
    EXPECT_LE(large.sidesPaired, 4 * small.sidesPaired + 64);
    EXPECT_LE(large.candidatesWeighed, 4 * small.candidatesWeighed + 256);
    EXPECT_LE(large.candidatesWeighed, 4 * large.sidesPaired);
}

}  // namespace
}  // namespace ridgeforge::mesh
