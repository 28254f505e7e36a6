// The isotropic remesh of parts made mostly of slivers: a needle is cut into
// a strip of its pieces, not into the pieces to the power 1.58 that halving
// makes of it, so the splits and collapses follow the pieces the part's
// edges end in and the result follows the area, with no crossing or fold
// added.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/remesh/internal/IsotropicRemesh.h"
#include "mesh/remesh/Remesh.h"
#include "testing/SliverParts.h"
#include "tests/support/SelfIntersections.h"

namespace ridgeforge::mesh {
namespace {

RemeshSettings Isotropic() {
    RemeshSettings settings;
    settings.method = kRemeshIsotropic;
    return settings;
}

TEST(RemeshSlivers, ARodOfNeedlesBecomesStripsOfItsPieces) {
    // Two rods, each three sides of one 75 mm x 0.03 mm pair. At 0.2 mm the
    // split limit is 0.2667 mm, and 75 / 0.2667 = 281 ends in 512 pieces: the
    // three long edges and three diagonals of a rod each take 511 corners,
    // and each of its six needles becomes a strip of 512 + 512 - 1 = 1,023
    // triangles. The long edges are creases, which stay; the 3 x 511 corners
    // on the diagonals go, leaving each side a strip of 1,024 triangles, and
    // each end one: 3,074 a rod.
    const TriangleMesh part = test::MakeSkewRods(16);
    ASSERT_EQ(part.TriangleCount(), 16u);
    TriangleMesh rods = part;
    const RemeshReport report = Remesh(rods, Isotropic(), {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    EXPECT_EQ(report.splits, 2u * 6u * 511u);
    EXPECT_LE(report.collapses, 2u * 3u * 511u);
    EXPECT_GE(report.trianglesAfter, 2u * 3074u);
    EXPECT_LE(report.trianglesAfter, 2u * 3074u + 100u);
    const test::SelfIntersectionCount c = test::CountSelfIntersections(rods);
    EXPECT_EQ(c.intersectingPairs, 0u);
    EXPECT_EQ(c.foldedEdges, 0u);

    // A stop at the first question still leaves the rods' own triangles.
    TriangleMesh stopped = part;
    const RemeshReport halted = Remesh(stopped, Isotropic(), [](const std::string&, float) { return false; });
    EXPECT_TRUE(halted.cancelled);
    EXPECT_EQ(halted.splits, 0u);
    EXPECT_EQ(stopped.indices, part.indices);
}

TEST(RemeshSlivers, PartsOfSliversTakeTheWorkOfTheirPiecesAndAddNoCrossing) {
    struct Family {
        const char* name;
        TriangleMesh part;
        bool followsArea;  // no creases or borders closer than the edge length
    };
    const std::vector<Family> families = {
        {"skew rods", test::MakeSkewRods(400), false},
        {"rod with cavities", test::MakeSliverRodWithCavities(1500), false},
        {"open comb", test::MakeOpenComb(1500), false},
        {"cone with a loose cube", test::MakeConeWithLooseCube(1500), true},
        {"cone with a zigzag rim", test::MakeZigzagRimCone(1500), true},
        {"twisted prism", test::MakeTwistedPrism(1500), true},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        // What the split passes cut each triangle's longest edge into,
        // counted before: a needle's strip cuts both its long edges, which
        // halving cut into 3.5 to 19 times these pieces.
        const SplitGrowth growth = MeasureSplitGrowth(family.part, 0.2f);
        const double areaHolds = growth.areaHolds;
        TriangleMesh mesh = family.part;
        const RemeshReport report = Remesh(mesh, Isotropic(), {});
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_FALSE(report.cancelled);
        EXPECT_LE(static_cast<double>(report.splits), 1.5 * growth.pieces);
        EXPECT_LE(report.collapses, report.splits);
        EXPECT_LE(static_cast<double>(report.trianglesAfter), growth.pieces + areaHolds);
        if (family.followsArea) {
            EXPECT_LE(static_cast<double>(report.trianglesAfter), 1.25 * areaHolds);
        }
        const test::SelfIntersectionCount before = test::CountWithinBodies(family.part);
        const test::SelfIntersectionCount after = test::CountWithinBodies(mesh);
        EXPECT_LE(after.intersectingPairs, before.intersectingPairs);
        EXPECT_LE(after.foldedEdges, before.foldedEdges);
    }
}


TEST(RemeshSlivers, CreasesCloserThanTheEdgeAreRefusedBeforeTheWorkWhenTheyWouldHoldTooMany) {
    // A cone whose rim zigzags by 0.015 mm: every side needle meets its
    // neighbours at a crease, and each 27.95 mm crease splits into 128
    // pieces at 0.2 mm (27.95 / 0.2667 = 104.8), each kept with a triangle on
    // each side. 2 x 128 = 256 triangles a crease: 3,000 creases hold
    // 768,000, 12,500 hold 3,200,000; the surface holds about 100,000.
    TriangleMesh small = test::MakeZigzagRimCone(6000);
    const SplitGrowth some = MeasureSplitGrowth(small, 0.2f, std::cos(40.0f * 3.1415927f / 180.0f));
    EXPECT_NEAR(some.kept, 3000.0 * 256.0, 3000.0 * 4.0);
    const RemeshReport made = Remesh(small, Isotropic(), {});
    EXPECT_TRUE(made.failure.empty()) << made.failure;
    EXPECT_GE(static_cast<double>(made.trianglesAfter), 0.9 * some.kept);

    const TriangleMesh part = test::MakeZigzagRimCone(25000);
    TriangleMesh large = part;
    const RemeshReport refused = Remesh(large, Isotropic(), {});
    EXPECT_NE(refused.failure.find("creases or open borders closer together than this edge length"),
              std::string::npos)
        << refused.failure;
    EXPECT_NE(refused.failure.find("about 3,2"), std::string::npos) << refused.failure;
    EXPECT_EQ(refused.splits, 0u);
    EXPECT_EQ(large.indices, part.indices);
    // Without creases the same count of slivers is no refusal: at a feature
    // angle of 180 degrees no edge is a crease.
    EXPECT_FALSE(MeasureSplitGrowth(part, 0.2f, std::cos(180.0f * 3.1415927f / 180.0f)).kept > 100000.0);
}

}  // namespace
}  // namespace ridgeforge::mesh
