#include "mesh/ShellWalls.h"

#include <gtest/gtest.h>

#include <utility>

#include "testing/ReliefStressParts.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"

namespace ridgeforge::mesh {
namespace {

TriangleMesh Inward(TriangleMesh m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    return m;
}

// A box 30 x 20 x 15 mm around a cavity whose walls are 0.6 mm thick but
// 0.35 mm on top.
TriangleMesh UnevenHollowBox() {
    return test::stress::Joined(test::MakeGridBox({0, 0, 0}, {30, 20, 15}, 3),
                                Inward(test::MakeGridBox({0.6f, 0.6f, 0.6f}, {29.4f, 19.4f, 14.65f}, 3)));
}

ShellWall Measure(const TriangleMesh& part, double reach) {
    AabbTree tree;
    tree.Build(part);
    return MeasureThinnestShellWall(part, tree, reach);
}

// Walls between a cavity and the outside are found from either side, and
// the thinnest counts; a wall as thick as the reach or more is not looked
// for. Near the origin the top wall measures 0.35 mm; 1 km out, where floats
// lie 0.0625 mm apart, its inner face rounds to 1,000,014.625 and the wall
// measures 0.375 mm, with no rounding of the cast added.
TEST(MeasureThinnestShellWall, FindsTheThinnestWallAroundACavityWithinReach) {
    for (const float at : {0.0f, 1e6f}) {
        SCOPED_TRACE(at);
        const TriangleMesh part = test::Moved(UnevenHollowBox(), {at, at, at});
        const ShellWall wall = Measure(part, 1.0);
        ASSERT_TRUE(wall.found);
        EXPECT_NEAR(wall.thickness, at == 0.0f ? 0.35 : 0.375, 1e-4);
        EXPECT_EQ(wall.raysCast, 2 * part.TriangleCount());
        EXPECT_TRUE(Measure(part, 0.4).found);
        EXPECT_FALSE(Measure(part, 0.3).found);
    }
    // The even box: every wall 0.6 mm.
    EXPECT_NEAR(Measure(test::MakeHollowBox(), 1.0).thickness, 0.6, 1e-4);
    EXPECT_FALSE(Measure(test::MakeHollowBox(), 0.55).found);
}

// A hollow sphere 10 mm round with a 0.4 mm wall, in 16 rings: inner and
// outer facets lie in parallel planes, 0.4 mm times the same cosine of less
// than a ring's angle (over 0.98) apart. 1 km out each corner rounds to the
// floats 0.0625 mm apart there, by at most 0.03125 mm on each axis, so each
// facet's plane moves by at most 0.054 mm and the wall measures within
// 0.11 mm of 0.4 mm; measured along a ray cast in floats out there, it would
// carry the rounding of the cast besides.
TEST(MeasureThinnestShellWall, MeasuresACurvedWallFarOutAsTheFloatsThereAllow) {
    for (const float at : {0.0f, 1e6f}) {
        SCOPED_TRACE(at);
        const ShellWall wall = Measure(test::Moved(test::MakeHollowSphere(10.0f, 0.4f, 16), {at, at, at}), 1.0);
        ASSERT_TRUE(wall.found);
        if (at == 0.0f) {
            EXPECT_GT(wall.thickness, 0.392);
            EXPECT_LT(wall.thickness, 0.4001);
        } else {
            EXPECT_NEAR(wall.thickness, 0.4, 0.11);
        }
    }
}

// A solid block in the cavity, 0.3 mm from its wall: the gap between the two
// is what the field must hold open, and it is thinner than the 0.6 mm wall.
TEST(MeasureThinnestShellWall, FindsTheGapBetweenACavityAndAShellInsideIt) {
    const TriangleMesh part =
        test::stress::Joined(test::MakeHollowBox(), test::MakeGridBox({0.9f, 0.9f, 0.9f}, {20, 10, 10}, 2));
    const ShellWall wall = Measure(part, 1.0);
    ASSERT_TRUE(wall.found);
    EXPECT_NEAR(wall.thickness, 0.3, 1e-4);
}

// What is not a wall between pieces: a thin sheet (its two sides are the same
// piece), alone or beside a block, two boxes that pass through each other (their
// faces cut across, and where they lie parallel they are 12 mm apart or face
// the same way), nested shells all wound outwards 0.02 mm apart (each
// faces the next the same way), and two blocks 2 mm apart beyond a reach of
// 1.5 mm. A part of one piece casts no rays.
TEST(MeasureThinnestShellWall, FindsNoWallWithinOnePieceOrBetweenPiecesThatDoNotFaceBack) {
    const ShellWall sheet = Measure(test::MakeThinSheet(), 1.0);
    EXPECT_FALSE(sheet.found);
    EXPECT_EQ(sheet.raysCast, 0u);
    const TriangleMesh beside =
        test::stress::Joined(test::MakeThinSheet(), test::MakeGridBox({0, 25, 0}, {30, 30, 5}, 2));
    const ShellWall besideWall = Measure(beside, 1.0);
    EXPECT_FALSE(besideWall.found);
    EXPECT_EQ(besideWall.raysCast, 2 * beside.TriangleCount());
    EXPECT_FALSE(Measure(test::MakeOverlappingBoxes(), 5.0).found);
    EXPECT_NEAR(Measure(test::MakeOverlappingBoxes(), 20.0).thickness, 12.0, 1e-3);
    EXPECT_FALSE(Measure(test::MakeNestedShells(4, 0.02f), 1.0).found);
    const TriangleMesh apart =
        test::stress::Joined(test::MakeGridBox({0, 0, 0}, {4, 4, 4}, 2), test::MakeGridBox({6, 0, 0}, {10, 4, 4}, 2));
    EXPECT_FALSE(Measure(apart, 1.5).found);
    EXPECT_NEAR(Measure(apart, 2.5).thickness, 2.0, 1e-4);
}

}  // namespace
}  // namespace ridgeforge::mesh
