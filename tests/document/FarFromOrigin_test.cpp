// Parts exported in site coordinates: the same textured cube and sphere
// processed and saved at the origin and far from it. The relief's triangles
// are 1.5 mm, so floats hold them to a 24th at 1 km and not at 10 km
// (spacing 2^(e - 23) for coordinates in [2^e, 2^(e + 1)): 0.0625 mm at
// 1e6 mm, 1 mm at 1e7 mm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "document/FarFromOrigin.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/StlImport.h"
#include "mesh/TestShapes.h"
#include "relief/validation/KnownCrossings.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/StlFiles.h"
#include "textures/procedural/TextureRegistry.h"
#include "tests/document/ToolHost.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

using test::ToolDocument;

mesh::TriangleMesh Moved(mesh::TriangleMesh m, float offset) {
    for (mesh::Vertex& v : m.vertices) {
        v.position.x += offset;
        v.position.y += offset;
    }
    return m;
}

mesh::TriangleMesh Part(int shape, float offset) {
    return Moved(shape == 0 ? test::MakeBox({0, 0, 0}, {20, 20, 20}) : mesh::MakeTestSphere(15.0f), offset);
}

void LoadTextured(CRidgeforgeDoc& doc, mesh::TriangleMesh part) {
    test::AdoptPart(doc, std::move(part), L"/parts/far.stl");
    doc.remeshSettings.targetEdgeMillimetres = 1.5f;
    doc.simplifyEnabled = false;
    doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    doc.OnSettingsChanged();
}

struct Saved {
    std::uint64_t shownTriangles = 0;
    mesh::StlImportResult file;
};

Saved ProcessAndSave(ToolDocument& d, const std::filesystem::path& path) {
    d.doc.OnProcess();
    d.host.saveChoices.push_back(path.wstring());
    Saved saved;
    EXPECT_TRUE(d.doc.OnFileSaveStl());
    saved.shownTriangles = d.doc.ShownMesh().TriangleCount();
    saved.file = mesh::LoadStlFile(path, {});
    EXPECT_TRUE(saved.file.ok) << saved.file.error;
    return saved;
}

// The floats 1 km out are 0.0625 mm apart: a tenth of 0.625 mm triangles is
// still held, a tenth of 0.6 mm is not. 300 m out they are 2^-5 mm apart.
TEST(FarFromOrigin, TheWarningSaysWhereFloatsCannotHoldATenthOfATriangle) {
    const mesh::Vec3f low{999'990.0f, -10, -10}, high{1'000'000.0f, 10, 10};
    EXPECT_FALSE(FarFromOriginWarning(low, high, 0.625f).has_value());
    const std::optional<std::wstring> coarse = FarFromOriginWarning(low, high, 0.6f);
    ASSERT_TRUE(coarse.has_value());
    EXPECT_EQ(*coarse,
              L"The part lies 1 km from the origin, where positions are held only in steps of 0.0625 mm: "
              L"too coarse for triangles of 0.6 mm, whose relief is lost there. Move the part near the "
              L"origin in the program that made it, and open it again.");
    const std::optional<std::wstring> metres = FarFromOriginWarning({299'990.0f, -10, -10}, {300'010.0f, 10, 10}, 0.2f);
    ASSERT_TRUE(metres.has_value());
    EXPECT_EQ(metres->rfind(L"The part lies 300 m from the origin, where positions are held only in steps of 0.0312 "
                            L"mm: too coarse for triangles of 0.2 mm",
                            0),
              0u);
    EXPECT_FALSE(FarFromOriginWarning({-10, -10, -10}, {10, 10, 10}, 0.001f).has_value());
    // A part 4 km long centred on the origin: its ends are held in steps of
    // 2^-3 mm, and moving it would not help.
    const std::optional<std::wstring> large = FarFromOriginWarning({-2e6f, -10, -10}, {2e6f, 10, 10}, 0.6f);
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(*large,
              L"The part reaches 2 km from the origin, where positions are held only in steps of 0.125 mm: too coarse "
              L"for triangles of 0.6 mm, whose relief is lost there. Choose larger triangles, or scale the part down "
              L"in the program that made it.");
    // Centred 1.1 km out with an end at 2 km: farther out than half its reach, so still too far.
    const std::optional<std::wstring> off = FarFromOriginWarning({2e5f, -10, -10}, {2e6f, 10, 10}, 0.6f);
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->rfind(L"The part lies 1.1 km from the origin", 0), 0u);
    EXPECT_FALSE(FarFromOriginWarning(low, high, 0.0f).has_value());
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(FarFromOriginWarning({-infinity, 0, 0}, high, 0.6f).has_value());
}

const std::string kTooFar = "The part lies too far from the origin for the relief's detail.";

TEST(FarFromOrigin, TheSavedFileKeepsTheReliefUpTo1Km) {
    for (const mesh::DisplacementMethod method : {mesh::DisplacementMethod::Solid, mesh::DisplacementMethod::Mesh})
    for (int shape = 0; shape < 2; ++shape) {
        std::uint64_t atOrigin = 0;
        double volumeAtOrigin = 0.0;
        for (const float offset : {0.0f, 1e4f, 3e5f, 1e6f}) {
            SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method) << " shape " << shape << " at "
                                            << offset << " mm");
            ToolDocument d;
            test::TempDir dir("far-save");
            LoadTextured(d.doc, Part(shape, offset));
            d.doc.displacementSettings.method = method;
            d.doc.OnSettingsChanged();
            const Saved saved = ProcessAndSave(d, dir / "part.stl");
            const mesh::TriangleMesh& file = saved.file.mesh;
            const double volume = std::fabs(static_cast<double>(file.SignedVolume()));
            if (offset == 0.0f) {
                atOrigin = file.TriangleCount();
                volumeAtOrigin = volume;
                ASSERT_GT(atOrigin, 2000u);  // the relief is there to lose
            }
            EXPECT_EQ(file.TriangleCount(), saved.shownTriangles);
            EXPECT_NEAR(static_cast<double>(file.TriangleCount()), static_cast<double>(atOrigin), 0.005 * atOrigin);
            EXPECT_NEAR(volume, volumeAtOrigin, 1e-3 * volumeAtOrigin);
            EXPECT_TRUE(mesh::CrossingTriangles(file).empty());
            EXPECT_EQ(saved.file.report.openBoundaryEdges, 0u);
            EXPECT_FALSE(d.host.Logged(L"PROBLEM"));
            EXPECT_FALSE(d.host.Logged(L"from the origin"));
            EXPECT_TRUE(d.host.Logged(L"Round trip: unchanged"));
            EXPECT_EQ(std::count(d.doc.reliefCautions.begin(), d.doc.reliefCautions.end(), kTooFar), 0);
        }
    }
}

TEST(FarFromOrigin, At10KmTheRunAndTheSaveSaySoAndTheFileKeepsWhatIsShown) {
    ToolDocument d;
    test::TempDir dir("far-10km");
    LoadTextured(d.doc, Part(0, 1e7f));
    d.doc.OnProcess();
    // Centre (1e7 + 10, 1e7 + 10, 10) mm is 14.1 km out; floats there are 1 mm apart.
    const CString message =
        L"The part lies 14.1 km from the origin, where positions are held only in steps of 1 mm: too coarse for "
        L"triangles of 1.5 mm, whose relief is lost there. Move the part near the origin in the program that made "
        L"it, and open it again.";
    ASSERT_TRUE(d.host.Logged(message));
    EXPECT_EQ(d.host.CountLogged(message), 1);

    d.host.saveChoices.push_back((dir / "part.stl").wstring());
    ASSERT_TRUE(d.doc.OnFileSaveStl());
    ASSERT_EQ(d.host.exportChecks.size(), 1u);
    const ExportCheckResult& check = d.host.exportChecks[0];
    EXPECT_FALSE(check.checksPassed);
    // The save measures the triangles it is given: their median edge.
    const CString where =
        L"  PROBLEM The part lies 14.1 km from the origin, where positions are held only in steps of 1 mm: too coarse "
        L"for triangles of ";
    const std::size_t line = check.report.find(where);
    ASSERT_NE(line, std::wstring::npos) << check.report;
    EXPECT_NE(check.report.find(L"Move the part near the origin in the program that made it", line), CString::npos);
    // Said before the run and again at the save.
    EXPECT_EQ(d.host.CountLogged(where.substr(10)), 2);
    const mesh::StlImportResult file = mesh::LoadStlFile(dir / "part.stl", {});
    ASSERT_TRUE(file.ok);
    const std::uint64_t shown = d.doc.ShownMesh().TriangleCount();
    EXPECT_GE(file.mesh.TriangleCount(), shown - shown / 100);
    // The result's verdict names it too, never "Good".
    EXPECT_EQ(std::count(d.doc.reliefCautions.begin(), d.doc.reliefCautions.end(), kTooFar), 1);
}

// A 10 mm plate with four round holes, each rim 48 points around, processed
// by the mesh method: 1 km out the relief's finer rims snap to the coarse
// floats on the bed, past one another, after the relief's crossing guard has
// passed them. The verdict counts what the result holds, as the exact count
// finds it; at the origin there is nothing to count and nothing is said.
TEST(FarFromOrigin, TheVerdictCountsTheTrianglesTheSnappedResultPassesThroughOthers) {
    for (const float offset : {0.0f, 1e6f}) {
        ToolDocument d;
        d.host.defaultAnswer = QuestionAnswer::Yes;
        const mesh::TriangleMesh plate = test::stress::ColumnBlock(5.0f, 4).Build(
            std::vector<std::vector<float>>(2, std::vector<float>(2, 3.0f)),
            std::vector<std::vector<bool>>(2, std::vector<bool>(2, true)), 1.5f);
        test::AdoptPart(d.doc, test::Moved(plate, {offset, 0.0f, 0.0f}), L"/parts/plate.stl");
        d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
        d.doc.displacementSettings.method = mesh::DisplacementMethod::Mesh;
        d.doc.OnSettingsChanged();
        d.doc.OnProcess();
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        std::uint64_t damaged = 0;
        for (const std::uint8_t t : test::DamagedTriangles(d.doc.ShownMesh())) damaged += t;
        const std::vector<std::string>& problems = d.doc.ShownValidationReport().problems;
        const auto crossing = std::find_if(problems.begin(), problems.end(), [](const std::string& p) {
            return p.find("through others") != std::string::npos;
        });
        if (offset == 0.0f) {
            EXPECT_EQ(damaged, 0u);
            EXPECT_EQ(crossing, problems.end());
        } else {
            EXPECT_GT(damaged, 0u);
            ASSERT_NE(crossing, problems.end());
            EXPECT_EQ(*crossing, std::to_string(damaged) + " triangles pass through others.");
        }
    }
}

// A fine thread (its fanned ends come to the axis) 100 m out on either side,
// written as an exporter that rounds each facet on its own writes it: every
// other triangle's corners a float step (1/128 mm there) further out along x
// than their copies in the rest. The import welds the copies into one corner
// each, as it does the same file at the origin, and Save STL's check reads
// the part as there: closed, nothing to weld or fix, the same verdict.
TEST(FarFromOrigin, CornerCopiesAFloatStepApartAreWeldedAndSavedAsAtTheOrigin) {
    const mesh::TriangleMesh thread = test::MakeThread(2.0f, 0.35f, 0.6f, 12.0f, 48, 161);
    std::optional<bool> nearVerdict;
    std::uint64_t nearTriangles = 0;
    for (const float at : {0.0f, 100'000.0f, -100'000.0f}) {
        SCOPED_TRACE(at);
        const mesh::TriangleMesh part = test::Moved(thread, mesh::Vec3f{at, 0, 0});
        std::vector<test::Facet> facets = test::FacetsOf(part);
        for (std::size_t f = 1; f < facets.size(); f += 2) {
            for (mesh::Vec3f& p : facets[f]) p.x = std::nextafter(p.x, std::numeric_limits<float>::infinity());
        }
        const mesh::StlImportResult read = mesh::ParseStl(test::BinaryStl(facets), "thread.stl", {});
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.report.verticesAfterWelding, part.vertices.size());
        EXPECT_EQ(read.report.openBoundaryEdges, 0u);
        EXPECT_EQ(read.report.nonManifoldEdges, 0u);
        EXPECT_EQ(read.mesh.TriangleCount(), part.TriangleCount());

        ToolDocument d;
        test::AdoptPart(d.doc, read.mesh, L"/parts/thread.stl");
        d.doc.remeshEnabled = d.doc.displacementEnabled = d.doc.simplifyEnabled = false;
        d.doc.OnSettingsChanged();
        CRidgeforgeDoc::ExportPlan plan;
        d.doc.PrepareExport(plan);
        ASSERT_EQ(d.host.exportChecks.size(), 1u);
        const ExportCheckResult& check = d.host.exportChecks[0];
        EXPECT_EQ(check.cleanup.verticesMerged, 0u);
        EXPECT_EQ(check.mesh.TriangleCount(), part.TriangleCount());
        EXPECT_EQ(mesh::EdgeStatistics(check.mesh).openBoundaryEdges, 0u);
        if (!nearVerdict) {
            nearVerdict = check.checksPassed;
            nearTriangles = check.mesh.TriangleCount();
        }
        EXPECT_EQ(check.checksPassed, *nearVerdict);
        EXPECT_EQ(check.mesh.TriangleCount(), nearTriangles);
    }
    EXPECT_TRUE(nearVerdict.value_or(false));
}

}  // namespace
}  // namespace ridgeforge
