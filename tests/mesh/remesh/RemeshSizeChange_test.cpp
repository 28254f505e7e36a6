#include "mesh/remesh/RemeshSizeChange.h"

#include <gtest/gtest.h>

#include <utility>

#include "testing/Shapes.h"

namespace ridgeforge::mesh {
namespace {

using test::MakeBox;

SurfaceFigures Closed(double area, double volume) { return {area, volume, true}; }
SurfaceFigures Open(double area) { return {area, 0.0, false}; }

TEST(RemeshSizeChange, FiguresAreTheBoxsWhereverItLiesAndAVolumeOnlyWhenClosed) {
    // 10 x 20 x 30 mm: 2 x (200 + 300 + 600) square mm, 6,000 cubic mm.
    for (const float out : {0.0f, 1'000'000.0f, -3'000'000.0f}) {
        SCOPED_TRACE(out);
        TriangleMesh box = MakeBox({out, out, 5}, {out + 10, out + 20, 35});
        SurfaceFigures figures = MeasureSurfaceFigures(box);
        EXPECT_TRUE(figures.closed);
        EXPECT_NEAR(figures.areaSquareMillimetres, 2200.0, 1e-9);
        EXPECT_NEAR(figures.volumeCubicMillimetres, 6000.0, 1e-9);

        // Turned inside out, it encloses the same volume with the other sign.
        for (std::size_t t = 0; t < box.indices.size(); t += 3) std::swap(box.indices[t + 1], box.indices[t + 2]);
        EXPECT_NEAR(MeasureSurfaceFigures(box).volumeCubicMillimetres, -6000.0, 1e-9);

        // Without its 10 x 20 top it is a tray: open, its volume not measured.
        box.indices.erase(box.indices.begin() + 6, box.indices.begin() + 12);
        figures = MeasureSurfaceFigures(box);
        EXPECT_FALSE(figures.closed);
        EXPECT_NEAR(figures.areaSquareMillimetres, 2000.0, 1e-9);
        EXPECT_EQ(figures.volumeCubicMillimetres, 0.0);
    }
    TriangleMesh broken = MakeBox({0, 0, 0}, {1, 1, 1});
    broken.indices.back() = 8;
    EXPECT_EQ(MeasureSurfaceFigures(broken).areaSquareMillimetres, 0.0);
    EXPECT_FALSE(MeasureSurfaceFigures(TriangleMesh{}).closed);
}

TEST(RemeshSizeChange, ATenthOffIsSaidAndHalfOrTwiceIsRefused) {
    const SurfaceFigures part = Closed(1000.0, 500.0);
    const auto verdict = [&part](SurfaceFigures result) { return JudgeRemeshSize(part, result).verdict; };
    using enum RemeshSizeVerdict;
    // Area: each boundary from both sides, the volume kept.
    EXPECT_EQ(verdict(Closed(1090.0, 500.0)), kKept);
    EXPECT_EQ(verdict(Closed(1110.0, 500.0)), kChanged);
    EXPECT_EQ(verdict(Closed(910.0, 500.0)), kKept);
    EXPECT_EQ(verdict(Closed(890.0, 500.0)), kChanged);
    EXPECT_EQ(verdict(Closed(1990.0, 500.0)), kChanged);
    EXPECT_EQ(verdict(Closed(2010.0, 500.0)), kRefused);
    EXPECT_EQ(verdict(Closed(510.0, 500.0)), kChanged);
    EXPECT_EQ(verdict(Closed(490.0, 500.0)), kRefused);
    // Volume, the area kept.
    EXPECT_EQ(verdict(Closed(1000.0, 545.0)), kKept);
    EXPECT_EQ(verdict(Closed(1000.0, 555.0)), kChanged);
    EXPECT_EQ(verdict(Closed(1000.0, 455.0)), kKept);
    EXPECT_EQ(verdict(Closed(1000.0, 445.0)), kChanged);
    EXPECT_EQ(verdict(Closed(1000.0, 990.0)), kChanged);
    EXPECT_EQ(verdict(Closed(1000.0, 1010.0)), kRefused);
    EXPECT_EQ(verdict(Closed(1000.0, 255.0)), kChanged);
    EXPECT_EQ(verdict(Closed(1000.0, 245.0)), kRefused);
    EXPECT_EQ(verdict(Closed(1000.0, -500.0)), kRefused);
    // An open result of a closed part has no volume to compare.
    EXPECT_EQ(verdict(Open(1000.0)), kKept);

    // An open part has no volume: only its area counts, and a result that
    // closes it encloses what it did not.
    const SurfaceFigures cup = Open(1000.0);
    EXPECT_EQ(JudgeRemeshSize(cup, Open(1050.0)).verdict, kKept);
    EXPECT_EQ(JudgeRemeshSize(cup, Open(1150.0)).verdict, kChanged);
    EXPECT_EQ(JudgeRemeshSize(cup, Closed(1050.0, 9000.0)).verdict, kChanged);
    EXPECT_EQ(JudgeRemeshSize(cup, Closed(2050.0, 9000.0)).verdict, kRefused);
    // Closed with an area change that reads 0 %, either way: seams shut,
    // nothing of the size changed. From one that reads 1 % on, it did.
    EXPECT_EQ(JudgeRemeshSize(cup, Closed(1004.9, 9000.0)).verdict, kKept);
    EXPECT_EQ(JudgeRemeshSize(cup, Closed(995.1, 9000.0)).verdict, kKept);
    EXPECT_EQ(JudgeRemeshSize(cup, Closed(1005.1, 9000.0)).verdict, kChanged);
    EXPECT_EQ(JudgeRemeshSize(cup, Closed(994.9, 9000.0)).verdict, kChanged);
    // A printer bed of open seams: 148,125 to 148,103 square mm.
    EXPECT_EQ(JudgeRemeshSize(Open(148125.0), Closed(148103.0, 261827.0)).verdict, kKept);
    // A part with no area has nothing to lose.
    EXPECT_EQ(JudgeRemeshSize(Open(0.0), Closed(10.0, 1.0)).verdict, kKept);
}

TEST(RemeshSizeChange, TheTextGivesBothFiguresAtAnySize) {
    EXPECT_EQ(FormatRemeshSizeChange(JudgeRemeshSize(Closed(2200.0, 6000.0), Closed(1500.0, 2900.0))),
              "volume 6,000 to 2,900 cubic mm (-52 %), area 2,200 to 1,500 square mm (-32 %)");
    // A part a fraction of a millimetre across keeps three digits.
    EXPECT_EQ(FormatRemeshSizeChange(JudgeRemeshSize(Closed(0.0911, 0.00283), Closed(0.0102, 0.0000849))),
              "volume 0.00283 to 0.0000849 cubic mm (-97 %), area 0.0911 to 0.0102 square mm (-89 %)");
    // 99.4 keeps its tenth, 99.6 rounds to a whole 100; a change under half
    // a percent reads 0.
    EXPECT_EQ(FormatRemeshSizeChange(JudgeRemeshSize(Closed(99.4, 12.345), Closed(99.6, 1234.5))),
              "volume 12.3 to 1,235 cubic mm (+9900 %), area 99.4 to 100 square mm (0 %)");
    EXPECT_EQ(FormatRemeshSizeChange(JudgeRemeshSize(Open(2197.85), Closed(2512.0, 9407.4))),
              "the part is open and the result closed, enclosing 9,407 cubic mm; area 2,198 to 2,512 square mm "
              "(+14 %)");
    EXPECT_EQ(FormatRemeshSizeChange(JudgeRemeshSize(Open(100.0), Open(40.0))),
              "area 100 to 40.0 square mm (-60 %)");
    EXPECT_EQ(FormatRemeshSizeChange(JudgeRemeshSize(Closed(100.0, 50.0), Closed(101.0, 50.5))), "");
}

}  // namespace
}  // namespace ridgeforge::mesh
