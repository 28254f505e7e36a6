// Repair as a user gives it, on parts that stress it, near the origin and
// 1 km out: bodies that touch or cross, thin sheets, small holes, cavities,
// nested shells wound in turn, many bodies, stacked plates, repeated and
// empty triangles, triangles wound the wrong way. Whatever the repair does,
// it loses no closed shell nor cavity, keeps what the part encloses, tells
// the counts of the part it leaves, is closed where it says so, and Undo and
// Redo after it leave that part to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

#include "document/RidgeforgeDoc.h"
#include "mesh/MeshMeasures.h"
#include "mesh/shells/ShellCount.h"
#include "tests/document/ToolHost.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

using test::AdoptPart;
using test::SameBytes;
using test::ToolDocument;

mesh::TriangleMesh Turned(mesh::TriangleMesh m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    return m;
}

struct StressPart {
    std::string name;
    mesh::TriangleMesh mesh;
    // What the part encloses wound as meant; 0: what it encloses as stored.
    double enclosed = 0.0;
};

std::vector<StressPart> StressParts() {
    std::vector<StressPart> parts;
    parts.push_back({"boxes sharing a face", test::stress::Joined(test::MakeGridBox({0, 0, 0}, {20, 20, 20}, 4),
                                                                  test::MakeGridBox({20, 4, 3}, {32, 16, 15}, 4))});
    parts.push_back({"crossing rods",
                     test::stress::Joined(
                         test::MakeFanCappedRod(5.0f, 100.0f, 24, {0, 0, 1}),
                         test::Moved(test::MakeFanCappedRod(5.0f, 100.0f, 24, {1, 0, 0}), {-50.0f, 0.0f, 50.0f}))});
    parts.push_back({"thin sheet", test::MakeGridBox({0, 0, 0}, {30, 20, 0.1f}, 6)});
    {
        mesh::TriangleMesh box = test::MakeGridBox({0, 0, 0}, {30, 20, 15}, 8);
        std::vector<std::uint32_t> kept;
        for (std::size_t t = 0; t < box.indices.size(); t += 3) {
            if (t / 3 % 50 != 7) kept.insert(kept.end(), box.indices.begin() + t, box.indices.begin() + t + 3);
        }
        box.indices = std::move(kept);
        parts.push_back({"box with small holes", box});
    }
    {
        mesh::TriangleMesh hollow = test::MakeRingSphereOf(4000, 10.0f);
        test::AppendMesh(hollow, Turned(test::MakeRingSphereOf(4000, 8.0f)));
        parts.push_back({"sphere inside a sphere", hollow});
    }
    {
        mesh::TriangleMesh nested;
        for (std::uint32_t i = 0; i < 6; ++i) {
            const float h = 3.0f + static_cast<float>(6 - i);
            const mesh::TriangleMesh box = test::MakeGridBox({-h, -h, -h}, {h, h, h}, 3);
            nested = test::stress::Joined(nested, i % 2 == 1 ? Turned(box) : box);
        }
        parts.push_back({"nested boxes", nested});
    }
    {
        mesh::TriangleMesh cubes;
        for (std::uint32_t i = 0; i < 512; ++i) {
            const float x = 2.0f * static_cast<float>(i % 8), y = 2.0f * static_cast<float>(i / 8 % 8),
                        z = 2.0f * static_cast<float>(i / 64);
            test::AppendMesh(cubes, test::MakeBox({x, y, z}, {x + 1, y + 1, z + 1}));
        }
        parts.push_back({"512 cubes", cubes});
    }
    {
        mesh::TriangleMesh plates;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const float x = 2.0f * static_cast<float>(i), z = static_cast<float>(i);
            plates = test::stress::Joined(plates, test::MakeGridBox({x, 0, z}, {x + 30, 30, z + 1}, 3));
        }
        parts.push_back({"stacked plates", plates});
    }
    {
        const mesh::TriangleMesh box = test::MakeGridBox({0, 0, 0}, {30, 20, 15}, 6);
        mesh::TriangleMesh m = box;
        m.indices.clear();
        for (std::size_t t = 0; t < box.indices.size(); t += 3) {
            m.indices.insert(m.indices.end(), box.indices.begin() + t, box.indices.begin() + t + 3);
            if (t / 3 % 9 == 0) m.indices.insert(m.indices.end(), box.indices.begin() + t, box.indices.begin() + t + 3);
            if (t / 3 % 11 == 0)
                m.indices.insert(m.indices.end(), {box.indices[t], box.indices[t], box.indices[t + 1]});
        }
        parts.push_back({"repeated and empty triangles", m});
    }
    {
        mesh::TriangleMesh box = test::MakeGridBox({0, 0, 0}, {30, 20, 15}, 6);
        for (std::size_t t = 0; t < box.indices.size(); t += 21) std::swap(box.indices[t + 1], box.indices[t + 2]);
        parts.push_back({"triangles wound the wrong way", box, 30.0 * 20.0 * 15.0});
    }
    return parts;
}

// The counts the Information pane gives, read back from its first line.
struct Told {
    unsigned long long open[2]{}, nonManifold[2]{}, bodies[2]{};
    bool repaired = false;
};

Told ReadTold(const std::wstring& text) {
    Told told;
    told.repaired = std::swscanf(text.c_str(),
                                 L"Repaired: open edges %llu to %llu, non-manifold edges %llu to %llu, bodies %llu to "
                                 L"%llu.",
                                 &told.open[0], &told.open[1], &told.nonManifold[0], &told.nonManifold[1],
                                 &told.bodies[0], &told.bodies[1]) == 6;
    return told;
}

TEST(RepairStressParts, RepairLosesNoShellNorVolumeAndTellsThePartItLeaves) {
    for (const float far : {0.0f, 1.0e6f}) {
        for (const StressPart& stress : StressParts()) {
            SCOPED_TRACE(stress.name + (far > 0.0f ? " 1 km out" : ""));
            ToolDocument d;
            AdoptPart(d.doc, test::Moved(stress.mesh, {far, 0.0f, 0.0f}), L"/parts/stress.stl");
            const mesh::TriangleMesh before = d.doc.partAsLoaded;
            const mesh::EdgeCounts edgesBefore = mesh::EdgeStatistics(before);
            const mesh::ShellCount shellsBefore = mesh::CountShells(before);
            const mesh::Vec3d middle = (mesh::ToDouble(before.boundsMin) + mesh::ToDouble(before.boundsMax)) * 0.5;
            const double volumeBefore = mesh::MeshVolume(before, middle);
            d.host.defaultAnswer = QuestionAnswer::Yes;
            d.doc.OnRepair();
            ASSERT_NE(d.host.LastInfo(), nullptr);
            const std::wstring said = d.host.LastInfo()->text;
            const mesh::TriangleMesh after = d.doc.partAsLoaded;
            const mesh::EdgeCounts edgesAfter = mesh::EdgeStatistics(after);
            const mesh::ShellCount shellsAfter = mesh::CountShells(after);
            const Told told = ReadTold(said);
            EXPECT_EQ(told.repaired, d.doc.partChanged) << Utf8FromWide(said);
            if (told.repaired) {
                EXPECT_EQ(told.open[0], edgesBefore.openBoundaryEdges);
                EXPECT_EQ(told.nonManifold[0], edgesBefore.nonManifoldEdges);
                EXPECT_EQ(told.bodies[0], mesh::CountBodies(before));
                EXPECT_EQ(told.open[1], edgesAfter.openBoundaryEdges);
                EXPECT_EQ(told.nonManifold[1], edgesAfter.nonManifoldEdges);
                EXPECT_EQ(told.bodies[1], mesh::CountBodies(after));
            } else {
                EXPECT_TRUE(SameBytes(after, before));
            }
            EXPECT_GE(shellsAfter.closedShells, shellsBefore.closedShells);
            EXPECT_GE(shellsAfter.cavities, shellsBefore.cavities);
            // What a closed part encloses stays, to the rounding of its corners.
            const double meant = stress.enclosed > 0.0 ? stress.enclosed : volumeBefore;
            if (edgesBefore.openBoundaryEdges == 0 && edgesBefore.nonManifoldEdges == 0 && meant > 0.0) {
                EXPECT_NEAR(mesh::MeshVolume(after, middle), meant, 1e-3 * meant);
            }
            // Undo and Redo do not reach back across the repair.
            d.doc.OnEditUndo();
            EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, after));
            d.doc.OnEditRedo();
            EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, after));
        }
    }
}

// Six plates 30 x 30 x 1 mm on a 12-cell grid, each on the one below and
// 2 mm further along x: their side rows lie 1/12 mm apart in z, closer than
// the float spacing of x 1 km out (0.0625 mm), and fine in z near 0. Repair
// keeps every row there as at the origin: 5,400 cubic mm in 10,368 triangles.
TEST(RepairStressParts, FineRowsOfStackedPlatesStayOneKilometreOut) {
    mesh::TriangleMesh plates;
    for (std::uint32_t i = 0; i < 6; ++i) {
        const float x = 2.0f * static_cast<float>(i), z = static_cast<float>(i);
        plates = test::stress::Joined(plates, test::MakeGridBox({x, 0, z}, {x + 30, 30, z + 1}, 12));
    }
    ASSERT_EQ(plates.TriangleCount(), 10368u);
    for (const float far : {0.0f, 1.0e6f}) {
        SCOPED_TRACE(far);
        ToolDocument d;
        AdoptPart(d.doc, test::Moved(plates, {far, 0.0f, 0.0f}), L"/parts/plates.stl");
        const mesh::TriangleMesh before = d.doc.partAsLoaded;
        const mesh::Vec3d middle = (mesh::ToDouble(before.boundsMin) + mesh::ToDouble(before.boundsMax)) * 0.5;
        d.host.defaultAnswer = QuestionAnswer::Yes;
        d.doc.OnRepair();
        const mesh::TriangleMesh& after = d.doc.partAsLoaded;
        EXPECT_EQ(after.TriangleCount(), 10368u);
        EXPECT_NEAR(mesh::MeshVolume(after, middle), 5400.0, 5.4);
    }
}

}  // namespace
}  // namespace ridgeforge
