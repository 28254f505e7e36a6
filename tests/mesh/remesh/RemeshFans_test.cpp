// The contour remesh of parts written as fans of slivers, as Process runs it:
// the new vertices are moved onto the part at about the work a sphere of as
// many triangles takes, and onto its own surface, closed, uncrossed and of
// its area and volume, at the origin and 1 km out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mesh/remesh/Remesh.h"
#include "mesh/Transform.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"

namespace ridgeforge::mesh {
namespace {

bool Merged(const RemeshReport& report) {
    return std::any_of(report.stages.begin(), report.stages.end(),
                       [](const StageTime& s) { return s.name == "Merging flat slivers"; });
}

// Whether the point lies on a face of the box from `low` to `low + size`,
// within `reach`.
bool OnBox(const Vec3f& p, const Vec3f& low, const Vec3f& size, float reach) {
    bool on = false;
    for (int i = 0; i < 3; ++i) {
        const float d = p[i] - low[i];
        if (d < -reach || d > size[i] + reach) return false;
        on = on || std::abs(d) <= reach || std::abs(d - size[i]) <= reach;
    }
    return on;
}

double VolumeAbout(TriangleMesh m, const Vec3f& at) {
    MoveMesh(m, Vec3f{-at.x, -at.y, -at.z});
    return m.SignedVolume();
}

TEST(RemeshFans, AConeOfOneFanEachSideIsProjectedAtAboutASpheresWork) {
    // 25,000 slivers, 12,500 each side, 0.005 mm wide at the rim, under the
    // default cell of 0.2 mm. Area pi r^2 + pi r s = 100 pi + 260 pi = 1,130.97
    // mm^2 (slant s = 26 mm), volume pi r^2 h / 3 = 800 pi = 2,513.27 mm^3.
    TriangleMesh sphere = test::MakeRingSphereOf(25000, 10.0f);
    const RemeshReport round = Remesh(sphere, RemeshSettings{}, {});
    ASSERT_TRUE(round.failure.empty()) << round.failure;
    EXPECT_FALSE(Merged(round));

    const TriangleMesh part = test::MakeCone(10.0f, 24.0f, 12500, 1);
    ASSERT_EQ(part.TriangleCount(), 25000u);
    TriangleMesh cone = part;
    const RemeshReport report = Remesh(cone, RemeshSettings{}, {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(Merged(report));
    // Each new vertex over the fans fell within the boxes of some hundreds of
    // slivers, twelve times the sphere's work; merged, three times.
    EXPECT_LT(report.projectionWork, 4 * round.projectionWork);
    EXPECT_GT(report.trianglesAfter, 60000u);
    EXPECT_LT(report.trianglesAfter, 100000u);

    EXPECT_TRUE(test::IsClosedOrientedManifold(cone));
    // The contour rounds the tip and the rim within a cell: about a square
    // millimetre of area and half a cubic millimetre of volume.
    EXPECT_NEAR(cone.SurfaceArea(), 1130.97, 1.5);
    EXPECT_NEAR(cone.SignedVolume(), 2513.27, 1.0);
    EXPECT_LT(report.deviationMillimetres, 0.2f);
    const test::SelfIntersectionCount c = test::CountSelfIntersections(cone);
    EXPECT_EQ(c.intersectingPairs, 0u);
    EXPECT_EQ(c.foldedEdges, 0u);
}

TEST(RemeshFans, TheHubFannedBoxIsProjectedOntoItsFacesAtTheOriginAnd1KmOut) {
    // 30 x 15 x 10 mm: area 1,800 mm^2, volume 4,500 mm^3; 24,996 slivers,
    // three fans from one corner, open along T-junctions, which the contour
    // closes.
    TriangleMesh sphere = test::MakeRingSphereOf(25000, 10.0f);
    const RemeshReport round = Remesh(sphere, RemeshSettings{}, {});
    ASSERT_TRUE(round.failure.empty()) << round.failure;
    const Vec3f size{30, 15, 10};
    for (const Vec3f& at : {Vec3f{0, 0, 0}, Vec3f{1e6f, -1e6f, 1e6f}}) {
        SCOPED_TRACE(at.x == 0.0f ? "at the origin" : "1 km out");
        TriangleMesh box = test::MakeHubFannedBox(2083);
        MoveMesh(box, at);
        const RemeshReport report = Remesh(box, RemeshSettings{}, {});
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_TRUE(Merged(report));
        EXPECT_LT(report.projectionWork, 2 * round.projectionWork);

        EXPECT_TRUE(test::IsClosedOrientedManifold(box));
        int off = 0;
        for (const Vertex& v : box.vertices) off += OnBox(v.position, at, size, 1e-3f) ? 0 : 1;
        EXPECT_EQ(off, 0);
        EXPECT_LE(report.deviationMillimetres, 1e-3f);
        EXPECT_NEAR(box.SurfaceArea(), 1800.0, 0.05);
        EXPECT_NEAR(VolumeAbout(box, at), 4500.0, 0.05);
        const test::SelfIntersectionCount c = test::CountSelfIntersections(box);
        EXPECT_EQ(c.intersectingPairs, 0u);
        EXPECT_EQ(c.foldedEdges, 0u);
    }

    // A stop asked as the merging starts leaves the box as it was.
    const TriangleMesh part = test::MakeHubFannedBox(2083);
    TriangleMesh stopped = part;
    std::vector<std::string> asked;
    const ProgressCallback stopAtMerging = [&asked](const std::string& stage, float) {
        asked.push_back(stage);
        return stage != "Merging flat slivers";
    };
    const RemeshReport halted = Remesh(stopped, RemeshSettings{}, stopAtMerging);
    EXPECT_TRUE(halted.cancelled);
    EXPECT_TRUE(halted.failure.empty());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Merging flat slivers");
    EXPECT_EQ(stopped.indices, part.indices);
    ASSERT_EQ(stopped.vertices.size(), part.vertices.size());
    for (std::size_t v = 0; v < part.vertices.size(); ++v) {
        ASSERT_EQ(stopped.vertices[v].position, part.vertices[v].position) << v;
    }
}

}  // namespace
}  // namespace ridgeforge::mesh
