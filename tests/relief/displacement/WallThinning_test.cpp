/*
 * Checks the clearance search and the wall-thinning measure on a 1 mm slab whose bottom grid is
 * offset from its top. The `Relief` fixture builds the inputs that `MeasureWallThinning` needs:
 * the mesh before and after, per-vertex weights, and a report carrying the surface tree and a
 * clearance per vertex. The tests then vary one input at a time, such as the thresholds, the
 * minimum move, the weights, the cancellation or the list lengths, and check the counts, the
 * sorted places and the formatted text.
 */
#include "relief/displacement/WallThinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "relief/displacement/Clearance.h"
#include "testing/Shapes.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge::mesh {
namespace {

// A 10 x 10 x 1 mm slab whose bottom grid is shifted against the top one,
// so that straight-down rays from the top vertices meet the bottom inside
// its triangles.
TriangleMesh Slab() {
    TriangleMesh m = test::MakeGridBox({0, 0, 0}, {10, 10, 1}, 5);
    for (Vertex& v : m.vertices) {
        const Vec3f p = v.position;
        // The rim vertices stay put, so the side walls keep their shape; only the interior bottom
        // vertices shift, by 0.3 mm in x and in y.
        if (p.z == 0.0f && p.x > 0.0f && p.x < 10.0f && p.y > 0.0f && p.y < 10.0f) {
            v.position.x += 0.3f;
            v.position.y += 0.3f;
        }
    }
    // Positions changed, so the normals are rebuilt; the clearance search depends on vertex
    // normals, and a zero normal finds nothing.
    m.RecomputeNormals();
    return m;
}

// With 5 divisions over 10 mm the grid step is 2 mm, which leaves 4 x 4 = 16 interior top
// vertices, listed in vertex-index order.
std::vector<std::uint32_t> TopInterior(const TriangleMesh& m) {
    std::vector<std::uint32_t> list;
    for (std::uint32_t v = 0; v < m.vertices.size(); ++v) {
        const Vec3f p = m.vertices[v].position;
        if (p.z == 1.0f && p.x > 0.0f && p.x < 10.0f && p.y > 0.0f && p.y < 10.0f) list.push_back(v);
    }
    return list;
}

struct Relief {
    // The declaration order matters: `after` copies `before` and `weights` takes its size from it,
    // so `before` must be initialised first.
    TriangleMesh before = Slab();
    TriangleMesh after = before;
    std::vector<float> weights = std::vector<float>(before.vertices.size(), 1.0f);
    DisplacementReport report;

    // Moves twelve of the sixteen top vertices down by 0.60, 0.61, ... 0.71 mm.
    Relief() {
        const std::vector<std::uint32_t> top = TopInterior(before);
        for (std::size_t i = 0; i < 12; ++i) after.vertices[top[i]].position.z -= 0.6f + 0.01f * static_cast<float>(i);
        auto tree = std::make_shared<AabbTree>();
        tree->Build(before);
        report.surfaceTree = tree;
        // A clearance of 1.0 per vertex matches the slab's thickness, and the thinning tests
        // expect `was` to read back 1.0.
        report.clearance.assign(before.vertices.size(), 1.0f);
    }
};

TEST(Clearance, FindsTheOppositeWallWithinReach) {
    const TriangleMesh slab = Slab();
    AabbTree tree;
    tree.Build(slab);
    const std::uint32_t top = TopInterior(slab)[0];
    std::vector<float> depth(slab.vertices.size(), 0.0f);
    for (std::size_t v = 0; v < depth.size(); ++v) {
        if (slab.vertices[v].position.z == 0.0f) depth[v] = 0.3f;
    }
    // Worked numbers: the wall is 1.0 and the depths are 0.2 at the top and 0.3 at the bottom, so
    // 1.0 - 0.2 - 0.3 = 0.5 remains.
    depth[top] = 0.2f;
    std::vector<ClearanceResult> results;
    // The reach here is depth 0.2 plus margin 1.0 = 1.2, which covers the 1 mm to the bottom face.
    MeasureClearance(slab, tree, {top}, depth, 1.0f, results);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].found);
    EXPECT_NEAR(results[0].distance, 1.0f, 1e-4f);
    EXPECT_NEAR(results[0].remaining, 1.0f - 0.2f - 0.3f, 1e-4f);

    // Out of reach: depth 0.2 + margin 0.7 < 1.
    MeasureClearance(slab, tree, {top}, depth, 0.7f, results);
    EXPECT_FALSE(results[0].found);

    // A zero normal is never found; a depth list of the wrong length finds nothing.
    TriangleMesh flat = slab;
    flat.vertices[top].normal = {0, 0, 0};
    MeasureClearance(flat, tree, {top}, depth, 5.0f, results);
    EXPECT_FALSE(results[0].found);
    depth.pop_back();
    // Even when nothing is found, `results` is resized to one entry per listed vertex.
    MeasureClearance(slab, tree, {top, top}, depth, 5.0f, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].found || results[1].found);

    const VertexFaceAdjacency faces(slab);
    ASSERT_EQ(faces.offsets.size(), slab.vertices.size() + 1);
    EXPECT_EQ(faces.faces.size(), slab.indices.size());
    // In this triangulated grid an interior vertex touches six triangles.
    EXPECT_EQ(faces.offsets[top + 1] - faces.offsets[top], 6u);
    for (std::uint32_t k = faces.offsets[top]; k < faces.offsets[top + 1]; ++k) {
        const std::uint32_t* c = &slab.indices[3 * std::size_t{faces.faces[k]}];
        EXPECT_TRUE(c[0] == top || c[1] == top || c[2] == top);
    }
}

TEST(WallThinning, ListsTheEightThinnestAndCountsThemAll) {
    const Relief r;
    // A place's wall is now 1 - move. The deepest move, 0.71, leaves 0.29, and the eighth, 0.64,
    // leaves 0.36, which is under the 0.42 threshold. A minimum move of 0.655 keeps only 0.66 to
    // 0.71, so six candidates.
    const WallThinningReport w = MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.4f, 0.42f, 0.02f);
    ASSERT_TRUE(w.measured);
    EXPECT_EQ(w.candidates, 12u);
    EXPECT_EQ(w.placesThinned, 12u);
    EXPECT_EQ(w.placesAlreadyUnder, 0u);
    ASSERT_EQ(w.places.size(), 8u);
    for (std::size_t i = 1; i < w.places.size(); ++i) EXPECT_LE(w.places[i - 1].now, w.places[i].now);
    EXPECT_NEAR(w.places[0].now, 0.29f, 1e-4f);
    EXPECT_NEAR(w.places[7].now, 0.36f, 1e-4f);
    EXPECT_NEAR(w.places[0].was, 1.0f, 1e-4f);
    EXPECT_NEAR(w.places[0].z, 1.0f - 0.71f, 1e-5f);
    EXPECT_EQ(FormatWallSummary(w),
              "12 places where the relief thinned a wall below 0.4200 mm (thinnest 0.2900 mm, was 1.0000)");
    const std::string line = FormatWallReport(w);
    EXPECT_EQ(line.rfind("Walls after the relief: 12 places where", 0), 0u) << line;
    EXPECT_NE(line.find("(12 vertices moved inward with a surface within reach, "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 5), " ms)\n");

    // Only moves of at least the minimum count.
    EXPECT_EQ(MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.4f, 0.42f, 0.655f).candidates, 6u);
    // An unweighted vertex is no candidate; neither is one without a finite clearance.
    Relief fewer;
    const std::vector<std::uint32_t> top = TopInterior(fewer.before);
    // One unweighted vertex and one with an infinite clearance drop out, so 12 - 2 = 10
    // candidates.
    fewer.weights[top[0]] = 0.0f;
    fewer.report.clearance[top[1]] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(
        MeasureWallThinning(fewer.before, fewer.after, fewer.weights, fewer.report, 0.4f, 0.42f, 0.02f).candidates,
        10u);
}

// With a cancellation context that never stops the measurement is the
// same; one that stops ends it by `Stopped`, whatever it had measured.
TEST(WallThinning, AStopEndsTheMeasurement) {
    const Relief r;
    int asked = 0;
    // The callback answers true, meaning go on, and counts only the calls made under the context's
    // stage name.
    const ProgressCallback going = [&](const std::string& text, float) { return text == "walls" && ++asked > 0; };
    CancelContext context;
    context.callback = &going;
    context.stageName = "walls";
    const WallThinningReport w =
        MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.4f, 0.42f, 0.02f, &context);
    EXPECT_GE(asked, 1);
    EXPECT_EQ(w.placesThinned, 12u);
    ASSERT_EQ(w.places.size(), 8u);
    EXPECT_NEAR(w.places[0].now, 0.29f, 1e-4f);

    // Answering false asks for a stop, and the measure throws `Stopped` instead of returning a
    // partial report.
    const ProgressCallback stopping = [](const std::string&, float) { return false; };
    CancelContext stop;
    stop.callback = &stopping;
    EXPECT_THROW(MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.4f, 0.42f, 0.02f, &stop), Stopped);
    const AabbTree& tree = *r.report.surfaceTree;
    std::vector<ClearanceResult> results;
    EXPECT_THROW(MeasureClearance(r.before, tree, TopInterior(r.before), std::vector<float>(r.before.vertices.size()),
                                  1.0f, results, &stop),
                 Stopped);
}

TEST(WallThinning, ThresholdsAndPlacesAlreadyThin) {
    const Relief r;
    // With a threshold of 1.5, every 1.0 wall was already under it, so no place counts as thinned
    // and `thinnestNow` stays 0.
    WallThinningReport w = MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.4f, 1.5f, 0.02f);
    EXPECT_EQ(w.placesThinned, 0u);
    EXPECT_EQ(w.placesAlreadyUnder, 12u);
    EXPECT_TRUE(w.places.empty());
    EXPECT_EQ(w.thinnestNow, 0.0f);
    EXPECT_EQ(FormatWallSummary(w), "no wall thinned by the relief; 12 places were under 1.5000 mm already");

    // These cases expect the threshold to be the larger of the two values, raised to at least
    // 0.05: (0.02, 0.0) gives 0.05, and (0.3, -1.0) gives 0.3.
    w = MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.02f, 0.0f, 0.02f);
    EXPECT_FLOAT_EQ(w.threshold, 0.05f);
    EXPECT_EQ(FormatWallSummary(w), "no wall thinned below 0.0500 mm");
    w = MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.3f, -1.0f, 0.02f);
    EXPECT_FLOAT_EQ(w.threshold, 0.3f);
}

// The slab's wall is 1 mm. The top vertices over x, y in 4 to 8 (whose rays
// meet bottom triangles with inner corners only) move down by `top`, the
// inner bottom vertices up by `bottom`; only the top ones are weighted.
// What is left is 1 - top - bottom, found only when the search reaches the
// bottom face from the top one: further than either move, or their sum.
TEST(WallThinning, AWallThinnedFromBothSidesIsSeenFromEither) {
    const struct {
        float top, bottom;
        std::uint64_t thinned;
    } cases[] = {
        {0.3f, 0.3f, 9},    // 0.40 left, under 0.42
        {0.28f, 0.28f, 0},  // 0.44 left
        {0.1f, 0.5f, 9},    // 0.40 left, the far side moved most
        {0.5f, 0.1f, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.top << " and " << c.bottom);
        Relief r;
        // Weights are cleared so that only the middle top vertices become candidates.
        std::fill(r.weights.begin(), r.weights.end(), 0.0f);
        for (std::uint32_t v = 0; v < r.before.vertices.size(); ++v) {
            const Vec3f p = r.before.vertices[v].position;
            const bool innerBottom = p.z == 0.0f && p.x > 0.0f && p.x < 10.0f && p.y > 0.0f && p.y < 10.0f;
            // At a 2 mm step, x and y each take only 4, 6 or 8, so there are 3 x 3 = 9 candidates.
            const bool middleTop = p.z == 1.0f && p.x >= 4.0f && p.x <= 8.0f && p.y >= 4.0f && p.y <= 8.0f;
            // Every vertex first goes back to its unmoved position, undoing the fixture's twelve
            // moves, before this case's moves are applied.
            r.after.vertices[v].position = p;
            if (innerBottom) r.after.vertices[v].position.z = c.bottom;
            if (middleTop) {
                r.after.vertices[v].position.z = 1.0f - c.top;
                r.weights[v] = 1.0f;
            }
        }
        // For example, with top 0.3 and bottom 0.3: 1 - 0.3 - 0.3 = 0.40, under 0.42, so all nine
        // are thinned; with 0.28 each, 0.44 is left and none are.
        const WallThinningReport w = MeasureWallThinning(r.before, r.after, r.weights, r.report, 0.4f, 0.42f, 0.02f);
        ASSERT_TRUE(w.measured);
        EXPECT_EQ(w.candidates, 9u);
        EXPECT_EQ(w.placesThinned, c.thinned);
        EXPECT_EQ(w.placesAlreadyUnder, 0u);
        if (c.thinned == 0) continue;
        ASSERT_FALSE(w.places.empty());
        EXPECT_NEAR(w.thinnestNow, 1.0f - c.top - c.bottom, 1e-4f);
        EXPECT_NEAR(w.places.back().now, 1.0f - c.top - c.bottom, 1e-4f);
        EXPECT_NEAR(w.thinnestBefore, 1.0f, 1e-4f);
    }
}

TEST(WallThinning, NotMeasuredWhenTheInputsDoNotFit) {
    const Relief r;
    TriangleMesh other = r.after;
    other.vertices.pop_back();
    // A vertex count that differs between the two meshes stops the measure before any search.
    WallThinningReport w = MeasureWallThinning(r.before, other, r.weights, r.report, 0.4f, 0.42f, 0.02f);
    EXPECT_FALSE(w.measured);
    EXPECT_EQ(FormatWallReport(w), "Walls: not measured (the meshes do not match)\n");
    const std::vector<float> shortWeights(r.weights.size() - 1, 1.0f);
    EXPECT_FALSE(MeasureWallThinning(r.before, r.after, shortWeights, r.report, 0.4f, 0.42f, 0.02f).measured);

    DisplacementReport noTree = r.report;
    noTree.surfaceTree.reset();
    // Without a surface tree nothing is measured, and the report names that reason in its text.
    w = MeasureWallThinning(r.before, r.after, r.weights, noTree, 0.4f, 0.42f, 0.02f);
    EXPECT_EQ(
        FormatWallReport(w),
        "Walls: not measured (the displacement kept no clearance: one smooth region, or the clearance limit off)\n");
    DisplacementReport shortList = r.report;
    shortList.clearance.pop_back();
    EXPECT_FALSE(MeasureWallThinning(r.before, r.after, r.weights, shortList, 0.4f, 0.42f, 0.02f).measured);
}

}  // namespace
}  // namespace ridgeforge::mesh
