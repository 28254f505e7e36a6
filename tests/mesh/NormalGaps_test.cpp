#include "mesh/NormalGaps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/StressParts.h"

namespace ridgeforge::mesh {
namespace {

// A cone's casts start beside tens of thousands of slivers (its side and its
// base are fans); the boxes each cast tests stay within a few times those of
// a sphere of as many triangles, and the cone has no gap within reach.
TEST(NormalGapsTest, FanCastsTestFewBoxes) {
    const TriangleMesh cone = test::MakeCrowdedPart(test::crowded::kCone, 25000);
    const TriangleMesh sphere = test::MakeCrowdedPart(test::crowded::kSphere, 50000);
    NormalGapWork coneWork, sphereWork;
    EXPECT_TRUE(std::isinf(NarrowestNormalGap(cone, 0.05f, nullptr, &coneWork)));
    EXPECT_TRUE(std::isinf(NarrowestNormalGap(sphere, 0.05f, nullptr, &sphereWork)));
    ASSERT_GE(coneWork.casts, 2u * cone.TriangleCount());
    ASSERT_GE(sphereWork.casts, 2u * sphere.TriangleCount());
    const double conePerCast = static_cast<double>(coneWork.boxes) / static_cast<double>(coneWork.casts);
    const double spherePerCast = static_cast<double>(sphereWork.boxes) / static_cast<double>(sphereWork.casts);
    EXPECT_LT(conePerCast, 5.0 * spherePerCast) << conePerCast << " boxes a cast against " << spherePerCast;
}

// A disc 0.3 mm thick whose faces are fans of 5,000 slivers each: the gap
// from either face is its thickness, found through the cut slivers, and a
// reach no longer than it finds none. Only the marked triangles cast.
TEST(NormalGapsTest, FannedDiscGapIsItsThickness) {
    const TriangleMesh disc = test::MakeFanCappedRod(10.0f, 0.3f, 5000, {0, 0, 1});
    const float gap = NarrowestNormalGap(disc, 1.0f);
    EXPECT_NEAR(gap, 0.3f, 2e-4f);
    EXPECT_TRUE(std::isinf(NarrowestNormalGap(disc, 0.29f)));
    // The side's quads alone see across the disc's 20 mm only.
    std::vector<std::uint8_t> side(disc.TriangleCount(), 0);
    for (std::size_t t = 0; t < disc.TriangleCount(); ++t) side[t] = std::fabs(disc.FaceNormal(t).z) < 0.5f;
    EXPECT_TRUE(std::isinf(NarrowestNormalGap(disc, 1.0f, &side)));
    EXPECT_NEAR(NarrowestNormalGap(disc, 25.0f, &side), 20.0f, 0.01f);
}

}  // namespace
}  // namespace ridgeforge::mesh
