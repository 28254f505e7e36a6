#include "relief/validation/internal/CrowdedBucket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/SliverParts.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

struct CellWork {
    std::uint64_t compared = 0;
    std::uint64_t handed = 0;
};

std::vector<TriangleRecord> Records(const TriangleMesh& m) {
    std::vector<TriangleRecord> records;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        records.push_back(MakeTriangleRecord(m.vertices[m.indices[3 * t]].position,
                                             m.vertices[m.indices[3 * t + 1]].position,
                                             m.vertices[m.indices[3 * t + 2]].position));
    }
    return records;
}

// Every triangle of the part as one crowded cell.
CellWork SearchAsOneCell(const TriangleMesh& m) {
    const std::vector<TriangleRecord> records = Records(m);
    std::vector<std::uint32_t> all(m.TriangleCount());
    std::iota(all.begin(), all.end(), 0u);
    std::atomic<std::uint64_t> handed{0};
    std::vector<std::uint32_t> found;
    CellWork work;
    work.compared = ForEachCrowdedPair(
        m, records, all.data(), all.size(),
        [&](std::uint32_t, std::uint32_t, std::vector<std::uint32_t>&) {
            ++handed;
            return true;
        },
        found);
    work.handed = handed.load();
    return work;
}

// At four times the triangles, under six times the boxes compared and the
// pairs handed on, and under `boxes` and `pairs` per triangle of the larger.
void ExpectWorkFollowsTheTriangles(const TriangleMesh& small, const TriangleMesh& large, double boxes, double pairs,
                                   const std::string& name) {
    const CellWork smallWork = SearchAsOneCell(small), largeWork = SearchAsOneCell(large);
    const double n = static_cast<double>(large.TriangleCount());
    EXPECT_LT(static_cast<double>(largeWork.compared), 6.0 * static_cast<double>(smallWork.compared)) << name;
    EXPECT_LT(static_cast<double>(largeWork.handed), 6.0 * static_cast<double>(smallWork.handed)) << name;
    EXPECT_LT(static_cast<double>(largeWork.compared), boxes * n) << name;
    EXPECT_LT(static_cast<double>(largeWork.handed), pairs * n) << name;
}

}  // namespace

// Parts whose triangles share one cell by the thousand but touch few
// others: shells 0.01 mm apart, none touching; two fans in one plane meeting
// on a diagonal, on a closed slab and on an open square; a box whose faces
// are fans from corners, meeting at right angles through each hub. The
// boxes compared and the pairs handed on grow with the triangles, not with
// their square: at four times the triangles, under six times the work, and
// under 200 boxes compared and 10 pairs handed on per triangle.
TEST(CrowdedBucket, WorkFollowsThePairsThatTouchNotTheCrowd) {
    using namespace ridgeforge::test;
    struct Part {
        std::string name;
        TriangleMesh small, large;
    };
    const Part parts[] = {
        {"nested shells", MakeNestedShells(200, 0.01f), MakeNestedShells(800, 0.01f)},
        {"opposed fan slab", MakeOpposedFanSlab(20.0f, 5.0f, 1200), MakeOpposedFanSlab(20.0f, 5.0f, 4800)},
        {"opposed fan square", MakeOpposedFanSquare(20.0f, 1200), MakeOpposedFanSquare(20.0f, 4800)},
        {"sliver box", MakeSliverBox(200), MakeSliverBox(800)},
    };
    for (const Part& part : parts) ExpectWorkFollowsTheTriangles(part.small, part.large, 200.0, 10.0, part.name);
}

// A box whose three faces at one corner are each a fan from that corner, in
// three planes, beside three faces fanned from their own corners: every
// triangle of the three fans holds the corner, so all their boxes overlap,
// yet each meets the others only along the edges where the planes cross.
// At four times the triangles, under six times the work; under 200 boxes
// compared and 10 pairs handed on per triangle (all the pairs of one fan
// with another were 300 per triangle at the smaller size).
TEST(CrowdedBucket, FansInSeveralPlanesAboutOneHubCostWhatTheyTouch) {
    ExpectWorkFollowsTheTriangles(ridgeforge::test::MakeHubFannedBox(200), ridgeforge::test::MakeHubFannedBox(800),
                                  200.0, 10.0, "hub-fanned box");
}

// A twisted prism as a simplifier leaves it at a million triangles, each
// side a run of 96 steps joined by two fans of 98 needles, so that one cell
// holds a large group for every run. Each group meets only the needles
// about it, and the work follows the triangles, not the groups times the
// cell: at four times the triangles (four times the groups), under six
// times the boxes compared and the pairs handed on, under 60 boxes and 6
// pairs a triangle (a pass over the whole cell for each group was 11 times
// the boxes at four times the size, 170 boxes and 7.5 pairs a triangle at
// the larger).
TEST(CrowdedBucket, ManyFansInOneCellMeetOnlyWhatLiesAboutEach) {
    ExpectWorkFollowsTheTriangles(ridgeforge::test::MakeFannedTwistedPrism(4 * 96 * 8, 96),
                                  ridgeforge::test::MakeFannedTwistedPrism(4 * 96 * 32, 96), 60.0, 6.0,
                                  "fanned twisted prism");
}

// One cell of twelve spheres 0.02 mm apart, the sixth dented in through the
// fifth, and a loose triangle through several, with each sphere's place in
// a chain of nested sheets: every pair that crosses is handed on, none two
// or more sheets apart is, and the pairs handed on (those sharing a corner
// among them) stay under 16 per triangle, where the sheets every box
// reaches give over 40. With a second chain in the cell (the last
// sphere's), every pair that crosses is handed on and none too far apart.
TEST(CrowdedBucket, NestedSheetsHandOnOnlyNeighboursInTheStack) {
    using namespace ridgeforge::test;
    constexpr std::uint32_t kSheets = 12, kPerSheet = 224;
    TriangleMesh m = MakeNestedSpheres(kSheets, 8, 0.02f);
    Vec3f& dent = m.vertices[5 * (7 * 16 + 2) + 3 * 16 + 3].position;
    dent = dent * (1.0f - 0.03f / Length(dent));
    const std::uint32_t loose = static_cast<std::uint32_t>(m.vertices.size());
    for (const Vec3f p : {Vec3f{-10.3f, 0.3f, 0.2f}, Vec3f{-9.95f, 0.5f, 0.1f}, Vec3f{-10.1f, 0.4f, 2.5f}})
        m.vertices.push_back({p, {}});
    m.indices.insert(m.indices.end(), {loose, loose + 1, loose + 2});
    const std::vector<TriangleRecord> records = Records(m);
    const std::size_t n = m.TriangleCount();
    std::set<std::pair<std::uint32_t, std::uint32_t>> crossing;
    for (std::uint32_t a = 0; a < n; ++a) {
        for (std::uint32_t b = a / kPerSheet == kSheets ? n : (a / kPerSheet + 1) * kPerSheet; b < n; ++b) {
            if (TrianglesIntersect(records[a], records[b])) crossing.insert({a, b});
        }
    }
    // Across the dent, and the loose triangle through several sheets.
    ASSERT_GT(crossing.size(), 8u);
    for (const bool twoChains : {false, true}) {
        std::vector<SheetLayer> layers(n);
        for (std::uint32_t t = 0; t + 1 < n; ++t) layers[t] = {0, t / kPerSheet};
        if (twoChains) {
            for (std::uint32_t t = (kSheets - 1) * kPerSheet; t + 1 < n; ++t) layers[t] = {1, 0};
        }
        std::vector<std::uint32_t> all(n);
        std::iota(all.begin(), all.end(), 0u);
        std::mutex guard;
        std::set<std::pair<std::uint32_t, std::uint32_t>> handed;
        std::vector<std::uint32_t> found;
        ForEachCrowdedPair(
            m, records, all.data(), all.size(),
            [&](std::uint32_t a, std::uint32_t b, std::vector<std::uint32_t>&) {
                const std::lock_guard<std::mutex> lock(guard);
                EXPECT_FALSE(LayersApart(layers[a], layers[b])) << a << ", " << b;
                handed.insert({a, b});
                return true;
            },
            found, layers);
        for (const auto& pair : crossing) EXPECT_TRUE(handed.count(pair)) << pair.first << ", " << pair.second;
        if (!twoChains) {
            EXPECT_LT(handed.size(), 16 * n);
        }
    }
}

// The stepped far cone (a fan cone 100 m out whose corners stand in copies a
// float step apart) as one cell, at 1,000 and 4,000 triangles. Seen from one
// copy of the apex, each side triangle fanned from another copy spans a thin
// band of directions along its plane, and that plane is tangent to the cone:
// the band runs beside the ring of the fan's arcs for a long way, its boxes
// holding many arcs it never enters. The base's triangles fanned from one
// copy of the centre sweep, seen from another a float step away, nearly a
// half turn in the base's plane. A band's piece passes over every node of
// the fan's tree that lies wholly beyond one of its sides, so its query
// costs the arcs near it, not all its box holds. Under 40 boxes compared a
// triangle at both sizes and under five times as many at four times the
// triangles (comparing every arc the box of the whole band held, 42 and 84
// a triangle, 8 times as many; cutting the bands by their boxes alone, and
// looking up every base triangle's half turn, 110 and 382), under 10 pairs
// handed on a triangle.
TEST(CrowdedBucket, ABandTangentToAFansRingComparesOnlyTheArcsItMayEnter) {
    const TriangleMesh small = ridgeforge::test::sliver::SteppedFarCone(494);
    const TriangleMesh large = ridgeforge::test::sliver::SteppedFarCone(1994);
    const CellWork smallWork = SearchAsOneCell(small), largeWork = SearchAsOneCell(large);
    EXPECT_LT(static_cast<double>(smallWork.compared), 40.0 * static_cast<double>(small.TriangleCount()));
    EXPECT_LT(static_cast<double>(largeWork.compared), 40.0 * static_cast<double>(large.TriangleCount()));
    EXPECT_LT(static_cast<double>(largeWork.compared), 5.0 * static_cast<double>(smallWork.compared));
    EXPECT_LT(static_cast<double>(largeWork.handed), 10.0 * static_cast<double>(large.TriangleCount()));
}
