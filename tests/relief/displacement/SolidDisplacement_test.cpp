#include "relief/displacement/SolidDisplacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mesh/CancellableLoop.h"
#include "mesh/shells/ShellCount.h"
#include "mesh/TestShapes.h"
#include "relief/displacement/HeightHold.h"
#include "relief/displacement/SolidReliefEstimate.h"
#include "testing/ReliefShapes.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/support/TestSupport.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

std::string EdgeText(const TriangleMesh& mesh) {
    const EdgeCounts e = EdgeStatistics(mesh);
    return std::to_string(e.edges) + " edges, " + std::to_string(e.openBoundaryEdges) + " open, " +
           std::to_string(e.nonManifoldEdges) + " non-manifold";
}

void ExpectClosedManifold(const TriangleMesh& mesh, const std::string& name) {
    const EdgeCounts edges = EdgeStatistics(mesh);
    EXPECT_GT(edges.edges, 0u) << name;
    EXPECT_EQ(edges.openBoundaryEdges, 0u) << name << ": " << EdgeText(mesh);
    EXPECT_EQ(edges.nonManifoldEdges, 0u) << name << ": " << EdgeText(mesh);
    EXPECT_TRUE(test::IsClosedOrientedManifold(mesh)) << name;
    EXPECT_GT(mesh.SignedVolume(), 0.0f) << name;
}

TEST(DisplaceSolid, ZeroHeightsGiveThePartBackThroughTheThreeStages) {
    const TriangleMesh cube = MakeTestCube(20.0f);
    SolidDisplacementOptions options;
    options.cellSize = 0.2f;
    std::vector<std::string> stages;
    const ProgressCallback progress = [&](const std::string& stage, float fraction) {
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        EXPECT_EQ(fraction, -1.0f);
        return true;
    };
    TriangleMesh out;
    SolidDisplacementReport report;
    ASSERT_TRUE(DisplaceSolid(cube, std::vector<float>(cube.vertices.size(), 0.0f), options, progress, out, report));
    EXPECT_TRUE(report.succeeded);
    EXPECT_FALSE(report.stopped || report.refused || report.fieldTooLarge || report.holes);
    EXPECT_EQ(report.heights, 8u);
    EXPECT_EQ(report.heightsHeld, 0u);
    EXPECT_EQ(report.triangleEstimate, 13u);
    EXPECT_EQ(report.bodiesRemoved, 0u);
    EXPECT_GT(report.blocksStored, 0u);
    EXPECT_GE(report.candidateBlocks, report.blocksStored);
    EXPECT_EQ(stages, (std::vector<std::string>{"Displacing: keeping slots and walls open",
                                                "Displacing: building the solid", "Displacing: contouring the solid"}));
    ExpectClosedManifold(out, "cube");
    EXPECT_NEAR(out.SignedVolume(), 8000.0f, 8.0f);
    EXPECT_TRUE(out.boundsValid);
    EXPECT_NEAR(out.boundsMin.x, -10.0f, 0.01f);
    EXPECT_NEAR(out.boundsMax.z, 10.0f, 0.01f);
    const std::string text = FormatSolidDisplacementReport(report);
    EXPECT_EQ(
        text.rfind("Solid displacement: 0 of 8 heights held to keep slots and walls open; field 109 x 109 x 109, ", 0),
        0u)
        << text;
    EXPECT_NE(text.find("\n  time: cap "), std::string::npos);
}

TEST(DisplaceSolid, AUniformHeightGrowsTheCubeByItsOffsetEitherWay) {
    // Every point within 0.5 mm of a 20 mm cube: the cube, six slabs, twelve
    // quarter cylinders and eight eighth spheres.
    const double pi = 3.14159265358979;
    const double expected = 8000.0 + 6 * 400 * 0.5 + 12 * 20 * pi * 0.25 / 4 + 4.0 / 3.0 * pi * 0.125;
    const TriangleMesh cube = MakeTestCube(20.0f);
    for (const bool exact : {false, true}) {
        SolidDisplacementOptions options;
        options.cellSize = 0.2f;
        options.exactDistances = exact;
        options.keepSlotsAndWallsOpen = false;
        std::vector<std::string> stages;
        const ProgressCallback progress = [&](const std::string& stage, float) {
            stages.push_back(stage);
            return true;
        };
        TriangleMesh out;
        SolidDisplacementReport report;
        ASSERT_TRUE(DisplaceSolid(cube, std::vector<float>(8, 0.5f), options, progress, out, report));
        EXPECT_EQ(stages.front(), "Displacing: building the solid");
        EXPECT_EQ(report.heightsHeld, 0u);
        EXPECT_EQ(report.propagationRounds > 0, !exact);
        ExpectClosedManifold(out, exact ? "exact" : "propagated");
        EXPECT_NEAR(out.SignedVolume(), expected, 0.002 * expected);
        EXPECT_NEAR(out.boundsMax.x, 10.5f, 0.01f);
    }
}

TEST(DisplaceSolid, ATwoBodyPartKeepsBothBodiesHoweverThin) {
    // A block and, beside it, a plate thinner than one line.
    TriangleMesh part = test::MakeBox({0, 0, 0}, {4, 4, 4});
    const TriangleMesh plate = test::MakeBox({6, 0, 0}, {10, 4, 0.3f});
    const std::uint32_t base = static_cast<std::uint32_t>(part.vertices.size());
    part.vertices.insert(part.vertices.end(), plate.vertices.begin(), plate.vertices.end());
    for (const std::uint32_t i : plate.indices) part.indices.push_back(base + i);
    part.RecomputeBounds();
    part.RecomputeNormals();
    SolidDisplacementOptions options;
    options.cellSize = 0.1f;
    options.lineWidth = 0.4f;
    TriangleMesh out;
    SolidDisplacementReport report;
    ASSERT_TRUE(DisplaceSolid(part, std::vector<float>(16, 0.0f), options, {}, out, report));
    EXPECT_EQ(CountBodies(out), 2u);
    EXPECT_EQ(report.thinBodies, 0u);
    EXPECT_EQ(report.bodiesRemoved, 0u);
    EXPECT_FLOAT_EQ(report.lineWidth, 0.4f);
    ExpectClosedManifold(out, "two bodies");
    EXPECT_NEAR(out.SignedVolume(), 64.0f + 4.8f, 0.3f);
}

TEST(DisplaceSolid, ASlotHoldsItsHeightsAndTheHoldSpreadsAlongTheSurface) {
    const TriangleMesh part = test::Subdivide(test::MakeSlotPart(1.0f), 3);
    AabbTree tree;
    tree.Build(part);
    std::vector<float> heights(part.vertices.size(), 2.0f);
    const VertexClearance clearance = MeasureHeightClearance(part, tree, heights, 3);
    const std::uint64_t held = HoldHeightsForClearance(part, heights, clearance, 0.2 * 2.0);
    EXPECT_GT(held, 0u);
    int wall = 0, top = 0, far = 0;
    for (std::size_t v = 0; v < part.vertices.size(); ++v) {
        const Vec3f p = part.vertices[v].position;
        const bool inSlot = p.y > 0.5f && p.y < 9.5f;
        if (inSlot && (p.x == 4.5f || p.x == 5.5f) && p.z > 4.0f && p.z < 9.0f) {
            // Facing walls 1 mm apart: (1 - 0.4) x 0.5.
            EXPECT_NEAR(heights[v], 0.3f, 1e-4f) << p.x << " " << p.y << " " << p.z;
            ++wall;
        }
        if (inSlot && p.z == 10.0f && (p.x < 4.5f && p.x > 3.5f)) {
            // Held through the rim, which has no own clearance upward.
            EXPECT_LT(heights[v], 2.0f);
            EXPECT_GT(heights[v], 0.3f);
            ++top;
        }
        if (p.z == 10.0f && p.x < 0.5f && p.y > 1.0f && p.y < 9.0f) {
            EXPECT_EQ(heights[v], 2.0f);
            ++far;
        }
    }
    // Where anything was held, a height never rises faster than the distance along an edge.
    for (std::size_t t = 0; t < part.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = part.indices[t + k], b = part.indices[t + (k + 1) % 3];
            const float length = Length(part.vertices[a].position - part.vertices[b].position);
            ASSERT_LE(std::fabs(heights[a] - heights[b]), length + 1e-4f);
        }
    }
    EXPECT_GT(wall, 20);
    EXPECT_GT(top, 5);
    EXPECT_GT(far, 5);

    // The same through the driver: held heights counted, the result closed.
    SolidDisplacementOptions options;
    options.cellSize = 0.2f;
    TriangleMesh out;
    SolidDisplacementReport report;
    ASSERT_TRUE(DisplaceSolid(part, std::vector<float>(part.vertices.size(), 0.6f), options, {}, out, report, &tree));
    EXPECT_GT(report.heightsHeld, 0u);
    ExpectClosedManifold(out, "slot");
}

TEST(DisplaceSolid, RaysThatStopAtTheRoomThatCanHoldHoldTheSameHeights) {
    // (2 x 0.5 + 0.4) x 1.01 + 0.01: the highest height counts by its size.
    EXPECT_NEAR(RoomThatCanHold({0.2f, -0.5f, 0.1f}, 0.4), 1.424f, 1e-5f);
    EXPECT_NEAR(RoomThatCanHold({0.2f, 0.5f, std::nanf("")}, 0.0), 1.02f, 1e-5f);
    EXPECT_EQ(RoomThatCanHold({std::numeric_limits<float>::infinity()}, 0.4), kNoClearance);

    // Slots narrower than, near and wider than twice the height plus the gap,
    // held with each ray count and both ways: whatever the rays leave unseen
    // past that room, the held heights come out the same as with rays that
    // look as far as there is anything.
    int unseen = 0;
    std::uint64_t heldAll = 0;
    for (const float slot : {0.6f, 1.0f, 1.3f, 2.5f}) {
        const TriangleMesh part = test::Subdivide(test::MakeSlotPart(slot), 3);
        AabbTree tree;
        tree.Build(part);
        for (const float depth : {0.6f, -0.8f}) {
            for (const std::int32_t rays : {3, 5}) {
                const std::vector<float> heights = test::TextureHeights(part, "Knurl", 3.0f, depth * 2.0f);
                const double gap = 0.4;
                const VertexClearance everywhere = MeasureHeightClearance(part, tree, heights, rays);
                const VertexClearance near =
                    MeasureHeightClearance(part, tree, heights, rays, RoomThatCanHold(heights, gap));
                for (std::size_t v = 0; v < heights.size(); ++v) {
                    unseen += everywhere.outward[v] != near.outward[v] || everywhere.inward[v] != near.inward[v];
                }
                std::vector<float> a = heights, b = heights;
                const std::uint64_t held = HoldHeightsForClearance(part, a, everywhere, gap);
                EXPECT_EQ(HoldHeightsForClearance(part, b, near, gap), held) << slot << " " << depth << " " << rays;
                EXPECT_EQ(a, b) << slot << " " << depth << " " << rays;
                heldAll += held;
            }
        }
    }
    EXPECT_GT(unseen, 100);
    EXPECT_GT(heldAll, 100u);
}

TEST(DisplaceSolid, InwardHeightsAreHeldByTheWallAndOutwardOnesByTheRoomOutside) {
    // A wall 0.6 mm thick: inward the opposite face is 0.6 away, outward nothing.
    const TriangleMesh wall = test::MakeGridBox({0, 0, 0}, {10, 0.6f, 10}, 20);
    AabbTree tree;
    tree.Build(wall);
    const auto onFace = [&](std::size_t v) {
        const Vec3f p = wall.vertices[v].position;
        return (p.y == 0.0f || p.y == 0.6f) && p.x > 1 && p.x < 9 && p.z > 1 && p.z < 9;
    };
    std::vector<float> inward(wall.vertices.size(), -1.0f);
    HoldHeightsForClearance(wall, inward, MeasureHeightClearance(wall, tree, inward, 5), 0.4);
    std::vector<float> outward(wall.vertices.size(), 1.0f);
    EXPECT_EQ(HoldHeightsForClearance(wall, outward, MeasureHeightClearance(wall, tree, outward, 3), 0.4), 0u);
    int faces = 0;
    for (std::size_t v = 0; v < wall.vertices.size(); ++v) {
        if (!onFace(v)) continue;
        EXPECT_NEAR(inward[v], -0.1f, 1e-4f);  // (0.6 - 0.4) x 0.5
        EXPECT_EQ(outward[v], 1.0f);
        ++faces;
    }
    EXPECT_GT(faces, 100);
    // Zero heights cast no rays; a mismatched list changes nothing.
    const VertexClearance none = MeasureHeightClearance(wall, tree, std::vector<float>(wall.vertices.size(), 0.0f), 3);
    for (std::size_t v = 0; v < wall.vertices.size(); ++v) {
        ASSERT_EQ(none.outward[v], kNoClearance);
        ASSERT_EQ(none.inward[v], kNoClearance);
    }
    std::vector<float> shortList(3, -1.0f);
    EXPECT_EQ(HoldHeightsForClearance(wall, shortList, none, 0.4), 0u);
}

TEST(DisplaceSolid, AStopDuringTheFieldBuildLeavesTheOutputUntouched) {
    const TriangleMesh sphere = MakeTestSphere(5.0f);
    int asked = 0;
    const ProgressCallback progress = [&](const std::string& stage, float) {
        // Let the stage start, then stop at the first poll of a loop inside it.
        return stage != "Displacing: building the solid" || ++asked < 2;
    };
    TriangleMesh out = MakeTestCube(1.0f);
    const TriangleMesh before = out;
    SolidDisplacementReport report;
    SolidDisplacementOptions options;
    options.cellSize = 0.1f;
    EXPECT_FALSE(
        DisplaceSolid(sphere, std::vector<float>(sphere.vertices.size(), 0.3f), options, progress, out, report));
    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(report.succeeded);
    EXPECT_TRUE(report.failure.empty());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(out.indices, before.indices);
    EXPECT_EQ(out.vertices.size(), before.vertices.size());
    EXPECT_EQ(CurrentCancelContext(), nullptr);
}

// Six hundred copies of one triangle 50 mm across, at a 0.1 mm cell (the
// whole relief takes over a minute): each copy crosses a quarter million
// columns and its box holds every stored brick, and all the copies fall in
// one chunk of the field's loops over triangles. The field asks the callback
// from within that chunk: a stop answered at its third ask of the stage,
// well before the chunk could end, stops the relief there.
TEST(DisplaceSolid, AStopWithinTheFieldOfAFewHugeTrianglesIsAnsweredAtOnce) {
    const TriangleMesh copies = ridgeforge::test::MakeCopiedTriangle(600, 50.0f);
    int asks = 0;
    bool stopping = false;
    const ProgressCallback progress = [&](const std::string& stage, float) {
        if (stage != "Displacing: building the solid") return !stopping;
        stopping = stopping || ++asks >= 3;
        return !stopping;
    };
    TriangleMesh out;
    SolidDisplacementReport report;
    SolidDisplacementOptions options;
    options.cellSize = 0.1f;
    EXPECT_FALSE(
        DisplaceSolid(copies, std::vector<float>(copies.vertices.size(), 0.0f), options, progress, out, report));
    ASSERT_TRUE(stopping);
    EXPECT_EQ(asks, 3);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(out.indices.empty());
}

TEST(DisplaceSolid, FailuresAndRefusalsAreReportedAndChangeNothing) {
    const TriangleMesh cube = MakeTestCube(4.0f);
    SolidDisplacementOptions options;
    options.cellSize = 0.25f;
    TriangleMesh out;
    SolidDisplacementReport report;
    // Heights that do not match the vertices.
    EXPECT_FALSE(DisplaceSolid(cube, std::vector<float>(7, 0.0f), options, {}, out, report));
    EXPECT_FALSE(report.stopped || report.refused || report.fieldTooLarge);
    EXPECT_EQ(report.heights, 7u);
    ASSERT_FALSE(report.failure.empty());
    EXPECT_EQ(report.failure.substr(report.failure.size() - 20), "Nothing was changed.");
    EXPECT_EQ(FormatSolidDisplacementReport(report), report.failure);
    // The input's own estimate over the limit.
    options.maximumTriangles = 12;
    EXPECT_FALSE(DisplaceSolid(cube, std::vector<float>(8, 0.0f), options, {}, out, report));
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(report.triangleEstimate, 13u);
    EXPECT_EQ(FormatSolidDisplacementReport(report),
              "Solid displacement refused: about 13 triangles would be over the limit");
    // The contour's estimate over the limit.
    options.maximumTriangles = 100;
    EXPECT_FALSE(DisplaceSolid(cube, std::vector<float>(8, 0.0f), options, {}, out, report));
    EXPECT_TRUE(report.refused);
    EXPECT_GT(report.triangleEstimate, 1000u);
    EXPECT_TRUE(out.indices.empty());
    // An open box: its columns cross once, so the solid runs on into bricks
    // that are not stored, and the contour has holes.
    TriangleMesh open = test::MakeGridBox({0, 0, 0}, {4, 4, 4}, 4);
    std::vector<std::uint32_t> kept;
    for (std::size_t t = 0; t < open.indices.size(); t += 3) {
        bool top = true;
        for (int k = 0; k < 3; ++k) top = top && open.vertices[open.indices[t + k]].position.z == 4.0f;
        if (!top) kept.insert(kept.end(), open.indices.begin() + t, open.indices.begin() + t + 3);
    }
    open.indices = kept;
    options.maximumTriangles = ~std::uint64_t{0};
    EXPECT_FALSE(DisplaceSolid(open, std::vector<float>(open.vertices.size(), 0.0f), options, {}, out, report));
    EXPECT_TRUE(report.holes);
    EXPECT_FALSE(report.stopped);
    EXPECT_GT(report.oddColumns, 0u);
    EXPECT_NE(report.failure.find("holes"), std::string::npos);
    EXPECT_EQ(report.failure.substr(report.failure.size() - 20), "Nothing was changed.");
    EXPECT_TRUE(out.indices.empty());
}

// The hollow box's 0.6 mm walls (30 x 20 x 15 mm, 1,528 cubic mm of wall)
// with zero heights. At a 1 mm cell the cavity would run into its walls; the
// walls set a cell of 0.3 mm, two across the wall, and the box comes back
// as its two shells with its volume, and the log says why the cell is finer.
// A cell asked for of at most 0.3 mm (0.29 here) is kept as it is, and a
// little above it (0.31) gives way to 0.3.
TEST(DisplaceSolid, AWallBetweenShellsThinnerThanTwoCellsSetsAFinerCell) {
    const TriangleMesh part = test::MakeHollowBox();
    for (const float asked : {1.0f, 0.31f, 0.29f}) {
        SCOPED_TRACE(asked);
        SolidDisplacementOptions options;
        options.cellSize = asked;
        TriangleMesh out;
        SolidDisplacementReport report;
        ASSERT_TRUE(DisplaceSolid(part, std::vector<float>(part.vertices.size(), 0.0f), options, {}, out, report));
        const ShellCount shells = CountShells(out);
        EXPECT_EQ(shells.closedShells, 2u);
        EXPECT_EQ(shells.cavities, 1u);
        EXPECT_NEAR(out.SignedVolume(), 1528.0f, 15.0f);
        EXPECT_DOUBLE_EQ(report.askedCell, static_cast<double>(asked));
        const std::string text = FormatSolidDisplacementReport(report);
        if (asked == 0.29f) {
            EXPECT_EQ(report.cell, report.askedCell);
            EXPECT_EQ(report.shellWall, 0.0);
            EXPECT_EQ(text.find("field cell"), std::string::npos) << text;
            continue;
        }
        EXPECT_NEAR(report.shellWall, 0.6, 1e-4);
        EXPECT_NEAR(report.cell, 0.3, 1e-4);
        const std::string said = asked == 1.0f ? "; field cell 0.300 mm, finer than the 1.000 mm asked, to keep a "
                                                 "wall of 0.600 mm between the part's shells\n"
                                               : "; field cell 0.300 mm, finer than the 0.310 mm asked, to keep a "
                                                 "wall of 0.600 mm between the part's shells\n";
        EXPECT_NE(text.find(said), std::string::npos) << text;
    }
}

// A wall between shells so thin that the cell it needs would make more
// triangles than the run may: refused before the field is built, saying the
// wall, the cell and the triangles, with the output untouched. Once by the
// triangle limit (the hollow box's 5,097 square mm seen along the axes make
// 2.16 triangles a square cell, about 122,300 at 0.3 mm; at the 1 mm asked
// for about 11,000, under the limit of 20,000), once by a limit of a
// million (walls of 0.12 mm, a printable gap, need a cell of 0.06 mm: about
// 5,340 square mm at 2.16 triangles a square cell, 3.2 million).
TEST(DisplaceSolid, AWallThatWouldNeedTooFineACellIsRefused) {
    struct Case {
        TriangleMesh part;
        std::uint64_t limit;
        std::string said;
    };
    TriangleMesh thin =
        test::stress::Joined(test::MakeGridBox({0, 0, 0}, {30, 20, 15}, 3),
                             test::MakeGridBox({0.12f, 0.12f, 0.12f}, {29.88f, 19.88f, 14.88f}, 3));
    for (std::size_t t = 108; t < thin.indices.size(); t += 3) std::swap(thin.indices[t + 1], thin.indices[t + 2]);
    const std::vector<Case> cases = {
        {test::MakeHollowBox(), 20'000,
         "Solid displacement refused: the part has a wall or gap between its shells only 0.600 mm thick. Keeping "
         "it needs a field cell of 0.3000 mm and about 122,3"},
        {thin, 1'000'000,
         "Solid displacement refused: the part has a wall or gap between its shells only 0.120 mm thick. Keeping "
         "it needs a field cell of 0.0600 mm and about "},
    };
    for (const Case& c : cases) {
        SolidDisplacementOptions options;
        options.cellSize = 1.0f;
        options.maximumTriangles = c.limit;
        TriangleMesh out = test::MakeBox({0, 0, 0}, {1, 1, 1});
        const TriangleMesh untouched = out;
        SolidDisplacementReport report;
        EXPECT_FALSE(DisplaceSolid(c.part, std::vector<float>(c.part.vertices.size(), 0.2f), options, {}, out, report));
        EXPECT_FALSE(report.succeeded || report.refused || report.stopped || report.fieldTooLarge);
        EXPECT_EQ(report.failure.rfind(c.said, 0), 0u) << report.failure;
        EXPECT_EQ(report.failure.substr(report.failure.size() - 20), "Nothing was changed.");
        EXPECT_EQ(FormatSolidDisplacementReport(report), report.failure);
        EXPECT_EQ(report.fieldSize[0], 0);
        EXPECT_EQ(out.indices, untouched.indices);
    }
}

std::vector<std::string> StagesOf(const TriangleMesh& part, const std::vector<float>& heights,
                                  const SolidDisplacementOptions& options, SolidDisplacementReport& report,
                                  TriangleMesh& out) {
    std::vector<std::string> stages;
    const ProgressCallback progress = [&](const std::string& stage, float) {
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        return true;
    };
    EXPECT_FALSE(DisplaceSolid(part, heights, options, progress, out, report));
    return stages;
}

// A bed plate 300 x 300 x 4 mm at a 0.2 mm cell with heights of 0.5 mm:
// band 0.9 mm, margin 1.3 mm, the lattice starting 1.236 mm before the plate
// in x and 1.285 mm below it. The bricks marked hold a voxel within band +
// cell (1.1 mm) of the plate: voxels 1 to 1,511 in x and y, 1 to 31 in z,
// so bricks 0 to 188 across and 0 to 3 up, and each of their centres lies
// within the band and 7 half cell diagonals (2.11 mm) of the plate: 189 x
// 189 x 4 = 142,884 bricks stored, each 10,752 bytes to build (values,
// flags, two nearest-triangle keys a voxel), 1,536 MB, over the 1,500 MB
// that is safe. Refused before the work, with those figures: no stage past
// the first, nothing measured. At 0.3 mm the whole lattice, 127 x 127 x 4
// bricks, is 694 MB: a larger triangle size fits, as the advice says. A
// kilometre away the plate is judged alike.
TEST(DisplaceSolid, AFieldTooLargeIsRefusedBeforeTheWorkWithItsFigures) {
    for (const float away : {0.0f, 1'000'000.0f}) {
        SCOPED_TRACE(away);
        const TriangleMesh plate = test::MakeBox({away, 0, 0}, {away + 300, 300, 4});
        SolidDisplacementOptions options;
        options.cellSize = 0.2f;
        SolidDisplacementReport report;
        TriangleMesh out = test::MakeBox({0, 0, 0}, {1, 1, 1});
        const TriangleMesh untouched = out;
        const std::vector<std::string> stages =
            StagesOf(plate, std::vector<float>(8, 0.5f), options, report, out);
        EXPECT_TRUE(report.fieldTooLarge);
        EXPECT_FALSE(report.refused || report.stopped || report.succeeded);
        EXPECT_EQ(stages, std::vector<std::string>{"Displacing: keeping slots and walls open"});
        EXPECT_EQ(report.candidateBlocks, 0u);
        EXPECT_EQ(report.pointsMeasured, 0u);
        EXPECT_EQ(out.indices, untouched.indices);
        EXPECT_EQ(report.blocksEstimate, 142'884u);
        EXPECT_DOUBLE_EQ(report.storedBytesEstimate, 1'536'288'768.0);
        EXPECT_DOUBLE_EQ(report.storedBytesLimit, 1.5e9);
        EXPECT_GE(report.peakBytesEstimate, report.storedBytesEstimate);
        const std::string text = FormatSolidDisplacementReport(report);
        EXPECT_EQ(text.rfind("Solid displacement refused before the work: at a field cell of 0.200 mm the field "
                             "would store about 142,884 blocks, 1,536 MB to build where 1,500 MB is safe; the "
                             "relief would need about ",
                             0),
                  0u)
            << text;

        AabbTree tree;
        tree.Build(plate);
        EXPECT_TRUE(EstimateSolidRelief(plate, &tree, 0.3, 0.5, -1e6f, 1).fits);
        EXPECT_FALSE(EstimateSolidRelief(plate, &tree, 0.2, 0.5, -1e6f, 1).fits);
    }
}

// A hollow box 200 x 200 x 40 mm with walls of 0.6 mm and heights of 10 mm:
// the wall sets a cell of 0.3 mm, about 5.4 million triangles (224,000
// square mm seen along the axes, 2.16 triangles a square cell), under the
// triangle budget; but the band of 10.6 mm fills some 2.7 million cubic mm
// round the walls with 2.4 mm bricks, about 200,000, over 2 GB. At the 1 mm
// asked for the field fits, so a larger triangle size would not help: the
// refusal names the wall, and comes before the hold and the build.
TEST(DisplaceSolid, AFieldTooLargeForTheCellAWallSetsNamesTheWall) {
    TriangleMesh part = test::stress::Joined(test::MakeBox({0, 0, 0}, {200, 200, 40}),
                                             test::MakeBox({0.6f, 0.6f, 0.6f}, {199.4f, 199.4f, 39.4f}));
    for (std::size_t t = 36; t < part.indices.size(); t += 3) std::swap(part.indices[t + 1], part.indices[t + 2]);
    SolidDisplacementOptions options;
    options.cellSize = 1.0f;
    SolidDisplacementReport report;
    TriangleMesh out;
    const std::vector<std::string> stages =
        StagesOf(part, std::vector<float>(part.vertices.size(), 10.0f), options, report, out);
    EXPECT_FALSE(report.fieldTooLarge || report.refused || report.stopped);
    EXPECT_EQ(report.failure.rfind("Solid displacement refused: the part has a wall or gap between its shells only "
                                   "0.600 mm thick. Keeping it needs a field cell of 0.3000 mm and about ",
                                   0),
              0u)
        << report.failure;
    EXPECT_NE(report.failure.find(" MB, more memory than is safe. Thicken the wall or use the mesh displacement. "
                                  "Nothing was changed."),
              std::string::npos)
        << report.failure;
    EXPECT_EQ(stages, std::vector<std::string>{"Displacing: keeping slots and walls open"});
    EXPECT_EQ(report.heightsHeld, 0u);
    EXPECT_EQ(report.candidateBlocks, 0u);
    EXPECT_TRUE(out.indices.empty());
    AabbTree tree;
    tree.Build(part);
    EXPECT_TRUE(EstimateSolidRelief(part, &tree, 1.0, 10.0, -1e6f, 1).fits);
}

TEST(FormatRemovedBodies, ListsTenBodiesAKindLargestFirst) {
    SolidDisplacementReport report;
    for (int i = 0; i < 12; ++i) {
        report.crumbList.push_back(
            {{0, 0, 0}, {1, 2, 3}, static_cast<std::uint64_t>(10 + i), i == 11 ? 0.123456 : 0.0});
    }
    report.voidList.push_back({{-1, -1, -1}, {1, 1, 1}, 8, -0.5});
    report.thinBodyList.push_back({{0, 0, 0}, {0.2f, 4, 4}, 30, 0.0});
    const std::string text = FormatRemovedBodies(report);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        lines.push_back(text.substr(from, at - from));
    }
    ASSERT_EQ(lines.size(), 1u + 10u + 1u + 1u);
    EXPECT_EQ(lines[0], "  void 2.00 x 2.00 x 2.00 mm at (0.00 0.00 0.00), 8 triangles, 0.5000 mm3");
    EXPECT_EQ(lines[1], "  crumb 1.00 x 2.00 x 3.00 mm at (0.50 1.00 1.50), 21 triangles, 0.1235 mm3");
    EXPECT_EQ(lines[2], "  crumb 1.00 x 2.00 x 3.00 mm at (0.50 1.00 1.50), 20 triangles");
    EXPECT_EQ(lines[10], "  crumb 1.00 x 2.00 x 3.00 mm at (0.50 1.00 1.50), 12 triangles");
    EXPECT_EQ(lines[11], "  and 2 more crumbs");
    EXPECT_EQ(lines[12], "  thin body 0.20 x 4.00 x 4.00 mm at (0.10 2.00 2.00), 30 triangles");

    report.bodiesRemoved = 14;
    report.voids = 1;
    report.crumbs = 12;
    report.thinBodies = 1;
    report.trianglesRemoved = 200;
    report.lineWidth = 0.4f;
    const std::string full = FormatSolidDisplacementReport(report);
    EXPECT_NE(full.find("; taken off as unprintable (line 0.40 mm): 1 void and 12 crumbs under a cube of one line, "
                        "1 body thinner than one line (200 triangles)\n  time: cap 0 ms; field 0 ms; contour 0 ms\n"
                        "  void 2.00"),
              std::string::npos)
        << full;
    EXPECT_NE(full.back(), '\n');
}

// The log's sentence takes the number of its count: one piece "is", none
// is not told, two and 1,234 "are", the line width at two decimals.
TEST(SolidDisplacement, TheRemovedPiecesSentenceAgreesWithItsCount) {
    SolidDisplacementReport report;
    report.lineWidth = 0.45f;
    EXPECT_EQ(FormatSmallPiecesRemoved(report), "");
    report.bodiesRemoved = 1;
    EXPECT_EQ(FormatSmallPiecesRemoved(report),
              "Removed 1 small piece the relief made that is too small or too thin to print (under one 0.45 mm "
              "line).");
    report.bodiesRemoved = 2;
    report.lineWidth = 0.4f;
    EXPECT_EQ(FormatSmallPiecesRemoved(report),
              "Removed 2 small pieces the relief made that are too small or too thin to print (under one 0.40 mm "
              "line).");
    report.bodiesRemoved = 1234;
    EXPECT_EQ(FormatSmallPiecesRemoved(report),
              "Removed 1,234 small pieces the relief made that are too small or too thin to print (under one 0.40 "
              "mm line).");
}

// A soup's field would flip inside and outside through every gap; it is
// refused before any field is built, with the reason, while a welded part
// with a hole of a few open edges still goes on to its field.
TEST(DisplaceSolid, RefusesASoupBeforeTheFieldAndKeepsAWeldedPartWithAHole) {
    const TriangleMesh sphere = test::MakeRingSphere(5.0f, 16);
    const TriangleMesh soup = test::MakeShrunkSoup(sphere, 0.2f);
    SolidDisplacementOptions options;
    options.cellSize = 0.25f;
    bool asked = false;
    const ProgressCallback progress = [&](const std::string&, float) {
        asked = true;
        return true;
    };
    TriangleMesh out;
    SolidDisplacementReport report;
    EXPECT_FALSE(DisplaceSolid(soup, std::vector<float>(soup.vertices.size(), 0.3f), options, progress, out, report));
    EXPECT_EQ(report.failure,
              "Solid displacement refused: the part's triangles share few of their edges (2,880 of its 2,880 edges "
              "are open): their corners are too far apart to weld, and contouring would read a surface through every "
              "gap between them; mend the part in the modelling tool. Nothing was changed.");
    EXPECT_FALSE(asked);
    EXPECT_EQ(report.blocksStored, 0u);
    EXPECT_EQ(report.pointsMeasured, 0u);
    EXPECT_EQ(report.heightsHeld, 0u);
    EXPECT_TRUE(out.indices.empty());

    TriangleMesh holed = sphere;
    holed.indices.resize(holed.indices.size() - 3);  // one triangle gone: three open edges of 2,880
    SolidDisplacementReport kept;
    DisplaceSolid(holed, std::vector<float>(holed.vertices.size(), 0.3f), options, progress, out, kept);
    EXPECT_EQ(kept.failure.find("share few"), std::string::npos) << kept.failure;
    EXPECT_GT(kept.blocksStored, 0u);
    EXPECT_GT(kept.pointsMeasured, 0u);
}

}  // namespace
}  // namespace ridgeforge::mesh
