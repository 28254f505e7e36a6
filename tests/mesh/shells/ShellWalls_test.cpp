#include "mesh/shells/ShellWalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "testing/ReliefStressParts.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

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
        EXPECT_TRUE(Measure(part, 0.4).found);
        EXPECT_FALSE(Measure(part, 0.3).found);
    }
    // The even box: every wall 0.6 mm.
    EXPECT_NEAR(Measure(test::MakeHollowBox(), 1.0).thickness, 0.6, 1e-4);
    EXPECT_FALSE(Measure(test::MakeHollowBox(), 0.55).found);
    // Right up to the reach: boxes 0.78 mm apart, 97.5 % of the 0.8 mm that
    // two cells of 0.4 mm reach, are a wall of 0.78 mm, and so at a reach of
    // 0.781 mm; at 0.779 mm the gap is thicker than the reach.
    const TriangleMesh stacked = test::MakeStackedBoxes(0.78f);
    const ShellWall nearReach = Measure(stacked, 2 * 0.4);
    ASSERT_TRUE(nearReach.found);
    EXPECT_NEAR(nearReach.thickness, 0.78, 1e-4);
    EXPECT_NEAR(Measure(stacked, 0.781).thickness, 0.78, 1e-4);
    EXPECT_FALSE(Measure(stacked, 0.779).found);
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
// piece), alone or beside a block, two boxes that pass through each other
// (joined, so their faces 12 mm apart are no wall), nested shells all wound
// outwards 0.02 mm apart (joined), and two blocks 2 mm apart beyond a reach
// of 1.5 mm. A part of one piece asks nothing.
TEST(MeasureThinnestShellWall, FindsNoWallWithinOnePieceOrBetweenPiecesThatDoNotFaceBack) {
    const ShellWall sheet = Measure(test::MakeThinSheet(), 1.0);
    EXPECT_FALSE(sheet.found);
    EXPECT_EQ(sheet.pairsMeasured, 0u);
    const TriangleMesh beside =
        test::stress::Joined(test::MakeThinSheet(), test::MakeGridBox({0, 25, 0}, {30, 30, 5}, 2));
    const ShellWall besideWall = Measure(beside, 1.0);
    EXPECT_FALSE(besideWall.found);
    EXPECT_EQ(besideWall.piecesJoined, 0u);
    EXPECT_EQ(besideWall.piecesAfterJoin, 2u);
    EXPECT_FALSE(Measure(test::MakeOverlappingBoxes(), 5.0).found);
    const ShellWall crossing = Measure(test::MakeOverlappingBoxes(), 20.0);
    EXPECT_FALSE(crossing.found);
    EXPECT_EQ(crossing.piecesJoined, 2u);
    EXPECT_EQ(crossing.piecesAfterJoin, 1u);
    const ShellWall nested = Measure(test::MakeNestedShells(4, 0.02f), 1.0);
    EXPECT_FALSE(nested.found);
    EXPECT_EQ(nested.piecesJoined, 4u);
    EXPECT_EQ(nested.piecesAfterJoin, 1u);
    const TriangleMesh apart =
        test::stress::Joined(test::MakeGridBox({0, 0, 0}, {4, 4, 4}, 2), test::MakeGridBox({6, 0, 0}, {10, 4, 4}, 2));
    EXPECT_FALSE(Measure(apart, 1.5).found);
    EXPECT_NEAR(Measure(apart, 2.5).thickness, 2.0, 1e-4);
}

// Bodies a print makes one are joined and set no wall: boxes stacked with no
// gap (touching along a face), 0.004, 0.02 or 0.09 mm apart, rods that all
// cross near one point, and two spheres that overlap. Boxes 0.11 or 0.5 mm
// apart are kept apart by a wall of that gap; 1 km out, where floats lie
// 0.0625 mm apart, 0.004 rounds to nothing and 0.5 stays. Between joined
// bodies nothing counts, but a box 0.5 mm beyond the rods' farthest corner
// is a gap from all of them.
TEST(MeasureThinnestShellWall, JoinsBodiesThatCrossTouchOrLieCloserThanAPrintKeepsApart) {
    for (const float at : {0.0f, 1e6f}) {
        for (const float gap : {0.0f, 0.004f, 0.02f, 0.09f, 0.11f, 0.5f}) {
            if (at != 0.0f && gap != 0.004f && gap != 0.5f) continue;
            SCOPED_TRACE(std::to_string(at) + " mm out, " + std::to_string(gap) + " mm apart");
            const ShellWall wall = Measure(test::Moved(test::MakeStackedBoxes(gap), {at, at, at}), 2.0);
            const bool apart = gap > 0.1f;
            EXPECT_EQ(wall.piecesJoined, apart ? 0u : 2u);
            EXPECT_EQ(wall.piecesAfterJoin, apart ? 2u : 1u);
            ASSERT_EQ(wall.found, apart);
            if (apart) {
                EXPECT_NEAR(wall.thickness, gap, 1e-4);
            }
        }
    }
    const TriangleMesh rods = test::MakeCrossingRods(20, 7);
    const ShellWall crossing = Measure(rods, 2.0);
    EXPECT_EQ(crossing.piecesJoined, 20u);
    EXPECT_FALSE(crossing.found);
    const ShellWall spheres =
        Measure(test::stress::Joined(test::MakeRingSphere(10.0f, 16), test::Moved(test::MakeRingSphere(6.0f, 12), {12, 1, 0})), 2.0);
    EXPECT_EQ(spheres.piecesJoined, 2u);
    EXPECT_FALSE(spheres.found);
    const float far = rods.boundsMax.x + 0.5f;
    const ShellWall beside = Measure(test::stress::Joined(rods, test::MakeGridBox({far, -20, -20}, {far + 5, 20, 20}, 2)), 2.0);
    EXPECT_EQ(beside.piecesJoined, 20u);
    // The rods are one body and the box another.
    EXPECT_EQ(beside.piecesAfterJoin, 2u);
    ASSERT_TRUE(beside.found);
    EXPECT_NEAR(beside.thickness, 0.5, 1e-4);
}

// A cube cavity 8 mm across whose nearest edge or corner lies 0.3 mm from
// the block's face, turned so that the faces around that edge or corner
// meet the wall at 0, 20, 45 or 70 degrees, or a corner first: each wall
// measures 0.3 mm, the distance from that edge or corner to the face.
TEST(MeasureThinnestShellWall, FindsAWallWhicheverWayItRuns) {
    for (const auto& [degrees, tilt] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {45.0, 0.0}, {70.0, 0.0}, {45.0, 35.26}}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees, tilted " + std::to_string(tilt));
        const ShellWall wall = Measure(test::MakeTurnedCavityBlock(degrees, tilt, 0.3f), 2.4);
        EXPECT_EQ(wall.piecesJoined, 0u);
        ASSERT_TRUE(wall.found);
        EXPECT_NEAR(wall.thickness, 0.3, 1e-4);
    }
}

// The work stays within a few dozen pairs of triangles measured a triangle
// where every piece lies near another: two spheres of 8,000 triangles each 0.02 mm apart
// (joined), a hollow sphere with a 0.02 mm wall, and a block with 1,000
// cavities 0.5 mm across, 0.5 mm apart, which measures 0.5 mm.
TEST(MeasureThinnestShellWall, MeasuresAFewPairsATriangleWhereEveryPieceLiesNearAnother) {
    const TriangleMesh spheres = test::MakeNestedSpheres(2, 64, 0.02f);
    const ShellWall nested = Measure(spheres, 2.0);
    EXPECT_EQ(nested.piecesJoined, 2u);
    EXPECT_LE(nested.pairsMeasured, 40 * spheres.TriangleCount());
    const TriangleMesh hollow = test::MakeHollowSphere(10.0f, 0.02f, 64);
    const ShellWall thin = Measure(hollow, 2.0);
    EXPECT_EQ(thin.piecesJoined, 2u);
    EXPECT_LE(thin.pairsMeasured, 40 * hollow.TriangleCount());
    TriangleMesh block = test::MakeGridBox({0, 0, 0}, {16, 16, 16}, 4);
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            for (int k = 0; k < 10; ++k) {
                const mesh::Vec3f low{1.0f + i * 1.0f + 0.25f, 1.0f + j * 1.0f + 0.25f, 1.0f + k * 1.0f + 0.25f};
                block = test::stress::Joined(block, Inward(test::MakeGridBox(low, low + mesh::Vec3f{0.5f, 0.5f, 0.5f}, 1)));
            }
        }
    }
    const ShellWall cavities = Measure(block, 2.0);
    EXPECT_EQ(cavities.piecesJoined, 0u);
    ASSERT_TRUE(cavities.found);
    EXPECT_NEAR(cavities.thickness, 0.5, 1e-4);
    EXPECT_LE(cavities.pairsMeasured, 40 * block.TriangleCount());
}

// Rods that all cross each other, each its own body, of 4,000 and 16,000
// triangles (125 and 500 rods of 32): once two rods are one group no more of
// their pairs is measured, and once all are one group no face is looked at,
// so the pairs measured grow with the rods, a few a rod, with some more for
// threads that measure a pair at the same time. Measuring every pair near
// the crossing took 40,000 and 620,000.
TEST(MeasureThinnestShellWall, MeasuresAFewPairsARodWhereAllRodsCross) {
    const std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
    for (const std::uint32_t rods : {125u, 500u}) {
        SCOPED_TRACE(rods);
        const TriangleMesh part = test::MakeCrossingRods(rods, 3);
        ASSERT_EQ(part.TriangleCount(), 32u * rods);
        const ShellWall wall = Measure(part, 2.0);
        EXPECT_EQ(wall.piecesJoined, rods);
        EXPECT_FALSE(wall.found);
        EXPECT_GE(wall.pairsMeasured, rods - 1);
        EXPECT_LE(wall.pairsMeasured, (8 + threads) * rods);
    }
}

// The walks of the tree meet a handful of faces a triangle at sizes 4x
// apart on parts where a ball about each face's middle as wide as the face
// holds nearly every face of the other pieces: two prisms of needle sides 1
// mm apart (a point of each on the line between their centres, the wall
// 1 mm within the measure's 3 percent); a log-pile lattice whose bars all
// touch, where a face meets at most the 12 faces of each bar of the layers
// above and below, and which is one group after a few faces of each layer,
// so that its faces meet a few dozen faces each, not every bar a layer
// joins (of which there are as many as bars in a layer); and crossing rods
// beside a speck 100 mm off that nothing
// joins. A sphere 0.3 mm round another, both wound outwards, lies within a
// reach of 0.4 mm everywhere yet never faces across: a few pairs a triangle
// are measured, where every pair within reach was.
TEST(MeasureThinnestShellWall, MeetsAFewFacesATriangleOnLongFacesAndSheetsThatNeverFace) {
    const auto measure = [](const TriangleMesh& part, double reach) {
        AabbTree tree;
        tree.Build(part, TreeBoxes::kFitted);
        return MeasureThinnestShellWall(part, tree, reach);
    };
    for (const std::uint32_t step : {1u, 2u}) {
        SCOPED_TRACE(step);
        const TriangleMesh prisms = test::MakeNeedlePrismPair(128 * step * step);
        const ShellWall between = measure(prisms, 2.0);
        ASSERT_TRUE(between.found);
        EXPECT_GE(between.thickness, 1.0 - 1e-4);
        EXPECT_LT(between.thickness, 1.0 / 0.97);
        EXPECT_EQ(between.piecesJoined, 0u);
        EXPECT_LE(between.facesVisited, 16 * prisms.TriangleCount());

        const TriangleMesh lattice = test::MakeLogPile(8 * step);
        const ShellWall pile = measure(lattice, 2.0);
        EXPECT_EQ(pile.piecesJoined, 64u * step * step);
        EXPECT_FALSE(pile.found);
        EXPECT_LE(pile.facesVisited, 40 * lattice.TriangleCount());

        const TriangleMesh spheres = test::MakeNestedSpheres(2, 32 * step, 0.3f);
        const ShellWall round = measure(spheres, 0.4);
        EXPECT_EQ(round.piecesJoined, 0u);
        EXPECT_FALSE(round.found);
        EXPECT_LE(round.pairsMeasured, 10 * spheres.TriangleCount());

        const TriangleMesh rods = test::MakeCrossingRodsWithSpeck(32 * step * step);
        const ShellWall speck = measure(rods, 2.0);
        EXPECT_EQ(speck.piecesJoined, 32u * step * step);
        EXPECT_FALSE(speck.found);
        EXPECT_LE(speck.facesVisited, 16 * rods.TriangleCount());
    }
}

// A sphere 0.3 mm round another, both wound outwards, at a reach of 2 mm, at
// 7,936 and 32,256 triangles: within the reach of a face lie about 40 and
// 160 faces of each sphere (a disc of 2 mm on spheres of 1,260 square mm),
// yet the faces of the other sphere near a face's own place cannot face it
// across, and those that may lie beyond the reach, where the other sphere
// falls below the face's plane (2.48 mm off). The walks meet at most a few
// hundred faces a triangle, fewer on finer spheres; they met the faces of
// both spheres within the reach, 360 and 850 a triangle, growing with the
// part. A node of the other sphere that reaches past 2 mm holds points
// below the face's plane, though none of them within the reach: bounded
// over the part of its patch within the reach of the face, it is passed
// over whole, where its faces were met (161 and 248 a triangle; 157 and 149
// now, about half on finer spheres).
TEST(MeasureThinnestShellWall, MeetsAFewFacesATriangleBetweenSheetsWithinTheReach) {
    for (const auto& [rings, most] : {std::pair{32u, 320u}, std::pair{64u, 160u}}) {
        SCOPED_TRACE(rings);
        const TriangleMesh spheres = test::MakeNestedSpheres(2, rings, 0.3f);
        ASSERT_EQ(spheres.TriangleCount(), 2u * 4u * rings * (rings - 1));
        const ShellWall wall = Measure(spheres, 2.0);
        EXPECT_EQ(wall.piecesJoined, 0u);
        EXPECT_LE(wall.facesVisited, most * spheres.TriangleCount()) << wall.facesVisited << " faces";
    }
}

// A hollow sphere 4 mm round of 0.2 mm faces whose wall, 0.39 mm, lies just
// inside a reach of 0.4 mm: each face has dozens of faces across within the
// reach whose boxes, meeting at a slant, come nearer than the wall, yet the
// two planes keep every such pair at least the wall apart. Under a pair in
// ten faces is measured, where 46 a face were. The shells are alike polyhedra, so
// the wall is 0.39 mm times the cosine of a facet's half angle: over 0.385.
TEST(MeasureThinnestShellWall, MeasuresFewPairsAcrossAnEvenWallJustInsideTheReach) {
    const TriangleMesh hollow = test::MakeHollowSphere(4.0f, 0.39f, 64);
    const ShellWall wall = Measure(hollow, 0.4);
    EXPECT_EQ(wall.piecesJoined, 0u);
    ASSERT_TRUE(wall.found);
    EXPECT_GT(wall.thickness, 0.385);
    EXPECT_LE(wall.thickness, 0.39 + 1e-6);
    EXPECT_LE(wall.pairsMeasured, hollow.TriangleCount() / 10) << wall.pairsMeasured << " pairs";
}

// A hollow cube with 0.6 mm walls of 0.3 mm faces, 6 and 12 mm across
// (7,872 and 34,752 triangles): the leaves of a tree over both walls hold
// faces of each, 0.6 mm apart, so a walk that meets its own wall's faces in
// them met about 30 faces a triangle (36 and 29), though at a reach of 0.4
// mm no face of the other wall lies within it. The walks now meet under one
// face a triangle at 0.4 mm, and a few at 1 mm, where the wall is 0.6 mm.
TEST(MeasureThinnestShellWall, MeetsFewFacesATriangleBetweenTheWallsOfAFinelyTiledHollowBox) {
    for (const float side : {6.0f, 12.0f}) {
        SCOPED_TRACE(side);
        const auto cells = [](float across) { return static_cast<std::uint32_t>(std::lround(across / 0.3f)); };
        const TriangleMesh box = test::stress::Joined(test::MakeGridBox({0, 0, 0}, {side, side, side}, cells(side)),
                                                      Inward(test::MakeGridBox({0.6f, 0.6f, 0.6f}, {side - 0.6f, side - 0.6f, side - 0.6f},
                                                                               cells(side - 1.2f))));
        const ShellWall beyond = Measure(box, 0.4);
        EXPECT_FALSE(beyond.found);
        EXPECT_EQ(beyond.piecesAfterJoin, 2u);
        EXPECT_LE(beyond.facesVisited, box.TriangleCount()) << beyond.facesVisited << " faces";
        const ShellWall within = Measure(box, 1.0);
        ASSERT_TRUE(within.found);
        EXPECT_NEAR(within.thickness, 0.6, 1e-4);
        EXPECT_EQ(within.piecesJoined, 0u);
        EXPECT_LE(within.facesVisited, 4 * box.TriangleCount()) << within.facesVisited << " faces";
    }
}

}  // namespace
}  // namespace ridgeforge::mesh
