// A simplification with the guarantee leaves no crossing or fold its input
// did not have, on parts where the collapses alone put surface through a thin
// skin; and a stop during its check ends it with the mesh as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "relief/repair/FixBuildingBlocks.h"
#include "relief/repair/SimplifyWithoutDamage.h"
#include "tests/support/SelfIntersections.h"
#include "testing/ReliefStressParts.h"
#include "testing/Shapes.h"

namespace ridgeforge::mesh {
namespace {

std::uint64_t FoldedTriangles(const TriangleMesh& m) {
    const VertexAdjacency adjacency = BuildVertexAdjacency(m);
    std::uint64_t folded = 0;
    for (std::uint32_t t = 0; t < m.TriangleCount(); ++t) folded += IsFoldedTriangle(m, adjacency, t) ? 1 : 0;
    return folded;
}

struct Case {
    std::string name;
    TriangleMesh part;
    float level;
};

// The channelled plate 4 mm long at the Medium level (0.32 mm may go, its
// channel's roof is 0.01 mm) and the hollow lump 0.156 mm across at the
// High level.
std::vector<Case> ThinSkinnedParts() {
    return {{"channelled plate", test::MakeChannelledPlate(4.0f), 0.1f},
            {"hollow lump", test::MakeHollowLump(0.156f), 0.01f}};
}

TEST(SimplifyWithoutDamage, ThinSkinnedPartsGainNoCrossingOrFold) {
    for (const Case& c : ThinSkinnedParts()) {
        SCOPED_TRACE(c.name);
        const test::SelfIntersectionCount before = test::CountSelfIntersections(c.part);
        ASSERT_EQ(before.intersectingPairs, 0u);
        ASSERT_EQ(before.foldedEdges, 0u);
        ASSERT_EQ(FoldedTriangles(c.part), 0u);
        const MeshSimplifyOptions options{c.level, 0, 2, 78.0f, true, nullptr, 0.0f};
        // The collapses alone, judged only around each, cross the skin.
        TriangleMesh plain = c.part;
        SimplifyMesh(plain, options, {});
        EXPECT_GT(test::CountSelfIntersections(plain).intersectingPairs, 0u);

        TriangleMesh mesh = c.part;
        const SimplifyReport report = SimplifyMeshWithoutNewDamage(mesh, options, {});
        EXPECT_FALSE(report.stopped);
        const test::SelfIntersectionCount after = test::CountSelfIntersections(mesh);
        EXPECT_EQ(after.intersectingPairs, 0u);
        EXPECT_EQ(after.foldedEdges, 0u);
        EXPECT_EQ(FoldedTriangles(mesh), 0u);
        // Still simplified, and the report is that of the run kept.
        EXPECT_LT(mesh.TriangleCount(), c.part.TriangleCount());
        EXPECT_EQ(report.trianglesAfter, mesh.TriangleCount());
        EXPECT_EQ(report.sourceTriangle.size(), mesh.TriangleCount());
        // The first run is measured beside its check and thrown away with
        // it: the figure is that of the run kept.
        SimplifyReport kept = report;
        ASSERT_TRUE(MeasureSimplifyMovement(c.part, mesh, kept, {}));
        EXPECT_TRUE(report.measured);
        EXPECT_EQ(report.maxMovedMillimetres, kept.maxMovedMillimetres);
        EXPECT_EQ(report.meanMovedMillimetres, kept.meanMovedMillimetres);
    }
}

TEST(SimplifyWithoutDamage, AStopDuringTheCheckLeavesTheMeshAsItWas) {
    const TriangleMesh part = test::MakeHollowLump(0.156f);
    const MeshSimplifyOptions options{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
    // The check of the first run's result asks with the whole run done.
    int asked = 0, afterStop = 0;
    bool stopped = false;
    const ProgressCallback progress = [&](const std::string& stage, float fraction) {
        ++asked;
        if (stopped) ++afterStop;
        if (stage == "Simplifying the mesh" && fraction == 1.0f) stopped = true;
        return !stopped;
    };
    TriangleMesh mesh = part;
    const SimplifyReport report = SimplifyMeshWithoutNewDamage(mesh, options, progress);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(afterStop, 0);
    EXPECT_EQ(report.trianglesAfter, part.TriangleCount());
    EXPECT_TRUE(report.sourceTriangle.empty());
    EXPECT_EQ(mesh.indices, part.indices);
    ASSERT_EQ(mesh.vertices.size(), part.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
        ASSERT_EQ(mesh.vertices[v].position, part.vertices[v].position);
}

// A pass that damages whatever it is asked to hold, short of everything: a
// 20 mm plate of 800 triangles and a small square 1 mm over its middle, and
// every run that holds less than the whole input pushes a corner of the
// square through the plate. The widening holds stay around that place and
// never clear it, so a last run holds every input triangle, and its result
// (the input itself) is the one kept.
TEST(SimplifyWithoutDamage, WhenNoWideningHoldHelpsTheLastRunHoldsEverything) {
    TriangleMesh input = test::MakeGridPlate(20.0f, 20);
    const auto first = static_cast<std::uint32_t>(input.vertices.size());
    for (const Vec3f p : {Vec3f{9, 9, 1}, Vec3f{11, 9, 1}, Vec3f{11, 11, 1}, Vec3f{9, 11, 1}})
        input.vertices.push_back({p, {}});
    input.indices.insert(input.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    input.RecomputeBounds();
    const std::size_t triangles = input.TriangleCount();
    std::vector<std::uint32_t> identityVertices(input.vertices.size()), identityFaces(triangles);
    for (std::uint32_t v = 0; v < identityVertices.size(); ++v) identityVertices[v] = v;
    for (std::uint32_t t = 0; t < identityFaces.size(); ++t) identityFaces[t] = t;

    std::vector<std::vector<std::uint8_t>> holds;
    const SimplifyPass pass = [&](const std::vector<std::uint8_t>* held, SimplifyPassResult& out) {
        holds.push_back(held != nullptr ? *held : std::vector<std::uint8_t>{});
        out.mesh = input;
        out.vertexMap = identityVertices;
        out.faceMap = identityFaces;
        out.stopped = false;
        const bool all =
            held != nullptr && static_cast<std::size_t>(std::count(held->begin(), held->end(), 1)) == triangles;
        if (!all) out.mesh.vertices[first + 2].position = {10.5f, 10.5f, -1.0f};
    };
    SimplifyPassResult result;
    ASSERT_TRUE(SimplifyWithoutNewDamage(input, pass, {}, "Simplifying", result));
    ASSERT_GE(holds.size(), 3u);
    // The first run holds nothing; each further one holds at least what the
    // one before held; only the last holds everything.
    EXPECT_TRUE(holds.front().empty());
    const std::vector<std::uint8_t> everything(triangles, 1);
    for (std::size_t r = 1; r < holds.size(); ++r) {
        ASSERT_EQ(holds[r].size(), triangles) << r;
        if (r >= 2) {
            for (std::size_t t = 0; t < triangles; ++t) ASSERT_GE(holds[r][t], holds[r - 1][t]) << r << " " << t;
        }
        EXPECT_EQ(holds[r] == everything, r + 1 == holds.size()) << r;
    }
    for (std::size_t v = 0; v < input.vertices.size(); ++v)
        EXPECT_EQ(result.mesh.vertices[v].position, input.vertices[v].position) << v;
    EXPECT_EQ(test::CountSelfIntersections(result.mesh).intersectingPairs, 0u);
}

}  // namespace
}  // namespace ridgeforge::mesh
