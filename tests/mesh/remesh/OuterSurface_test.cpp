#include "mesh/remesh/OuterSurface.h"

#include <gtest/gtest.h>

#include <utility>

#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

namespace ridgeforge::mesh {
namespace {

TriangleMesh Inward(TriangleMesh m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    return m;
}

// A box, a box around a cavity and two boxes apart have every face outside,
// near the origin and 1 km out; two boxes that touch face to face, a box
// inside another, rods that cross and a box turned inside out do not. Lines
// 1 mm apart meet every face of these parts.
TEST(FacesAllOutside, TellsFacesInsideTheSolidFromTheOutside) {
    const TriangleMesh box = test::MakeGridBox({0, 0, 0}, {20, 14, 6}, 3);
    const TriangleMesh hollow = test::stress::Joined(box, Inward(test::MakeGridBox({2, 2, 2}, {18, 12, 4}, 2)));
    for (const float at : {0.0f, 1e6f}) {
        SCOPED_TRACE(at);
        const Vec3f far{at, at, at};
        EXPECT_TRUE(FacesAllOutside(test::Moved(box, far), 1.0));
        EXPECT_TRUE(FacesAllOutside(test::Moved(hollow, far), 1.0));
        EXPECT_TRUE(FacesAllOutside(test::Moved(test::MakeStackedBoxes(0.5f), far), 1.0));
        EXPECT_FALSE(FacesAllOutside(test::Moved(test::MakeStackedBoxes(0.0f), far), 1.0));
    }
    const TriangleMesh nested = test::stress::Joined(box, test::MakeGridBox({2, 2, 2}, {18, 12, 4}, 2));
    EXPECT_FALSE(FacesAllOutside(nested, 1.0));
    EXPECT_FALSE(FacesAllOutside(test::MakeCrossingRods(4, 3), 1.0));
    EXPECT_FALSE(FacesAllOutside(Inward(box), 1.0));
    // Lines farther apart than the inner box is wide pass it by.
    const TriangleMesh small = test::stress::Joined(box, test::MakeGridBox({5, 5, 2}, {5.4f, 5.4f, 2.4f}, 1));
    EXPECT_FALSE(FacesAllOutside(small, 0.1));
    EXPECT_TRUE(FacesAllOutside(small, 30.0));
}

// Boxes 20 x 14 x 6 and 12 x 10 x 4 mm, 1,384 square mm: stacked touching,
// the 120 square mm the top one stands on and as much of the lower one's top
// lie inside, 1,144 square mm outside; the lines see it within their
// spacing, a 256th of the 20 mm side, along the 44 mm of those faces' edges.
// So are the boxes 0.004 mm apart, which a print joins, near the origin and
// 1 km out; 0.11 mm apart, or a box alone, all is outside.
TEST(OutsideAreaShare, IsTheShareOfTheAreaLeftWhenBodiesThatTouchAreJoined) {
    for (const float at : {0.0f, 1e6f}) {
        SCOPED_TRACE(at);
        EXPECT_NEAR(OutsideAreaShare(test::Moved(test::MakeStackedBoxes(0.004f), {at, at, at})), 1144.0 / 1384.0,
                    44.0 * 20.0 / 256.0 / 1384.0);
    }
    EXPECT_DOUBLE_EQ(OutsideAreaShare(test::MakeStackedBoxes(0.11f)), 1.0);
    EXPECT_NEAR(OutsideAreaShare(test::MakeStackedBoxes(0.0f)), 1144.0 / 1384.0, 44.0 * 20.0 / 256.0 / 1384.0);
    EXPECT_DOUBLE_EQ(OutsideAreaShare(test::MakeStackedBoxes(0.5f)), 1.0);
    EXPECT_DOUBLE_EQ(OutsideAreaShare(test::MakeBox({0, 0, 0}, {3, 5, 7})), 1.0);
}

// The volume the bodies hold together, by hand: the stacked boxes 1,680 +
// 480 cubic mm, and the 0.004 mm gap under the top box's 120 square mm,
// which a print fills, 0.48 more; 0.5 mm apart, no more than the two. A box
// 10 mm on a side crossed by a 10 x 6 x 6 mm box sticking 5 mm out of its
// side (360 cubic mm) share 5 x 6 x 6 = 180, so 1,180 where the two hold
// 1,360. The lines, a 256th of the longest side apart, see each within 2 %,
// near the origin and 1 km out. An open box gives no volume.
TEST(MeasureJoinedFigures, GivesTheVolumeTheBodiesHoldTogether) {
    const TriangleMesh crossing =
        test::stress::Joined(test::MakeBox({0, 0, 0}, {10, 10, 10}), test::MakeBox({5, 2, 2}, {15, 8, 8}));
    for (const float at : {0.0f, 1e6f}) {
        SCOPED_TRACE(at);
        const Vec3f far{at, at, at};
        const JoinedFigures stacked = MeasureJoinedFigures(test::Moved(test::MakeStackedBoxes(0.004f), far));
        ASSERT_TRUE(stacked.measured);
        EXPECT_NEAR(stacked.volume, 2160.48, 0.02 * 2160.48);
        const JoinedFigures apart = MeasureJoinedFigures(test::Moved(test::MakeStackedBoxes(0.5f), far));
        ASSERT_TRUE(apart.measured);
        EXPECT_NEAR(apart.volume, 2160.0, 0.02 * 2160.0);
        const JoinedFigures crossed = MeasureJoinedFigures(test::Moved(crossing, far));
        ASSERT_TRUE(crossed.measured);
        EXPECT_NEAR(crossed.volume, 1180.0, 0.02 * 1180.0);
    }
    // Slanted faces everywhere: a torus 20 mm round a ring 5 mm thick holds
    // 2 pi^2 x 20 x 25 = 9,870 cubic mm.
    const JoinedFigures torus = MeasureJoinedFigures(test::MakeTorus(20.0f, 5.0f, 96, 48));
    ASSERT_TRUE(torus.measured);
    EXPECT_NEAR(torus.volume, 9869.6, 0.02 * 9869.6);
    TriangleMesh open = test::MakeBox({0, 0, 0}, {3, 5, 7});
    open.indices.resize(open.indices.size() - 6);
    EXPECT_FALSE(MeasureJoinedFigures(open).measured);
    EXPECT_EQ(MeasureJoinedFigures(open).volume, 0.0);
}

// Plates 40 x 40 mm stacked 32 mm high, 8 and 32 of them: a line along z
// crosses each plate's top and bottom, 16 and 64 crossings, and no more are
// held at once, where every crossing of the 256 x 256 lines was; the block
// they make holds 40 x 40 x 32 = 51,200 cubic mm, seen within 2 %.
TEST(MeasureJoinedFigures, HoldsOneLinesCrossingsAtATime) {
    for (const std::uint32_t plates : {8u, 32u}) {
        SCOPED_TRACE(plates);
        const TriangleMesh part = test::MakeStackedPlates(plates);
        const OuterCrossings count = CountOuterCrossings(part, 40.0 / 256.0, 0.1);
        EXPECT_TRUE(count.inOrder);
        EXPECT_EQ(count.mostHeld, 2 * plates);
        const JoinedFigures figures = MeasureJoinedFigures(part);
        ASSERT_TRUE(figures.measured);
        EXPECT_NEAR(figures.volume, 51200.0, 0.02 * 51200.0);
    }
}

// The work follows the crossings: 8 and 32 plates, each line along z
// crossing 16 and 64 faces (those across, 2 each, stay as they are), are
// tried about once per crossing: a line along z lies in one of the two
// triangles of each plate face, and only the one the row's cut through the
// face puts under it is tried, where both were. The crossings come nearly
// in order, so that putting them in order moves a few (faces back to back,
// met a last digit apart), where a sort of the crossings as met took
// several steps each, and more on more plates.
TEST(MeasureJoinedFigures, WorksInProportionToTheCrossings) {
    OuterCrossings counts[2];
    for (int k = 0; k < 2; ++k) {
        const std::uint32_t plates = k == 0 ? 8u : 32u;
        SCOPED_TRACE(plates);
        counts[k] = CountOuterCrossings(test::MakeStackedPlates(plates), 40.0 / 256.0, 0.1);
        EXPECT_TRUE(counts[k].inOrder);
        EXPECT_LE(counts[k].tested, 1.2 * static_cast<double>(counts[k].crossings));
        EXPECT_LE(counts[k].moved, 0.1 * static_cast<double>(counts[k].crossings));
    }
    const double grown = static_cast<double>(counts[1].crossings) / static_cast<double>(counts[0].crossings);
    EXPECT_GT(grown, 3.0);
    EXPECT_LE(static_cast<double>(counts[1].tested), 1.05 * grown * static_cast<double>(counts[0].tested));
}

}  // namespace
}  // namespace ridgeforge::mesh
