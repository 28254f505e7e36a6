// The spacing of floats is the gap to the next float up. At an exact power of
// two that gap is twice the one below it, and every tolerance built on the
// spacing (the weld, the far-away warning, the saved-against-shown allowance)
// takes the larger one there.
#include "mesh/FloatSpacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/FarFromOrigin.h"
#include "document/SavedAgainstShown.h"
#include "mesh/Weld.h"

namespace ridgeforge::mesh {
namespace {

// 24 significant bits: in [2^e, 2^(e+1)) floats lie 2^(e-23) apart.
TEST(FloatSpacing, AtAPowerOfTwoTheGapUpwardIsTheLarger) {
    const struct {
        float at;
        float spacing;
    } cases[] = {
        {1.0f, 0x1p-23f},
        {1024.0f, 0x1p-13f},             // 1 m
        {-1024.0f, 0x1p-13f},            // the magnitude counts
        {1024.0f - 0x1p-14f, 0x1p-14f},  // the last float below 1 m
        {1024.0f + 0x1p-13f, 0x1p-13f},
        {1048576.0f, 0x1p-3f},  // 2^20 mm, about 1 km
        {-1048576.0f, 0x1p-3f},
        {1048576.0f - 0x1p-4f, 0x1p-4f},
        {20.0f, 0x1p-19f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(FloatSpacing(c.at), c.spacing);
    }
    EXPECT_EQ(FloatSpacing(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_EQ(FloatSpacing(std::numeric_limits<float>::max()), std::numeric_limits<float>::infinity());
}

// The weld joins a rounding split of 1.75 spacings: at 2^20 mm 1.75 x 1/8 mm,
// a float below it 1.75 x 1/16 mm (the thousandth of the part's distance is
// larger in both).
TEST(FloatSpacing, TolerancesAtAPowerOfTwoTakeTheGapUpward) {
    EXPECT_EQ(AutomaticWeldTolerance(Vec3f{1048556.0f, 0, 0}, Vec3f{1048576.0f, 20, 20}), 0.21875f);
    EXPECT_EQ(AutomaticWeldTolerance(Vec3f{-1048576.0f, 0, 0}, Vec3f{-1048556.0f, 20, 20}), 0.21875f);
    EXPECT_EQ(AutomaticWeldTolerance(Vec3f{1048556.0f, 0, 0}, Vec3f{1048575.9375f, 20, 20}), 0.109375f);

    // The far-away warning: 1/8 mm steps hold a tenth of 1.25 mm triangles
    // and not of 1.2 mm ones, with the part's largest coordinate 2^20 mm.
    const Vec3f low{1048556.0f, 0, 0}, high{1048576.0f, 20, 20};
    EXPECT_FALSE(FarFromOriginWarning(low, high, 1.25f).has_value());
    const auto warning = FarFromOriginWarning(low, high, 1.2f);
    ASSERT_TRUE(warning.has_value());
    EXPECT_NE(warning->find(L"held only in steps of 0.125 mm"), std::wstring::npos);
    // Just below 2^20 the steps are 1/16 mm, and 0.625 mm triangles are held.
    EXPECT_FALSE(FarFromOriginWarning(low, Vec3f{1048575.9375f, 20, 20}, 0.625f).has_value());
    EXPECT_TRUE(FarFromOriginWarning(low, Vec3f{1048575.9375f, 20, 20}, 0.6f).has_value());

    // Saved against shown: a 20 mm side may be a percent plus two spacings
    // off, 0.2 + 2 x 1/8 = 0.45 mm at 2^20 mm.
    ResultMeasure shown;
    shown.triangles = 1000;
    shown.volume = 8000.0;
    shown.dimensions = {20.0f, 20.0f, 20.0f};
    shown.largestCoordinate = 1048576.0f;
    ResultMeasure saved = shown;
    saved.dimensions.x = 20.44f;
    EXPECT_EQ(LossesAgainstShown(shown, saved), L"");
    saved.dimensions.x = 20.46f;
    EXPECT_NE(LossesAgainstShown(shown, saved), L"");
}

}  // namespace
}  // namespace ridgeforge::mesh
