// Repair never leaves less than it found: parts whose triangles do not meet,
// parts wound partly the wrong way, open and nearly closed, measured by their
// volumes and sides before and after, and by what Validate and Repair say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/MeshHygiene.h"
#include "relief/repair/ExportCleanup.h"
#include "relief/repair/Repair.h"
#include "relief/validation/ValidateMesh.h"
#include "testing/Shapes.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::AddLooseTriangle;
using ridgeforge::test::AppendMesh;
using ridgeforge::test::MakeGridBox;

namespace {

constexpr ValidationOptions kCheck{0.001f, false, false, 40000000};

void TurnOver(TriangleMesh& m, std::size_t t) { std::swap(m.indices[3 * t + 1], m.indices[3 * t + 2]); }

// Every triangle with corners of its own, each moved `share` of the way
// towards its triangle's centre: a soup of triangles that nearly meet.
TriangleMesh ShrunkSoup(const TriangleMesh& welded, float share) {
    TriangleMesh m;
    for (std::size_t t = 0; t < welded.TriangleCount(); ++t) {
        Vec3f corner[3];
        for (std::size_t k = 0; k < 3; ++k) corner[k] = welded.vertices[welded.indices[3 * t + k]].position;
        const Vec3f centre = (corner[0] + corner[1] + corner[2]) / 3.0f;
        for (const Vec3f& p : corner) {
            m.indices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.push_back({centre + (p - centre) * (1.0f - share), {}});
        }
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

// The mesh without the listed triangles (ascending).
TriangleMesh Without(TriangleMesh m, const std::vector<std::size_t>& gone) {
    std::vector<std::uint32_t> kept;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        if (std::find(gone.begin(), gone.end(), t) != gone.end()) continue;
        kept.insert(kept.end(), m.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t),
                    m.indices.begin() + 3 * static_cast<std::ptrdiff_t>(t) + 3);
    }
    m.indices = std::move(kept);
    RemoveUnusedVertices(m);
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

double Volume(const TriangleMesh& m) {
    double sum = 0.0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const Vec3d a = ToDouble(m.vertices[m.indices[3 * t]].position);
        const Vec3d b = ToDouble(m.vertices[m.indices[3 * t + 1]].position);
        const Vec3d c = ToDouble(m.vertices[m.indices[3 * t + 2]].position);
        sum += Dot(a, Cross(b, c));
    }
    return sum / 6.0;
}

bool Has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Validate's choice applied by hand: the part turned the way Validate says.
TriangleMesh TurnedAsValidateSays(TriangleMesh m) {
    for (const std::uint32_t t : ValidateMesh(m, kCheck).reversedTriangles) TurnOver(m, t);
    return m;
}

}  // namespace

TEST(RepairLosesNothing, TrianglesThatNearlyMeetAreLeftAsTheyAreNotClosedOnTheirOwnReverse) {
    // The 30 mm box of 6,348 triangles (a 23 x 23 grid of split squares a
    // face), each triangle shrunk 0.05 % towards its centre. Every triangle of
    // a face lies 15 mm from the middle, so the shrunk soup bounds
    // 27,000 x 0.9995^2 = 26,973.007 cubic mm.
    TriangleMesh soup = ShrunkSoup(MakeGridBox({-15, -15, -15}, {15, 15, 15}, 23), 0.0005f);
    ASSERT_EQ(soup.TriangleCount(), 6348u);
    EXPECT_NEAR(Volume(soup), 26973.007, 0.05);
    const ValidationReport before = ValidateMesh(soup, kCheck);
    EXPECT_TRUE(Has(before.problems, "6,348 bodies enclose no volume."));
    EXPECT_TRUE(Has(before.problems, "19,044 edges are open: the mesh is not a closed solid."));
    EXPECT_FALSE(before.insideOut);
    EXPECT_TRUE(before.reversedTriangles.empty());

    const RepairReport repair = RepairMesh(soup, {});
    EXPECT_FALSE(repair.changed);
    EXPECT_EQ(repair.loneTriangles, 6348u);
    EXPECT_EQ(soup.TriangleCount(), 6348u);
    EXPECT_NEAR(Volume(soup), 26973.007, 0.05);
    EXPECT_EQ(FormatRepairSummary(repair),
              "Repair: nothing was changed; the part still has 19044 open edges and 0 non-manifold edges. 6,348 "
              "triangles share no edge with any other: their corners are too far apart to weld, and closing one "
              "would only lay it on its own reverse.\n");
    EXPECT_EQ(ValidateMesh(soup, kCheck).problems, before.problems);

    // A single triangle, as a file of one facet holds it, 3.74 mm across:
    // small enough that its border passes for a hole to fill.
    TriangleMesh single;
    AddLooseTriangle(single, {0, 0, 0}, {3, 0, 0}, {0, 2, 1});
    single.RecomputeBounds();
    EXPECT_TRUE(Has(ValidateMesh(single, kCheck).problems, "1 bodies enclose no volume."));
    const RepairReport lone = RepairMesh(single, {});
    EXPECT_FALSE(lone.changed);
    EXPECT_EQ(single.TriangleCount(), 1u);
    EXPECT_EQ(FormatRepairSummary(lone),
              "Repair: nothing was changed; the part still has 3 open edges and 0 non-manifold edges. 1 triangle "
              "shares no edge with any other: its corners are too far from the others to weld, and closing it "
              "would only lay it on its own reverse.\n");

    // Beside a loose triangle, a 4 mm box short of one triangle (a hole
    // 1.41 mm across in a piece of 96 mm^2) is still closed: only the fill
    // that would be a piece's own reverse is held back.
    TriangleMesh both = Without(MakeGridBox({0, 0, 0}, {4, 4, 4}, 4), {5});
    AddLooseTriangle(both, {10, 0, 0}, {11, 0, 0}, {10, 1, 0});
    both.RecomputeBounds();
    const ExportCleanupReport cleanup = CleanupForExport(both, 1e-6f, ExportCleanupOptions{});
    EXPECT_EQ(cleanup.holesFilled, 1u);
    EXPECT_EQ(cleanup.fillTriangles, 1u);
    EXPECT_EQ(cleanup.sheetsLeftOpen, 1u);
    EXPECT_EQ(both.TriangleCount(), 193u);
    EXPECT_TRUE(EndsWith(FormatExportCleanupReport(cleanup),
                         "; left 1 loose sheet(s) open (each is all of its piece; closing one would lay it on its "
                         "own reverse)"));
}

TEST(RepairLosesNothing, BoxesTurnedOverInPartFaceOutWithAndWithoutAHole) {
    // The 20 mm box of 192 triangles round the origin: every triangle has
    // 12.5 mm^2 on a face 10 mm out, so it adds 12.5 x 10 / 3 = 125 / 3 cubic
    // mm facing out and takes as much away turned over.
    constexpr double kEach = 125.0 / 3.0;
    // 10, 40, 60 and 90 % of 192; triangle 0 is always among the turned.
    for (const std::size_t turned : {19u, 77u, 115u, 173u}) {
        for (const bool hole : {false, true}) {
            SCOPED_TRACE(std::to_string(turned) + (hole ? " turned, one triangle gone" : " turned, closed"));
            TriangleMesh box = MakeGridBox({-10, -10, -10}, {10, 10, 10}, 4);
            std::vector<std::size_t> kept;
            for (std::size_t t = 0; t < 192; ++t) {
                if ((37 * t) % 192 < turned)
                    TurnOver(box, t);
                else
                    kept.push_back(t);
            }
            if (hole) box = Without(box, {kept.front()});
            const double n = hole ? 191.0 : 192.0;
            const auto count = static_cast<double>(turned);
            EXPECT_NEAR(Volume(box), (n - 2.0 * count) * kEach, 1e-3);

            const ValidationReport before = ValidateMesh(box, kCheck);
            EXPECT_EQ(before.reversedTriangles.size(), turned);
            EXPECT_TRUE(Has(before.problems, std::to_string(turned) + " triangles are wound the wrong way round."));
            EXPECT_EQ(Has(before.problems, "3 edges are open: the mesh is not a closed solid."), hole);
            // Turning what Validate names gives the part facing out.
            EXPECT_NEAR(Volume(TurnedAsValidateSays(box)), n * kEach, 1e-3);

            const RepairReport repair = RepairMesh(box, {});
            EXPECT_TRUE(repair.changed);
            EXPECT_NE(repair.detail.find("  Triangles reoriented: " + std::to_string(turned) + "\n"), std::string::npos)
                << repair.detail;
            // The hole is a 5 x 5 mm triangle, 7.07 mm across: too large to close.
            EXPECT_EQ(box.TriangleCount(), hole ? 191u : 192u);
            EXPECT_NEAR(Volume(box), n * kEach, 1e-3);
            EXPECT_TRUE(EndsWith(FormatRepairSummary(repair), hole ? "; open edges 3 to 3; non-manifold edges 0 to "
                                                                     "0; bodies 1 to 1\n"
                                                                   : "; open edges 0 to 0; non-manifold edges 0 to "
                                                                     "0; bodies 1 to 1\n"));
            const ValidationReport after = ValidateMesh(box, kCheck);
            EXPECT_TRUE(after.reversedTriangles.empty());
            EXPECT_FALSE(after.insideOut);
            EXPECT_EQ(after.problems, hole ? std::vector<std::string>{"3 edges are open: the mesh is not a closed "
                                                                      "solid."}
                                           : std::vector<std::string>{});
        }
    }
}

TEST(RepairLosesNothing, ANearlyClosedSheetFacesItsVolumeAnOpenOneItsMajority) {
    // A 2 x 3 x 4 mm box wound inwards throughout, short of one triangle. Its
    // faces: 2 x 3 (z), 2 x 4 (y), 3 x 4 (x); 52 mm^2 in all. With a triangle
    // of 3 mm^2 gone (under a tenth), the capped gap leaves a volume of -24,
    // so all 11 triangles are to be turned; with one of 6 mm^2 gone (over a
    // tenth), the sheet is open and keeps the winding all 11 agree on.
    TriangleMesh inside = ridgeforge::test::MakeBox({0, 0, 0}, {2, 3, 4});
    for (std::size_t t = 0; t < 12; ++t) TurnOver(inside, t);
    EXPECT_EQ(ValidateMesh(Without(inside, {0}), kCheck).reversedTriangles.size(), 11u);
    EXPECT_TRUE(ValidateMesh(Without(inside, {11}), kCheck).reversedTriangles.empty());
    // Far from the origin the decision is the same: the caps make it so.
    for (Vertex& v : inside.vertices) v.position = v.position + Vec3f{5000, -7000, 300};
    EXPECT_EQ(ValidateMesh(Without(inside, {0}), kCheck).reversedTriangles.size(), 11u);
    // An open sheet wound mostly one way (2 of 8 turned, the first among
    // them): the 6 are kept, the 2 are named, wherever the walk starts.
    TriangleMesh plate = ridgeforge::test::MakeGridPlate(10, 2);
    TurnOver(plate, 0);
    TurnOver(plate, 5);
    EXPECT_EQ(ValidateMesh(plate, kCheck).reversedTriangles, (std::vector<std::uint32_t>{0, 5}));
    const RepairReport repair = RepairMesh(plate, {});
    EXPECT_NE(repair.detail.find("  Triangles reoriented: 2\n"), std::string::npos) << repair.detail;
    for (std::size_t t = 0; t < plate.TriangleCount(); ++t) EXPECT_GT(plate.FaceNormal(t).z, 0.0f) << t;
}

TEST(RepairLosesNothing, ABedLikePlateWithMixedWindingAndSmallHolesIsClosedRightWayOut) {
    // A plate 36 x 24 x 2 mm round the origin, each face a 9 x 9 grid (972
    // triangles, 162 a face). Every sixth triangle is turned over, the first
    // among them: 27 of each face. Two top triangles, not turned, are gone
    // (6 open edges); each spans 4 x 2.667 / 2 = 5.333 mm^2 at 1 mm up.
    TriangleMesh plate = MakeGridBox({-18, -12, -1}, {18, 12, 1}, 9);
    ASSERT_EQ(plate.TriangleCount(), 972u);
    for (std::size_t t = 0; t < 972; t += 6) TurnOver(plate, t);
    plate = Without(plate, {850, 931});
    // Whole: 36 x 24 x 2 = 1,728; each face gives (162 - 2 x 27) / 162 of its
    // share; the holes take 2 x 5.333 / 3 away.
    const double hole = 2.0 * (4.0 * 24.0 / 9.0 / 2.0) / 3.0;
    EXPECT_NEAR(Volume(plate), 1728.0 * 108.0 / 162.0 - hole, 1e-3);

    const ValidationReport before = ValidateMesh(plate, kCheck);
    EXPECT_EQ(before.reversedTriangles.size(), 162u);
    EXPECT_TRUE(Has(before.problems, "162 triangles are wound the wrong way round."));
    EXPECT_TRUE(Has(before.problems, "6 edges are open: the mesh is not a closed solid."));
    EXPECT_NEAR(Volume(TurnedAsValidateSays(plate)), 1728.0 - hole, 1e-3);

    const RepairReport repair = RepairMesh(plate, {});
    EXPECT_TRUE(repair.changed);
    EXPECT_EQ(repair.holesFilled, 2u);
    EXPECT_EQ(plate.TriangleCount(), 972u);
    EXPECT_NEAR(Volume(plate), 1728.0, 1e-3);
    EXPECT_TRUE(EndsWith(FormatRepairSummary(repair),
                         "  triangles 970 to 972; open edges 6 to 0; non-manifold edges 0 to 0; bodies 1 to 1\n"));
    const ValidationReport after = ValidateMesh(plate, kCheck);
    EXPECT_TRUE(after.problems.empty());
    EXPECT_FALSE(after.insideOut);
    EXPECT_GT(after.signedVolume, 0.0f);
}

TEST(RepairLosesNothing, AClosedResultInsideOutWhereThePartWasNotIsRefused) {
    // A 3 mm cube without its top: an open cup of 10 triangles, 4 open edges.
    // Its top (4.24 mm across) is small enough to fill, and a cup open by a
    // fifth of its area keeps the winding it has.
    const TriangleMesh cup = Without(MakeGridBox({0, 0, 0}, {3, 3, 3}, 1), {10, 11});
    TriangleMesh outward = cup;
    const RepairReport closed = RepairMesh(outward, {});
    EXPECT_TRUE(closed.changed);
    EXPECT_EQ(outward.TriangleCount(), 12u);
    EXPECT_NEAR(Volume(outward), 27.0, 1e-4);

    // Wound inwards throughout, the fill would close it inside out: -27.
    TriangleMesh inward = cup;
    for (std::size_t t = 0; t < inward.TriangleCount(); ++t) TurnOver(inward, t);
    const TriangleMesh asFound = inward;
    const RepairReport refused = RepairMesh(inward, {});
    EXPECT_FALSE(refused.changed);
    EXPECT_TRUE(refused.refusedInsideOut);
    EXPECT_FALSE(refused.refusedLosingVolume);
    EXPECT_NEAR(refused.volumeAfter, -27.0, 1e-4);
    EXPECT_EQ(inward.indices, asFound.indices);
    EXPECT_EQ(FormatRepairSummary(refused),
              "Repair: refused; the result would have been inside out, enclosing -27 cubic mm where the part "
              "encloses 0, so the part is as it was; it still has 4 open edges and 0 non-manifold edges.\n");

    // A closed inside-out part is no loss to turn: Repair turns it.
    TriangleMesh box = MakeGridBox({0, 0, 0}, {3, 3, 3}, 1);
    for (std::size_t t = 0; t < box.TriangleCount(); ++t) TurnOver(box, t);
    EXPECT_TRUE(ValidateMesh(box, kCheck).insideOut);
    EXPECT_TRUE(RepairMesh(box, {}).changed);
    EXPECT_NEAR(Volume(box), 27.0, 1e-4);
}
