#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "document/DocumentEdit.h"
#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/TestShapes.h"
#include "mesh/remesh/Remesh.h"
#include "relief/validation/SelfIntersections.h"
#include "tests/document/RunHold.h"
#include "tests/document/ToolHost.h"
#include "tests/support/SelfIntersections.h"
#include "testing/ReliefStressParts.h"
#include "testing/StressParts.h"
#include "testing/Shapes.h"

namespace ridgeforge {
namespace {

using test::AdoptPart;
using test::SameBytes;
using test::ToolDocument;

// The 20 mm cube with one triangle given corners of its own, so that its
// three edges and those of its neighbours are open: 6 open edges, 2 bodies.
mesh::TriangleMesh CubeWithOneLooseTriangle() {
    mesh::TriangleMesh m = test::MakeBox({-10, -10, -10}, {10, 10, 10});
    const std::size_t last = m.indices.size() - 3;
    for (std::size_t c = 0; c < 3; ++c) {
        m.vertices.push_back(m.vertices[m.indices[last + c]]);
        m.indices[last + c] = static_cast<std::uint32_t>(m.vertices.size() - 1);
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

TEST(RunWithProgress, EscapeStopsTheJobOnlyWhileTheMainWindowIsInFront) {
    ToolDocument d;
    d.host.escapeDown = true;
    d.host.mainFrameInFront = false;
    bool sawStop = false;
    d.doc.RunWithProgress([&sawStop](const std::atomic<bool>& stop) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            if (stop) sawStop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_FALSE(sawStop);
    EXPECT_GT(d.host.paintPumps.load(), 0);
    EXPECT_EQ(d.host.inputDiscards, 1);
    EXPECT_EQ(d.host.waitDepth, 0);

    d.host.mainFrameInFront = true;
    d.doc.RunWithProgress([&sawStop](const std::atomic<bool>& stop) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStop = stop;
    });
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(d.host.inputDiscards, 2);
}

TEST(RunWithProgress, AJobThatThrowsIsJoinedAndItsErrorRaisedOnTheCallersThread) {
    ToolDocument d;
    EXPECT_THROW(d.doc.RunWithProgress([](const std::atomic<bool>&) { throw std::runtime_error("job broke"); }),
                 std::runtime_error);
    EXPECT_EQ(d.host.waitDepth, 0);
    EXPECT_EQ(d.host.inputDiscards, 1);
}

// A part of one triangle is told as one in the question and in the log
// lines that start Simplify and Remesh Input Mesh.
TEST(InputMeshTools, APartOfOneTriangleIsToldAsOne) {
    ToolDocument d;
    mesh::TriangleMesh one;
    test::AddLooseTriangle(one, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    AdoptPart(d.doc, one, L"/parts/one.stl");
    d.host.answers.push_back(QuestionAnswer::Yes);
    d.doc.OnSimplifyInputMesh();
    ASSERT_EQ(d.host.questions.size(), 1u);
    EXPECT_NE(d.host.questions[0].find(L"It has 1 triangle. Its whole surface"), CString::npos) << d.host.questions[0];
    EXPECT_TRUE(d.host.Logged(L"Simplify Input Mesh: 1 triangle at detail level 0.01. Esc stops it."));
    d.host.remeshChoice = d.doc.remeshSettings;
    d.host.remeshChoice->targetEdgeMillimetres = 0.5f;
    d.doc.OnRemeshInputMesh();
    EXPECT_TRUE(d.host.Logged(L"Remesh Input Mesh: 1 triangle at 0.5 mm. Esc stops it."));
}

TEST(InputMeshTools, SimplifyWithNothingToMergeLeavesTheModifiedFlagAsItWas) {
    for (const bool modified : {false, true}) {
        ToolDocument d;
        d.doc.OnTestCube();
        d.doc.SetModifiedFlag(modified);
        d.host.answers.push_back(QuestionAnswer::Yes);
        d.doc.OnSimplifyInputMesh();
        ASSERT_EQ(d.host.questions.size(), 1u);
        EXPECT_NE(d.host.questions[0].find(L"It has 12 triangles. Its whole surface is simplified at detail level "
                                           L"High (0.01), the level set in Simplify Settings"),
                  CString::npos)
            << d.host.questions[0];
        EXPECT_TRUE(d.host.Logged(L"Simplify Input Mesh: 12 triangles at detail level 0.01. Esc stops it."));
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_EQ(d.host.LastInfo()->text, L"Nothing to simplify at this detail level: no merge was cheap enough.");
        EXPECT_EQ(d.doc.IsModified(), modified);
        EXPECT_FALSE(d.doc.partChanged);
        EXPECT_EQ(d.doc.partAsLoaded.TriangleCount(), 12u);
        EXPECT_EQ(d.host.outputPaneShows, 0);
    }
    // A level without a name is shown as its number.
    ToolDocument d;
    d.doc.OnTestCube();
    d.doc.simplifySettings.meshDetailError = 0.02f;
    d.doc.OnSimplifyInputMesh();
    ASSERT_EQ(d.host.questions.size(), 1u);
    EXPECT_NE(d.host.questions[0].find(L"at detail level 0.02, the level"), CString::npos);
    EXPECT_FALSE(d.host.Logged(L"Simplify Input Mesh:"));
}

TEST(InputMeshTools, AStopDuringSimplifyLeavesThePartByteForByte) {
    ToolDocument d;
    AdoptPart(d.doc, test::MakeGridBox({0, 0, 0}, {40, 40, 40}, 120), L"/parts/grid.stl");
    const mesh::TriangleMesh before = d.doc.partAsLoaded;
    d.host.escapeDown = true;
    EXPECT_FALSE(d.doc.SimplifyInputMesh());
    ASSERT_FALSE(d.host.log.empty());
    EXPECT_EQ(d.host.log.back().text, L"Simplify Input Mesh: stopped. The part is as it was.");
    EXPECT_EQ(d.host.log.back().kind, LogKind::Warning);
    EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_FALSE(d.doc.partChanged);
    // The pane said what ran, then was cleared.
    ASSERT_GE(d.host.info.size(), 2u);
    EXPECT_EQ(d.host.info[d.host.info.size() - 2].text, L"Simplifying the loaded part. Esc stops it.");
    EXPECT_TRUE(d.host.LastInfo()->text.empty());

    // The same key held while another window is in front stops nothing.
    d.host.mainFrameInFront = false;
    EXPECT_TRUE(d.doc.SimplifyInputMesh());
    EXPECT_LT(d.doc.partAsLoaded.TriangleCount(), before.TriangleCount());
    EXPECT_TRUE(d.doc.partChanged);
}

// Parts with a skin far thinner than the detail the level lets go: the
// collapses alone push one surface through the other.
TEST(InputMeshTools, SimplifyLeavesAThinSkinnedPartWithoutCrossingsOrFolds) {
    const struct {
        mesh::TriangleMesh part;
        float level;
    } cases[] = {{test::MakeChannelledPlate(4.0f), 0.1f}, {test::MakeHollowLump(0.156f), 0.01f}};
    for (const auto& c : cases) {
        ToolDocument d;
        AdoptPart(d.doc, c.part, L"/parts/thin.stl");
        ASSERT_EQ(test::CountSelfIntersections(d.doc.partAsLoaded).intersectingPairs, 0u);
        d.doc.simplifySettings.meshDetailError = c.level;
        ASSERT_TRUE(d.doc.SimplifyInputMesh());
        const test::SelfIntersectionCount after = test::CountSelfIntersections(d.doc.partAsLoaded);
        EXPECT_EQ(after.intersectingPairs, 0u);
        EXPECT_EQ(after.foldedEdges, 0u);
        EXPECT_LT(d.doc.partAsLoaded.TriangleCount(), c.part.TriangleCount());
        EXPECT_EQ(d.doc.partValidation.selfIntersectingTriangles, 0u);
    }
}

TEST(InputMeshTools, ARotatedPartIsSimplifiedAsItStandsAndStoredBackAsLoaded) {
    // A 40 x 10 x 10 bar lying along x, stood up on its +x end: turned 90
    // degrees about y, x goes to z and z to -x.
    ToolDocument d;
    AdoptPart(d.doc, test::MakeGridBox({0, 0, 0}, {40, 10, 10}, 8), L"/parts/bar.stl");
    const mesh::Transform standing{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}};
    d.doc.RotateToFace(standing);
    d.doc.SetModifiedFlag(false);
    const std::uint64_t trianglesBefore = d.doc.partAsLoaded.TriangleCount();
    ASSERT_TRUE(d.doc.SimplifyInputMesh());
    const mesh::TriangleMesh& loaded = d.doc.partAsLoaded;
    EXPECT_LT(loaded.TriangleCount(), trianglesBefore);
    // Stored back lying along x, as it was loaded.
    EXPECT_NEAR(loaded.boundsMin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(loaded.boundsMax.x, 40.0f, 1e-4f);
    EXPECT_NEAR(loaded.boundsMax.z, 10.0f, 1e-4f);
    // Standing: the bed face is the old x = 40 end, and its 9 x 9 grid points
    // were held on the bed; simplified lying down that end would have merged.
    const mesh::TriangleMesh& working = d.doc.workingPart;
    EXPECT_NEAR(working.boundsMin.z, -40.0f, 1e-4f);
    std::size_t onBed = 0;
    for (const mesh::Vertex& v : working.vertices) onBed += std::fabs(v.position.z - working.boundsMin.z) < 1e-4f;
    EXPECT_EQ(onBed, 81u);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_TRUE(d.doc.partChanged);
    EXPECT_TRUE(d.host.Logged(L"Simplify Input Mesh: Mesh simplify (High): 768 to "));
}

// The same sphere loaded at the origin and 10 m and 1 km out: the tools give
// the same triangle count, and the part stays where it was.
TEST(InputMeshTools, RemeshAndSimplifyGiveTheSameResultWhereverThePartLies) {
    mesh::TriangleMesh sphere = mesh::MakeTestSphere(15.0f);
    // Corners on a 1/16 mm grid, which 1 km out floats still hold exactly.
    for (mesh::Vertex& v : sphere.vertices) {
        for (int a = 0; a < 3; ++a) v.position[a] = std::round(v.position[a] * 16.0f) / 16.0f;
    }
    const auto moved = [&](float distance) {
        mesh::TriangleMesh m = sphere;
        for (mesh::Vertex& v : m.vertices) v.position += mesh::Vec3f{distance, -distance, 0.0f};
        m.RecomputeBounds();
        m.RecomputeNormals();
        return m;
    };
    mesh::RemeshSettings isotropic;
    isotropic.method = mesh::kRemeshIsotropic;
    isotropic.targetEdgeMillimetres = 1.5f;
    std::uint64_t remeshed[3] = {}, simplified[3] = {};
    const float distances[] = {0.0f, 10'000.0f, 1'000'000.0f};
    for (int i = 0; i < 3; ++i) {
        // Each tool on the part as loaded: a remeshed part 1 km out has had
        // its corners rounded to 1/16 mm, and is another part.
        ToolDocument d;
        AdoptPart(d.doc, moved(distances[i]), L"/parts/sphere.stl");
        ASSERT_TRUE(d.doc.RemeshInputMesh(isotropic)) << i;
        remeshed[i] = d.doc.partAsLoaded.TriangleCount();
        EXPECT_NEAR(d.doc.partAsLoaded.boundsMin.x, distances[i] - 15.0f, 0.1f);
        EXPECT_NEAR(d.doc.partAsLoaded.boundsMax.y, 15.0f - distances[i], 0.1f);
        AdoptPart(d.doc, moved(distances[i]), L"/parts/sphere.stl");
        ASSERT_TRUE(d.doc.SimplifyInputMesh()) << i;
        simplified[i] = d.doc.partAsLoaded.TriangleCount();
        EXPECT_NEAR(d.doc.partAsLoaded.boundsMin.x, distances[i] - 15.0f, 0.1f);
    }
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(remeshed[i], remeshed[0]) << i;
        EXPECT_EQ(simplified[i], simplified[0]) << i;
    }
    // Contoured where the part lies: next to the origin and moved out 300 m,
    // rounding carried a torus's vertices across their cells' faces.
    mesh::TriangleMesh torus = test::MakeTorus(15.0f, 4.0f, 64, 24);
    for (mesh::Vertex& v : torus.vertices) v.position += mesh::Vec3f{300'000.0f, 300'000.0f, 0.0f};
    torus.RecomputeBounds();
    ToolDocument d;
    AdoptPart(d.doc, torus, L"/parts/torus.stl");
    mesh::RemeshSettings contour;
    contour.method = mesh::kRemeshContour;
    contour.targetEdgeMillimetres = 0.7f;
    ASSERT_TRUE(d.doc.RemeshInputMesh(contour));
    EXPECT_TRUE(mesh::SelfIntersectingTriangles(d.doc.partAsLoaded, nullptr).empty());
}

TEST(InputMeshTools, RepairDecidesFromThePartNotFromTheShownResult) {
    ToolDocument d;
    d.doc.OnTestCube();
    d.doc.remeshEnabled = d.doc.displacementEnabled = d.doc.simplifyEnabled = false;
    d.doc.OnSettingsChanged();
    d.doc.Process();
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    // The result's report lists a problem and is the one shown.
    d.doc.resultValidation.AddProblem("The relief folded.", "Lower the strength.");
    d.doc.resultValidationMesh = &d.doc.ShownMesh();
    d.doc.resultValidationSerial = d.doc.resultSerial;
    ASSERT_FALSE(d.doc.ShownValidationReport().problems.empty());

    d.host.defaultAnswer = QuestionAnswer::Yes;
    d.doc.OnRepair();
    EXPECT_TRUE(d.host.questions.empty());
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_EQ(d.host.LastInfo()->text, L"Validation found nothing to repair.");
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Good);
    EXPECT_FALSE(d.doc.partChanged);
}

TEST(InputMeshTools, RepairAsksThenWeldsAndTheNewTopologyIsShown) {
    ToolDocument d;
    AdoptPart(d.doc, CubeWithOneLooseTriangle(), L"/parts/loose.stl");
    const mesh::TriangleMesh before = d.doc.partAsLoaded;
    ASSERT_NE(d.doc.MeshInformationReport().find(L"  Open boundary edges: 6\r\n"), CString::npos);

    d.host.answers.push_back(QuestionAnswer::No);
    d.doc.OnRepair();
    ASSERT_EQ(d.host.questions.size(), 1u);
    EXPECT_EQ(d.host.questions[0].rfind(L"Repair the part as loaded?\n\nRepair welds corners", 0), 0u);
    EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));

    d.host.answers.push_back(QuestionAnswer::Yes);
    d.doc.OnRepair();
    ASSERT_EQ(d.host.questions.size(), 2u);
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_EQ(d.host.LastInfo()->text, L"Repaired: open edges 6 to 0, non-manifold edges 0 to 0, bodies 2 to 1.");
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Good);
    EXPECT_TRUE(d.doc.partChanged);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.host.outputPaneShows, 1);
    EXPECT_TRUE(d.host.Logged(L"Repair:"));
    EXPECT_TRUE(d.doc.partValidation.closed);
    // Same object, same index count: the figures must still be taken again.
    EXPECT_EQ(d.doc.workingPart.indices.size(), before.indices.size());
    const CString info = d.doc.MeshInformationReport();
    EXPECT_NE(info.find(L"  Open boundary edges: 0\r\n"), CString::npos) << info;
    EXPECT_NE(info.find(L"  The mesh is closed.\r\n"), CString::npos);

    // Now clean and single-bodied: no question.
    d.doc.OnRepair();
    EXPECT_EQ(d.host.questions.size(), 2u);
    EXPECT_EQ(d.host.LastInfo()->text, L"Validation found nothing to repair.");
}

// Three pairs of open boxes, each pair meeting at one corner that both boxes
// have a vertex of their own for (an 8 mm box without its top, a 12 x 6 x 4
// mm box without its bottom on it), and two closed boxes: 8 bodies, which the
// weld makes 5, with 24 open edges round 3 pinched holes.
mesh::TriangleMesh PinchedPairsAndBoxes() {
    mesh::TriangleMesh part;
    for (const float x : {0.0f, 40.0f, 80.0f}) {
        mesh::TriangleMesh lower = test::MakeBox({x, 0, 0}, {x + 8, 8, 8});
        lower.indices.erase(lower.indices.begin() + 6, lower.indices.begin() + 12);
        test::AppendMesh(part, lower);
        mesh::TriangleMesh upper = test::MakeBox({x + 8, 8, 8}, {x + 20, 14, 12});
        upper.indices.erase(upper.indices.begin(), upper.indices.begin() + 6);
        test::AppendMesh(part, upper);
    }
    test::AppendMesh(part, test::MakeBox({120, 0, 0}, {130, 10, 10}));
    test::AppendMesh(part, test::MakeBox({140, 0, 0}, {145, 10, 10}));
    return part;
}

TEST(InputMeshTools, RepairCountsFollowThePartAndAHoleLeftOpenHasItsSize) {
    ToolDocument d;
    AdoptPart(d.doc, PinchedPairsAndBoxes(), L"/parts/pairs.stl");
    ASSERT_NE(d.doc.MeshInformationReport().find(L"  Bodies: 8\r\n"), CString::npos);
    d.host.defaultAnswer = QuestionAnswer::Yes;
    d.doc.OnRepair();
    ASSERT_NE(d.host.LastInfo(), nullptr);
    // Each hole's box runs 20 x 14 mm over the rims: 24.4 mm across.
    EXPECT_EQ(d.host.LastInfo()->text,
              L"Repaired: open edges 24 to 24, non-manifold edges 0 to 0, bodies 8 to 5.\n24 open edges are left: 3 "
              L"holes up to 24.4 mm across, too large to close by guessing.");
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Caution);
    const CString info = d.doc.MeshInformationReport();
    EXPECT_NE(info.find(L"  Bodies: 5\r\n"), CString::npos) << info;
}

// A tetrahedron standing on its base (wound outwards), its apex above the
// base's middle.
mesh::TriangleMesh Spike(mesh::Vec3f middle, float radius, float baseZ, float apexZ) {
    mesh::TriangleMesh m;
    const float across = radius * 0.8660254f;
    for (const mesh::Vec3f p : {mesh::Vec3f{middle.x, middle.y + radius, baseZ},
                                mesh::Vec3f{middle.x - across, middle.y - radius / 2, baseZ},
                                mesh::Vec3f{middle.x + across, middle.y - radius / 2, baseZ},
                                mesh::Vec3f{middle.x, middle.y, apexZ}}) {
        mesh::Vertex v;
        v.position = p;
        m.vertices.push_back(v);
    }
    m.indices = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

// Repair fills a small hole with a triangle, which may pass through what
// pokes out of the hole: the rise is told by its figures in amber. Crossings
// Repair leaves as they were are named, without figures.
TEST(InputMeshTools, RepairTellsTheTrianglesPassingThroughOthersOnlyWhereTheyRose) {
    {
        // A 3 mm box without the top triangle over x > y (a hole 4.2 mm
        // across, filled by one triangle), and a spike whose apex stands
        // 0.3 mm out of the hole at its centroid (2, 1): the fill passes
        // through the spike's three sides, 4 triangles where there were none.
        mesh::TriangleMesh part = test::MakeBox({0, 0, 0}, {3, 3, 3});
        part.indices.erase(part.indices.begin() + 6, part.indices.begin() + 9);
        test::AppendMesh(part, Spike({2, 1, 0}, 1.0f, 0.3f, 3.3f));
        ToolDocument d;
        AdoptPart(d.doc, part, L"/parts/spike.stl");
        ASSERT_EQ(d.doc.partValidation.selfIntersectingTriangles, 0u);
        ASSERT_TRUE(d.doc.RepairMeshInPlace());
        EXPECT_EQ(d.doc.partValidation.selfIntersectingTriangles, 4u);
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_NE(d.host.LastInfo()->text.find(L"\nTriangles passing through others: 0 to 4. Repair does not move the "
                                               L"surface; Save STL mends those."),
                  CString::npos)
            << CStringToUtf8(d.host.LastInfo()->text);
        int told = 0;
        for (const auto& line : d.host.log) {
            if (line.text != L"Triangles passing through others: 0 to 4.") continue;
            ++told;
            EXPECT_EQ(line.kind, LogKind::Warning);
        }
        EXPECT_EQ(told, 1);
    }
    {
        // A 20 mm box, open where one triangle has corners of its own, and a
        // spike 0.2 mm tall through the middle of its top. The loose corners
        // touch their neighbours, which counts as crossing until the weld;
        // the spike's three sides and the top it passes through stay: a
        // fall, named without figures.
        mesh::TriangleMesh part = CubeWithOneLooseTriangle();
        test::AppendMesh(part, Spike({1, -1, 0}, 0.05f, 9.9f, 10.1f));
        ToolDocument d;
        AdoptPart(d.doc, part, L"/parts/spiked.stl");
        ASSERT_GT(d.doc.partValidation.selfIntersectingTriangles, 4u);
        ASSERT_TRUE(d.doc.RepairMeshInPlace());
        EXPECT_EQ(d.doc.partValidation.selfIntersectingTriangles, 4u);
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_NE(d.host.LastInfo()->text.find(L"\n4 triangles pass through others: Repair does not move the surface; "
                                               L"Save STL mends those."),
                  CString::npos)
            << CStringToUtf8(d.host.LastInfo()->text);
        EXPECT_FALSE(d.host.Logged(L"Triangles passing through others"));
    }
}

TEST(InputMeshTools, ARepairThatWouldLeaveNoTriangleIsRefusedAndThePartKept) {
    ToolDocument d;
    // The cube crushed onto a line and its loose triangle's last corner
    // thrown 1e20 mm out along it: no triangle has an area.
    mesh::TriangleMesh stray = CubeWithOneLooseTriangle();
    for (mesh::Vertex& v : stray.vertices) v.position.y = v.position.z = 0.0f;
    stray.vertices.back().position = {1e20f, 0.0f, 0.0f};
    AdoptPart(d.doc, stray, L"/parts/stray.stl");
    const mesh::TriangleMesh before = d.doc.partAsLoaded;
    d.host.defaultAnswer = QuestionAnswer::Yes;
    d.doc.OnRepair();
    ASSERT_EQ(d.host.questions.size(), 1u);
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_EQ(d.host.LastInfo()->text,
              L"Repair would have removed every triangle of this part, so nothing was changed.");
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem);
    EXPECT_TRUE(d.host.Logged(L"Repair: refused; it would have removed all 12 triangles, so the part is as it was."));
    EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));
    EXPECT_FALSE(d.doc.partChanged);
    EXPECT_EQ(d.doc.workingPart.TriangleCount(), 12u);
}

TEST(InputMeshTools, RepairLeavesAHollowPartAndASphereBesideALoosePlateWhole) {
    // A 20 mm sphere with a cavity of radius 19.9 mm wound inwards: two
    // bodies, so Repair asks, and finds nothing to mend.
    {
        ToolDocument d;
        mesh::TriangleMesh part = mesh::MakeTestSphere(20.0f);
        mesh::TriangleMesh cavity = mesh::MakeTestSphere(19.9f);
        for (std::size_t t = 0; t < cavity.indices.size(); t += 3)
            std::swap(cavity.indices[t + 1], cavity.indices[t + 2]);
        test::AppendMesh(part, cavity);
        part.RecomputeBounds();
        part.RecomputeNormals();
        AdoptPart(d.doc, part, L"/parts/hollow.stl");
        EXPECT_TRUE(d.doc.partValidation.problems.empty());
        const mesh::TriangleMesh before = d.doc.partAsLoaded;
        d.host.defaultAnswer = QuestionAnswer::Yes;
        d.doc.OnRepair();
        ASSERT_EQ(d.host.questions.size(), 1u);
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_EQ(d.host.LastInfo()->text,
                  L"Nothing was changed: every body of this part is closed and faces the right way.");
        EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Good);
        EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));
        EXPECT_FALSE(d.doc.partChanged);
    }
    // The sphere beside an open 100 x 100 mm plate of two triangles: the
    // plate is part of the part, not a crumb.
    {
        ToolDocument d;
        mesh::TriangleMesh part = mesh::MakeTestSphere(20.0f);
        mesh::TriangleMesh plate = test::MakeGridPlate(100.0f, 1);
        for (mesh::Vertex& v : plate.vertices) v.position = v.position + mesh::Vec3f{30, -50, 0};
        test::AppendMesh(part, plate);
        part.RecomputeBounds();
        part.RecomputeNormals();
        AdoptPart(d.doc, part, L"/parts/plate.stl");
        const mesh::TriangleMesh before = d.doc.partAsLoaded;
        d.host.defaultAnswer = QuestionAnswer::Yes;
        d.doc.OnRepair();
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_EQ(d.host.LastInfo()->text.find(L"Nothing was changed."), 0u) << d.host.LastInfo()->text;
        EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));
        EXPECT_EQ(d.doc.partAsLoaded.TriangleCount(), 9026u);
    }
}

TEST(InputMeshTools, RemeshThatFailsChangesNothingAndOneThatWorksReplacesThePart) {
    ToolDocument d;
    // A flat sheet encloses nothing, so contouring finds no surface.
    AdoptPart(d.doc, test::MakeGridPlate(20.0f, 4), L"/parts/sheet.stl");
    d.doc.remeshSettings.method = mesh::kRemeshIsotropic;
    const mesh::TriangleMesh before = d.doc.partAsLoaded;
    const std::uint32_t meshSerial = d.doc.meshSerial;

    mesh::RemeshSettings contour = d.doc.remeshSettings;
    contour.method = mesh::kRemeshContour;
    contour.targetEdgeMillimetres = 1.0f;
    d.host.remeshChoice = contour;
    d.doc.OnRemeshInputMesh();
    ASSERT_EQ(d.host.remeshStarts.size(), 1u);
    EXPECT_EQ(d.host.remeshStarts[0].method, mesh::kRemeshIsotropic);
    EXPECT_TRUE(d.host.Logged(L"Remesh Input Mesh: 32 triangles at 1 mm. Esc stops it."));
    bool failedAsError = false;
    for (const test::LogLine& line : d.host.log) {
        if (line.text.rfind(L"Remesh failed: ", 0) == 0) failedAsError = line.kind == LogKind::Error;
    }
    EXPECT_TRUE(failedAsError);
    EXPECT_FALSE(d.host.Logged(L"Remesh Input Mesh: Remesh"));
    EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));
    EXPECT_FALSE(d.doc.partChanged);
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.doc.meshSerial, meshSerial);
    EXPECT_EQ(d.host.outputPaneShows, 0);
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem);
    // Only the method is kept for next time.
    EXPECT_EQ(d.doc.remeshSettings.method, mesh::kRemeshContour);
    EXPECT_NE(d.doc.remeshSettings.targetEdgeMillimetres, 1.0f);

    // The closed cube remeshes isotropically and replaces the part.
    d.doc.OnTestCube();
    mesh::RemeshSettings isotropic = d.doc.remeshSettings;
    isotropic.method = mesh::kRemeshIsotropic;
    isotropic.targetEdgeMillimetres = 5.0f;
    d.host.remeshChoice = isotropic;
    d.doc.OnRemeshInputMesh();
    EXPECT_TRUE(d.host.Logged(L"Remesh Input Mesh: Remesh: 12 -> "));
    EXPECT_GT(d.doc.partAsLoaded.TriangleCount(), 12u);
    EXPECT_TRUE(d.doc.partChanged);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.host.outputPaneShows, 1);
}

// A tool that replaces the part is not undone, and Undo does not cross it:
// no step left from before would fit a cage to a part no longer there.
TEST(InputMeshTools, UndoDoesNotReachBackAcrossAToolThatReplacedThePart) {
    ToolDocument d;
    d.doc.OnTestCylinder();
    d.doc.Edit([](DocumentEdit& edit) { edit.projection.type = mesh::ProjectionType::Sphere; });
    CommandState undo;
    d.doc.OnUpdateEditUndo(undo);
    ASSERT_TRUE(undo.enabled);

    ASSERT_TRUE(d.doc.SimplifyInputMesh());
    const mesh::Projection after = d.doc.projection;
    const std::size_t triangles = d.doc.partAsLoaded.TriangleCount();
    d.doc.OnUpdateEditUndo(undo);
    EXPECT_FALSE(undo.enabled);
    d.doc.OnEditUndo();
    EXPECT_TRUE(d.doc.projection == after);
    EXPECT_EQ(d.doc.projection.type, mesh::ProjectionType::Sphere);
    EXPECT_EQ(d.doc.partAsLoaded.TriangleCount(), triangles);

    // A placement change after the tool is undone as ever.
    d.doc.Edit([](DocumentEdit& edit) { edit.projection.type = mesh::ProjectionType::Plane; });
    d.doc.OnUpdateEditUndo(undo);
    EXPECT_TRUE(undo.enabled);
    d.doc.OnEditUndo();
    EXPECT_EQ(d.doc.projection.type, mesh::ProjectionType::Sphere);
}

// The first log line that holds `part`, or the log's length.
std::size_t FirstLogged(const test::ToolHost& host, const CString& part) {
    for (std::size_t i = 0; i < host.log.size(); ++i) {
        if (host.log[i].text.find(part) != CString::npos) return i;
    }
    return host.log.size();
}

// Triangles whose corners' cross product is exactly zero.
std::uint64_t TrianglesWithNoArea(const mesh::TriangleMesh& m) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const mesh::Vec3d a = mesh::ToDouble(m.vertices[m.indices[i]].position);
        const mesh::Vec3d n = mesh::Cross(mesh::ToDouble(m.vertices[m.indices[i + 1]].position) - a,
                                          mesh::ToDouble(m.vertices[m.indices[i + 2]].position) - a);
        count += n == mesh::Vec3d{} ? 1 : 0;
    }
    return count;
}

TEST(InputMeshTools, FarFromTheOriginTheToolsWarnFirstAndCallNoDamagedResultASuccess) {
    // 10 km out floats are held in steps of 1 mm: too coarse for 0.6 mm
    // triangles, and the warning comes before the work.
    const float out = 10'000'000.0f;
    for (const mesh::RemeshMethod method : {mesh::kRemeshIsotropic, mesh::kRemeshContour}) {
        SCOPED_TRACE(method);
        ToolDocument d;
        AdoptPart(d.doc, test::MakeBox({out - 10, -10, -10}, {out + 10, 10, 10}), L"/parts/far.stl");
        mesh::RemeshSettings settings;
        settings.method = method;
        settings.targetEdgeMillimetres = 0.6f;
        d.doc.RemeshInputMesh(settings);
        const std::size_t start = FirstLogged(d.host, L"Remesh Input Mesh: 12 triangles at 0.6 mm. Esc stops it.");
        const std::size_t warning = FirstLogged(d.host, L"The part lies 10 km from the origin");
        const std::size_t done = FirstLogged(d.host, L"Remesh Input Mesh: Remesh");
        ASSERT_LT(warning, d.host.log.size());
        EXPECT_EQ(d.host.log[warning].kind, LogKind::Warning);
        EXPECT_NE(d.host.log[warning].text.find(L"steps of 1 mm: too coarse for triangles of 0.6 mm"), CString::npos);
        EXPECT_LT(start, warning);
        EXPECT_LT(warning, done);
        // What the part now holds, counted here; any of it and no line of
        // the tool is green, and the Information pane is not.
        const std::uint64_t noArea = TrianglesWithNoArea(d.doc.partAsLoaded);
        const std::uint64_t crossing = mesh::SelfIntersectingTriangles(d.doc.partAsLoaded, nullptr).size();
        if (method == mesh::kRemeshIsotropic) {
            EXPECT_GT(noArea + crossing, 0u);
        }
        if (noArea + crossing > 0) {
            for (const test::LogLine& line : d.host.log) {
                if (line.text.rfind(L"Remesh Input Mesh:", 0) == 0) {
                    EXPECT_NE(line.kind, LogKind::Good) << line.text;
                }
            }
            ASSERT_NE(d.host.LastInfo(), nullptr);
            EXPECT_NE(d.host.LastInfo()->kind, InfoKind::Good);
            EXPECT_TRUE(d.host.Logged(L"Remesh Input Mesh: the result has "));
        }
        if (noArea > 0) {
            EXPECT_TRUE(d.host.Logged(FormatWithThousands(noArea) + L" triangles with no area"));
        }
    }

    // Simplify warns for the part's own triangles, 0.8 mm long.
    ToolDocument far;
    AdoptPart(far.doc, test::MakeGridBox({out - 10, -10, -10}, {out + 10, 10, 10}, 24), L"/parts/grid.stl");
    far.doc.simplifySettings.meshDetailError = 0.05f;
    far.doc.SimplifyInputMesh();
    const std::size_t warning = FirstLogged(far.host, L"The part lies 10 km from the origin");
    ASSERT_LT(warning, far.host.log.size());
    EXPECT_LT(FirstLogged(far.host, L"Esc stops it."), warning);
    EXPECT_LT(warning, FirstLogged(far.host, L"Simplify Input Mesh: Mesh simplify"));

    // At the origin the same cube remeshes cleanly, with no warning, in green.
    ToolDocument near;
    AdoptPart(near.doc, test::MakeBox({-10, -10, -10}, {10, 10, 10}), L"/parts/near.stl");
    mesh::RemeshSettings isotropic;
    isotropic.method = mesh::kRemeshIsotropic;
    isotropic.targetEdgeMillimetres = 2.0f;
    ASSERT_TRUE(near.doc.RemeshInputMesh(isotropic));
    EXPECT_FALSE(near.host.Logged(L"The part lies"));
    EXPECT_FALSE(near.host.Logged(L"the result has"));
    const std::size_t done = FirstLogged(near.host, L"Remesh Input Mesh: Remesh");
    ASSERT_LT(done, near.host.log.size());
    EXPECT_EQ(near.host.log[done].kind, LogKind::Good);
    EXPECT_EQ(TrianglesWithNoArea(near.doc.partAsLoaded), 0u);
}

// Escape pressed while the tool ran, but after its last look at the stop
// flag: the work is done, yet the person asked for the part as it was.
TEST(InputMeshTools, EscapeTheToolDidNotSeeStillLeavesThePartAsItWas) {
    ToolDocument d;
    AdoptPart(d.doc, test::MakeGridBox({0, 0, 0}, {30, 20, 10}, 24), L"/parts/grid.stl");
    const mesh::TriangleMesh before = d.doc.partAsLoaded;
    const std::uint32_t meshSerial = d.doc.meshSerial;
    d.host.escapeAfterLastLook = true;

    mesh::RemeshSettings isotropic = d.doc.remeshSettings;
    isotropic.method = mesh::kRemeshIsotropic;
    isotropic.targetEdgeMillimetres = 2.0f;
    EXPECT_FALSE(d.doc.RemeshInputMesh(isotropic));
    ASSERT_FALSE(d.host.log.empty());
    EXPECT_EQ(d.host.log.back().text, L"Remesh Input Mesh: stopped. The part is as it was.");
    EXPECT_EQ(d.host.log.back().kind, LogKind::Warning);

    d.doc.simplifySettings.meshDetailError = 0.05f;
    EXPECT_FALSE(d.doc.SimplifyInputMesh());
    EXPECT_EQ(d.host.log.back().text, L"Simplify Input Mesh: stopped. The part is as it was.");

    EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));
    EXPECT_FALSE(d.doc.partChanged);
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.doc.meshSerial, meshSerial);

    // Without the key both tools change the part, so the above was the stop.
    d.host.escapeAfterLastLook = false;
    EXPECT_TRUE(d.doc.RemeshInputMesh(isotropic));
    EXPECT_FALSE(SameBytes(d.doc.partAsLoaded, before));
}

TEST(InputMeshTools, ValidateTakesTheCurrentResultOrElseThePart) {
    ToolDocument d;
    d.doc.OnTestCube();
    d.doc.remeshEnabled = d.doc.displacementEnabled = d.doc.simplifyEnabled = false;
    d.doc.OnSettingsChanged();
    d.doc.Process();
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    ASSERT_TRUE(d.doc.IsResultCurrent());
    d.doc.partValidation = mesh::ValidationReport{};
    d.doc.resultValidationMesh = nullptr;
    d.host.log.push_back({L"old line", LogKind::Plain});
    const int clears = d.host.logClears;
    d.doc.OnValidate();
    EXPECT_EQ(d.host.logClears, clears + 1);
    EXPECT_FALSE(d.host.Logged(L"old line"));
    EXPECT_EQ(d.doc.resultValidationMesh, &d.doc.ShownMesh());
    EXPECT_EQ(d.doc.resultValidation.triangleCount, 12u);
    EXPECT_TRUE(d.doc.resultValidation.selfIntersectionsSearched);
    EXPECT_EQ(d.doc.partValidation.triangleCount, 0u);
    EXPECT_EQ(d.host.outputPaneShows, 1);
    EXPECT_FALSE(d.host.log.empty());

    // With a placement tool in use the part is what is shown and validated.
    d.doc.placementToolActive = true;
    d.doc.Validate();
    EXPECT_EQ(d.doc.partValidation.triangleCount, 12u);
    EXPECT_TRUE(d.doc.partValidation.selfIntersectionsSearched);
}

// Validate after a stopped run runs that run to its end first, but under its
// progress while the window paints, not in one wait that held the window for
// the whole run; Escape then stops it, and the part as shown is validated.
TEST(InputMeshTools, ValidateAfterAStopRunsTheRestUnderItsProgressWhereEscapeStopsIt) {
    ToolDocument d;
    test::TextureTheTestCube(d.doc);
    const auto processAndStop = [&d] {
        test::RunHold hold;
        hold.Install(d.doc.pipeline, "Checking the mesh");
        d.doc.Process();
        const bool reached = hold.WaitReached();
        d.doc.StopProcessing();
        hold.Release();
        const bool taken = test::PollUntilApplied(d.doc);
        d.doc.pipeline.SetProgressWatcher({});
        return reached && taken && d.host.Logged(L"Stopped. The part is as it was");
    };
    const auto paneSaid = [&d](const CString& start) {
        for (const test::InfoMessage& message : d.host.info)
            if (message.text.rfind(start, 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(processAndStop());
    ASSERT_TRUE(d.doc.NeedsProcessing());
    d.host.info.clear();
    d.host.paintPumps = 0;
    d.doc.OnValidate();
    EXPECT_GT(d.host.paintPumps.load(), 0);
    EXPECT_TRUE(paneSaid(L"Processing before validating: ")) << d.host.info.size();
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_TRUE(d.host.LastInfo()->text.empty()) << CStringToUtf8(d.host.LastInfo()->text);
    EXPECT_TRUE(d.host.Logged(L"Processed: "));
    EXPECT_TRUE(d.doc.IsResultCurrent());
    EXPECT_EQ(d.doc.resultValidationMesh, &d.doc.ShownMesh());
    EXPECT_GT(d.doc.resultValidation.triangleCount, 100u);

    // Stopped again, and Escape held in Validate's wait: the run stays
    // stopped, and the part as shown, the cube, is validated.
    d.doc.displacementSettings.strengthMillimetres = 0.7f;
    d.doc.OnSettingsChanged();
    ASSERT_TRUE(processAndStop());
    d.doc.partValidation = mesh::ValidationReport{};
    d.host.escapeDown = true;
    d.doc.OnValidate();
    d.host.escapeDown = false;
    EXPECT_TRUE(d.host.Logged(L"Stopped. The part is as it was; Process runs the rest when asked."));
    EXPECT_FALSE(d.host.Logged(L"Processed: "));
    EXPECT_TRUE(d.doc.NeedsProcessing());
    EXPECT_EQ(&d.doc.ShownMesh(), &d.doc.workingPart);
    EXPECT_EQ(d.doc.partValidation.triangleCount, 12u);
    EXPECT_TRUE(d.doc.partValidation.selfIntersectionsSearched);
}

TEST(InputMeshTools, CheckPrintabilityNamesWhatNeedsSupport) {
    ToolDocument d;
    d.doc.OnTestCube();
    d.doc.OnCheckPrintability();
    ASSERT_TRUE(d.doc.printability.checked);
    ASSERT_NE(d.host.LastInfo(), nullptr);
    const CString clear = d.host.LastInfo()->text;
    EXPECT_NE(clear.find(L". Every layer has something beneath it and nothing reaches far past the layer below."),
              CString::npos)
        << clear;
    EXPECT_EQ(clear.find(L"\n"), CString::npos);
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Good);

    // A second block hanging 10 mm above the first starts in the air.
    mesh::TriangleMesh two = test::MakeBox({0, 0, 0}, {10, 10, 10});
    test::AppendMesh(two, test::MakeBox({0, 0, 20}, {10, 10, 30}));
    AdoptPart(d.doc, two, L"/parts/two.stl");
    d.doc.OnCheckPrintability();
    const CString text = d.host.LastInfo()->text;
    EXPECT_NE(text.find(L".\nRed: where the support goes - a layer with nothing beneath it."), CString::npos) << text;
    EXPECT_NE(text.find(L"\nEnable support in the slicer, or move the texture or displace less."), CString::npos);
    EXPECT_EQ(text.find(L"Every layer"), CString::npos);
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Caution);
}

TEST(InputMeshTools, ARepairThatCouldOnlyLoseThePartSaysWhatIsLeftAndWhy) {
    // A lone triangle 3.74 mm across: nothing to weld it to, and its reverse,
    // which its border would be filled with as a small hole, is no repair.
    {
        ToolDocument d;
        mesh::TriangleMesh single;
        test::AddLooseTriangle(single, {0, 0, 0}, {3, 0, 0}, {0, 2, 1});
        single.RecomputeBounds();
        single.RecomputeNormals();
        AdoptPart(d.doc, single, L"/parts/triangle.stl");
        d.host.defaultAnswer = QuestionAnswer::Yes;
        d.doc.OnRepair();
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_EQ(d.host.LastInfo()->text,
                  L"Nothing was changed. What is wrong with this part is not something Repair mends: large holes are "
                  L"not filled, and triangles passing through others are mended when the part is saved.\n1 triangle "
                  L"shares no edge with any other: its corners are too far from the others to weld, and closing it "
                  L"would only lay it on its own reverse.");
        EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Caution);
        EXPECT_FALSE(d.doc.partChanged);
        EXPECT_EQ(d.doc.partAsLoaded.TriangleCount(), 1u);
    }
    // A 3 mm cup wound inwards: closing its top would give a part inside out;
    // at 0.3 mm it would enclose -0.027 cubic mm, which is not nothing.
    for (const float side : {3.0f, 0.3f}) {
        ToolDocument d;
        mesh::TriangleMesh cup = test::MakeGridBox({0, 0, 0}, {side, side, side}, 1);
        cup.indices.resize(30);
        for (std::size_t t = 0; t < 10; ++t) std::swap(cup.indices[3 * t + 1], cup.indices[3 * t + 2]);
        cup.RecomputeBounds();
        cup.RecomputeNormals();
        AdoptPart(d.doc, cup, L"/parts/cup.stl");
        const mesh::TriangleMesh before = d.doc.partAsLoaded;
        d.host.defaultAnswer = QuestionAnswer::Yes;
        d.doc.OnRepair();
        ASSERT_NE(d.host.LastInfo(), nullptr);
        const CString enclosed = side == 3.0f ? L"-27" : L"-0.027";
        EXPECT_EQ(d.host.LastInfo()->text,
                  L"Repair would have turned this part inside out (" + enclosed +
                      L" cubic mm where it encloses 0), so nothing was changed.\nIts 4 open edges and 0 non-manifold "
                      L"edges are left for the modelling tool.");
        EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem);
        EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, before));
        EXPECT_FALSE(d.doc.partChanged);
    }
}

// An open cup of `sides` sides standing on z = 0 about the z axis: a bottom
// fanned from its centre and a wall of one row of quads, wound outwards, its
// top left open.
mesh::TriangleMesh MakeOpenCup(std::uint32_t sides, float radius, float height) {
    mesh::TriangleMesh m;
    m.vertices.push_back({{0, 0, 0}, {}});
    for (std::uint32_t i = 0; i < sides; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / sides;
        const float x = static_cast<float>(radius * std::cos(a)), y = static_cast<float>(radius * std::sin(a));
        m.vertices.push_back({{x, y, 0}, {}});
        m.vertices.push_back({{x, y, height}, {}});
    }
    for (std::uint32_t i = 0; i < sides; ++i) {
        const std::uint32_t low = 1 + 2 * i, high = low + 1, nextLow = 1 + 2 * ((i + 1) % sides), nextHigh = nextLow + 1;
        m.indices.insert(m.indices.end(), {0, nextLow, low, low, nextLow, nextHigh, low, nextHigh, high});
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

// Area and enclosed volume summed in double about the origin, near which
// the parts below lie.
struct Measured {
    double area = 0.0;
    double volume = 0.0;
};
Measured Measure(const mesh::TriangleMesh& m) {
    Measured sum;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const mesh::Vec3d a = mesh::ToDouble(m.vertices[m.indices[t]].position);
        const mesh::Vec3d b = mesh::ToDouble(m.vertices[m.indices[t + 1]].position);
        const mesh::Vec3d c = mesh::ToDouble(m.vertices[m.indices[t + 2]].position);
        sum.area += 0.5 * mesh::Length(mesh::Cross(b - a, c - a));
        sum.volume += mesh::Dot(a, mesh::Cross(b, c)) / 6.0;
    }
    return sum;
}

// The lump scaled to `across` mm at its widest, as a part stored in metres
// reads in millimetres.
mesh::TriangleMesh SmallLump(float across) {
    mesh::TriangleMesh m = test::MakeOrganicLump();
    const float widest = std::max({m.boundsMax.x - m.boundsMin.x, m.boundsMax.y - m.boundsMin.y,
                                   m.boundsMax.z - m.boundsMin.z});
    for (mesh::Vertex& v : m.vertices) v.position = v.position * (across / widest);
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

bool AnyGoodLine(const test::ToolHost& host, const CString& prefix) {
    for (const test::LogLine& line : host.log) {
        if (line.text.rfind(prefix, 0) == 0 && line.kind == LogKind::Good) return true;
    }
    return false;
}

TEST(InputMeshTools, RemeshSaysHowMuchThePartsSizeChangedOrRefuses) {
    // A lump 0.15 mm across, as a part stored in metres reads, on cells of
    // 0.2 mm: contouring would leave a twentieth of its volume, so it is
    // refused before the work, by its size, and the part stays.
    ToolDocument d;
    AdoptPart(d.doc, SmallLump(0.15f), L"/parts/lump.stl");
    const mesh::TriangleMesh lump = d.doc.partAsLoaded;
    mesh::RemeshSettings contour;
    contour.method = mesh::kRemeshContour;
    contour.targetEdgeMillimetres = 0.2f;
    // What the contouring would make of it, measured here.
    mesh::TriangleMesh made = lump;
    mesh::Remesh(made, contour, {});
    const Measured part = Measure(lump), left = Measure(made);
    EXPECT_NEAR(part.volume, 0.000894, 0.0000005);
    EXPECT_NEAR(left.volume, 0.0000443, 0.00000005);
    EXPECT_FALSE(d.doc.RemeshInputMesh(contour));
    const CString refusal =
        L"Remesh Input Mesh: refused. The part is only 0.15 mm across, less than 2 triangles of the 0.20 mm asked "
        L"for: made again at that size, it would keep only a handful of triangles. An STL file carries no unit and "
        L"is read in millimetres, so a part drawn in metres or inches opens this small. Scale it to millimetres in "
        L"the program that made it and open it again, or choose a triangle size of 0.037 mm or less. Nothing was "
        L"changed.";
    ASSERT_FALSE(d.host.log.empty());
    EXPECT_EQ(d.host.log.back().text, refusal);
    EXPECT_EQ(d.host.log.back().kind, LogKind::Error);
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_EQ(d.host.LastInfo()->text, refusal);
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem);
    EXPECT_FALSE(AnyGoodLine(d.host, L"Remesh Input Mesh:"));
    EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, lump));
    EXPECT_FALSE(d.doc.partChanged);
    EXPECT_FALSE(d.doc.IsModified());

    // A sphere 1 mm across remeshed isotropically towards edges of 0.24 mm,
    // four of them across: the result keeps its size within a tenth
    // (-10 %), and nothing is said of it.
    ToolDocument small;
    AdoptPart(small.doc, mesh::MakeTestSphere(0.5f), L"/parts/sphere.stl");
    const Measured sphere = Measure(small.doc.partAsLoaded);
    mesh::RemeshSettings isotropic;
    isotropic.method = mesh::kRemeshIsotropic;
    isotropic.targetEdgeMillimetres = 0.24f;
    ASSERT_TRUE(small.doc.RemeshInputMesh(isotropic));
    const Measured coarse = Measure(small.doc.partAsLoaded);
    // 4/3 pi 0.5^3 = 0.5236 for the round sphere; its triangles hold a little less.
    EXPECT_NEAR(sphere.volume, 0.523, 0.0005);
    EXPECT_GT(coarse.volume, 0.9 * sphere.volume);
    for (const test::LogLine& line : small.host.log) {
        EXPECT_EQ(line.text.find(L"size"), CString::npos) << CStringToUtf8(line.text);
    }
    EXPECT_TRUE(small.doc.partChanged);
    test::SelfIntersectionCount damage = test::CountSelfIntersections(small.doc.partAsLoaded);
    EXPECT_EQ(damage.intersectingPairs, 0u);
    EXPECT_EQ(damage.foldedEdges, 0u);

    // An open cup of 64 sides, 10 mm in radius and 30 mm tall, contoured at
    // 0.2 mm: the contouring closes its top, filling it. Its area is the
    // bottom's 32 x 100 x sin(2 pi / 64) = 313.655 square mm and the wall's
    // 64 x 20 sin(pi / 64) x 30 = 1,884.198; the plug holds the bottom's
    // area times 30, 9,409.6 cubic mm, inside 2 x 313.655 + 1,884.198 =
    // 2,511.5 square mm.
    ToolDocument cup;
    AdoptPart(cup.doc, MakeOpenCup(64, 10.0f, 30.0f), L"/parts/cup.stl");
    EXPECT_NEAR(Measure(cup.doc.partAsLoaded).area, 2197.853, 0.001);
    ASSERT_TRUE(cup.doc.RemeshInputMesh(contour));
    const Measured plug = Measure(cup.doc.partAsLoaded);
    EXPECT_NEAR(plug.volume, 9409.6, 0.01 * 9409.6);
    EXPECT_NEAR(plug.area, 2511.5, 0.01 * 2511.5);
    // The figures of the line.
    EXPECT_NEAR(plug.volume, 9409.0, 0.5);
    EXPECT_NEAR(plug.area, 2509.0, 0.5);
    EXPECT_EQ(std::lround((plug.area / 2197.853 - 1.0) * 100.0), 14);
    const CString closed = L"the part is open and the result closed, enclosing 9,409 cubic mm; area 2,198 to 2,509 "
                           L"square mm (+14 %)";
    EXPECT_EQ(cup.host.log.back().text, L"Remesh Input Mesh: the result's size differs from the part's: " + closed + L".");
    EXPECT_EQ(cup.host.log.back().kind, LogKind::Warning);
    EXPECT_EQ(cup.host.LastInfo()->kind, InfoKind::Caution);
    EXPECT_FALSE(AnyGoodLine(cup.host, L"Remesh Input Mesh:"));
    damage = test::CountSelfIntersections(cup.doc.partAsLoaded);
    EXPECT_EQ(damage.intersectingPairs, 0u);
    EXPECT_EQ(damage.foldedEdges, 0u);
}

// A sphere of 960 triangles on corners of their own, each pulled 20 % in:
// contouring refuses it before the work and says why; the part stays.
TEST(InputMeshTools, RemeshRefusesASoupItCannotContour) {
    ToolDocument d;
    AdoptPart(d.doc, test::MakeShrunkSoup(test::MakeRingSphere(5.0f, 16), 0.2f), L"/parts/soup.stl");
    const mesh::TriangleMesh soup = d.doc.partAsLoaded;
    mesh::RemeshSettings contour;
    contour.method = mesh::kRemeshContour;
    contour.targetEdgeMillimetres = 0.25f;
    EXPECT_FALSE(d.doc.RemeshInputMesh(contour));
    const CString why =
        L"the part's triangles share few of their edges (2,880 of its 2,880 edges are open): their corners are too "
        L"far apart to weld, and contouring would read a surface through every gap between them; mend the part in "
        L"the modelling tool";
    EXPECT_TRUE(d.host.Logged(L"Remesh failed: " + why));
    EXPECT_FALSE(d.host.Logged(L"  time:"));
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_EQ(d.host.LastInfo()->text, L"The part could not be remeshed.\n" + why);
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem);
    EXPECT_TRUE(SameBytes(d.doc.partAsLoaded, soup));
    EXPECT_FALSE(d.doc.partChanged);
}

}  // namespace
}  // namespace ridgeforge
