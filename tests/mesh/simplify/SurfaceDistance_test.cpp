// The farthest point of one surface from another, where it lies inside the
// triangles and all their corners lie on the other surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/simplify/SurfaceDistance.h"

using namespace ridgeforge::mesh;

namespace {

TriangleMesh Quads(const std::vector<Vec3f>& points, const std::vector<std::uint32_t>& quads) {
    TriangleMesh m;
    for (const Vec3f& p : points) m.vertices.push_back({p, {}});
    for (std::size_t q = 0; q < quads.size(); q += 4) {
        m.indices.insert(m.indices.end(), {quads[q], quads[q + 1], quads[q + 2], quads[q], quads[q + 2], quads[q + 3]});
    }
    m.RecomputeBounds();
    return m;
}

struct Measured {
    double farthest = 0.0;
    std::uint64_t queries = 0;
    std::uint64_t passedOver = 0;
    std::uint64_t work = 0;
};

Measured Farthest(const TriangleMesh& from, const TriangleMesh& to, double floor, const SurfaceBudget& budget,
                  double reached = 0.0) {
    AabbTree tree;
    tree.Build(to);
    const std::vector<float> distances(from.vertices.size(), 0.0f);
    const std::vector<std::int32_t> nearest(from.vertices.size(), -1);
    const std::vector<std::uint8_t> onSurface(from.TriangleCount(), 0);
    SurfaceDistanceWork work;
    CancelContext cancel;
    Measured m;
    EXPECT_TRUE(FarthestOverSurface({from, distances, nearest, onSurface, reached}, tree, to, floor, 0.0, budget, work,
                                    cancel, m.farthest));
    m.queries = work.queries.load();
    m.passedOver = work.passedOver.load();
    m.work = work.work.load();
    return m;
}

}  // namespace

// A flat sheet 2 x 1 mm under a lopsided roof whose eaves stand on its long
// edges and whose ridge, h high, runs 0.5 mm from one of them. Every corner
// of the sheet lies on the roof; the farthest points of the sheet lie where
// the distances to the two slopes meet: h x / a = h (2 - x) / b with
// a = sqrt(h^2 + 0.25), b = sqrt(h^2 + 2.25), at 2 h / (a + b).
TEST(SurfaceDistance, FindsTheFarthestPointInsideTheTrianglesFromBelow) {
    const float h = 0.3f;
    const TriangleMesh roof =
        Quads({{0, 0, 0}, {0.5f, 0, h}, {2, 0, 0}, {0, 1, 0}, {0.5f, 1, h}, {2, 1, 0}}, {0, 1, 4, 3, 1, 2, 5, 4});
    const TriangleMesh sheet = Quads({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3});
    const double hd = h;
    const double a = std::sqrt(hd * hd + 0.25), b = std::sqrt(hd * hd + 2.25);
    const double truth = 2.0 * hd / (a + b);  // 0.28398...

    const Measured found = Farthest(sheet, roof, 0.0, {1e6, 1.0});
    EXPECT_LE(found.farthest, truth + 1e-7);
    // Within a thousandth of the truth (0.28 um), which is more than the
    // ten-thousandth of a millimetre asked for at least.
    EXPECT_GE(found.farthest, truth * (1.0 - 1e-3));
    // Each query splits a piece in two: the work is bounded by the pieces a
    // two-triangle sheet needs to come within the tolerance.
    EXPECT_GT(found.queries, 0u);
    EXPECT_LE(found.queries, 400u);

    // A floor above the truth is the answer: nothing is farther, and the
    // pieces close as soon as their bounds fall below it.
    const Measured above = Farthest(sheet, roof, 0.5, {1e6, 1.0});
    EXPECT_EQ(above.farthest, 0.5);
    EXPECT_LT(above.queries, found.queries);

    // No work to spend: the corners are all there is.
    const Measured none = Farthest(sheet, roof, 0.0, {0.0, 1.0});
    EXPECT_EQ(none.farthest, 0.0);
    EXPECT_EQ(none.queries, 0u);

    // The roof's farthest points from the sheet are its ridge, corners of
    // the roof, which the corners' distances already hold.
    AabbTree tree;
    tree.Build(sheet);
    const std::vector<float> ridge{0.0f, h, 0.0f, 0.0f, h, 0.0f};
    const std::vector<std::int32_t> nearest(6, -1);
    const std::vector<std::uint8_t> onSurface(roof.TriangleCount(), 0);
    SurfaceDistanceWork work;
    CancelContext cancel;
    double farthest = 0.0;
    ASSERT_TRUE(FarthestOverSurface({roof, ridge, nearest, onSurface}, tree, sheet, 0.0, 0.0, {1e6, 1.0}, work, cancel,
                                    farthest));
    EXPECT_NEAR(farthest, hd, 1e-6);
}

// A fine sheet of n x n squares under a roof of two triangles whose
// diagonal runs from (0, 0) to (1, 1), h above it: every corner of the sheet
// knows its distance h to the roof and the roof's triangle above it. A sheet
// triangle whose corners all lie under one roof triangle is settled by those
// distances alone, with no triangle measured again; only the triangles along
// the diagonal (4 n - 2 of the 2 n^2) are measured against the other roof
// triangle, and those across it split: the work grows as the side of the
// sheet, not as its area.
TEST(SurfaceDistance, TrianglesUnderOneTriangleAreSettledByTheirCornersAlone) {
    const float h = 0.2f;
    const TriangleMesh roof = Quads({{0, 0, h}, {1, 0, h}, {1, 1, h}, {0, 1, h}}, {0, 1, 2, 3});
    AabbTree tree;
    tree.Build(roof);
    std::uint64_t work[2] = {0, 0};
    const std::uint32_t sides[2] = {10, 40};
    for (int size = 0; size < 2; ++size) {
        const std::uint32_t n = sides[size];
        std::vector<Vec3f> points;
        for (std::uint32_t y = 0; y <= n; ++y) {
            for (std::uint32_t x = 0; x <= n; ++x) points.push_back({float(x) / float(n), float(y) / float(n), 0.0f});
        }
        // Cut the other way from the roof, so the triangles along its
        // diagonal are few.
        std::vector<std::uint32_t> quads;
        for (std::uint32_t y = 0; y < n; ++y) {
            for (std::uint32_t x = 0; x < n; ++x) {
                const std::uint32_t a = y * (n + 1) + x;
                quads.insert(quads.end(), {a + 1, a + n + 2, a + n + 1, a});
            }
        }
        const TriangleMesh sheet = Quads(points, quads);
        const std::vector<float> distances(points.size(), h);
        // Under the roof's first triangle (0, 1, 2) where y < x, the second
        // where y > x; on the diagonal both are as near.
        std::vector<std::int32_t> nearest(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) nearest[i] = points[i].y < points[i].x ? 0 : 1;
        const std::vector<std::uint8_t> onSurface(sheet.TriangleCount(), 0);
        SurfaceDistanceWork done;
        CancelContext cancel;
        double farthest = 0.0;
        ASSERT_TRUE(FarthestOverSurface({sheet, distances, nearest, onSurface}, tree, roof, 0.0, 0.0, {1e6, 1.0}, done,
                                        cancel, farthest));
        EXPECT_NEAR(farthest, h, 1e-6) << n;
        EXPECT_EQ(done.cutShort.load(), 0u) << n;
        work[size] = done.work.load();
        // Measuring every sheet triangle again against its corners' roof
        // triangle alone would take 2 n^2 x 2.
        EXPECT_LE(work[size], 30u * n) << n;
    }
    // Four times the side, sixteen times the triangles.
    EXPECT_LT(work[1], 5 * work[0]);
}

namespace {

// The lopsided roof of the first test, gently sloped (its ridge h high) and
// each slope cut into n x n squares, welded along the ridge.
TriangleMesh FineRoof(float h, std::uint32_t n) {
    std::vector<Vec3f> points;
    for (std::uint32_t j = 0; j <= n; ++j) {
        for (std::uint32_t i = 0; i <= 2 * n; ++i) {
            const float t = float(i % n) / float(n);
            const bool second = i >= n;
            const float x = second ? 0.5f + 1.5f * (i == 2 * n ? 1.0f : t) : 0.5f * t;
            const float z = second ? h * (1.0f - (i == 2 * n ? 1.0f : t)) : h * t;
            points.push_back({x, float(j) / float(n), z});
        }
    }
    std::vector<std::uint32_t> quads;
    for (std::uint32_t j = 0; j < n; ++j) {
        for (std::uint32_t i = 0; i < 2 * n; ++i) {
            const std::uint32_t a = j * (2 * n + 1) + i;
            quads.insert(quads.end(), {a, a + 1, a + 2 * n + 2, a + 2 * n + 1});
        }
    }
    return Quads(points, quads);
}

// The farthest point of the sheet from the lopsided roof with its ridge h
// high, by the first test's rule.
double RoofTruth(double h) {
    const double a = std::sqrt(h * h + 0.25), b = std::sqrt(h * h + 2.25);
    return 2.0 * h / (a + b);
}

}  // namespace

// The sheet under a finely cut roof: the roof's heights over each sheet
// triangle bound it whole, so one query at the highest point settles it,
// however finely the roof is cut; split into pieces, each sheet triangle
// would need ever more queries as the roof's triangles shrink.
TEST(SurfaceDistance, TriangleOverAFinerSurfaceIsSettledByItsHeights) {
    const float h = 0.01f;
    const double truth = RoofTruth(h);  // 0.0099990...
    const TriangleMesh sheet = Quads({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3});
    for (const std::uint32_t n : {4u, 8u}) {
        const Measured found = Farthest(sheet, FineRoof(h, n), 0.0, {1e6, 1.0});
        EXPECT_LE(found.farthest, truth + 1e-7) << n;
        EXPECT_GE(found.farthest, truth * (1.0 - 1e-3)) << n;
        EXPECT_LE(found.queries, 2u) << n;
    }
}

// The same sheet and roof, where the caller's figure has already reached a
// distance (the other way's farthest corner): a sheet triangle bounded by it
// cannot raise the figure and is not looked into, no query at all; just
// under the truth, the triangle holding the farthest point is measured as
// before and finds it.
TEST(SurfaceDistance, TrianglesWithinTheDistanceReachedAreNotLookedInto) {
    const float h = 0.01f;
    const double truth = RoofTruth(h);
    const TriangleMesh sheet = Quads({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3});
    // The roof stands h over the sheet at most: its heights bound both
    // triangles by h, above the truth.
    const Measured over = Farthest(sheet, FineRoof(h, 8), 0.0, {1e6, 1.0}, 1.001 * h);
    EXPECT_EQ(over.passedOver, 2u);
    EXPECT_EQ(over.queries, 0u);
    EXPECT_LE(over.farthest, 1.001 * h);
    const Measured under = Farthest(sheet, FineRoof(h, 8), 0.0, {1e6, 1.0}, 0.999 * truth);
    EXPECT_EQ(under.passedOver, 0u);
    EXPECT_GE(under.queries, 1u);
    EXPECT_LE(under.farthest, truth + 1e-7);
    EXPECT_GE(under.farthest, truth * (1.0 - 1e-3));
}

// Strips of surface 0.01 above a triangle, overlapping across x 0.35 to
// 0.45 and leaving a gap from 0.55 to 0.65 as wide, so their parts over the
// triangle add up to its area though a gap is left: the farthest point is
// in the gap, sqrt(0.05^2 + 0.01^2) from the edges of the strips beside it,
// not the strips' height.
TEST(SurfaceDistance, StripsThatOverlapAndLeaveAGapDoNotBoundTheTriangle) {
    const float z = 0.01f;
    const auto strip = [&](float from, float to, std::vector<Vec3f>& points, std::vector<std::uint32_t>& quads) {
        const auto first = static_cast<std::uint32_t>(points.size());
        points.insert(points.end(), {{from, -0.1f, z}, {to, -0.1f, z}, {to, 1.1f, z}, {from, 1.1f, z}});
        quads.insert(quads.end(), {first, first + 1, first + 2, first + 3});
    };
    std::vector<Vec3f> points;
    std::vector<std::uint32_t> quads;
    strip(-0.1f, 0.45f, points, quads);
    strip(0.35f, 0.55f, points, quads);
    strip(0.65f, 1.1f, points, quads);
    const TriangleMesh strips = Quads(points, quads);
    TriangleMesh triangle;
    for (const Vec3f& p : {Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{0.5f, 1, 0}}) triangle.vertices.push_back({p, {}});
    triangle.indices = {0, 1, 2};
    triangle.RecomputeBounds();

    AabbTree tree;
    tree.Build(strips);
    const std::vector<float> distances(3, z);
    // Each corner lies under a strip, z below it: (0, 0) under the first,
    // (1, 0) under the third, (0.5, 1) under the second.
    const std::vector<std::int32_t> nearest{0, 4, 2};
    const std::vector<std::uint8_t> onSurface(1, 0);
    SurfaceDistanceWork work;
    CancelContext cancel;
    double farthest = 0.0;
    ASSERT_TRUE(FarthestOverSurface({triangle, distances, nearest, onSurface}, tree, strips, 0.0, 0.0, {1e6, 1.0}, work,
                                    cancel, farthest));
    const double truth = std::sqrt(0.05 * 0.05 + double{z} * double{z});  // 0.05099
    // Within the ten-thousandth of a millimetre asked for at least.
    EXPECT_LE(farthest, truth + 1e-6);
    EXPECT_GE(farthest, truth - 1e-4);
}

// Triangles lying across the diagonal of a flat roof of two triangles, h
// above them: one corner under the roof's first triangle, two on the
// diagonal, counted as nearest the second (both are as near). Every corner
// lies h from the roof, and from the first roof triangle too, so the plane
// through the distances to it, measured at the two corners on the diagonal,
// holds each triangle to h: two measures a triangle, and the third, of the
// first corner against the second roof triangle, is not taken. Where the
// corners come in the other order that plane comes first and does not hold
// (the first corner lies sqrt(h^2 + 0.02^2 * 2) from the second roof
// triangle, past the tolerance): all three are measured, and the least of
// the two planes holds the triangle.
TEST(SurfaceDistance, APlaneThatHoldsATriangleSparesTheOtherCornersMeasures) {
    const float h = 0.2f;
    const TriangleMesh roof = Quads({{0, 0, h}, {1, 0, h}, {1, 1, h}, {0, 1, h}}, {0, 1, 2, 3});
    AabbTree tree;
    tree.Build(roof);
    for (const bool offFirst : {true, false}) {
        TriangleMesh strip;
        std::vector<std::int32_t> nearest;
        const int triangles = 8;
        for (int i = 0; i < triangles; ++i) {
            const float x = 0.1f * float(i + 1);
            const Vec3f off{x + 0.02f, x - 0.02f, 0.0f}, on{x, x, 0.0f}, along{x + 0.05f, x + 0.05f, 0.0f};
            const auto first = static_cast<std::uint32_t>(strip.vertices.size());
            for (const Vec3f& p : offFirst ? std::vector<Vec3f>{off, on, along} : std::vector<Vec3f>{on, along, off}) {
                strip.vertices.push_back({p, {}});
                nearest.push_back(p.x == p.y ? 1 : 0);
            }
            strip.indices.insert(strip.indices.end(), {first, first + 1, first + 2});
        }
        strip.RecomputeBounds();
        const std::vector<float> distances(strip.vertices.size(), h);
        const std::vector<std::uint8_t> onSurface(strip.TriangleCount(), 0);
        SurfaceDistanceWork work;
        CancelContext cancel;
        double farthest = 0.0;
        ASSERT_TRUE(FarthestOverSurface({strip, distances, nearest, onSurface}, tree, roof, 0.0, 0.0, {1e6, 1.0}, work,
                                        cancel, farthest));
        EXPECT_NEAR(farthest, h, 1e-6) << offFirst;
        EXPECT_EQ(work.queries.load(), 0u) << offFirst;
        EXPECT_EQ(work.work.load(), (offFirst ? 2u : 3u) * triangles) << offFirst;
    }
}

// A sliver 10 x 0.2 mm lying 0.01 mm under a sheet cut into 0.25 mm squares
// that reaches 10 mm past it on every side. The ball around the sliver takes
// in some 5,000 of the sheet's triangles, too many to look over, though only
// the 80 to 240 along its own strip lie over it: the search for what covers
// it looks at those alone, so the heights settle it, 0.01 mm all over, with
// one query at their highest point (none where the figure already reaches
// past them), where the pieces would need one query at every split.
TEST(SurfaceDistance, ASliverOverAFineSheetIsSettledByTheTrianglesAlongItsOwnStrip) {
    const float h = 0.01f;
    std::vector<Vec3f> points;
    std::vector<std::uint32_t> quads;
    constexpr std::uint32_t kAcross = 121, kUp = 81;  // corners of 120 x 80 squares
    for (std::uint32_t j = 0; j < kUp; ++j) {
        for (std::uint32_t i = 0; i < kAcross; ++i)
            points.push_back({-10.0f + 0.25f * static_cast<float>(i), -10.0f + 0.25f * static_cast<float>(j), h});
    }
    for (std::uint32_t j = 0; j + 1 < kUp; ++j) {
        for (std::uint32_t i = 0; i + 1 < kAcross; ++i) {
            const std::uint32_t a = j * kAcross + i;
            quads.insert(quads.end(), {a, a + 1, a + 1 + kAcross, a + kAcross});
        }
    }
    const TriangleMesh sheet = Quads(points, quads);
    TriangleMesh sliver;
    sliver.vertices = {{{0.0f, 0.0f, 0.0f}, {}}, {{10.0f, 0.0f, 0.0f}, {}}, {{10.0f, 0.2f, 0.0f}, {}}};
    sliver.indices = {0, 1, 2};
    sliver.RecomputeBounds();

    const Measured found = Farthest(sliver, sheet, 0.0, {1e6, 1.0});
    EXPECT_NEAR(found.farthest, h, 1e-6);
    EXPECT_EQ(found.queries, 1u);
    // The strip's triangles and the boxes on the way to them, far fewer
    // than the thousand the ball holds.
    EXPECT_LT(found.work, 1000u);

    const Measured reached = Farthest(sliver, sheet, 0.0, {1e6, 1.0}, 1.001 * h);
    EXPECT_EQ(reached.queries, 0u);
    EXPECT_EQ(reached.passedOver, 1u);
    EXPECT_LE(reached.farthest, 1.001 * h);
}
