#include "document/ExportCheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "relief/validation/Printability.h"
#include "tests/support/TestSupport.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

using mesh::Vec3f;

mesh::DisplacementBase BaseAt(float plane, int axis = 2, bool protectBelow = true) {
    mesh::DisplacementBase base;
    base.enabled = true;
    base.axis = axis;
    base.protectBelow = protectBelow;
    base.planeMillimetres = plane;
    return base;
}

std::string Checked(const mesh::TriangleMesh& m, const mesh::DisplacementBase& base, bool& passed) {
    std::wstring text = L"left over from before";
    passed = ExportCheckReport(m, base, text);
    return Utf8FromWide(text);
}

// A line of the report that reads `before`, a count above zero, then `after`.
bool HasCountLine(const std::string& text, const std::string& before, const std::string& after) {
    for (std::size_t at = text.find("\r\n" + before); at != std::string::npos;
         at = text.find("\r\n" + before, at + 1)) {
        const std::size_t digits = at + 2 + before.size();
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > digits && text[digits] != '0' && text.compare(end, after.size(), after) == 0) return true;
    }
    return false;
}

// The vertex of the box at the given corner.
std::uint32_t CornerOf(const mesh::TriangleMesh& m, Vec3f corner) {
    for (std::uint32_t v = 0; v < m.vertices.size(); ++v) {
        if (m.vertices[v].position == corner) return v;
    }
    ADD_FAILURE() << "no such corner";
    return 0;
}

TEST(ExportCheckReport, SoundPartOnTheBedPassesEveryCheckInOrder) {
    const mesh::TriangleMesh box = test::MakeBox({0, 0, 0}, {10, 10, 10});
    bool passed = false;
    EXPECT_EQ(Checked(box, BaseAt(0.0f), passed),
              "Before saving:\r\n"
              "  ok      0 open edges (watertight when zero)\r\n"
              "  ok      0 non-manifold edges\r\n"
              "  ok      0 triangles with no area\r\n"
              "  ok      0 triangles wound the wrong way\r\n"
              "  ok      the body is the right way out\r\n"
              "  ok      0 triangles passing through others\r\n"
              "  ok      nothing below the base plane\r\n"
              "  ok      nothing needs support\r\n");
    EXPECT_TRUE(passed);

    // Without base protection that check is not made and gives no verdict.
    mesh::DisplacementBase off = BaseAt(5.0f);
    off.enabled = false;
    const std::string text = Checked(box, off, passed);
    EXPECT_NE(text.find("  ok      the body is the right way out\r\n"
                        "  ok      0 triangles passing through others\r\n"
                        "  -       base protection is off; nothing checked below the part\r\n"
                        "  ok      nothing needs support\r\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(passed);
}

// A 10 mm box, a 1 mm box `smallAt` mm along x, and a 6 mm box around a
// cavity (wound inwards): three bodies.
mesh::TriangleMesh ThreeBodiesOneHollow(float smallAt) {
    mesh::TriangleMesh boxes = test::MakeBox({0, 0, 0}, {10, 10, 10});
    test::AppendMesh(boxes, test::MakeBox({smallAt, 0, 0}, {smallAt + 1, 1, 1}));
    test::AppendMesh(boxes, test::MakeBox({15, 0, 0}, {21, 6, 6}));
    mesh::TriangleMesh cavity = test::MakeBox({16, 1, 1}, {20, 5, 5});
    for (std::size_t t = 0; t < cavity.indices.size(); t += 3) std::swap(cavity.indices[t + 1], cavity.indices[t + 2]);
    test::AppendMesh(boxes, cavity);
    boxes.RecomputeBounds();
    return boxes;
}

// A relief's result holding more bodies than the relief was given is a
// problem with the counts before and after: three boxes (one of them hollow,
// its cavity no body) against one body and against three; a result not made
// by a relief (no count) is not judged.
TEST(ExportCheckReport, BodiesTheReliefSplitOffAreAProblem) {
    const mesh::TriangleMesh boxes = ThreeBodiesOneHollow(12.0f);
    const std::string line =
        "  PROBLEM the relief split the part: 1 body went into it and the file holds 3 bodies; a piece left loose "
        "prints apart from the rest or not at all\r\n";
    for (const std::uint64_t given : {0u, 1u, 3u}) {
        SCOPED_TRACE(given);
        ResultMeasure shown = MeasureResult(boxes);
        shown.bodiesBeforeRelief = given;
        std::wstring text;
        const bool passed = ExportCheckReport(boxes, BaseAt(0.0f), shown, text);
        EXPECT_EQ(Utf8FromWide(text).find(line) != std::string::npos, given == 1) << Utf8FromWide(text);
        EXPECT_EQ(Utf8FromWide(text).find("relief split") != std::string::npos, given == 1);
        EXPECT_EQ(passed, given != 1);
    }
}

// Pieces a run meant to join that the file holds apart are a problem with
// the part's bodies, the bodies meant and the bodies in the file, called one
// body only where one was meant: the same three boxes (the hollow one's
// cavity no body) against 1 or 2 bodies meant; 3 meant is what the file
// holds; a part never joined (no count), whatever its bodies, is not judged.
TEST(ExportCheckReport, PiecesMeantAsOneBodyLyingApartAreAProblem) {
    const mesh::TriangleMesh boxes = ThreeBodiesOneHollow(10.05f);
    struct Case {
        std::uint64_t before, meant;
        const char* line;  // empty where the check says nothing of it
    };
    const Case cases[] = {
        {4, 1,
         "  PROBLEM pieces joined to print as one body lie apart: the part's 4 bodies were to become 1 and the file "
         "holds 3 bodies; a piece left loose prints apart from the rest or not at all\r\n"},
        {3, 2,
         "  PROBLEM pieces joined to print together lie apart: the part's 3 bodies were to become 2 and the file "
         "holds 3 bodies; a piece left loose prints apart from the rest or not at all\r\n"},
        {4, 3, ""},
        {3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " bodies to " + std::to_string(c.meant));
        ResultMeasure shown = MeasureResult(boxes);
        shown.bodiesBeforeJoin = c.before;
        shown.bodiesJoinMeant = c.meant;
        std::wstring text;
        const bool passed = ExportCheckReport(boxes, BaseAt(0.0f), shown, text);
        const std::string report = Utf8FromWide(text);
        const bool told = *c.line != '\0';
        if (told) {
            EXPECT_NE(report.find(c.line), std::string::npos) << report;
        }
        EXPECT_EQ(report.find("lie apart") != std::string::npos, told) << report;
        EXPECT_EQ(passed, !told);
    }
}

TEST(ExportCheckReport, BasePlaneCountsOnlyVerticesPastTheAllowance) {
    mesh::TriangleMesh box = test::MakeBox({0, 0, 0}, {10, 10, 10});
    // Exactly the allowance past the plane is not counted.
    box.vertices[CornerOf(box, {0, 0, 0})].position.z = -0.0001f;
    bool passed = false;
    EXPECT_NE(Checked(box, BaseAt(0.0f), passed).find("  ok      nothing below the base plane\r\n"), std::string::npos);
    EXPECT_TRUE(passed);

    box.vertices[CornerOf(box, {10, 0, 0})].position.z = -0.00011f;
    EXPECT_NE(Checked(box, BaseAt(0.0f), passed)
                  .find("  PROBLEM 1 vertex below the base plane, the deepest by 0.0001 mm\r\n"),
              std::string::npos);
    EXPECT_FALSE(passed);

    box.vertices[CornerOf(box, {10, 10, 0})].position.z = -0.25f;
    EXPECT_NE(Checked(box, BaseAt(0.0f), passed)
                  .find("  PROBLEM 2 vertices below the base plane, the deepest by 0.2500 mm\r\n"),
              std::string::npos);

    // The part below a plane along x: vertices beyond it count, the plane
    // axis out of range counts as z.
    const mesh::TriangleMesh cube = test::MakeBox({0, 0, 0}, {10, 10, 10});
    EXPECT_NE(Checked(cube, BaseAt(8.0f, 0, false), passed)
                  .find("  PROBLEM 4 vertices below the base plane, the deepest by 2.0000 mm\r\n"),
              std::string::npos);
    EXPECT_NE(Checked(cube, BaseAt(10.0f, 0, false), passed).find("  ok      nothing below the base plane"),
              std::string::npos);
    EXPECT_NE(Checked(cube, BaseAt(3.0f, 7, true), passed).find("  PROBLEM 4 vertices below the base plane"),
              std::string::npos);
}

TEST(ExportCheckReport, VerticesBelowTheBaseInTheFirstAndTheLastChunkAreCounted) {
    // 24,000 vertices: two chunks of 16,384. The tube's lowest ring is at
    // z = -5; one vertex of the first chunk and one of the last are pulled
    // below it, the deeper one first and then last.
    for (const bool deeperLast : {false, true}) {
        SCOPED_TRACE(deeperLast);
        mesh::TriangleMesh torus = test::MakeTorus(20.0f, 5.0f, 200, 120);
        ASSERT_EQ(torus.vertices.size(), 24000u);
        const std::uint32_t low = 90;  // on the lowest ring of the first section
        torus.vertices[low].position.z = deeperLast ? -5.25f : -5.5f;
        torus.vertices[23999 - 29].position.z = deeperLast ? -5.5f : -5.25f;
        bool passed = true;
        const std::string text = Checked(torus, BaseAt(-5.0f), passed);
        EXPECT_NE(text.find("  PROBLEM 2 vertices below the base plane, the deepest by 0.5000 mm\r\n"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(passed);
    }
}

TEST(ExportCheckReport, NotesAloneStillPass) {
    // A second body 30 mm up starts in the air; folded triangles stand just
    // off the top face, where they cross nothing.
    mesh::TriangleMesh part = test::MakeGridBox({0, 0, 0}, {20, 20, 10}, 4);
    test::AppendMesh(part, test::MakeBox({2, 2, 30}, {8, 8, 36}));
    const std::uint32_t top = CornerOf(part, {10, 10, 10});
    part.vertices[top].position.x = 17.5f;  // past its neighbour at x = 15
    part.vertices[top].position.z = 10.2f;
    part.RecomputeBounds();
    bool passed = false;
    const std::string text = Checked(part, BaseAt(0.0f), passed);
    EXPECT_TRUE(HasCountLine(text, "  note    ", " triangles folded over (a problem where they also cross)\r\n"))
        << text;
    EXPECT_NE(text.find("\r\n  note    1 feature needs support: nothing beneath it (the first at "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("PROBLEM"), std::string::npos) << text;
    EXPECT_EQ(text.find("nothing needs support"), std::string::npos);
    EXPECT_TRUE(passed);
}

// Two 5 x 5 pillars 10 mm tall, `gap` apart, carrying a 2 mm slab, as one
// closed surface: the Pi-shaped outline in x and z, 5 mm deep along y. At
// 12 mm the span is too wide to bridge and the slab's middle is laid in the
// air, while every part of it starts on something below.
mesh::TriangleMesh Bridge(float gap) {
    const float r = 5 + gap;  // the right pillar's inner side
    const float w = r + 5;
    const float outline[12][2] = {{0, 0},  {5, 0},  {5, 10}, {r, 10}, {r, 0},  {w, 0},
                                  {w, 10}, {w, 12}, {r, 12}, {5, 12}, {0, 12}, {0, 10}};
    mesh::TriangleMesh part;
    for (const float y : {0.0f, 5.0f}) {
        for (const auto& p : outline) part.vertices.push_back({{p[0], y, p[1]}, {}});
    }
    // The outline's pieces, counter-clockwise in x and z: both pillars and
    // the slab in three, so that no corner lies on another piece's side.
    const std::uint32_t pieces[5][4] = {{0, 1, 2, 11}, {11, 2, 9, 10}, {2, 3, 8, 9}, {3, 6, 7, 8}, {4, 5, 6, 3}};
    for (const auto& q : pieces) {
        part.indices.insert(part.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        part.indices.insert(part.indices.end(), {q[0] + 12, q[2] + 12, q[1] + 12, q[0] + 12, q[3] + 12, q[2] + 12});
    }
    for (std::uint32_t i = 0; i < 12; ++i) {
        const std::uint32_t j = (i + 1) % 12;
        part.indices.insert(part.indices.end(), {i, i + 12, j + 12, i, j + 12, j});
    }
    part.RecomputeBounds();
    part.RecomputeNormals();
    return part;
}

std::string FirstAt(const mesh::PrintabilityIssue& first) {
    char text[96];
    std::snprintf(text, sizeof text, " (the first at %.1f, %.1f, %.1f)\r\n", double(first.x), double(first.y),
                  double(first.z));
    return text;
}

TEST(ExportCheckReport, SupportLinesNameWhatThePrintCheckFinds) {
    mesh::PrintabilitySettings settings;
    settings.collectHighlights = false;

    // Only a place laid in the air: the note names it where the print check
    // does, and nothing claims that nothing needs support.
    const mesh::TriangleMesh bridge = Bridge(12.0f);
    ASSERT_TRUE(test::IsClosedOrientedManifold(bridge));
    ASSERT_GT(bridge.SignedVolume(), 0.0f);
    const mesh::PrintabilityReport bridgeFound = mesh::CheckPrintability(bridge, settings);
    ASSERT_TRUE(bridgeFound.featuresInAir.empty());
    ASSERT_EQ(bridgeFound.laidInAir.size(), 1u);
    EXPECT_NEAR(bridgeFound.laidInAir[0].x, 11.0f, 0.5f);
    bool passed = false;
    std::string text = Checked(bridge, BaseAt(0.0f), passed);
    EXPECT_NE(text.find("\r\n  note    1 place needs support: laid in the air, too wide to bridge" +
                        FirstAt(bridgeFound.laidInAir[0])),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("nothing needs support"), std::string::npos) << text;
    EXPECT_EQ(text.find("feature"), std::string::npos) << text;
    // A note, not a problem.
    EXPECT_EQ(text.find("PROBLEM"), std::string::npos) << text;
    EXPECT_TRUE(passed);

    // With a block 30 mm up beside it, both findings, each with its own first.
    mesh::TriangleMesh both = Bridge(12.0f);
    test::AppendMesh(both, test::MakeBox({40, 0, 30}, {46, 6, 36}));
    both.RecomputeBounds();
    const mesh::PrintabilityReport bothFound = mesh::CheckPrintability(both, settings);
    ASSERT_EQ(bothFound.featuresInAir.size(), 1u);
    ASSERT_EQ(bothFound.laidInAir.size(), 1u);
    text = Checked(both, BaseAt(0.0f), passed);
    EXPECT_NE(
        text.find("\r\n  note    1 feature needs support: nothing beneath it" + FirstAt(bothFound.featuresInAir[0]) +
                  "  note    1 place needs support: laid in the air, too wide to bridge" +
                  FirstAt(bothFound.laidInAir[0])),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("nothing needs support"), std::string::npos) << text;
    EXPECT_TRUE(passed);

    // Pillars 8 mm apart make a short bridge: nothing needs support.
    const mesh::TriangleMesh narrow = Bridge(8.0f);
    const mesh::PrintabilityReport narrowFound = mesh::CheckPrintability(narrow, settings);
    ASSERT_TRUE(narrowFound.laidInAir.empty() && narrowFound.featuresInAir.empty());
    text = Checked(narrow, BaseAt(0.0f), passed);
    EXPECT_NE(text.find("\r\n  ok      nothing needs support\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("need support:"), std::string::npos) << text;
}

TEST(ExportCheckReport, AFoldLaidFlatOverItsNeighboursIsAProblem) {
    // The same fold lying in the top face: its triangles overlap their
    // neighbours there, which a slicer reads as the surface crossing itself.
    mesh::TriangleMesh part = test::MakeGridBox({0, 0, 0}, {20, 20, 10}, 4);
    const std::uint32_t top = CornerOf(part, {10, 10, 10});
    part.vertices[top].position.x = 17.5f;
    part.RecomputeBounds();
    bool passed = true;
    const std::string text = Checked(part, BaseAt(0.0f), passed);
    EXPECT_TRUE(HasCountLine(text, "  PROBLEM ", " triangles passing through others\r\n")) << text;
    EXPECT_FALSE(passed);
}

TEST(ExportCheckReport, BrokenMeshesFailTheirLines) {
    bool passed = true;
    mesh::TriangleMesh open = test::MakeBox({0, 0, 0}, {10, 10, 10});
    open.indices.resize(open.indices.size() - 3);
    EXPECT_NE(Checked(open, BaseAt(0.0f), passed).find("  PROBLEM 3 open edges (watertight when zero)\r\n"),
              std::string::npos);
    EXPECT_FALSE(passed);

    mesh::TriangleMesh insideOut = test::MakeBox({0, 0, 0}, {10, 10, 10});
    for (std::size_t t = 0; t < insideOut.indices.size(); t += 3)
        std::swap(insideOut.indices[t + 1], insideOut.indices[t + 2]);
    const std::string turned = Checked(insideOut, BaseAt(0.0f), passed);
    EXPECT_NE(turned.find("  PROBLEM the body is inside out\r\n"), std::string::npos) << turned;
    EXPECT_EQ(turned.find("right way out"), std::string::npos) << turned;
    EXPECT_FALSE(passed);

    mesh::TriangleMesh oneTurned = test::MakeBox({0, 0, 0}, {10, 10, 10});
    std::swap(oneTurned.indices[1], oneTurned.indices[2]);
    EXPECT_NE(Checked(oneTurned, BaseAt(0.0f), passed).find("  PROBLEM 1 triangle wound the wrong way\r\n"),
              std::string::npos);

    // Two boxes passing through each other, and a triangle with no area.
    mesh::TriangleMesh crossing = test::MakeBox({0, 0, 0}, {10, 10, 10});
    test::AppendMesh(crossing, test::MakeBox({5, 5, 5}, {15, 15, 15}));
    const std::string text = Checked(crossing, BaseAt(0.0f), passed);
    EXPECT_TRUE(HasCountLine(text, "  PROBLEM ", " triangles passing through others\r\n")) << text;
    EXPECT_FALSE(passed);

    mesh::TriangleMesh flat = test::MakeBox({0, 0, 0}, {10, 10, 10});
    flat.vertices.push_back({{20, 0, 0}, {}});
    flat.vertices.push_back({{21, 0, 0}, {}});
    flat.vertices.push_back({{22, 0, 0}, {}});
    flat.indices.insert(flat.indices.end(), {8, 9, 10});
    EXPECT_NE(Checked(flat, BaseAt(0.0f), passed).find("  PROBLEM 1 triangle with no area\r\n"), std::string::npos);
}

TEST(ExportCheckReport, ACavityWoundInwardsIsWoundRightAndOneWoundOutwardsIsNot) {
    // A 10 mm box with a 6 mm cavity: 2 mm walls, 12 triangles a shell.
    mesh::TriangleMesh cavity = test::MakeBox({2, 2, 2}, {8, 8, 8});
    mesh::TriangleMesh hollow = test::MakeBox({0, 0, 0}, {10, 10, 10});
    mesh::TriangleMesh wrong = hollow;
    test::AppendMesh(wrong, cavity);
    for (std::size_t t = 0; t < cavity.indices.size(); t += 3) std::swap(cavity.indices[t + 1], cavity.indices[t + 2]);
    test::AppendMesh(hollow, cavity);
    bool passed = false;
    const std::string sound = Checked(hollow, BaseAt(0.0f), passed);
    EXPECT_NE(sound.find("  ok      0 triangles wound the wrong way\r\n"
                         "  ok      the body is the right way out\r\n"),
              std::string::npos)
        << sound;
    const std::string turned = Checked(wrong, BaseAt(0.0f), passed);
    EXPECT_NE(turned.find("  PROBLEM 12 triangles wound the wrong way\r\n"), std::string::npos) << turned;
    EXPECT_FALSE(passed);
}

TEST(ExportCheckReport, EmptyOrBrokenMeshGivesAReportWithoutFailingHard) {
    bool passed = true;
    const std::string empty = Checked(mesh::TriangleMesh{}, BaseAt(0.0f), passed);
    EXPECT_EQ(empty.rfind("Before saving:\r\n", 0), 0u);
    mesh::TriangleMesh broken = test::MakeBox({0, 0, 0}, {1, 1, 1});
    broken.indices.push_back(99);
    const std::string text = Checked(broken, BaseAt(0.0f), passed);
    EXPECT_EQ(text, "Before saving:\r\n  PROBLEM the mesh has indices that do not refer to a vertex\r\n");
    EXPECT_FALSE(passed);
}

TEST(ExportCheckReport, NothingToSaveOrNoVolumeIsAProblemNeverAPass) {
    bool passed = true;
    const std::string empty = Checked(mesh::TriangleMesh{}, BaseAt(0.0f), passed);
    EXPECT_EQ(empty, "Before saving:\r\n  PROBLEM nothing is left to save: the mesh has no triangles\r\n");
    EXPECT_FALSE(passed);

    // One tilted triangle and its back, as filling its own hole leaves it:
    // closed, consistently wound, not inside out, and no solid at all.
    mesh::TriangleMesh sheet;
    sheet.vertices = {{{0, 0, 1}, {}}, {{10, 0, 2}, {}}, {{0, 10, 5}, {}}};
    sheet.indices = {0, 1, 2, 0, 2, 1};
    std::string text = Checked(sheet, BaseAt(0.0f), passed);
    EXPECT_NE(text.find("  ok      0 open edges (watertight when zero)\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  PROBLEM 1 body encloses no volume (flat, or two sides lying on each other)\r\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(passed);

    // Beside a sound box the sheet is still counted; a thin plate is a solid.
    mesh::TriangleMesh both = test::MakeBox({20, 0, 0}, {30, 10, 10});
    test::AppendMesh(both, sheet);
    EXPECT_NE(Checked(both, BaseAt(0.0f), passed).find("  PROBLEM 1 body encloses no volume"), std::string::npos);
    EXPECT_FALSE(passed);
    text = Checked(test::MakeBox({0, 0, 0}, {10, 10, 0.01f}), BaseAt(0.0f), passed);
    EXPECT_EQ(text.find("enclose no volume"), std::string::npos) << text;
    EXPECT_TRUE(passed) << text;
}

// Every counted line takes the number of its count: one in the singular,
// none and many in the plural, a large count with its thousands mark.
TEST(ExportCheckReport, CountedLinesTakeTheNumberOfTheirCount) {
    const std::vector<std::pair<std::uint32_t, std::string>> counts = {{1, "1"}, {2, "2"}, {1200, "1,200"}};
    bool passed = true;
    for (const auto& [n, written] : counts) {
        const bool one = n == 1;
        // n vertices 1 mm under the bed beside a box standing on it.
        mesh::TriangleMesh low = test::MakeBox({0, 0, 0}, {10, 10, 10});
        for (std::uint32_t k = 0; k < n; ++k) low.vertices.push_back({{static_cast<float>(k % 10), 5, -1}, {}});
        low.RecomputeBounds();
        std::string text = Checked(low, BaseAt(0.0f), passed);
        EXPECT_NE(text.find("  PROBLEM " + written + (one ? " vertex" : " vertices") +
                            " below the base plane, the deepest by 1.0000 mm\r\n"),
                  std::string::npos)
            << text;

        // n tilted triangles, each with its back, far apart beside a box.
        mesh::TriangleMesh flat = test::MakeBox({0, 0, 0}, {10, 10, 10});
        for (std::uint32_t k = 0; k < n; ++k) {
            const float x = 20.0f + 20.0f * static_cast<float>(k);
            const auto first = static_cast<std::uint32_t>(flat.vertices.size());
            flat.vertices.insert(flat.vertices.end(), {{{x, 0, 1}, {}}, {{x + 10, 0, 2}, {}}, {{x, 10, 5}, {}}});
            flat.indices.insert(flat.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 1});
        }
        flat.RecomputeBounds();
        text = Checked(flat, BaseAt(0.0f), passed);
        EXPECT_NE(text.find("  PROBLEM " + written + (one ? " body encloses" : " bodies enclose") + " no volume"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(passed);
    }
    EXPECT_NE(Checked(test::MakeBox({0, 0, 0}, {10, 10, 10}), BaseAt(0.0f), passed)
                  .find("  ok      nothing below the base plane\r\n"),
              std::string::npos);
}

TEST(ExportCheckLine, PrefixesAndVerdict) {
    std::wstring text;
    bool all = true;
    ExportCheckLine(text, all, true, L"fine");
    EXPECT_TRUE(all);
    ExportCheckLine(text, all, false, L"bad");
    ExportCheckLine(text, all, true, L"fine again");
    EXPECT_FALSE(all);
    EXPECT_EQ(text, L"  ok      fine\r\n  PROBLEM bad\r\n  ok      fine again\r\n");
}

}  // namespace
}  // namespace ridgeforge
