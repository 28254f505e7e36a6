// The work of telling which closed shells enclose which follows the part's
// size: a small cavity inside a rod of long slivers is decided by a ray or
// two whose crossings are tested against the triangles near it, not by a
// ray from every corner against every sliver whose box along the axes
// holds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "relief/validation/SheetOrientation.h"
#include "relief/validation/internal/ShellNesting.h"
#include "testing/SliverParts.h"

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
    for (const std::uint64_t triangles : {6000u, 24000u}) {
        SCOPED_TRACE(triangles);
        const TriangleMesh rod = ridgeforge::test::MakeSliverRodWithCavities(triangles);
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
