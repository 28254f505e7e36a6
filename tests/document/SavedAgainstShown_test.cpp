#include "document/SavedAgainstShown.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "document/ExportCheck.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/StlExport.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/document/ToolHost.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

ResultMeasure Measure(std::uint64_t triangles, double volume, float side, float largest) {
    ResultMeasure m;
    m.triangles = triangles;
    m.volume = volume;
    m.dimensions = {side, side, side};
    m.largestCoordinate = largest;
    return m;
}

// Both sides of each percent: 10 of 1,000 triangles lost, 80 of 8,000 cubic
// mm, 0.2 of 20 mm plus two float spacings (2^-19 mm at 20 mm, 0.125 mm at
// 1 km).
TEST(SavedAgainstShown, ALossOverAPercentIsNamedAndRoundingIsNot) {
    const ResultMeasure shown = Measure(1000, 8000.0, 20.0f, 20.0f);
    EXPECT_EQ(LossesAgainstShown(shown, shown), L"");
    EXPECT_EQ(LossesAgainstShown(shown, Measure(990, 8080.0, 20.2f, 20.0f)), L"");
    EXPECT_EQ(LossesAgainstShown(shown, Measure(1500, 7920.0, 19.8f, 20.0f)), L"");  // more triangles lose nothing
    EXPECT_EQ(LossesAgainstShown(shown, Measure(989, 8000.0, 20.0f, 20.0f)), L"989 triangles of the 1,000 shown");
    EXPECT_EQ(LossesAgainstShown(shown, Measure(1000, 8081.0, 20.0f, 20.0f)), L"8081 cubic mm of the 8000 shown");
    EXPECT_EQ(LossesAgainstShown(shown, Measure(1000, 7919.0, 20.0f, 20.0f)), L"7919 cubic mm of the 8000 shown");
    EXPECT_EQ(LossesAgainstShown(shown, Measure(8, 539.0, 12.0f, 20.0f)),
              L"8 triangles of the 1,000 shown; 539 cubic mm of the 8000 shown; 12.00 x 12.00 x 12.00 mm of the "
              L"20.00 x 20.00 x 20.00 mm shown");
    ResultMeasure oneSide = shown;
    oneSide.dimensions.y = 20.21f;
    EXPECT_EQ(LossesAgainstShown(shown, oneSide), L"20.00 x 20.21 x 20.00 mm of the 20.00 x 20.00 x 20.00 mm shown");

    // 1 km out a box side may move by rounding too.
    const ResultMeasure far = Measure(1000, 8000.0, 20.0f, 1e6f);
    EXPECT_EQ(LossesAgainstShown(far, Measure(1000, 8000.0, 20.3f, 1e6f)), L"");
    EXPECT_NE(LossesAgainstShown(far, Measure(1000, 8000.0, 20.35f, 1e6f)), L"");
    // Nothing shown, nothing to lose.
    EXPECT_EQ(LossesAgainstShown(ResultMeasure{}, Measure(8, 539.0, 12.0f, 20.0f)), L"");
}

TEST(SavedAgainstShown, TheMeasureReadsPositionsNotStaleBounds) {
    mesh::TriangleMesh cube = test::MakeBox({-30, 2, 4}, {-10, 22, 24});
    cube.boundsValid = false;
    const ResultMeasure m = MeasureResult(cube);
    EXPECT_EQ(m.triangles, 12u);
    EXPECT_NEAR(m.volume, 8000.0, 1e-3);
    EXPECT_EQ(m.dimensions, (mesh::Vec3f{20, 20, 20}));
    EXPECT_EQ(m.largestCoordinate, 30.0f);
}

// The open tray holds 7,500 cubic mm about its box's centre wherever it
// lies; about the origin it is about 2e8 at 1 km, and a percent of that
// hides a floor raised 4 mm (800 cubic mm, over a tenth of the tray).
TEST(SavedAgainstShown, ATrayFarOutIsMeasuredAboutItsBox) {
    for (const float offset : {0.0f, 1e6f, 5e6f}) {
        SCOPED_TRACE(testing::Message() << "at " << offset << " mm");
        const mesh::Vec3f out{offset, offset, offset};
        const ResultMeasure shown = MeasureResult(test::Moved(test::MakeDentedTray(0.0f), out));
        EXPECT_NEAR(shown.volume, 7500.0, 1e-6);
        const ResultMeasure saved = MeasureResult(test::Moved(test::MakeDentedTray(4.0f), out));
        EXPECT_EQ(LossesAgainstShown(shown, saved), L"6700 cubic mm of the 7500 shown");
    }
}

// The check is handed the 12-triangle cube where a 6 x 6 grid cube (432
// triangles) of the same size was shown.
TEST(SavedAgainstShown, TheExportCheckFailsAMeshThatLostTriangles) {
    const mesh::TriangleMesh shownCube = test::MakeGridBox({0, 0, 0}, {20, 20, 20}, 6);
    mesh::TriangleMesh saved = test::MakeBox({0, 0, 0}, {20, 20, 20});
    saved.RecomputeBounds();
    mesh::DisplacementBase base;
    std::wstring text;
    EXPECT_FALSE(ExportCheckReport(saved, base, MeasureResult(shownCube), text));
    EXPECT_NE(text.find(L"  PROBLEM the file would lose what the result shows: 12 triangles of the 432 shown\r\n"),
              std::wstring::npos)
        << Utf8FromWide(text);
    EXPECT_TRUE(ExportCheckReport(saved, base, MeasureResult(saved), text));
    EXPECT_EQ(text.find(L"PROBLEM"), std::wstring::npos);
}

TEST(SavedAgainstShown, TheRoundTripOfAFileThatLostTrianglesIsAProblem) {
    test::ToolDocument d;
    test::TempDir dir("saved-shown");
    d.doc.OnTestCube();
    CRidgeforgeDoc::ExportPlan plan;
    plan.mesh = test::MakeBox({0, 0, 0}, {20, 20, 20});
    plan.mesh.RecomputeBounds();
    plan.shown = MeasureResult(test::MakeGridBox({0, 0, 0}, {20, 20, 20}, 6));
    ASSERT_TRUE(d.doc.ExportStl((dir / "lost.stl").wstring(), false, plan));
    EXPECT_TRUE(d.host.Logged(L"Round trip: CHANGED"));
    EXPECT_FALSE(d.host.Logged(L"Round trip: unchanged"));
    EXPECT_TRUE(d.host.Logged(L"PROBLEM: the file lost what the result shows: 12 triangles of the 432 shown."));

    plan.shown = MeasureResult(plan.mesh);
    d.host.log.clear();
    ASSERT_TRUE(d.doc.ExportStl((dir / "kept.stl").wstring(), false, plan));
    EXPECT_TRUE(d.host.Logged(L"Round trip: unchanged"));
    EXPECT_FALSE(d.host.Logged(L"PROBLEM"));
}

// A file that lost only its height: the triangles and the volume as shown,
// the width and depth too, the height one side or the other of a percent
// plus rounding (0.2 mm of 20 mm at 20 mm out).
TEST(SavedAgainstShown, AFileThatLostOnlyItsHeightIsNamed) {
    const ResultMeasure shown = Measure(1000, 8000.0, 20.0f, 20.0f);
    ResultMeasure lower = shown;
    lower.dimensions.z = 19.8f;
    EXPECT_EQ(LossesAgainstShown(shown, lower), L"");
    lower.dimensions.z = 19.79f;
    EXPECT_EQ(LossesAgainstShown(shown, lower), L"20.00 x 20.00 x 19.79 mm of the 20.00 x 20.00 x 20.00 mm shown");

    // The save check and the read-back of the written file: the part saved
    // is the 20 mm cube, the result shown was 21 mm high with the same
    // triangles and volume.
    const mesh::TriangleMesh cube = test::MakeGridBox({0, 0, 0}, {20, 20, 20}, 6);
    ResultMeasure taller = MeasureResult(cube);
    taller.dimensions.z = 21.0f;
    const std::wstring named = L"20.00 x 20.00 x 20.00 mm of the 20.00 x 20.00 x 21.00 mm shown";
    mesh::TriangleMesh saved = cube;
    saved.RecomputeBounds();
    mesh::DisplacementBase base;
    std::wstring text;
    EXPECT_FALSE(ExportCheckReport(saved, base, taller, text));
    EXPECT_NE(text.find(L"  PROBLEM the file would lose what the result shows: " + named + L"\r\n"), std::wstring::npos)
        << Utf8FromWide(text);

    test::ToolDocument d;
    test::TempDir dir("saved-height");
    d.doc.OnTestCube();
    CRidgeforgeDoc::ExportPlan plan;
    plan.mesh = saved;
    plan.shown = taller;
    ASSERT_TRUE(d.doc.ExportStl((dir / "lower.stl").wstring(), false, plan));
    EXPECT_TRUE(d.host.Logged(L"Round trip: CHANGED"));
    EXPECT_TRUE(d.host.Logged(L"PROBLEM: the file lost what the result shows: " + named + L"."));
}

// The read-back compares the box as written: a file whose part moved along
// z alone changed, though its size, triangles and volume did not.
TEST(SavedAgainstShown, TheRoundTripSeesABoxMovedAlongZAlone) {
    mesh::TriangleMesh written = test::MakeBox({0, 0, 0}, {20, 10, 5});
    mesh::TriangleMesh raised = test::MakeBox({0, 0, 0.5f}, {20, 10, 5.5f});
    written.RecomputeBounds();
    raised.RecomputeBounds();
    const mesh::StlRoundTripCheck check = mesh::CompareRoundTrip(written, raised);
    EXPECT_FALSE(check.unchanged);
    EXPECT_EQ(check.differences, std::vector<std::string>{
                                     "Bounding box changed from 20.00 x 10.00 x 5.00 mm to 20.00 x 10.00 x 5.00 mm."});
    EXPECT_TRUE(mesh::CompareRoundTrip(written, written).unchanged);
}

}  // namespace
}  // namespace ridgeforge
