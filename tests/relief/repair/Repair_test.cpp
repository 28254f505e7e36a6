/*
 * Tests the repair stage: the full RepairMesh pass, RepairBasics on its own, CheckSlicerReadBack
 * and the text that FormatRepairSummary and FormatBasicRepairReport produce. Three helpers build
 * damaged inputs: a grid box with a square cut out of its top, a triangle soup in which no corner
 * is shared, and a part sent through a binary STL encode and parse with the import's default
 * options. Each test damages a known shape in one way and checks two things: the report's counts,
 * and the mesh afterwards. The mesh should be a closed, oriented manifold with positive volume, or
 * left exactly as it was when nothing was repaired.
 */
#include "relief/repair/Repair.h"

#include <cmath>

#include <gtest/gtest.h>

#include "mesh/MeshHygiene.h"
#include "mesh/StlExport.h"
#include "mesh/StlImport.h"
#include "mesh/TestShapes.h"
#include "mesh/Weld.h"
#include "testing/Shapes.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::AddLooseTriangle;
using ridgeforge::test::AppendMesh;
using ridgeforge::test::IsClosedOrientedManifold;
using ridgeforge::test::MakeBox;
using ridgeforge::test::MakeGridBox;

namespace {

// A grid box of `n` 1 mm cells a side with a square of `hole` x `hole` cells
// taken out of the middle of its top face.
TriangleMesh BoxWithHole(std::uint32_t n, std::uint32_t hole) {
    TriangleMesh m = MakeGridBox({0, 0, 0}, {static_cast<float>(n), static_cast<float>(n), static_cast<float>(n)}, n);
    // Centres the cut: for n = 10 and hole = 3, first = 3, so cells 3..5 along both a and b go,
    // which is 9 cells, 18 triangles and a border of 12 edges.
    const std::uint32_t first = (n - hole) / 2;
    std::vector<std::uint32_t> kept;
    for (std::uint32_t t = 0; t < m.TriangleCount(); ++t) {
        // The top face comes last; its cells run a (x) then b (y), two triangles each.
        const std::uint32_t top = 5 * n * n * 2;
        bool cut = false;
        if (t >= top) {
            // Triangles 2c and 2c + 1 both map to cell c, so a cell is kept or cut whole.
            const std::uint32_t cell = (t - top) / 2, a = cell / n, b = cell % n;
            cut = a >= first && a < first + hole && b >= first && b < first + hole;
        }
        if (!cut) kept.insert(kept.end(), m.indices.begin() + 3 * t, m.indices.begin() + 3 * t + 3);
    }
    m.indices = std::move(kept);
    // Drops the vertices that only the cut triangles used, so the part has no loose points to
    // confuse the counts.
    RemoveUnusedVertices(m);
    m.RecomputeBounds();
    // Normals are recomputed because the top face has lost triangles.
    m.RecomputeNormals();
    return m;
}

// Every triangle with corners of its own, as an STL file holds them.
TriangleMesh Soup(const TriangleMesh& welded) {
    TriangleMesh m;
    // Every index gets a fresh vertex, so a 12-triangle box becomes 36 vertices, each triangle is
    // its own body and all 36 edges are open.
    for (const std::uint32_t i : welded.indices) {
        m.indices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
        m.vertices.push_back(welded.vertices[i]);
    }
    m.RecomputeBounds();
    return m;
}

// What a part becomes when read from an STL file with the import's defaults.
TriangleMesh AsImported(const TriangleMesh& m) {
    // Encoding then parsing puts the part through the same weld and cleanup a real STL file gets
    // on import.
    StlImportResult result = ParseStl(EncodeBinaryStl(m, "damaged"), "damaged.stl", StlImportOptions{});
    // EXPECT rather than ASSERT, because this helper returns a value and a gtest ASSERT can only
    // be used in a function returning void.
    EXPECT_TRUE(result.ok) << result.error;
    return result.mesh;
}

}  // namespace

TEST(Repair, ACleanPartIsGivenBackExactly) {
    TriangleMesh part = MakeTestSphere(12.0f);
    // A normal that a recompute would overwrite, so the exact comparisons below also prove that
    // normals were left alone.
    part.vertices[5].normal = {0.25f, 0.5f, 0.75f};  // not what a recompute gives
    const TriangleMesh before = part;
    std::vector<std::string> stages;
    const RepairReport r = RepairMesh(part, [&](const char* s) { stages.push_back(s); });
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.rounds, 0u);
    EXPECT_EQ(FormatRepairSummary(r), "Repair: nothing needed changing.\n");
    // Comparing the encoded bytes with an empty header checks positions and facet order together.
    EXPECT_EQ(EncodeBinaryStl(part, ""), EncodeBinaryStl(before, ""));
    ASSERT_EQ(part.vertices.size(), before.vertices.size());
    for (std::size_t v = 0; v < part.vertices.size(); ++v) {
        EXPECT_EQ(part.vertices[v].position, before.vertices[v].position);
        EXPECT_EQ(part.vertices[v].normal, before.vertices[v].normal);
    }
    EXPECT_EQ(part.indices, before.indices);
    EXPECT_EQ(r.trianglesBefore, r.trianglesAfter);
    EXPECT_EQ(r.bodiesBefore, 1u);
    // The progress callback is called once per stage in this fixed order, even when no stage
    // changes anything.
    EXPECT_EQ(stages, (std::vector<std::string>{"Tidying the part", "Welding and filling small holes",
                                                "Fixing non-manifold edges", "Removing stray crumbs"}));

    TriangleMesh broken = before;
    // Dropping one index leaves a count that is not a multiple of three; the repair is expected to
    // leave such a mesh alone and report 0 triangles.
    broken.indices.pop_back();
    const RepairReport none = RepairMesh(broken, {});
    EXPECT_FALSE(none.changed);
    EXPECT_EQ(none.trianglesBefore, 0u);
}

TEST(Repair, DuplicateVerticesAloneNeedOnlyTheTidying) {
    // Only duplicate corners are wrong here: welding 36 vertices to 8 merges 28 and closes every
    // edge, so no hole-filling round runs.
    TriangleMesh part = Soup(MakeBox({0, 0, 0}, {2, 3, 4}));
    const RepairReport r = RepairMesh(part, {});
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.rounds, 0u);
    EXPECT_EQ(part.vertices.size(), 8u);
    EXPECT_TRUE(IsClosedOrientedManifold(part));
    EXPECT_EQ(FormatRepairSummary(r),
              "Repair:\n  Vertices merged: 28\n"
              "  triangles 12 to 12; open edges 36 to 0; non-manifold edges 0 to 0; bodies 12 to 1\n");
}

TEST(Repair, BasicPassCountsAndText) {
    TriangleMesh m = MakeBox({0, 0, 0}, {1, 1, 1});
    // Swapping two corners reverses the winding of triangle 0.
    std::swap(m.indices[1], m.indices[2]);                                          // one triangle turned over
    // Appends a copy of triangle 1's three indices.
    m.indices.insert(m.indices.end(), {m.indices[3], m.indices[4], m.indices[5]});  // a duplicate
    // Repeats vertex 0, so this triangle has no area.
    m.indices.insert(m.indices.end(), {0, 0, 1});                                   // a degenerate
    m.vertices.push_back({{9, 9, 9}, {}});                                          // unused
    const RepairBasicsReport r = RepairBasics(m, RepairBasicsOptions{});
    EXPECT_EQ(r.verticesMerged, 0u);
    EXPECT_EQ(r.degenerateRemoved, 1u);
    EXPECT_EQ(r.duplicatesRemoved, 1u);
    EXPECT_EQ(r.trianglesReoriented, 1u);
    EXPECT_EQ(r.unusedVerticesRemoved, 1u);
    EXPECT_FLOAT_EQ(r.weldToleranceUsed, 9e-6f);  // the unused vertex at 9 mm still sets it
    EXPECT_TRUE(IsClosedOrientedManifold(m));
    EXPECT_GT(m.SignedVolume(), 0.0f);
    EXPECT_EQ(FormatBasicRepairReport(r),
              "Repair:\n  Degenerate triangles removed: 1\n  Duplicate triangles removed: 1\n"
              "  Triangles reoriented: 1\n  Unused vertices removed: 1\n");

    // Exact welding only with a tolerance of 0; nothing at all when every switch is off.
    TriangleMesh near = Soup(MakeBox({0, 0, 0}, {1, 1, 1}));
    // Moving one corner by 1e-5 mm keeps it apart under an exact weld, so only 27 of the 28 merges
    // happen.
    near.vertices[0].position.x += 1e-5f;
    RepairBasicsOptions exact;
    exact.weldTolerance = 0.0f;
    const RepairBasicsReport e = RepairBasics(near, exact);
    EXPECT_EQ(e.verticesMerged, 27u);
    EXPECT_EQ(e.weldToleranceUsed, 0.0f);
    TriangleMesh untouched = Soup(MakeBox({0, 0, 0}, {1, 1, 1}));
    const RepairBasicsReport off =
        RepairBasics(untouched, RepairBasicsOptions{false, -1.0f, false, false, false, false, false});
    EXPECT_FALSE(off.changed);
    EXPECT_EQ(untouched.vertices.size(), 36u);
    EXPECT_EQ(FormatBasicRepairReport(off), "Repair: nothing needed changing.\n");

    RepairBasicsReport big;
    big.changed = true;
    // Counts are written with a comma every three digits.
    big.verticesMerged = 1234567;
    EXPECT_EQ(FormatBasicRepairReport(big), "Repair:\n  Vertices merged: 1,234,567\n");
}

// 1 km out along x a float step of x is 0.0625 mm, while z near 0 holds far
// finer: a corner written one step apart in x is one corner, a corner 0.03
// mm apart in z is another, though both lie within the automatic tolerance.
TEST(Repair, FarOutTheWeldJoinsOnlyCornersRoundedApart) {
    const TriangleMesh box = Soup(MakeBox({1.0e6f, 0, 0}, {1.0e6f + 10, 10, 10}));
    TriangleMesh stepped = box;
    Vec3f& x = stepped.vertices[0].position;
    // One float step along x, which this far out is the 0.0625 mm of the comment above.
    x.x = std::nextafter(x.x, x.x + 1.0f);
    const RepairBasicsReport joined = RepairBasics(stepped, RepairBasicsOptions{});
    // The stepped corner joins its neighbours as if it had never moved: 36 to 8 vertices.
    EXPECT_EQ(joined.verticesMerged, 28u);
    EXPECT_EQ(stepped.vertices.size(), 8u);
    EXPECT_TRUE(IsClosedOrientedManifold(stepped));

    TriangleMesh raised = box;
    const Vec3f corner = raised.vertices[0].position;
    // Near z = 0 floats resolve far finer than 0.03 mm, so this offset is a real difference and is
    // not rounding.
    const Vec3f apart{corner.x, corner.y, corner.z + 0.03f};
    raised.vertices[0].position = apart;
    const RepairBasicsReport kept = RepairBasics(raised, RepairBasicsOptions{});
    EXPECT_GT(kept.weldToleranceUsed, 0.03f);  // within reach, yet not joined
    EXPECT_EQ(kept.verticesMerged, 27u);
    // Eight corners plus the raised one that stayed apart.
    ASSERT_EQ(raised.vertices.size(), 9u);
    int found = 0;
    // Weights 1 and 2 make the expected total of 3 mean one copy of the raised corner and one of
    // the original.
    for (const Vertex& v : raised.vertices) found += (v.position == apart ? 1 : 0) + (v.position == corner ? 2 : 0);
    EXPECT_EQ(found, 3);
}

TEST(Repair, SmallHolesAreFilledAndLargeOnesReported) {
    TriangleMesh small = BoxWithHole(10, 3);
    // The 3 x 3 cell hole has a border of 3 * 4 = 12 edges.
    ASSERT_EQ(EdgeStatistics(small).openBoundaryEdges, 12u);
    const RepairReport s = RepairMesh(small, {});
    EXPECT_TRUE(s.changed);
    // One round of filling closes the hole.
    EXPECT_EQ(s.rounds, 1u);
    EXPECT_EQ(s.holesFilled, 1u);
    EXPECT_EQ(s.openAfter, 0u);
    EXPECT_EQ(s.holesLeftOpen, 0u);
    EXPECT_TRUE(IsClosedOrientedManifold(small));
    const std::string text = FormatRepairSummary(s);
    EXPECT_NE(text.find("  read back as a slicer reads it: 0 over-shared edges, 0 open, 0 facets with no area\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("; open edges 12 to 0;"), std::string::npos) << text;

    // A 10 x 10 cell hole has a border of 40 edges and a diagonal of 10 * sqrt(2), about 14.14 mm;
    // it is expected to be too large to fill.
    TriangleMesh large = BoxWithHole(20, 10);
    const TriangleMesh before = large;
    const RepairReport l = RepairMesh(large, {});
    EXPECT_EQ(l.holesLeftOpen, 1u);
    EXPECT_NEAR(l.largestOpenHoleMillimetres, 10.0f * std::sqrt(2.0f), 0.01f);
    EXPECT_EQ(l.openAfter, 40u);
    // Nothing else was wrong, so the part is returned unchanged and the summary only reports what
    // is still open.
    EXPECT_FALSE(l.changed);
    EXPECT_EQ(large.indices, before.indices);
    EXPECT_EQ(FormatRepairSummary(l),
              "Repair: nothing was changed; the part still has 40 open edges and 0 non-manifold edges.\n");

    // With something else to mend the repair changes the part but still says what is left open.
    TriangleMesh mixed = Soup(BoxWithHole(20, 10));
    const RepairReport m = RepairMesh(mixed, {});
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.holesLeftOpen, 1u);
    EXPECT_EQ(m.openAfter, 40u);
    EXPECT_NE(FormatRepairSummary(m).find("; open edges "), std::string::npos);
}

TEST(Repair, ReadBackWeldsWhatASlicerWelds) {
    // A box at the origin whose corner 0 has a twin 1e-9 mm away used by one
    // triangle: the exact weld leaves the seam open, the import's tolerance closes it.
    TriangleMesh m = MakeBox({0, 0, 0}, {1, 1, 1});
    // Keeps the index of the last vertex at the origin; in a box there is one.
    std::uint32_t origin = 0;
    for (std::uint32_t v = 0; v < m.vertices.size(); ++v) {
        if (m.vertices[v].position == Vec3f{0, 0, 0}) origin = v;
    }
    // The box has 8 vertices, so this twin takes index 8.
    m.vertices.push_back({{1e-9f, 0, 0}, {}});
    for (std::uint32_t i = 0; i < m.indices.size(); ++i) {
        if (m.indices[i] == origin) {
            // Only the first use of the origin is moved to the twin, which opens a seam along that
            // triangle's edges.
            m.indices[i] = 8;
            break;
        }
    }
    ASSERT_GT(EdgeStatistics(m).openBoundaryEdges, 0u);
    AddLooseTriangle(m, {5, 5, 5}, {6, 5, 5}, {7, 5, 5});  // a facet with no area
    const SlicerReadBackReport r = CheckSlicerReadBack(m);
    // Twelve box triangles plus the no-area facet.
    EXPECT_EQ(r.trianglesWritten, 13u);
    EXPECT_EQ(r.trianglesReadBack, 13u);
    EXPECT_EQ(r.facetsWithNoArea, 1u);
    EXPECT_EQ(r.overSharedEdges, 0u);
    // Read back with the import's tolerance, the twin rejoins the origin, so only the flat facet's
    // 3 edges stay open.
    EXPECT_EQ(r.openEdges, 3u);  // the no-area facet's own edges
    EXPECT_EQ(m.vertices.size(), 11u);
    EXPECT_TRUE(m.boundsValid);

    TriangleMesh broken;
    broken.vertices.push_back({});
    // Index 7 is outside the single vertex, so nothing is written and the indices are left as they
    // were.
    broken.indices = {0, 0, 7};
    const SlicerReadBackReport none = CheckSlicerReadBack(broken);
    EXPECT_EQ(none.trianglesWritten, 0u);
    EXPECT_EQ(broken.indices, (std::vector<std::uint32_t>{0, 0, 7}));
}

TEST(Repair, DamagedPartsComeOutClosedAndManifold) {
    std::vector<std::pair<std::string, TriangleMesh>> parts;
    const TriangleMesh sphere = MakeTestSphere(8.0f);
    TriangleMesh holes = sphere;
    // Removes triangle 6000, then below triangles 2000 and 2001, giving two separate holes.
    holes.indices.erase(holes.indices.begin() + 3 * 6000, holes.indices.begin() + 3 * 6001);
    holes.indices.erase(holes.indices.begin() + 3 * 2000, holes.indices.begin() + 3 * 2002);
    parts.emplace_back("holes", holes);
    TriangleMesh flipped = sphere;
    // Every seventh triangle has its winding reversed.
    for (std::size_t t = 0; t < flipped.TriangleCount(); t += 7)
        std::swap(flipped.indices[3 * t + 1], flipped.indices[3 * t + 2]);
    parts.emplace_back("flipped", flipped);
    TriangleMesh duplicates = sphere;
    // t runs 0, 3, ..., 297, so 100 triangles are appended a second time.
    for (std::size_t t = 0; t < 300; t += 3) {
        duplicates.indices.insert(duplicates.indices.end(), {duplicates.indices[3 * t], duplicates.indices[3 * t + 1],
                                                             duplicates.indices[3 * t + 2]});
    }
    parts.emplace_back("duplicates", duplicates);
    TriangleMesh crumbs = sphere;
    // A 0.2 mm box far from the sphere, a crumb the repair should remove.
    TriangleMesh speck = MakeBox({20, 20, 20}, {20.2f, 20.2f, 20.2f});
    AppendMesh(crumbs, speck);
    parts.emplace_back("crumbs", crumbs);
    TriangleMesh shared = MakeGridBox({0, 0, 0}, {4, 4, 4}, 4);
    // The second box meets the first only along the vertical line x = 4, y = 4, so the edges on
    // that line are shared by four triangles.
    AppendMesh(shared, MakeGridBox({4, 4, 0}, {8, 8, 4}, 4));
    parts.emplace_back("non-manifold edges", shared);
    TriangleMesh skin = MakeGridBox({0, 0, 0}, {4, 4, 4}, 4);
    // Triangle 2 again with two corners swapped, lying on the same face with the opposite winding.
    skin.indices.insert(skin.indices.end(), {skin.indices[6], skin.indices[8], skin.indices[7]});
    parts.emplace_back("double-skinned face", skin);

    // A hole whose border touches itself at one corner cannot be traced into
    // a loop by the cleanup: the repair says what it left.
    TriangleMesh pinched = AsImported([&] {
        TriangleMesh m = sphere;
        // Three triangles in a row removed; by the comment above, the border they leave touches
        // itself at one corner.
        m.indices.erase(m.indices.begin() + 3 * 2000, m.indices.begin() + 3 * 2003);
        return m;
    }());
    const RepairReport p = RepairMesh(pinched, {});
    EXPECT_EQ(EdgeStatistics(pinched).openBoundaryEdges, p.openAfter);
    EXPECT_GT(p.openAfter, 0u);
    EXPECT_GT(p.holesLeftOpen, 0u);
    EXPECT_FALSE(p.changed);
    EXPECT_EQ(FormatRepairSummary(p),
              "Repair: nothing was changed; the part still has 7 open edges and 0 non-manifold edges.\n");

    for (auto& [name, damaged] : parts) {
        // Each damaged part is read as from an STL file before it is repaired.
        TriangleMesh part = AsImported(damaged);
        const RepairReport r = RepairMesh(part, {});
        const EdgeCounts edges = EdgeStatistics(part);
        EXPECT_TRUE(r.changed) << name;
        // The report's open-edge count must agree with a fresh count of the repaired part.
        EXPECT_EQ(edges.openBoundaryEdges, r.openAfter) << name;
        EXPECT_EQ(edges.nonManifoldEdges, 0u) << name << "\n" << FormatRepairSummary(r);
        EXPECT_EQ(edges.openBoundaryEdges, 0u) << name << "\n" << FormatRepairSummary(r);
        EXPECT_TRUE(IsClosedOrientedManifold(part)) << name;
        EXPECT_GT(part.SignedVolume(), 0.0f) << name;
    }
}

// The summary's counts take the number of what they count: one open edge,
// none or many open edges, a large count with its thousands mark.
TEST(RepairSummary, CountsTakeTheNumberOfTheirNoun) {
    RepairReport r;
    // A default report marks no change, so the summary reduces to what is left; one edge is
    // singular.
    r.openAfter = 1;
    r.nonManifoldAfter = 2;
    EXPECT_EQ(FormatRepairSummary(r),
              "Repair: nothing was changed; the part still has 1 open edge and 2 non-manifold edges.\n");
    r.openAfter = 1500;
    r.nonManifoldAfter = 1;
    EXPECT_EQ(FormatRepairSummary(r),
              "Repair: nothing was changed; the part still has 1,500 open edges and 1 non-manifold edge.\n");
    r.openAfter = 0;
    EXPECT_EQ(FormatRepairSummary(r),
              "Repair: nothing was changed; the part still has 0 open edges and 1 non-manifold edge.\n");

    // A repair refused because the part would come out inside out still reports what it would have
    // removed.
    r.refusedInsideOut = true;
    r.bodiesRemoved = 1;
    EXPECT_NE(FormatRepairSummary(r).find(" It would have removed 1 body as too small to print."), std::string::npos)
        << FormatRepairSummary(r);
    r.bodiesRemoved = 2;
    EXPECT_NE(FormatRepairSummary(r).find(" It would have removed 2 bodies as too small to print."), std::string::npos);

    RepairReport empty;
    // A refused empty result: the summary names the single triangle, or all of them with a
    // thousands mark.
    empty.refusedAsEmpty = true;
    empty.trianglesBefore = 1;
    EXPECT_EQ(FormatRepairSummary(empty),
              "Repair: refused; it would have removed its one triangle, so the part is as it was.\n");
    empty.trianglesBefore = 1234;
    EXPECT_EQ(FormatRepairSummary(empty),
              "Repair: refused; it would have removed all 1,234 triangles, so the part is as it was.\n");
}
