// How far Simplify Input Mesh says the surface moved: the figure is shown to
// the user and decides whether the result is applied, so it must be the
// exact largest distance both ways, and finding it must not visit a whole
// fan for every point beside the fan's tip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/RayTests.h"
#include "mesh/simplify/SimplifyMesh.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

// As the Simplify Input Mesh command passes them.
const MeshSimplifyOptions kInputMesh{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};

// The largest distance from a corner of `from` to the surface of `to`, each
// worked out against every triangle.
float FarthestCorner(const TriangleMesh& from, const TriangleMesh& to) {
    float farthest = 0.0f;
    for (const Vertex& v : from.vertices) {
        const Vec3d p = ToDouble(v.position);
        double nearest = 1e300;
        for (std::size_t t = 0; t < to.TriangleCount(); ++t) {
            const auto corner = [&](int k) { return ToDouble(to.vertices[to.indices[3 * t + k]].position); };
            nearest = std::min(nearest, LengthSquared(ClosestPointOnTriangle(p, corner(0), corner(1), corner(2)) - p));
        }
        farthest = std::max(farthest, static_cast<float>(std::sqrt(nearest)));
    }
    return farthest;
}

TriangleMesh Moved(TriangleMesh m, const Vec3f& by) {
    for (Vertex& v : m.vertices) v.position = v.position + by;
    m.RecomputeBounds();
    return m;
}

}  // namespace

TEST(SimplifyMovement, LargestMoveIsTheNearestDistanceBothWaysNearTheOriginAndFarOut) {
    const struct {
        const char* name;
        TriangleMesh part;
    } parts[] = {
        {"standing needle prism", ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, 60, {0, 0, 1})},
        {"lying needle prism", ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, 60, {1, 0, 0})},
        {"open cup", ridgeforge::test::MakeOpenCup(48, 6, 10.0f, 15.0f)},
        {"sphere", ridgeforge::test::MakeRingSphereOf(1500, 10.0f)},
    };
    for (const auto& c : parts) {
        for (const Vec3f& at : {Vec3f{0, 0, 0}, Vec3f{1e6f, -1e6f, 0}}) {
            SCOPED_TRACE(std::string(c.name) + (at.x == 0.0f ? " at the origin" : " 1 km out"));
            const TriangleMesh input = Moved(c.part, at);
            TriangleMesh result = input;
            const SimplifyReport report = SimplifyMesh(result, kInputMesh, {});
            ASSERT_TRUE(report.measured);
            ASSERT_LT(report.trianglesAfter, report.trianglesBefore);
            const float expected = std::max(FarthestCorner(input, result), FarthestCorner(result, input));
            // Far out, the cup's corners lie on a coarse float grid, and the
            // collapses of its floor leave every corner where it was.
            if (at.x == 0.0f) {
                EXPECT_GT(expected, 0.0f);
            }
            EXPECT_EQ(report.maxMovedMillimetres, expected);
        }
    }
}

// The prism's long faces are strips of needles; standing, its top rim
// collapses into the corners and each face becomes a fan of needles 100 mm
// long whose tips lie beside every moved rim point. Whole boxes of those
// needles hold those points, and the work grew eightfold and more for each
// fourfold size; it must grow about as the part does.
TEST(SimplifyMovement, MeasuringBesideNeedleFansGrowsAsThePart) {
    for (const Vec3f& axis : {Vec3f{0, 0, 1}, Vec3f{1, 0, 0}}) {
        SCOPED_TRACE(axis.z != 0.0f ? "standing" : "lying");
        std::uint64_t work[2] = {};
        for (int i = 0; i < 2; ++i) {
            // 25,000 and 100,000 triangles.
            TriangleMesh part = ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, i == 0 ? 2083 : 8333, axis);
            const SimplifyReport report = SimplifyMesh(part, kInputMesh, {});
            ASSERT_TRUE(report.measured);
            work[i] = report.measureWork;
        }
        EXPECT_GT(work[0], 0u);
        EXPECT_LE(work[1], 6 * work[0]) << work[0] << " then " << work[1];
    }
}
