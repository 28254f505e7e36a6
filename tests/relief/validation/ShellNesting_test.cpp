// Which way a closed shell faces follows what encloses it, at any count of
// shells: thousands of hollow cubes side by side, a block with thousands of
// voids and islands in some, rings of voids round one axis and tubes inside
// tubes, and bodies that cross one another and so enclose nothing. Validate's
// count of wrongly wound triangles and Repair's volume are held against
// figures worked out from the shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/TestShapes.h"
#include "relief/repair/Repair.h"
#include "relief/validation/ValidateMesh.h"
#include "relief/validation/internal/ShellNesting.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::AppendMesh;
using ridgeforge::test::MakeBox;
using ridgeforge::test::MakeTorus;

namespace {

constexpr ValidationOptions kCheck{0.001f, false, false, 40000000};

TriangleMesh Inward(TriangleMesh m) {
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) std::swap(m.indices[3 * t + 1], m.indices[3 * t + 2]);
    return m;
}

TriangleMesh Moved(TriangleMesh m, Vec3f by) {
    for (Vertex& v : m.vertices) v.position = v.position + by;
    m.RecomputeBounds();
    return m;
}

void Finish(TriangleMesh& m) {
    m.RecomputeBounds();
    m.RecomputeNormals();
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

bool NamesWrongWinding(const ValidationReport& r) {
    for (const std::string& line : r.problems) {
        if (line.find("wound the wrong way") != std::string::npos) return true;
    }
    return false;
}

// Validate names `wrong` triangles; Repair turns them and leaves `volume`,
// after which Validate names none. With none wrong, Repair changes nothing.
void ExpectTurnedTo(TriangleMesh part, std::size_t wrong, double volume, double slack) {
    const ValidationReport before = ValidateMesh(part, kCheck);
    EXPECT_EQ(before.reversedTriangles.size(), wrong);
    EXPECT_EQ(NamesWrongWinding(before), wrong > 0);
    const TriangleMesh asFound = part;
    const RepairReport repair = RepairMesh(part, {});
    EXPECT_EQ(repair.changed, wrong > 0) << FormatRepairSummary(repair);
    if (wrong == 0) {
        EXPECT_EQ(part.indices, asFound.indices);
    }
    EXPECT_NEAR(repair.volumeBefore, volume, slack);
    EXPECT_NEAR(Volume(part), volume, slack);
    EXPECT_TRUE(ValidateMesh(part, kCheck).reversedTriangles.empty());
}

}  // namespace

TEST(ShellNesting, ThousandsOfHollowCubesSideBySide) {
    // Hollow 1 mm cubes 2 mm apart, each round a 0.6 mm cavity: 1 - 0.216 =
    // 0.784 cubic mm each. In every third the cavity is written wound out
    // (12 triangles wrong), and in every other one it comes before its cube;
    // the fewer are also tried a kilometre out.
    for (const std::size_t count : {300u, 4300u}) {
        SCOPED_TRACE(count);
        TriangleMesh sound, mixed;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3f o{2.0f * static_cast<float>(i % 20), 2.0f * static_cast<float>(i / 20 % 20),
                          2.0f * static_cast<float>(i / 400)};
            const TriangleMesh cube = MakeBox(o, o + Vec3f{1, 1, 1});
            const TriangleMesh cavity = MakeBox(o + Vec3f{0.2f, 0.2f, 0.2f}, o + Vec3f{0.8f, 0.8f, 0.8f});
            const bool turned = i % 3 == 1;
            wrong += turned ? 12 : 0;
            for (TriangleMesh* part : {&sound, &mixed}) {
                const TriangleMesh& inner = part == &mixed && turned ? cavity : Inward(cavity);
                if (i % 2 == 0) AppendMesh(*part, cube);
                AppendMesh(*part, inner);
                if (i % 2 == 1) AppendMesh(*part, cube);
            }
        }
        Finish(sound);
        Finish(mixed);
        const double volume = 0.784 * static_cast<double>(count);
        ExpectTurnedTo(sound, 0, volume, 1e-5 * volume);
        ExpectTurnedTo(mixed, wrong, volume, 1e-5 * volume);
        // A kilometre out the same triangles are wrong; floats there are
        // 6e-5 mm apart, which moves each cube's volume by under 1e-4.
        if (count < 1000) ExpectTurnedTo(Moved(mixed, {1000, -1000, 1000}), wrong, volume, 1e-4 * volume);
    }
}

TEST(ShellNesting, ABlockWithThousandsOfVoidsSomeHoldingAnIsland) {
    // 0.5 mm voids 1 mm apart, 400 a layer, in a block 1 mm wider each way:
    // the block holds 22 x 22 x (layers + 2) less 0.125 a void; every fifth
    // void holds a 0.2 mm island (0.008, faces out), every seventh void is
    // written wound out (12 wrong; an island in it stays right).
    for (const std::size_t count : {1200u, 5200u}) {
        SCOPED_TRACE(count);
        const std::size_t layers = (count + 399) / 400;
        TriangleMesh sound = MakeBox({-1, -1, -1}, {21, 21, static_cast<float>(layers) + 1.0f}), mixed = sound;
        std::size_t wrong = 0, islands = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3f o{static_cast<float>(i % 20), static_cast<float>(i / 20 % 20), static_cast<float>(i / 400)};
            const TriangleMesh cavity = MakeBox(o, o + Vec3f{0.5f, 0.5f, 0.5f});
            const bool turned = i % 7 == 3;
            wrong += turned ? 12 : 0;
            AppendMesh(sound, Inward(cavity));
            AppendMesh(mixed, turned ? cavity : Inward(cavity));
            if (i % 5 == 2) {
                ++islands;
                const TriangleMesh island = MakeBox(o + Vec3f{0.15f, 0.15f, 0.15f}, o + Vec3f{0.35f, 0.35f, 0.35f});
                AppendMesh(sound, island);
                AppendMesh(mixed, island);
            }
        }
        Finish(sound);
        Finish(mixed);
        const double volume = 22.0 * 22.0 * (static_cast<double>(layers) + 2.0) - 0.125 * static_cast<double>(count) +
                              0.008 * static_cast<double>(islands);
        ExpectTurnedTo(sound, 0, volume, 1e-3);
        ExpectTurnedTo(mixed, wrong, volume, 1e-3);
    }
}

TEST(ShellNesting, RingsOfVoidsRoundOneAxisAndTubesInsideTubes) {
    // Eighteen toroidal voids of 1 mm tube round the z axis, 4 to 46.5 mm
    // across the ring, in a 100 x 100 x 6 block; the odd ones written wound
    // out, 2 x 32 x 8 = 512 triangles each. Each ring's box holds the smaller
    // rings' boxes without enclosing them.
    TriangleMesh sound = MakeBox({-50, -50, -3}, {50, 50, 3}), mixed = sound;
    double rings = 0.0;
    std::size_t wrong = 0;
    for (int k = 0; k < 18; ++k) {
        const TriangleMesh ring = Moved(MakeTorus(4.0f + 2.5f * static_cast<float>(k), 1.0f, 32, 8), {0.5f, 0.25f, 0});
        rings += Volume(ring);
        wrong += k % 2 == 1 ? 512 : 0;
        AppendMesh(sound, Inward(ring));
        AppendMesh(mixed, k % 2 == 1 ? ring : Inward(ring));
    }
    Finish(sound);
    Finish(mixed);
    EXPECT_NEAR(rings, 18 * 2.0 * 9.8696 * 25.25 * 0.94, 0.06 * 18 * 2.0 * 9.8696 * 25.25);
    ExpectTurnedTo(sound, 0, 60000.0 - rings, 1e-2);
    ExpectTurnedTo(mixed, wrong, 60000.0 - rings, 1e-2);

    // Seventeen tubes round one ring, 5 mm down to 1 mm thick, each inside
    // the last: a void, a solid in it, a void in that... The even ones
    // (depth 1, 3, ...) bound cavities and face in; written all facing out,
    // the eight at depths 2, 4, ... are right and the nine others wrong.
    TriangleMesh tubes = MakeBox({-20, -20, -6}, {20, 20, 6}), allOut = tubes;
    double held = 40.0 * 40.0 * 12.0;
    for (int k = 0; k < 17; ++k) {
        const TriangleMesh tube = MakeTorus(12.0f, 5.0f - 0.25f * static_cast<float>(k), 48, 16);
        held += (k % 2 == 0 ? -1.0 : 1.0) * Volume(tube);
        AppendMesh(tubes, k % 2 == 0 ? Inward(tube) : tube);
        AppendMesh(allOut, tube);
    }
    Finish(tubes);
    Finish(allOut);
    ExpectTurnedTo(tubes, 0, held, 1e-2);
    ExpectTurnedTo(allOut, 9 * 2 * 48 * 16, held, 1e-2);
}

TEST(ShellNesting, BodiesThatCrossEncloseNothing) {
    // A small sphere whose box lies inside a 10 mm sphere's box but which
    // sticks out of it: 2 mm at (6, 6, 6) (its centre 10.39 out, about a
    // third of it inside), at (5, 5, 5) and (-5, 5, -5) (8.66 out, four
    // fifths inside), 3.5 mm at (-5, -5, 5); and a copy of the large sphere
    // moved 0.05 mm. None encloses another, so all face out, and the part
    // holds their volumes added.
    const TriangleMesh large = MakeTestSphere(10.0f);
    const double k = Volume(MakeTestSphere(1.0f));
    const struct {
        Vec3f at;
        float radius;
    } small[] = {{{6, 6, 6}, 2.0f}, {{5, 5, 5}, 2.0f}, {{-5, 5, -5}, 2.0f}, {{-5, -5, 5}, 3.5f}};
    for (const auto& s : small) {
        for (const bool smallFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << s.at.x << " " << s.at.y << " " << s.at.z << " first " << smallFirst);
            const TriangleMesh other = Moved(MakeTestSphere(s.radius), s.at);
            TriangleMesh part;
            AppendMesh(part, smallFirst ? other : large);
            AppendMesh(part, smallFirst ? large : other);
            Finish(part);
            const double r3 = static_cast<double>(s.radius) * s.radius * s.radius;
            ExpectTurnedTo(part, 0, k * (1000.0 + r3), 1e-3 * k * 1000.0);
        }
    }
    TriangleMesh copies = large;
    AppendMesh(copies, Moved(large, {0.05f, 0.0f, 0.0f}));
    Finish(copies);
    ExpectTurnedTo(copies, 0, 2.0 * k * 1000.0, 1e-3 * k * 1000.0);

    // A holder of 8 triangles, too few for a tree: the octahedron |x| + |y| +
    // |z| <= 10 (4,000 / 3 cubic mm), crossed by a box from (-1, -1, -1) to
    // (7, 7, 7) (512 cubic mm) whose box lies inside the octahedron's. The
    // box's first corner, (-1, -1, -1), lies inside (3 < 10), five others
    // outside ((7, 7, -1) gives 15): the box is nested nowhere.
    TriangleMesh octahedron;
    for (const Vec3f& p :
         {Vec3f{10, 0, 0}, Vec3f{-10, 0, 0}, Vec3f{0, 10, 0}, Vec3f{0, -10, 0}, Vec3f{0, 0, 10}, Vec3f{0, 0, -10}}) {
        octahedron.vertices.push_back({p, {}});
    }
    // Each face takes one vertex of each axis, wound outwards.
    for (const std::uint32_t x : {0u, 1u}) {
        for (const std::uint32_t y : {2u, 3u}) {
            for (const std::uint32_t z : {4u, 5u}) {
                const bool outward = ((x == 0) == (y == 2)) == (z == 4);
                octahedron.indices.insert(octahedron.indices.end(), {x, outward ? y : z, outward ? z : y});
            }
        }
    }
    const TriangleMesh box = MakeBox({-1, -1, -1}, {7, 7, 7});
    ASSERT_EQ(box.vertices[0].position, (Vec3f{-1, -1, -1}));
    for (const bool boxFirst : {false, true}) {
        SCOPED_TRACE(boxFirst ? "box first" : "octahedron first");
        TriangleMesh part;
        AppendMesh(part, boxFirst ? box : octahedron);
        AppendMesh(part, boxFirst ? octahedron : box);
        Finish(part);
        ExpectTurnedTo(part, 0, 4000.0 / 3.0 + 512.0, 1e-3);
    }
}

// Cubes nested 64 and 256 deep, each 0.1 mm round the next: every one's
// parent is the cube whose box comes next larger, so no other box is listed
// (listing all that hold each one's made 2,016 and 32,640 entries, the
// square of the depth), and the depths count down from the outermost, 0, to
// the innermost. A small cube in the hole of a ring inside a large box: the
// ring's box, next larger, holds the cube's but the ring does not enclose
// it, so the large box alone is listed and encloses both (depth 1 each).
TEST(ShellNesting, CubesNestedDeepFindTheirParentsWithoutListingEveryHolder) {
    for (const std::uint32_t shells : {64u, 256u}) {
        SCOPED_TRACE(shells);
        const TriangleMesh part = ridgeforge::test::MakeNestedShells(shells, 0.1f);
        std::vector<std::uint32_t> sheetOf(part.TriangleCount());
        for (std::uint32_t t = 0; t < sheetOf.size(); ++t) sheetOf[t] = t / 12;
        NestingWork work;
        const std::vector<std::uint32_t> depth =
            NestingDepths(part, sheetOf, std::vector<std::uint8_t>(shells, 1), nullptr, &work);
        ASSERT_EQ(depth.size(), shells);
        for (std::uint32_t i = 0; i < shells; ++i) EXPECT_EQ(depth[i], shells - 1 - i) << i;
        EXPECT_EQ(work.boxesListed, 0u);
    }
    TriangleMesh part = MakeBox({-50, -50, -50}, {50, 50, 50});
    AppendMesh(part, MakeTorus(20.0f, 3.0f, 48, 16));
    AppendMesh(part, MakeBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    Finish(part);
    const std::size_t ring = MakeTorus(20.0f, 3.0f, 48, 16).TriangleCount();
    std::vector<std::uint32_t> sheetOf(part.TriangleCount(), 1);
    for (std::size_t t = 0; t < 12; ++t) sheetOf[t] = 0;
    for (std::size_t t = 12 + ring; t < sheetOf.size(); ++t) sheetOf[t] = 2;
    NestingWork work;
    const std::vector<std::uint32_t> depth =
        NestingDepths(part, sheetOf, std::vector<std::uint8_t>(3, 1), nullptr, &work);
    EXPECT_EQ(depth, (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(work.boxesListed, 1u);
}
