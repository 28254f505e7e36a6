// A part far smaller than the triangles asked for, as one drawn in metres
// opens: Process refuses it before any work, naming its size and what to do,
// by either relief method, wherever the part is to be made again at the
// triangle size, and so does Remesh Input Mesh; a part two triangles
// across or more is processed.
#include <gtest/gtest.h>

#include <string>

#include "document/RidgeforgeDoc.h"
#include "mesh/MeshMeasures.h"
#include "testing/Shapes.h"
#include "tests/document/FakeHost.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

struct Outcome {
    bool refused = false;
    std::string firstError;
    std::size_t shownTriangles = 0;
};

struct Settings {
    mesh::DisplacementMethod method = mesh::DisplacementMethod::Solid;
    bool remesh = true;
    mesh::RemeshMethod remeshMethod = mesh::kRemeshContour;
    bool relief = true;
    float triangle = 0.2f;
};

Outcome Process(const mesh::TriangleMesh& part, const Settings& s) {
    test::HostedDocument d;
    d.doc.LoadTestShape(part, L"Tiny", L"Tiny", L"Tiny");
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Bricks"), L"");
    d.doc.displacementSettings.method = s.method;
    d.doc.remeshEnabled = s.remesh;
    d.doc.displacementEnabled = s.relief;
    d.doc.remeshSettings.method = s.remeshMethod;
    d.doc.remeshSettings.targetEdgeMillimetres = s.triangle;
    d.doc.OnSettingsChanged();
    d.host.log.clear();
    d.doc.Process();
    Outcome run;
    if (!test::PollUntilApplied(d.doc)) return run;
    for (const test::LogLine& line : d.host.log) {
        if (line.kind != LogKind::Error) continue;
        run.refused = true;
        if (run.firstError.empty()) run.firstError = Utf8FromWide(line.text);
    }
    run.shownTriangles = d.doc.ShownMesh().TriangleCount();
    if (run.refused) {
        EXPECT_FALSE(d.host.Logged(L"Processed: "));
        EXPECT_EQ(d.doc.resultSerial, 0u);
    }
    return run;
}

bool RefusedAsTooSmall(const Outcome& run) { return run.firstError.find("The part is only ") != std::string::npos; }

TEST(TinyParts, APartFewerThanTwoTrianglesAcrossIsRefusedBeforeTheWorkNamingItsSize) {
    // The npm bunny's size: 0.157 x 0.154 x 0.121 mm, as if written in metres.
    const mesh::TriangleMesh bunny = test::MakeBox({-0.09f, 0.03f, -0.06f}, {0.067f, 0.184f, 0.061f});
    const Outcome solid = Process(bunny, {});
    EXPECT_TRUE(solid.refused);
    // 0.157 / 4 = 0.03925, the largest size of two digits that passes.
    EXPECT_EQ(solid.firstError,
              "Refused: The part is only 0.16 mm across, less than 2 triangles of the 0.20 mm asked for: made "
              "again at that size, it would keep only a handful of triangles. An STL file carries no unit and is "
              "read in millimetres, so a part drawn in metres or inches opens this small. Scale it to millimetres "
              "in the program that made it and open it again, or choose a triangle size of 0.039 mm or less. "
              "Nothing was changed.");
    EXPECT_EQ(solid.shownTriangles, bunny.TriangleCount());

    // Every road that makes the part again at the triangle size.
    const Settings roads[] = {
        {mesh::DisplacementMethod::Mesh, true, mesh::kRemeshContour, true, 0.2f},
        {mesh::DisplacementMethod::Mesh, true, mesh::kRemeshIsotropic, true, 0.2f},
        {mesh::DisplacementMethod::Solid, false, mesh::kRemeshContour, true, 0.2f},
        {mesh::DisplacementMethod::Mesh, true, mesh::kRemeshContour, false, 0.2f},
    };
    for (const Settings& road : roads) {
        const Outcome run = Process(bunny, road);
        EXPECT_TRUE(RefusedAsTooSmall(run)) << road.remesh << road.remeshMethod << road.relief << run.firstError;
    }
    // The moved relief on the part's own triangles makes nothing again.
    const Outcome own = Process(bunny, {mesh::DisplacementMethod::Mesh, false, mesh::kRemeshContour, true, 0.2f});
    EXPECT_FALSE(RefusedAsTooSmall(own)) << own.firstError;

    // Remesh Input Mesh refuses it the same way, by either method, and keeps the part.
    for (const mesh::RemeshMethod method : {mesh::kRemeshContour, mesh::kRemeshIsotropic}) {
        test::HostedDocument d;
        d.doc.LoadTestShape(bunny, L"Tiny", L"Tiny", L"Tiny");
        mesh::RemeshSettings settings = d.doc.remeshSettings;
        settings.method = method;
        settings.targetEdgeMillimetres = 0.2f;
        EXPECT_FALSE(d.doc.RemeshInputMesh(settings));
        ASSERT_FALSE(d.host.log.empty());
        EXPECT_EQ(d.host.log.back().text.rfind(L"Remesh Input Mesh: refused. The part is only 0.16 mm across", 0), 0u)
            << Utf8FromWide(d.host.log.back().text);
        EXPECT_EQ(d.host.log.back().kind, LogKind::Error);
        EXPECT_EQ(d.doc.partAsLoaded.TriangleCount(), bunny.TriangleCount());
        settings.targetEdgeMillimetres = 0.039f;
        d.host.log.clear();
        d.doc.RemeshInputMesh(settings);
        for (const test::LogLine& line : d.host.log) {
            EXPECT_EQ(line.text.find(L"The part is only"), CString::npos) << Utf8FromWide(line.text);
        }
    }

    // Both sides of two triangles across, on the longest side alone, at a
    // triangle size of 0.5 mm: 0.99 mm refused, 1.01 mm made (however little
    // the contour keeps of it, the size line tells); the size advised gives
    // four across.
    for (const auto method : {mesh::DisplacementMethod::Mesh, mesh::DisplacementMethod::Solid}) {
        const Outcome under = Process(test::MakeBox({0, 0, 0}, {0.5f, 0.99f, 0.75f}), {method, true, mesh::kRemeshContour, true, 0.5f});
        EXPECT_TRUE(RefusedAsTooSmall(under)) << under.firstError;
        EXPECT_NE(under.firstError.find("only 0.99 mm across, less than 2 triangles of the 0.50 mm asked for"),
                  std::string::npos)
            << under.firstError;
        EXPECT_NE(under.firstError.find("a triangle size of 0.24 mm or less"), std::string::npos) << under.firstError;
        const Outcome over = Process(test::MakeBox({0, 0, 0}, {0.5f, 1.01f, 0.75f}), {method, true, mesh::kRemeshContour, true, 0.5f});
        EXPECT_FALSE(RefusedAsTooSmall(over)) << over.firstError;
    }
}

}  // namespace
}  // namespace ridgeforge
