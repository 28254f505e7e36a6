#include "mesh/remesh/RemeshByContour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/Connectivity.h"
#include "mesh/remesh/CellVertexPlacement.h"
#include "mesh/remesh/ContourSurface.h"
#include "mesh/TestShapes.h"
#include "mesh/Weld.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge::mesh {
namespace {

using test::MakeBox;

TriangleMesh Join(const TriangleMesh& a, const TriangleMesh& b) {
    TriangleMesh m = a;
    const auto offset = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (const std::uint32_t i : b.indices) m.indices.push_back(i + offset);
    m.RecomputeBounds();
    return m;
}

RemeshSettings CellOf(float cell) {
    RemeshSettings settings;
    settings.targetEdgeMillimetres = cell;
    return settings;
}

void ExpectClosedManifold(const TriangleMesh& mesh, const std::string& what) {
    const EdgeCounts counts = EdgeStatistics(mesh);
    EXPECT_GT(mesh.indices.size(), 0u) << what;
    EXPECT_EQ(counts.openBoundaryEdges, 0u) << what;
    EXPECT_EQ(counts.nonManifoldEdges, 0u) << what;
}

TEST(RemeshByContour, EveryClosedShapeGivesAClosedManifoldSurface) {
    struct Case {
        std::string name;
        TriangleMesh mesh;
        float cell;
    };
    std::vector<Case> cases;
    cases.push_back({"cube", MakeBox({0, 0, 0}, {20, 20, 20}), 1.0f});
    cases.push_back({"cylinder", MakeTestCylinder(6.0f, 15.0f), 0.7f});
    cases.push_back({"sphere", MakeTestSphere(8.0f), 0.6f});
    cases.push_back({"torus", test::MakeTorus(8.0f, 3.0f, 48, 24), 0.5f});
    cases.push_back(
        {"touching cubes", Join(MakeBox({0, 0, 0}, {10, 10, 10}), MakeBox({10, 0, 0}, {20, 10, 10})), 0.8f});
    cases.push_back({"thin wall", MakeBox({0, 0, 0}, {20, 0.3f, 15}), 0.5f});
    TriangleMesh stale = MakeBox({0, 0, 0}, {12, 12, 12});
    stale.boundsMax = {6, 6, 6};  // cached bounds that no longer fit the part
    cases.push_back({"stale bounds", stale, 0.5f});
    for (Case& c : cases) {
        const RemeshReport report = RemeshByContour(c.mesh, CellOf(c.cell), {});
        ASSERT_TRUE(report.failure.empty()) << c.name << ": " << report.failure;
        EXPECT_FALSE(report.cancelled) << c.name;
        ExpectClosedManifold(c.mesh, c.name);
        EXPECT_GT(c.mesh.SignedVolume(), 0.0f) << c.name;
    }
}

bool SameBytes(const TriangleMesh& a, const TriangleMesh& b) {
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0 &&
           a.boundsValid == b.boundsValid && a.boundsMin == b.boundsMin && a.boundsMax == b.boundsMax;
}

TEST(RemeshByContour, CubeKeepsItsFacesFlatAndItsCornersSharp) {
    TriangleMesh cube = MakeBox({0, 0, 0}, {20, 20, 20});
    const RemeshReport report = RemeshByContour(cube, CellOf(1.0f), {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    ExpectClosedManifold(cube, "cube");
    for (const Vertex& v : cube.vertices) {
        float offFace = 1e9f;
        for (int i = 0; i < 3; ++i)
            offFace = std::min({offFace, std::fabs(v.position[i]), std::fabs(v.position[i] - 20.0f)});
        ASSERT_EQ(offFace, 0.0f) << v.position.x << " " << v.position.y << " " << v.position.z;
    }
    EXPECT_FLOAT_EQ(cube.SignedVolume(), 8000.0f);
    EXPECT_EQ(report.trianglesBefore, 12u);
    EXPECT_EQ(report.trianglesAfter, cube.indices.size() / 3);
    EXPECT_EQ(report.bodiesBefore, 1u);
    EXPECT_EQ(report.strayBodiesRemoved, 0u);
    EXPECT_EQ(report.holeGridLines, 0u);
    EXPECT_EQ(report.missingCrossings, 0u);
    EXPECT_FLOAT_EQ(report.cellMillimetres, 1.0f);
    EXPECT_FALSE(report.cellRaised);
    EXPECT_FLOAT_EQ(report.sizeAfter[0], 20.0f);
    std::vector<std::string> names;
    for (const StageTime& s : report.stages) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Reading the surface", "Contouring", "Triangulating",
                                               "Projecting onto the original", "Rebuilding", "Dropping crumbs",
                                               "Normals", "Measuring the triangles"}));
    EXPECT_NE(FormatRemeshReport(report).find("12 -> " + std::to_string(report.trianglesAfter) +
                                              " triangles by dual contouring, cell 1.0000 mm\n"),
              std::string::npos);
}

TEST(RemeshByContour, OverlappingShellsGiveTheirUnion) {
    TriangleMesh shells = Join(MakeBox({0, 0, 0}, {10, 10, 10}), MakeBox({5, 5, 5}, {15, 15, 15}));
    const RemeshReport report = RemeshByContour(shells, CellOf(0.5f), {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    ExpectClosedManifold(shells, "union");
    EXPECT_EQ(CountBodies(shells), 1u);
    EXPECT_NEAR(shells.SignedVolume(), 1875.0f, 2.0f);
    // Nothing of either shell's surface survives inside the other one.
    for (const Vertex& v : shells.vertices) {
        const Vec3f p = v.position;
        const bool insideBoth = p.x > 5.1f && p.x < 9.9f && p.y > 5.1f && p.y < 9.9f && p.z > 5.1f && p.z < 9.9f;
        ASSERT_FALSE(insideBoth);
    }
}

TEST(RemeshByContour, HolesAndThinPlacesAreCountedAndRepaired) {
    TriangleMesh holed = MakeBox({0, 0, 0}, {20, 20, 20});
    holed.indices.erase(holed.indices.begin() + 3, holed.indices.begin() + 6);  // half of the bottom face
    RemeshReport report = RemeshByContour(holed, CellOf(1.0f), {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    EXPECT_GT(report.holeGridLines, 0u);
    ExpectClosedManifold(holed, "holed cube");
    EXPECT_NEAR(holed.SignedVolume(), 8000.0f, 80.0f);
    EXPECT_NE(FormatRemeshReport(report).find("the part is open ("), std::string::npos);

    // A plate thinner than a cell and lying between two node planes has no
    // inside node: nothing to contour, which is a failure, not a stop.
    TriangleMesh plate = MakeBox({0, 0, 0}, {20, 20, 0.3f});
    const TriangleMesh before = plate;
    report = RemeshByContour(plate, CellOf(1.0f), {});
    EXPECT_GT(report.thinPlaces, 0u);
    EXPECT_FALSE(report.cancelled);
    EXPECT_NE(report.failure.find("not a closed surface at this cell size"), std::string::npos) << report.failure;
    EXPECT_TRUE(SameBytes(plate, before));
    const std::string text = FormatRemeshReport(report);
    EXPECT_EQ(text.rfind("Remesh failed: ", 0), 0u) << text;
    EXPECT_EQ(text.find(" -> 0 triangles"), std::string::npos);

    // An open sheet encloses nothing either.
    TriangleMesh sheet;
    for (const Vec3f p : {Vec3f{0, 0, 5}, Vec3f{10, 0, 5}, Vec3f{10, 10, 6}, Vec3f{0, 10, 6}})
        sheet.vertices.push_back({p, {}});
    sheet.indices = {0, 1, 2, 0, 2, 3};
    sheet.RecomputeBounds();
    report = RemeshByContour(sheet, CellOf(0.5f), {});
    EXPECT_FALSE(report.cancelled);
    EXPECT_FALSE(report.failure.empty());
    EXPECT_EQ(sheet.indices.size(), 6u);
}

TriangleMesh InsideOut(TriangleMesh m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    return m;
}

// A box around a cavity `wall` mm inside it on every side.
TriangleMesh HollowBox(Vec3f low, Vec3f high, float wall) {
    const Vec3f in{wall, wall, wall};
    return Join(test::MakeGridBox(low, high, 3), InsideOut(test::MakeGridBox(low + in, high - in, 3)));
}

// The signed volume of each piece, in ascending order, about a point near it.
std::vector<double> PieceVolumes(const TriangleMesh& m, const Vec3d& about) {
    const Components pieces = FindComponents(m, JoinThrough::SharedEdges);
    std::vector<double> volumes(pieces.Count(), 0.0);
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const auto at = [&](int k) { return ToDouble(m.vertices[m.indices[3 * t + k]].position) - about; };
        volumes[pieces.ofTriangle[t]] += Dot(at(0), Cross(at(1), at(2))) / 6.0;
    }
    std::sort(volumes.begin(), volumes.end());
    return volumes;
}

// A wall or gap between two shells thinner than two cells would let grid
// nodes miss it: it sets a cell of half its thickness, and the shells come
// out as they were, each with its volume and side, nothing crossing or
// folded. A hollow box 16 x 12 x 8 mm with 0.4 mm walls at 1 mm asks 0.2
// mm (1 km out its inner faces round 1/16 mm in: 0.375 mm, 0.1875 mm); 0.35
// mm walls at 0.2 mm ask 0.175 mm, while 0.45 mm walls, more than two
// cells, keep 0.2 mm; two boxes 0.3 mm apart side by side ask 0.15 mm. The
// report says the finer cell and why.
TEST(RemeshByContour, AWallBetweenShellsThinnerThanTwoCellsSetsAFinerCell) {
    struct Case {
        std::string name;
        TriangleMesh part;
        float asked, wall, cell;
        std::vector<double> volumes;  // of each piece, ascending
    };
    const double cavity4 = 15.2 * 11.2 * 7.2, cavity35 = 15.3 * 11.3 * 7.3, cavity45 = 15.1 * 11.1 * 7.1;
    const std::vector<Case> cases = {
        {"0.4 mm walls", HollowBox({0, 0, 0}, {16, 12, 8}, 0.4f), 1.0f, 0.4f, 0.2f, {-cavity4, 1536.0}},
        {"0.4 mm walls 1 km out", test::Moved(HollowBox({0, 0, 0}, {16, 12, 8}, 0.4f), {1e6f, 1e6f, 1e6f}), 1.0f,
         0.375f, 0.1875f, {-15.25 * 11.25 * 7.25, 1536.0}},
        {"0.35 mm walls", HollowBox({0, 0, 0}, {16, 12, 8}, 0.35f), 0.2f, 0.35f, 0.175f, {-cavity35, 1536.0}},
        {"0.45 mm walls", HollowBox({0, 0, 0}, {16, 12, 8}, 0.45f), 0.2f, 0.0f, 0.2f, {-cavity45, 1536.0}},
        {"0.3 mm gap", Join(test::MakeGridBox({0, 0, 0}, {8, 8, 8}, 3), test::MakeGridBox({8.3f, 0, 0}, {16, 8, 8}, 3)),
         1.0f, 0.3f, 0.15f, {7.7 * 64.0, 512.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleMesh part = c.part;
        const Vec3d about = ToDouble(part.boundsMin);
        const RemeshReport report = RemeshByContour(part, CellOf(c.asked), {});
        ASSERT_TRUE(report.failure.empty()) << report.failure;
        EXPECT_NEAR(report.shellWallMillimetres, c.wall, 1e-5);
        EXPECT_NEAR(report.cellMillimetres, c.cell, 1e-5);
        const std::vector<double> volumes = PieceVolumes(part, about);
        ASSERT_EQ(volumes.size(), c.volumes.size());
        for (std::size_t i = 0; i < volumes.size(); ++i) EXPECT_NEAR(volumes[i], c.volumes[i], 0.01 * std::fabs(c.volumes[i]));
        const test::SelfIntersectionCount damage = test::CountSelfIntersections(part);
        EXPECT_EQ(damage.intersectingPairs, 0u);
        EXPECT_EQ(damage.foldedEdges, 0u);
        const bool said = FormatRemeshReport(report).find(", to keep a wall of ") != std::string::npos;
        EXPECT_EQ(said, c.wall > 0.0f);
    }
    TriangleMesh part = HollowBox({0, 0, 0}, {16, 12, 8}, 0.4f);
    const RemeshReport report = RemeshByContour(part, CellOf(1.0f), {});
    EXPECT_NE(FormatRemeshReport(report).find(
                  " by dual contouring, cell 0.2000 mm (finer than asked, to keep a wall of 0.4000 mm between the "
                  "part's shells)"),
              std::string::npos)
        << FormatRemeshReport(report);
}

// A printable wall that would need more triangles than a remesh may make,
// or a cell finer than 4,088 along the part's longest side, is refused
// before any contouring, and so is a stop while the wall is measured: the
// part stays as it was, bit for bit.
TEST(RemeshByContour, AWallTooThinToKeepIsRefusedAndTheStopIsHeard) {
    TriangleMesh foil = HollowBox({0, 0, 0}, {60, 50, 40}, 0.12f);
    const TriangleMesh foilBefore = foil;
    RemeshReport report = RemeshByContour(foil, CellOf(1.0f), {});
    EXPECT_TRUE(SameBytes(foil, foilBefore));
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.failure.rfind("the part has a wall or gap between its shells only 0.1200 mm thick; keeping it "
                                   "needs a contour cell of 0.0600 mm, and about ",
                                   0),
              0u)
        << report.failure;
    const std::string tail = " triangles, more than a remesh may make; thicken the wall or remesh the part isotropically";
    EXPECT_TRUE(report.failure.ends_with(tail)) << report.failure;
    EXPECT_TRUE(report.stages.empty() || report.stages.front().name == "Reading the surface");

    TriangleMesh bar = HollowBox({0, 0, 0}, {400, 4, 4}, 0.12f);
    const TriangleMesh barBefore = bar;
    report = RemeshByContour(bar, CellOf(1.0f), {});
    EXPECT_TRUE(SameBytes(bar, barBefore));
    EXPECT_EQ(report.failure,
              "the part has a wall or gap between its shells only 0.1200 mm thick; keeping it needs a contour cell of "
              "0.0600 mm, finer than this part's size allows (4,088 cells along its longest side); thicken the wall "
              "or remesh the part isotropically");

    TriangleMesh hollow = HollowBox({0, 0, 0}, {16, 12, 8}, 0.4f);
    const TriangleMesh before = hollow;
    std::vector<std::string> asked;
    const ProgressCallback stopFirst = [&asked](const std::string& stage, float) {
        asked.push_back(stage);
        return false;
    };
    report = RemeshByContour(hollow, CellOf(1.0f), stopFirst);
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(report.failure.empty());
    EXPECT_TRUE(SameBytes(hollow, before));
    EXPECT_EQ(asked, (std::vector<std::string>{"Reading the surface"}));
}

// A 10 mm cube with one corner pulled 10 km out into a spike, as a stray
// coordinate makes: the grid's size raises the cell to 2.4 m, which finds
// nothing enclosed. No smaller cell can be chosen, so the refusal names the
// span instead, and the part stays as it was.
TEST(RemeshByContour, ACellRaisedByAFarCornerIsRefusedNamingTheSpan) {
    TriangleMesh part = MakeBox({0, 0, 0}, {10, 10, 10});
    WeldVerticesWithinTolerance(part, 0.001f);
    const auto corner = std::max_element(part.vertices.begin(), part.vertices.end(), [](const Vertex& a, const Vertex& b) {
        return a.position.x + a.position.y + a.position.z < b.position.x + b.position.y + b.position.z;
    });
    corner->position.x = 1e7f;
    part.RecomputeBounds();
    const TriangleMesh before = part;
    const RemeshReport report = RemeshByContour(part, CellOf(0.2f), {});
    EXPECT_TRUE(report.cellRaised);
    EXPECT_NE(report.failure.find("no finer cell fits, as the part spans 10,000,000 mm and the grid holds 4,088 cells "
                                  "a side; a piece or a corner far from the rest makes it that large"),
              std::string::npos)
        << report.failure;
    EXPECT_EQ(report.failure.find("choose a smaller cell"), std::string::npos) << report.failure;
    EXPECT_TRUE(SameBytes(part, before));
    // A part the grid holds keeps the cell asked for and the advice as it was.
    TriangleMesh near = MakeBox({0, 0, 0}, {0.1f, 0.1f, 0.1f});
    const RemeshReport small = RemeshByContour(near, CellOf(0.5f), {});
    EXPECT_FALSE(small.cellRaised);
    EXPECT_NE(small.failure.find("choose a smaller cell"), std::string::npos) << small.failure;
}

TEST(RemeshByContour, BadInputAndAStopLeaveTheMeshAsItWas) {
    TriangleMesh broken = MakeBox({0, 0, 0}, {5, 5, 5});
    broken.indices[4] = 99;
    const TriangleMesh brokenBefore = broken;
    RemeshReport report = RemeshByContour(broken, CellOf(1.0f), {});
    EXPECT_FALSE(report.failure.empty());
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.trianglesBefore, 12u);
    EXPECT_TRUE(SameBytes(broken, brokenBefore));

    TriangleMesh empty;
    report = RemeshByContour(empty, CellOf(1.0f), {});
    EXPECT_FALSE(report.failure.empty());
    TriangleMesh small = MakeBox({0, 0, 0}, {1, 1, 1});
    report = RemeshByContour(small, CellOf(std::numeric_limits<float>::infinity()), {});
    EXPECT_FALSE(report.failure.empty());
    EXPECT_EQ(small.indices.size(), 36u);
    small.vertices[3].position.y = std::numeric_limits<float>::quiet_NaN();
    report = RemeshByContour(small, CellOf(0.25f), {});
    EXPECT_NE(report.failure.find("not finite"), std::string::npos) << report.failure;

    TriangleMesh part = MakeTestSphere(5.0f);
    const TriangleMesh before = part;
    std::vector<std::string> asked;
    // A stage that runs long asks again under its own text; only the order counts here.
    const ProgressCallback stopAtContouring = [&asked](const std::string& stage, float fraction) {
        EXPECT_EQ(fraction, -1.0f);
        if (asked.empty() || asked.back() != stage) asked.push_back(stage);
        return stage != "Contouring";
    };
    report = RemeshByContour(part, CellOf(0.5f), stopAtContouring);
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(report.failure.empty());
    EXPECT_TRUE(SameBytes(part, before));
    EXPECT_EQ(asked, (std::vector<std::string>{"Reading the surface", "Contouring"}));
    EXPECT_EQ(FormatRemeshReport(report).rfind("Remesh cancelled: ", 0), 0u);

    const ProgressCallback stopAtProjection = [](const std::string& stage, float) {
        return stage != "Projecting onto the original";
    };
    report = RemeshByContour(part, CellOf(0.5f), stopAtProjection);
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(SameBytes(part, before));

    // "Rebuilding" comes too late to stop.
    const ProgressCallback refuseRebuilding = [](const std::string& stage, float) { return stage != "Rebuilding"; };
    report = RemeshByContour(part, CellOf(0.5f), refuseRebuilding);
    EXPECT_FALSE(report.cancelled);
    EXPECT_NE(part.indices, before.indices);
}

TEST(RemeshByContour, AStopAskedWithinAStageEndsTheRunThere) {
    // The callback takes longer than the loops' 10 ms between asks at the
    // start of one stage and answers false at its next call, which only a
    // loop inside that stage can make.
    const TriangleMesh before = MakeTestSphere(5.0f);
    for (const std::string stop :
         {"Reading the surface", "Contouring", "Triangulating", "Projecting onto the original"}) {
        TriangleMesh part = before;
        std::vector<std::string> asked;
        const ProgressCallback slowThenStop = [&asked, &stop](const std::string& stage, float fraction) {
            EXPECT_EQ(fraction, -1.0f);
            asked.push_back(stage);
            if (stage != stop) return true;
            if (std::count(asked.begin(), asked.end(), stop) > 1) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            return true;
        };
        const RemeshReport report = RemeshByContour(part, CellOf(0.1f), slowThenStop);
        EXPECT_TRUE(report.cancelled) << stop;
        EXPECT_TRUE(report.failure.empty()) << stop;
        EXPECT_TRUE(SameBytes(part, before)) << stop;
        ASSERT_GE(asked.size(), 2u) << stop;
        EXPECT_EQ(asked[asked.size() - 2], stop);
        EXPECT_EQ(asked.back(), stop);
    }
}

TEST(RemeshByContour, ALongPartRaisesTheCell) {
    TriangleMesh bar = MakeBox({0, 0, 0}, {500, 1, 1});
    const RemeshReport report = RemeshByContour(bar, CellOf(0.1f), {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    EXPECT_TRUE(report.cellRaised);
    EXPECT_FLOAT_EQ(report.cellMillimetres, 500.0f / 4088.0f);
    EXPECT_LE(report.gridExtentMillimetres / report.cellMillimetres, 4088.0f + 3.0f + 0.5f);
    EXPECT_NE(FormatRemeshReport(report).find("mm (the finest this part's size allows)"), std::string::npos);
    ExpectClosedManifold(bar, "bar");
}

TEST(RemeshByContour, ProjectionAndDeviation) {
    TriangleMesh projected = MakeTestSphere(6.0f);
    TriangleMesh contoured = projected;
    RemeshSettings settings = CellOf(0.8f);
    const RemeshReport on = RemeshByContour(projected, settings, {});
    settings.dualContouring.preserveVolume = false;
    const RemeshReport off = RemeshByContour(contoured, settings, {});
    ASSERT_TRUE(on.failure.empty() && off.failure.empty());
    EXPECT_EQ(off.stages[3].name, "Measuring deviation");
    // Unprojected vertices sit off the facetted sphere; projected ones on it.
    EXPECT_GT(off.deviationMillimetres, 0.01f);
    EXPECT_LT(on.deviationMillimetres, 0.01f);
    EXPECT_EQ(projected.indices, contoured.indices);
}

TEST(RemeshByContour, LargestDeviationOverManyChunksIsTheSerialOne) {
    // Over 65,536 result vertices the deviations are searched in parallel
    // chunks; the largest must be the one a plain loop over every vertex finds.
    const TriangleMesh input = MakeTestSphere(20.0f);
    TriangleMesh contoured = input;
    RemeshSettings settings = CellOf(0.2f);
    settings.dualContouring.preserveVolume = false;
    const RemeshReport report = RemeshByContour(contoured, settings, {});
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    ASSERT_GT(contoured.vertices.size(), 2u * 65536u);
    AabbTree tree;
    tree.Build(input);
    float largest = 0.0f;
    std::size_t where = 0;
    for (std::size_t v = 0; v < contoured.vertices.size(); ++v) {
        const ClosestHit hit = tree.ClosestPoint(input, contoured.vertices[v].position);
        ASSERT_TRUE(hit.found);
        if (hit.distance > largest) largest = hit.distance, where = v;
    }
    EXPECT_EQ(report.deviationMillimetres, largest);
    EXPECT_GE(where, 65536u);  // the largest lies beyond the first chunk
}

TEST(RemeshByContour, BodiesAndCrumbs) {
    // Two separate parts are both kept.
    TriangleMesh pair = Join(MakeBox({0, 0, 0}, {10, 10, 10}), MakeBox({14, 0, 0}, {17, 3, 3}));
    RemeshReport report = RemeshByContour(pair, CellOf(0.5f), {});
    ASSERT_TRUE(report.failure.empty());
    EXPECT_EQ(report.bodiesBefore, 2u);
    EXPECT_EQ(report.strayBodiesRemoved, 0u);
    EXPECT_EQ(CountBodies(pair), 2u);
    EXPECT_EQ(CountComponents(pair), 2u);

    // With removeDisconnected, a threshold of 0 keeps everything and 1 keeps the largest.
    TriangleMesh keepAll = Join(MakeBox({0, 0, 0}, {10, 10, 10}), MakeBox({14, 0, 0}, {17, 3, 3}));
    RemeshSettings settings = CellOf(0.5f);
    settings.dualContouring.removeDisconnected = true;
    settings.dualContouring.disconnectedThreshold = 0.0f;
    RemeshByContour(keepAll, settings, {});
    EXPECT_EQ(CountBodies(keepAll), 2u);
    TriangleMesh keepLargest = Join(MakeBox({0, 0, 0}, {10, 10, 10}), MakeBox({14, 0, 0}, {17, 3, 3}));
    settings.dualContouring.disconnectedThreshold = 1.0f;
    RemeshByContour(keepLargest, settings, {});
    EXPECT_EQ(CountBodies(keepLargest), 1u);
    EXPECT_NEAR(keepLargest.SignedVolume(), 1000.0f, 1.0f);
    ExpectClosedManifold(keepLargest, "largest");

    // A vertex no triangle uses is a piece for CountComponents, not a body.
    TriangleMesh loose = MakeBox({0, 0, 0}, {1, 1, 1});
    loose.vertices.push_back({});
    EXPECT_EQ(CountComponents(loose), 2u);
    EXPECT_EQ(CountBodies(loose), 1u);
}

TEST(RemeshByContour, CountsThatWouldWrapAreRefused) {
    EXPECT_TRUE(ContourCountRefusal(0x7ffffffeu, 0xfffffffeu, 0xfffffffeu, 0xffffffffu, 0xffffffffu / 6).empty());
    EXPECT_NE(ContourCountRefusal(0x7fffffffu, 0, 0, 0, 0).find("too many triangles"), std::string::npos);
    EXPECT_FALSE(ContourCountRefusal(0, 0xffffffffu, 0, 0, 0).empty());
    EXPECT_FALSE(ContourCountRefusal(0, 0, 0xffffffffu, 0, 0).empty());
    EXPECT_FALSE(ContourCountRefusal(0, 0, 0, 0x100000000u, 0).empty());
    EXPECT_FALSE(ContourCountRefusal(0, 0, 0, 0, 0xffffffffu / 6 + 1).empty());
}

// The margin that keeps a vertex off its cell's faces follows the spacing of
// floats where the grid lies, not a share of the coordinates: floats in
// [2^13, 2^14) mm lie 2^-10 mm apart, in [2^19, 2^20) 2^-4.
TEST(RemeshByContour, CellFaceMarginFollowsTheRounding) {
    EXPECT_EQ(CellFaceMargin(0.0, 1.0), 1.0 / 1024.0);
    EXPECT_EQ(CellFaceMargin(1000.0, 1.0), 1.0 / 1024.0);  // 2^-14 mm, under the least
    EXPECT_EQ(CellFaceMargin(10'000.0, 1.0), 1.0 / 1024.0);
    EXPECT_EQ(CellFaceMargin(10'000.0, 0.25), 1.0 / 256.0);
    EXPECT_EQ(CellFaceMargin(16'383.0, 0.5), 1.0 / 512.0);
    EXPECT_EQ(CellFaceMargin(16'384.0, 0.5), 1.0 / 256.0);
    EXPECT_EQ(CellFaceMargin(300'000.0, 1.0), 1.0 / 32.0);
    EXPECT_EQ(CellFaceMargin(1'000'000.0, 1.0), 1.0 / 16.0);
    EXPECT_EQ(CellFaceMargin(1'000'000.0, 0.25), 1.0 / 16.0);  // the most
    EXPECT_EQ(CellFaceMargin(std::numeric_limits<double>::infinity(), 1.0), 1.0 / 16.0);
}

// The same sphere contoured at the origin and 10 m out: the grid stands on
// the part's box, so each vertex lands where it did, moved, within the few
// float steps (2^-10 mm there) that rounding and the fit's arithmetic allow.
TEST(RemeshByContour, APartTenMetresOutGetsTheSameVertices) {
    TriangleMesh part = MakeTestSphere(15.0f);
    for (Vertex& v : part.vertices) {
        for (int a = 0; a < 3; ++a) v.position[a] = std::round(v.position[a] * 16.0f) / 16.0f;
    }
    part.RecomputeBounds();
    TriangleMesh home = part;
    TriangleMesh away = part;
    for (Vertex& v : away.vertices) v.position.x += 10'000.0f;
    away.RecomputeBounds();
    ASSERT_TRUE(RemeshByContour(home, CellOf(1.0f), {}).failure.empty());
    ASSERT_TRUE(RemeshByContour(away, CellOf(1.0f), {}).failure.empty());
    ASSERT_EQ(away.vertices.size(), home.vertices.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < home.vertices.size(); ++i) {
        const Vec3d moved = ToDouble(away.vertices[i].position) - Vec3d{10'000.0, 0.0, 0.0};
        worst = std::max(worst, Length(moved - ToDouble(home.vertices[i].position)));
    }
    EXPECT_LT(worst, 4.0 * 0x1p-10);
}

}  // namespace
}  // namespace ridgeforge::mesh
