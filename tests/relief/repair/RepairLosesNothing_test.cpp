// Repair never leaves less than it found: parts whose triangles do not meet,
// parts wound partly the wrong way, open and nearly closed, measured by their
// volumes and sides before and after, and by what Validate and Repair say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/FloatSpacing.h"
#include "mesh/MeshHygiene.h"
#include "mesh/TestShapes.h"
#include "mesh/Weld.h"
#include "mesh/MeshMeasures.h"
#include "relief/repair/ExportCleanup.h"
#include "relief/repair/Repair.h"
#include "relief/validation/SheetOrientation.h"
#include "relief/validation/ValidateMesh.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "text/Format.h"

using namespace ridgeforge::mesh;
using ridgeforge::FormatCount;
using ridgeforge::FormatCountOf;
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
              "Repair: nothing was changed; the part still has 19,044 open edges and 0 non-manifold edges. 6,348 "
              "triangles share no edge with any other: their corners are too far apart to weld, and closing one "
              "would only lay it on its own reverse.\n");
    EXPECT_EQ(ValidateMesh(soup, kCheck).problems, before.problems);

    // A single triangle, as a file of one facet holds it, 3.74 mm across:
    // small enough that its border passes for a hole to fill.
    TriangleMesh single;
    AddLooseTriangle(single, {0, 0, 0}, {3, 0, 0}, {0, 2, 1});
    single.RecomputeBounds();
    EXPECT_TRUE(Has(ValidateMesh(single, kCheck).problems, "1 body encloses no volume."));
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
                         "; left 1 loose sheet open (it is all of its piece; closing it would lay it on its "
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

namespace {

// The shell turned over: wound inwards, as a cavity's wall is written.
TriangleMesh Inward(TriangleMesh m) {
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) TurnOver(m, t);
    return m;
}

TriangleMesh Joined(const std::vector<TriangleMesh>& shells) {
    TriangleMesh m;
    for (const TriangleMesh& shell : shells) AppendMesh(m, shell);
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

}  // namespace

TEST(RepairLosesNothing, AHollowPartIsSoundAndACavityTurnedOutIsTurnedIn) {
    // The 30 x 20 x 15 mm box (9,000 cubic mm), each shell a 3 x 3 grid a
    // face: 108 triangles. Walls of 2 mm leave a cavity of 26 x 16 x 11 =
    // 4,576; walls of 0.1 mm one of 29.8 x 19.8 x 14.8 = 8,732.592. Two
    // cavities of 11 x 16 x 11 = 1,936 each side by side; and a 10 x 4 x 5
    // island (200) standing free in the 2 mm cavity, wound out like the box.
    const TriangleMesh outer = MakeGridBox({0, 0, 0}, {30, 20, 15}, 3);
    const TriangleMesh thick = MakeGridBox({2, 2, 2}, {28, 18, 13}, 3);
    const TriangleMesh thin = MakeGridBox({0.1f, 0.1f, 0.1f}, {29.9f, 19.9f, 14.9f}, 3);
    const TriangleMesh left = MakeGridBox({2, 2, 2}, {13, 18, 13}, 3);
    const TriangleMesh right = MakeGridBox({17, 2, 2}, {28, 18, 13}, 3);
    const TriangleMesh island = MakeGridBox({10, 8, 5}, {20, 12, 10}, 3);
    const struct {
        const char* name;
        TriangleMesh part;
        double volume;
    } sound[] = {
        {"2 mm walls", Joined({outer, Inward(thick)}), 9000.0 - 4576.0},
        {"0.1 mm walls", Joined({outer, Inward(thin)}), 9000.0 - 8732.592},
        {"two cavities", Joined({outer, Inward(left), Inward(right)}), 9000.0 - 2.0 * 1936.0},
        {"an island in the cavity", Joined({outer, Inward(thick), island}), 9000.0 - 4576.0 + 200.0},
        // Listed inside first: which shell encloses which does not follow the order.
        {"the cavity first", Joined({Inward(thin), outer}), 9000.0 - 8732.592},
    };
    for (const auto& c : sound) {
        SCOPED_TRACE(c.name);
        TriangleMesh part = c.part;
        // 0.1 and 29.9 as floats are a few parts in 1e8 off: 0.01 of slack.
        EXPECT_NEAR(Volume(part), c.volume, 0.01);
        const ValidationReport before = ValidateMesh(part, kCheck);
        EXPECT_TRUE(before.reversedTriangles.empty());
        EXPECT_TRUE(before.problems.empty()) << before.problems.front();
        EXPECT_FALSE(before.insideOut);
        const RepairReport repair = RepairMesh(part, {});
        EXPECT_FALSE(repair.changed);
        EXPECT_EQ(FormatRepairSummary(repair), "Repair: nothing needed changing.\n");
        EXPECT_EQ(part.indices, c.part.indices);
        EXPECT_NEAR(repair.volumeBefore, c.volume, 0.01);
    }

    // The cavity wound out as the box is: its 108 triangles face the wrong
    // way, and the part as stored holds 9,000 + 4,576 (or + 8,732.592).
    const struct {
        const char* name;
        TriangleMesh part;
        double stored, volume;
    } turned[] = {
        {"2 mm walls", Joined({outer, thick}), 9000.0 + 4576.0, 9000.0 - 4576.0},
        {"0.1 mm walls", Joined({outer, thin}), 9000.0 + 8732.592, 9000.0 - 8732.592},
        {"the cavity first", Joined({thin, outer}), 9000.0 + 8732.592, 9000.0 - 8732.592},
    };
    for (const auto& c : turned) {
        SCOPED_TRACE(c.name);
        TriangleMesh part = c.part;
        EXPECT_NEAR(Volume(part), c.stored, 0.01);
        const ValidationReport before = ValidateMesh(part, kCheck);
        EXPECT_EQ(before.reversedTriangles.size(), 108u);
        EXPECT_TRUE(Has(before.problems, "108 triangles are wound the wrong way round."));
        EXPECT_NEAR(Volume(TurnedAsValidateSays(part)), c.volume, 0.01);
        const RepairReport repair = RepairMesh(part, {});
        EXPECT_TRUE(repair.changed);
        EXPECT_EQ(FormatRepairSummary(repair),
                  "Repair:\n  Triangles reoriented: 108\n  triangles 216 to 216; open edges 0 to 0; non-manifold "
                  "edges 0 to 0; bodies 2 to 2\n");
        EXPECT_NEAR(Volume(part), c.volume, 0.01);
        const ValidationReport after = ValidateMesh(part, kCheck);
        EXPECT_TRUE(after.reversedTriangles.empty());
        EXPECT_TRUE(after.problems.empty());
    }
}

TEST(RepairLosesNothing, HollowSpheresKeepTheirCavities) {
    // The test sphere's volume grows with the cube of its radius: a shell of
    // radius r holds k r^3, k that of the sphere of radius 1.
    const double k = Volume(MakeTestSphere(1.0f));
    EXPECT_NEAR(k, 4.18, 0.01);  // under 4 pi / 3 = 4.1888: the facets cut inside
    for (const float inner : {12.0f, 19.9f}) {
        SCOPED_TRACE(inner);
        const double hollow = k * (8000.0 - std::pow(static_cast<double>(inner), 3.0));
        TriangleMesh part = Joined({MakeTestSphere(20.0f), Inward(MakeTestSphere(inner))});
        const TriangleMesh asFound = part;
        const ValidationReport before = ValidateMesh(part, kCheck);
        EXPECT_TRUE(before.reversedTriangles.empty());
        EXPECT_TRUE(before.problems.empty());
        EXPECT_EQ(before.componentCount, 2u);
        EXPECT_NEAR(before.signedVolume, hollow, 1e-3 * hollow);
        EXPECT_FALSE(RepairMesh(part, {}).changed);
        EXPECT_EQ(part.indices, asFound.indices);

        // The cavity wound outwards: Repair turns its 9,024 triangles in.
        TriangleMesh wrong = Joined({MakeTestSphere(20.0f), MakeTestSphere(inner)});
        EXPECT_EQ(ValidateMesh(wrong, kCheck).reversedTriangles.size(), 9024u);
        const RepairReport repair = RepairMesh(wrong, {});
        EXPECT_TRUE(repair.changed);
        EXPECT_NE(repair.detail.find("  Triangles reoriented: 9,024\n"), std::string::npos) << repair.detail;
        EXPECT_NEAR(Volume(wrong), hollow, 1e-3 * hollow);
        EXPECT_TRUE(ValidateMesh(wrong, kCheck).reversedTriangles.empty());
    }
}

namespace {

// A flat square sheet of two triangles facing +z, `side` mm from (x, y, 0).
TriangleMesh Square(float x, float y, float side) {
    TriangleMesh m = ridgeforge::test::MakeGridPlate(side, 1);
    for (Vertex& v : m.vertices) v.position = v.position + Vec3f{x, y, 0};
    return m;
}

double Area(const TriangleMesh& m) {
    double sum = 0.0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const Vec3d a = ToDouble(m.vertices[m.indices[3 * t]].position);
        const Vec3d b = ToDouble(m.vertices[m.indices[3 * t + 1]].position);
        const Vec3d c = ToDouble(m.vertices[m.indices[3 * t + 2]].position);
        sum += 0.5 * Length(Cross(b - a, c - a));
    }
    return sum;
}

// A `size` x `size` x 1 mm plate of n x n cells a face whose top stays
// welded while every other triangle is pulled 1 % towards its own centre:
// a plate whose bottom and sides came apart into loose triangles.
TriangleMesh PulledApartPlate(float size, std::uint32_t n) {
    const TriangleMesh plate = MakeGridBox({0, 0, 0}, {size, size, 1}, n);
    const std::size_t top = 5 * 2 * std::size_t{n} * n;  // the top face's cells come last
    TriangleMesh m;
    m.vertices = plate.vertices;
    m.indices.assign(plate.indices.begin() + 3 * static_cast<std::ptrdiff_t>(top), plate.indices.end());
    AppendMesh(m, ShrunkSoup(Without(plate,
                                     [&] {
                                         std::vector<std::size_t> gone;
                                         for (std::size_t t = top; t < plate.TriangleCount(); ++t) gone.push_back(t);
                                         return gone;
                                     }()),
                             0.01f));
    RemoveUnusedVertices(m);
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

}  // namespace

TEST(RepairLosesNothing, OpenSheetsOfAnyRealSizeStayBesideThePartAndOnlyACrumbGoes) {
    // The 20 mm test sphere (9,024 triangles) with open squares of 100, 10
    // and 3 mm beside it and one of 0.2 mm: each square is 2 triangles (under
    // 1 % of the sphere's) and encloses nothing; only the 0.2 mm one is a
    // crumb. Open edges: 4 a square.
    const double sphere = Area(MakeTestSphere(20.0f));
    TriangleMesh part = Joined(
        {MakeTestSphere(20.0f), Square(30, -50, 100), Square(140, 0, 10), Square(160, 0, 3), Square(170, 0, 0.2f)});
    EXPECT_NEAR(Area(part), sphere + 10000.0 + 100.0 + 9.0 + 0.04, 1e-3);
    const RepairReport repair = RepairMesh(part, {});
    EXPECT_TRUE(repair.changed);
    EXPECT_EQ(repair.bodiesRemoved, 1u);
    EXPECT_EQ(part.TriangleCount(), 9030u);
    EXPECT_NEAR(Area(part), sphere + 10109.0, 1e-3);
    EXPECT_TRUE(EndsWith(FormatRepairSummary(repair),
                         "  triangles 9032 to 9030; open edges 16 to 12; non-manifold edges 0 to 0; bodies 5 to 4\n"))
        << FormatRepairSummary(repair);

    // A plate whose bottom and sides came apart: at 10 mm cells every loose
    // triangle is 10 mm long or more and stays; at 20 cells a face of a 20 x
    // 20 x 1 plate they are crumbs (1.4 mm at most), and taking its 800 + 4 x
    // 800 would leave the top alone, 400 of the plate's 880 square mm (with
    // 1 % of the loose ones' size gone: 400 + 480 x 0.99^2 = 870.448), so
    // the part is left as it was. It would also enclose nothing where the
    // plate as stored bounds, about its middle, each face's area times its
    // distance over 3: 400 x 0.5 / 3 on top, 0.9801 of that below, and
    // 0.9801 x 20 x 10 / 3 each side: 393.37. Open edges: 80 round the top,
    // 3 a loose one.
    TriangleMesh coarse = PulledApartPlate(100.0f, 10);
    const TriangleMesh coarseFound = coarse;
    const double coarseArea = 10000.0 + (10000.0 + 400.0) * 0.99 * 0.99;
    EXPECT_NEAR(Area(coarse), coarseArea, 1e-2);
    RepairMesh(coarse, {});
    EXPECT_NEAR(Area(coarse), coarseArea, 1e-2);
    EXPECT_EQ(coarse.TriangleCount(), coarseFound.TriangleCount());

    TriangleMesh fine = PulledApartPlate(20.0f, 20);
    const TriangleMesh fineFound = fine;
    EXPECT_NEAR(Area(fine), 870.448, 1e-3);
    const RepairReport refused = RepairMesh(fine, {});
    EXPECT_FALSE(refused.changed);
    EXPECT_EQ(fine.indices, fineFound.indices);
    EXPECT_EQ(FormatRepairSummary(refused),
              "Repair: refused; the result would have enclosed only 0 cubic mm where the part encloses 393 and kept "
              "only 400 of the part's 870 square mm of surface, so the part is as it was; it still has 12,080 open "
              "edges and 0 non-manifold edges. It would have removed "
              "4,000 bodies as too small to print. 4,000 triangles share no edge with any other: their corners are "
              "too far apart to weld, and closing one would only lay it on its own reverse.\n");
}

TEST(RepairLosesNothing, FarFromTheOriginRepairDecidesAsNearIt) {
    // A closed box 100 x 100 x 0.5 mm (5,000 cubic mm) at x = y = 5,000 m,
    // where a float holds positions 0.5 mm apart and the automatic weld
    // reaches 0.875 mm: nothing in it needs mending.
    TriangleMesh thin = ridgeforge::test::MakeBox({5e6f, 5e6f, 0}, {5e6f + 100, 5e6f + 100, 0.5f});
    const TriangleMesh thinFound = thin;
    EXPECT_TRUE(ValidateMesh(thin, kCheck).problems.empty());
    const RepairReport kept = RepairMesh(thin, {});
    EXPECT_FALSE(kept.changed);
    EXPECT_EQ(FormatRepairSummary(kept), "Repair: nothing needed changing.\n");
    EXPECT_EQ(thin.indices, thinFound.indices);
    EXPECT_NEAR(Volume(thin), 5000.0, 1e-6);

    // A 3 mm cube short of one triangle (4.5 mm^2) or of its whole face (two)
    // on the side facing the origin, at the origin and 5 m out along every
    // axis: closed again, 27 cubic mm, with the same counts.
    for (const std::vector<std::size_t>& gone : {std::vector<std::size_t>{0}, std::vector<std::size_t>{0, 1}}) {
        for (const float at : {0.0f, 5000.0f}) {
            SCOPED_TRACE(std::to_string(gone.size()) + " gone at " + std::to_string(at));
            TriangleMesh cube = Without(MakeGridBox({at, at, at}, {at + 3, at + 3, at + 3}, 1), gone);
            const RepairReport repair = RepairMesh(cube, {});
            EXPECT_TRUE(repair.changed);
            EXPECT_EQ(cube.TriangleCount(), 12u);
            EXPECT_NEAR(Volume(cube), 27.0, 1e-3);
            EXPECT_TRUE(EndsWith(FormatRepairSummary(repair), "  triangles " + std::to_string(12 - gone.size()) +
                                                                  " to 12; open edges " +
                                                                  std::to_string(gone.size() + 2) +
                                                                  " to 0; non-manifold edges 0 to 0; bodies 1 to 1\n"))
                << FormatRepairSummary(repair);
        }
    }
}

TEST(RepairLosesNothing, AnOpenSheetWoundAsManyWaysAsTheOtherKeepsItsFirstTrianglesSide) {
    // A 10 mm square of two triangles, the second turned over, and the same
    // with the first turned over: each comes out facing as its first did.
    for (const bool firstUp : {true, false}) {
        SCOPED_TRACE(firstUp ? "first faces +z" : "first faces -z");
        TriangleMesh square = Square(0, 0, 10);
        TurnOver(square, firstUp ? 1 : 0);
        EXPECT_EQ(ValidateMesh(square, kCheck).reversedTriangles, (std::vector<std::uint32_t>{1}));
        const RepairReport repair = RepairMesh(square, {});
        EXPECT_TRUE(repair.changed);
        ASSERT_EQ(square.TriangleCount(), 2u);
        for (std::size_t t = 0; t < 2; ++t) EXPECT_EQ(square.FaceNormal(t).z > 0.0f, firstUp) << t;
    }
}

// Two 20 mm cubes sharing one edge, near the origin, 1 km and 5 km out along
// every axis: Repair gives each its own corners of that edge, as near the
// origin. Each split corner moves 0.002 mm, or one float step per
// coordinate far out (sqrt(3) x 0.0625 and 0.5 mm at most); moving a cube's
// corner by d changes its volume by at most 231 d and the area of the six
// triangles at it (sides at most 28.3 mm across) by at most 85 d. Ten
// times the far weld (8.75 mm 5 km out) cut 500 of the 4,800 square mm away
// and the repair was refused.
TEST(RepairLosesNothing, CubesSharingAnEdgeFarOutAreSplitAsNearTheOrigin) {
    for (const float at : {0.0f, 1e6f, 5e6f}) {
        SCOPED_TRACE(at);
        TriangleMesh m = ridgeforge::test::MakeBox({at, at, at}, {at + 20, at + 20, at + 20});
        AppendMesh(m, ridgeforge::test::MakeBox({at + 20, at + 20, at}, {at + 40, at + 40, at + 20}));
        WeldExactVertices(m);
        m.RecomputeBounds();
        const RepairReport repair = RepairMesh(m, {});
        EXPECT_TRUE(repair.changed);
        EXPECT_TRUE(EndsWith(FormatRepairSummary(repair),
                             "  triangles 24 to 24; open edges 0 to 0; non-manifold edges 1 to 0; bodies 1 to 2\n"))
            << FormatRepairSummary(repair);
        const EdgeCounts edges = EdgeStatistics(m);
        EXPECT_EQ(edges.nonManifoldEdges, 0u);
        EXPECT_EQ(edges.openBoundaryEdges, 0u);
        const double reach = std::max(0.002, std::sqrt(3.0) * FloatSpacing(at));
        const double volume = MeshVolume(m);
        EXPECT_LE(volume, 16000.0);
        EXPECT_GE(volume, 16000.0 - 2.0 * 231.0 * reach);
        EXPECT_NEAR(Area(m), 4800.0, 2.0 * 85.0 * reach);
    }
}

namespace {

// Triangle t's corners started from corner `from`: the same winding.
TriangleMesh Rotated(TriangleMesh m, std::size_t from) {
    for (std::size_t t = 0; t < m.TriangleCount(); ++t)
        std::rotate(m.indices.begin() + 3 * t, m.indices.begin() + 3 * t + from, m.indices.begin() + 3 * t + 3);
    return m;
}

TriangleMesh BackToFront(TriangleMesh m) {
    const std::vector<std::uint32_t> indices = m.indices;
    const std::size_t n = m.TriangleCount();
    for (std::size_t t = 0; t < n; ++t) std::copy_n(indices.begin() + 3 * (n - 1 - t), 3, m.indices.begin() + 3 * t);
    return m;
}

// The copies' triangles taken in turn: the first of each, the second of each...
TriangleMesh Interleaved(const std::vector<TriangleMesh>& copies) {
    TriangleMesh m;
    for (const TriangleMesh& c : copies) m.vertices.insert(m.vertices.end(), c.vertices.begin(), c.vertices.end());
    for (std::size_t t = 0; t < copies[0].TriangleCount(); ++t) {
        std::uint32_t base = 0;
        for (const TriangleMesh& c : copies) {
            for (std::size_t k = 0; k < 3; ++k) m.indices.push_back(base + c.indices[3 * t + k]);
            base += static_cast<std::uint32_t>(c.vertices.size());
        }
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

// Corners at one position made one vertex, as the import leaves a file.
TriangleMesh Welded(TriangleMesh m) {
    WeldExactVertices(m);
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

bool Mentions(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&part](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace

TEST(RepairLosesNothing, ABodyWrittenOverItselfLosesItsCopiesAndKeepsItsVolume) {
    // The 20 mm test sphere: 9,024 triangles on 13,536 edges. Written twice
    // or three times on the same corners, every edge is used four or six
    // times; the part is still the one sphere.
    const TriangleMesh sphere = MakeTestSphere(20.0f);
    const double volume = Volume(sphere);
    const struct {
        const char* name;
        TriangleMesh part;
        std::size_t copies;
    } cases[] = {
        {"twice", Joined({sphere, sphere}), 2},
        {"twice, in turn", Interleaved({sphere, sphere}), 2},
        {"twice, back to front and turned", Joined({sphere, Rotated(BackToFront(sphere), 1)}), 2},
        {"the copy first, turned", Joined({Rotated(sphere, 2), sphere}), 2},
        {"three times", Joined({sphere, Rotated(sphere, 1), BackToFront(sphere)}), 3},
        {"three times, in turn", Interleaved({BackToFront(sphere), sphere, Rotated(BackToFront(sphere), 2)}), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleMesh part = Welded(c.part);
        ASSERT_EQ(part.vertices.size(), sphere.vertices.size());
        const std::size_t repeats = 9024 * (c.copies - 1);
        const ValidationReport before = ValidateMesh(part, kCheck);
        EXPECT_TRUE(Has(before.problems,
                        FormatCountOf(repeats, "triangle repeats", "triangles repeat") + " the same three corners."));
        EXPECT_TRUE(Has(before.problems, "13,536 edges are shared by more than two triangles."));
        EXPECT_FALSE(Mentions(before.problems, "enclose no volume"));
        EXPECT_FALSE(Mentions(before.problems, "wound the wrong way"));
        EXPECT_TRUE(before.reversedTriangles.empty());
        EXPECT_EQ(before.componentCount, 1u);

        const RepairReport repair = RepairMesh(part, {});
        const std::string summary = FormatRepairSummary(repair);
        EXPECT_TRUE(repair.changed) << summary;
        EXPECT_EQ(part.TriangleCount(), 9024u);
        EXPECT_NEAR(Volume(part), volume, 1e-6 * volume);
        EXPECT_NEAR(repair.volumeBefore, volume, 1e-6 * volume);
        EXPECT_NE(summary.find("  Duplicate triangles removed: " + FormatCount(repeats) + "\n"), std::string::npos)
            << summary;
        EXPECT_NE(summary.find("triangles " + std::to_string(9024 * c.copies) +
                               " to 9024; open edges 0 to 0; non-manifold edges 13536 to 0"),
                  std::string::npos)
            << summary;
        EXPECT_EQ(summary.find("share no edge"), std::string::npos) << summary;
        EXPECT_TRUE(ValidateMesh(part, kCheck).problems.empty());
    }

    // A triangle of a face written twice shares its edges with the copy:
    // only triangles whose edges no other uses are lone.
    TriangleMesh loose = Welded(Joined({sphere, sphere}));
    EXPECT_EQ(OrientSheets(loose).loneTriangles, 0u);
    AddLooseTriangle(loose, {50, 0, 0}, {51, 0, 0}, {50, 1, 0});
    AddLooseTriangle(loose, {60, 0, 0}, {61, 0, 0}, {60, 0, 1});
    EXPECT_EQ(OrientSheets(loose).loneTriangles, 2u);

    // A copy moved 0.01 mm is another body crossing the first, not a copy:
    // both face out, nothing is wrongly wound, and Repair leaves them.
    TriangleMesh moved = Welded(Joined({sphere, [&] {
                                            TriangleMesh m = sphere;
                                            for (Vertex& v : m.vertices) v.position.x += 0.01f;
                                            return m;
                                        }()}));
    const TriangleMesh asFound = moved;
    const ValidationReport crossing = ValidateMesh(moved, kCheck);
    EXPECT_EQ(crossing.duplicateTriangles, 0u);
    EXPECT_TRUE(crossing.reversedTriangles.empty());
    EXPECT_TRUE(crossing.problems.empty());
    const RepairReport left = RepairMesh(moved, {});
    EXPECT_EQ(FormatRepairSummary(left), "Repair: nothing needed changing.\n");
    EXPECT_EQ(moved.indices, asFound.indices);
    EXPECT_NEAR(left.volumeBefore, 2.0 * volume, 1e-5 * volume);
}

TEST(RepairLosesNothing, AResultKeepingTooLittleOfAnOpenPartsSurfaceIsRefused) {
    // An open 10 mm square of 11 x 11 cells (242 triangles, 100 square mm,
    // enclosing nothing) and n open 1 mm squares of 2 triangles 5 mm apart
    // beside it, each a crumb Repair removes (under a hundredth of the
    // largest body's triangles, under 2 mm across): the
    // result keeps 100 of 100 + n square mm. Kept 69.9 % (n = 43) and 89.3 %
    // (n = 12) are refused; 90.1 % (n = 11) and 95.2 % (n = 5) applied. The
    // volume's share, a half, would let all four through.
    const struct {
        int crumbs;
        bool kept;
    } cases[] = {{43, false}, {12, false}, {11, true}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crumbs);
        std::vector<TriangleMesh> pieces{ridgeforge::test::MakeGridPlate(10.0f, 11)};
        for (int i = 0; i < c.crumbs; ++i) pieces.push_back(Square(20.0f + 5.0f * static_cast<float>(i), 0, 1));
        TriangleMesh part = Joined(pieces);
        const TriangleMesh asFound = part;
        const double area = 100.0 + c.crumbs;
        EXPECT_NEAR(Area(part), area, 1e-4);
        const RepairReport repair = RepairMesh(part, {});
        const std::string summary = FormatRepairSummary(repair);
        const std::string n = std::to_string(c.crumbs), open = std::to_string(44 + 4 * c.crumbs);
        EXPECT_EQ(repair.changed, c.kept) << summary;
        if (c.kept) {
            EXPECT_NEAR(Area(part), 100.0, 1e-4);
            EXPECT_TRUE(EndsWith(summary, "  triangles " + std::to_string(242 + 2 * c.crumbs) + " to 242; open edges " +
                                              open + " to 44; non-manifold edges 0 to 0; bodies " +
                                              std::to_string(c.crumbs + 1) + " to 1\n"))
                << summary;
        } else {
            EXPECT_EQ(part.indices, asFound.indices);
            EXPECT_EQ(summary, "Repair: refused; the result would have kept only 100 of the part's " +
                                   std::to_string(100 + c.crumbs) +
                                   " square mm of surface, so the part is as it was; it still has " + open +
                                   " open edges and 0 non-manifold edges. It would have removed " + n +
                                   " bodies as too small to print.\n");
        }
    }
}

namespace {

// The part with every `step`-th triangle written again turned over, the
// copies placed as `order` says: after the part, before it, each beside its
// face, or the whole list back to front with every triangle's corners
// started from its second.
enum class CopyOrder { After, Before, Beside, BackToFrontTurned };

TriangleMesh WithTurnedCopies(const TriangleMesh& part, std::size_t step, CopyOrder order) {
    TriangleMesh m = part;
    m.indices.clear();
    std::vector<std::uint32_t> copies;
    for (std::size_t t = 0; t < part.TriangleCount(); ++t) {
        const std::uint32_t* c = &part.indices[3 * t];
        const bool copied = t % step == 0;
        if (order == CopyOrder::Beside || order == CopyOrder::BackToFrontTurned) {
            m.indices.insert(m.indices.end(), c, c + 3);
            if (copied) m.indices.insert(m.indices.end(), {c[0], c[2], c[1]});
        } else if (copied) {
            copies.insert(copies.end(), {c[0], c[2], c[1]});
        }
    }
    if (order == CopyOrder::After) {
        m.indices = part.indices;
        m.indices.insert(m.indices.end(), copies.begin(), copies.end());
    } else if (order == CopyOrder::Before) {
        m.indices = copies;
        m.indices.insert(m.indices.end(), part.indices.begin(), part.indices.end());
    } else if (order == CopyOrder::BackToFrontTurned) {
        m = Rotated(BackToFront(m), 1);
    }
    return m;
}

}  // namespace

TEST(RepairLosesNothing, FacesWrittenAgainTurnedAreKeptOnceAndTheBodyStaysClosed) {
    // Volumes by hand: the boxes 3 x 4 x 5 = 60; the 20 mm test sphere holds
    // 8,000 k and the hollow one 8,000 k - 1,728 k (a 12 mm cavity), k the
    // volume of the test sphere of radius 1 (its facets cut inside the ball).
    const double k = Volume(MakeTestSphere(1.0f));
    const struct {
        const char* name;
        TriangleMesh part;
        double volume;
    } parts[] = {
        {"box", ridgeforge::test::MakeBox({0, 0, 0}, {3, 4, 5}), 60.0},
        {"box of 4 x 4 cells a face", MakeGridBox({0, 0, 0}, {3, 4, 5}, 4), 60.0},
        {"sphere", MakeTestSphere(20.0f), 8000.0 * k},
        {"hollow sphere", Joined({MakeTestSphere(20.0f), Inward(MakeTestSphere(12.0f))}), (8000.0 - 1728.0) * k},
    };
    const std::pair<CopyOrder, const char*> orders[] = {{CopyOrder::After, "copies after"},
                                                        {CopyOrder::Before, "copies before"},
                                                        {CopyOrder::Beside, "each copy beside its face"},
                                                        {CopyOrder::BackToFrontTurned, "back to front, turned"}};
    for (const auto& p : parts) {
        for (const std::size_t step : {std::size_t{2}, std::size_t{10}, std::size_t{1}}) {
            for (const auto& [order, orderName] : orders) {
                SCOPED_TRACE(std::string(p.name) + ", one in " + std::to_string(step) + ", " + orderName);
                const std::size_t n = p.part.TriangleCount();
                const std::size_t copies = (n + step - 1) / step;
                TriangleMesh part = WithTurnedCopies(p.part, step, order);
                ASSERT_EQ(part.TriangleCount(), n + copies);
                const RepairReport repair = RepairMesh(part, {});
                const std::string summary = FormatRepairSummary(repair);
                EXPECT_TRUE(repair.changed) << summary;
                EXPECT_EQ(part.TriangleCount(), n);
                const EdgeCounts edges = EdgeStatistics(part);
                EXPECT_EQ(edges.openBoundaryEdges, 0u);
                EXPECT_EQ(edges.nonManifoldEdges, 0u);
                EXPECT_NEAR(Volume(part), p.volume, 1e-5 * p.volume);
                EXPECT_NE(summary.find("  Faces written in both windings kept once, wound as their neighbours close "
                                       "them: " +
                                       std::to_string(copies) + "\n"),
                          std::string::npos)
                    << summary;
                EXPECT_EQ(summary.find("pairs removed"), std::string::npos) << summary;
                EXPECT_NE(summary.find("triangles " + std::to_string(n + copies) + " to " + std::to_string(n) +
                                       "; open edges 0 to 0;"),
                          std::string::npos)
                    << summary;
                EXPECT_TRUE(ValidateMesh(part, kCheck).problems.empty());
            }
        }
    }
}

TEST(RepairLosesNothing, AFaceWhoseNeighboursAskBothToKeepAndToDropItLeavesThePartAsItWas) {
    // Boxes 3 x 4 x 5 mirrored about x = 3 share the face there, written by
    // each turned: a wall, whose two triangles Repair drops, leaving one box
    // of 120 cubic mm.
    TriangleMesh pair = ridgeforge::test::MakeBox({0, 0, 0}, {3, 4, 5});
    TriangleMesh mirrored = pair;
    for (Vertex& v : mirrored.vertices) v.position.x = 6.0f - v.position.x;
    for (std::size_t t = 0; t < mirrored.TriangleCount(); ++t) TurnOver(mirrored, t);
    AppendMesh(pair, mirrored);
    pair = Welded(pair);
    TriangleMesh merged = pair;
    const RepairReport wall = RepairMesh(merged, {});
    EXPECT_TRUE(wall.changed);
    EXPECT_EQ(merged.TriangleCount(), 20u);
    EXPECT_NEAR(Volume(merged), 120.0, 1e-9);
    EXPECT_NE(FormatRepairSummary(wall).find("  Double-skinned triangle pairs removed: 2\n"), std::string::npos);

    // Without the mirrored box's y = 0 side, the wall's edge x = 3, y = 0 has
    // one other face, asking the wall to stay, and its edge x = 3, z = 5 two,
    // asking it to go: Repair cannot tell, and leaves the part.
    TriangleMesh torn = pair;
    std::vector<std::uint32_t> kept;
    for (std::size_t t = 0; t < torn.TriangleCount(); ++t) {
        bool onFloorOfMirror = t >= 12;
        for (std::size_t c = 0; c < 3; ++c) {
            const Vec3f at = torn.vertices[torn.indices[3 * t + c]].position;
            onFloorOfMirror = onFloorOfMirror && at.y == 0.0f;
        }
        if (!onFloorOfMirror) kept.insert(kept.end(), torn.indices.begin() + 3 * t, torn.indices.begin() + 3 * t + 3);
    }
    torn.indices = kept;
    ASSERT_EQ(torn.TriangleCount(), 22u);
    const TriangleMesh asFound = torn;
    const RepairReport refused = RepairMesh(torn, {});
    EXPECT_FALSE(refused.changed);
    EXPECT_EQ(refused.refusedDoubleSkinned, 2u);
    EXPECT_EQ(torn.indices, asFound.indices);
    EXPECT_EQ(FormatRepairSummary(refused),
              "Repair: refused; 2 faces are written in both windings where the neighbours ask both for keeping one "
              "and for dropping both (a face of a body written again turned, or a wall between two bodies), so the "
              "part is as it was; it still has " +
                  FormatCountOf(refused.openAfter, "open edge", "open edges") + " and " +
                  FormatCountOf(refused.nonManifoldAfter, "non-manifold edge", "non-manifold edges") + ".\n");
}

TEST(RepairLosesNothing, AClosedConeWhoseRimRoundsTogetherFarOutStaysClosed) {
    // A cone 20 mm across and 24 mm tall whose base and side are fans of
    // 3,125 triangles each: its rim points lie 0.02 mm apart, and 1 km out,
    // where floats are 0.0625 mm apart, they round onto each other and onto
    // lines, leaving triangles of no area in a part still closed. A weld
    // collapses them shut; taking them out first left the base open.
    const TriangleMesh cone = ridgeforge::test::MakeCone(10.0f, 24.0f, 3125, 1);
    TriangleMesh near = cone;
    EXPECT_FALSE(RepairMesh(near, {}).changed);
    TriangleMesh far = ridgeforge::test::Moved(cone, {1e6f, 0.0f, 0.0f});
    ASSERT_EQ(EdgeStatistics(far).openBoundaryEdges, 0u);
    ASSERT_GT(ValidateMesh(far, kCheck).degenerateTriangles, 0u);
    const RepairReport repair = RepairMesh(far, {});
    EXPECT_TRUE(repair.changed);
    EXPECT_EQ(repair.openAfter, 0u);
    const EdgeCounts edges = EdgeStatistics(far);
    EXPECT_EQ(edges.openBoundaryEdges, 0u);
    EXPECT_EQ(edges.nonManifoldEdges, 0u);
    EXPECT_EQ(CountBodies(far), 1u);
    // pi x 10^2 x 24 / 3, within the rounding of a 0.0625 mm float step.
    EXPECT_NEAR(Volume(far), 2513.27, 25.0);
}
