// The rest of the road on the hollow and open parts the input tools are
// tested on: Process by each relief method and mapping, with and without a
// mask, then Check Printability, the sliced preview, Save STL with the
// file read back, and Undo and Redo. A result keeps the part's shells,
// cavities, sides and open borders and adds no crossings or folds, or the
// run says what it lost and no verdict calls it good; the checks read a
// part 1 km out as they read it at the origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentEdit.h"
#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/StlImport.h"
#include "relief/validation/Printability.h"
#include "relief/validation/SlicedPreview.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "tests/document/HollowParts.h"
#include "tests/document/ToolHost.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

using mesh::TriangleMesh;
using mesh::Vec3d;
using namespace test::hollow;

constexpr float kStrength = 0.3f;

struct Road {
    mesh::DisplacementMethod method = mesh::DisplacementMethod::Mesh;
    mesh::ProjectionType mapping = mesh::ProjectionType::Box;
    bool mask = false;
};

std::string RoadName(const std::string& shape, float at, const Road& road) {
    const char* mappings[] = {"box", "plane", "cylinder", "sphere"};
    return shape + " at " + std::to_string(at) + ", " +
           (road.method == mesh::DisplacementMethod::Mesh ? "moving vertices" : "new solid") + ", " +
           mappings[static_cast<int>(road.mapping)] + (road.mask ? ", masked" : "");
}

// A box mask over the part's lowest corner, reaching its middle and feathered
// 1 mm, so that it keeps the texture off some faces and not others.
void AddCornerMask(CRidgeforgeDoc& doc, const TriangleMesh& part) {
    const std::int32_t index = doc.AddMaskVolume(0);
    mesh::MaskVolume volume = doc.maskVolumes[static_cast<std::size_t>(index)];
    volume.center = part.boundsMin;
    volume.size = part.boundsMax - part.boundsMin;
    volume.featherMillimetres = 1.0f;
    doc.UpdateMaskVolume(index, volume);
}

// The part processed with 1 mm triangles by isotropic remeshing (which keeps
// open borders), no simplification and a 0.3 mm relief of the first pattern.
bool ProcessPart(test::ToolDocument& d, const TriangleMesh& part, const Road& road) {
    test::AdoptPart(d.doc, part, L"/parts/part.stl");
    d.doc.remeshSettings.targetEdgeMillimetres = 1.0f;
    d.doc.remeshSettings.method = mesh::kRemeshIsotropic;
    d.doc.simplifyEnabled = false;
    d.doc.displacementSettings.method = road.method;
    d.doc.displacementSettings.strengthMillimetres = kStrength;
    d.doc.projection.type = road.mapping;
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    if (road.mask) AddCornerMask(d.doc, part);
    d.doc.OnSettingsChanged();
    d.host.log.clear();
    d.doc.Process();
    return test::PollUntilApplied(d.doc);
}

// Whether the run's log says it lost or could not keep something: a shell
// or cavity, the part's size in its remesh, or the whole run.
bool RunSaidItsLoss(const test::ToolHost& host) {
    for (const auto& line : host.log) {
        for (const wchar_t* words : {L"The run did not keep the part's closed shells: ",
                                     L"The remesh changed the part's size: ", L"Refused: "}) {
            if (line.text.rfind(words, 0) == 0) return true;
        }
    }
    return false;
}

// What the run should keep of the part's shells: the solid relief contours
// the two plates sharing an edge into two closed plates, as Repair does.
std::vector<Shell> ShellsToKeep(const std::string& shape, const Road& road, const Measure& before) {
    if (shape == "plates sharing an edge" && road.method == mesh::DisplacementMethod::Solid) {
        return {{true, 1}, {true, 1}};
    }
    return before.shells;
}

// The result shown against the part: kept within what a 0.3 mm relief can
// move, or the loss said and no verdict calling the result good.
void ExpectKeptOrSaid(test::ToolDocument& d, const std::string& shape, const Road& road, const Measure& before,
                      const Measure& after) {
    if (RunSaidItsLoss(d.host)) {
        const CString report = d.doc.MeshInformationReport();
        EXPECT_EQ(report.find(L"Good: no problems found."), CString::npos) << CStringToUtf8(report);
        return;
    }
    EXPECT_EQ(after.shells, ShellsToKeep(shape, road, before));
    EXPECT_EQ(after.loops, before.loops);
    EXPECT_EQ(after.untraced, 0u);
    EXPECT_LE(after.crossings, before.crossings);
    EXPECT_LE(after.folds, before.folds);
    // No point moves further than the strength (twice that on a mitred crease).
    EXPECT_NEAR(after.volume, before.volume, 2.0 * kStrength * before.area);
    EXPECT_GE(after.area, 0.9 * before.area);
}

// Check Printability on the result shown: it never calls an open result's
// layers clean, and the hollow box's cavity ceiling, 28.8 x 18.8 mm at
// 14.4 mm, is laid in the air 9.4 mm from the walls, as a slicer would need
// to support it; the sliced preview closes every outline of a closed result.
void CheckPrintingOf(test::ToolDocument& d, const std::string& shape, const Road& road, const Measure& after) {
    d.host.info.clear();
    d.doc.OnCheckPrintability();
    ASSERT_TRUE(d.doc.printability.checked);
    ASSERT_FALSE(d.host.info.empty());
    const bool open = after.loops != 0 || after.untraced != 0;
    if (open) {
        EXPECT_NE(d.host.info.back().kind, InfoKind::Good) << CStringToUtf8(d.host.info.back().text);
    }
    if (shape == "hollow box" && road.method == mesh::DisplacementMethod::Mesh) {
        bool ceiling = false;
        for (const mesh::PrintabilityIssue& issue : d.doc.printability.laidInAir) {
            ceiling = ceiling || (issue.heightAboveBed > 14.0f && issue.heightAboveBed < 15.0f &&
                                  issue.reachMillimetres > 8.5f && issue.reachMillimetres < 9.6f);
        }
        EXPECT_TRUE(ceiling);
        EXPECT_NE(d.host.info.back().kind, InfoKind::Good);
    }
    const mesh::SlicedPreviewSettings settings{0.2f, 0.42f, 2, 0.03f, 800'000, true};
    const mesh::SlicedPreview preview = mesh::BuildSlicedPreview(d.doc.ShownMesh(), settings);
    EXPECT_GE(preview.layers, 1u);
    if (!open && after.crossings == 0) {
        EXPECT_EQ(preview.openChains, 0u);
    }
}

// A change after the run shows the preview; Undo brings the very result
// back, Redo the change, and Undo the result again.
void ExpectUndoRedoAcrossTheRun(test::ToolDocument& d) {
    if (!d.doc.ShowsResult()) return;
    const TriangleMesh result = d.doc.ShownMesh();
    d.doc.Edit([](DocumentEdit& edit) { edit.displacementSettings.strengthMillimetres = 0.5f; });
    EXPECT_FALSE(d.doc.ShowsResult());
    d.doc.OnEditUndo();
    EXPECT_TRUE(d.doc.ShowsResult());
    EXPECT_TRUE(test::SameBytes(d.doc.ShownMesh(), result));
    d.doc.OnEditRedo();
    EXPECT_EQ(d.doc.displacementSettings.strengthMillimetres, 0.5f);
    EXPECT_FALSE(d.doc.ShowsResult());
    d.doc.OnEditUndo();
    EXPECT_TRUE(test::SameBytes(d.doc.ShownMesh(), result));
}

// Every shape by both methods and all four mappings near the origin, the
// mask on the box and cylinder mappings and off on the plane and sphere. One
// test for each shape, so that the shapes run side by side; the hollow
// sphere is left out: the 1 mm wall stands for it, 0.4 mm is below a cell.
class HollowAndOpenRoadOf : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HollowAndOpenRoadOf, ProcessKeepsEveryShellBorderAndSideOrSaysWhatItLost) {
    const Shape& shape = Shapes()[GetParam()];
    const TriangleMesh part = shape.make();
    const Vec3d about = (mesh::ToDouble(part.boundsMin) + mesh::ToDouble(part.boundsMax)) * 0.5;
    const Measure before = Take(part, about);
    for (const auto method : {mesh::DisplacementMethod::Mesh, mesh::DisplacementMethod::Solid}) {
        for (int mapping = 0; mapping < 4; ++mapping) {
            const Road road{method, static_cast<mesh::ProjectionType>(mapping), mapping % 2 == 0};
            SCOPED_TRACE(RoadName(shape.name, 0.0f, road));
            test::ToolDocument d;
            ASSERT_TRUE(ProcessPart(d, part, road));
            const Measure after = Take(d.doc.ShownMesh(), about);
            ExpectKeptOrSaid(d, shape.name, road, before, after);
            CheckPrintingOf(d, shape.name, road, after);
            ExpectUndoRedoAcrossTheRun(d);
        }
    }
}

std::vector<std::size_t> RoadShapes() {
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < Shapes().size(); ++i) {
        if (Shapes()[i].name != "hollow sphere") picked.push_back(i);
    }
    return picked;
}

INSTANTIATE_TEST_SUITE_P(HollowAndOpenRoad, HollowAndOpenRoadOf, ::testing::ValuesIn(RoadShapes()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return TestNameOf(Shapes()[param.param].name);
                         });

struct ChecksRead {
    std::size_t inAir = 0, laidInAir = 0, farReaches = 0, shortBridges = 0;
    std::uint64_t layers = 0, cells = 0;
    std::uint64_t outlines = 0, openChains = 0, beadSegments = 0, cuts = 0;
    friend bool operator==(const ChecksRead&, const ChecksRead&) = default;
};

ChecksRead ReadChecks(const TriangleMesh& m) {
    mesh::PrintabilitySettings settings;
    const mesh::PrintabilityReport r = mesh::CheckPrintability(m, settings);
    const mesh::SlicedPreview p = mesh::BuildSlicedPreview(m, {0.2f, 0.42f, 2, 0.03f, 800'000, true});
    return {r.featuresInAir.size(),
            r.laidInAir.size(),
            r.farReaches.size(),
            r.shortBridges.size(),
            r.layers,
            r.cellsPerLayer,
            p.outlines,
            p.openChains,
            p.beadSegments,
            p.cutsBeforeSimplifying};
}

// The same mesh with its lowest corner moved to the origin, exactly: every
// coordinate lies within a factor of two of that corner's.
TriangleMesh BackAtTheOrigin(TriangleMesh m) {
    const mesh::Vec3f corner = m.boundsMin;
    for (mesh::Vertex& v : m.vertices) v.position = v.position - corner;
    m.RecomputeBounds();
    return m;
}

// Each shape processed 1 km out with a masked relief by moving vertices:
// the print check and the sliced preview find on it what they find on the
// very same mesh at the origin; Save STL's file reads back with every shell,
// cavity, side and border of the result shown (the export's fixes split the
// plates sharing an edge) and its round trip says so; the preview draws
// where the part lies.
TEST(HollowAndOpenRoad, FarOutTheChecksAndTheSavedFileReadTheResultAsShown) {
    const float at = 1e6f;
    for (const Shape& shape : Shapes()) {
        if (shape.name == "hollow sphere") continue;
        const TriangleMesh part = test::Moved(shape.make(), {at, at, at});
        const Road road{mesh::DisplacementMethod::Mesh, mesh::ProjectionType::Box, true};
        SCOPED_TRACE(RoadName(shape.name, at, road));
        test::ToolDocument d;
        ASSERT_TRUE(ProcessPart(d, part, road));
        const TriangleMesh shown = d.doc.ShownMesh();
        EXPECT_EQ(ReadChecks(shown), ReadChecks(BackAtTheOrigin(shown)));
        const mesh::SlicedPreview preview = mesh::BuildSlicedPreview(shown, {0.2f, 0.42f, 2, 0.03f, 800'000, true});
        if (preview.mesh.boundsValid) {
            EXPECT_NEAR(preview.mesh.boundsMin.x, shown.boundsMin.x, 1.0f);
            EXPECT_NEAR(preview.mesh.boundsMax.z, shown.boundsMax.z, 1.0f);
        }

        const Vec3d about = (mesh::ToDouble(part.boundsMin) + mesh::ToDouble(part.boundsMax)) * 0.5;
        const Measure before = Take(shown, about);
        test::TempDir dir("hollow-road");
        d.host.log.clear();
        CRidgeforgeDoc::ExportPlan plan;
        ASSERT_TRUE(d.doc.PrepareExport(plan));
        ASSERT_TRUE(d.doc.ExportStl((dir / "part.stl").wstring(), false, plan));
        EXPECT_TRUE(d.host.Logged(L"Round trip: unchanged"));
        const mesh::StlImportResult back = mesh::LoadStlFile(dir / "part.stl", mesh::StlImportOptions{});
        ASSERT_TRUE(back.ok);
        const Measure saved = Take(back.mesh, about);
        if (shape.name == "plates sharing an edge") {
            EXPECT_EQ(saved.shells, (std::vector<Shell>{{true, 1}, {true, 1}}));
            EXPECT_NEAR(saved.volume, before.volume, 0.01 * before.volume);
        } else {
            ExpectKept(before, saved, 0.001);
        }
        // An open result fails the export's checks, which its log says; a
        // closed one may still fail them on a problem the verdict names
        // (support the part needed before the relief).
        if (saved.loops != 0) {
            EXPECT_FALSE(plan.checksPassed);
            EXPECT_TRUE(d.host.Logged(L"PROBLEM"));
        }
    }
}

// Check Printability of an open part names its open edges beside whatever
// the layers show, and is no clean verdict: the flat sheet 20 mm square of
// 8 x 8 squares has 32 border edges and no layer with anything in it, the
// tray's rim 4. The closed hollow box gets no such words.
TEST(HollowAndOpenRoad, CheckPrintabilityOfAnOpenPartIsNoCleanVerdict) {
    struct Case {
        TriangleMesh part;
        const wchar_t* words;
    };
    const Case cases[] = {
        {test::MakeGridPlate(20.0f, 8), L"The part is open (32 open edges): "},
        {test::MakeOpenTray(), L"The part is open (4 open edges): "},
        {test::MakeHollowBox(), nullptr},
    };
    for (const Case& c : cases) {
        test::ToolDocument d;
        test::AdoptPart(d.doc, c.part, L"/parts/part.stl");
        d.host.log.clear();
        d.doc.OnCheckPrintability();
        ASSERT_FALSE(d.host.info.empty());
        const CString& text = d.host.info.back().text;
        if (c.words == nullptr) {
            EXPECT_EQ(text.find(L"open"), CString::npos) << CStringToUtf8(text);
            continue;
        }
        EXPECT_NE(text.find(c.words), CString::npos) << CStringToUtf8(text);
        EXPECT_EQ(d.host.info.back().kind, InfoKind::Caution);
        EXPECT_EQ(text.find(L"Every layer has something beneath it"), CString::npos) << CStringToUtf8(text);
        EXPECT_TRUE(d.host.Logged(c.words));
    }
}

}  // namespace
}  // namespace ridgeforge
