// The isotropic remesh of parts written as fans of slivers: the flat fans are
// merged without moving the surface before anything is split, so the box an
// exporter writes as fans from one corner is remeshed at about the count its
// area holds, on its own surface, open where it was open; a soup of such
// slivers, which nothing can merge, is still refused before the work.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mesh/EditableMesh.h"
#include "mesh/remesh/internal/IsotropicRemesh.h"
#include "mesh/remesh/Remesh.h"
#include "mesh/Transform.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"

namespace ridgeforge::mesh {
namespace {

RemeshSettings Isotropic(float length) {
    RemeshSettings s;
    s.method = kRemeshIsotropic;
    s.targetEdgeMillimetres = length;
    return s;
}

// The edge at which the part's area holds as many triangles as it has.
float SameCountEdge(const TriangleMesh& m) {
    return static_cast<float>(std::sqrt(4.0 * m.SurfaceArea() / (std::sqrt(3.0) * m.TriangleCount())));
}

// How many of the point's coordinates lie on a face of the box from `low`
// to `low + size` (within `reach`), or -1 when it lies off the box's surface.
int FacesAt(const Vec3f& p, const Vec3f& low, const Vec3f& size, float reach) {
    int on = 0;
    for (int i = 0; i < 3; ++i) {
        const float d = p[i] - low[i];
        if (d < -reach || d > size[i] + reach) return -1;
        on += std::abs(d) <= reach || std::abs(d - size[i]) <= reach;
    }
    return on == 0 ? -1 : on;
}

// Length of the open edges, or -1 when one leaves the box's edges.
double OpenLengthOnBoxEdges(const TriangleMesh& m, const Vec3f& low, const Vec3f& size, float reach) {
    double length = 0.0;
    for (const auto& [a, b] : test::OpenEdges(m)) {
        if (FacesAt(a, low, size, reach) < 2 || FacesAt(b, low, size, reach) < 2 ||
            FacesAt((a + b) * 0.5f, low, size, reach) < 2) {
            return -1.0;
        }
        length += Length(ToDouble(b) - ToDouble(a));
    }
    return length;
}

// Self-intersections counted within each face of the box on its own, with
// every triangle that lies on no single face counted as a crossing.
test::SelfIntersectionCount CrossingsWithinFaces(const TriangleMesh& m, const Vec3f& low, const Vec3f& size) {
    test::SelfIntersectionCount sum;
    std::vector<std::uint8_t> placed(m.TriangleCount(), 0);
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const float plane = low[axis] + (face % 2 == 0 ? 0.0f : size[axis]);
        TriangleMesh part;
        part.vertices = m.vertices;
        for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
            bool on = !placed[t];
            for (int k = 0; k < 3; ++k)
                on = on && std::abs(m.vertices[m.indices[3 * t + k]].position[axis] - plane) <= 1e-4f;
            if (!on) continue;
            placed[t] = 1;
            part.indices.insert(part.indices.end(), m.indices.begin() + 3 * t, m.indices.begin() + 3 * t + 3);
        }
        part.RecomputeBounds();
        const test::SelfIntersectionCount c = test::CountSelfIntersections(part);
        sum.intersectingPairs += c.intersectingPairs;
        sum.foldedEdges += c.foldedEdges;
    }
    for (const std::uint8_t p : placed) sum.intersectingPairs += p == 0;
    return sum;
}

// Signed volume with the part moved back by `at` (exact: the coordinates lie
// within a factor of two of `at`), summed where floats hold it to the micron.
double VolumeAbout(TriangleMesh m, const Vec3f& at) {
    MoveMesh(m, Vec3f{-at.x, -at.y, -at.z});
    return m.SignedVolume();
}

TEST(RemeshHubBox, TheHubFannedBoxIsRemeshedOnItsSurfaceAtAboutTheCountItsAreaHolds) {
    // 30 x 15 x 10 mm: area 2 (450 + 300 + 150) = 1,800 mm^2, volume 4,500
    // mm^3. Open along the six box edges where a hub face's rim meets another
    // face's single edge (two of 10 mm, two of 15, two of 30), each open on
    // both sides: 220 mm of open edge. At the edge that gives as many, its
    // area holds 6,000 triangles; its slivers would be split into some
    // 190,000 pieces first.
    const Vec3f size{30, 15, 10};
    for (const Vec3f& at : {Vec3f{0, 0, 0}, Vec3f{1e6f, -1e6f, 1e6f}}) {
        SCOPED_TRACE(at.x == 0.0f ? "at the origin" : "1 km out");
        TriangleMesh box = test::MakeHubFannedBox(500);
        ASSERT_EQ(box.TriangleCount(), 6000u);
        const float edge = SameCountEdge(box);
        MoveMesh(box, at);
        ASSERT_NEAR(OpenLengthOnBoxEdges(box, at, size, 1e-4f), 220.0, 1e-3);
        ASSERT_TRUE(MeasureSplitGrowth(box, edge).TooFar());

        TriangleMesh mesh = box;
        const RemeshReport report = Remesh(mesh, Isotropic(edge), {});
        EXPECT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_FALSE(report.cancelled);
        // About the count the area holds, as the sphere of as many comes out
        // (1.3 times), and the splits no more than twice that.
        EXPECT_GT(report.trianglesAfter, 4000u);
        EXPECT_LT(report.trianglesAfter, 9000u);
        EXPECT_GT(report.splits, 1000u);
        EXPECT_LT(report.splits, 12000u);
        // On the part's own surface: every corner on a face of the box, its
        // area and volume kept, its open edges where they were.
        EXPECT_LE(report.deviationMillimetres, 1e-4f);
        int off = 0;
        for (const Vertex& v : mesh.vertices) off += FacesAt(v.position, at, size, 1e-4f) < 0;
        EXPECT_EQ(off, 0);
        EXPECT_NEAR(mesh.SurfaceArea(), 1800.0, 0.05);
        EXPECT_NEAR(VolumeAbout(mesh, at), 4500.0, 0.05);
        EXPECT_NEAR(OpenLengthOnBoxEdges(mesh, at, size, 1e-4f), 220.0, 1e-3);
        // Faces of the box meet along its edges, where a hub face's rim
        // touches its neighbour's single edge: those touches, which the part
        // had, count as crossings of the whole; within each face none may.
        const test::SelfIntersectionCount c = CrossingsWithinFaces(mesh, at, size);
        EXPECT_EQ(c.intersectingPairs, 0u);
        EXPECT_EQ(c.foldedEdges, 0u);
    }
}

TEST(RemeshHubBox, TheNeedlePrismIsRemeshedClosedAsItStandsAndTurned) {
    // 40 mm long, 4 x 4 mm: area 4 x 160 + 2 x 16 = 672 mm^2, volume 640
    // mm^3. Its long faces are strips of 40 mm needles and its ends fans of
    // slivers, 6,000 triangles in all; at the edge that gives as many, the
    // needles alone would be split into 64 pieces each. Turned, no face or
    // edge lies on the grid and each is straight only to a float step.
    const TriangleMesh prism = test::MakeNeedlePrism(40.0f, 4.0f, 375);
    ASSERT_EQ(prism.TriangleCount(), 6000u);
    const float edge = SameCountEdge(prism);
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "as it stands");
        const TriangleMesh part = turned ? test::Tilted(prism) : prism;
        ASSERT_TRUE(MeasureSplitGrowth(part, edge).TooFar());
        TriangleMesh mesh = part;
        const RemeshReport report = Remesh(mesh, Isotropic(edge), {});
        EXPECT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_GT(report.trianglesAfter, 4000u);
        EXPECT_LT(report.trianglesAfter, 9000u);
        EXPECT_LT(report.splits, 12000u);
        EXPECT_LE(report.deviationMillimetres, 1e-4f);
        EXPECT_TRUE(test::IsClosedOrientedManifold(mesh));
        EXPECT_NEAR(mesh.SurfaceArea(), 672.0, 0.02);
        EXPECT_NEAR(mesh.SignedVolume(), 640.0f, 0.02f);
        const test::SelfIntersectionCount c = test::CountSelfIntersections(mesh);
        EXPECT_EQ(c.intersectingPairs, 0u);
        EXPECT_EQ(c.foldedEdges, 0u);
    }
}

TEST(RemeshHubBox, ASoupOfSliversIsStillRefusedAndAStopInTheMergingLeavesThePart) {
    // The box at 25,000 slivers, each on corners of its own pulled 20 % in:
    // no edge is shared, nothing can merge, and the slivers would still be
    // cut into far more than 16 times what the area holds.
    const TriangleMesh box = test::MakeHubFannedBox(2083);
    const TriangleMesh soup = test::MakeShrunkSoup(box, 0.2f);
    TriangleMesh refused = soup;
    const RemeshReport report = Remesh(refused, Isotropic(SameCountEdge(box)), {});
    EXPECT_NE(report.failure.find("fans of long thin triangles"), std::string::npos) << report.failure;
    EXPECT_EQ(report.splits, 0u);
    EXPECT_EQ(report.collapses, 0u);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(refused.indices, soup.indices);
    EXPECT_EQ(refused.vertices.size(), soup.vertices.size());

    // A stop at the first ask, which the merging makes, leaves the box as it was.
    std::vector<std::string> asked;
    const ProgressCallback stop = [&asked](const std::string& stage, float) {
        asked.push_back(stage);
        return false;
    };
    TriangleMesh stopped = box;
    const RemeshReport halted = Remesh(stopped, Isotropic(SameCountEdge(box)), stop);
    EXPECT_TRUE(halted.cancelled);
    EXPECT_TRUE(halted.failure.empty());
    EXPECT_EQ(asked, std::vector<std::string>{"Merging flat slivers"});
    EXPECT_EQ(stopped.indices, box.indices);
    EXPECT_EQ(halted.trianglesAfter, box.TriangleCount());
}

// One face written as a fan of 2k slivers from its corner h = (0, 0) to the
// points of its far sides, 8 x 4 mm in the plane z = 0, open all round.
TriangleMesh FannedFace(std::uint32_t k, float bow, float lift) {
    TriangleMesh m;
    m.vertices.push_back({{0, 0, 0}, {}});
    for (std::uint32_t i = 0; i <= 2 * k; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(k);
        // Up the side x = 8, then back along y = 4; every other inner point
        // pushed out of its side's line by `bow`, or out of the plane by `lift`.
        const float out = i % 2 == 1 ? 1.0f : 0.0f;
        const Vec3f p =
            i <= k ? Vec3f{8 + bow * out, 4 * t, lift * out} : Vec3f{8 * (2 - t), 4 + bow * out, lift * out};
        m.vertices.push_back({p, {}});
    }
    for (std::uint32_t i = 1; i <= 2 * k; ++i) m.indices.insert(m.indices.end(), {0, i, i + 1});
    m.RecomputeBounds();
    return m;
}

TEST(RemeshHubBox, OnlyWhatLeavesTheSurfaceWhereItIsIsMerged) {
    // Flat with straight sides, the fan's 2k - 2 inner side points all go
    // and two triangles remain, over the same 32 mm^2; the split limit of
    // 100 mm cuts nothing.
    for (const std::uint32_t k : {2u, 5u, 64u}) {
        SCOPED_TRACE(k);
        EditableMesh em(FannedFace(k, 0.0f, 0.0f));
        EXPECT_EQ(CoarsenExactly(em, 100.0f), 2 * k - 2);
        const TriangleMesh merged = em.ToTriangleMesh();
        EXPECT_EQ(merged.TriangleCount(), 2u);
        EXPECT_NEAR(merged.SurfaceArea(), 32.0, 1e-4);
        EXPECT_EQ(merged.SignedVolume(), 0.0f);
        EXPECT_EQ(merged.vertices.size(), 4u);
    }
    // Sides bent in their plane (a corner at every other point, which a
    // collapse would cut off) or a fan lifted out of its plane, by a
    // hundredth of a millimetre: nothing goes.
    for (const auto& [bow, lift] : {std::pair{0.01f, 0.0f}, std::pair{-0.01f, 0.0f}, std::pair{0.0f, 0.01f}}) {
        SCOPED_TRACE(std::to_string(bow) + " " + std::to_string(lift));
        const TriangleMesh face = FannedFace(64, bow, lift);
        EditableMesh em(face);
        EXPECT_EQ(CoarsenExactly(em, 100.0f), 0u);
    }
    // At a split limit of 1 mm, which cuts each sliver of 4 to 8.9 mm into
    // 4 to 16 pieces, two slivers merged are cut no finer than one of them:
    // the merge is the same.
    EditableMesh fine(FannedFace(64, 0.0f, 0.0f));
    EXPECT_EQ(CoarsenExactly(fine, 1.0f), 126u);

    // A flat four-pointed star about a middle vertex: tips 2 mm out, the
    // points between them 0.5 mm out, 8 triangles of 0.5 * 2 * 0.5 * sin 45
    // degrees, 2 sqrt(2) mm^2 in all. The middle may go into a point between
    // two tips, which sees the whole outline, but not into a tip (listed
    // first), from which the next tips' triangles would turn over; nothing
    // else may go, each outline point being a corner.
    TriangleMesh star;
    star.vertices.push_back({{0, 0, 0}, {}});
    for (int i = 0; i < 8; ++i) {
        const float r = i % 2 == 0 ? 2.0f : 0.5f, a = 0.785398163f * static_cast<float>(i);
        star.vertices.push_back({{r * std::cos(a), r * std::sin(a), 0}, {}});
    }
    for (std::uint32_t i = 0; i < 8; ++i) star.indices.insert(star.indices.end(), {0, 1 + i, 1 + (i + 1) % 8});
    EditableMesh em(star);
    EXPECT_EQ(CoarsenExactly(em, 100.0f), 1u);
    const TriangleMesh merged = em.ToTriangleMesh();
    EXPECT_EQ(merged.TriangleCount(), 6u);
    EXPECT_NEAR(merged.SurfaceArea(), 2.0 * std::sqrt(2.0), 1e-5);
    for (std::size_t t = 0; t < merged.TriangleCount(); ++t) EXPECT_GT(merged.FaceNormal(t).z, 0.99f) << t;
}

}  // namespace
}  // namespace ridgeforge::mesh
