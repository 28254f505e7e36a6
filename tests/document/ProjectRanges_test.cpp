// Every number a project brings, at the extremes a damaged or hostile file
// can hold, against the range its meaning allows: the value used and the
// line that names it. The ranges below are written from what each setting
// means, not read from the holder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "document/ProjectRanges.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/TestShapes.h"
#include "mesh/remesh/Remesh.h"
#include "tests/document/FakeHost.h"
#include "tests/support/TestSupport.h"
#include "text/Format.h"
#include "text/NumberText.h"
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
        // Below the white level (1) by the levels control's step of one in 255.
        {"input black level",
         [](ProjectFileData& p) -> float& { return p.textureSettings.blackLevel; },
         {Rule::Clamp, 0.0f, 1.0f - 1.0f / 255.0f, 0.0f}},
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
                        {Rule::PositiveClamp, 1e-8f, 4e9f, 1.0f}});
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

// A count that is not the number of masks the file holds is held to the
// masks it holds, never more than the most the reader takes, and named as
// the file gives it; no mask is made up. Masks past the most are named by
// number, whatever the count says; a member that is no mask past it (not an
// object, an index written otherwise) is none.
TEST(ProjectRanges, AMaskCountIsHeldToTheMasksTheFileHolds) {
    test::TempDir dir("project-masks");
    const auto line = [](const std::string& count, int used, const std::string& leftOut = "") {
        return "The project's mask count " + count +
               " is outside what the program allows (the masks the project holds, at most 256" + leftOut + "), so " +
               std::to_string(used) + " is used.";
    };
    // The right number in the wrong type is told as that.
    const auto mistyped = [](const std::string& count, int used) {
        return "The project's mask count " + count +
               " is of the wrong type (the program allows the masks the project holds, at most 256), so " +
               std::to_string(used) + " is used.";
    };
    const auto masks = [](int from, int to) {
        std::string text;
        for (int i = from; i < to; ++i)
            text += ", \"mask" + std::to_string(i) + "\": {\"name\": \"m" + std::to_string(i) + "\"}";
        return text;
    };
    const std::string many = masks(0, 300);
    const std::string two = R"(, "mask0": {"name": "A"}, "mask1": {"name": "B", "featherMillimetres": 2})";
    const std::string notPast = R"(, "mask0256": {}, "mask257": 1, "mask25x": {}, "mask-300": {}, "mask": {})";
    const struct {
        const char* count;
        std::string masks;
        std::size_t used;
        std::string line;
    } cases[] = {
        {"2", two, 2, ""},
        {"2.0", two, 2, ""},
        {"5", two, 2, line("5", 2)},
        {"3", two, 2, line("3", 2)},
        {"1", two, 2, line("1", 2)},
        {"0", two, 2, line("0", 2)},
        {"-1", two, 2, line("-1", 2)},
        {"2.5", two, 2, line("2.5", 2)},
        {"1e300", "", 0, line("1e+300", 0)},
        {"1e400", "", 0, line("1e400", 0)},
        {"2e2", "", 0, line("200", 0)},
        {"257", "", 0, line("257", 0)},
        {"18446744073709551616", "", 0, line("18446744073709551616", 0)},
        {"99999999999999999999", two, 2, line("99999999999999999999", 2)},
        {"-0.0", "", 0, ""},
        {R"("2")", two, 2, mistyped(R"("2")", 2)},
        {"null", two, 2, mistyped("null", 2)},
        {"[2]", "", 0, mistyped("[2]", 0)},
        {"300", many, 256, line("300", 256, "; 44 masks past the 256th are left out")},
        {"256", many, 256, line("256", 256, "; 44 masks past the 256th are left out")},
        {"256", masks(0, 256), 256, ""},
        {"256", masks(0, 256) + notPast, 256, ""},
        {"257", masks(0, 257), 256, line("257", 256, "; 1 mask past the 256th is left out")},
        {"2", two + R"(, "mask99999999999999999999": {})", 2, line("2", 2, "; 1 mask past the 256th is left out")},
        {"2", two + masks(256, 258), 2, line("2", 2, "; 2 masks past the 256th are left out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        test::WriteTextFile(dir / "m.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube"},
            "maskCount": )" + std::string(c.count) +
                                                  c.masks + "}");
        ProjectFileData p;
        std::string error;
        ASSERT_TRUE(ReadProjectJson(dir / "m.rgproj", p, error)) << error;
        const std::vector<HeldValue> held = HoldProjectToRanges(p);
        ASSERT_EQ(p.masks.size(), c.used);
        if (c.used == 2) {
            EXPECT_EQ(p.masks[0].name, "A");
            EXPECT_EQ(p.masks[1].name, "B");
            EXPECT_EQ(p.masks[1].featherMillimetres, 2.0f);
        }
        if (c.used == 256) {
            EXPECT_EQ(p.masks[255].name, "m255");
        }
        EXPECT_EQ(p.maskCountOverLimit, 0u);
        if (c.line.empty()) {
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
        EXPECT_TRUE(again == p);
    }
}

// The input levels are held as a pair that keeps black below white by the
// levels control's step of one in 255: held one at a time, black 2 and
// white -1 both became 1, a texture of one flat height.
TEST(ProjectRanges, TheInputLevelsAreHeldAsAPair) {
    const float step = 1.0f / 255.0f;
    const struct {
        float black, white;
        float usedBlack, usedWhite;
        const char* blackLine;
        const char* whiteLine;
    } cases[] = {
        {2.0f, -1.0f, 1.0f - step, 1.0f,
         "The project's input black level 2 is outside what the program allows (0 to 1, below the input white "
         "level), so 0.9960784 is used.",
         "The project's input white level -1 is outside what the program allows (0 to 1, above the input black "
         "level), so 1 is used."},
        {1.0f, 1.0f, 1.0f - step, 1.0f,
         "The project's input black level 1 is outside what the program allows (0 to 1, below the input white "
         "level), so 0.9960784 is used.",
         nullptr},
        {0.5f, 0.25f, 0.5f, 0.5f + step, nullptr,
         "The project's input white level 0.25 is outside what the program allows (0 to 1, above the input black "
         "level), so 0.5039216 is used."},
        {-1.0f, -1.0f, 0.0f, step,
         "The project's input black level -1 is outside what the program allows (0 to 1, below the input white "
         "level), so 0 is used.",
         "The project's input white level -1 is outside what the program allows (0 to 1, above the input black "
         "level), so 0.003921569 is used."},
        {0.25f, 0.75f, 0.25f, 0.75f, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.black) + " " + std::to_string(c.white));
        ProjectFileData p = WithOneMask();
        p.textureSettings.blackLevel = c.black;
        p.textureSettings.whiteLevel = c.white;
        const std::vector<HeldValue> held = HoldProjectToRanges(p);
        EXPECT_EQ(p.textureSettings.blackLevel, c.usedBlack);
        EXPECT_EQ(p.textureSettings.whiteLevel, c.usedWhite);
        EXPECT_LT(p.textureSettings.blackLevel, p.textureSettings.whiteLevel);
        std::vector<std::string> expected;
        for (const char* l : {c.blackLine, c.whiteLine})
            if (l != nullptr) expected.emplace_back(l);
        std::vector<std::string> lines;
        for (const HeldValue& value : held) lines.push_back(DescribeHeldValue(value));
        EXPECT_EQ(lines, expected);
    }
}

// The output levels are held as a pair that keeps black at or below white,
// which may meet, as the levels control keeps them: held one at a time,
// black 0.9 and white 0.1 stayed so and turned the texture's heights over.
TEST(ProjectRanges, TheOutputLevelsAreHeldAsAPair) {
    const std::string blackHead = "The project's output black level ";
    const std::string whiteHead = "The project's output white level ";
    const std::string blackAllowed = " is outside what the program allows (0 to 1, not above the output white level)";
    const std::string whiteAllowed = " is outside what the program allows (0 to 1, not below the output black level)";
    const struct {
        float black, white, usedBlack, usedWhite;
        std::vector<std::string> lines;
    } cases[] = {
        {0.9f, 0.1f, 0.9f, 0.9f, {whiteHead + "0.1" + whiteAllowed + ", so 0.9 is used."}},
        {2.0f,
         -1.0f,
         1.0f,
         1.0f,
         {blackHead + "2" + blackAllowed + ", so 1 is used.", whiteHead + "-1" + whiteAllowed + ", so 1 is used."}},
        {-1.0f, 0.25f, 0.0f, 0.25f, {blackHead + "-1" + blackAllowed + ", so 0 is used."}},
        {0.75f, 2.0f, 0.75f, 1.0f, {whiteHead + "2" + whiteAllowed + ", so 1 is used."}},
        {0.5f, 0.5f, 0.5f, 0.5f, {}},
        {0.25f, 0.75f, 0.25f, 0.75f, {}},
    };
    test::TempDir dir("project-output-levels");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.black) + " " + std::to_string(c.white));
        ProjectFileData p = WithOneMask();
        p.textureSettings.outputBlackLevel = c.black;
        p.textureSettings.outputWhiteLevel = c.white;
        std::vector<std::string> lines;
        for (const HeldValue& value : HoldProjectToRanges(p)) lines.push_back(DescribeHeldValue(value));
        EXPECT_EQ(p.textureSettings.outputBlackLevel, c.usedBlack);
        EXPECT_EQ(p.textureSettings.outputWhiteLevel, c.usedWhite);
        EXPECT_EQ(lines, c.lines);
        // Saved again, the pair opens as it was held, without a line.
        std::string error;
        ASSERT_TRUE(WriteProjectJson(dir / "again.rgproj", p, error)) << error;
        ProjectFileData again;
        ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", again, error)) << error;
        EXPECT_TRUE(HoldProjectToRanges(again).empty());
        EXPECT_TRUE(again == p);
    }
}

std::vector<CString> HeldLines(const test::FakeHost& host) {
    std::vector<CString> lines;
    for (const test::LogLine& line : host.log)
        if (line.text.starts_with(L"The project's ") && line.text.ends_with(L" is used.")) lines.push_back(line.text);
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

// A texture that keeps its aspect makes its height follow its width: the
// square pattern's height is its width, whatever the file held, and the line
// says so; the project saved again holds that height and opens without one.
TEST(ProjectRanges, TheTextureHeightThatFollowsItsWidthIsTheOneNamed) {
    test::TempDir dir("project-height");
    const struct {
        const char* height;
        const char* line;
    } cases[] = {
        {"100000",
         "The project's texture height (mm) 100000 is outside what the program allows (the height that keeps "
         "the texture's aspect at its width), so 12 is used."},
        {"1e6",
         "The project's texture height (mm) 1000000 is outside what the program allows (the height that keeps "
         "the texture's aspect at its width), so 12 is used."},
        {"2.5",
         "The project's texture height (mm) 2.5 is outside what the program allows (the height that keeps "
         "the texture's aspect at its width), so 12 is used."},
        {R"("2.5")",
         "The project's texture height (mm) \"2.5\" is of the wrong type (the program allows the height that "
         "keeps the texture's aspect at its width), so 12 is used."},
        {"12", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        test::WriteTextFile(dir / "h.rgproj", std::string(R"({"application": "Ridgeforge project",
            "part": {"testShape": "cube"}, "texture": {"procedural": "Dots", "settings": {"widthMillimetres": 12,
            "lockAspect": true, "heightMillimetres": )") +
                                                  c.height + "}}}");
        test::HostedDocument d;
        ASSERT_TRUE(d.doc.OpenProject(WideFromPath(dir / "h.rgproj")));
        EXPECT_EQ(d.doc.texture.settings.widthMillimetres, 12.0f);
        EXPECT_EQ(d.doc.texture.settings.heightMillimetres, 12.0f);
        const std::vector<CString> held = HeldLines(d.host);
        if (c.line == nullptr) {
            EXPECT_TRUE(held.empty()) << CStringToUtf8(held.front());
        } else {
            ASSERT_EQ(held.size(), 1u);
            EXPECT_EQ(CStringToUtf8(held[0]), c.line);
        }
        ASSERT_TRUE(d.doc.SaveProject(WideFromPath(dir / "again.rgproj")));
        ProjectFileData again;
        std::string error;
        ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", again, error)) << error;
        EXPECT_EQ(again.textureSettings.heightMillimetres, 12.0f);
        test::HostedDocument reopened;
        ASSERT_TRUE(reopened.doc.OpenProject(WideFromPath(dir / "again.rgproj")));
        EXPECT_TRUE(HeldLines(reopened.host).empty());
    }
}

// ---- Every number through the file ---------------------------------------

// A number as a file writes it, and how a held line names it: a float field
// with seven digits, a whole-number field in full, a triangle count with its
// thousands when the count stood as it was read.
struct FileNumber {
    const char* text;
    double read;
    const char* floatText;
    const char* wholeText;
    const char* countText;
    // Not 0, but too small for a float: taken as 0 and named.
    bool tiny = false;
};

constexpr FileNumber kFileNumbers[] = {
    {"1e39", 1e39, "1e+39", "1e+39", "1e+39"},
    {"-1e39", -1e39, "-1e+39", "-1e+39", "-1e+39"},
    {"1e300", 1e300, "1e+300", "1e+300", "1e+300"},
    {"-1e300", -1e300, "-1e+300", "-1e+300", "-1e+300"},
    // Past the double: read as the double's largest, and named as written.
    {"1e400", 1.7976931348623157e308, "1e400", "1e400", "1e400"},
    {"-1e400", -1.7976931348623157e308, "-1e400", "-1e400", "-1e400"},
    {"2147483648", 2147483648.0, "2.147484e+09", "2147483648", "2,147,483,648"},
    // 2^31 written as decimals: held at the top of a whole number's range,
    // never cast past the 32 bits.
    {"2147483648.0", 2147483648.0, "2.147484e+09", "2147483648", "2,147,483,648"},
    {"2.147483648e9", 2147483648.0, "2.147484e+09", "2147483648", "2,147,483,648"},
    {"4294967296", 4294967296.0, "4.294967e+09", "4294967296", "4,294,967,296"},
    {"18446744073709551616", 18446744073709551616.0, "1.844674e+19", "18446744073709551616", "18446744073709551616"},
    // Past 64 bits and no double: named as written.
    {"-9223372036854775809", -9223372036854775808.0, "-9223372036854775809", "-9223372036854775809",
     "-9223372036854775809"},
    {"2e8", 2e8, "2e+08", "200000000", "200,000,000"},
    {"2.5e7", 2.5e7, "2.5e+07", "25000000", "25,000,000"},
    {"2.5", 2.5, "2.5", "2.5", "2.5"},
    {"-0.0", -0.0, "-0", "0", "0"},
    {"1e-300", 1e-300, "1e-300", "1e-300", "1e-300", true},
    // Below the double: read as 0, and named as written.
    {"1e-400", 0.0, "1e-400", "1e-400", "1e-400", true},
};

// Where each field lies in the file, by the name its line gives it.
std::map<std::string, std::string> FileKeys() {
    std::map<std::string, std::string> keys = {
        {"texture width (mm)", "/texture/settings/widthMillimetres"},
        {"texture height (mm)", "/texture/settings/heightMillimetres"},
        {"texture offset X (mm)", "/texture/settings/offsetMillimetres/0"},
        {"texture offset Y (mm)", "/texture/settings/offsetMillimetres/1"},
        {"texture rotation (degrees)", "/texture/settings/rotationDegrees"},
        {"blur (mm)", "/texture/settings/blurMillimetres"},
        {"input black level", "/texture/settings/blackLevel"},
        {"gamma", "/texture/settings/gamma"},
        {"output black level", "/texture/settings/outputBlackLevel"},
        {"output white level", "/texture/settings/outputWhiteLevel"},
        {"blend sharpness", "/projection/box/blendSharpness"},
        {"seam angle (degrees)", "/projection/cylinder/seamDegrees"},
        {"feather (mm) of mask \"M\"", "/mask0/featherMillimetres"},
        {"triangle size (mm)", "/remesh/targetEdgeMillimetres"},
        {"feature angle (degrees)", "/remesh/featureAngleDegrees"},
        {"relaxation", "/remesh/relaxation"},
        {"contour sharpness", "/remesh/dualContouring/sharpness"},
        {"disconnected pieces threshold", "/remesh/dualContouring/disconnectedThreshold"},
        {"strength (mm)", "/displacement/strengthMillimetres"},
        {"midlevel", "/displacement/midLevel"},
        {"largest tilt (degrees)", "/displacement/maximumTiltDegrees"},
        {"wall threshold (mm)", "/displacement/wallThresholdMillimetres"},
        {"base plane (mm)", "/displacement/base/planeMillimetres"},
        {"base band (mm)", "/displacement/base/bandMillimetres"},
        {"planar tolerance (mm)", "/simplify/planarToleranceMillimetres"},
        {"relative planar tolerance", "/simplify/relativePlanarTolerance"},
        {"planar angle (degrees)", "/simplify/planarAngleDegrees"},
        {"smallest triangle height (mm)", "/simplify/minimumTriangleHeightMillimetres"},
        {"detail level", "/simplify/meshDetailError"},
        {"largest hole to fill (mm)", "/exportCleanup/maximumHoleMillimetres"},
        {"narrowest slit to fill (mm)", "/exportCleanup/maximumSlitWidthMillimetres"},
        {"largest fix move (mm)", "/exportFixes/maximumMoveMillimetres"},
        {"remesh rounds", "/remesh/rounds"},
        {"largest valence", "/simplify/maximumValence"},
        {"simplify sweeps", "/simplify/maximumSweeps"},
        {"export fix rounds", "/exportFixes/maximumRounds"},
        {"base axis", "/displacement/base/axis"},
    };
    for (int a = 0; a < 3; ++a) {
        const std::string axis(1, "XYZ"[a]);
        const std::string index = "/" + std::to_string(a);
        keys["cage centre " + axis + " (mm)"] = "/projection/cage/center" + index;
        keys["cage rotation " + axis + " (degrees)"] = "/projection/cage/rotationDegrees" + index;
        keys["cage size " + axis + " (mm)"] = "/projection/cage/size" + index;
        keys["centre " + axis + " (mm) of mask \"M\""] = "/mask0/center" + index;
        keys["rotation " + axis + " (degrees) of mask \"M\""] = "/mask0/rotationDegrees" + index;
        keys["size " + axis + " (mm) of mask \"M\""] = "/mask0/size" + index;
    }
    const char* const sides[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    const char* const sideKeys[] = {"px", "nx", "py", "ny", "pz", "nz"};
    for (int side = 0; side < 6; ++side) {
        const std::string on = std::string(" on the ") + sides[side] + " side";
        const std::string layer = std::string("/projection/layer/") + sideKeys[side];
        keys["texture origin X (mm)" + on] = layer + "/originMillimetres/0";
        keys["texture origin Y (mm)" + on] = layer + "/originMillimetres/1";
        keys["texture rotation (degrees)" + on] = layer + "/rotationDegrees";
        keys["texture zoom" + on] = layer + "/zoom";
        keys["texture image" + on] = layer + "/image";
    }
    return keys;
}

// Every number of the document, by its pointer.
void NumberPointers(const nlohmann::json& node, const std::string& at, std::set<std::string>& found) {
    if (node.is_number()) found.insert(at);
    if (node.is_object())
        for (const auto& [key, value] : node.items()) NumberPointers(value, at + "/" + key, found);
    if (node.is_array())
        for (std::size_t i = 0; i < node.size(); ++i) NumberPointers(node[i], at + "/" + std::to_string(i), found);
}

// A project whose every vector has distinct elements away from 0, so that a
// vector reset whole, or moved to the origin, shows.
ProjectFileData SpreadProject() {
    ProjectFileData p = WithOneMask();
    p.masks[0].center = {10.0f, 20.0f, 30.0f};
    p.masks[0].rotationDegrees = {5.0f, 6.0f, 7.0f};
    p.masks[0].size = {11.0f, 12.0f, 13.0f};
    p.projection.cage.center = {1.0f, 2.0f, 3.0f};
    p.projection.cage.rotationDegrees = {15.0f, 25.0f, 35.0f};
    p.projection.cage.size = {40.0f, 50.0f, 60.0f};
    p.textureSettings.offsetMillimetres[0] = 4.0f;
    p.textureSettings.offsetMillimetres[1] = 8.0f;
    for (std::size_t side = 0; side < 6; ++side) {
        p.projection.layer[side].originMillimetres[0] = 1.5f + static_cast<float>(side);
        p.projection.layer[side].originMillimetres[1] = -2.5f - static_cast<float>(side);
    }
    return p;
}

// The float a number past a float's reach is stored as: the largest of its sign.
float StoredFloat(double read) {
    constexpr double kFloatReach = 3.4028235677973366e38;  // the largest float plus half its last unit
    if (std::fabs(read) >= kFloatReach)
        return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(read));
    return static_cast<float>(read);
}

// Whole turns of an angle dropped, worked out by hand: 2^31 = 5,965,232 turns
// and 128 degrees, 2^32 = 11,930,464 turns and 256, 2^64 leaves 16 (2^64 is
// 0 modulo 8 and 16 modulo 45), 2^63 leaves 8, 2e8 leaves 200, 2.5e7 leaves 160.
std::optional<float> AngleLeft(double read) {
    const std::pair<double, float> turns[] = {
        {2147483648.0, 128.0f},          {4294967296.0, 256.0f}, {18446744073709551616.0, 16.0f},
        {-9223372036854775808.0, -8.0f}, {2e8, 200.0f},          {2.5e7, 160.0f}};
    for (const auto& [from, left] : turns)
        if (from == read) return left;
    return std::nullopt;
}

// One number of a project file changed, read, held and saved again.
struct FileRun {
    ProjectFileData held;
    std::vector<std::string> lines;
};

FileRun OpenWithNumber(const test::TempDir& dir, const nlohmann::json& base, const std::string& pointer,
                       const char* text) {
    // The number goes into the file as written, past what a parser holds too.
    nlohmann::json changed = base;
    changed[nlohmann::json::json_pointer(pointer)] = "@number@";
    std::string file = changed.dump();
    file.replace(file.find("\"@number@\""), 10, text);
    test::WriteTextFile(dir / "n.rgproj", file);
    FileRun run;
    std::string error;
    EXPECT_TRUE(ReadProjectJson(dir / "n.rgproj", run.held, error)) << error;
    for (const HeldValue& value : HoldProjectToRanges(run.held)) run.lines.push_back(DescribeHeldValue(value));
    // Saved again, the project opens as it was left and says nothing.
    EXPECT_TRUE(WriteProjectJson(dir / "again.rgproj", run.held, error)) << error;
    ProjectFileData again;
    EXPECT_TRUE(ReadProjectJson(dir / "again.rgproj", again, error)) << error;
    const std::vector<HeldValue> heldAgain = HoldProjectToRanges(again);
    EXPECT_TRUE(heldAgain.empty()) << DescribeHeldValue(heldAgain.front());
    EXPECT_TRUE(again == run.held);
    return run;
}

std::string Line(const std::string& name, const std::string& read, const std::string& allowed,
                 const std::string& used) {
    return "The project's " + name + " " + read + " is outside what the program allows (" + allowed + "), so " + used +
           " is used.";
}

// The line of a value of another type than its setting takes.
std::string WrongTypeLine(const std::string& name, const std::string& read, const std::string& allowed,
                          const std::string& used) {
    return "The project's " + name + " " + read + " is of the wrong type (the program allows " + allowed + "), so " +
           used + " is used.";
}

// Every number a project file holds, at numbers past a float, past 32 and 64
// bits, a decimal for a whole number and the forms of 0: the value held, the
// one line that names the number as the file gives it, every other value of
// the project (the other elements of a vector among them) as it was, and the
// project saved again opening without a line. Which numbers the file holds is
// read from a written project, so a number that no row covers fails here.
TEST(ProjectRanges, EveryNumberOfAProjectFileIsHeldWithItsLine) {
    test::TempDir dir("project-numbers");
    ProjectFileData spread = SpreadProject();
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", spread, error)) << error;
    ProjectFileData base;
    ASSERT_TRUE(ReadProjectJson(dir / "base.rgproj", base, error)) << error;
    ASSERT_TRUE(HoldProjectToRanges(base).empty());
    const nlohmann::json baseJson = *JsonReader::Open(dir / "base.rgproj").document;

    const std::map<std::string, std::string> keys = FileKeys();
    std::set<std::string> numbers;
    NumberPointers(baseJson, "", numbers);
    std::set<std::string> covered = {"/version", "/maskCount", "/occupancyCells", "/maximumTriangles",
                                     "/displayTriangles",
                                     // Never read: the open starts with no side chosen.
                                     "/projection/activeLayer"};
    for (const char* row : {"rowX", "rowY", "rowZ", "translation"})
        for (const char* index : {"/0", "/1", "/2"})
            covered.insert(std::string("/part/orientation/") + row + index);  // judged whole by the open
    for (const auto& [name, pointer] : keys) covered.insert(pointer);
    covered.insert("/texture/settings/whiteLevel");
    for (const std::string& pointer : numbers) EXPECT_TRUE(covered.count(pointer)) << pointer << " has no row";

    std::size_t checked = 0;
    for (const FloatRow& row : FloatRows()) {
        const std::string& pointer = keys.at(row.name);
        for (const FileNumber& number : kFileNumbers) {
            SCOPED_TRACE(row.name + " written " + number.text);
            const FileRun run = OpenWithNumber(dir, baseJson, pointer, number.text);
            ProjectFileData held = run.held;
            const float stored = StoredFloat(number.read);
            float expected = 0.0f;
            if (row.rule.kind == Rule::Angle && std::fabs(stored) == std::numeric_limits<float>::max()) {
                expected = row.field(held);
                EXPECT_LE(std::fabs(expected), 360.0f);
                EXPECT_EQ(std::signbit(expected), std::signbit(stored));
            } else if (row.rule.kind == Rule::Angle && AngleLeft(number.read)) {
                expected = *AngleLeft(number.read);
            } else {
                expected = Expected(row.rule, stored);
            }
            EXPECT_EQ(row.field(held), expected);
            ProjectFileData others = base;
            row.field(others) = expected;
            EXPECT_TRUE(held == others) << "a value other than " << row.name << " changed";
            if (expected == stored && number.tiny) {
                // 1e-300 is no float's: taken as 0, which the line says.
                ASSERT_EQ(run.lines.size(), 1u);
                EXPECT_EQ(run.lines[0], "The project's " + row.name + " " + number.floatText +
                                            " is too small to be told from 0, so 0 is used.");
            } else if (expected == stored) {
                EXPECT_TRUE(run.lines.empty()) << run.lines.front();
            } else {
                ASSERT_EQ(run.lines.size(), 1u);
                const std::string head =
                    "The project's " + row.name + " " + number.floatText + " is outside what the program allows (";
                EXPECT_EQ(run.lines[0].rfind(head, 0), 0u) << run.lines[0];
                const std::string tail = "), so " + FormatGeneral(expected, 7) + " is used.";
                EXPECT_TRUE(run.lines[0].ends_with(tail)) << run.lines[0];
            }
            ++checked;
        }
    }
    for (const WholeRow& row : WholeRows()) {
        const std::string& pointer = keys.at(row.name);
        for (const FileNumber& number : kFileNumbers) {
            SCOPED_TRACE(row.name + " written " + number.text);
            const FileRun run = OpenWithNumber(dir, baseJson, pointer, number.text);
            const double rounded = std::round(number.read);  // 2.5 is 3, half away from 0
            const auto expected = static_cast<std::int32_t>(std::clamp<double>(rounded, row.lo, row.hi));
            ProjectFileData held = run.held;
            EXPECT_EQ(row.field(held), expected);
            ProjectFileData others = base;
            row.field(others) = expected;
            EXPECT_TRUE(held == others) << "a value other than " << row.name << " changed";
            if (expected == number.read && !number.tiny) {
                EXPECT_TRUE(run.lines.empty()) << run.lines.front();
            } else {
                ASSERT_EQ(run.lines.size(), 1u);
                EXPECT_EQ(run.lines[0],
                          Line(row.name, number.wholeText,
                               "whole numbers " + std::to_string(row.lo) + " to " + std::to_string(row.hi),
                               std::to_string(expected)));
            }
            ++checked;
        }
    }
    // The fields with rules of their own: the test grid takes one of its
    // sizes, the limits a count within 0.1 to 200 million, a display limit of
    // 0 as it stood shows the whole mesh, and the white level keeps above the
    // black one (0) by one step of 255.
    for (const FileNumber& number : kFileNumbers) {
        SCOPED_TRACE(number.text);
        const FileRun grid = OpenWithNumber(dir, baseJson, "/occupancyCells", number.text);
        EXPECT_EQ(grid.held.occupancyCells, 256);
        ASSERT_EQ(grid.lines.size(), 1u);
        EXPECT_EQ(grid.lines[0], Line("test grid (cells across)", number.wholeText, "128, 256 or 512", "256"));

        const double whole = std::round(number.read);
        const double count = whole < 1e5 ? 1e5 : (whole > 2e8 ? 2e8 : whole);
        const auto countUsed = static_cast<std::uint64_t>(count);
        for (const char* key : {"/maximumTriangles", "/displayTriangles"}) {
            const bool display = key[1] == 'd';
            const FileRun run = OpenWithNumber(dir, baseJson, key, number.text);
            const bool wholeMesh = display && number.read == 0.0 && !number.tiny;
            const std::uint64_t used = wholeMesh ? 0 : countUsed;
            EXPECT_EQ(display ? run.held.displayTriangles : run.held.maximumTriangles, used);
            if (static_cast<double>(used) == number.read && !number.tiny) {
                EXPECT_TRUE(run.lines.empty()) << run.lines.front();
            } else {
                ASSERT_EQ(run.lines.size(), 1u);
                EXPECT_EQ(run.lines[0], Line(display ? "display limit" : "triangle limit", number.countText,
                                             "100,000 to 200,000,000", FormatCount(used)));
            }
        }

        const FileRun white = OpenWithNumber(dir, baseJson, "/texture/settings/whiteLevel", number.text);
        const float stored = StoredFloat(number.read);
        const float whiteUsed = stored >= 1.0f ? 1.0f : (stored > 0.0f ? stored : 1.0f / 255.0f);
        EXPECT_EQ(white.held.textureSettings.whiteLevel, whiteUsed);
        if (whiteUsed == stored) {
            EXPECT_TRUE(white.lines.empty());
        } else {
            ASSERT_FALSE(white.lines.empty());
            EXPECT_EQ(white.lines[0].rfind("The project's input white level " + std::string(number.floatText) +
                                               " is outside what the program allows (",
                                           0),
                      0u)
                << white.lines[0];
        }
        checked += 4;
    }
    EXPECT_EQ(checked, (FloatRows().size() + WholeRows().size() + 4) * std::size(kFileNumbers));
}

// ---- Values of another kind -----------------------------------------------

// Values of another kind where a number goes, as a damaged or hand-edited file
// holds them.
constexpr const char* kWrongKinds[] = {R"("12")", R"("NaN")", R"("")", "true", "null", "[1]", "{}"};

// The vector an element's row lies in: "cage centre X (mm)" is of "cage centre (mm)".
std::string VectorName(const std::string& element) {
    for (const char* axis : {" X (", " Y (", " Z ("}) {
        const std::size_t at = element.find(axis);
        if (at != std::string::npos) return element.substr(0, at) + element.substr(at + 2);
    }
    return element;
}

std::string Parent(const std::string& pointer) { return pointer.substr(0, pointer.rfind('/')); }
bool IsElement(const std::string& pointer) { return std::isdigit(static_cast<unsigned char>(pointer.back())) != 0; }

// The rows of the vector at `parent`, in the order of its elements.
std::vector<FloatRow> ElementsOf(const std::string& parent, const std::map<std::string, std::string>& keys) {
    std::map<std::string, FloatRow> byPointer;
    for (const FloatRow& row : FloatRows()) {
        const std::string& pointer = keys.at(row.name);
        if (IsElement(pointer) && Parent(pointer) == parent) byPointer.emplace(pointer, row);
    }
    std::vector<FloatRow> rows;
    for (const auto& [pointer, row] : byPointer) rows.push_back(row);
    return rows;
}

// "[a, b, c]" of the rows' values in `p`.
std::string VectorText(const std::vector<FloatRow>& rows, ProjectFileData& p) {
    std::string text;
    for (const FloatRow& row : rows) text += (text.empty() ? "[" : ", ") + FormatGeneral(row.field(p), 7);
    return text + "]";
}

// A value of another kind for every number of a project file, a vector of
// another length or a bare number for every vector: the value keeps its
// default, one line names what the file holds as written and what is used,
// every other value stays as it was, and the project saved again opens
// equal and without a line.
TEST(ProjectRanges, EveryValueOfAnotherKindKeepsItsDefaultWithItsLine) {
    test::TempDir dir("project-kinds");
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", SpreadProject(), error)) << error;
    ProjectFileData base;
    ASSERT_TRUE(ReadProjectJson(dir / "base.rgproj", base, error)) << error;
    ASSERT_TRUE(HoldProjectToRanges(base).empty());
    const nlohmann::json baseJson = *JsonReader::Open(dir / "base.rgproj").document;
    const std::map<std::string, std::string> keys = FileKeys();
    ProjectFileData defaults = WithOneMask();

    std::size_t checked = 0;
    std::set<std::string> vectors;
    for (const FloatRow& row : FloatRows()) {
        const std::string& pointer = keys.at(row.name);
        const bool element = IsElement(pointer);
        const std::vector<FloatRow> siblings = element ? ElementsOf(Parent(pointer), keys) : std::vector<FloatRow>{row};
        if (element) vectors.insert(Parent(pointer));
        for (const char* kind : kWrongKinds) {
            SCOPED_TRACE(row.name + " written " + kind);
            const FileRun run = OpenWithNumber(dir, baseJson, pointer, kind);
            ProjectFileData others = base;
            for (const FloatRow& sibling : siblings) sibling.field(others) = sibling.field(defaults);
            EXPECT_TRUE(run.held == others) << "a value other than " << row.name << " changed";
            ASSERT_EQ(run.lines.size(), 1u);
            if (element) {
                // The vector as the file holds it, one element of another kind.
                nlohmann::json vector = baseJson[nlohmann::json::json_pointer(Parent(pointer))];
                vector[std::stoul(pointer.substr(pointer.rfind('/') + 1))] = "@";
                std::string written = vector.dump();
                written.replace(written.find("\"@\""), 3, kind);
                ASSERT_LE(written.size(), 40u);
                EXPECT_EQ(run.lines[0],
                          Line(VectorName(row.name), written, siblings.size() == 2 ? "two numbers" : "three numbers",
                               VectorText(siblings, defaults)));
            } else {
                const std::string head =
                    "The project's " + row.name + " " + kind + " is of the wrong type (the program allows ";
                EXPECT_EQ(run.lines[0].rfind(head, 0), 0u) << run.lines[0];
                const std::string tail = "), so " + FormatGeneral(row.field(defaults), 7) + " is used.";
                EXPECT_TRUE(run.lines[0].ends_with(tail)) << run.lines[0];
            }
            ++checked;
        }
    }
    for (const WholeRow& row : WholeRows()) {
        for (const char* kind : kWrongKinds) {
            SCOPED_TRACE(row.name + " written " + kind);
            const FileRun run = OpenWithNumber(dir, baseJson, keys.at(row.name), kind);
            ProjectFileData others = base;
            row.field(others) = row.field(defaults);
            EXPECT_TRUE(run.held == others) << "a value other than " << row.name << " changed";
            ASSERT_EQ(run.lines.size(), 1u);
            EXPECT_EQ(run.lines[0],
                      WrongTypeLine(row.name, kind,
                                    "whole numbers " + std::to_string(row.lo) + " to " + std::to_string(row.hi),
                           std::to_string(row.field(defaults))));
            ++checked;
        }
    }
    // The fields with rules of their own keep their defaults too.
    const struct {
        const char* pointer;
        const char* name;
        const char* allowed;
        const char* used;
    } own[] = {
        {"/occupancyCells", "test grid (cells across)", "128, 256 or 512", "256"},
        {"/maximumTriangles", "triangle limit", "100,000 to 200,000,000", "18,000,000"},
        {"/displayTriangles", "display limit", "100,000 to 200,000,000", "4,000,000"},
        {"/texture/settings/whiteLevel", "input white level", "0 to 1, above the input black level", "1"},
    };
    for (const auto& field : own) {
        for (const char* kind : kWrongKinds) {
            SCOPED_TRACE(std::string(field.pointer) + " written " + kind);
            const FileRun run = OpenWithNumber(dir, baseJson, field.pointer, kind);
            EXPECT_TRUE(run.held == base);
            ASSERT_EQ(run.lines.size(), 1u);
            EXPECT_EQ(run.lines[0], WrongTypeLine(field.name, kind, field.allowed, field.used));
            ++checked;
        }
    }
    // A vector of another length, or a bare number where a vector goes.
    for (const std::string& parent : vectors) {
        const std::vector<FloatRow> elements = ElementsOf(parent, keys);
        const bool pair = elements.size() == 2;
        const char* const forms[] = {pair ? "[1]" : "[1,2]", pair ? "[1,2,3]" : "[1,2,3,4]", "5", "[]"};
        for (const char* form : forms) {
            SCOPED_TRACE(parent + " written " + form);
            const FileRun run = OpenWithNumber(dir, baseJson, parent, form);
            ProjectFileData others = base;
            for (const FloatRow& element : elements) element.field(others) = element.field(defaults);
            EXPECT_TRUE(run.held == others);
            ASSERT_EQ(run.lines.size(), 1u);
            // A bare number is of the wrong type; an array of another length is not.
            const auto line = form[0] == '[' ? Line : WrongTypeLine;
            EXPECT_EQ(run.lines[0], line(VectorName(elements[0].name), form, pair ? "two numbers" : "three numbers",
                                         VectorText(elements, defaults)));
            ++checked;
        }
    }
    // The orientation's rows, which the open judges whole, keep theirs.
    for (const char* row : {"rowX", "rowY", "rowZ", "translation"}) {
        const std::string pointer = std::string("/part/orientation/") + row;
        const FileRun run = OpenWithNumber(dir, baseJson, pointer, "[1,0]");
        EXPECT_TRUE(run.held == base);
        const std::string name =
            row[0] == 't' ? "orientation translation (mm)" : std::string("orientation row ") + row[3];
        const std::string used = row[0] == 't'   ? "[0, 0, 0]"
                                 : row[3] == 'X' ? "[1, 0, 0]"
                                 : row[3] == 'Y' ? "[0, 1, 0]"
                                                 : "[0, 0, 1]";
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(run.lines[0], Line(name, "[1,0]", "three numbers", used));
    }
    EXPECT_EQ(vectors.size(), 13u);  // cage and mask centre, rotation, size; the offset; six origins
    EXPECT_EQ(checked,
              (FloatRows().size() + WholeRows().size() + std::size(own)) * std::size(kWrongKinds) + 4 * vectors.size());
}

// Every true/false, word and text of the file, by its pointer; the file's
// own "application" is what makes it a project, and a test shape of another
// kind leaves it naming no part, which the open refuses.
void KeptPointers(const nlohmann::json& node, const std::string& at, std::set<std::string>& found) {
    if ((node.is_boolean() || node.is_string()) && at != "/application" && at != "/part/testShape") found.insert(at);
    if (node.is_object())
        for (const auto& [key, value] : node.items()) KeptPointers(value, at + "/" + key, found);
}

struct KeptRow {
    const char* pointer;
    const char* name;
    const char* kept;  // the default, as the line names it, worked out from the record's defaults
};

// The switches: "true or false".
constexpr KeptRow kSwitchRows[] = {
    {"/stages/remesh", "remesh stage", "true"},
    {"/stages/displacement", "displacement stage", "true"},
    {"/stages/simplify", "simplify stage", "true"},
    {"/remesh/projectToOriginal", "project to the original", "true"},
    {"/remesh/dualContouring/preserveVolume", "contour preserves volume", "true"},
    {"/remesh/dualContouring/removeDisconnected", "contour removes disconnected pieces", "false"},
    {"/remesh/dualContouring/manifold", "contour manifold", "true"},
    {"/displacement/invert", "invert displacement", "false"},
    {"/displacement/limitToClearance", "limit to clearance", "true"},
    {"/displacement/mitreCreases", "mitre creases", "true"},
    {"/displacement/preventFolds", "prevent folds", "true"},
    {"/displacement/checkThinWalls", "check thin walls", "true"},
    {"/displacement/holdThinWalls", "hold thin walls", "false"},
    {"/displacement/base/enabled", "base", "false"},
    {"/displacement/base/protectBelow", "protect below the base", "true"},
    {"/simplify/preserveVertexNormals", "preserve vertex normals", "true"},
    {"/simplify/protectTexturedFaces", "protect textured faces", "false"},
    {"/simplify/flatAreas", "simplify flat areas", "true"},
    {"/simplify/wholeMesh", "simplify the whole mesh", "true"},
    {"/exportCleanup/weldCollapsedTriangles", "weld collapsed triangles", "true"},
    {"/exportCleanup/fillHoles", "fill holes", "true"},
    {"/exportFixes/splitNonManifoldEdges", "split non-manifold edges", "true"},
    {"/exportFixes/unfoldTriangles", "unfold triangles", "true"},
    {"/exportFixes/resolveSelfIntersections", "resolve self-intersections", "true"},
    {"/exportFixes/removeCrumbs", "remove crumbs", "true"},
    {"/texture/settings/lockAspect", "lock aspect ratio", "true"},
    {"/texture/settings/tiles", "repeat the tile", "true"},
    {"/texture/settings/autoLevels", "auto levels", "false"},
    {"/texture/settings/invert", "invert texture", "false"},
    {"/projection/box/side/px/enabled", "box side on the +X side", "true"},
    {"/projection/box/side/nx/enabled", "box side on the -X side", "true"},
    {"/projection/box/side/py/enabled", "box side on the +Y side", "true"},
    {"/projection/box/side/ny/enabled", "box side on the -Y side", "true"},
    {"/projection/box/side/pz/enabled", "box side on the +Z side", "true"},
    {"/projection/box/side/nz/enabled", "box side on the -Z side", "true"},
    {"/projection/box/blended", "blend the sides at the corners", "false"},
    {"/projection/plane/twoSided", "two-sided plane", "false"},
    {"/projection/cylinder/sideEnabled", "cylinder side", "true"},
    {"/projection/cylinder/topCapEnabled", "cylinder top cap", "false"},
    {"/projection/cylinder/bottomCapEnabled", "cylinder bottom cap", "false"},
    {"/projection/cylinder/wholeTiles", "whole tiles around the cylinder", "true"},
    {"/projection/sphere/wholeTiles", "whole tiles around the sphere", "true"},
    {"/mask0/enabled", "enabled of mask \"M\"", "true"},
};

// The words, with the words each takes.
struct WordRow {
    KeptRow row;
    const char* allowed;
};
const WordRow kWordRows[] = {
    {{"/remesh/method", "remesh method", "contour"}, "isotropic or contour"},
    {{"/displacement/method", "displacement method", "solid"}, "solid or mesh"},
    {{"/displacement/midLevelMode", "midlevel mode", "manual"}, "manual or automatic"},
    {{"/displacement/direction", "direction", "centred"}, "centred, outward or inward"},
    {{"/displacement/outsideRule", "outside rule", "average"}, "any, all or average"},
    {{"/texture/settings/wrap", "texture wrap", "repeat"}, "repeat, mirror or clamp"},
    {{"/projection/type", "projection type", "box"}, "box, plane, cylinder or sphere"},
    {{"/projection/box/side/px/surface", "box surfaces on the +X side", "both"}, "outside, inside or both"},
    {{"/projection/box/side/nx/surface", "box surfaces on the -X side", "both"}, "outside, inside or both"},
    {{"/projection/box/side/py/surface", "box surfaces on the +Y side", "both"}, "outside, inside or both"},
    {{"/projection/box/side/ny/surface", "box surfaces on the -Y side", "both"}, "outside, inside or both"},
    {{"/projection/box/side/pz/surface", "box surfaces on the +Z side", "both"}, "outside, inside or both"},
    {{"/projection/box/side/nz/surface", "box surfaces on the -Z side", "both"}, "outside, inside or both"},
    {{"/projection/plane/axis", "plane axis", "z"}, "x, y or z"},
    {{"/projection/cylinder/axis", "cylinder axis", "z"}, "x, y or z"},
    {{"/projection/cylinder/surface", "cylinder surfaces", "both"}, "outside, inside or both"},
    {{"/projection/sphere/axis", "sphere axis", "z"}, "x, y or z"},
    {{"/mask0/shape", "shape of mask \"M\"", "box"}, "box, cylinder or sphere"},
};

// The texts: "text"; the mask's name is named by its place, as the name is what went wrong.
constexpr KeptRow kTextRows[] = {
    {"/texture/procedural", "procedural pattern", "\"\""},
    {"/texture/proceduralParameters", "procedural parameters", "\"\""},
    {"/texture/proceduralPreset", "procedural preset", "\"\""},
    {"/texture/settings/seamlessMethod", "seamless method", "\"Unchanged\""},
    {"/texture/settings/seamlessParameters", "seamless parameters", "\"\""},
    {"/mask0/name", "name of mask 1", "\"\""},
};

// The value written where the file holds a true/false, a word or a text:
// each of another kind keeps the default, with one line that names it as
// written and the default kept; every other value stays as it was; saved
// again, the project opens equal and without a line. Which of these the file
// holds is read from a written project, so a field that no row covers fails.
TEST(ProjectRanges, EverySwitchWordAndTextOfAnotherKindKeepsItsDefaultWithItsLine) {
    test::TempDir dir("project-words");
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", SpreadProject(), error)) << error;
    const nlohmann::json baseJson = *JsonReader::Open(dir / "base.rgproj").document;
    std::set<std::string> present;
    KeptPointers(baseJson, "", present);
    std::set<std::string> covered;

    // Text where a word goes is a word the program does not know; anything
    // else is of the wrong type.
    const auto check = [&](const KeptRow& row, const std::string& allowed, const std::vector<std::string>& kinds,
                           bool takesWords = false) {
        covered.insert(row.pointer);
        for (const std::string& kind : kinds) {
            SCOPED_TRACE(std::string(row.pointer) + " written " + kind);
            const FileRun run = OpenWithNumber(dir, baseJson, row.pointer, kind.c_str());
            ASSERT_EQ(run.lines.size(), 1u);
            const auto line = takesWords && kind[0] == '"' ? Line : WrongTypeLine;
            EXPECT_EQ(run.lines[0], line(row.name, kind, allowed, row.kept));
            // Saved again, the file is the one written, with the default in its place.
            nlohmann::json expected = baseJson;
            const std::string kept = row.kept;
            expected[nlohmann::json::json_pointer(row.pointer)] = kept == "true"    ? nlohmann::json(true)
                                                                  : kept == "false" ? nlohmann::json(false)
                                                                  : kept[0] == '"'  ? nlohmann::json::parse(kept)
                                                                                    : nlohmann::json(kept);
            EXPECT_EQ(*JsonReader::Open(dir / "again.rgproj").document, expected);
        }
    };
    for (const KeptRow& row : kSwitchRows)
        check(row, "true or false", {R"("yes")", R"("true")", "1", "0", "null", "[true]", "{}"});
    for (const WordRow& word : kWordRows)
        check(word.row, word.allowed, {R"("nowhere")", R"("")", "1", "true", "null", R"(["box"])", "{}"}, true);
    // A word is taken only as written: another case is another word.
    check({"/texture/settings/wrap", "texture wrap", "repeat"}, "repeat, mirror or clamp", {R"("Mirror")"}, true);
    for (const KeptRow& row : kTextRows) check(row, "text", {"12", "true", "null", R"(["a"])", R"({"a":1})"});
    EXPECT_EQ(covered, present);
}

// A whole group of settings given as a value of another kind keeps every
// default of the group, and a stored path text that no file name can be is
// passed over for the other of its pair, or none: each with one line that
// names it as written, every other value as it was, and the project saved
// again opening equal without a line. The paths are named abroad.
TEST(ProjectRanges, AGroupOrAPathOfAnotherKindKeepsItsDefaultsWithALine) {
    test::TempDir dir("project-groups");
    const std::filesystem::path part = dir / "деталь 部品.stl";
    const std::filesystem::path image = dir / "café.png";
    test::WriteTextFile(part, "solid x\nendsolid x\n");
    test::WriteTextFile(image, "not read here");
    ProjectFileData spread = SpreadProject();
    spread.testShape.clear();
    spread.partPath = WideFromPath(part);
    spread.textureImagePath = WideFromPath(image);
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", spread, error)) << error;
    ProjectFileData base;
    ASSERT_TRUE(ReadProjectJson(dir / "base.rgproj", base, error)) << error;
    ASSERT_TRUE(HoldProjectToRanges(base).empty());
    const nlohmann::json baseJson = *JsonReader::Open(dir / "base.rgproj").document;

    const std::string defaults = "the default of each of its settings";
    const struct {
        const char* pointer;
        const char* name;
        std::function<void(ProjectFileData&)> expect;  // what the rest of the record keeps
    } groups[] = {
        {"/part/orientation", "orientation", [](ProjectFileData& p) { p.orientation = mesh::Transform::Identity(); }},
        {"/texture", "texture",
         [](ProjectFileData& p) {
             p.textureSettings = mesh::TextureSettings{};
             p.textureImagePath.clear();
         }},
        {"/texture/settings", "texture settings", [](ProjectFileData& p) { p.textureSettings = mesh::TextureSettings{}; }},
        {"/projection", "mapping", [](ProjectFileData& p) { p.projection = mesh::Projection{}; }},
        {"/stages", "stage switches", [](ProjectFileData&) {}},
        {"/remesh", "remesh settings", [](ProjectFileData& p) { p.remesh = mesh::RemeshSettings{}; }},
        {"/displacement", "relief settings", [](ProjectFileData& p) { p.displacement = mesh::DisplacementSettings{}; }},
        {"/simplify", "simplify settings", [](ProjectFileData& p) { p.simplify = mesh::SimplifySettings{}; }},
        {"/exportCleanup", "export clean-up", [](ProjectFileData& p) { p.exportCleanup = ProjectFileData{}.exportCleanup; }},
        {"/exportFixes", "export fixes", [](ProjectFileData& p) { p.exportFixes = ProjectFileData{}.exportFixes; }},
    };
    std::size_t checked = 0;
    for (const auto& group : groups) {
        for (const char* kind : {R"("box")", "5", "true", "null", "[1, 2]"}) {
            SCOPED_TRACE(std::string(group.pointer) + " written " + kind);
            const FileRun run = OpenWithNumber(dir, baseJson, group.pointer, kind);
            ProjectFileData expected = base;
            group.expect(expected);
            EXPECT_TRUE(run.held == expected);
            ASSERT_EQ(run.lines.size(), 1u);
            const std::string written = std::string(kind) == "[1, 2]" ? "[1,2]" : kind;
            EXPECT_EQ(run.lines[0], WrongTypeLine(group.name, written, "a group of settings", defaults));
            ++checked;
        }
    }
    // The stage switches' defaults, which the spread project keeps too.
    EXPECT_TRUE(base.remeshOn && base.displacementOn && base.simplifyOn);

    const std::wstring none;
    const struct {
        const char* pointer;
        const char* kind;
        const char* line;
        std::wstring partPath;
        std::wstring imagePath;
    } paths[] = {
        {"/part/relative", "true", "part's file (relative path) true", WideFromPath(part), WideFromPath(image)},
        {"/part/relative", R"("a\u0000b")", "part's file (relative path) \"a\\u0000b\"", WideFromPath(part),
         WideFromPath(image)},
        {"/texture/image/path", "7", "texture image (path) 7", WideFromPath(part), WideFromPath(image)},
        {"/texture/image/relative", R"(["café.png"])", "texture image (relative path) [\"café.png\"]",
         WideFromPath(part), WideFromPath(image)},
        {"/texture/image/path", R"("\u0000")", "texture image (path) \"\\u0000\"", WideFromPath(part),
         WideFromPath(image)},
    };
    const std::map<std::string, std::string> used = {{"/part/relative", "the absolute path"},
                                                     {"/texture/image/path", "the relative path"},
                                                     {"/texture/image/relative", "the absolute path"}};
    for (const auto& path : paths) {
        SCOPED_TRACE(std::string(path.pointer) + " written " + path.kind);
        const FileRun run = OpenWithNumber(dir, baseJson, path.pointer, path.kind);
        EXPECT_TRUE(run.held == base);
        EXPECT_EQ(run.held.partPath, path.partPath);
        EXPECT_EQ(run.held.textureImagePath, path.imagePath);
        ASSERT_EQ(run.lines.size(), 1u);
        // Text that no file name can be is of the right type.
        const std::string why = path.kind[0] == '"' ? " is outside what the program allows (text naming a file), so "
                                                    : " is of the wrong type (the program allows text naming a file), so ";
        EXPECT_EQ(run.lines[0], std::string("The project's ") + path.line + why + used.at(path.pointer) + " is used.");
    }

    // Both of the image's pair unusable: the project names no image, with a line for each.
    nlohmann::json both = baseJson;
    both["texture"]["image"] = {{"path", 1}, {"relative", false}};
    test::WriteTextFile(dir / "both.rgproj", both.dump());
    ProjectFileData read;
    ASSERT_TRUE(ReadProjectJson(dir / "both.rgproj", read, error)) << error;
    std::vector<std::string> lines;
    for (const HeldValue& value : HoldProjectToRanges(read)) lines.push_back(DescribeHeldValue(value));
    EXPECT_TRUE(read.textureImagePath.empty());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         WrongTypeLine("texture image (path)", "1", "text naming a file", "no file"),
                         WrongTypeLine("texture image (relative path)", "false", "text naming a file", "no file")}));
    EXPECT_EQ(checked, 50u);
}

// The orientation is judged whole by the open, but each of its numbers is
// read on its own: one past a float's reach leaves the others of its row.
TEST(ProjectRanges, AnOrientationNumberPastAFloatLeavesTheOthersOfItsRow) {
    test::TempDir dir("project-orientation");
    test::WriteTextFile(dir / "o.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube",
        "orientation": {"rowX": [0.5, 1e39, 0.25], "translation": [7, -1e300, 9]}}})");
    ProjectFileData p;
    std::string error;
    ASSERT_TRUE(ReadProjectJson(dir / "o.rgproj", p, error)) << error;
    EXPECT_EQ(p.orientation.rowX.x, 0.5f);
    EXPECT_EQ(p.orientation.rowX.y, std::numeric_limits<float>::max());
    EXPECT_EQ(p.orientation.rowX.z, 0.25f);
    EXPECT_EQ(p.orientation.translation.x, 7.0f);
    EXPECT_EQ(p.orientation.translation.y, -std::numeric_limits<float>::max());
    EXPECT_EQ(p.orientation.translation.z, 9.0f);

    test::HostedDocument d;
    ASSERT_TRUE(d.doc.OpenProject(WideFromPath(dir / "o.rgproj")));
    EXPECT_TRUE(d.doc.orientation.IsIdentity());
    EXPECT_TRUE(d.host.Logged(
        L"The project's orientation is not a plain turn of the part, so the part is placed as it was loaded."));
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

// ---- Nested groups, counts, words and sides ------------------------------

// A project whose nested groups each hold values away from their defaults,
// so a group read as its defaults shows.
ProjectFileData NestedSpreadProject() {
    ProjectFileData p = SpreadProject();
    p.displacement.base.enabled = true;
    p.displacement.base.axis = 1;
    p.displacement.base.planeMillimetres = 5.0f;
    p.projection.box.blended = true;
    p.projection.box.blendSharpness = 7.0f;
    for (std::size_t side = 0; side < 6; ++side) {
        p.projection.box.sideEnabled[side] = side % 2 == 0;
        p.projection.box.sideSurface[side] = mesh::SurfaceSelection::Outside;
        p.projection.layer[side].zoom = 2.0f + static_cast<float>(side);
    }
    p.projection.plane.twoSided = true;
    p.projection.cylinder.axis = mesh::Axis::X;
    p.projection.cylinder.seamDegrees = 90.0f;
    p.projection.sphere.axis = mesh::Axis::Y;
    p.remesh.dualContouring.sharpness = 42.0f;
    p.remesh.dualContouring.manifold = false;
    return p;
}

// Every object of the document below the top level, by its pointer.
void NestedGroupPointers(const nlohmann::json& node, const std::string& at, std::set<std::string>& found) {
    if (!node.is_object()) return;
    if (std::count(at.begin(), at.end(), '/') >= 2) found.insert(at);
    for (const auto& [key, value] : node.items()) NestedGroupPointers(value, at + "/" + key, found);
}

// Every nested group of a project written as a number, a text, true, null or
// an array keeps the defaults of its settings, the rest of the project as it
// was, with one line that names what the file holds; saved again, the
// project opens equal without a line. Which groups the file holds is read
// from a written project, so a nested group that no row covers fails.
TEST(ProjectRanges, ANestedGroupOfAnotherKindKeepsItsDefaultsWithALine) {
    test::TempDir dir("project-nested");
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", NestedSpreadProject(), error)) << error;
    ProjectFileData base;
    ASSERT_TRUE(ReadProjectJson(dir / "base.rgproj", base, error)) << error;
    ASSERT_TRUE(HoldProjectToRanges(base).empty());
    const nlohmann::json baseJson = *JsonReader::Open(dir / "base.rgproj").document;
    const mesh::Projection mapping;
    using Reset = std::function<void(ProjectFileData&)>;
    std::vector<std::tuple<std::string, std::string, Reset>> groups = {
        {"/displacement/base", "base settings",
         [](ProjectFileData& p) { p.displacement.base = mesh::DisplacementSettings{}.base; }},
        {"/remesh/dualContouring", "contour settings",
         [](ProjectFileData& p) { p.remesh.dualContouring = mesh::RemeshSettings{}.dualContouring; }},
        {"/projection/cage", "cage", [&](ProjectFileData& p) { p.projection.cage = mapping.cage; }},
        {"/projection/box", "box settings", [&](ProjectFileData& p) { p.projection.box = mapping.box; }},
        {"/projection/box/side", "box sides",
         [&](ProjectFileData& p) {
             p.projection.box.sideEnabled = mapping.box.sideEnabled;
             p.projection.box.sideSurface = mapping.box.sideSurface;
         }},
        {"/projection/plane", "plane settings", [&](ProjectFileData& p) { p.projection.plane = mapping.plane; }},
        {"/projection/cylinder", "cylinder settings",
         [&](ProjectFileData& p) { p.projection.cylinder = mapping.cylinder; }},
        {"/projection/sphere", "sphere settings", [&](ProjectFileData& p) { p.projection.sphere = mapping.sphere; }},
        {"/projection/layer", "texture layers", [&](ProjectFileData& p) { p.projection.layer = mapping.layer; }},
    };
    const char* const sides[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    const char* const sideKeys[] = {"px", "nx", "py", "ny", "pz", "nz"};
    for (std::size_t side = 0; side < 6; ++side) {
        groups.emplace_back(std::string("/projection/box/side/") + sideKeys[side],
                            std::string("box side settings on the ") + sides[side] + " side",
                            [&, side](ProjectFileData& p) {
                                p.projection.box.sideEnabled[side] = mapping.box.sideEnabled[side];
                                p.projection.box.sideSurface[side] = mapping.box.sideSurface[side];
                            });
        groups.emplace_back(std::string("/projection/layer/") + sideKeys[side],
                            std::string("texture layer on the ") + sides[side] + " side",
                            [&, side](ProjectFileData& p) { p.projection.layer[side] = mapping.layer[side]; });
    }
    // Judged by tests of their own.
    std::set<std::string> covered = {"/part/orientation", "/texture/settings"};
    for (const auto& [pointer, name, reset] : groups) {
        covered.insert(pointer);
        for (const char* kind : {"7", R"("box")", "true", "null", "[1,2]"}) {
            SCOPED_TRACE(pointer + " written " + kind);
            const FileRun run = OpenWithNumber(dir, baseJson, pointer, kind);
            ProjectFileData expected = base;
            reset(expected);
            EXPECT_TRUE(run.held == expected) << "more or less than the group changed";
            EXPECT_FALSE(run.held == base) << "the group held only defaults";
            ASSERT_EQ(run.lines.size(), 1u);
            EXPECT_EQ(run.lines[0], WrongTypeLine(name, kind, "a group of settings",
                                                  "the default of each of its settings"));
        }
    }
    std::set<std::string> present;
    NestedGroupPointers(baseJson, "", present);
    EXPECT_EQ(covered, present);
    EXPECT_EQ(groups.size(), 21u);

    // The image's pair of paths given otherwise: the project names no image.
    const FileRun image = OpenWithNumber(dir, baseJson, "/texture/image", "7");
    EXPECT_TRUE(image.held == base);
    ASSERT_EQ(image.lines.size(), 1u);
    EXPECT_EQ(image.lines[0], WrongTypeLine("texture image", "7", "a path and a relative path", "no file"));
}

// Through the open and the save: a cage and a base given as a number are
// used at their defaults, as the line says, and saved so.
TEST(ProjectRanges, AnOpenedProjectUsesTheDefaultsOfANestedGroupItNames) {
    test::TempDir dir("project-nested-open");
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", NestedSpreadProject(), error)) << error;
    nlohmann::json file = *JsonReader::Open(dir / "base.rgproj").document;
    file["projection"]["cage"] = 7;
    file["displacement"]["base"] = 7;
    test::WriteTextFile(dir / "p.rgproj", file.dump());
    test::HostedDocument d;
    ASSERT_TRUE(d.doc.OpenProject(WideFromPath(dir / "p.rgproj")));
    EXPECT_TRUE(d.doc.projection.cage == mesh::ProjectionCage{});
    EXPECT_FALSE(d.doc.displacementSettings.base.enabled);
    EXPECT_EQ(d.doc.displacementSettings.base.planeMillimetres, 0.0f);
    EXPECT_EQ(d.doc.projection.box.blendSharpness, 7.0f);  // the rest of the mapping as written
    EXPECT_EQ(HeldLines(d.host),
              (std::vector<CString>{L"The project's cage 7 is of the wrong type (the program allows a group of "
                                    L"settings), so the default of each of its settings is used.",
                                    L"The project's base settings 7 is of the wrong type (the program allows a "
                                    L"group of settings), so the default of each of its settings is used."}));
    ASSERT_TRUE(d.doc.SaveProject(WideFromPath(dir / "again.rgproj")));
    const nlohmann::json again = *JsonReader::Open(dir / "again.rgproj").document;
    EXPECT_EQ(again["projection"]["cage"]["size"], nlohmann::json::parse("[1, 1, 1]"));
    EXPECT_EQ(again["displacement"]["base"]["enabled"], false);
    test::HostedDocument reopened;
    ASSERT_TRUE(reopened.doc.OpenProject(WideFromPath(dir / "again.rgproj")));
    EXPECT_TRUE(HeldLines(reopened.host).empty());
}

// Masks whose count is missing are the masks the file holds, with a line,
// and saved with their count; without masks a missing count says nothing.
TEST(ProjectRanges, MasksWithoutACountAreReadWithALine) {
    test::TempDir dir("project-uncounted");
    const std::string head = R"({"application": "Ridgeforge project", "part": {"testShape": "cube"})";
    const std::string allowed = "the masks the project holds, at most 256";
    const struct {
        std::string masks;
        std::vector<std::string> names;
        std::string line;
    } cases[] = {
        {R"(, "mask0": {"name": "A"}, "mask1": {"name": "B", "featherMillimetres": 2})",
         {"A", "B"},
         "The project's mask count is missing (the program allows " + allowed + "), so 2 is used."},
        {R"(, "mask1": {"name": "B"})", {"B"},
         "The project's mask count is missing (the program allows " + allowed + "), so 1 is used."},
        {R"(, "mask0": {"name": "A"}, "mask300": {"name": "Z"})",
         {"A"},
         "The project's mask count is missing (the program allows " + allowed +
             "; 1 mask past the 256th is left out), so 1 is used."},
        {"", {}, ""},
        {R"(, "mask": {}, "maskX": 1)", {}, ""},
        // A mask's place holding no mask is told by the count it leaves.
        {R"(, "mask0": 5, "mask": {})", {},
         "The project's mask count is missing (the program allows " + allowed + "), so 0 is used."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.masks);
        test::WriteTextFile(dir / "m.rgproj", head + c.masks + "}");
        ProjectFileData p;
        std::string error;
        ASSERT_TRUE(ReadProjectJson(dir / "m.rgproj", p, error)) << error;
        std::vector<std::string> lines;
        for (const HeldValue& value : HoldProjectToRanges(p)) lines.push_back(DescribeHeldValue(value));
        std::vector<std::string> names;
        for (const mesh::MaskVolume& mask : p.masks) names.push_back(mask.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        ASSERT_TRUE(WriteProjectJson(dir / "again.rgproj", p, error)) << error;
        EXPECT_EQ((*JsonReader::Open(dir / "again.rgproj").document)["maskCount"], c.names.size());
        ProjectFileData again;
        ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", again, error)) << error;
        EXPECT_TRUE(HoldProjectToRanges(again).empty());
        EXPECT_TRUE(again == p);
    }

    // In the window: the masks are there, the line is said, and the save keeps them.
    test::WriteTextFile(dir / "w.rgproj", head + cases[0].masks + "}");
    test::HostedDocument d;
    ASSERT_TRUE(d.doc.OpenProject(WideFromPath(dir / "w.rgproj")));
    ASSERT_EQ(d.doc.maskVolumes.size(), 2u);
    EXPECT_EQ(d.doc.maskVolumes[1].featherMillimetres, 2.0f);
    EXPECT_EQ(HeldLines(d.host), std::vector<CString>{Utf8ToCString(cases[0].line)});
    ASSERT_TRUE(d.doc.SaveProject(WideFromPath(dir / "again.rgproj")));
    const nlohmann::json saved = *JsonReader::Open(dir / "again.rgproj").document;
    EXPECT_EQ(saved["maskCount"], 2);
    EXPECT_EQ(saved["mask1"]["name"], "B");
}

// A seamless method no method is named, and so is a side chosen for editing
// that is no side (the open chooses none): each with its line, and saved
// again as used without one.
TEST(ProjectRanges, AnUnknownSeamlessMethodAndAWrongSideAreNamed) {
    test::TempDir dir("project-words-sides");
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", SpreadProject(), error)) << error;
    ProjectFileData base;
    ASSERT_TRUE(ReadProjectJson(dir / "base.rgproj", base, error)) << error;
    const nlohmann::json baseJson = *JsonReader::Open(dir / "base.rgproj").document;

    const std::string methods = R"("Unchanged", "Mirror", "Cross-fade" or "Histogram blend")";
    for (const char* word : {R"("repeatx")", R"("12")", R"("")", R"("mirror")", R"("Mirror ")"}) {
        SCOPED_TRACE(word);
        const FileRun run = OpenWithNumber(dir, baseJson, "/texture/settings/seamlessMethod", word);
        EXPECT_EQ(run.held.textureSettings.seamlessMethod, "Unchanged");
        EXPECT_EQ(run.lines, std::vector<std::string>{Line("seamless method", word, methods, "\"Unchanged\"")});
    }
    const FileRun half = OpenWithNumber(dir, baseJson, "/texture/settings/seamlessMethod", "0.5");
    EXPECT_EQ(half.lines, std::vector<std::string>{WrongTypeLine("seamless method", "0.5", "text", "\"Unchanged\"")});
    for (const char* name : {R"("Mirror")", R"("Histogram blend")", R"("Unchanged")"}) {
        const FileRun run = OpenWithNumber(dir, baseJson, "/texture/settings/seamlessMethod", name);
        EXPECT_EQ(run.held.textureSettings.seamlessMethod, nlohmann::json::parse(name).get<std::string>());
        EXPECT_TRUE(run.lines.empty()) << run.lines.front();
    }

    const std::string sides = "whole numbers -1 to 5";
    const struct {
        const char* written;
        const char* named;
        bool wrongType;
    } wrong[] = {
        {R"("2")", R"("2")", true}, {R"("")", R"("")", true},
        {"true", "true", true},     {"null", "null", true},
        {"[1]", "[1]", true},       {"{}", "{}", true},
        {"2.5", "2.5", false},      {"6", "6", false},
        {"9", "9", false},          {"-2", "-2", false},
        {"2147483648", "2147483648", false}, {"-1e300", "-1e+300", false},
        {"1e400", "1e400", false},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.written);
        const FileRun run = OpenWithNumber(dir, baseJson, "/projection/activeLayer", w.written);
        EXPECT_EQ(run.held.projection.activeLayer, -1);
        const auto line = w.wrongType ? WrongTypeLine : Line;
        EXPECT_EQ(run.lines, std::vector<std::string>{line("side chosen for editing", w.named, sides, "-1")});
    }
    for (const char* side : {"-1", "0", "5"}) {
        const FileRun run = OpenWithNumber(dir, baseJson, "/projection/activeLayer", side);
        EXPECT_EQ(run.held.projection.activeLayer, std::stoi(side));
        EXPECT_TRUE(run.lines.empty()) << run.lines.front();
    }

    // A number of the orientation too small for a float is taken as 0 and named.
    const FileRun tiny = OpenWithNumber(dir, baseJson, "/part/orientation/translation/2", "1e-300");
    EXPECT_EQ(tiny.lines, std::vector<std::string>{"The project's orientation translation Z (mm) 1e-300 is too "
                                                   "small to be told from 0, so 0 is used."});
    const FileRun row = OpenWithNumber(dir, baseJson, "/part/orientation/rowY/0", "-1e-300");
    EXPECT_EQ(row.lines, std::vector<std::string>{"The project's orientation row Y (X) -1e-300 is too small to be "
                                                  "told from 0, so 0 is used."});
}

// ---- Keys written twice ----------------------------------------------------

// The dotted path of a member's pointer, as the project's line names it.
std::string DottedPath(const std::string& pointer) {
    std::string path = pointer.substr(1);
    std::replace(path.begin(), path.end(), '/', '.');
    return path;
}

std::string RepeatedLine(const std::string& pointer, const std::string& used, const char* times = "twice") {
    return "The project's key \"" + DottedPath(pointer) + "\" is written " + times + "; only the last, " + used +
           ", is read.";
}

// The member at `pointer` written twice: `first`, then `last`.
FileRun OpenWithKeyTwice(const test::TempDir& dir, const nlohmann::json& base, const std::string& pointer,
                         const std::string& first, const std::string& last) {
    const std::string key = pointer.substr(pointer.rfind('/') + 1);
    const std::string text = first + ", \"" + key + "\": " + last;
    return OpenWithNumber(dir, base, pointer, text.c_str());
}

// Every number of a project written twice, with values in range, past a
// double, and of the wrong type, either way round: one line names the key
// and the last value, which is the one held; a line about the last value
// follows where it is not taken as it stands; no line names the first.
// Saved again, the project opens with the value held and no line.
TEST(ProjectRanges, AKeyWrittenTwiceIsNamedOnceWithTheValueUsed) {
    test::TempDir dir("project-twice");
    const ProjectFileData spread = SpreadProject();
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "base.rgproj", spread, error)) << error;
    ProjectFileData base;
    ASSERT_TRUE(ReadProjectJson(dir / "base.rgproj", base, error)) << error;
    const nlohmann::json baseJson = *JsonReader::Open(dir / "base.rgproj").document;
    const std::map<std::string, std::string> keys = FileKeys();
    std::size_t checked = 0;
    for (const FloatRow& row : FloatRows()) {
        const std::string& pointer = keys.at(row.name);
        if (IsElement(pointer)) continue;  // an array's element has no key
        // A value inside the range, written as a short decimal.
        const float inside = Expected(row.rule, 1.0f) == 1.0f ? 1.0f : Expected(row.rule, 2.5f);
        const std::string insideText = nlohmann::json(static_cast<double>(inside)).dump();
        const float defaultValue = row.field(base);
        for (const char* other : {"1e400", "\"abc\"", "-1e300"}) {
            SCOPED_TRACE(row.name + ", " + other);
            // The good value last: it is held, and only it is named.
            const FileRun good = OpenWithKeyTwice(dir, baseJson, pointer, other, insideText);
            ProjectFileData held = good.held;
            EXPECT_EQ(row.field(held), inside);
            EXPECT_EQ(good.lines, std::vector<std::string>{RepeatedLine(pointer, insideText)});

            // The other value last: it is what the lines name.
            const FileRun bad = OpenWithKeyTwice(dir, baseJson, pointer, insideText, other);
            ASSERT_EQ(bad.lines.size(), 2u);
            EXPECT_EQ(bad.lines[0], RepeatedLine(pointer, other == std::string("-1e300") ? "-1e+300" : other));
            EXPECT_EQ(bad.lines[1].rfind("The project's " + row.name + " " +
                                             (other == std::string("-1e300") ? "-1e+300" : other) + " is ",
                                         0),
                      0u)
                << bad.lines[1];
            held = bad.held;
            if (other[0] == '"') {
                EXPECT_EQ(row.field(held), defaultValue);
            }
            for (const std::string& line : bad.lines)
                EXPECT_EQ(line.find(" " + insideText + " "), std::string::npos) << line;
            checked += 2;
        }
    }
    for (const WholeRow& row : WholeRows()) {
        const std::string& pointer = keys.at(row.name);
        if (IsElement(pointer)) continue;
        const std::int32_t inside = std::clamp(2, row.lo, row.hi);
        SCOPED_TRACE(row.name);
        const FileRun good = OpenWithKeyTwice(dir, baseJson, pointer, "2147483648", std::to_string(inside));
        ProjectFileData held = good.held;
        EXPECT_EQ(row.field(held), inside);
        EXPECT_EQ(good.lines, std::vector<std::string>{RepeatedLine(pointer, std::to_string(inside))});
        ++checked;
    }
    EXPECT_GT(checked, 100u);

    // The file that showed it: the strength 1e400, then 0. Nothing is said
    // of 1e400, which is not used.
    const FileRun strength = OpenWithKeyTwice(dir, baseJson, "/displacement/strengthMillimetres", "1e400", "0");
    EXPECT_EQ(strength.held.displacement.strengthMillimetres, 0.0f);
    EXPECT_EQ(strength.lines, std::vector<std::string>{RepeatedLine("/displacement/strengthMillimetres", "0")});

    // Three times, and a whole group twice: the first group's values are
    // not read, nor named, however far out of range.
    const FileRun thrice = OpenWithKeyTwice(dir, baseJson, "/displacement/strengthMillimetres",
                                            "7, \"strengthMillimetres\": 1e400", "0.5");
    EXPECT_EQ(thrice.held.displacement.strengthMillimetres, 0.5f);
    EXPECT_EQ(thrice.lines,
              std::vector<std::string>{RepeatedLine("/displacement/strengthMillimetres", "0.5", "3 times")});
    nlohmann::json group = baseJson["simplify"];
    const std::string groupText = group.dump();
    group["planarToleranceMillimetres"] = 1e30;
    const FileRun groups = OpenWithKeyTwice(dir, baseJson, "/simplify", group.dump(), groupText);
    EXPECT_TRUE(groups.held.simplify == base.simplify);
    ASSERT_EQ(groups.lines.size(), 1u);
    EXPECT_EQ(groups.lines[0].rfind("The project's key \"simplify\" is written twice; only the last, {", 0), 0u)
        << groups.lines[0];
}

}  // namespace
}  // namespace ridgeforge
