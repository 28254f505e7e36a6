// The grid of surface cells against a search of every triangle: the same
// nearest distance and point within any limit up to a side, the lowest
// triangle among equally near ones, the skip predicate honoured, nothing at
// or beyond the limit, and a mesh too large for its entries refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "mesh/RayTests.h"
#include "mesh/Transform.h"
#include "mesh/remesh/SurfaceCells.h"
#include "testing/Shapes.h"
#include "testing/TouchingBodies.h"

namespace ridgeforge::mesh {
namespace {

Vertex Corner(float x, float y, float z) {
    Vertex v;
    v.position = {x, y, z};
    return v;
}

// The nearest point strictly closer than `limit`, the lowest triangle
// winning a tie, by measuring every triangle.
ClosestHit Searched(const TriangleMesh& mesh, const Vec3f& point, const TriangleSkipPredicate& skip, float limit) {
    ClosestHit hit;
    double best = double{limit} * double{limit};
    for (std::uint32_t t = 0; t < mesh.TriangleCount(); ++t) {
        if (skip && skip(t)) continue;
        const Vec3d q = ClosestPointOnTriangle(ToDouble(point), ToDouble(mesh.vertices[mesh.indices[3 * t]].position),
                                               ToDouble(mesh.vertices[mesh.indices[3 * t + 1]].position),
                                               ToDouble(mesh.vertices[mesh.indices[3 * t + 2]].position));
        const double d = LengthSquared(q - ToDouble(point));
        if (d < best) best = d, hit.found = true, hit.point = ToFloat(q), hit.triangle = static_cast<std::int32_t>(t);
    }
    if (hit.found) hit.distance = static_cast<float>(std::sqrt(best));
    return hit;
}

// Crossing rods (long sides at all angles, fans at their ends) and one
// triangle many cells across, about `at`.
TriangleMesh Rods(const Vec3f& at) {
    TriangleMesh m = test::MakeCrossingRods(12, 7);
    TriangleMesh plate;
    plate.vertices = {Corner(-9.0f, -7.0f, 4.5f), Corner(11.0f, -6.0f, 5.5f), Corner(-8.0f, 12.0f, 3.0f)};
    plate.indices = {0, 1, 2};
    test::AppendMesh(m, plate);
    MoveMesh(m, at);
    m.RecomputeBounds();
    return m;
}

TEST(SurfaceCells, FindWhatASearchOfEveryTriangleFindsAtTheOriginAnd1KmOut) {
    for (const Vec3f& at : {Vec3f{0, 0, 0}, Vec3f{1e6f, -1e6f, 1e6f}}) {
        SCOPED_TRACE(at.x == 0.0f ? "at the origin" : "1 km out");
        const TriangleMesh mesh = Rods(at);
        SurfaceCells cells;
        ASSERT_TRUE(cells.Build(mesh, 0.4f, 1u << 24));
        ASSERT_FALSE(cells.Empty());
        EXPECT_EQ(cells.Reach(), 0.4f);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> within(-16.0f, 16.0f);
        std::uniform_int_distribution<std::uint32_t> anyTriangle(0,
                                                                 static_cast<std::uint32_t>(mesh.TriangleCount() - 1));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const TriangleSkipPredicate skipOdd = [](std::uint32_t t) { return t % 2 == 1; };
        int found = 0, compared = 0;
        for (int i = 0; i < 3000; ++i) {
            // Half the points lie near a triangle, where the limits matter.
            Vec3f p{within(random), within(random), within(random)};
            if (i % 2 == 0) {
                const std::uint32_t t = anyTriangle(random);
                const float u = unit(random), v = unit(random) * (1.0f - u);
                const Vec3f a = mesh.vertices[mesh.indices[3 * t]].position - at;
                const Vec3f b = mesh.vertices[mesh.indices[3 * t + 1]].position - at;
                const Vec3f c = mesh.vertices[mesh.indices[3 * t + 2]].position - at;
                p = a + (b - a) * u + (c - a) * v + Vec3f{unit(random), unit(random), unit(random)} * 0.5f;
            }
            p = p + at;
            for (const float limit : {0.05f, 0.2f, 0.4f}) {
                for (const bool skipping : {false, true}) {
                    const TriangleSkipPredicate& skip = skipping ? skipOdd : TriangleSkipPredicate{};
                    const ClosestHit want = Searched(mesh, p, skip, limit);
                    const ClosestHit got = cells.ClosestPoint(mesh, p, skip, limit);
                    ++compared;
                    ASSERT_EQ(got.found, want.found) << i << " limit " << limit;
                    if (!want.found) continue;
                    ++found;
                    ASSERT_EQ(got.distance, want.distance) << i;
                    ASSERT_EQ(got.triangle, want.triangle) << i;
                    ASSERT_EQ(got.point, want.point) << i;
                    if (skipping) {
                        EXPECT_EQ(got.triangle % 2, 0);
                    }
                }
            }
        }
        // Enough of both outcomes to mean something.
        EXPECT_GT(found, compared / 5);
        EXPECT_LT(found, compared - compared / 5);
    }
}

TEST(SurfaceCells, TheLimitIsStrictAndEquallyNearTrianglesGoToTheLowest) {
    // Two triangles in the plane z = 0: a point above their shared edge is
    // as near to both.
    TriangleMesh m;
    m.vertices = {Corner(2, 0, 0), Corner(2, 2, 0), Corner(0, 1, 0), Corner(4, 1, 0)};
    m.indices = {0, 3, 1, 0, 1, 2};
    SurfaceCells cells;
    ASSERT_TRUE(cells.Build(m, 0.5f, 1000));
    const ClosestHit onEdge = cells.ClosestPoint(m, {2.0f, 1.0f, 0.25f}, {}, 0.5f);
    ASSERT_TRUE(onEdge.found);
    EXPECT_EQ(onEdge.triangle, 0);
    EXPECT_EQ(onEdge.distance, 0.25f);
    EXPECT_EQ(onEdge.point, (Vec3f{2.0f, 1.0f, 0.0f}));
    // 0.25 away: not strictly closer than 0.25, but than the next float up.
    EXPECT_FALSE(cells.ClosestPoint(m, {1.0f, 1.0f, 0.25f}, {}, 0.25f).found);
    EXPECT_TRUE(cells.ClosestPoint(m, {1.0f, 1.0f, 0.25f}, {}, std::nextafter(0.25f, 1.0f)).found);
    EXPECT_TRUE(cells.ClosestPoint(m, {1.0f, 1.0f, -0.25f}, {}, 0.2500001f).found);
    // Beyond the corner the corner itself; far beyond the grid nothing.
    const ClosestHit corner = cells.ClosestPoint(m, {4.3f, 1.0f, 0.0f}, {}, 0.5f);
    ASSERT_TRUE(corner.found);
    EXPECT_EQ(corner.point, (Vec3f{4.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(cells.ClosestPoint(m, {40.0f, 1.0f, 0.0f}, {}, 0.5f).found);
    EXPECT_FALSE(cells.ClosestPoint(m, {2.0f, 1.0f, 0.0f}, {}, 0.0f).found);
    // The skip predicate leaves the other of the two.
    const ClosestHit other = cells.ClosestPoint(
        m, {2.0f, 1.0f, 0.25f}, [](std::uint32_t t) { return t == 0; }, 0.5f);
    ASSERT_TRUE(other.found);
    EXPECT_EQ(other.triangle, 1);
}

TEST(SurfaceCells, AMeshOfMoreEntriesThanAllowedOrOfNoNumberIsRefused) {
    // One triangle 100 mm across in cells of 0.5 mm: some 20,000 cells.
    TriangleMesh m;
    m.vertices = {Corner(0, 0, 0), Corner(100, 0, 0), Corner(0, 100, 0)};
    m.indices = {0, 1, 2};
    SurfaceCells cells;
    EXPECT_FALSE(cells.Build(m, 0.5f, 10000));
    EXPECT_TRUE(cells.Empty());
    ASSERT_TRUE(cells.Build(m, 0.5f, 200000));
    EXPECT_GT(cells.Entries(), 20000u);
    EXPECT_LT(cells.Entries(), 200000u);
    m.vertices[1].position.y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(cells.Build(m, 0.5f, 200000));
    EXPECT_TRUE(cells.Empty());
    m.vertices[1].position.y = 0.0f;
    EXPECT_FALSE(cells.Build(m, 0.0f, 200000));
}

}  // namespace
}  // namespace ridgeforge::mesh
