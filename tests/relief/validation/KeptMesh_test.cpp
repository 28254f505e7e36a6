// A kept mesh answers for the very mesh it holds and nothing else: in place
// (numbering included, normals and bounds when kept) or up to a renumbering
// of the vertices (corners, positions and their sharing only).
#include "relief/validation/KeptMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ridgeforge::mesh {
namespace {

// A quad of two triangles sharing the edge 0-2, with an unused fifth vertex.
TriangleMesh Quad() {
    TriangleMesh m;
    m.vertices = {{{0, 0, 0}, {0, 0, 1}},
                  {{1, 0, 0}, {0, 0, 1}},
                  {{1, 1, 0}, {0, 0, 1}},
                  {{0, 1, 0}, {0, 0, 1}},
                  {{5, 5, 5}, {0, 0, 1}}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.RecomputeBounds();
    return m;
}

float Up(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }

TEST(KeptMesh, InPlaceEveryKeptBitCounts) {
    const TriangleMesh quad = Quad();
    const KeptMesh plain(quad);
    const KeptMesh withNormals(quad, KeptMesh::kNormals);
    const KeptMesh withBounds(quad, KeptMesh::kBounds);
    for (const KeptMesh* kept : {&plain, &withNormals, &withBounds}) EXPECT_TRUE(kept->SameAs(quad));
    EXPECT_FALSE(KeptMesh().SameAs(quad));

    TriangleMesh moved = quad;
    moved.vertices[3].position.y = Up(1.0f);  // a float step
    TriangleMesh signedZero = quad;
    signedZero.vertices[0].position.x = -0.0f;
    TriangleMesh renumbered = quad;
    renumbered.indices = {0, 1, 2, 2, 3, 0};  // the same triangles, corners turned
    TriangleMesh unusedGone = quad;
    unusedGone.vertices.pop_back();
    for (const TriangleMesh* other : {&moved, &signedZero, &renumbered, &unusedGone}) {
        for (const KeptMesh* kept : {&plain, &withNormals, &withBounds}) EXPECT_FALSE(kept->SameAs(*other));
    }

    // Normals and bounds only where kept.
    TriangleMesh turned = quad;
    turned.vertices[1].normal.z = -1.0f;
    EXPECT_TRUE(plain.SameAs(turned));
    EXPECT_FALSE(withNormals.SameAs(turned));
    EXPECT_TRUE(withBounds.SameAs(turned));
    TriangleMesh stale = quad;
    stale.boundsValid = false;
    EXPECT_TRUE(plain.SameAs(stale));
    EXPECT_TRUE(withNormals.SameAs(stale));
    EXPECT_FALSE(withBounds.SameAs(stale));
    stale = quad;
    stale.boundsMax.x = Up(stale.boundsMax.x);
    EXPECT_FALSE(withBounds.SameAs(stale));

    // The same NaN is the same bits.
    TriangleMesh nan = quad;
    nan.vertices[4].position.z = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(KeptMesh(nan).SameAs(nan));
    EXPECT_FALSE(KeptMesh(nan).SameAs(quad));

    // Keeping again replaces what was kept, extras included.
    KeptMesh again(quad, KeptMesh::kNormals | KeptMesh::kBounds);
    again.Keep(moved);
    EXPECT_TRUE(again.SameAs(moved));
    EXPECT_FALSE(again.SameAs(quad));
    TriangleMesh movedTurned = moved;
    movedTurned.vertices[1].normal.z = -1.0f;
    movedTurned.boundsValid = false;
    EXPECT_TRUE(again.SameAs(movedTurned));
}

TEST(KeptMesh, UpToRenumberingOnlyCornersPositionsAndSharingCount) {
    const TriangleMesh quad = Quad();
    const KeptMesh kept(quad, KeptMesh::kNormals | KeptMesh::kBounds);
    EXPECT_TRUE(kept.SameUpToRenumbering(quad));

    // The vertices in another order, the unused one dropped, normals and
    // bounds changed: the same to a search of corners and positions.
    TriangleMesh renumbered;
    renumbered.vertices = {quad.vertices[2], quad.vertices[0], quad.vertices[3], quad.vertices[1]};
    renumbered.vertices[0].normal = {1, 0, 0};
    renumbered.indices = {1, 3, 0, 1, 0, 2};
    EXPECT_TRUE(kept.SameUpToRenumbering(renumbered));
    EXPECT_FALSE(kept.SameAs(renumbered));

    // Corner 0-2 of the second triangle as copies of their own: the same
    // positions, but the triangles no longer share the edge.
    TriangleMesh unshared = quad;
    unshared.vertices.push_back(quad.vertices[0]);
    unshared.vertices.push_back(quad.vertices[2]);
    unshared.indices = {0, 1, 2, 5, 6, 3};
    EXPECT_FALSE(kept.SameUpToRenumbering(unshared));
    // And the other way: two kept vertices met as one.
    EXPECT_FALSE(KeptMesh(unshared).SameUpToRenumbering(quad));

    // Corners in another order within a triangle are another mesh.
    TriangleMesh turned = quad;
    turned.indices = {1, 2, 0, 0, 2, 3};
    EXPECT_FALSE(kept.SameUpToRenumbering(turned));

    TriangleMesh moved = renumbered;
    moved.vertices[3].position.x = Up(1.0f);
    EXPECT_FALSE(kept.SameUpToRenumbering(moved));

    TriangleMesh fewer = quad;
    fewer.indices.resize(3);
    EXPECT_FALSE(kept.SameUpToRenumbering(fewer));

    // A mesh that breaks the validity rule is nobody's equal, nor is a
    // kept one.
    TriangleMesh broken = quad;
    broken.indices[5] = 9;
    EXPECT_FALSE(kept.SameUpToRenumbering(broken));
    EXPECT_FALSE(KeptMesh(broken).SameUpToRenumbering(quad));
    EXPECT_FALSE(KeptMesh().SameUpToRenumbering(quad));
}

}  // namespace
}  // namespace ridgeforge::mesh
