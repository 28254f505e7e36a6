// The farthest point of one surface from another, where it lies inside the
// triangles and all their corners lie on the other surface.
#include <gtest/gtest.h>

#include <cmath>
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
};

Measured Farthest(const TriangleMesh& from, const TriangleMesh& to, double floor, const SurfaceBudget& budget) {
    AabbTree tree;
    tree.Build(to);
    const std::vector<float> distances(from.vertices.size(), 0.0f);
    const std::vector<std::int32_t> nearest(from.vertices.size(), -1);
    const std::vector<std::uint8_t> onSurface(from.TriangleCount(), 0);
    SurfaceDistanceWork work;
    CancelContext cancel;
    Measured m;
    EXPECT_TRUE(FarthestOverSurface({from, distances, nearest, onSurface}, tree, to, floor, 0.0, budget, work, cancel,
                                    m.farthest));
    m.queries = work.queries.load();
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
