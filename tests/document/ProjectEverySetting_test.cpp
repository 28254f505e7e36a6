// A project keeps everything the user set. Saved with every setting away
// from its default, a part 1 km out laid on a side, masks of each shape on
// and off, moved and turned, each mapping, a pattern or an image, in folders
// named in Greek and Japanese or in bytes that are no UTF-8, it opens again
// to the bit, unmodified and with no line saying a value was changed. A
// project whose part has gone says so and loses nothing of what it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/PlacementSnapshot.h"
#include "document/ProjectFile.h"
#include "document/RidgeforgeDoc.h"
#include "testing/Shapes.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "tests/document/FakeHost.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"
#include "text/PathText.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
using test::HostedDocument;

CString W(const fs::path& path) { return WideFromPath(path); }

bool SameBits(const mesh::TriangleMesh& a, const mesh::TriangleMesh& b) {
    if (a.indices != b.indices || a.vertices.size() != b.vertices.size()) return false;
    for (std::size_t v = 0; v < a.vertices.size(); ++v) {
        if (std::memcmp(&a.vertices[v].position, &b.vertices[v].position, sizeof(mesh::Vec3f)) != 0) return false;
    }
    return true;
}

// The lines of an open that say a value of the project was not taken as
// saved, or a file it names was not found.
std::vector<std::string> Warnings(const test::FakeHost& host) {
    std::vector<std::string> lines;
    for (const test::LogLine& line : host.log) {
        const bool project = line.text.find(L"The project") != CString::npos;
        if (line.kind == LogKind::Error || (line.kind == LogKind::Warning && project))
            lines.push_back(Utf8FromWide(line.text));
    }
    return lines;
}

// Values no default has and no round number either: a float written short
// of its full digits comes back as another.
constexpr float kFar = 1.0e6f;
constexpr float kOdd = 0.123456789f;

mesh::MaskVolume Mask(mesh::MaskShape shape, int i, bool enabled) {
    mesh::MaskVolume m;
    m.shape = shape;
    m.center = {kFar + 3.0625f * static_cast<float>(i), -kFar - 1.125f, 7.0f + kOdd};
    m.rotationDegrees = {11.0f + kOdd, -23.5f, 170.25f + static_cast<float>(i)};
    m.size = {4.0f + kOdd, 2.5f, 6.75f};
    m.featherMillimetres = 0.3f + kOdd;
    m.enabled = enabled;
    m.name = "μάσκα マスク " + std::to_string(i);
    return m;
}

void ChangeEverySetting(CRidgeforgeDoc& doc, mesh::ProjectionType type, bool contour) {
    mesh::Projection& p = doc.projection;
    p.type = type;
    p.cage.center = {kFar + 20.0625f, -kFar + 15.1875f, 10.0f + kOdd};
    p.cage.rotationDegrees = {5.0f + kOdd, -12.75f, 33.3f};
    p.cage.size = {41.0f + kOdd, 31.5f, 22.25f};
    p.box.sideEnabled = {false, true, false, true, true, false};
    p.box.sideSurface = {mesh::SurfaceSelection::Outside, mesh::SurfaceSelection::Inside,
                         mesh::SurfaceSelection::Outside, mesh::SurfaceSelection::Inside,
                         mesh::SurfaceSelection::Outside, mesh::SurfaceSelection::Inside};
    p.box.blended = true;
    p.box.blendSharpness = 7.0f + kOdd;
    p.plane.twoSided = true;
    p.plane.axis = mesh::Axis::X;
    p.cylinder = {mesh::Axis::Y, mesh::SurfaceSelection::Inside, 37.5f + kOdd, false, true, true, false};
    p.sphere = {mesh::Axis::X, false};
    for (int s = 0; s < mesh::kSideCount; ++s) {
        mesh::ProjectionLayer& layer = p.layer[static_cast<std::size_t>(s)];
        layer.originMillimetres[0] = kFar + 0.0625f * static_cast<float>(s);
        layer.originMillimetres[1] = -2.5f - kOdd;
        layer.rotationDegrees = 15.0f * static_cast<float>(s) + kOdd;
        layer.zoom = 1.5f + kOdd * static_cast<float>(s);
    }
    doc.maskVolumes = {Mask(mesh::MaskShape::Box, 0, true), Mask(mesh::MaskShape::Cylinder, 1, false),
                       Mask(mesh::MaskShape::Sphere, 2, true), Mask(mesh::MaskShape::Box, 3, false)};

    mesh::RemeshSettings& r = doc.remeshSettings;
    r.method = contour ? mesh::kRemeshContour : mesh::kRemeshIsotropic;
    r.dualContouring = {0.75f + kOdd, false, true, 0.5f + kOdd, false};
    r.targetEdgeMillimetres = 0.35f + kOdd;
    r.rounds = 7;
    r.featureAngleDegrees = 33.5f + kOdd;
    r.relaxation = 0.25f + kOdd;
    r.projectToOriginal = false;

    mesh::DisplacementSettings& d = doc.displacementSettings;
    d.method = mesh::DisplacementMethod::Mesh;
    d.limitToClearance = false;
    d.mitreCreases = false;
    d.preventFolds = false;
    d.maximumTiltDegrees = 61.0f + kOdd;
    d.wallThresholdMillimetres = 0.55f + kOdd;
    d.checkThinWalls = false;
    d.holdThinWalls = true;
    d.strengthMillimetres = 0.8f + kOdd;
    d.midLevel = 0.3f + kOdd;
    d.midLevelMode = mesh::MidLevelMode::Automatic;
    d.direction = mesh::DisplacementDirection::Inward;
    d.invert = true;
    d.outsideRule = mesh::OutsideRule::All;
    d.base = {true, 1, false, -kFar + 0.0625f, 1.5f + kOdd};

    mesh::SimplifySettings& s = doc.simplifySettings;
    s.planarToleranceMillimetres = 0.002f + kOdd / 1000.0f;
    s.relativePlanarTolerance = 3e-6f;
    s.planarAngleDegrees = 2.5f + kOdd;
    s.minimumTriangleHeightMillimetres = 0.004f;
    s.maximumValence = 31;
    s.maximumSweeps = 99;
    s.preserveVertexNormals = false;
    s.protectTexturedFaces = true;
    s.flatAreas = false;
    s.wholeMesh = false;
    s.meshDetailError = 0.04f + kOdd / 100.0f;

    // Displacement on opens with Remesh on, so the switches are set as they stay.
    doc.remeshEnabled = true;
    doc.displacementEnabled = true;
    doc.simplifyEnabled = false;
    doc.maximumTriangles = 123'456'789ull;
    doc.displayTriangles = 7'654'321ull;
    doc.exportCleanup = {false, false, 2.0f + kOdd, 0.25f + kOdd};
    doc.exportFixes = {false, false, false, false, 9, 0.7f + kOdd};
    doc.SetOccupancyCells(512);
    doc.OnSettingsChanged();
}

void ChangeTextureSettings(CRidgeforgeDoc& doc, bool image) {
    mesh::TextureSettings t = doc.texture.settings;
    t.widthMillimetres = 12.0f + kOdd;
    t.heightMillimetres = 9.5f + kOdd;
    t.lockAspect = false;
    t.tiles = false;
    t.wrap = mesh::WrapMode::Mirror;
    t.offsetMillimetres[0] = kFar + 0.5f;
    t.offsetMillimetres[1] = -3.0f - kOdd;
    t.rotationDegrees = 27.0f + kOdd;
    t.blackLevel = 0.1f + kOdd / 10.0f;
    t.whiteLevel = 0.9f - kOdd / 10.0f;
    t.autoLevels = true;
    t.gamma = 1.7f + kOdd;
    t.outputBlackLevel = 0.05f;
    t.outputWhiteLevel = 0.95f;
    t.invert = true;
    t.blurMillimetres = 0.2f + kOdd;
    // A pattern is seamless as it is made; an image takes a method.
    if (image) t.seamlessMethod = "Mirror";
    doc.ApplyTextureSettings(t);
}

// Folders named in another script, and in bytes that are no UTF-8 at all.
const std::vector<std::string>& Folders() {
    static const std::vector<std::string> folders = {"Ελληνικά έργα/部品の写真", "caf\xe9 \xff\xfe"};
    return folders;
}

TEST(ProjectEverySetting, APartFarOutWithEverySettingOpensAgainToTheBit) {
    test::TempDir dir("every");
    const mesh::ProjectionType types[] = {mesh::ProjectionType::Box, mesh::ProjectionType::Plane,
                                          mesh::ProjectionType::Cylinder, mesh::ProjectionType::Sphere};
    int variant = 0;
    for (const std::string& name : Folders()) {
        const fs::path folder = dir.Path() / fs::path(name);
        fs::create_directories(folder);
        const fs::path part = folder / fs::path(name.substr(0, 4) + " ρ部品.stl");
        test::WriteBinaryStl(part, test::MakeBox({kFar + 0.0625f, -kFar, 0}, {kFar + 40.125f, -kFar + 30.25f, 20}));
        const fs::path image = folder / fs::path("υφή テクスチャ.png");
        ASSERT_TRUE(test::WriteGreyPattern(image, 16, 12, 3));
        for (const mesh::ProjectionType type : types) {
            const bool useImage = variant % 2 == 1;
            SCOPED_TRACE(std::to_string(variant) + (useImage ? " image" : " pattern"));
            HostedDocument d;
            ASSERT_TRUE(d.doc.ImportPart(W(part)));
            d.doc.BuildComponents();
            ASSERT_TRUE(d.doc.LayOnFace(variant % 6));
            if (useImage) {
                ASSERT_TRUE(d.doc.LoadHeightMap(W(image)));
            } else {
                auto pattern = mesh::procedural::CreateTexture(mesh::procedural::TextureNames()[3]);
                pattern->ParseValues("invert=1\n");
                d.doc.ApplyProceduralTexture(std::move(pattern), L"Πρότυπο 既定");
            }
            ChangeTextureSettings(d.doc, useImage);
            ChangeEverySetting(d.doc, type, variant % 3 != 0);
            d.doc.UpdateProceduralTexture(true);
            const fs::path project = folder / fs::path("έργο プロジェクト " + std::to_string(variant) + ".rgproj");
            ASSERT_TRUE(d.doc.SaveProject(W(project)));
            EXPECT_FALSE(d.doc.IsModified());

            HostedDocument e;
            ASSERT_TRUE(e.doc.OpenProject(W(project)));
            EXPECT_TRUE(Warnings(e.host).empty()) << Warnings(e.host).front();
            PlacementSnapshot saved, opened;
            d.doc.CaptureSnapshot(saved);
            e.doc.CaptureSnapshot(opened);
            opened.textureRevision = saved.textureRevision;
            EXPECT_TRUE(SnapshotUnchanged(saved, opened));
            EXPECT_TRUE(e.doc.projection == d.doc.projection);
            EXPECT_TRUE(e.doc.maskVolumes == d.doc.maskVolumes);
            EXPECT_TRUE(e.doc.remeshSettings == d.doc.remeshSettings);
            EXPECT_TRUE(e.doc.displacementSettings == d.doc.displacementSettings);
            EXPECT_TRUE(e.doc.simplifySettings == d.doc.simplifySettings);
            EXPECT_TRUE(e.doc.texture.settings == d.doc.texture.settings);
            EXPECT_EQ(e.doc.texture.pixels, d.doc.texture.pixels);
            EXPECT_EQ(e.doc.proceduralPresetName, d.doc.proceduralPresetName);
            EXPECT_EQ(e.doc.textureImagePath, d.doc.textureImagePath);
            EXPECT_TRUE(e.doc.exportCleanup == d.doc.exportCleanup);
            EXPECT_TRUE(e.doc.exportFixes == d.doc.exportFixes);
            EXPECT_EQ(e.doc.occupancyCells, 512);
            EXPECT_EQ(e.doc.maximumTriangles, d.doc.maximumTriangles);
            EXPECT_EQ(e.doc.displayTriangles, d.doc.displayTriangles);
            EXPECT_EQ(std::memcmp(&e.doc.orientation, &d.doc.orientation, sizeof(mesh::Transform)), 0);
            EXPECT_TRUE(SameBits(e.doc.partAsLoaded, d.doc.partAsLoaded));
            EXPECT_TRUE(SameBits(e.doc.workingPart, d.doc.workingPart));
            // Opened is as saved: nothing to save, and the status says what holds.
            EXPECT_FALSE(e.doc.IsModified());
            EXPECT_EQ(e.doc.ProcessStatusText(), d.doc.ProcessStatusText());
            EXPECT_EQ(e.doc.projectPath, W(project));
            ++variant;
        }
    }
}

// A part no longer where the project says: answered No, the open changes
// nothing; found elsewhere, the part comes from there with every setting of
// the project, and the document says it differs from the file, which still
// names the old place, so that closing asks to save it. Saved, the project
// names the new place and opens without asking.
TEST(ProjectEverySetting, AProjectWhosePartWasMovedSaysSoAndLosesNothing) {
    test::TempDir dir("moved");
    for (const std::string& name : Folders()) {
        SCOPED_TRACE(name);
        const fs::path folder = dir.Path() / fs::path(name);
        fs::create_directories(folder / "old");
        fs::create_directories(folder / "new");
        const fs::path oldPart = folder / "old" / fs::path("部品.stl");
        const fs::path newPart = folder / "new" / fs::path("部品.stl");
        test::WriteBinaryStl(oldPart, test::MakeBox({kFar, 0, 0}, {kFar + 40.125f, 30.25f, 20}));
        HostedDocument d;
        ASSERT_TRUE(d.doc.ImportPart(W(oldPart)));
        d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames()[1]), L"");
        ChangeEverySetting(d.doc, mesh::ProjectionType::Cylinder, true);
        const fs::path project = folder / fs::path("έργο.rgproj");
        ASSERT_TRUE(d.doc.SaveProject(W(project)));
        fs::rename(oldPart, newPart);

        HostedDocument no;
        no.host.answers.push_back(QuestionAnswer::No);
        EXPECT_FALSE(no.doc.OpenProject(W(project)));
        EXPECT_FALSE(no.doc.HasPart());
        EXPECT_TRUE(no.host.Logged(L"The project's part is not at "));
        ASSERT_NE(no.host.LastInfo(), nullptr);
        EXPECT_EQ(no.host.LastInfo()->kind, InfoKind::Problem);

        HostedDocument e;
        e.host.answers.push_back(QuestionAnswer::Yes);
        e.host.openChoices.push_back(W(newPart));
        ASSERT_TRUE(e.doc.OpenProject(W(project)));
        EXPECT_EQ(e.doc.partName, W(newPart));
        PlacementSnapshot saved, opened;
        d.doc.CaptureSnapshot(saved);
        e.doc.CaptureSnapshot(opened);
        opened.textureRevision = saved.textureRevision;
        EXPECT_TRUE(SnapshotUnchanged(saved, opened));
        EXPECT_TRUE(SameBits(e.doc.workingPart, d.doc.workingPart));
        EXPECT_TRUE(e.doc.IsModified());
        EXPECT_TRUE(e.host.Logged(L"The project's part was found at "));
        // Saving remembers the new place; opened again, nothing is asked.
        ASSERT_TRUE(e.doc.SaveProject(W(project)));
        EXPECT_FALSE(e.doc.IsModified());
        HostedDocument f;
        ASSERT_TRUE(f.doc.OpenProject(W(project)));
        EXPECT_TRUE(f.host.questions.empty());
        EXPECT_EQ(f.doc.partName, W(newPart));
        EXPECT_FALSE(f.doc.IsModified());
    }
}

}  // namespace
}  // namespace ridgeforge
