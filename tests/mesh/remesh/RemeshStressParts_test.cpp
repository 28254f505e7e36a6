// Both remeshers on generated parts that stress them: no self-intersection or
// fold that the part did not have, and sharp edges kept by the contour remesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/remesh/Remesh.h"
#include "mesh/TestShapes.h"
#include "tests/support/SelfIntersections.h"
#include "testing/ReliefStressParts.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::CountSelfIntersections;
using ridgeforge::test::CountWithinBodies;
using ridgeforge::test::IsClosedOrientedManifold;
using ridgeforge::test::MakeStressParts;
using ridgeforge::test::SelfIntersectionCount;
using ridgeforge::test::Tilted;

namespace {

float PartSize(const TriangleMesh& m) {
    return std::max({m.boundsMax.x - m.boundsMin.x, m.boundsMax.y - m.boundsMin.y, m.boundsMax.z - m.boundsMin.z});
}

}  // namespace

TEST(SelfIntersections, CountsCrossingsTouchesAndFoldsButNotNeighbours) {
    // Two triangles crossing, one touching at a point inside, one far away.
    TriangleMesh m;
    for (const Vec3f p : {Vec3f{0, 0, 0}, Vec3f{4, 0, 0}, Vec3f{0, 4, 0},        // 0-2 flat
                          Vec3f{1, 1, -1}, Vec3f{1, 1, 1}, Vec3f{3, 3, 1},       // 3-5 crosses it
                          Vec3f{1, 0.5f, 0}, Vec3f{1, 0.5f, 2}, Vec3f{2, 2, 2},  // 6-8 touches it
                          Vec3f{10, 10, 10}, Vec3f{11, 10, 10}, Vec3f{10, 11, 10}}) {
        m.vertices.push_back({p, {}});
    }
    m.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    m.RecomputeBounds();
    // The flat one is crossed by the second and touched by the third; the
    // third only reaches the second's plane outside it.
    EXPECT_EQ(CountSelfIntersections(m).intersectingPairs, 2u);

    // A closed cube has none; folding one corner through the opposite face makes some.
    TriangleMesh cube = MakeTestCube(2.0f);
    const SelfIntersectionCount clean = CountSelfIntersections(cube);
    EXPECT_EQ(clean.intersectingPairs, 0u);
    EXPECT_EQ(clean.foldedEdges, 0u);
    cube.vertices[0].position = cube.vertices[7].position * 1.5f;
    const SelfIntersectionCount broken = CountSelfIntersections(cube);
    EXPECT_GT(broken.intersectingPairs + broken.foldedEdges, 0u);

    // Two triangles on one edge, the second folded flat onto the first.
    TriangleMesh fold;
    for (const Vec3f p : {Vec3f{0, 0, 0}, Vec3f{2, 0, 0}, Vec3f{1, 2, 0}, Vec3f{1, -1, 0}})
        fold.vertices.push_back({p, {}});
    fold.indices = {0, 1, 2, 1, 0, 3};
    fold.RecomputeBounds();
    EXPECT_EQ(CountSelfIntersections(fold).foldedEdges, 0u);  // opposite sides: a flat sheet
    fold.vertices[3].position = {1, 1, 0};
    EXPECT_EQ(CountSelfIntersections(fold).foldedEdges, 1u);
    EXPECT_EQ(CountSelfIntersections(fold).intersectingPairs, 1u);  // and the two overlap beyond their edge
}

TEST(RemeshStressParts, PartsAreClosedAndCleanToStartWith) {
    for (const auto& part : MakeStressParts()) {
        SCOPED_TRACE(part.name);
        EXPECT_TRUE(IsClosedOrientedManifold(part.mesh));
        const SelfIntersectionCount c = CountWithinBodies(part.mesh);
        EXPECT_EQ(c.intersectingPairs, 0u);
        EXPECT_EQ(c.foldedEdges, 0u);
    }
}

// Midpoints of the edges whose two triangles meet at more than 60 degrees.
std::vector<Vec3f> SharpEdgeMidpoints(const TriangleMesh& m) {
    std::map<std::uint64_t, std::vector<std::size_t>> edges;
    for (std::size_t t = 0; t < m.indices.size() / 3; ++t) {
        for (int k = 0; k < 3; ++k) edges[EdgeKey(m.indices[3 * t + k], m.indices[3 * t + (k + 1) % 3])].push_back(t);
    }
    std::vector<Vec3f> out;
    for (const auto& [key, tris] : edges) {
        if (tris.size() == 2 && Dot(m.FaceNormal(tris[0]), m.FaceNormal(tris[1])) < 0.5f) {
            out.push_back((m.vertices[key >> 32].position + m.vertices[key & 0xFFFFFFFFu].position) * 0.5f);
        }
    }
    return out;
}

// Share of the points within `reach` of the surface.
double ShareWithin(const std::vector<Vec3f>& points, const TriangleMesh& surface, float reach) {
    AabbTree tree;
    tree.Build(surface);
    std::size_t near = 0;
    for (const Vec3f& p : points) near += tree.ClosestPoint(surface, p, nullptr, 0, {}, 3e38f).distance <= reach;
    return points.empty() ? 1.0 : static_cast<double>(near) / static_cast<double>(points.size());
}

// The remeshers' stress parts, then those of the relief, then the sharper ones.
std::vector<ridgeforge::test::StressPart> AllStressParts() {
    std::vector<ridgeforge::test::StressPart> parts = MakeStressParts();
    for (auto* more : {&ridgeforge::test::MakeReliefStressParts, &ridgeforge::test::MakeSharpStressParts}) {
        for (ridgeforge::test::StressPart& part : more()) parts.push_back(std::move(part));
    }
    return parts;
}
const int kRemeshersOwnParts = static_cast<int>(MakeStressParts().size());
const int kAllParts = static_cast<int>(AllStressParts().size());

// One part by one method at a coarse, a fine and a finer size (a fiftieth, a
// hundred-and-twentieth and a hundred-and-fiftieth of the part's size), as it
// stands and turned on the grid.
class RemeshStressPart : public testing::TestWithParam<std::tuple<int, std::int32_t, bool>> {};

TEST_P(RemeshStressPart, AddsNoSelfIntersectionOrFold) {
    const auto [index, method, tilted] = GetParam();
    const ridgeforge::test::StressPart part = std::move(AllStressParts()[static_cast<std::size_t>(index)]);
    const TriangleMesh input = tilted ? Tilted(part.mesh) : part.mesh;
    const std::vector<Vec3f> sharp = SharpEdgeMidpoints(input);
    // The sizes the remeshers were first checked at on their own parts
    // turned, and a hundred-and-fiftieth everywhere.
    const std::vector<int> sizes =
        tilted && index < kRemeshersOwnParts ? std::vector<int>{50, 120, 150} : std::vector<int>{50, 150};
    for (const int parts : sizes) {
        SCOPED_TRACE(part.name + " at 1/" + std::to_string(parts));
        TriangleMesh mesh = input;
        RemeshSettings settings;
        settings.method = method;
        settings.targetEdgeMillimetres = PartSize(input) / static_cast<float>(parts);
        const RemeshReport report = Remesh(mesh, settings, {});
        ASSERT_FALSE(report.cancelled);
        EXPECT_TRUE(IsClosedOrientedManifold(mesh));
        if (method == kRemeshIsotropic) {
            // Overlapping shells stay apart here: only crossings within one body count.
            const SelfIntersectionCount c = CountWithinBodies(mesh);
            EXPECT_EQ(c.intersectingPairs, 0u);
            EXPECT_EQ(c.foldedEdges, 0u);
            continue;
        }
        // A wall thinner than a cell (the hollow box's 0.6 mm walls at its
        // 0.75 mm cell) may come out holed or pinched where no grid node
        // falls inside it, but not crossing itself.
        const SelfIntersectionCount c = CountSelfIntersections(mesh);
        EXPECT_EQ(c.intersectingPairs, 0u);
        EXPECT_EQ(c.foldedEdges, 0u);
        // Sharp edges stay sharp: with sharpness 0 (rounded edges) hardly any
        // edge midpoint lies this near the result, at the default most do.
        if (tilted && index < kRemeshersOwnParts) {
            EXPECT_GE(ShareWithin(sharp, mesh, 0.1f * report.cellMillimetres), 0.45);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, RemeshStressPart,
                         testing::Combine(testing::Range(0, kAllParts),
                                          testing::Values(kRemeshIsotropic, kRemeshContour), testing::Bool()));

TEST(RemeshStressParts, ThreadsRemeshedIsotropicallyGetNoFoldOrCrossing) {
    // Where a flip or a collapse turned two neighbours on a thread's flank
    // each within its own limit but against each other, they ended folded
    // and cut through the next turn (the rod at a fortieth of its size).
    for (const auto& [name, input] :
         {std::pair{"threaded rod", ridgeforge::test::MakeThreadedRod()},
          std::pair{"fine thread", ridgeforge::test::MakeThread(2.0f, 0.35f, 0.6f, 12.0f, 48, 161)}}) {
        for (const int parts : {40, 65, 90}) {
            SCOPED_TRACE(std::string(name) + " at 1/" + std::to_string(parts));
            TriangleMesh mesh = input;
            RemeshSettings settings;
            settings.method = kRemeshIsotropic;
            settings.targetEdgeMillimetres = PartSize(input) / static_cast<float>(parts);
            Remesh(mesh, settings, {});
            EXPECT_TRUE(IsClosedOrientedManifold(mesh));
            const SelfIntersectionCount c = CountSelfIntersections(mesh);
            EXPECT_EQ(c.intersectingPairs, 0u);
            EXPECT_EQ(c.foldedEdges, 0u);
        }
    }
}

TEST(RemeshStressParts, UntiltedThreadRemeshedByContourGetsNoFold) {
    // Square on the grid, the thread's flanks meet the cells at the angles
    // where two projected neighbours, each turned within the projection's
    // limit, folded against each other along their shared edge.
    const TriangleMesh input = ridgeforge::test::MakeThreadedRod();
    for (const int parts : {40, 65, 90}) {
        SCOPED_TRACE("threaded rod at 1/" + std::to_string(parts));
        TriangleMesh mesh = input;
        RemeshSettings settings;
        settings.method = kRemeshContour;
        settings.targetEdgeMillimetres = PartSize(input) / static_cast<float>(parts);
        const RemeshReport report = Remesh(mesh, settings, {});
        ASSERT_FALSE(report.cancelled);
        EXPECT_TRUE(IsClosedOrientedManifold(mesh));
        const SelfIntersectionCount c = CountSelfIntersections(mesh);
        EXPECT_EQ(c.intersectingPairs, 0u);
        EXPECT_EQ(c.foldedEdges, 0u);
    }
}
