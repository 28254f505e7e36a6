// Open borders met by collapses: a vertex inside the surface that takes in a
// border vertex lies on the border from then on, and every later collapse
// from it across the surface to another border vertex would pinch it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "mesh/simplify/SimplifyMesh.h"

namespace ridgeforge::mesh {
namespace {

// An inner vertex (index 0, off the middle) fanned to a border of seven
// vertices on an uneven convex outline, all flat.
TriangleMesh FlatFan() {
    TriangleMesh m;
    m.vertices.push_back({{0.3f, -0.2f, 0.0f}, {}});
    for (const Vec3f p : {Vec3f{4, 0, 0}, Vec3f{3, 2.5f, 0}, Vec3f{0.5f, 3.5f, 0}, Vec3f{-2.5f, 2.8f, 0},
                          Vec3f{-4, 0.2f, 0}, Vec3f{-2, -3, 0}, Vec3f{1.8f, -3.2f, 0}}) {
        m.vertices.push_back({p, {}});
    }
    for (std::uint32_t i = 1; i <= 7; ++i) m.indices.insert(m.indices.end(), {0, i, i % 7 + 1});
    m.RecomputeBounds();
    return m;
}

// Every edge of the live triangles with at most two triangles, and every
// vertex with one fan (its border edges, if any, exactly two).
bool IsManifoldWithBorders(const TriangleMesh& m) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = m.indices[3 * t + k], b = m.indices[3 * t + (k + 1) % 3];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    std::map<std::uint32_t, int> borderEdgesAt;
    for (const auto& [edge, count] : edges) {
        if (count > 2) return false;
        if (count == 1) {
            ++borderEdgesAt[edge.first];
            ++borderEdgesAt[edge.second];
        }
    }
    for (const auto& [vertex, count] : borderEdgesAt) {
        if (count != 2) return false;
    }
    return true;
}

TEST(SimplifyBorders, AVertexThatTookInABorderVertexIsOnTheBorderForLaterCollapses) {
    TriangleMesh mesh = FlatFan();
    ASSERT_TRUE(IsManifoldWithBorders(mesh));
    MeshSimplifyOptions options;
    options.detailLevel = 0.01f;
    options.bedAxis = -1;
    const SimplifyReport report = SimplifyMesh(mesh, options, {});
    // The first collapse joins the inner vertex to a border vertex and takes
    // two triangles; every edge left joins two border vertices, along the
    // border or across the fan, and none may go.
    EXPECT_EQ(report.collapses, 1u);
    EXPECT_EQ(report.trianglesAfter, 5u);
    EXPECT_EQ(mesh.TriangleCount(), 5u);
    EXPECT_TRUE(IsManifoldWithBorders(mesh));
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) EXPECT_GT(mesh.FaceNormal(t).z, 0.0f) << t;
}

}  // namespace
}  // namespace ridgeforge::mesh
