// The isotropic remesh of parts made mostly of slivers: a needle is cut into
// a strip of its pieces, not into the pieces to the power 1.58 that halving
// makes of it, so the splits and collapses follow the pieces the part's
// edges end in and the result follows the area, with no crossing or fold
// added.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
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

TEST(RemeshSlivers, ARodOfNeedlesBecomesStripsOfPiecesOfTheEdgeLength) {
    // Rods, each three sides of one 75 mm x 0.03 mm pair. At 0.21 mm (split
    // limit 0.28) each long side is cut into pieces of at most 0.21 mm: 75 /
    // 0.21 = 357.1, so the three creases and the three diagonals (75.000006
    // mm) into 358 pieces, 357 corners each; halving would have cut all six
    // into 512 (75 / 0.28 = 267.9). The creases stay and the corners on the
    // diagonals go, leaving each side a strip of 358 + 358 = 716 triangles,
    // and each end one: 2,150 a rod.
    RemeshSettings settings = Isotropic();
    settings.targetEdgeMillimetres = 0.21f;
    for (const std::uint64_t rods : {2u, 8u}) {
        SCOPED_TRACE(rods);
        TriangleMesh part = test::MakeSkewRods(8 * rods);
        ASSERT_EQ(part.TriangleCount(), 8 * rods);
        TriangleMesh mesh = part;
        const RemeshReport report = Remesh(mesh, settings, {});
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_EQ(report.splits, rods * 6u * 357u);
        EXPECT_LE(report.collapses, rods * 3u * 357u);
        EXPECT_GE(report.trianglesAfter, rods * 2150u);
        EXPECT_LE(report.trianglesAfter, rods * 2150u + 50u);
        const test::SelfIntersectionCount c = test::CountSelfIntersections(mesh);
        EXPECT_EQ(c.intersectingPairs, 0u);
        EXPECT_EQ(c.foldedEdges, 0u);

        // 1 km away the rods are cut alike; their 0.03 mm sides are there
        // held to steps of 0.00006 mm, and a collapse at a rod's end may go
        // the other way.
        const Vec3f far{1000.0f, -1000.0f, 1000.0f};
        for (Vertex& v : part.vertices) v.position = v.position + far;
        part.RecomputeBounds();
        const RemeshReport moved = Remesh(part, settings, {});
        EXPECT_EQ(moved.splits, report.splits);
        EXPECT_NEAR(static_cast<double>(moved.trianglesAfter), static_cast<double>(report.trianglesAfter),
                    static_cast<double>(rods));
    }
    const TriangleMesh part = test::MakeSkewRods(16);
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

TEST(RemeshSlivers, TheNeedleCutAndItsTreeAnswerAStop) {
    // The cut alone: a poll already due asks at every side and needle, and
    // the third answer, a stop, leaves the part as it was.
    const TriangleMesh part = test::MakeSkewRods(400);
    int asked = 0;
    const ProgressCallback third = [&asked](const std::string&, float) {
        std::this_thread::sleep_for(ProgressPoll::kPeriod + std::chrono::milliseconds(5));
        return ++asked < 3;
    };
    ProgressPoll poll(third, "Building the search tree");
    std::this_thread::sleep_for(ProgressPoll::kPeriod + std::chrono::milliseconds(5));
    TriangleMesh cut = part;
    EXPECT_EQ(SplitNeedles(cut, MakeIsotropicLimits(0.2f).split, &poll), 0u);
    EXPECT_TRUE(poll.Stopped());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(cut.indices, part.indices);
    EXPECT_EQ(cut.vertices.size(), part.vertices.size());

    // The whole remesh: 1,500 rods' strips, over a million triangles, take
    // the cut and the tree more than the few milliseconds before they ask.
    // A stop there ends the run before any split, on the part's own
    // triangles.
    const TriangleMesh rods = test::MakeSkewRods(1500);
    TriangleMesh mesh = rods;
    int treeAsks = 0;
    const RemeshReport report = Remesh(mesh, Isotropic(), [&treeAsks](const std::string& stage, float) {
        if (stage != "Building the search tree") return true;
        ++treeAsks;
        return false;
    });
    EXPECT_GE(treeAsks, 1);
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(report.failure.empty());
    EXPECT_EQ(report.splits, 0u);
    EXPECT_EQ(mesh.indices, rods.indices);
    EXPECT_EQ(report.deviationMillimetres, 0.0f);
}

// Whether a remesh gets past its refusal: a stop at the first question
// after it, the search tree's, ends the run on the part's own triangles.
bool PassesTheRefusal(const TriangleMesh& part, float edgeLength) {
    RemeshSettings settings = Isotropic();
    settings.targetEdgeMillimetres = edgeLength;
    TriangleMesh mesh = part;
    const RemeshReport report = Remesh(mesh, settings, [](const std::string& stage, float) {
        return stage != "Building the search tree";
    });
    return report.failure.empty() && report.cancelled;
}

TEST(RemeshSlivers, CreasesCloserThanTheEdgeAreRefusedBeforeTheWorkWhenTheyWouldHoldTooMany) {
    const float featureCosine = std::cos(40.0f * 3.1415927f / 180.0f);
    // A cone whose rim zigzags by 0.015 mm: every side needle meets its
    // neighbours at a crease, and each 27.95 mm crease is cut into 128
    // pieces at 0.2 mm (27.95 / 0.2667 = 104.8 halves to 128 pieces of
    // 0.218 mm, fewer than the 140 of 0.2 mm), each kept with a triangle on
    // each side, and every 0.026 mm rim edge is a crease of one piece:
    // 2 x 128 + 2 = 258 triangles a rim point. 3,000 points hold 774,000,
    // several times what the surface holds and ten times a 10 mm sphere's
    // work, and are refused with a size that passes; 12,500 hold 3,225,000,
    // 18 times the 177,710 of that cone's surface.
    const TriangleMesh small = test::MakeZigzagRimCone(6000);
    EXPECT_NEAR(MeasureSplitGrowth(small, 0.2f, featureCosine).kept, 3000.0 * 258.0, 3000.0 * 2.0);
    TriangleMesh smaller = small;
    const RemeshReport smallRefused = Remesh(smaller, Isotropic(), {});
    EXPECT_NE(smallRefused.failure.find("about 774,"), std::string::npos) << smallRefused.failure;
    EXPECT_EQ(smaller.indices, small.indices);
    const std::size_t coneAt = smallRefused.failure.find("choose a triangle size of ");
    ASSERT_NE(coneAt, std::string::npos) << smallRefused.failure;
    EXPECT_TRUE(PassesTheRefusal(small, std::stof(smallRefused.failure.substr(coneAt + 26))));

    const TriangleMesh part = test::MakeZigzagRimCone(25000);
    TriangleMesh large = part;
    const RemeshReport refused = Remesh(large, Isotropic(), {});
    EXPECT_NE(refused.failure.find("creases or open borders closer together than this edge length"),
              std::string::npos)
        << refused.failure;
    EXPECT_NE(refused.failure.find("about 3,225,000 triangles, 18 times the 177,7"), std::string::npos)
        << refused.failure;
    EXPECT_EQ(refused.splits, 0u);
    EXPECT_EQ(large.indices, part.indices);
    // Without creases the same count of slivers is no refusal: at a feature
    // angle of 180 degrees no edge is a crease.
    EXPECT_FALSE(MeasureSplitGrowth(part, 0.2f, std::cos(180.0f * 3.1415927f / 180.0f)).kept > 100000.0);
}

TEST(RemeshSlivers, SkewRodsAreMadeOrRefusedByTheTrianglesTheirCreasesKeep) {
    const float featureCosine = std::cos(40.0f * 3.1415927f / 180.0f);
    // Skew rods 0.03 mm thick hold two triangles a piece of each of their
    // three 75 mm creases, 375 pieces at 0.2 mm (376 where rounding leaves
    // a crease a step longer), and one a side of their 0.03 mm end edges:
    // 3 x 750 + 12 = 2,262 a rod, 5.8 times the 389.7 a rod's 6.75 mm^2
    // hold. Each kept triangle costs a sphere's: 187 rods, 422,994, take a
    // few times a 10 mm sphere's 72,000 and are made; 750 rods, 1,696,500,
    // would take 20 times as long and are refused at once.
    const TriangleMesh few = test::MakeSkewRods(1500);
    EXPECT_NEAR(MeasureSplitGrowth(few, 0.2f, featureCosine).kept, 187.0 * 2262.0, 187.0 * 6.0);
    EXPECT_TRUE(PassesTheRefusal(few, 0.2f));

    const TriangleMesh some = test::MakeSkewRods(6000);
    TriangleMesh someRods = some;
    const RemeshReport someRefused = Remesh(someRods, Isotropic(), {});
    EXPECT_NE(someRefused.failure.find("about 1,696,"), std::string::npos) << someRefused.failure;
    EXPECT_NE(someRefused.failure.find(" triangles, 5 times the 292,"), std::string::npos) << someRefused.failure;
    EXPECT_EQ(someRefused.splits, 0u);
    EXPECT_EQ(someRods.indices, some.indices);
    // The advice: 0.2 x 1,696,500 / 500,000 x 1.1 = 0.747, rounded up to
    // 0.75 mm, where the creases keep 750 x (6 x 100 + 12) = 459,000, few
    // enough; but halving would cut the 6,000 needles into 128 pieces each,
    // 768,000, past 16 times the 20,800 their area holds there. Each half
    // as large again: 1.15 (64 pieces, 384,000 against 141,000), 1.75 (64,
    // against 16 x the 6,000 triangles), 2.65 (32, 192,000) are refused;
    // at 4.00 mm (split limit 5.33) a 75 mm side halves into 16 pieces,
    // 96,000, under 100,000, and the creases keep 750 x (6 x 16 + 12) =
    // 81,000.
    EXPECT_NE(someRefused.failure.find("choose a triangle size of 4.00 mm"), std::string::npos)
        << someRefused.failure;
    EXPECT_NEAR(MeasureSplitGrowth(some, 4.0f, featureCosine).kept, 81000.0, 750.0 * 2.0);
    EXPECT_FALSE(PassesTheRefusal(some, 2.65f));
    EXPECT_TRUE(PassesTheRefusal(some, 4.0f));

    // 3,125 rods, 7,068,750, likewise, with a size that passes.
    const TriangleMesh many = test::MakeSkewRods(25000);
    const SplitGrowth manyGrowth = MeasureSplitGrowth(many, 0.2f, featureCosine);
    EXPECT_NEAR(manyGrowth.kept, 3125.0 * 2262.0, 3125.0 * 6.0);
    EXPECT_NEAR(manyGrowth.areaHolds, 3125.0 * 389.7, 3125.0);
    TriangleMesh manyRods = many;
    const RemeshReport rodsRefused = Remesh(manyRods, Isotropic(), {});
    EXPECT_NE(rodsRefused.failure.find("about 7,0"), std::string::npos)
        << rodsRefused.failure;
    EXPECT_NE(rodsRefused.failure.find(" triangles, 5 times the 1,21"), std::string::npos) << rodsRefused.failure;
    EXPECT_EQ(manyRods.indices, many.indices);
    const std::size_t at = rodsRefused.failure.find("choose a triangle size of ");
    ASSERT_NE(at, std::string::npos) << rodsRefused.failure;
    const float advised = std::stof(rodsRefused.failure.substr(at + 26));
    EXPECT_GT(advised, 0.2f);
    EXPECT_TRUE(PassesTheRefusal(many, advised)) << advised;
}

}  // namespace
}  // namespace ridgeforge::mesh
