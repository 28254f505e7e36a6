// Every number a project brings, at the extremes a damaged or hostile file
// can hold, against the range its meaning allows: the value used and the
// line that names it. The ranges below are written from what each setting
// means, not read from the holder.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/ProjectFile.h"
#include "document/ProjectRanges.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/TestShapes.h"
#include "mesh/remesh/Remesh.h"
#include "tests/document/FakeHost.h"
#include "tests/support/TestSupport.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kExtremes[] = {2147483647.0f, -2147483648.0f, 3.4e38f, -3.4e38f, 1e-40f, -1.0f, 0.0f, kNaN};
constexpr std::int32_t kWholeExtremes[] = {INT_MAX, INT_MIN, -1, 0};

// What a value becomes: a range with what a NaN takes, a size that must be
// above 0 (anything else takes its default, then the range), or an angle.
struct Rule {
    enum Kind { Clamp, PositiveClamp, Angle } kind;
    float lo = 0.0f;
    float hi = 0.0f;
    float otherwise = 0.0f;  // for a NaN, or for a size not above 0
};

float Expected(const Rule& rule, float read) {
    switch (rule.kind) {
        case Rule::Clamp:
            if (std::isnan(read)) return rule.otherwise;
            return read < rule.lo ? rule.lo : (read > rule.hi ? rule.hi : read);
        case Rule::PositiveClamp:
            if (!(read > 0.0f)) return rule.otherwise;
            return read < rule.lo ? rule.lo : (read > rule.hi ? rule.hi : read);
        case Rule::Angle:
            break;
    }
    // 2^31 is 5,965,232 turns and 128 degrees.
    if (read == 2147483647.0f) return 128.0f;
    if (read == -2147483648.0f) return -128.0f;
    if (std::isnan(read)) return 0.0f;
    return read;  // the rest lie within a turn, or are checked apart
}

struct FloatRow {
    std::string name;
    std::function<float&(ProjectFileData&)> field;
    Rule rule;
};

struct WholeRow {
    std::string name;
    std::function<std::int32_t&(ProjectFileData&)> field;
    std::int32_t lo;
    std::int32_t hi;
};

ProjectFileData WithOneMask() {
    ProjectFileData p;
    p.testShape = "cube";
    mesh::MaskVolume mask;
    mask.name = "M";
    p.masks.push_back(mask);
    return p;
}

std::vector<FloatRow> FloatRows() {
    const Rule position{Rule::Clamp, -1e7f, 1e7f, 0.0f};
    const Rule angle{Rule::Angle};
    const Rule length{Rule::Clamp, 0.0f, 100000.0f, 0.0f};
    std::vector<FloatRow> rows = {
        {"texture width (mm)",
         [](ProjectFileData& p) -> float& { return p.textureSettings.widthMillimetres; },
         {Rule::PositiveClamp, 0.01f, 100000.0f, 30.0f}},
        {"texture height (mm)",
         [](ProjectFileData& p) -> float& { return p.textureSettings.heightMillimetres; },
         {Rule::PositiveClamp, 0.01f, 100000.0f, 30.0f}},
        {"texture offset X (mm)", [](ProjectFileData& p) -> float& { return p.textureSettings.offsetMillimetres[0]; },
         position},
        {"texture offset Y (mm)", [](ProjectFileData& p) -> float& { return p.textureSettings.offsetMillimetres[1]; },
         position},
        {"texture rotation (degrees)", [](ProjectFileData& p) -> float& { return p.textureSettings.rotationDegrees; },
         angle},
        {"blur (mm)", [](ProjectFileData& p) -> float& { return p.textureSettings.blurMillimetres; }, length},
        {"input black level",
         [](ProjectFileData& p) -> float& { return p.textureSettings.blackLevel; },
         {Rule::Clamp, 0.0f, 1.0f, 0.0f}},
        {"gamma",
         [](ProjectFileData& p) -> float& { return p.textureSettings.gamma; },
         {Rule::PositiveClamp, 0.1001001f, 10.0f, 1.0f}},
        {"output black level",
         [](ProjectFileData& p) -> float& { return p.textureSettings.outputBlackLevel; },
         {Rule::Clamp, 0.0f, 1.0f, 0.0f}},
        {"output white level",
         [](ProjectFileData& p) -> float& { return p.textureSettings.outputWhiteLevel; },
         {Rule::Clamp, 0.0f, 1.0f, 0.0f}},
        {"blend sharpness",
         [](ProjectFileData& p) -> float& { return p.projection.box.blendSharpness; },
         {Rule::Clamp, 1.0f, 16.0f, 1.0f}},
        {"seam angle (degrees)", [](ProjectFileData& p) -> float& { return p.projection.cylinder.seamDegrees; }, angle},
        {"feather (mm) of mask \"M\"", [](ProjectFileData& p) -> float& { return p.masks[0].featherMillimetres; },
         length},
        {"triangle size (mm)",
         [](ProjectFileData& p) -> float& { return p.remesh.targetEdgeMillimetres; },
         {Rule::Clamp, 0.01f, 100000.0f, 0.01f}},
        {"feature angle (degrees)",
         [](ProjectFileData& p) -> float& { return p.remesh.featureAngleDegrees; },
         {Rule::Clamp, 0.0f, 180.0f, 40.0f}},
        {"relaxation",
         [](ProjectFileData& p) -> float& { return p.remesh.relaxation; },
         {Rule::Clamp, 0.0f, 1.0f, 0.5f}},
        {"contour sharpness",
         [](ProjectFileData& p) -> float& { return p.remesh.dualContouring.sharpness; },
         {Rule::Clamp, 0.0f, 100.0f, 1.0f}},
        {"disconnected pieces threshold",
         [](ProjectFileData& p) -> float& { return p.remesh.dualContouring.disconnectedThreshold; },
         {Rule::Clamp, 0.0f, 1.0f, 1.0f}},
        {"strength (mm)",
         [](ProjectFileData& p) -> float& { return p.displacement.strengthMillimetres; },
         {Rule::Clamp, 0.0f, 100000.0f, 0.0f}},
        {"midlevel",
         [](ProjectFileData& p) -> float& { return p.displacement.midLevel; },
         {Rule::Clamp, 0.0f, 1.0f, 0.0f}},
        {"largest tilt (degrees)",
         [](ProjectFileData& p) -> float& { return p.displacement.maximumTiltDegrees; },
         {Rule::Clamp, 10.0f, 179.0f, 80.0f}},
        {"wall threshold (mm)",
         [](ProjectFileData& p) -> float& { return p.displacement.wallThresholdMillimetres; },
         {Rule::Clamp, 0.0f, 100.0f, 0.42f}},
        {"base plane (mm)", [](ProjectFileData& p) -> float& { return p.displacement.base.planeMillimetres; },
         position},
        {"base band (mm)", [](ProjectFileData& p) -> float& { return p.displacement.base.bandMillimetres; }, length},
        {"planar tolerance (mm)",
         [](ProjectFileData& p) -> float& { return p.simplify.planarToleranceMillimetres; },
         {Rule::Clamp, 1e-6f, 1.0f, 1e-6f}},
        {"relative planar tolerance",
         [](ProjectFileData& p) -> float& { return p.simplify.relativePlanarTolerance; },
         {Rule::Clamp, 0.0f, 1.0f, 1e-6f}},
        {"planar angle (degrees)",
         [](ProjectFileData& p) -> float& { return p.simplify.planarAngleDegrees; },
         {Rule::Clamp, 0.0f, 90.0f, 1.0f}},
        {"smallest triangle height (mm)",
         [](ProjectFileData& p) -> float& { return p.simplify.minimumTriangleHeightMillimetres; },
         {Rule::Clamp, 0.0f, 100000.0f, 0.001f}},
        {"detail level",
         [](ProjectFileData& p) -> float& { return p.simplify.meshDetailError; },
         {Rule::Clamp, 1e-5f, 10.0f, 1e-5f}},
        {"largest hole to fill (mm)",
         [](ProjectFileData& p) -> float& { return p.exportCleanup.maximumHoleMillimetres; }, length},
        {"narrowest slit to fill (mm)",
         [](ProjectFileData& p) -> float& { return p.exportCleanup.maximumSlitWidthMillimetres; }, length},
        {"largest fix move (mm)", [](ProjectFileData& p) -> float& { return p.exportFixes.maximumMoveMillimetres; },
         length},
    };
    // Every axis of the cage and the mask, and every side's layer.
    for (int a = 0; a < 3; ++a) {
        const std::string axis(1, "XYZ"[a]);
        const auto of = [a](mesh::Vec3f& v) -> float& { return a == 0 ? v.x : (a == 1 ? v.y : v.z); };
        rows.push_back({"cage centre " + axis + " (mm)",
                        [of](ProjectFileData& p) -> float& { return of(p.projection.cage.center); }, position});
        rows.push_back({"cage rotation " + axis + " (degrees)",
                        [of](ProjectFileData& p) -> float& { return of(p.projection.cage.rotationDegrees); }, angle});
        rows.push_back({"cage size " + axis + " (mm)",
                        [of](ProjectFileData& p) -> float& { return of(p.projection.cage.size); },
                        {Rule::Clamp, 0.001f, 1e7f, 1.0f}});
        rows.push_back({"centre " + axis + " (mm) of mask \"M\"",
                        [of](ProjectFileData& p) -> float& { return of(p.masks[0].center); }, position});
        rows.push_back({"rotation " + axis + " (degrees) of mask \"M\"",
                        [of](ProjectFileData& p) -> float& { return of(p.masks[0].rotationDegrees); }, angle});
        rows.push_back({"size " + axis + " (mm) of mask \"M\"",
                        [of](ProjectFileData& p) -> float& { return of(p.masks[0].size); },
                        {Rule::Clamp, 0.5f, 1e7f, 0.5f}});
    }
    const char* const sides[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    for (std::size_t side = 0; side < 6; ++side) {
        const std::string on = std::string(" on the ") + sides[side] + " side";
        rows.push_back({"texture origin X (mm)" + on,
                        [side](ProjectFileData& p) -> float& { return p.projection.layer[side].originMillimetres[0]; },
                        position});
        rows.push_back({"texture origin Y (mm)" + on,
                        [side](ProjectFileData& p) -> float& { return p.projection.layer[side].originMillimetres[1]; },
                        position});
        rows.push_back({"texture rotation (degrees)" + on,
                        [side](ProjectFileData& p) -> float& { return p.projection.layer[side].rotationDegrees; },
                        angle});
        rows.push_back({"texture zoom" + on,
                        [side](ProjectFileData& p) -> float& { return p.projection.layer[side].zoom; },
                        {Rule::PositiveClamp, 0.05f, 20.0f, 1.0f}});
    }
    return rows;
}

std::vector<WholeRow> WholeRows() {
    std::vector<WholeRow> rows = {
        {"remesh rounds", [](ProjectFileData& p) -> std::int32_t& { return p.remesh.rounds; }, 1, 50},
        {"largest valence", [](ProjectFileData& p) -> std::int32_t& { return p.simplify.maximumValence; }, 3, 240},
        {"simplify sweeps", [](ProjectFileData& p) -> std::int32_t& { return p.simplify.maximumSweeps; }, 1, 640},
        {"export fix rounds", [](ProjectFileData& p) -> std::int32_t& { return p.exportFixes.maximumRounds; }, 1, 400},
        {"base axis", [](ProjectFileData& p) -> std::int32_t& { return p.displacement.base.axis; }, 0, 2},
    };
    const char* const sides[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    for (std::size_t side = 0; side < 6; ++side) {
        rows.push_back({std::string("texture image on the ") + sides[side] + " side",
                        [side](ProjectFileData& p) -> std::int32_t& { return p.projection.layer[side].image; }, 0, 0});
    }
    return rows;
}

// The lines that name `name`.
std::vector<std::string> Naming(const std::vector<HeldValue>& held, const std::string& name) {
    std::vector<std::string> lines;
    for (const HeldValue& value : held) {
        const std::string line = DescribeHeldValue(value);
        if (line.rfind("The project's " + name + " ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(ProjectRanges, EveryNumberOfAProjectIsHeldAtItsExtremesWithItsLine) {
    for (const FloatRow& row : FloatRows()) {
        for (const float read : kExtremes) {
            SCOPED_TRACE(row.name + " read as " + std::to_string(read));
            ProjectFileData p = WithOneMask();
            row.field(p) = read;
            const std::vector<HeldValue> held = HoldProjectToRanges(p);
            const float used = row.field(p);
            const bool farAngle = row.rule.kind == Rule::Angle && std::fabs(read) == 3.4e38f;
            if (farAngle) {
                // Whole turns dropped: within one turn either way, on the same side.
                EXPECT_LE(std::fabs(used), 360.0f);
                EXPECT_EQ(std::signbit(used), std::signbit(read));
            } else {
                EXPECT_TRUE(Same(used, Expected(row.rule, read))) << "used " << used;
            }
            const std::vector<std::string> lines = Naming(held, row.name);
            if (Same(used, read)) {
                EXPECT_TRUE(lines.empty()) << lines.front();
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find(" is outside what the program allows ("), std::string::npos) << lines[0];
            }
        }
    }
    for (const WholeRow& row : WholeRows()) {
        for (const std::int32_t read : kWholeExtremes) {
            SCOPED_TRACE(row.name + " read as " + std::to_string(read));
            ProjectFileData p = WithOneMask();
            row.field(p) = read;
            const std::vector<HeldValue> held = HoldProjectToRanges(p);
            const std::int32_t expected = read < row.lo ? row.lo : (read > row.hi ? row.hi : read);
            EXPECT_EQ(row.field(p), expected);
            const std::vector<std::string> lines = Naming(held, row.name);
            if (expected == read) {
                EXPECT_TRUE(lines.empty());
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0], "The project's " + row.name + " " + std::to_string(read) +
                                        " is outside what the program allows (whole numbers " + std::to_string(row.lo) +
                                        " to " + std::to_string(row.hi) + "), so " + std::to_string(expected) +
                                        " is used.");
            }
        }
    }
}

// The fields with rules of their own: the input white level stays above the
// black one (0 here) by one step of 255, the triangle limits hold to 0.1 to
// 200 million with 0 showing the whole mesh, and the test grid takes one of
// its three sizes.
TEST(ProjectRanges, TheLevelsTheLimitsAndTheTestGridKeepTheirOwnRules) {
    const float step = 1.0f / 255.0f;
    const struct {
        float read;
        float used;
    } whites[] = {{2147483647.0f, 1.0f}, {-2147483648.0f, step}, {3.4e38f, 1.0f}, {-3.4e38f, step},
                  {1e-40f, 1e-40f},      {-1.0f, step},          {0.0f, step},    {kNaN, step}};
    for (const auto& w : whites) {
        SCOPED_TRACE(w.read);
        ProjectFileData p = WithOneMask();
        p.textureSettings.whiteLevel = w.read;
        const std::vector<HeldValue> held = HoldProjectToRanges(p);
        EXPECT_EQ(p.textureSettings.whiteLevel, w.used);
        EXPECT_EQ(held.empty(), w.used == w.read);
    }
    const struct {
        std::uint64_t read;
        std::uint64_t maximum;
        std::uint64_t display;
    } counts[] = {{0, 100'000, 0},
                  {1, 100'000, 100'000},
                  {99'999, 100'000, 100'000},
                  {200'000'001, 200'000'000, 200'000'000},
                  {UINT64_MAX, 200'000'000, 200'000'000}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.read);
        ProjectFileData p = WithOneMask();
        p.maximumTriangles = c.read;
        p.displayTriangles = c.read;
        const std::vector<HeldValue> held = HoldProjectToRanges(p);
        EXPECT_EQ(p.maximumTriangles, c.maximum);
        EXPECT_EQ(p.displayTriangles, c.display);
        EXPECT_EQ(held.size(), c.display == c.read ? 1u : 2u);
        EXPECT_EQ(held[0].name, "triangle limit");
    }
    for (const std::int32_t cells : {INT_MAX, INT_MIN, -1, 0, 255}) {
        ProjectFileData p = WithOneMask();
        p.occupancyCells = cells;
        const std::vector<HeldValue> held = HoldProjectToRanges(p);
        EXPECT_EQ(p.occupancyCells, 256);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(DescribeHeldValue(held[0]), "The project's test grid (cells across) " + std::to_string(cells) +
                                                  " is outside what the program allows (128, 256 or 512), so 256 is "
                                                  "used.");
    }
}

// The defaults themselves lie inside every range: a fresh project says nothing.
TEST(ProjectRanges, AProjectOfDefaultsIsTakenAsItStands) {
    ProjectFileData p = WithOneMask();
    const ProjectFileData before = p;
    EXPECT_TRUE(HoldProjectToRanges(p).empty());
    EXPECT_TRUE(p == before);
}

// Each axis of a mask on its own: a bad Z leaves X and Y as they are and the
// line names Z alone.
TEST(ProjectRanges, AMaskSizeIsHeldAxisByAxis) {
    for (const float z : {0.0f, -4.0f, kNaN}) {
        ProjectFileData p = WithOneMask();
        p.masks[0].name = "Ring";
        p.masks[0].size = {12.0f, 7.5f, z};
        const std::vector<HeldValue> held = HoldProjectToRanges(p);
        EXPECT_EQ(p.masks[0].size.x, 12.0f);
        EXPECT_EQ(p.masks[0].size.y, 7.5f);
        EXPECT_EQ(p.masks[0].size.z, 0.5f);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].name, "size Z (mm) of mask \"Ring\"");
        EXPECT_EQ(held[0].used, "0.5");
    }
}

// More masks than the reader takes are named with the count the file gave;
// the most it takes, and a count the writer itself wrote back, say nothing.
TEST(ProjectRanges, AMaskCountPastTheMostReadIsNamed) {
    test::TempDir dir("project-masks");
    const struct {
        std::uint64_t count;
        std::size_t masks;
        const char* line;
    } cases[] = {
        {256, 256, nullptr},
        {257, 256, "The project's mask count 257 is outside what the program allows (0 to 256), so 256 is used."},
        {18446744073709551615u, 256,
         "The project's mask count 18446744073709551615 is outside what the program allows (0 to 256), so 256 is "
         "used."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        test::WriteTextFile(dir / "m.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube"},
            "maskCount": )" + std::to_string(c.count) + "}");
        ProjectFileData p;
        std::string error;
        ASSERT_TRUE(ReadProjectJson(dir / "m.rgproj", p, error)) << error;
        const std::vector<HeldValue> held = HoldProjectToRanges(p);
        EXPECT_EQ(p.masks.size(), c.masks);
        EXPECT_EQ(p.maskCountOverLimit, 0u);
        if (c.line == nullptr) {
            EXPECT_TRUE(held.empty());
        } else {
            ASSERT_EQ(held.size(), 1u);
            EXPECT_EQ(DescribeHeldValue(held[0]), c.line);
        }
        // Saved again, the project holds the masks it has and opens without a word.
        ASSERT_TRUE(WriteProjectJson(dir / "again.rgproj", p, error)) << error;
        ProjectFileData again;
        ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", again, error)) << error;
        EXPECT_TRUE(HoldProjectToRanges(again).empty());
        EXPECT_EQ(again.masks.size(), c.masks);
    }
}

std::vector<CString> HeldLines(const test::FakeHost& host) {
    std::vector<CString> lines;
    for (const test::LogLine& line : host.log)
        if (line.text.find(L"outside what the program allows") != CString::npos) lines.push_back(line.text);
    return lines;
}

// Through the file and the open: the integers at the ends of what the reader
// takes, the floats at the ends of what a float holds. The remesh that the
// rounds drive ends after the held count of rounds.
TEST(ProjectRanges, AnOpenedProjectHoldsItsNumbersAndItsToolsEnd) {
    test::TempDir dir("project-ranges");
    ProjectFileData p;
    p.testShape = "cube";
    p.remesh.method = mesh::kRemeshIsotropic;
    p.remesh.rounds = INT_MAX;
    p.remesh.targetEdgeMillimetres = 5.0f;
    p.simplify.maximumSweeps = INT_MIN;
    p.exportFixes.maximumRounds = INT_MAX;
    p.displacement.base.axis = -2147483647 - 1;
    p.displacement.maximumTiltDegrees = -1e30f;
    p.projection.cylinder.seamDegrees = 540.0f;
    p.projection.layer[2].image = 7;
    p.projection.cage.size.y = 1e-40f;
    p.displayTriangles = 0;
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "p.rgproj", p, error)) << error;

    test::HostedDocument d;
    ASSERT_TRUE(d.doc.OpenProject(WideFromPath(dir / "p.rgproj")));
    EXPECT_EQ(d.doc.remeshSettings.rounds, 50);
    EXPECT_EQ(d.doc.simplifySettings.maximumSweeps, 1);
    EXPECT_EQ(d.doc.exportFixes.maximumRounds, 400);
    EXPECT_EQ(d.doc.displacementSettings.base.axis, 0);
    EXPECT_EQ(d.doc.displacementSettings.maximumTiltDegrees, 10.0f);
    EXPECT_EQ(d.doc.projection.cylinder.seamDegrees, 180.0f);
    EXPECT_EQ(d.doc.projection.layer[2].image, 0);
    EXPECT_EQ(d.doc.projection.cage.size.y, 0.001f);
    // 0 shows the whole mesh and is no value out of range.
    EXPECT_EQ(d.doc.displayTriangles, 0u);
    const std::vector<CString> held = HeldLines(d.host);
    EXPECT_EQ(held.size(), 8u);
    for (const CString& line : held) EXPECT_EQ(line.find(L"display limit"), CString::npos);
    bool roundsNamed = false;
    for (const CString& line : held) {
        roundsNamed = roundsNamed || line ==
                                         L"The project's remesh rounds 2147483647 is outside what the program "
                                         L"allows (whole numbers 1 to 50), so 50 is used.";
    }
    EXPECT_TRUE(roundsNamed);

    // Stopped after far more looks than fifty rounds of a small part take.
    mesh::TriangleMesh cube = mesh::MakeTestCube(20.0f);
    int looks = 0;
    const mesh::RemeshReport report =
        mesh::Remesh(cube, d.doc.remeshSettings, [&looks](const std::string&, float) { return ++looks < 5000; });
    EXPECT_FALSE(report.cancelled) << looks << " looks";
}

TEST(ProjectRanges, AVersionThisProgramDoesNotKnowIsRefused) {
    test::TempDir dir("project-versions");
    const std::string head = R"({"application": "Ridgeforge project", "part": {"testShape": "cube"}, "version": )";
    const struct {
        const char* version;
        std::string_view error;
    } cases[] = {
        {"99999999999999999999", kProjectFromNewerProgram},
        {"2", kProjectFromNewerProgram},
        {"1.5", kProjectFromNewerProgram},
        {"\"2\"", kProjectOfUnknownVersion},
        {"\"1\"", kProjectOfUnknownVersion},
        {"-1", kProjectOfUnknownVersion},
        {"0", kProjectOfUnknownVersion},
        {"null", kProjectOfUnknownVersion},
        {"1", {}},
        {"1.0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        test::WriteTextFile(dir / "v.rgproj", head + c.version + "}");
        ProjectFileData data;
        data.testShape = "kept";
        std::string error;
        EXPECT_EQ(ReadProjectJson(dir / "v.rgproj", data, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(data.testShape, c.error.empty() ? "cube" : "kept");
    }
    // A project without a version, as written by hand, opens.
    test::WriteTextFile(dir / "none.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube"}})");
    ProjectFileData data;
    std::string error;
    EXPECT_TRUE(ReadProjectJson(dir / "none.rgproj", data, error)) << error;

    // The open says why and keeps the document as it was.
    test::WriteTextFile(dir / "new.rgproj", head + "2}");
    test::HostedDocument d;
    d.doc.OnTestSphere();
    EXPECT_FALSE(d.doc.OpenProject(WideFromPath(dir / "new.rgproj")));
    EXPECT_EQ(d.doc.testShape, "sphere");
    EXPECT_TRUE(d.host.Logged(L"Project not opened: the project was made by a newer Ruvolta"));
}

}  // namespace
}  // namespace ridgeforge
