#include "relief/repair/NonManifoldEdges.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "mesh/FloatSpacing.h"
#include "mesh/Weld.h"
#include "mesh/MeshMeasures.h"
#include "testing/Shapes.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::AppendMesh;
using ridgeforge::test::IsClosedOrientedManifold;
using ridgeforge::test::MakeBox;

namespace {

// Two boxes of edge `size` that touch along one vertical edge, welded so the
// edge's two corners are shared: 4 triangles on that edge.
TriangleMesh BoxesSharingAnEdge(float size, float offset = 0.0f) {
    TriangleMesh m = MakeBox({offset, offset, offset}, {offset + size, offset + size, offset + size});
    AppendMesh(m,
               MakeBox({offset + size, offset + size, offset}, {offset + 2 * size, offset + 2 * size, offset + size}));
    WeldExactVertices(m);
    m.RecomputeBounds();
    return m;
}

// The smallest distance from p to any of the points.
double Nearest(const Vec3f& p, const std::vector<Vec3f>& points) {
    double best = 1e30;
    for (const Vec3f& q : points) best = std::min(best, static_cast<double>(Length(ToDouble(p) - ToDouble(q))));
    return best;
}

}  // namespace

TEST(NonManifoldEdges, FacesWrittenInBothWindingsAreKeptOnceOrDroppedAsTheirNeighboursAsk) {
    TriangleMesh m;
    for (const Vec3f p :
         {Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{0, 1, 0}, Vec3f{5, 5, 5}, Vec3f{6, 5, 5}, Vec3f{5, 6, 5}}) {
        m.vertices.push_back({p, {}});
    }
    // 0-1-2 one way, its reverse (rotated), the same way again; 3-4-5 twice
    // the same way. No neighbour asks anything of the lone face: it stays
    // once, as its first triangle is wound.
    m.indices = {0, 1, 2, 1, 0, 2, 2, 0, 1, 3, 4, 5, 4, 5, 3};
    const DoubleSkinReport lone = RemoveDoubleSkinnedPairs(m);
    EXPECT_EQ(lone.facesKeptOnce, 1u);
    EXPECT_EQ(lone.copiesRemoved, 2u);
    EXPECT_EQ(lone.pairsRemoved, 0u);
    ASSERT_EQ(m.TriangleCount(), 3u);
    EXPECT_EQ(m.vertices.size(), 6u);
    // One 0-1-2 triangle stays, in the original winding; both 3-4-5 stay in their order.
    std::vector<std::uint32_t> first(m.indices.begin(), m.indices.begin() + 3);
    std::rotate(first.begin(), std::min_element(first.begin(), first.end()), first.end());
    EXPECT_EQ(first, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin() + 3, m.indices.end()),
              (std::vector<std::uint32_t>{3, 4, 5, 4, 5, 3}));

    TriangleMesh same = m;
    const std::vector<std::uint32_t> before = same.indices;
    EXPECT_EQ(RemoveDoubleSkinnedPairs(same).TrianglesRemoved(), 0u);
    EXPECT_EQ(same.indices, before);

    // One face of a closed box written again turned, before or after the
    // box: each of its edges has one other face, so it stays, wound as the
    // box closes, and the box is whole with all 12 triangles.
    for (const bool copyFirst : {false, true}) {
        TriangleMesh box = MakeBox({0, 0, 0}, {1, 1, 1});
        const std::vector<std::uint32_t> whole = box.indices;
        const std::vector<std::uint32_t> turned{box.indices[0], box.indices[2], box.indices[1]};
        box.indices.insert(copyFirst ? box.indices.begin() : box.indices.end(), turned.begin(), turned.end());
        EXPECT_EQ(CountNonManifoldEdges(box), 3u);
        const DoubleSkinReport once = RemoveDoubleSkinnedPairs(box);
        EXPECT_EQ(once.facesKeptOnce, 1u);
        EXPECT_EQ(once.copiesRemoved, 1u);
        EXPECT_EQ(once.pairsRemoved, 0u);
        EXPECT_EQ(box.indices, whole);
    }

    // Two boxes 3 x 4 x 5 mirrored about x = 3 share the face there, written
    // once by each, turned: a wall between two bodies. Each of its rim edges
    // has two other faces, so both windings go: one box 6 x 4 x 5 of 20 triangles.
    TriangleMesh pair = MakeBox({0, 0, 0}, {3, 4, 5});
    TriangleMesh mirrored = pair;
    for (Vertex& v : mirrored.vertices) v.position.x = 6.0f - v.position.x;
    for (std::size_t t = 0; t < mirrored.TriangleCount(); ++t)
        std::swap(mirrored.indices[3 * t + 1], mirrored.indices[3 * t + 2]);
    AppendMesh(pair, mirrored);
    WeldExactVertices(pair);
    const DoubleSkinReport wall = RemoveDoubleSkinnedPairs(pair);
    EXPECT_EQ(wall.pairsRemoved, 2u);
    EXPECT_EQ(wall.facesKeptOnce, 0u);
    EXPECT_EQ(wall.copiesRemoved, 0u);
    EXPECT_EQ(pair.TriangleCount(), 20u);
    EXPECT_TRUE(IsClosedOrientedManifold(pair));
    double volume = 0.0;
    for (std::size_t t = 0; t < pair.TriangleCount(); ++t) {
        const Vec3d a = ToDouble(pair.vertices[pair.indices[3 * t]].position);
        volume += Dot(a, Cross(ToDouble(pair.vertices[pair.indices[3 * t + 1]].position),
                               ToDouble(pair.vertices[pair.indices[3 * t + 2]].position)));
    }
    EXPECT_NEAR(volume / 6.0, 120.0, 1e-9);
}

TEST(NonManifoldEdges, TwoBoxesSharingAnEdgeEachGetTheirOwnCorners) {
    TriangleMesh m = BoxesSharingAnEdge(1.0f);
    ASSERT_EQ(m.vertices.size(), 14u);
    EXPECT_EQ(CountNonManifoldEdges(m), 1u);
    const std::vector<Vec3f> shared = {{1, 1, 0}, {1, 1, 1}};
    EXPECT_EQ(SplitNonManifoldEdges(m), 2u);
    EXPECT_EQ(m.vertices.size(), 16u);
    EXPECT_EQ(CountNonManifoldEdges(m), 0u);
    EXPECT_TRUE(IsClosedOrientedManifold(m));
    EXPECT_EQ(CountBodies(m), 2u);
    for (std::size_t v = 14; v < 16; ++v) {
        const double d = Nearest(m.vertices[v].position, shared);
        EXPECT_GT(d, 0.0);
        EXPECT_LE(d, 0.002 + 1e-7);
    }
    // Nothing left to split: a second call changes nothing.
    const TriangleMesh after = m;
    EXPECT_EQ(SplitNonManifoldEdges(m), 0u);
    EXPECT_EQ(m.indices, after.indices);

    // On a large part the nudge is 10 x the weld tolerance (here 1e-6 x 600 mm).
    TriangleMesh large = BoxesSharingAnEdge(100.0f, 400.0f);
    EXPECT_EQ(SplitNonManifoldEdges(large), 2u);
    EXPECT_EQ(CountNonManifoldEdges(large), 0u);
    const std::vector<Vec3f> largeShared = {{500, 500, 400}, {500, 500, 500}};
    for (std::size_t v = 14; v < 16; ++v) {
        EXPECT_NEAR(Nearest(large.vertices[v].position, largeShared), 0.006, 0.0005);
    }
}

TEST(NonManifoldEdges, UnsoundSplitsAreUndoneExactly) {
    // Three single-triangle sheets on the edge 0-1: neither grouping can give
    // every edge two triangles, so both tries are undone.
    TriangleMesh m;
    for (const Vec3f p :
         {Vec3f{0, 0, 0}, Vec3f{0, 0, 1}, Vec3f{1, 0, 0.5f}, Vec3f{-0.5f, 0.8f, 0.5f}, Vec3f{-0.5f, -0.8f, 0.5f}}) {
        m.vertices.push_back({p, {}});
    }
    m.indices = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    const TriangleMesh before = m;
    EXPECT_EQ(CountNonManifoldEdges(m), 1u);
    EXPECT_EQ(SplitNonManifoldEdges(m), 0u);
    EXPECT_EQ(m.indices, before.indices);
    ASSERT_EQ(m.vertices.size(), before.vertices.size());
    for (std::size_t v = 0; v < m.vertices.size(); ++v) EXPECT_EQ(m.vertices[v].position, before.vertices[v].position);

    // A closed, manifold part: nothing to count, split or cut.
    TriangleMesh box = MakeBox({0, 0, 0}, {2, 3, 4});
    const TriangleMesh boxBefore = box;
    EXPECT_EQ(CountNonManifoldEdges(box), 0u);
    EXPECT_EQ(SplitNonManifoldEdges(box), 0u);
    EXPECT_EQ(CutAndFillNonManifoldEdges(box), 0u);
    EXPECT_EQ(box.indices, boxBefore.indices);
    EXPECT_EQ(box.vertices.size(), boxBefore.vertices.size());

    TriangleMesh empty;
    EXPECT_EQ(CountNonManifoldEdges(empty), 0u);
    EXPECT_EQ(RemoveDoubleSkinnedPairs(empty).TrianglesRemoved(), 0u);
    EXPECT_EQ(SplitNonManifoldEdges(empty), 0u);
    EXPECT_EQ(CutAndFillNonManifoldEdges(empty), 0u);
}

TEST(NonManifoldEdges, CutAndFillIsKeptOnlyWhenItClosesWhatItCut) {
    // Small boxes: the cut holes are about 1.4 mm across and are filled again.
    TriangleMesh small = BoxesSharingAnEdge(1.0f);
    EXPECT_EQ(CutAndFillNonManifoldEdges(small), 0u);
    EXPECT_EQ(CountNonManifoldEdges(small), 0u);
    const EdgeCounts edges = EdgeStatistics(small);
    EXPECT_EQ(edges.openBoundaryEdges, 0u);
    EXPECT_EQ(CountBodies(small), 2u);
    EXPECT_TRUE(small.boundsValid);

    // Large boxes: the holes are 28 mm across, stay open, and the copy is thrown away.
    TriangleMesh large = BoxesSharingAnEdge(20.0f);
    const TriangleMesh before = large;
    EXPECT_EQ(CutAndFillNonManifoldEdges(large), 1u);
    EXPECT_EQ(large.indices, before.indices);
    EXPECT_EQ(large.vertices.size(), before.vertices.size());
}

// Two plates 20 x 20 x 0.5 mm touching along a vertical edge 0.5 mm long, 5
// km out, where a float step is 0.5 mm and the automatic weld 0.875 mm: ten
// times that would nudge each copy 6 mm into its plate and cut a fifth of
// the volume away. A copy moves at most one float step along x and y (0.71
// mm); each plate's top and bottom then lose under 4 of its 200 cubic mm.
TEST(NonManifoldEdges, ThinPlatesFarOutAreNudgedNoFurtherThanTheirThickness) {
    const float at = 5e6f;
    TriangleMesh m = MakeBox({at, at, 0}, {at + 20, at + 20, 0.5f});
    AppendMesh(m, MakeBox({at + 20, at + 20, 0}, {at + 40, at + 40, 0.5f}));
    WeldExactVertices(m);
    m.RecomputeBounds();
    const std::size_t before = m.vertices.size();
    EXPECT_EQ(SplitNonManifoldEdges(m), 2u);
    EXPECT_EQ(CountNonManifoldEdges(m), 0u);
    EXPECT_TRUE(IsClosedOrientedManifold(m));
    EXPECT_EQ(CountBodies(m), 2u);
    const std::vector<Vec3f> shared = {{at + 20, at + 20, 0}, {at + 20, at + 20, 0.5f}};
    ASSERT_EQ(m.vertices.size(), before + 2);
    for (std::size_t v = before; v < m.vertices.size(); ++v) {
        const double d = Nearest(m.vertices[v].position, shared);
        EXPECT_GT(d, 0.0);
        EXPECT_LE(d, 0.75);
    }
    const double volume = MeshVolume(m);
    EXPECT_NEAR(volume, 400.0, 8.0);
}

// Two 20 mm cubes sharing an edge, near the origin, 1 km and 5 km out along
// every axis. Far out the weld reaches 0.11 and 0.875 mm, and ten times that
// carved 1.1 and 8.75 mm off each split corner. A copy moves no more than the
// 0.002 mm it moves near the origin or, where that rounds away, one float
// step in each coordinate (sqrt(3) x 0.0625 and 0.5 mm at most). Moving a
// cube's corner by d changes its volume by at most d x |sum of the corner's
// area normals| / 3 <= d x sqrt(3) x 400 / 3 = 231 d, for each of the two
// corners split.
TEST(NonManifoldEdges, ThickCubesFarOutAreNudgedAsLittleAsFloatsAllow) {
    for (const float at : {0.0f, 1e6f, 5e6f}) {
        SCOPED_TRACE(at);
        TriangleMesh m = MakeBox({at, at, at}, {at + 20, at + 20, at + 20});
        AppendMesh(m, MakeBox({at + 20, at + 20, at}, {at + 40, at + 40, at + 20}));
        WeldExactVertices(m);
        m.RecomputeBounds();
        const std::size_t before = m.vertices.size();
        EXPECT_EQ(SplitNonManifoldEdges(m), 2u);
        EXPECT_EQ(CountNonManifoldEdges(m), 0u);
        EXPECT_TRUE(IsClosedOrientedManifold(m));
        EXPECT_EQ(CountBodies(m), 2u);
        const double reach = std::max(0.002, std::sqrt(3.0) * FloatSpacing(at));
        const std::vector<Vec3f> shared = {{at + 20, at + 20, at}, {at + 20, at + 20, at + 20}};
        ASSERT_EQ(m.vertices.size(), before + 2);
        for (std::size_t v = before; v < m.vertices.size(); ++v) {
            const double d = Nearest(m.vertices[v].position, shared);
            EXPECT_GT(d, 0.0);
            EXPECT_LE(d, reach + 1e-6);
        }
        const double volume = MeshVolume(m);
        EXPECT_LE(volume, 16000.0);
        EXPECT_GE(volume, 16000.0 - 2.0 * 231.0 * reach);
    }
}

// Thousands of triangles on one edge: ten thousand copies of one triangle,
// and a book of pages about one spine, each page a triangle whose far corner
// lies on a circle about the spine, wound alternately. The split reads each
// edge's triangles once per corner and mode, and counts the edges after a
// split in one pass over the fan, not one pass per edge of it: its work stays
// a few times the triangles around the corners split, at both sizes.
TEST(NonManifoldEdges, ManyTrianglesOnOneEdgeCostWorkInProportion) {
    for (const std::uint32_t pages : {1000u, 4000u}) {
        TriangleMesh copies;
        copies.vertices = {{{0, 0, 0}, {}}, {{5, 1, 0.5f}, {}}, {{1.5f, 5, 3}, {}}};
        for (std::uint32_t i = 0; i < pages; ++i) copies.indices.insert(copies.indices.end(), {0, 1, 2});
        NonManifoldSplitWork work;
        SplitNonManifoldEdges(copies, &work);
        // Three corners, each with a fan of every triangle.
        EXPECT_LE(work.edgeUsersRead, 40u * pages) << pages;
        EXPECT_LE(work.fanVisits, 12u * pages) << pages;

        TriangleMesh book;
        book.vertices = {{{0, 0, 0}, {}}, {{0, 0, 10}, {}}};
        for (std::uint32_t i = 0; i < pages; ++i) {
            const double angle = 6.283185307179586 * i / pages;
            book.vertices.push_back({{static_cast<float>(5 * std::cos(angle)), static_cast<float>(5 * std::sin(angle)),
                                      static_cast<float>(i % 7)},
                                     {}});
            const std::uint32_t far = 2 + i;
            if (i % 2 == 0) {
                book.indices.insert(book.indices.end(), {0, 1, far});
            } else {
                book.indices.insert(book.indices.end(), {1, 0, far});
            }
        }
        const std::uint64_t made = SplitNonManifoldEdges(book, &work);
        EXPECT_LE(work.edgeUsersRead, 40u * pages) << pages;
        EXPECT_LE(work.fanVisits, 12u * pages) << pages;
        // Neighbouring pages wound against each other bound a wedge: pages / 2
        // wedges, each spine corner kept by one and copied for every other.
        EXPECT_EQ(made, 2u * (pages / 2 - 1)) << pages;
        EXPECT_EQ(book.vertices.size(), 2u + pages + made) << pages;
        EXPECT_EQ(CountNonManifoldEdges(book), 0u) << pages;
    }
}
