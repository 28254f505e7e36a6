/*
 * Pins the text the formatting functions produce. Counts get thousands separators up to the
 * largest 64-bit unsigned value, and millimetres and dimensions get two decimals. A noun or verb
 * is singular only for exactly one. Small whole-millimetre figures keep two significant digits,
 * and a fixed-point figure that rounds to zero drops its minus sign.
 */
#include "text/Format.h"

#include <gtest/gtest.h>

TEST(Format, CountsMillimetresAndDimensions) {
    using namespace ridgeforge;
    EXPECT_EQ(FormatCount(0), "0");
    EXPECT_EQ(FormatCount(999), "999");
    EXPECT_EQ(FormatCount(1000), "1,000");
    EXPECT_EQ(FormatCount(12345678), "12,345,678");
    // The largest unsigned 64-bit value, so the grouping has to hold at the very top of the range.
    EXPECT_EQ(FormatCount(18446744073709551615ull), "18,446,744,073,709,551,615");
    EXPECT_EQ(FormatMillimetres(3.14159f), "3.14");
    EXPECT_EQ(FormatDimensions(12, 3.5f, 7.25f), "12.00 x 3.50 x 7.25 mm");
}

TEST(Format, CountsTakeTheNumberOfTheirNoun) {
    using namespace ridgeforge;
    EXPECT_EQ(FormatCountOf(0, "body", "bodies"), "0 bodies");
    EXPECT_EQ(FormatCountOf(1, "body", "bodies"), "1 body");
    EXPECT_EQ(FormatCountOf(2, "body", "bodies"), "2 bodies");
    EXPECT_EQ(FormatCountOf(1001, "body", "bodies"), "1,001 bodies");
    EXPECT_EQ(FormatCountOf(18446744073709551615ull, "vertex", "vertices"), "18,446,744,073,709,551,615 vertices");
    EXPECT_EQ(OneOrMany(1, "is", "are"), "is");
    EXPECT_EQ(OneOrMany(0, "is", "are"), "are");
    EXPECT_EQ(OneOrMany(11, "is", "are"), "are");
}

// Whole from half a millimetre up, each side of it; below, two significant
// digits down to a billionth; no sign on a 0.
TEST(Format, WholeMillimetresTellASmallFigureAsItIs) {
    using namespace ridgeforge;
    EXPECT_EQ(FormatWholeMillimetres(1234.4), "1,234");
    EXPECT_EQ(FormatWholeMillimetres(-27.0), "-27");
    // Exactly half a millimetre rounds up to a whole 1, while 0.49 falls below that threshold and
    // keeps two significant digits.
    EXPECT_EQ(FormatWholeMillimetres(0.5), "1");
    EXPECT_EQ(FormatWholeMillimetres(0.49), "0.49");
    EXPECT_EQ(FormatWholeMillimetres(-0.027), "-0.027");
    // Two significant digits of 1e-6 keep their trailing zero, giving "0.0000010".
    EXPECT_EQ(FormatWholeMillimetres(1e-6), "0.0000010");
    // Below a billionth the figure is 0, and the minus sign goes with it.
    EXPECT_EQ(FormatWholeMillimetres(-1e-12), "0");
    EXPECT_EQ(FormatWholeMillimetres(0.0), "0");
    // A huge value prints the exact digits of the double, with no grouping.
    EXPECT_EQ(FormatWholeMillimetres(8e27), "8000000000000000106300440576");
}

TEST(Format, AShownFigureThatRoundsToZeroHasNoSign) {
    using namespace ridgeforge;
    // -0.0004 at three places rounds to zero, so it shows as "0.000" with no sign.
    EXPECT_EQ(FormatShownFixed(-0.0004, 3), "0.000");
    EXPECT_EQ(FormatShownFixed(-0.0, 2), "0.00");
    EXPECT_EQ(FormatShownFixed(-0.04, 1), "0.0");
    EXPECT_EQ(FormatShownFixed(-0.3, 0), "0");
    // Just past half the last place the figure is not zero and keeps its sign.
    EXPECT_EQ(FormatShownFixed(-0.0006, 3), "-0.001");
    EXPECT_EQ(FormatShownFixed(-10.0, 3), "-10.000");
    // -100.004 rounds to -100.00, which is not zero, so it keeps its sign.
    EXPECT_EQ(FormatShownFixed(-100.004, 2), "-100.00");
    EXPECT_EQ(FormatShownFixed(0.0004, 3), "0.000");
    EXPECT_EQ(FormatShownFixed(2.5, 3), "2.500");
}
