#include "relief/validation/SelfIntersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "mesh/TestShapes.h"
#include "relief/validation/ExactPredicates.h"
#include "testing/OverlappingSlivers.h"
#include "testing/Shapes.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::MakeBox;
using ridgeforge::test::MakeTorus;

namespace {

using PairSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

using ridgeforge::test::AddLooseTriangle;
using ridgeforge::test::AppendMesh;

// Two tori at right angles whose tubes pass through each other, and one large triangle cutting through
// both, so that the pairs span several grid levels.
TriangleMesh LinkedTori() {
    TriangleMesh m = MakeTorus(10.0f, 3.0f, 32, 12);
    TriangleMesh second = MakeTorus(10.0f, 3.0f, 32, 12);
    for (Vertex& v : second.vertices) {
        const Vec3f p = v.position;
        v.position = {p.x + 5.0f, p.z, -p.y};  // a quarter turn about x, then along x
    }
    AppendMesh(m, second);
    AddLooseTriangle(m, {-30, -30, 0.5f}, {40, -25, 0.75f}, {5, 30, 0.25f});
    return m;
}

// Every crossing pair by testing all pairs that share no corner.
PairSet AllCrossingPairs(const TriangleMesh& m) {
    PairSet pairs;
    const auto record = [&](std::size_t t) {
        return MakeTriangleRecord(m.vertices[m.indices[3 * t]].position, m.vertices[m.indices[3 * t + 1]].position,
                                  m.vertices[m.indices[3 * t + 2]].position);
    };
    for (std::uint32_t a = 0; a < m.TriangleCount(); ++a) {
        for (std::uint32_t b = a + 1; b < m.TriangleCount(); ++b) {
            bool shared = false;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) shared = shared || m.indices[3 * a + i] == m.indices[3 * b + j];
            if (!shared && TrianglesIntersect(record(a), record(b))) pairs.insert({a, b});
        }
    }
    return pairs;
}

// Every pair that meets, by testing all pairs: those sharing no corner by
// the crossing test; those sharing one corner, or one edge whose far corners
// are their own, by whether they meet beyond what they share.
PairSet AllMeetingPairs(const TriangleMesh& m) {
    const auto record = [&](std::size_t t) {
        return MakeTriangleRecord(m.vertices[m.indices[3 * t]].position, m.vertices[m.indices[3 * t + 1]].position,
                                  m.vertices[m.indices[3 * t + 2]].position);
    };
    std::vector<TriangleRecord> records;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) records.push_back(record(t));
    PairSet pairs;
    for (std::uint32_t a = 0; a < m.TriangleCount(); ++a) {
        for (std::uint32_t b = a + 1; b < m.TriangleCount(); ++b) {
            int shared = 0, aMask = 0, bMask = 0, aCorner = 0, bCorner = 0;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    if (m.indices[3 * a + i] != m.indices[3 * b + j]) continue;
                    ++shared;
                    aMask |= 1 << i;
                    bMask |= 1 << j;
                    aCorner = i;
                    bCorner = j;
                }
            }
            // The corners off a shared edge, as bits.
            const auto aOwn = static_cast<unsigned>(7 ^ aMask), bOwn = static_cast<unsigned>(7 ^ bMask);
            bool meet = false;
            if (shared == 0) {
                meet = TrianglesIntersect(records[a], records[b]);
            } else if (shared == 1) {
                meet = CornerNeighboursMeet(records[a], aCorner, records[b], bCorner);
            } else if (shared == 2 && std::popcount(aOwn) == 1 && std::popcount(bOwn) == 1) {
                meet = EdgeNeighboursOverlap(records[a], std::countr_zero(aOwn), records[b], std::countr_zero(bOwn));
            }
            if (meet) pairs.insert({a, b});
        }
    }
    return pairs;
}

// The hits as pairs, failing on a pair found twice.
PairSet AsPairs(const std::vector<std::uint32_t>& hits) {
    EXPECT_EQ(hits.size() % 2, 0u);
    PairSet pairs;
    for (std::size_t i = 0; i + 1 < hits.size(); i += 2) {
        const auto pair = std::minmax(hits[i], hits[i + 1]);
        EXPECT_TRUE(pairs.insert(pair).second) << "pair found twice: " << pair.first << ", " << pair.second;
    }
    return pairs;
}

// Two rods along one space diagonal, 6 mm apart and 2 mm along it (so that
// no ends lie in one plane), their walls through each other along their
// whole length, and small triangles through one wall: the search takes the
// boxes along the rods, where a box that left out any of a triangle would
// lose crossings.
TriangleMesh DiagonalRodsThroughEachOther() {
    using ridgeforge::test::MakeFanCappedRod;
    TriangleMesh m = MakeFanCappedRod(5.0f, 100.0f, 300, {1, 1, 1});
    TriangleMesh other = MakeFanCappedRod(5.0f, 100.0f, 300, {1, 1, 1});
    for (Vertex& v : other.vertices) v.position += Vec3f{5.3973412f, -3.0879402f, 1.1547005f};
    AppendMesh(m, other);
    for (int i = 0; i < 20; ++i) {
        const float t = 3.0f + 2.5f * static_cast<float>(i);
        const Vec3f wall = Vec3f{t, t, t} + Vec3f{-2.0412415f, -2.0412415f, 4.0824829f};
        AddLooseTriangle(m, wall - Vec3f{0.2f, 0.1f, 0.3f}, wall + Vec3f{0.3f, -0.1f, 0.4f},
                         wall + Vec3f{-0.1f, 0.35f, 0.2f});
    }
    m.RecomputeBounds();
    return m;
}

TEST(SelfIntersections, CleanClosedSurfacesHaveNone) {
    for (const TriangleMesh& m :
         {MakeTestCube(2.0f), MakeTestSphere(5.0f), MakeTestCylinder(1.0f, 30.0f), MakeTorus(10.0f, 1.0f, 200, 24),
          ridgeforge::test::MakeGridBox({0, 0, 0}, {1, 2, 3}, 9)}) {
        std::vector<std::uint32_t> hits{7, 7};
        bool stopped = true;
        FindSelfIntersections(m, nullptr, 40000000, hits, stopped);
        EXPECT_TRUE(hits.empty());
        EXPECT_FALSE(stopped);
    }
}

TEST(SelfIntersections, InterpenetratingBodiesMatchTestingEveryPair) {
    const TriangleMesh boxes = [] {
        TriangleMesh m = MakeBox({0, 0, 0}, {2, 2, 2});
        AppendMesh(m, MakeBox({1, 1.25f, 0.5f}, {3, 3, 3}));
        return m;
    }();
    const TriangleMesh tori = LinkedTori();
    for (const TriangleMesh* m : {&boxes, &tori}) {
        const PairSet expected = AllCrossingPairs(*m);
        ASSERT_FALSE(expected.empty());
        bool stopped = true;
        const std::vector<std::uint32_t> hits = SelfIntersectingTriangles(*m, nullptr, &stopped);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(AsPairs(hits), expected);
    }
    // Both boxes are convex, so every crossing pair has one triangle of each.
    for (const auto& [a, b] : AllCrossingPairs(boxes)) EXPECT_TRUE(a < 12 && b >= 12);
    // The large triangle, alone at a coarse level, crosses both tori.
    const auto big = static_cast<std::uint32_t>(tori.TriangleCount() - 1);
    const std::vector<std::uint32_t> hits = SelfIntersectingTriangles(tori, nullptr);
    EXPECT_GE(std::count(hits.begin(), hits.end(), big), 8);
}

TEST(SelfIntersections, TouchingAndCoplanarTriangles) {
    const auto count = [](const TriangleMesh& m) { return SelfIntersectingTriangles(m, nullptr).size() / 2; };
    TriangleMesh coplanar;
    AddLooseTriangle(coplanar, {0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    AddLooseTriangle(coplanar, {1, 1, 0}, {5, 1, 0}, {1, 5, 0});
    EXPECT_EQ(count(coplanar), 0u);

    // An edge of a vertical triangle meets the other's edge at one point.
    TriangleMesh edge;
    AddLooseTriangle(edge, {0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    AddLooseTriangle(edge, {2, -1, -1}, {2, 1, 1}, {2, -3, 3});
    EXPECT_EQ(count(edge), 1u);

    // ... meets the other's corner at the origin; then misses it, or meets
    // the triangle just inside that corner, by a hair. The edge of the
    // vertical triangle meets z = 0 at (x, y).
    const auto corner = [&](float x, float y) {
        TriangleMesh m;
        AddLooseTriangle(m, {0, 0, 0}, {4, 1, 0}, {1, 4, 0});
        AddLooseTriangle(m, {x, y - 1, -1}, {x, y + 1, 1}, {x, y - 3, 3});
        return m;
    };
    const float hair = 0x1p-20f;
    EXPECT_EQ(count(corner(0, 0)), 1u);
    EXPECT_EQ(count(corner(-hair, 0)), 0u);
    EXPECT_EQ(count(corner(hair, 0)), 0u);  // (hair, 0) lies below the edge y = x / 4
    EXPECT_EQ(count(corner(hair, hair)), 1u);

    // Triangles that share a corner index and cross elsewhere cross; lifted
    // clear of the plane, they meet at the corner only.
    TriangleMesh shared;
    shared.vertices = {{{0, 0, 0}, {}}, {{4, 0, 0}, {}}, {{0, 4, 0}, {}}, {{1, 1, -1}, {}}, {{1, 1, 1}, {}}};
    shared.indices = {0, 1, 2, 0, 3, 4};
    EXPECT_EQ(count(shared), 1u);
    shared.vertices[3].position.z = 0.5f;
    EXPECT_EQ(count(shared), 0u);
    // Laid flat on the plane, one inside the other's angle, or beside it.
    shared.vertices[3].position = {1, 1, 0};
    shared.vertices[4].position = {2, 1, 0};
    EXPECT_EQ(count(shared), 1u);
    shared.vertices[3].position = {-1, 1, 0};
    shared.vertices[4].position = {-2, -1, 0};
    EXPECT_EQ(count(shared), 0u);
    // Along the other's edge 0-2 from the shared corner: they share a piece of it.
    shared.vertices[3].position = {0, 2, -1};
    shared.vertices[4].position = {0, 2, 1};
    EXPECT_EQ(count(shared), 1u);

    // Triangles on one edge cross only when folded flat onto each other.
    TriangleMesh fold;
    fold.vertices = {{{0, 0, 0}, {}}, {{4, 0, 0}, {}}, {{1, 3, 0}, {}}, {{2, 1, 0}, {}}};
    fold.indices = {0, 1, 2, 1, 0, 3};
    EXPECT_EQ(count(fold), 1u);
    fold.vertices[3].position.z = 0x1p-20f;
    EXPECT_EQ(count(fold), 0u);
    fold.vertices[3].position = {2, -1, 0};
    EXPECT_EQ(count(fold), 0u);
}

// Triangles that straddle each other's planes side by side, which the float
// filter lets go of: the vertical edge of the second passes (x, y) in the
// first's plane, next to the first's long edge x + y = 4.
TEST(SelfIntersections, SideBySideTrianglesAcrossEachOthersPlanes) {
    const TriangleRecord flat = MakeTriangleRecord({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    const auto upright = [](float x, float y) {
        return MakeTriangleRecord({x, y, -1}, {x, y, 1}, {x + 1, y + 1, 0});
    };
    const float hair = 0x1p-20f;
    EXPECT_TRUE(TrianglesIntersect(flat, upright(2, 2)));          // on the edge
    EXPECT_TRUE(TrianglesIntersect(upright(2, 2), flat));
    EXPECT_TRUE(TrianglesIntersect(flat, upright(2 - hair, 2)));   // just inside
    EXPECT_FALSE(TrianglesIntersect(flat, upright(2 + hair, 2)));  // just outside
    EXPECT_FALSE(TrianglesIntersect(upright(2, 2 + hair), flat));
    EXPECT_FALSE(TrianglesIntersect(flat, upright(2.5f, 2.5f)));
}

// A triangle with no area (corners on one line) has no plane of its own: it
// crosses another where it passes through that one's plane within it,
// whichever of the pair comes first, and never where it lies in that plane.
TEST(SelfIntersections, ANeedleCrossesATriangleInEitherOrder) {
    const TriangleRecord flat = MakeTriangleRecord({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    const auto both = [&](const TriangleRecord& needle) {
        const bool first = TrianglesIntersect(needle, flat), second = TrianglesIntersect(flat, needle);
        EXPECT_EQ(first, second);
        return first && second;
    };
    EXPECT_TRUE(both(MakeTriangleRecord({1, 1, -1}, {1, 1, 2}, {1, 1, 0.5f})));  // upright through
    EXPECT_TRUE(both(MakeTriangleRecord({1, 1, -1}, {3, 3, 1}, {2, 2, 0})));     // slanted, meets the long edge
    EXPECT_FALSE(both(MakeTriangleRecord({2, 2, -1}, {4, 4, 1}, {3, 3, 0})));    // through the plane outside
    EXPECT_FALSE(both(MakeTriangleRecord({1, 1, 0.5f}, {1, 1, 2}, {1, 1, 1})));  // wholly above
    EXPECT_FALSE(both(MakeTriangleRecord({1, 1, 0}, {5, 1, 0}, {3, 1, 0})));     // lying in the plane
    EXPECT_FALSE(TrianglesIntersect(MakeTriangleRecord({1, 1, -1}, {1, 1, 1}, {1, 1, 0}),
                                    MakeTriangleRecord({0, 1, 0}, {2, 1, 0}, {1, 1, 0})));  // two needles meeting

    // The search finds the pair with the needle numbered before the face or after.
    for (const bool needleFirst : {true, false}) {
        TriangleMesh m;
        m.vertices = {{{0, 0, 0}, {}}, {{4, 0, 0}, {}}, {{0, 4, 0}, {}},
                      {{1, 1, -1}, {}}, {{1, 1, 2}, {}}, {{1, 1, 0.5f}, {}}};
        m.indices = {3, 4, 5, 0, 1, 2};
        if (!needleFirst) std::rotate(m.indices.begin(), m.indices.begin() + 3, m.indices.end());
        m.RecomputeBounds();
        EXPECT_EQ(SelfIntersectingTriangles(m, nullptr).size(), 2u) << (needleFirst ? "needle first" : "face first");
    }
}

// A pair test asks each triangle's corners against the other's plane (six
// orientations) and then each edge against the other triangle; an edge of
// one against an edge of the other is one determinant whichever triangle's
// edge test asks it, and there are nine such. So no pair needs more than 15
// orientations, where the six edge tests asked up to 24 (18 at most were
// seen on pairs at random in a 4 mm cube). The rods of a hyperboloid
// passing through each other, 53 and 59 crossings a triangle at 1,600 and
// 6,400 triangles, took 29.4 and 31.1 orientations a crossing found, the
// pairs whose boxes overlap but do not cross included; now under 28.
TEST(SelfIntersections, APairTestTakesEachEdgeAgainstEdgeOrientationOnce) {
    std::mt19937 random(118);
    std::uniform_real_distribution<float> at(0.0f, 4.0f);
    const auto corner = [&] { return Vec3f{at(random), at(random), at(random)}; };
    std::uint64_t crossing = 0, most = 0;
    for (int k = 0; k < 4000; ++k) {
        const TriangleRecord a = MakeTriangleRecord(corner(), corner(), corner());
        const TriangleRecord b = MakeTriangleRecord(corner(), corner(), corner());
        const std::uint64_t before = OrientationTestCounts().tests;
        crossing += TrianglesIntersect(a, b) ? 1 : 0;
        most = std::max(most, OrientationTestCounts().tests - before);
    }
    EXPECT_GT(crossing, 400u);
    EXPECT_LE(most, 15u);
    for (const std::uint64_t triangles : {1600u, 6400u}) {
        SCOPED_TRACE(triangles);
        const TriangleMesh rods = ridgeforge::test::MakeCrossingRods(triangles);
        const std::uint64_t before = OrientationTestCounts().tests;
        const std::vector<std::uint32_t> hits = SelfIntersectingTriangles(rods, nullptr);
        const std::uint64_t tests = OrientationTestCounts().tests - before;
        const std::uint64_t pairs = hits.size() / 2;
        EXPECT_GT(pairs, 40 * rods.TriangleCount());
        EXPECT_LE(tests, 28 * pairs) << tests << " orientations for " << pairs << " crossings";
    }
}

// Random neighbours, sharing a corner or an edge, with corners on a small
// grid so that they often lie in one plane or touch: the search agrees with
// the test support's exact count, itself checked against every pair
// worked out the slow way.
TEST(SelfIntersections, NeighboursAgreeWithTheExactCount) {
    std::mt19937 random(5102);
    int crossing[2] = {0, 0}, apart[2] = {0, 0};
    for (int round = 0; round < 4000; ++round) {
        TriangleMesh m;
        const auto coordinate = [&] { return static_cast<float>(static_cast<int>(random() % 5) - 2); };
        for (int v = 0; v < 5; ++v) m.vertices.push_back({{coordinate(), coordinate(), coordinate()}, {}});
        const bool edge = round % 2 == 1;
        m.indices = edge ? std::vector<std::uint32_t>{0, 1, 2, 1, 0, 3} : std::vector<std::uint32_t>{0, 1, 2, 0, 3, 4};
        if (random() % 2 == 0) std::swap(m.indices[4], m.indices[5]);
        bool flat = false;
        for (int t = 0; t < 2; ++t) {
            const Vec3f a = m.vertices[m.indices[3 * t]].position, b = m.vertices[m.indices[3 * t + 1]].position,
                        c = m.vertices[m.indices[3 * t + 2]].position;
            flat = flat || Length(Cross(b - a, c - a)) == 0.0f;
        }
        std::set<std::tuple<float, float, float>> distinct;
        for (const Vertex& v : m.vertices) distinct.insert({v.position.x, v.position.y, v.position.z});
        if (flat || distinct.size() != 5) continue;
        m.RecomputeBounds();
        const std::uint64_t expected = ridgeforge::test::CountSelfIntersections(m).intersectingPairs;
        ASSERT_EQ(SelfIntersectingTriangles(m, nullptr).size() / 2, expected) << "round " << round;
        (expected != 0 ? crossing : apart)[edge ? 1 : 0] += 1;
    }
    for (int kind = 0; kind < 2; ++kind) {
        EXPECT_GT(crossing[kind], 20) << kind;
        EXPECT_GT(apart[kind], 20) << kind;
    }
}

// A fan of `count` triangles about a centre at the origin, on rim points of
// their own (no two triangles share an edge), each at the angle, radius and
// height the generator gives.
TriangleMesh Fan(std::uint32_t count, const std::function<Vec3f(std::uint32_t)>& rim) {
    TriangleMesh m;
    m.vertices.push_back({{0, 0, 0}, {}});
    for (std::uint32_t i = 0; i < count; ++i) {
        m.vertices.push_back({rim(2 * i), {}});
        m.vertices.push_back({rim(2 * i + 1), {}});
        m.indices.insert(m.indices.end(), {0, 2 * i + 1, 2 * i + 2});
    }
    m.RecomputeBounds();
    return m;
}

Vec3f Polar(float angle, float radius, float z) { return {radius * std::cos(angle), radius * std::sin(angle), z}; }

// Crowds of triangles about one corner, as many in one grid cell as the
// search gets: the pairs found, with and without a budget, are those of the
// exact count, however the triangles about the corner lie (side by side,
// overlapping in their plane, crossing in two planes, at random, copied).
TEST(SelfIntersections, CrowdsAboutOneCornerAgreeWithTheExactCount) {
    using namespace ridgeforge::test;
    std::mt19937 random(5858);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    constexpr float kTurn = 6.2831853f;
    std::vector<std::pair<std::string, TriangleMesh>> parts = {
        {"upright rod", MakeFanCappedRod(5.0f, 100.0f, 300, {0, 0, 1})},
        {"diagonal rod", MakeFanCappedRod(5.0f, 100.0f, 300, {1, 1, 1})},
        // Rods along two space diagonals crossing at their middles: cells
        // crowded with the long sides of both, where only the cells at the
        // sides' box minima test their pairs.
        {"crossing diagonal rods", [] {
             TriangleMesh m = MakeFanCappedRod(5.0f, 100.0f, 300, {1, 1, 1});
             TriangleMesh other = MakeFanCappedRod(5.0f, 100.0f, 300, {1, 1, -1});
             for (Vertex& v : other.vertices) v.position.z += 57.735027f;
             AppendMesh(m, other);
             m.RecomputeBounds();
             return m;
         }()},
        {"diagonal rods through each other", DiagonalRodsThroughEachOther()},
        // The same about the origin and scaled by 8e36: near the float
        // range's end, where the far corners' boxes along the rods would be
        // beyond it.
        {"diagonal rods near the float range's end", [] {
             TriangleMesh m = DiagonalRodsThroughEachOther();
             for (Vertex& v : m.vertices) v.position = (v.position - Vec3f{30, 30, 30}) * 8e36f;
             m.RecomputeBounds();
             return m;
         }()},
        {"fanned cone", MakeCone(10.0f, 24.0f, 300, 1)},
        {"sphere", MakeRingSphere(10.0f, 40)},
        // Wedges of one plane going twice round: each overlaps one of the other lap.
        {"double lap", Fan(200, [](std::uint32_t k) {
             return Polar(kTurn * static_cast<float>((k + 1) / 2) / 100.0f, k % 4 < 2 ? 10.0f : 7.0f, 0.0f);
         })},
        // Two fans about one centre in planes at right angles: wedges cross along the planes' line.
        {"crossed fans", [&] {
             TriangleMesh m = Fan(120, [](std::uint32_t k) {
                 return Polar(kTurn * static_cast<float>((k + 1) / 2) / 120.0f, 10.0f, 0.0f);
             });
             const TriangleMesh upright = Fan(120, [](std::uint32_t k) {
                 const Vec3f p = Polar(kTurn * static_cast<float>((k + 1) / 2) / 120.0f + 0.01f, 9.0f, 0.0f);
                 return Vec3f{p.x, 0.0f, p.y};
             });
             const auto offset = static_cast<std::uint32_t>(m.vertices.size() - 1);
             for (std::size_t v = 1; v < upright.vertices.size(); ++v) m.vertices.push_back(upright.vertices[v]);
             for (std::uint32_t i : upright.indices) m.indices.push_back(i == 0 ? 0 : i + offset);
             m.RecomputeBounds();
             return m;
         }()},
        // Two fanned disks about different centres, cutting through each
        // other, and small triangles through both.
        {"crossing disks", [&] {
             TriangleMesh m = Fan(200, [](std::uint32_t k) {
                 return Polar(kTurn * static_cast<float>((k + 1) / 2) / 200.0f, 10.0f, 0.0f);
             });
             const TriangleMesh tilted = Fan(150, [](std::uint32_t k) {
                 const Vec3f p = Polar(kTurn * static_cast<float>((k + 1) / 2) / 150.0f + 0.02f, 8.0f, 0.0f);
                 return Vec3f{3.0f + p.x, 1.0f + 0.6f * p.y, 0.5f + 0.8f * p.y};
             });
             AppendMesh(m, tilted);
             for (int i = 0; i < 30; ++i) {
                 const float x = -6.0f + 0.4f * static_cast<float>(i), y = 0.3f * static_cast<float>(i % 7) - 1.0f;
                 AddLooseTriangle(m, {x, y, -1.0f}, {x + 0.3f, y, 1.5f}, {x, y + 0.3f, 1.5f});
             }
             m.RecomputeBounds();
             return m;
         }()},
        // A small fanned disk cut by a fine one of many more triangles
        // about another centre: the small one meets the fine one's
        // triangles in several parallel runs.
        {"fine disk through a coarse one", [&] {
             TriangleMesh m = Fan(100, [](std::uint32_t k) {
                 return Polar(kTurn * static_cast<float>((k + 1) / 2) / 100.0f, 10.0f, 0.0f);
             });
             const TriangleMesh fine = Fan(3000, [](std::uint32_t k) {
                 const Vec3f p = Polar(kTurn * static_cast<float>((k + 1) / 2) / 3000.0f + 0.001f, 8.0f, 0.0f);
                 return Vec3f{2.0f + p.x, -1.0f + 0.5f * p.y, 0.3f + 0.85f * p.y};
             });
             AppendMesh(m, fine);
             m.RecomputeBounds();
             return m;
         }()},
        {"random fan", Fan(250, [&](std::uint32_t) {
             return Polar(kTurn * unit(random), 4.0f + 6.0f * unit(random), 6.0f * unit(random) - 3.0f);
         })},
    };
    // Copies of one triangle, some turned over, and a triangle through all of them.
    TriangleMesh copies = MakeCopiedTriangle(150, 20.0f);
    for (std::size_t t = 0; t < copies.indices.size(); t += 6) std::swap(copies.indices[t + 1], copies.indices[t + 2]);
    AddLooseTriangle(copies, {6, 3, -5}, {8, 9, 20}, {12, 1, 20});
    parts.push_back({"pierced copies", copies});
    for (const auto& [name, m] : parts) {
        const std::uint64_t expected = CountSelfIntersections(m).intersectingPairs;
        bool stopped = true;
        const std::vector<std::uint32_t> hits = SelfIntersectingTriangles(m, nullptr, &stopped);
        EXPECT_FALSE(stopped) << name;
        EXPECT_EQ(AsPairs(hits).size(), expected) << name;
        std::vector<std::uint32_t> budgeted;
        FindSelfIntersections(m, nullptr, 40'000'000, budgeted, stopped);
        EXPECT_FALSE(stopped) << name;
        EXPECT_EQ(AsPairs(budgeted).size(), expected) << name;
        if (name == "double lap" || name == "crossed fans" || name == "random fan" || name == "crossing disks" ||
            name == "fine disk through a coarse one" || name == "crossing diagonal rods" ||
            name == "diagonal rods through each other" || name == "diagonal rods near the float range's end") {
            EXPECT_GT(expected, 50u) << name;
        }
        if (name == "pierced copies") {
            EXPECT_EQ(expected, 150u);
        }
    }
}

// Parts whose triangles share cells by the thousand but touch few others,
// each pierced so that some pairs cross: shells 0.01 mm apart, fans from
// opposite corners meeting on a diagonal (on a closed slab and an open
// square), a box whose faces are fans meeting in T-junctions. And a flat fan
// met by triangles in planes through its hub: one beside the hub, crossing
// the members along one direction, and one about the hub, meeting every
// member there. The pairs found are those of the exact count.
TEST(SelfIntersections, PartsTouchingFewAgreeWithTheExactCount) {
    using namespace ridgeforge::test;
    constexpr float kTurn = 6.2831853f;
    std::vector<std::pair<std::string, TriangleMesh>> parts;
    {
        TriangleMesh m = MakeNestedShells(120, 0.01f);
        AddLooseTriangle(m, {-8, 0.3f, 0.2f}, {8, 0.5f, 0.1f}, {0.5f, 0.4f, 3});
        parts.push_back({"nested shells", m});
    }
    {
        TriangleMesh m = MakeOpposedFanSlab(20.0f, 5.0f, 400);
        AddLooseTriangle(m, {9.5f, 9.0f, 3}, {10.6f, 10.2f, 7}, {9.8f, 10.9f, 6});
        AddLooseTriangle(m, {2, 1, 4}, {3, 1.5f, 6}, {2.5f, 3, 5.5f});
        parts.push_back({"opposed fan slab", m});
    }
    {
        TriangleMesh m = MakeOpposedFanSquare(20.0f, 400);
        AddLooseTriangle(m, {9, 4, 10}, {11, 6, 10.5f}, {10.5f, 6, 9});
        parts.push_back({"opposed fan square", m});
    }
    {
        TriangleMesh m = MakeSliverBox(60);
        AddLooseTriangle(m, {28, 13, -1}, {29, 14.5f, 1}, {27, 14, 1});
        AddLooseTriangle(m, {15, 5, 9}, {16, 6, 11}, {14, 7, 11});
        parts.push_back({"sliver box", m});
    }
    {
        TriangleMesh m = Fan(
            100, [](std::uint32_t k) { return Polar(kTurn * static_cast<float>((k + 1) / 2) / 100.0f, 10.0f, 0.0f); });
        AddLooseTriangle(m, {2, 0, -1}, {5, 0, -1}, {3, 0, 1});
        parts.push_back({"flat fan crossed beside its hub", m});
        TriangleMesh about = m;
        AddLooseTriangle(about, {0, -3, -1}, {0, 3, -1}, {0, 0, 2});
        parts.push_back({"flat fan met about its hub", about});
    }
    for (const auto& [name, m] : parts) {
        const std::uint64_t expected = CountSelfIntersections(m).intersectingPairs;
        EXPECT_GT(expected, name == "flat fan met about its hub" ? 150u : 2u) << name;
        bool stopped = true;
        EXPECT_EQ(AsPairs(SelfIntersectingTriangles(m, nullptr, &stopped)).size(), expected) << name;
        EXPECT_FALSE(stopped) << name;
    }
}

// Fans in three planes about one hub (a box's three faces at one corner,
// each fanned from it, meeting the other faces in T-junctions), and nested
// spheres 0.02 mm apart, met by triangles of every kind: through the hub
// across two of its faces (meeting members of both beyond the hub), in one
// face's plane across the edge it shares with another (meeting that one's
// members along the edge) and inside the box (meeting none); a fold laid
// flat on a member along its edge; loose ones crossing a hub face next to
// the line where it meets another, crossing a far face, and through the
// spheres. The pairs found are those of the search over every pair, with and
// without a budget (on the box, 4 exact tests per triangle), here and 1 km
// from the origin.
TEST(SelfIntersections, FansAboutOneHubInSeveralPlanesAndNestedSpheresFindEveryPairThatMeets) {
    using namespace ridgeforge::test;
    std::vector<std::pair<std::string, TriangleMesh>> parts;
    {
        TriangleMesh m = MakeHubFannedBox(100);
        std::uint32_t hub = 0;
        while (LengthSquared(m.vertices[hub].position) != 0.0f) ++hub;
        // A member of the x = 0 fan whose far corners lie on the box's edges.
        std::uint32_t member = 0;
        for (std::uint32_t t = 0; t < m.TriangleCount(); ++t) {
            const Vec3f& a = m.vertices[m.indices[3 * t + 1]].position;
            const Vec3f& b = m.vertices[m.indices[3 * t + 2]].position;
            if (m.indices[3 * t] == hub && a.x == 0.0f && b.x == 0.0f && a.y > 5.0f && b.y > 5.0f) member = t;
        }
        const auto add = [&](std::uint32_t a, std::uint32_t b, Vec3f c) {
            m.vertices.push_back({c, {}});
            m.indices.insert(m.indices.end(), {a, b, static_cast<std::uint32_t>(m.vertices.size() - 1)});
        };
        const auto point = [&](Vec3f p) {
            m.vertices.push_back({p, {}});
            return static_cast<std::uint32_t>(m.vertices.size() - 1);
        };
        add(hub, point({10, -2, 5}), {12, 3, -2});
        add(hub, point({0, 5, -3}), {0, 5, 3});
        add(hub, point({10, 4, 3}), {12, 6, 5});
        const std::uint32_t a = m.indices[3 * member + 1], b = m.indices[3 * member + 2];
        add(b, a, (m.vertices[a].position + m.vertices[b].position) * 0.4f);
        AddLooseTriangle(m, {-1, 0.2f, 3}, {1, 0.4f, 3.5f}, {0.5f, -1, 2});
        AddLooseTriangle(m, {29, 7, 4}, {31, 8, 5}, {30.5f, 6, 6});
        parts.push_back({"hub fanned box", m});
    }
    {
        TriangleMesh m = MakeNestedSpheres(6, 8, 0.02f);
        AddLooseTriangle(m, {-12, 0.3f, 0.2f}, {-9.5f, 0.5f, 0.1f}, {-10.5f, 0.4f, 3});
        parts.push_back({"nested spheres", m});
    }
    for (auto& [name, m] : parts) {
        for (const bool far : {false, true}) {
            if (far) {
                for (Vertex& v : m.vertices) v.position += Vec3f{1e6f, 0, 0};
                m.RecomputeBounds();
            }
            const std::string where = name + (far ? " 1 km away" : "");
            const PairSet expected = AllMeetingPairs(m);
            EXPECT_GT(expected.size(), 5u) << where;
            bool stopped = true;
            EXPECT_EQ(AsPairs(SelfIntersectingTriangles(m, nullptr, &stopped)), expected) << where;
            EXPECT_FALSE(stopped) << where;
            // Within 4 exact tests per triangle about the hub, as the pairs
            // that touch there are about one per triangle.
            const std::uint64_t budget = name == "hub fanned box" ? 4 * m.TriangleCount() : 40'000'000;
            std::vector<std::uint32_t> budgeted;
            FindSelfIntersections(m, nullptr, budget, budgeted, stopped);
            EXPECT_FALSE(stopped) << where;
            EXPECT_EQ(AsPairs(budgeted), expected) << where;
        }
    }
}

// In spheres of 224 triangles 0.02 mm apart, the corner of sheet `sheet` at
// (ring, step) moved `by` mm out along its radius (in when negative).
void PushCorner(TriangleMesh& m, std::uint32_t sheet, std::uint32_t ring, std::uint32_t step, float by) {
    constexpr std::uint32_t kAround = 16, kPerSheet = 7 * kAround + 2;
    Vec3f& p = m.vertices[sheet * kPerSheet + (ring - 1) * kAround + step].position;
    p = p * (1.0f + by / Length(p));
}

// Stacks of closed sheets each inside the one before, where the search
// tests each sheet only against its neighbours in the stack once every link
// is known to meet nothing, and must fall back to every pair wherever one
// does: a plain stack crossed by a loose triangle; a sheet dented in through
// its neighbour, or pushed out through the next two (which a search that
// trusted the stack would miss); a sheet pushed through a hole in the open
// sheet around it into the one beyond; two stacks side by side inside one
// sphere, crossing each other. The pairs found are those of every pair,
// with and without a budget and under a mask of one sheet, here and 1 km
// from the origin (where the gaps are below the float spacing and the
// sheets meet).
TEST(SelfIntersections, NestedSheetsFindEveryPairThatMeets) {
    using namespace ridgeforge::test;
    std::vector<std::pair<std::string, TriangleMesh>> parts;
    {
        TriangleMesh m = MakeNestedSpheres(8, 8, 0.02f);
        AddLooseTriangle(m, {-10.2f, 0.3f, 0.2f}, {-9.9f, 0.5f, 0.1f}, {-10.05f, 0.4f, 3});
        parts.push_back({"stack crossed by a loose triangle", m});
    }
    {
        TriangleMesh m = MakeNestedSpheres(8, 8, 0.02f);
        PushCorner(m, 4, 4, 3, -0.03f);
        parts.push_back({"sheet dented through its neighbour", m});
    }
    {
        TriangleMesh m = MakeNestedSpheres(8, 8, 0.02f);
        PushCorner(m, 2, 4, 3, 0.05f);
        PushCorner(m, 5, 2, 9, 0.05f);
        parts.push_back({"sheets pushed through two others", m});
    }
    {
        // Sheet 5 loses the triangles round one corner, and sheet 4's corner
        // below it is pushed out through that hole, touching nothing of
        // sheet 5, into sheet 6: read as closed, sheet 5 would seem to keep
        // sheet 4 from sheet 6.
        TriangleMesh m = MakeNestedSpheres(8, 8, 0.02f);
        PushCorner(m, 4, 4, 3, 0.05f);
        const std::uint32_t corner = 5 * (7 * 16 + 2) + 3 * 16 + 3;
        std::vector<std::uint32_t> kept;
        for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
            const std::uint32_t* c = &m.indices[3 * t];
            if (c[0] != corner && c[1] != corner && c[2] != corner) kept.insert(kept.end(), c, c + 3);
        }
        ASSERT_EQ(kept.size() + 18, m.indices.size());
        m.indices = kept;
        parts.push_back({"open sheet in the stack", m});
    }
    {
        TriangleMesh m = MakeRingSphere(10.0f, 8);
        for (const float x : {-1.5f, 1.5f}) {
            TriangleMesh stack = MakeNestedSpheres(4, 8, 0.02f);
            for (Vertex& v : stack.vertices) v.position = v.position * 0.3f + Vec3f{x, 0.1f, -0.2f};
            AppendMesh(m, stack);
        }
        parts.push_back({"two stacks crossing inside one sphere", m});
    }
    for (auto& [name, m] : parts) {
        m.RecomputeBounds();
        for (const bool far : {false, true}) {
            if (far) {
                for (Vertex& v : m.vertices) v.position += Vec3f{1e6f, 0, 0};
                m.RecomputeBounds();
            }
            const std::string where = name + (far ? " 1 km away" : "");
            const PairSet expected = AllMeetingPairs(m);
            EXPECT_GT(expected.size(), 5u) << where;
            bool stopped = true;
            EXPECT_EQ(AsPairs(SelfIntersectingTriangles(m, nullptr, &stopped)), expected) << where;
            EXPECT_FALSE(stopped) << where;
            std::vector<std::uint32_t> budgeted;
            FindSelfIntersections(m, nullptr, 40'000'000, budgeted, stopped);
            EXPECT_FALSE(stopped) << where;
            EXPECT_EQ(AsPairs(budgeted), expected) << where;
            // The triangles of the fifth sheet marked.
            std::vector<std::uint8_t> mask(m.TriangleCount(), 0);
            std::fill(mask.begin() + 4 * 224, mask.begin() + 5 * 224, std::uint8_t{1});
            PairSet marked;
            for (const auto& pair : expected) {
                if (mask[pair.first] != 0 || mask[pair.second] != 0) marked.insert(pair);
            }
            FindSelfIntersections(m, &mask, 40'000'000, budgeted, stopped);
            EXPECT_EQ(AsPairs(budgeted), marked) << where;
        }
    }
}

// The whole search on parts whose cells each hold thousands of triangles
// that touch few others (fans from opposite corners meeting on a diagonal,
// on a closed slab and an open square; a box of fans meeting at right
// angles in T-junctions; a box whose three faces at one corner are fans from
// it), beside a sphere whose cells hold a few dozen: the
// exact tests it runs on pairs that share no corner stay within 4 per
// triangle at 6,000 and at 24,000 triangles, as the pairs that can touch
// do (each sliver meets a few across the diagonal or the edge it ends on),
// where testing the pairs that share a cell would run thousands each.
TEST(SelfIntersections, PairsTestedOnPartsTouchingFewFollowTheTriangles) {
    using namespace ridgeforge::test;
    const std::pair<const char*, int> parts[] = {{"opposed fan slab", crowded::kOpposedFanSlab},
                                                 {"opposed fan square", crowded::kOpposedFans},
                                                 {"sliver box", crowded::kSliverBox},
                                                 {"hub fanned box", crowded::kHubFannedBox},
                                                 {"nested spheres", crowded::kNestedSpheres},
                                                 {"sphere", crowded::kSphere}};
    for (const auto& [name, part] : parts) {
        for (const std::int64_t triangles : {6000, 24000}) {
            const TriangleMesh m = MakeCrowdedPart(part, triangles);
            std::vector<std::uint32_t> hits;
            bool stopped = true;
            const std::uint64_t perTriangle = part == crowded::kNestedSpheres ? 8 : 4;
            FindSelfIntersections(m, nullptr, perTriangle * m.TriangleCount(), hits, stopped);
            EXPECT_FALSE(stopped) << name << " of " << triangles;
        }
    }
}

// Long slivers whose boxes overlap by the hundred but which come near only a
// few others: rods strung like string art, the same rods crossed in pairs, a
// rod of needles holding a row of cavities and a twisted prism, at 6,000 and
// 24,000 triangles. The exact tests stay within 16 per triangle (a sphere
// takes 1), and the
// crossings are those built: none, or in the rods crossed in pairs, only
// triangles of one pair of rods (24 triangles a pair), every pair crossing.
// On a few hundred rods, the pairs (all and under a mask) are those that
// testing every pair finds.
TEST(SelfIntersections, LongSliversAcrossEachOthersBoxesCostWhatTheyTouch) {
    using namespace ridgeforge::test;
    for (const std::uint32_t triangles : {6000u, 24000u}) {
        const std::pair<const char*, TriangleMesh> parts[] = {
            {"skew rods", MakeSkewRods(triangles / 12)},
            {"crossing rods", MakeCrossingRods(triangles / 24)},
            {"sliver rod", MakeSliverRodWithCavities(triangles / 24)},
            {"twisted prism", MakeTwistedPrism(triangles / 4)}};
        for (const auto& [name, m] : parts) {
            SCOPED_TRACE(std::string(name) + " of " + std::to_string(triangles));
            std::vector<std::uint32_t> hits;
            bool stopped = true;
            FindSelfIntersections(m, nullptr, 16 * m.TriangleCount(), hits, stopped);
            EXPECT_FALSE(stopped);
            if (std::string(name) != "crossing rods") {
                EXPECT_TRUE(hits.empty());
                continue;
            }
            std::set<std::uint32_t> crossed;
            std::vector<std::uint8_t> mask(m.TriangleCount(), 0);
            for (const auto& [a, b] : AsPairs(hits)) {
                EXPECT_EQ(a / 24, b / 24) << a << " " << b;
                crossed.insert(a / 24);
                mask[a] = mask[b] = 1;
            }
            EXPECT_EQ(crossed.size(), triangles / 24);
            // Marking every crossing triangle, as Save STL's fixes do, costs
            // no more and finds the same pairs.
            std::vector<std::uint32_t> marked;
            FindSelfIntersections(m, &mask, 16 * m.TriangleCount(), marked, stopped);
            EXPECT_FALSE(stopped);
            EXPECT_EQ(AsPairs(marked), AsPairs(hits));
        }
    }
    TriangleMesh few = MakeCrossingRods(40u);
    AppendMesh(few, MakeSkewRods(30u));
    few.RecomputeBounds();
    const PairSet every = AllCrossingPairs(few);
    EXPECT_EQ(AsPairs(SelfIntersectingTriangles(few, nullptr)), every);
    std::vector<std::uint8_t> mask(few.TriangleCount(), 0);
    for (std::size_t t = 0; t < mask.size(); t += 5) mask[t] = 1;
    PairSet marked;
    for (const auto& [a, b] : every) {
        if (mask[a] != 0 || mask[b] != 0) marked.insert({a, b});
    }
    EXPECT_FALSE(marked.empty());
    EXPECT_EQ(AsPairs(SelfIntersectingTriangles(few, &mask)), marked);
}

// A twisted prism as a simplifier leaves it: its long side triangles come in
// fans of 24 from one corner, too few for a crowded cell to part them
// by direction, so they must go through the tree of slivers like the
// prism's own. At 6,000 and 24,000 triangles the exact tests stay within 16
// per triangle and nothing crosses; small ones, pierced by loose triangles,
// find exactly the pairs an every-pair count finds.
TEST(SelfIntersections, TwistedPrismWithFannedSidesCostsWhatItTouches) {
    using namespace ridgeforge::test;
    for (const std::uint64_t triangles : {6000u, 24000u}) {
        const TriangleMesh m = MakeFannedTwistedPrism(triangles, 24);
        SCOPED_TRACE(m.TriangleCount());
        std::vector<std::uint32_t> hits;
        bool stopped = true;
        FindSelfIntersections(m, nullptr, 16 * m.TriangleCount(), hits, stopped);
        EXPECT_FALSE(stopped);
        EXPECT_TRUE(hits.empty());
    }
    for (const std::uint32_t fan : {20u, 30u}) {
        TriangleMesh m = MakeFannedTwistedPrism(20 * fan, fan);
        // Through a side near its bottom, and across the top and a side.
        AddLooseTriangle(m, {5, 0, 2}, {15, 1, 2.5f}, {15, -1, 3});
        AddLooseTriangle(m, {0, 0, 35}, {0, 14, 45}, {1, 14, 35});
        m.RecomputeBounds();
        const std::uint64_t expected = CountSelfIntersections(m).intersectingPairs;
        EXPECT_GT(expected, 2u) << fan;
        EXPECT_EQ(AsPairs(SelfIntersectingTriangles(m, nullptr)).size(), expected) << fan;
        EXPECT_EQ(AsPairs(SelfIntersectingTriangles(m, nullptr)), AllCrossingPairs(m)) << fan;
    }
}

// A part large enough that the grid's entries are sorted by both counting
// passes and split into levels in many chunks: a bumpy torus whose tube
// passes through itself in places, with large triangles on coarser levels.
TEST(SelfIntersections, LargeBumpyPartAgreesWithTheExactCount) {
    TriangleMesh m = MakeTorus(20.0f, 6.0f, 240, 160);
    std::mt19937 random(4411);
    std::uniform_real_distribution<float> bump(-0.12f, 0.12f);
    for (Vertex& v : m.vertices) v.position += Vec3f{bump(random), bump(random), bump(random)};
    AddLooseTriangle(m, {-30, -30, 0.5f}, {40, -25, 0.75f}, {5, 30, 0.25f});
    AddLooseTriangle(m, {-2, -40, -9}, {3, 41, 2}, {1, 0, 9});
    m.RecomputeBounds();
    const std::uint64_t expected = ridgeforge::test::CountSelfIntersections(m).intersectingPairs;
    EXPECT_GT(expected, 1000u);
    EXPECT_EQ(AsPairs(SelfIntersectingTriangles(m, nullptr)).size(), expected);
}

TEST(SelfIntersections, PairTestBudget) {
    TriangleMesh m = MakeBox({0, 0, 0}, {2, 2, 2});
    AppendMesh(m, MakeBox({1, 1.25f, 0.5f}, {3, 3, 3}));
    std::vector<std::uint32_t> hits;
    bool stopped = false;
    FindSelfIntersections(m, nullptr, 0, hits, stopped);
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(stopped);
    FindSelfIntersections(m, nullptr, 1, hits, stopped);
    EXPECT_TRUE(stopped);
    EXPECT_LE(hits.size(), 2u);
    FindSelfIntersections(m, nullptr, 1000, hits, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(AsPairs(hits), AllCrossingPairs(m));
}

TEST(SelfIntersections, TriangleMask) {
    const TriangleMesh m = LinkedTori();
    const PairSet all = AllCrossingPairs(m);
    const std::size_t n = m.TriangleCount();
    std::vector<std::uint32_t> hits;
    bool stopped = false;

    // A mask of another length is ignored.
    std::vector<std::uint8_t> wrong(n + 1, 0);
    FindSelfIntersections(m, &wrong, 40000000, hits, stopped);
    EXPECT_EQ(AsPairs(hits), all);

    std::vector<std::uint8_t> none(n, 0);
    FindSelfIntersections(m, &none, 40000000, hits, stopped);
    EXPECT_TRUE(hits.empty());

    // Marked: a few triangles of the first torus, and the large triangle.
    std::vector<std::uint8_t> mask(n, 0);
    for (const auto& [a, b] : all) {
        if (a % 5 == 0) mask[a] = 1;
    }
    mask[n - 1] = 1;
    PairSet expected;
    for (const auto& pair : all) {
        if (mask[pair.first] || mask[pair.second]) expected.insert(pair);
    }
    ASSERT_LT(expected.size(), all.size());
    FindSelfIntersections(m, &mask, 40000000, hits, stopped);
    EXPECT_EQ(AsPairs(hits), expected);
}

// A marked triangle far larger than the rest covers too many coarse cells to
// list them one by one; the small unmarked triangles it cuts must still be met,
// on both sides of that size limit.
TEST(SelfIntersections, LargeMarkedTriangleMeetsSmallUnmarkedOnes) {
    for (const float reach : {40.0f, 4000.0f}) {
        // 20 x 20 mm of 1 mm squares and far-off dust of 1 mm triangles keep
        // the mean triangle about 5 mm across even with the large one, so a
        // coarse cell is some 40 mm: the large triangle spans a handful of
        // cells at the first reach and about 200 x 100 at the second.
        TriangleMesh m = ridgeforge::test::MakeGridPlate(20.0f, 20);
        for (int i = 0; i < 1200; ++i) {
            const float x = 100.0f + static_cast<float>(i % 40), y = 100.0f + static_cast<float>(i / 40);
            AddLooseTriangle(m, {x, y, 5}, {x + 1, y, 5}, {x, y + 1, 5});
        }
        // Stands across the plate along x = 10.5, from below it to far above.
        AddLooseTriangle(m, {10.5f, -reach, -1}, {10.5f, reach, -1}, {10.5f, 0.5f, reach});
        const auto big = static_cast<std::uint32_t>(m.TriangleCount() - 1);
        std::vector<std::uint8_t> mask(m.TriangleCount(), 0);
        mask[big] = 1;
        // The plane x = 10.5 runs through the middle of the eleventh column of
        // squares: both triangles of each of its 20 squares.
        PairSet expected;
        for (std::uint32_t row = 0; row < 20; ++row) {
            expected.insert({2 * (20 * row + 10), big});
            expected.insert({2 * (20 * row + 10) + 1, big});
        }
        std::vector<std::uint32_t> hits;
        bool stopped = true;
        FindSelfIntersections(m, &mask, 40000000, hits, stopped);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(AsPairs(hits), expected) << "reach " << reach;
        EXPECT_EQ(AsPairs(SelfIntersectingTriangles(m, nullptr)), expected) << "reach " << reach;
    }
}

TEST(SelfIntersections, TooSmallOrBrokenMeshes) {
    TriangleMesh one;
    AddLooseTriangle(one, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    std::vector<std::uint32_t> hits{1, 2};
    bool stopped = true;
    FindSelfIntersections(one, nullptr, 0, hits, stopped);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(stopped);

    TriangleMesh broken = MakeBox({0, 0, 0}, {2, 2, 2});
    AppendMesh(broken, MakeBox({1, 1, 1}, {3, 3, 3}));
    broken.indices.push_back(99);
    broken.indices.push_back(0);
    broken.indices.push_back(1);
    EXPECT_TRUE(SelfIntersectingTriangles(broken, nullptr).empty());
}

TEST(SelfIntersections, CellRange) {
    const TriangleRecord r = MakeTriangleRecord({-0.5f, 0.0f, 2.0f}, {1.5f, 0.25f, 2.0f}, {0.0f, 0.99f, 2.5f});
    CellRange range;
    EXPECT_EQ(TriangleCellRange(r, 1.0, range), 3u * 1u * 1u);
    EXPECT_EQ(range.xLo, -1);
    EXPECT_EQ(range.xHi, 1);
    EXPECT_EQ(range.yLo, 0);
    EXPECT_EQ(range.yHi, 0);
    EXPECT_EQ(range.zLo, 2);
    EXPECT_EQ(range.zHi, 2);
    EXPECT_EQ(TriangleCellRange(r, 0.5, range), 5u * 2u * 2u);
}

}  // namespace

// The stepped far cone at 1,000 and 4,000 triangles. Each needle of one copy
// of the apex passes within a float step or two of the other copy, so that
// seen from it, the other copy's needles sweep long thin bands of directions
// whose boxes each held a large part of its fan; the base's triangles from
// one copy of the centre lie over many from the other, in their plane,
// where triangles without a common corner never cross. The exact tests
// follow the triangles (at four times the triangles under six times the
// tests, and under 60 a triangle, where they were over 500), and the pairs
// found are those that testing every pair finds.
TEST(SelfIntersections, CopiesOfAHubAFloatStepApartCostWhatTheyTouch) {
    std::uint64_t tests[2] = {};
    for (const int size : {0, 1}) {
        const TriangleMesh m = ridgeforge::test::sliver::SteppedFarCone(size == 0 ? 494 : 1994);
        const OrientationCounts before = OrientationTestCounts();
        const std::vector<std::uint32_t> hits = SelfIntersectingTriangles(m, nullptr);
        tests[size] = OrientationTestCounts().tests - before.tests;
        EXPECT_LT(static_cast<double>(tests[size]), 60.0 * static_cast<double>(m.TriangleCount())) << size;
        if (size == 0) {
            EXPECT_EQ(AsPairs(hits), AllMeetingPairs(m));
        }
    }
    EXPECT_LT(static_cast<double>(tests[1]), 6.0 * static_cast<double>(tests[0]));
}
