// The contour remesh of rods crossing at all angles beside a far speck, at
// two sizes four times apart: their long sides defeat the boxes of the
// search tree, so the projection counts its work, which must follow the
// surface each vertex meets, near a sphere's of as many triangles, and not
// the rods' number; the result is the same surface either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "mesh/Transform.h"
#include "mesh/remesh/Remesh.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

namespace ridgeforge::mesh {
namespace {

bool Merged(const RemeshReport& report) {
    return std::any_of(report.stages.begin(), report.stages.end(),
                       [](const StageTime& s) { return s.name == "Merging flat slivers"; });
}

TEST(RemeshCrossingRods, TheProjectionsWorkFollowsTheSurfaceAtTwoSizesAndAt1KmOut) {
    RemeshSettings settings;
    settings.targetEdgeMillimetres = 0.3f;
    std::uint64_t work[2] = {0, 0};
    for (int size = 0; size < 2; ++size) {
        const std::uint32_t rods = size == 0 ? 31 : 124;
        SCOPED_TRACE(rods);
        TriangleMesh part = test::MakeCrossingRodsWithSpeck(rods);
        TriangleMesh sphere = test::MakeRingSphereOf(part.TriangleCount(), 20.0f);
        const RemeshReport round = Remesh(sphere, settings, {});
        ASSERT_TRUE(round.failure.empty()) << round.failure;
        const RemeshReport report = Remesh(part, settings, {});
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_TRUE(Merged(report));
        work[size] = report.projectionWork;
        // Each vertex fell within the boxes of about a thousand long sides,
        // most buried in other rods, 70 times the sphere's work at the
        // larger size; read from the cells near it, a few times.
        EXPECT_LT(report.projectionWork, 5 * round.projectionWork);
        EXPECT_LT(report.projectionWork, 150 * report.verticesAfter);
        // Every rod stays, the speck too; the contour joins the rods
        // where they cross, and the vertices lie on them within a cell.
        EXPECT_EQ(report.bodiesBefore, rods + 1u);
        EXPECT_EQ(report.strayBodiesRemoved, 0u);
        EXPECT_LT(report.deviationMillimetres, 0.3f);

        if (size == 1) {
            // 1 km out the same rods are remeshed at about the same work.
            TriangleMesh far = test::MakeCrossingRodsWithSpeck(rods);
            MoveMesh(far, Vec3f{1e6f, -1e6f, 1e6f});
            const RemeshReport out = Remesh(far, settings, {});
            ASSERT_TRUE(out.failure.empty()) << out.failure;
            EXPECT_LT(out.projectionWork, 2 * report.projectionWork);
            EXPECT_LT(out.projectionWork, 150 * out.verticesAfter);
        }
    }
    // Four times the rods, all crossing at one place, give about twice the
    // new surface: the work grows with it, not as the rods' pairs.
    EXPECT_LT(work[1], 6 * work[0]);
}

}  // namespace
}  // namespace ridgeforge::mesh
