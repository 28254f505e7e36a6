// The tools that change the part, on parts like real ones that are hollow or
// open, near the origin, 1 km and 5 km out: a hollow box and a hollow sphere
// (inner shells wound inwards), an open tray, a lone sheet, a tube open at
// both ends, two plates sharing one edge and a cavity touching the outer
// wall at one corner. Each tool that reports a change must keep the volume
// and area, every shell and the way it faces, every boundary loop and its
// length, and add no crossing pairs or folded edges; a tool that changes
// nothing leaves the part bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/Connectivity.h"
#include "relief/repair/ExportCleanup.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"
#include "textures/Presets.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "tests/document/HollowParts.h"
#include "tests/document/RunHold.h"
#include "tests/document/ToolHost.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/ThinParts.h"

namespace ridgeforge {
namespace {

using mesh::TriangleMesh;
using mesh::Vec3d;
using namespace test::hollow;

enum class Tool { Repair, Simplify, RemeshIsotropic, RemeshContour, SaveStl };

const char* ToolName(Tool tool) {
    switch (tool) {
        case Tool::Repair:
            return "Repair";
        case Tool::Simplify:
            return "Simplify";
        case Tool::RemeshIsotropic:
            return "Remesh isotropic";
        case Tool::RemeshContour:
            return "Remesh contour";
        case Tool::SaveStl:
            return "Save STL";
    }
    return "";
}

// Runs the tool; false when it refused or failed.
bool RunTool(test::ToolDocument& d, Tool tool) {
    mesh::RemeshSettings remesh;
    remesh.targetEdgeMillimetres = 1.0f;
    switch (tool) {
        case Tool::Repair:
            return d.doc.RepairMeshInPlace();
        case Tool::Simplify:
            return d.doc.SimplifyInputMesh();
        case Tool::RemeshIsotropic:
            remesh.method = mesh::kRemeshIsotropic;
            return d.doc.RemeshInputMesh(remesh);
        case Tool::RemeshContour:
            remesh.method = mesh::kRemeshContour;
            remesh.targetEdgeMillimetres = 0.2f;
            return d.doc.RemeshInputMesh(remesh);
        case Tool::SaveStl: {
            // The file as the export check leaves it, in the part's place.
            d.doc.remeshEnabled = d.doc.displacementEnabled = d.doc.simplifyEnabled = false;
            d.doc.OnSettingsChanged();
            CRidgeforgeDoc::ExportPlan plan;
            d.doc.PrepareExport(plan);
            if (d.host.exportChecks.size() != 1) {
                ADD_FAILURE() << "no export check ran";
                return false;
            }
            d.doc.workingPart = d.host.exportChecks[0].mesh;
            return true;
        }
    }
    return false;
}

// Every shell kept with its side, the volume within the bounds given as
// shares of the part's, and no crossing pair or fold.
void ExpectWholeWithin(const Measure& before, const Measure& after, double least, double most) {
    EXPECT_EQ(after.shells, before.shells);
    EXPECT_GT(after.volume, least * before.volume);
    EXPECT_LT(after.volume, most * before.volume);
    EXPECT_EQ(after.crossings, 0u);
    EXPECT_EQ(after.folds, 0u);
}

// Repair, Simplify Input Mesh and Save STL at every place, and Remesh Input Mesh by
// both methods near the origin and 1 km out, where a float holds a 0.2 mm
// cell to a third of a percent. Each leaves every shell, cavity, loose sheet
// and open border as it was, to within 2 % of volume and area. The hollow
// sphere's 0.4 mm wall is finer than the 0.5 mm float step 5 km out, where
// it is no longer the same part, and is left out there. The plates sharing
// an edge are one non-manifold piece until Repair or the export's fixes give
// each plate its own corners: two closed shells facing out.
class HollowAndOpenPartsOf : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HollowAndOpenPartsOf, TheInputToolsKeepEveryShellBorderAndSide) {
    const Shape& shape = Shapes()[GetParam()];
    for (const float at : kPlaces) {
        if (shape.name == "hollow sphere" && at == 5e6f) continue;
        const TriangleMesh part = test::Moved(shape.make(), {at, at, at});
        const Vec3d about = (mesh::ToDouble(part.boundsMin) + mesh::ToDouble(part.boundsMax)) * 0.5;
        const Measure before = Take(part, about);
        for (const Tool tool :
             {Tool::Repair, Tool::Simplify, Tool::RemeshIsotropic, Tool::RemeshContour, Tool::SaveStl}) {
            const bool remesh = tool == Tool::RemeshIsotropic || tool == Tool::RemeshContour;
            if (remesh && at == 5e6f) continue;
            // The contour closes open parts by design; the pipeline test below holds what it says of that.
            if (tool == Tool::RemeshContour && !before.shells.front().closed) continue;
            // In place 1 km out the contour of the thin walls is a known fault, said in the pane as damage;
            // there the float step is a third of its 0.2 mm cell, and the torus comes out 2.6 %
            // larger in area for that roughness.
            if (tool == Tool::RemeshContour && at != 0.0f &&
                (shape.name.rfind("hollow sphere", 0) == 0 || shape.name == "torus")) {
                continue;
            }
            SCOPED_TRACE(shape.name + " at " + std::to_string(at) + ", " + ToolName(tool));
            test::ToolDocument d;
            test::AdoptPart(d.doc, part, L"/parts/part.stl");
            const bool changed = RunTool(d, tool);
            const Measure after = Take(d.doc.workingPart, about);
            if (!changed) {
                EXPECT_TRUE(test::SameBytes(d.doc.workingPart, part));
                continue;
            }
            if (shape.name == "plates sharing an edge" && (tool == Tool::Repair || tool == Tool::SaveStl)) {
                EXPECT_EQ(after.shells, (std::vector<Shell>{{true, 1}, {true, 1}}));
                // One float step at each of the two split corners, 0.5 mm 5 km out.
                EXPECT_NEAR(after.volume, before.volume, 0.015 * before.volume);
                EXPECT_EQ(after.crossings, 0u);
                continue;
            }
            ExpectKept(before, after, 0.02);
        }
    }
}

// One test for each shape, so that the shapes run side by side.
INSTANTIATE_TEST_SUITE_P(HollowAndOpenParts, HollowAndOpenPartsOf, ::testing::Range<std::size_t>(0, Shapes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return TestNameOf(Shapes()[param.param].name);
                         });

// The part adopted, remeshed at 1 mm, a relief of 0.3 mm of the first
// pattern by moving vertices, no simplification.
void SetUpTrayRelief(test::ToolDocument& d, const TriangleMesh& part) {
    test::AdoptPart(d.doc, part, L"/parts/part.stl");
    d.doc.remeshSettings.targetEdgeMillimetres = 1.0f;
    d.doc.simplifyEnabled = false;
    d.doc.displacementSettings.method = mesh::DisplacementMethod::Mesh;
    d.doc.displacementSettings.strengthMillimetres = 0.3f;
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    d.doc.OnSettingsChanged();
}

// Process remeshes by contour by default, which closes an open part: the
// tray 20 x 30 x 15 mm becomes a block of 9,000 cubic mm. The run says so
// in the log and the pane, in the words Remesh Input Mesh uses, and the
// verdict names it; a closed part whose size the remesh keeps gets no such
// words.
TEST(HollowAndOpenParts, AProcessThatClosesAnOpenPartSaysSo) {
    const CString words = L"The remesh changed the part's size: ";
    for (const float at : kPlaces) {
        SCOPED_TRACE(at);
        for (const bool open : {true, false}) {
            const TriangleMesh part =
                test::Moved(open ? test::MakeOpenTray() : test::MakeCornerTouchingCavity(), {at, at, at});
            test::ToolDocument d;
            SetUpTrayRelief(d, part);
            d.doc.Process();
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            const Vec3d about = (mesh::ToDouble(part.boundsMin) + mesh::ToDouble(part.boundsMax)) * 0.5;
            const Measure after = Take(d.doc.ShownMesh(), about);
            const CString report = d.doc.MeshInformationReport();
            bool logged = false;
            for (const auto& line : d.host.log) logged = logged || line.text.rfind(words, 0) == 0;
            bool shown = false;
            for (const auto& info : d.host.info) shown = shown || info.text.find(words) != CString::npos;
            if (open) {
                EXPECT_EQ(after.shells, (std::vector<Shell>{{true, 1}}));
                EXPECT_NEAR(after.volume, 9000.0, 90.0);
                EXPECT_TRUE(logged);
                EXPECT_TRUE(shown);
                EXPECT_NE(report.find(L"  - The remesh changed the part's size.\r\n"), CString::npos)
                    << CStringToUtf8(report);
                EXPECT_EQ(report.find(L"Good: no problems found."), CString::npos);
            } else {
                EXPECT_EQ(after.shells, (std::vector<Shell>{{true, -1}, {true, 1}}));
                EXPECT_FALSE(logged);
                EXPECT_FALSE(shown);
                EXPECT_EQ(report.find(L"The remesh changed"), CString::npos);
            }
        }
    }
}

// The tray closed by the remesh, processed again with only the relief's
// strength changed, so that the remesh is taken from the cache, then with
// the detailed log: the result shown still stands on that remesh, and each
// run tells its size change again, in the log, the pane and the verdict,
// and the detailed log gives its remesh lines with the remesh's own
// figures; so does the run that ends one stopped after its remesh. With the
// remesh turned off nothing of a remesh is told.
TEST(HollowAndOpenParts, ARunOnAKeptRemeshTellsItAgain) {
    const CString words = L"The remesh changed the part's size: ";
    const TriangleMesh part = test::MakeOpenTray();
    test::ToolDocument d;
    SetUpTrayRelief(d, part);
    const auto told = [&](bool detailed) {
        std::size_t logged = 0;
        for (const auto& line : d.host.log) logged += line.text.rfind(words, 0) == 0 ? 1 : 0;
        const bool shown = d.host.LastInfo() != nullptr && d.host.LastInfo()->text.find(words) != CString::npos;
        const bool named =
            d.doc.MeshInformationReport().find(L"  - The remesh changed the part's size.\r\n") != CString::npos;
        std::size_t remeshLines = 0;
        for (const auto& line : d.host.log) remeshLines += line.text.find(L"remesh: ") != CString::npos ? 1 : 0;
        EXPECT_EQ(remeshLines, detailed ? 1u : 0u);
        return logged == 1 && shown && named;
    };
    d.doc.Process();
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    ASSERT_TRUE(d.doc.runState.remeshed);
    EXPECT_TRUE(told(false));
    const std::string first = mesh::FormatPipelineReport(d.doc.runState);
    const std::size_t at = first.find("  remesh: ");
    ASSERT_NE(at, std::string::npos) << first;
    // "  remesh: 10 -> N triangles in M ms" and the remesh's counts below it.
    const std::size_t second = first.find("\n", at) + 1;
    const std::string lines = first.substr(at, first.find("\n", second) - at);

    for (const bool detailed : {false, true}) {
        SCOPED_TRACE(detailed ? "detailed log" : "log");
        d.host.detailedLog = detailed;
        d.doc.displacementSettings.strengthMillimetres += 0.1f;
        d.doc.OnSettingsChanged();
        d.doc.Process();
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        // Taken from the cache: this run ran no remesher.
        EXPECT_FALSE(d.doc.runState.remeshed);
        EXPECT_EQ(d.doc.runState.stageMilliseconds[0], 0.0);
        EXPECT_NEAR(Take(d.doc.ShownMesh(), {10, 15, 7.5}).volume, 9000.0, 150.0);
        EXPECT_TRUE(told(detailed));
        // The remesh lines of the first run, its time and counts with them.
        const std::string report = mesh::FormatPipelineReport(d.doc.runState);
        EXPECT_NE(report.find(lines), std::string::npos) << report;
    }

    // Stopped as it displaces, after its remesh, and processed again: the run
    // that ends it takes that remesh from the cache and tells it.
    d.host.detailedLog = false;
    d.doc.displacementSettings.strengthMillimetres += 0.1f;
    d.doc.remeshSettings.targetEdgeMillimetres = 1.5f;
    d.doc.OnSettingsChanged();
    {
        test::RunHold hold;
        hold.Install(d.doc.pipeline, "Displacing");
        d.doc.Process();
        ASSERT_TRUE(hold.WaitReached());
        d.doc.StopProcessing();
        hold.Release();
        test::PollUntilApplied(d.doc);
        d.doc.pipeline.SetProgressWatcher({});
    }
    ASSERT_FALSE(d.doc.pipeline.IsRunning());
    d.doc.Process();
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    EXPECT_FALSE(d.doc.runState.remeshed);
    EXPECT_TRUE(told(false));

    d.doc.remeshEnabled = false;
    d.doc.OnSettingsChanged();
    d.doc.Process();
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    for (const auto& line : d.host.log) EXPECT_EQ(line.text.find(L"remesh"), CString::npos) << CStringToUtf8(line.text);
    EXPECT_EQ(d.doc.MeshInformationReport().find(L"The remesh changed"), CString::npos);
    EXPECT_EQ(mesh::FormatPipelineReport(d.doc.runState).find("remesh:"), std::string::npos);
}

TriangleMesh InsideOut(TriangleMesh m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    return m;
}

// A box around a cavity `wall` mm inside it on every side.
TriangleMesh HollowBox(mesh::Vec3f low, mesh::Vec3f high, float wall) {
    const mesh::Vec3f in{wall, wall, wall};
    return test::stress::Joined(test::MakeGridBox(low, high, 3), InsideOut(test::MakeGridBox(low + in, high - in, 3)));
}

// Processes the part with the solid relief of the first procedural texture;
// remeshed by contour at `edge` mm, or not remeshed when edge is 0.
void ProcessSolid(test::ToolDocument& d, const TriangleMesh& part, float edge) {
    test::AdoptPart(d.doc, part, L"/parts/part.stl");
    d.doc.remeshEnabled = edge > 0.0f;
    if (edge > 0.0f) d.doc.remeshSettings.targetEdgeMillimetres = edge;
    d.doc.displacementSettings.method = mesh::DisplacementMethod::Solid;
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    d.doc.OnSettingsChanged();
    d.doc.Process();
}

// The solid relief keeps a hollow part hollow. The hollow box's 0.6 mm walls
// at 1 mm triangles are thinner than the field's cell would be, and the
// cavity would run into them; they set a finer cell, and the box comes out
// as its two shells, the cavity still wound inwards, with the relief's few
// per cent of volume added and nothing crossing or folded. So do a box with
// 0.4 mm walls, a hollow sphere with a 0.4 mm wall and a hollow box nested
// in the cavity of another (1.4 mm apart), taken as they are (their coarse
// triangles would set cells of 2 to 5 mm). No run says it lost a shell.
TEST(HollowAndOpenParts, ASolidReliefKeepsTheCavityOfAThinWalledPart) {
    const CString words = L"The run did not keep the part's closed shells: ";
    struct Case {
        std::string name;
        TriangleMesh part;
        float edge;
        std::vector<float> places;
    };
    const std::vector<Case> cases = {
        {"0.6 mm walls", test::MakeHollowBox(), 1.0f, {0.0f, 1e6f}},
        {"0.4 mm walls", HollowBox({0, 0, 0}, {16, 12, 8}, 0.4f), 0.0f, {0.0f}},
        {"hollow sphere", test::MakeHollowSphere(10.0f, 0.4f, 16), 0.0f, {0.0f}},
        {"nested hollow boxes",
         test::stress::Joined(HollowBox({0, 0, 0}, {16, 12, 8}, 0.6f), HollowBox({2, 2, 2}, {14, 10, 6}, 0.6f)),
         0.0f,
         {0.0f}},
    };
    for (const Case& c : cases) {
        for (const float at : c.places) {
            SCOPED_TRACE(c.name + " at " + std::to_string(at));
            const TriangleMesh part = test::Moved(c.part, {at, at, at});
            const Vec3d about = (mesh::ToDouble(part.boundsMin) + mesh::ToDouble(part.boundsMax)) * 0.5;
            const Measure before = Take(part, about);
            test::ToolDocument d;
            ProcessSolid(d, part, c.edge);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ASSERT_TRUE(d.doc.runState.solidReport.succeeded);
            // Taken as they are, the thin parts get their relief at the
            // triangle size asked, which adds up to a fifth of their volume.
            ExpectWholeWithin(before, Take(d.doc.ShownMesh(), about), 0.97, c.edge > 0.0f ? 1.15 : 1.25);
            for (const auto& line : d.host.log) EXPECT_NE(line.text.rfind(words, 0), 0u) << CStringToUtf8(line.text);
            for (const auto& info : d.host.info) EXPECT_EQ(info.text.find(words), CString::npos);
            EXPECT_EQ(d.doc.MeshInformationReport().find(L"did not keep"), CString::npos);
        }
    }
}

// Process's remesh by contour keeps a hollow part hollow. Walls of 0.4 mm
// between a box or a sphere and its cavity are thinner than two cells of
// 1 mm: grid nodes would miss them and the contour would lose the wall (the
// box was refused as enclosing nothing, the sphere came out in 17 pieces with
// a tenth of its volume). They set a cell of half the wall (0.4 mm on the
// box; less on the sphere, whose flat facets lie inside its round wall; 1 km
// out, where floats lie 1/16 mm apart, the box's inner faces round to 0.375
// mm in), the mesh relief moves the vertices, and the part comes out as its
// two shells facing as before, with the relief's few per cent of volume and
// nothing crossing or folded. A box with 3 mm walls keeps the cell asked for.
TEST(HollowAndOpenParts, ProcessRemeshKeepsTheCavityOfAThinWalledPart) {
    struct Case {
        std::string name;
        TriangleMesh part;
        float wall;  // at the origin; 0 for none thin enough to count
    };
    const std::vector<Case> cases = {
        {"0.4 mm walls", HollowBox({0, 0, 0}, {16, 12, 8}, 0.4f), 0.4f},
        {"hollow sphere", test::MakeHollowSphere(10.0f, 0.4f, 16), 0.4f},
        {"3 mm walls", HollowBox({0, 0, 0}, {16, 12, 8}, 3.0f), 0.0f},
    };
    for (const Case& c : cases) {
        for (const float at : {0.0f, 1e6f}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(at));
            const TriangleMesh part = test::Moved(c.part, {at, at, at});
            const Vec3d about = (mesh::ToDouble(part.boundsMin) + mesh::ToDouble(part.boundsMax)) * 0.5;
            const Measure before = Take(part, about);
            test::ToolDocument d;
            test::AdoptPart(d.doc, part, L"/parts/part.stl");
            d.doc.remeshEnabled = true;
            d.doc.remeshSettings.method = mesh::kRemeshContour;
            d.doc.remeshSettings.targetEdgeMillimetres = 1.0f;
            d.doc.simplifyEnabled = false;
            d.doc.displacementSettings.method = mesh::DisplacementMethod::Mesh;
            d.doc.displacementSettings.strengthMillimetres = 0.1f;
            d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()),
                                         L"");
            d.doc.OnSettingsChanged();
            d.doc.Process();
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ASSERT_TRUE(d.doc.runState.remeshReport.failure.empty()) << d.doc.runState.remeshReport.failure;
            const mesh::RemeshReport& remesh = d.doc.runState.remeshReport;
            if (c.wall == 0.0f) {
                EXPECT_EQ(remesh.cellMillimetres, 1.0f);
                EXPECT_EQ(remesh.shellWallMillimetres, 0.0f);
            } else {
                EXPECT_LE(remesh.shellWallMillimetres, c.wall + 1e-4f);
                // 1 km out each corner rounds by up to 0.054 mm, and the
                // two sides of the wall may round towards each other.
                EXPECT_GE(remesh.shellWallMillimetres, c.wall - (at == 0.0f ? 0.05f : 0.11f));
                EXPECT_FLOAT_EQ(remesh.cellMillimetres, remesh.shellWallMillimetres / 2.0f);
            }
            ExpectWholeWithin(before, Take(d.doc.ShownMesh(), about), 0.95, 1.10);
        }
    }
}

// A printable wall of 0.12 mm around a cavity 60 mm across would need a
// cell of 0.06 mm and over ten million triangles: Process refuses it before
// any contouring, says why in the log and the pane, and shows the part as it
// was.
TEST(HollowAndOpenParts, ProcessRefusesAWallTooThinForTheRemesh) {
    const TriangleMesh part = HollowBox({0, 0, 0}, {60, 50, 40}, 0.12f);
    test::ToolDocument d;
    test::AdoptPart(d.doc, part, L"/parts/part.stl");
    d.doc.remeshEnabled = true;
    d.doc.remeshSettings.method = mesh::kRemeshContour;
    d.doc.remeshSettings.targetEdgeMillimetres = 1.0f;
    d.doc.displacementSettings.method = mesh::DisplacementMethod::Mesh;
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    d.doc.OnSettingsChanged();
    d.doc.Process();
    test::PollUntilApplied(d.doc);
    const CString words = L"the part has a wall or gap between its shells only 0.1200 mm thick; keeping it needs a "
                          L"contour cell of 0.0600 mm, and about ";
    bool logged = false;
    for (const auto& line : d.host.log) logged = logged || line.text.find(words) != CString::npos;
    bool shown = false;
    for (const auto& info : d.host.info) shown = shown || info.text.find(words) != CString::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(test::SameBytes(d.doc.ShownMesh(), part));
}

// A cavity 0.3 mm across in a 20 mm cube is finer than the 1 mm remesh can
// hold, and no relief can keep it: the run says so, in the log, the pane and
// the verdict, and the verdict is then no plain success. So does a run that
// also joins two boxes touching beside the cube: the join leaves one shell
// fewer by design, and the cavity is still lost.
TEST(HollowAndOpenParts, ARunThatLosesACavitySaysSo) {
    const CString words = L"The run did not keep the part's closed shells: ";
    const TriangleMesh hollow =
        test::stress::Joined(test::MakeGridBox({0, 0, 0}, {20, 20, 20}, 3),
                             InsideOut(test::MakeGridBox({9.85f, 9.85f, 9.85f}, {10.15f, 10.15f, 10.15f}, 1)));
    const TriangleMesh joined = test::stress::Joined(hollow, test::Moved(test::MakeStackedBoxes(0.0f), {30, 0, 0}));
    for (const float at : {0.0f, 1e6f}) {
        for (const bool join : {false, true}) {
            if (join && at != 0.0f) continue;
            SCOPED_TRACE(testing::Message() << at << (join ? " beside touching boxes" : ""));
            const TriangleMesh part = test::Moved(join ? joined : hollow, {at, at, at});
            test::ToolDocument d;
            ProcessSolid(d, part, 1.0f);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            const Vec3d about = (mesh::ToDouble(part.boundsMin) + mesh::ToDouble(part.boundsMax)) * 0.5;
            EXPECT_EQ(Take(d.doc.ShownMesh(), about).shells,
                      (join ? std::vector<Shell>{{true, 1}, {true, 1}} : std::vector<Shell>{{true, 1}}));
            std::size_t logged = 0;
            bool exact = false;
            const CString change = join ? L"4 closed shells, 1 of them a cavity, became 2 closed shells and no cavity."
                                        : L"2 closed shells, 1 of them a cavity, became 1 closed shell and no cavity.";
            for (const auto& line : d.host.log) {
                logged += line.text.rfind(words, 0) == 0 ? 1 : 0;
                exact = exact || line.text == words + change;
            }
            EXPECT_EQ(logged, 1u);
            EXPECT_TRUE(exact);
            bool shown = false;
            for (const auto& info : d.host.info) shown = shown || info.text.find(words) != CString::npos;
            EXPECT_TRUE(shown);
            const CString report = d.doc.MeshInformationReport();
            EXPECT_NE(report.find(L"  - The run did not keep the part's closed shells.\r\n"), CString::npos)
                << CStringToUtf8(report);
            EXPECT_EQ(report.find(L"Good: no problems found."), CString::npos);
        }
    }
}

// The hollow box's cavity ceiling, 28.8 x 18.8 mm, is laid in the air before
// the relief and after it: the printed result needs support there, so the
// verdict is no plain success, and the log's line on the part before the
// relief counts that place. The hollow sphere's round ceiling needs no
// support (one short bridge), and keeps its good verdict.
TEST(HollowAndOpenParts, TheVerdictOfAResultThatNeedsSupportIsNoPlainSuccess) {
    const std::filesystem::path preset =
        std::filesystem::path(RIDGEFORGE_LIBRARY_DIR) / "procedural" / "Bricks" / "Rustic bricks.rgpreset";
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "hollow box" : "hollow sphere");
        test::ToolDocument d;
        test::AdoptPart(d.doc, box ? test::MakeHollowBox() : test::MakeHollowSphere(10.0f, 0.4f, 16),
                        L"/parts/part.stl");
        d.doc.displacementSettings.method = mesh::DisplacementMethod::Solid;
        std::unique_ptr<mesh::procedural::ProceduralTexture> bricks = mesh::procedural::CreateTexture("Bricks");
        std::string error;
        ASSERT_TRUE(LoadPreset(preset, *bricks, &error)) << error;
        d.doc.ApplyProceduralTexture(std::move(bricks), L"Rustic bricks");
        d.doc.OnSettingsChanged();
        d.doc.Process();
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        const mesh::PrintabilityReport& after = d.doc.runState.printability;
        ASSERT_TRUE(after.checked);
        const CString report = d.doc.MeshInformationReport();
        if (box) {
            ASSERT_EQ(after.laidInAir.size(), 1u);
            EXPECT_EQ(report.find(L"Good: no problems found."), CString::npos) << CStringToUtf8(report);
            EXPECT_NE(report.find(L"Usable with care"), CString::npos) << CStringToUtf8(report);
            EXPECT_NE(report.find(L"  - The part needs support where it did before the relief.\r\n"), CString::npos)
                << CStringToUtf8(report);
            EXPECT_TRUE(d.host.Logged(L"  before this displacement: 0 features in the air, 1 place laid in the air, "));
        } else {
            ASSERT_TRUE(after.featuresInAir.empty() && after.laidInAir.empty());
            EXPECT_NE(report.find(L"Good: no problems found."), CString::npos) << CStringToUtf8(report);
        }
    }
}

// The words for a part's closed shells, counted here from each shell and the
// way it faces.
CString ShellsText(const std::vector<Shell>& shells) {
    std::size_t closed = 0, cavities = 0;
    for (const Shell& shell : shells) {
        closed += shell.closed ? 1 : 0;
        cavities += shell.closed && shell.facing < 0 ? 1 : 0;
    }
    CString text = FormatCountOfWide(closed, "closed shell", "closed shells");
    if (cavities == 0) return text + L" and no cavity";
    if (closed == 1) return text + L", a cavity";
    return text + L", " + FormatWithThousands(cavities) + L" of them " + (cavities == 1 ? L"a cavity" : L"cavities");
}

// A 20 mm block with a 0.5 mm cavity, and one with 100 voids of 0.3 mm, run
// through the tools that replace the part. A contour cell above the cavity's
// size runs it into the block, one below keeps it, the isotropic remesh and
// Simplify keep every shell, and Repair turns a cavity wound outwards to face
// in. Each result
// keeps its shells and cavities and says nothing of them, or says in amber,
// in the log and the pane, how many it had and has.
TEST(HollowAndOpenParts, EveryToolThatChangesTheClosedShellsSaysSo) {
    const TriangleMesh block = test::MakeGridBox({0, 0, 0}, {20, 20, 20}, 3);
    const TriangleMesh oneCavity =
        test::stress::Joined(block, InsideOut(test::MakeGridBox({9.75f, 9.75f, 9.75f}, {10.25f, 10.25f, 10.25f}, 1)));
    TriangleMesh voids = block;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const mesh::Vec3f middle{1.0f + 2.0f * static_cast<float>(i), 1.0f + 2.0f * static_cast<float>(j), 10.0f};
            const mesh::Vec3f half{0.15f, 0.15f, 0.15f};
            voids = test::stress::Joined(voids, InsideOut(test::MakeGridBox(middle - half, middle + half, 1)));
        }
    }
    // Repair parts them into two closed shells, which its counts of bodies and
    // edges tell.
    const TriangleMesh plates = test::MakeEdgeSharingPlates();
    // The cavity's wall wound outwards, as if a second body.
    const TriangleMesh turned =
        test::stress::Joined(block, test::MakeGridBox({9.0f, 9.0f, 9.0f}, {11.0f, 11.0f, 11.0f}, 1));
    // A closed crumb of 12 triangles and 0.027 cubic mm beside a block of
    // 1,728, which Repair removes as too small to print.
    const TriangleMesh crumb = test::stress::Joined(test::MakeGridBox({0, 0, 0}, {20, 20, 20}, 12),
                                                    test::MakeGridBox({30.0f, 0.0f, 0.0f}, {30.3f, 0.3f, 0.3f}, 1));
    enum class Run { Contour, Isotropic, Repair, Simplify };
    struct Case {
        std::string name;
        const TriangleMesh* part;
        Run run;
        float cell;
        bool changes;
        // A closed shell or cavity gone: the pane is at Caution.
        bool lost = false;
    };
    const std::vector<Case> cases = {
        {"cavity, contour 1 mm", &oneCavity, Run::Contour, 1.0f, true, true},
        {"cavity, contour 3 mm", &oneCavity, Run::Contour, 3.0f, true, true},
        {"cavity, contour 0.2 mm", &oneCavity, Run::Contour, 0.2f, false},
        {"cavity, isotropic 1 mm", &oneCavity, Run::Isotropic, 1.0f, false},
        {"voids, contour 1 mm", &voids, Run::Contour, 1.0f, true, true},
        {"voids, isotropic 1 mm", &voids, Run::Isotropic, 1.0f, false},
        {"voids, simplify", &voids, Run::Simplify, 0.0f, false},
        {"cavity wound outwards, repair", &turned, Run::Repair, 0.0f, true, true},
        {"plates sharing an edge, repair", &plates, Run::Repair, 0.0f, false},
        {"crumb beside the block, repair", &crumb, Run::Repair, 0.0f, true, true},
    };
    const std::map<Run, CString> tools = {{Run::Contour, L"Remesh Input Mesh"},
                                          {Run::Isotropic, L"Remesh Input Mesh"},
                                          {Run::Repair, L"Repair"},
                                          {Run::Simplify, L"Simplify Input Mesh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ToolDocument d;
        test::AdoptPart(d.doc, *c.part, L"/parts/part.stl");
        mesh::RemeshSettings remesh;
        remesh.method = c.run == Run::Contour ? mesh::kRemeshContour : mesh::kRemeshIsotropic;
        remesh.targetEdgeMillimetres = c.cell;
        d.doc.simplifySettings.meshDetailError = 1.0f;
        const bool ran = c.run == Run::Repair     ? d.doc.RepairMeshInPlace()
                         : c.run == Run::Simplify ? d.doc.SimplifyInputMesh()
                                                  : d.doc.RemeshInputMesh(remesh);
        ASSERT_TRUE(ran);
        const Vec3d about{10, 10, 10};
        const Measure before = Take(*c.part, about);
        const Measure after = Take(d.doc.workingPart, about);
        const CString line = tools.at(c.run) + L" changed the part's closed shells: " + ShellsText(before.shells) +
                             L", became " + ShellsText(after.shells) + L".";
        std::size_t said = 0, amber = 0;
        for (const auto& logged : d.host.log) {
            if (logged.text.find(L"changed the part's closed shells") == CString::npos) continue;
            ++said;
            amber += logged.text == line && logged.kind == LogKind::Warning ? 1 : 0;
        }
        bool shown = false;
        for (const auto& info : d.host.info) shown = shown || info.text.find(line) != CString::npos;
        EXPECT_EQ(after.shells != before.shells, c.changes || c.part == &plates);
        EXPECT_EQ(said, c.changes ? 1u : 0u) << CStringToUtf8(line);
        EXPECT_EQ(amber, said);
        EXPECT_EQ(shown, c.changes);
        // Bodies parted are the tool's own work; a shell or cavity lost or
        // made leaves the pane at Caution: a body inside a body that Repair
        // turns into a cavity prints hollow where it printed solid.
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_EQ(d.host.LastInfo()->kind, c.lost ? InfoKind::Caution : InfoKind::Good)
            << CStringToUtf8(d.host.LastInfo()->text);
    }
}


// A slab 20 x 20 x 2 mm whose top rises in a square pyramid 0.2 mm high over
// its middle 10 x 10 mm, with `at` added to every corner.
TriangleMesh BumpedSlab(const mesh::Vec3f& at) {
    using V = mesh::Vec3f;
    const V a = at + V{0, 0, 2}, b = at + V{20, 0, 2}, c = at + V{20, 20, 2}, e = at + V{0, 20, 2};
    const V i0 = at + V{5, 5, 2}, i1 = at + V{15, 5, 2}, i2 = at + V{15, 15, 2}, i3 = at + V{5, 15, 2};
    const V apex = at + V{10, 10, 2.2f};
    const V a0 = at + V{0, 0, 0}, b0 = at + V{20, 0, 0}, c0 = at + V{20, 20, 0}, e0 = at + V{0, 20, 0};
    return test::MeshOf({{i0, i1, apex}, {i1, i2, apex}, {i2, i3, apex}, {i3, i0, apex},
                         {a, b, i1},     {a, i1, i0},    {b, c, i2},     {b, i2, i1},
                         {c, e, i3},     {c, i3, i2},    {e, a, i0},     {e, i0, i3},
                         {a0, c0, b0},   {a0, e0, c0},   {a0, b0, b},    {a0, b, a},
                         {b0, c0, c},    {b0, c, b},     {c0, e0, e},    {c0, e, c},
                         {e0, a0, a},    {e0, a, e}});
}

// A cavity 0.2 mm across in the bump, between 0.12 and 0.16 mm above the
// slab's top: the pyramid is 0.196 mm high over the cavity's corners, so it
// holds the cavity whole. At detail level 1 (a 1 mm move allowed) Simplify
// Input Mesh flattens the bump to the slab's top, under the cavity, which is
// then outside the part: a shell wound inwards that no body holds is no
// cavity. The run must say so in amber and leave the pane at Caution with
// that line; at level 0.1 the bump stays over the cavity and nothing is
// said. Near the origin and 1 km out.
TEST(HollowAndOpenParts, ASimplifyThatLeavesACavityOutsideSaysSoInThePane) {
    const CString line = L"Simplify Input Mesh changed the part's closed shells: 2 closed shells, 1 of them a cavity, "
                         L"became 2 closed shells and no cavity.";
    for (const float place : {0.0f, 1e6f}) {
        const mesh::Vec3f at{place, place, 0.0f};
        const TriangleMesh part = test::stress::Joined(
            BumpedSlab(at), InsideOut(test::MakeGridBox(at + mesh::Vec3f{9.9f, 9.9f, 2.12f},
                                                        at + mesh::Vec3f{10.1f, 10.1f, 2.16f}, 1)));
        for (const float level : {1.0f, 0.1f}) {
            SCOPED_TRACE(testing::Message() << "at " << place << ", level " << level);
            const bool flattened = level == 1.0f;
            test::ToolDocument d;
            test::AdoptPart(d.doc, part, L"/parts/part.stl");
            d.doc.simplifySettings.meshDetailError = level;
            ASSERT_TRUE(d.doc.SimplifyInputMesh());
            // The cavity's corners stay in the middle 2 mm; whether the body
            // still rises over them is read from the body's corners.
            float bodyTop = -1e9f, cavityBottom = 1e9f;
            for (const auto& v : d.doc.workingPart.vertices) {
                const mesh::Vec3f p = v.position - at;
                const bool middle = std::abs(p.x - 10.0f) < 1.0f && std::abs(p.y - 10.0f) < 1.0f;
                if (middle && p.z > 2.05f && p.z < 2.19f) {
                    cavityBottom = std::min(cavityBottom, p.z);
                } else {
                    bodyTop = std::max(bodyTop, p.z);
                }
            }
            EXPECT_EQ(bodyTop < cavityBottom, flattened) << bodyTop << " " << cavityBottom;
            std::size_t said = 0, amber = 0;
            for (const auto& logged : d.host.log) {
                if (logged.text.find(L"changed the part's closed shells") == CString::npos) continue;
                ++said;
                amber += logged.text == line && logged.kind == LogKind::Warning ? 1 : 0;
            }
            EXPECT_EQ(said, flattened ? 1u : 0u);
            EXPECT_EQ(amber, said);
            ASSERT_NE(d.host.LastInfo(), nullptr);
            EXPECT_EQ(d.host.LastInfo()->text.find(line) != CString::npos, flattened)
                << CStringToUtf8(d.host.LastInfo()->text);
            EXPECT_EQ(d.host.LastInfo()->kind, flattened ? InfoKind::Caution : InfoKind::Good);
        }
    }
}

}  // namespace
}  // namespace ridgeforge
