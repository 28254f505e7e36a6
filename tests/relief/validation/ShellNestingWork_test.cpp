// The work of telling which closed shells enclose which follows the part's
// size: a small cavity inside a rod of long slivers is decided by a ray or
// two whose crossings are tested against the triangles near it, not by a
// ray from every corner against every sliver whose box along the axes
// holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "relief/validation/SheetOrientation.h"
#include "relief/validation/internal/ShellNesting.h"
#include "testing/Shapes.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

struct Nesting {
    std::vector<std::uint32_t> depthOfTriangle;
    NestingWork work;
};

Nesting Nest(const TriangleMesh& m) {
    const SheetOrientation sheets = OrientSheets(m);
    Nesting n;
    const std::vector<std::uint32_t> depth =
        NestingDepths(m, sheets.sheetOfTriangle, sheets.enclosingSheets, nullptr, &n.work);
    for (const std::uint32_t s : sheets.sheetOfTriangle) n.depthOfTriangle.push_back(depth[s]);
    return n;
}

}  // namespace

TEST(ShellNestingWork, FollowsThePartsSize) {
    // The rod's triangles come first, 12 a segment (T / 24 segments), then
    // T / 216 rows of nine 0.2 mm cavities, 12 triangles each, all inside.
    // Each cavity is one ray from one corner (a few more when a ray is
    // unclear), tested against the few slivers it passes near, whatever the
    // rod's size; asking all eight corners against all slivers is 8 rays a
    // cavity and half the rod a ray.
    // The smaller is also tried a kilometre out, where the same holds.
    for (const std::uint64_t triangles : {6000u, 24000u}) {
        for (const float out : {0.0f, 1000.0f}) {
            if (out > 0.0f && triangles > 6000u) continue;
            SCOPED_TRACE(testing::Message() << triangles << " out " << out);
            TriangleMesh rod = ridgeforge::test::MakeSliverRodWithCavities(triangles);
            for (Vertex& v : rod.vertices) v.position = v.position + Vec3f{out, -out, out};
            rod.RecomputeBounds();
            const std::size_t rodTriangles = triangles / 24 * 12, cavities = triangles / 216 * 9;
            ASSERT_EQ(rod.TriangleCount(), rodTriangles + 12 * cavities);
            const Nesting n = Nest(rod);
            for (std::size_t t = 0; t < rod.TriangleCount(); ++t) {
                ASSERT_EQ(n.depthOfTriangle[t], t < rodTriangles ? 0u : 1u) << t;
            }
            EXPECT_GE(n.work.rays, cavities);
            EXPECT_LE(n.work.rays, 3 * cavities / 2);
            EXPECT_LE(n.work.trianglesTested, 64 * n.work.rays);
            EXPECT_LE(n.work.boxesTested, 512 * cavities);
        }
    }
}

TEST(ShellNestingWork, ABodyCrossingTheRodEnclosesAndIsEnclosedByNothing) {
    // An 8 mm cube about the rod's axis at 30 mm along it: its lowest corner
    // lies on the axis inside the rod, but corners such as (4, -4, 0) from
    // its centre lie 5.7 mm from the axis, beyond the rod's 3.5 mm corners.
    // Its box lies within the rod's; the cavities stay one deep.
    TriangleMesh part = ridgeforge::test::MakeSliverRodWithCavities(6000);
    const std::size_t rodTriangles = part.TriangleCount() - 12 * (6000 / 216 * 9);
    const std::size_t before = part.TriangleCount();
    const float centre = 30.0f / std::sqrt(3.0f);
    ridgeforge::test::sliver::AddCube(part, {centre, centre, centre}, 8.0f, false);
    part = ridgeforge::test::sliver::Done(part);
    const Nesting n = Nest(part);
    for (std::size_t t = 0; t < part.TriangleCount(); ++t) {
        const bool cavity = t >= rodTriangles && t < before;
        ASSERT_EQ(n.depthOfTriangle[t], cavity ? 1u : 0u) << t;
    }
}

TEST(ShellNestingWork, ACavityClearOfItsBodyIsDecidedByOneRay) {
    // A sphere of 20 mm holding one of 18 mm, each of 4 x 50 x 49 = 9,800
    // triangles: the cavity's first corner is inside, and no box of its
    // triangles meets one of the body's, so no other corner is asked. Asking
    // every corner casts a ray from each of its 4,902.
    const TriangleMesh hollow = ridgeforge::test::MakeHollowSphere(20.0f, 2.0f, 50);
    ASSERT_EQ(hollow.TriangleCount(), 2u * 9800u);
    const Nesting n = Nest(hollow);
    for (std::size_t t = 0; t < hollow.TriangleCount(); ++t) ASSERT_EQ(n.depthOfTriangle[t], t < 9800 ? 0u : 1u) << t;
    EXPECT_GE(n.work.rays, 1u);
    EXPECT_LE(n.work.rays, 3u);
    EXPECT_LE(n.work.boxesTested, 32u * 9800u);

    // A box from inside the sphere of 10 mm out past its surface, its first
    // corner (-1, -1, -1) inside, its box within the sphere's: it crosses the
    // sphere, so its far corner (9, 9, 9), 15.6 mm from the centre, is asked
    // and found outside. A box whose corners lie 9.5 mm out is inside,
    // though the boxes of its triangles meet the sphere's.
    for (const float reach : {9.0f, 5.5f}) {
        SCOPED_TRACE(reach);
        const bool crosses = reach > 6.0f;
        TriangleMesh part = ridgeforge::test::MakeRingSphere(10.0f, 12);
        const std::size_t sphere = part.TriangleCount();
        ASSERT_GT(sphere, 64u);  // searched through a tree
        const float from = crosses ? -1.0f : -reach;
        TriangleMesh box = ridgeforge::test::MakeBox({from, from, from}, {reach, reach, reach});
        for (std::size_t t = 0; t < box.TriangleCount(); ++t) std::swap(box.indices[3 * t + 1], box.indices[3 * t + 2]);
        ridgeforge::test::AppendMesh(part, box);
        part.RecomputeBounds();
        const Nesting m = Nest(part);
        for (std::size_t t = 0; t < part.TriangleCount(); ++t) {
            ASSERT_EQ(m.depthOfTriangle[t], t >= sphere && !crosses ? 1u : 0u) << t;
        }
        EXPECT_GE(m.work.rays, crosses ? 2u : 8u);
    }
}
