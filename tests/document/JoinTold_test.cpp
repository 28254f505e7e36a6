// What Process and Remesh Input Mesh say of pieces that lie under 0.1 mm
// apart, held against the bodies, cavities and volumes of the result
// counted here: a join is told only where the bodies became fewer, a size
// line only where a figure moved from the part's own (or, joined, from what
// the bodies hold together), a cavity lost or made is told whether or not
// anything was joined, and a body the relief split off is told by Process
// and by Save STL's check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "document/pipeline/PipelineRunState.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "testing/TouchingBodies.h"
#include "tests/document/ClaimsSequence.h"
#include "tests/document/HollowParts.h"
#include "tests/document/ToolHost.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestSupport.h"
#include "text/PathText.h"

namespace ridgeforge {
namespace {

using mesh::TriangleMesh;
using namespace test::hollow;

constexpr float kFar = 1e6f;  // 1 km, in mm
constexpr float kGaps[] = {0.001f, 0.05f, 0.0999f};

struct Bodies {
    std::size_t bodies = 0, cavities = 0;
};

Bodies CountBodies(const Measure& m) {
    Bodies count;
    for (const Shell& shell : m.shells) {
        if (shell.closed && shell.facing == 1) ++count.bodies;
        if (shell.closed && shell.facing == -1) ++count.cavities;
    }
    return count;
}

// The volume and shells about the middle of the mesh, where doubles hold
// the figures of a part 1 km out.
Measure TakeAboutMiddle(const TriangleMesh& m) {
    TriangleMesh copy = m;
    copy.RecomputeBounds();
    return Take(copy, (mesh::ToDouble(copy.boundsMin) + mesh::ToDouble(copy.boundsMax)) * 0.5);
}

std::size_t LinesHolding(const test::ToolDocument& d, const CString& words) {
    std::size_t count = 0;
    for (const auto& line : d.host.log) count += line.text.find(words) != CString::npos ? 1 : 0;
    return count;
}

void ExpectNoRefusal(const test::ToolDocument& d) {
    for (const auto& line : d.host.log) ASSERT_NE(line.text.rfind(L"Refused", 0), 0u) << CStringToUtf8(line.text);
}

const CString kJoinedTwo =
    L"Joined 2 pieces of the part that cross, touch or lie under 0.10 mm apart: they print as one body.";

enum class Method { Mesh, Solid };

// Two cubes processed: the join told where the result is one body, that they
// stayed apart where it is two and a join was `meant`, and a cavity made told.
void ExpectToldAsCounted(const test::ToolDocument& d, const Measure& after, bool meant) {
    const Bodies count = CountBodies(after);
    ASSERT_TRUE(count.bodies == 1 || count.bodies == 2) << count.bodies;
    const bool joined = count.bodies == 1;
    EXPECT_EQ(LinesHolding(d, kJoinedTwo), joined ? 1u : 0u);
    EXPECT_EQ(LinesHolding(d, L"Joined"), joined ? 1u : 0u);
    EXPECT_EQ(LinesHolding(d, L"stayed apart"), !joined && meant ? 1u : 0u);
    EXPECT_EQ(LinesHolding(d, L"did not keep the part's closed shells"), count.cavities != 0 ? 1u : 0u);
}

// Process the part the document holds with the contour remesh at `triangle`
// mm (or the remesh off), a relief of `strength` mm of the named texture by
// the method given.
void ProcessHeld(test::ToolDocument& d, Method method, bool remesh, float triangle,
                 const std::string& texture = mesh::procedural::TextureNames().front(), float strength = 0.2f) {
    d.doc.remeshEnabled = remesh;
    d.doc.remeshSettings.method = mesh::kRemeshContour;
    d.doc.remeshSettings.targetEdgeMillimetres = triangle;
    d.doc.simplifyEnabled = false;
    d.doc.displacementSettings.method =
        method == Method::Solid ? mesh::DisplacementMethod::Solid : mesh::DisplacementMethod::Mesh;
    d.doc.displacementSettings.strengthMillimetres = strength;
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(texture), L"");
    d.doc.OnSettingsChanged();
    d.doc.Process();
}

// The same, the part adopted first.
void ProcessWith(test::ToolDocument& d, const TriangleMesh& part, Method method, bool remesh, float triangle,
                 const std::string& texture = mesh::procedural::TextureNames().front(), float strength = 0.2f) {
    test::AdoptPart(d.doc, part, L"/parts/part.stl");
    ProcessHeld(d, method, remesh, triangle, texture, strength);
}

// Two 10 mm cubes 0.001, 0.05 or 0.0999 mm apart, at the origin and 1 km
// out, remeshed by contour at 0.2 mm: where the result is two bodies, no
// join and no size line is told and the volume is the cubes' 2,000 cubic
// mm; where it is one, the join is told and the volume is 2,000 plus the
// gap's 100 x gap.
TEST(JoinTold, RemeshInputMeshTellsAJoinOnlyWhereTheCubesBecameOne) {
    for (const float gap : kGaps) {
        for (const float far : {0.0f, kFar}) {
            SCOPED_TRACE("gap " + std::to_string(gap) + (far > 0.0f ? " at 1 km" : ""));
            test::ToolDocument d;
            test::AdoptPart(d.doc, test::Moved(test::MakeCubePair(gap), {far, -far, far}), L"/parts/cubes.stl");
            mesh::RemeshSettings settings = d.doc.remeshSettings;
            settings.method = mesh::kRemeshContour;
            settings.targetEdgeMillimetres = 0.2f;
            ASSERT_TRUE(d.doc.RemeshInputMesh(settings));
            const Measure after = TakeAboutMiddle(d.doc.workingPart);
            const Bodies count = CountBodies(after);
            EXPECT_EQ(count.cavities, 0u);
            ASSERT_TRUE(count.bodies == 1 || count.bodies == 2) << count.bodies;
            const bool joined = count.bodies == 1;
            EXPECT_EQ(LinesHolding(d, L"2 pieces joined where they cross, touch or lie under 0.10 mm apart"),
                      joined ? 1u : 0u);
            EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 0u);
            EXPECT_EQ(LinesHolding(d, L"size differs from the part's"), 0u);
            EXPECT_EQ(LinesHolding(d, L"changed the part's closed shells"), 0u);
            EXPECT_NEAR(after.volume, joined ? 2000.0 + 100.0 * gap : 2000.0, 0.01 * 2000.0);
        }
    }
}

// The part written to a file and opened as the user opens it, which welds
// bodies that share corners into one piece.
void OpenFromFile(test::ToolDocument& d, const test::TempDir& dir, const TriangleMesh& part) {
    test::WriteBinaryStl(dir / "part.stl", part);
    ASSERT_TRUE(d.doc.ImportPart(WideFromPath(dir / "part.stl")));
}

bool RemeshByContour(test::ToolDocument& d, float triangle) {
    mesh::RemeshSettings settings = d.doc.remeshSettings;
    settings.method = mesh::kRemeshContour;
    settings.targetEdgeMillimetres = triangle;
    return d.doc.RemeshInputMesh(settings);
}

// 250 plates 40 x 40 x 0.128 mm stacked into a 32 mm block, opened from a
// file, which welds them into one piece with the faces between plates
// shared: remeshed by contour at 2 mm, the result is the block, 51,200
// cubic mm and 8,320 square mm where the plates' faces add up to 805,120,
// kept and told as joined; Process with the same remesh keeps it too.
// Beside four sheets 0.01 mm thick, which a 2 mm
// cell cannot hold, the same remesh loses 4 x 3,200 square mm of the
// 21,120 on the outside of what the bodies make together, and is refused.
TEST(JoinTold, StackedPlatesOpenedFromAFileAreRemeshedAsJoinedAndALossIsStillRefused) {
    const TriangleMesh plates = test::MakeStackedPlates(250);
    {
        test::TempDir dir("plates");
        test::ToolDocument d;
        OpenFromFile(d, dir, plates);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RemeshByContour(d, 2.0f));
        const Measure after = TakeAboutMiddle(d.doc.workingPart);
        const Bodies count = CountBodies(after);
        EXPECT_EQ(count.bodies, 1u);
        EXPECT_EQ(count.cavities, 0u);
        EXPECT_NEAR(after.volume, 51200.0, 0.01 * 51200.0);
        EXPECT_NEAR(after.area, 8320.0, 0.01 * 8320.0);
        EXPECT_EQ(LinesHolding(d, L"refused"), 0u);
        EXPECT_EQ(LinesHolding(d,
                               L"Remesh Input Mesh: joined the part's bodies that cross, touch or lie under 0.10 "
                               L"mm apart: they print as one body."),
                  1u);
        EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 0u);
        EXPECT_EQ(LinesHolding(d, L"size differs from the part's"), 0u);
    }
    {
        test::TempDir dir("plates-process");
        test::ToolDocument d;
        OpenFromFile(d, dir, plates);
        if (HasFatalFailure()) return;
        ProcessHeld(d, Method::Mesh, true, 2.0f);
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        ExpectNoRefusal(d);
        const Measure after = TakeAboutMiddle(d.doc.ShownMesh());
        EXPECT_EQ(CountBodies(after).bodies, 1u);
        EXPECT_NEAR(after.volume, 51200.0, 0.2 * after.area);
    }
    {
        TriangleMesh part = plates;
        for (int k = 0; k < 4; ++k) {
            const float z = 1.3f + 8.0f * static_cast<float>(k);
            part = test::stress::Joined(part, test::MakeBox({50, 0, z}, {90, 40, z + 0.01f}));
        }
        test::TempDir dir("plates-sheets");
        test::ToolDocument d;
        OpenFromFile(d, dir, part);
        if (HasFatalFailure()) return;
        const std::uint64_t triangles = d.doc.partAsLoaded.TriangleCount();
        EXPECT_FALSE(RemeshByContour(d, 2.0f));
        EXPECT_EQ(d.doc.partAsLoaded.TriangleCount(), triangles);
        EXPECT_EQ(LinesHolding(d, L"refused; the result would have changed the part's size too much"), 1u);
    }
}

// A 10 mm box with a fin 8 x 9 mm inside it, a sheet standing on a line of
// the box's floor, opened from a file, which welds the fin to the floor:
// one body, whose fin the contour drops. Remesh Input Mesh keeps the box as
// one body and tells no join, as none was; two boxes sharing a face, opened
// the same way, are told as joined.
TEST(JoinTold, RemeshInputMeshTellsAJoinOfWeldedBodiesOnlyWhereBodiesBecameFewer) {
    TriangleMesh fin;
    for (int j = 0; j <= 8; ++j) {
        test::stress::AddVertex(fin, 5, 1.0f + static_cast<float>(j), 0);
        test::stress::AddVertex(fin, 5, 1.0f + static_cast<float>(j), 9);
    }
    for (std::uint32_t j = 0; j < 8; ++j) {
        const std::uint32_t b = 2 * j, t = b + 1, b1 = b + 2, t1 = b + 3;
        fin.indices.insert(fin.indices.end(), {b, b1, t1, b, t1, t});
    }
    struct Case {
        const char* name;
        TriangleMesh part;
        std::size_t told;
    };
    const Case cases[] = {
        {"box with a fin", test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 10), fin), 0},
        {"boxes sharing a face",
         test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 2),
                              test::MakeGridBox({10, 0, 0}, {20, 10, 10}, 2)),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("welded-tool");
        test::ToolDocument d;
        OpenFromFile(d, dir, c.part);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RemeshByContour(d, 0.5f));
        EXPECT_EQ(CountBodies(TakeAboutMiddle(d.doc.workingPart)).bodies, 1u);
        EXPECT_EQ(LinesHolding(d, L"oined"), c.told);
        EXPECT_EQ(LinesHolding(d,
                               L"Remesh Input Mesh: joined the part's bodies that cross, touch or lie under 0.10 mm "
                               L"apart: they print as one body."),
                  c.told);
    }
}

// The same cubes processed by both methods with the remesh on (contour at
// 0.4 mm) and off (the solid relief near the origin only): the join line
// stands where the result is one body and nowhere else, where a join was
// meant and both bodies stay they are said to have stayed apart, no shells
// are said to be lost where both bodies stay, and
// with the remesh on the volume stays within what a 0.2 mm relief over the
// result's area moves of the cubes' 2,000 cubic mm.
TEST(JoinTold, ProcessTellsAJoinOnlyWhereTheCubesBecameOne) {
    for (const float gap : kGaps) {
        for (const float far : {0.0f, kFar}) {
            for (const Method method : {Method::Mesh, Method::Solid}) {
                for (const bool remesh : {true, false}) {
                    // A field of 0.4 mm cells 1 km out takes minutes.
                    if (far > 0.0f && method == Method::Solid) continue;
                    SCOPED_TRACE("gap " + std::to_string(gap) + (far > 0.0f ? " at 1 km" : "") +
                                 (method == Method::Solid ? ", solid relief" : ", mesh relief") +
                                 (remesh ? ", remesh on" : ", remesh off"));
                    test::ToolDocument d;
                    ProcessWith(d, test::Moved(test::MakeCubePair(gap), {far, -far, far}), method, remesh, 0.4f);
                    ASSERT_TRUE(test::PollUntilApplied(d.doc));
                    ExpectNoRefusal(d);
                    if (HasFatalFailure()) return;
                    const Measure after = TakeAboutMiddle(d.doc.ShownMesh());
                    // Only the contour and the field mean to join; 1 km out
                    // the 0.0999 mm gap is stored as 0.125, which none means to.
                    ExpectToldAsCounted(d, after, (remesh || method == Method::Solid) && (far == 0.0f || gap < 0.09f));
                    if (HasFatalFailure()) return;
                    EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 0u);
                    if (remesh) {
                        EXPECT_NEAR(after.volume, 2000.0, 0.2 * after.area) << "area " << after.area;
                    }
                }
            }
        }
    }
}

// The solid relief 1 km out, where a field of 0.4 mm cells over the 10 mm
// cubes takes minutes: 3 mm cubes at 0.5 mm, at the three gaps, remesh on
// and off, told as above against the bodies counted, with the volume within
// what the relief moves of 54 cubic mm. Floats there lie 0.0625 mm apart:
// the 0.0999 mm gap is stored as 0.125, which no join means to close, so
// only the nearer cubes kept apart are said to have stayed apart.
TEST(JoinTold, TheSolidReliefFarOutTellsAJoinOnlyWhereTheCubesBecameOne) {
    for (const float gap : kGaps) {
        for (const bool remesh : {true, false}) {
            SCOPED_TRACE("gap " + std::to_string(gap) + (remesh ? ", remesh on" : ", remesh off"));
            const TriangleMesh cubes = test::stress::Joined(test::MakeGridBox({0, 0, 0}, {3, 3, 3}, 2),
                                                            test::MakeGridBox({3 + gap, 0, 0}, {6 + gap, 3, 3}, 2));
            test::ToolDocument d;
            ProcessWith(d, test::Moved(cubes, {kFar, -kFar, kFar}), Method::Solid, remesh, 0.5f);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ExpectNoRefusal(d);
            if (HasFatalFailure()) return;
            const Measure after = TakeAboutMiddle(d.doc.ShownMesh());
            ExpectToldAsCounted(d, after, gap < 0.09f);
            if (HasFatalFailure()) return;
            EXPECT_NEAR(after.volume, 54.0, 0.2 * after.area) << "area " << after.area;
        }
    }
}

// A 20 mm box whose cavity comes 0.0999 mm from one side, and two slabs
// 0.0999 mm apart, turned off the axes, processed by both methods with the
// contour at 0.5 mm. The box is one body around a cavity: no join can make
// it fewer bodies, so none is told; where the cavity does not come through
// whole, the lost cavity is told with the shells before and after. The slabs
// are two bodies and no cavity: a join is told only where they became one,
// and a cavity sealed between them is told.
TEST(JoinTold, ACavityLostOrMadeIsToldJoinedOrNot) {
    struct Case {
        std::string name;
        TriangleMesh part;
        Bodies before;
        std::string shellsBefore;
    };
    const std::vector<Case> cases = {
        {"box with a 0.0999 mm side",
         test::Turned(test::MakeThinSidedBox(0.0999f), 30.0, 20.0),
         {1, 1},
         "2 closed shells, 1 of them a cavity"},
        {"slabs 0.0999 mm apart",
         test::Turned(test::MakeSlabPair(0.0999f), 30.0, 20.0),
         {2, 0},
         "2 closed shells and no cavity"},
    };
    for (const Case& c : cases) {
        for (const Method method : {Method::Mesh, Method::Solid}) {
            SCOPED_TRACE(c.name + (method == Method::Solid ? ", solid relief" : ", mesh relief"));
            test::ToolDocument d;
            ProcessWith(d, c.part, method, true, 0.5f);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ExpectNoRefusal(d);
            if (HasFatalFailure()) return;
            const Bodies count = CountBodies(TakeAboutMiddle(d.doc.ShownMesh()));
            const bool joined = count.bodies < c.before.bodies;
            EXPECT_EQ(LinesHolding(d, L"Joined"), joined ? 1u : 0u);
            const bool kept = count.cavities == c.before.cavities;
            const CString shells =
                Utf8ToCString("The run did not keep the part's closed shells: " + c.shellsBefore + ", became ");
            EXPECT_EQ(LinesHolding(d, shells), kept && count.bodies + 1 >= c.before.bodies ? 0u : 1u)
                << count.bodies << " bodies, " << count.cavities << " cavities";
        }
    }
}

// A 6 mm cube with a 3 x 2 x 2 mm leg beside it, `gap` mm off its +x face.
TriangleMesh MakeCubeAndLeg(float gap) {
    return test::stress::Joined(test::MakeGridBox({0, 0, 0}, {6, 6, 6}, 2),
                                test::MakeGridBox({6 + gap, 2, 1}, {9 + gap, 4, 3}, 2));
}

// The Save STL check's report on the shown result, cleanup and fixes as set.
std::wstring SaveCheck(test::ToolDocument& d) {
    CRidgeforgeDoc::ExportPlan plan;
    if (!d.doc.PrepareExport(plan) || d.host.exportChecks.empty()) return L"no check";
    return d.host.exportChecks.back().report;
}

// A leg 0.05 mm off a cube is one body in print, and the run means to join
// it, but the contour at 0.3 mm keeps the two apart and the moved-vertex
// relief keeps what it is given, as does the solid relief at that cell: the
// result and the file hold 2 bodies where the print holds 1. Process says so
// in amber and Save STL's check names it as a problem, with the part's 2
// bodies, the 1 meant and the 2 in the file. The same leg 2 mm off was never
// to be joined: neither says a word of it. A leg touching the cube is joined:
// one body, the join told and no problem of bodies. A relief 0.5 mm deep
// runs the leg 0.05 mm off into the cube in the solid relief's field though
// the contour kept them apart: the join is told from that result, one body,
// not from the contour's two. The detailed log tells a join only where it
// was one.
TEST(JoinTold, PiecesMeantAsOneThatStayApartAreToldByProcessAndSaveCheck) {
    const std::wstring apartLine =
        L"PROBLEM pieces joined to print as one body lie apart: the part's 2 bodies were to become 1 and the file "
        L"holds 2 bodies";
    struct Case {
        const char* name;
        float gap;
        Method method;
        std::size_t bodies;
        bool told, joined;
        float strength = 0.2f;
    };
    const Case cases[] = {
        {"leg 0.05 mm off, moved vertices", 0.05f, Method::Mesh, 2, true, false},
        {"leg 2 mm off, moved vertices", 2.0f, Method::Mesh, 2, false, false},
        {"leg 0.05 mm off, solid", 0.05f, Method::Solid, 2, true, false},
        {"leg touching, moved vertices", 0.0f, Method::Mesh, 1, false, true},
        {"leg 0.05 mm off, solid relief 0.5 mm deep", 0.05f, Method::Solid, 1, false, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ToolDocument d;
        ProcessWith(d, MakeCubeAndLeg(c.gap), c.method, true, 0.3f, mesh::procedural::TextureNames().front(),
                    c.strength);
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        ExpectNoRefusal(d);
        if (HasFatalFailure()) return;
        ASSERT_EQ(CountBodies(TakeAboutMiddle(d.doc.ShownMesh())).bodies, c.bodies);
        EXPECT_EQ(LinesHolding(d, L"Pieces of the part that cross, touch or lie under 0.10 mm apart stayed apart: "
                                  L"the result holds 2 bodies where they print as 1."),
                  c.told ? 1u : 0u);
        EXPECT_EQ(LinesHolding(d, kJoinedTwo), c.joined ? 1u : 0u);
        const std::wstring check = SaveCheck(d);
        EXPECT_EQ(check.find(apartLine) != std::wstring::npos, c.told) << CStringToUtf8(check);
        EXPECT_EQ(check.find(L"lie apart") != std::wstring::npos, c.told);
        // The detailed log tells the run's join once, and only where it was one.
        const std::string report = mesh::FormatPipelineReport(d.doc.runState);
        std::size_t joins = 0;
        for (std::size_t at = report.find("joined"); at != std::string::npos; at = report.find("joined", at + 1)) ++joins;
        EXPECT_EQ(joins, c.joined ? 1u : 0u) << report;
    }
}

// Plates stacked and boxes sharing a face, opened from a file, which welds
// them into one piece that no plan counts apart: where Process makes one
// body of them (the contour, or the solid relief's field) the join is told
// once with the bodies they were, 250 and 2, in the log and in the detailed
// log, and again after a run that changed only the relief; with the remesh
// off, the moved-vertex relief keeps the boxes welded as they were and no
// join is told.
TEST(JoinTold, ProcessTellsTheJoinOfBodiesWeldedWhereTheyTouch) {
    struct Case {
        const char* name;
        TriangleMesh part;
        Method method;
        bool remesh;
        float triangle;
        std::size_t bodies;
        CString line;
        std::string detail;
    };
    const TriangleMesh boxes = test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 2),
                                                    test::MakeGridBox({10, 0, 0}, {20, 10, 10}, 2));
    const CString none;
    const Case cases[] = {
        {"250 plates, contour", test::MakeStackedPlates(250), Method::Mesh, true, 2.0f, 1,
         L"Joined 250 pieces of the part that cross, touch or lie under 0.10 mm apart: they print as one body.",
         "250 pieces joined"},
        {"boxes, contour", boxes, Method::Mesh, true, 0.5f, 1, kJoinedTwo, "2 pieces joined"},
        {"boxes, solid relief", boxes, Method::Solid, true, 0.5f, 1, kJoinedTwo, "2 pieces joined"},
        {"boxes, remesh off", boxes, Method::Mesh, false, 0.5f, 0, none, ""},
    };
    for (const Case& c : cases) {
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (detailed ? ", detailed log" : ""));
            test::TempDir dir("welded");
            test::ToolDocument d;
            d.host.detailedLog = detailed;
            OpenFromFile(d, dir, c.part);
            if (HasFatalFailure()) return;
            ProcessHeld(d, c.method, c.remesh, c.triangle);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ExpectNoRefusal(d);
            ASSERT_EQ(CountBodies(TakeAboutMiddle(d.doc.ShownMesh())).bodies, c.bodies);
            const std::string report = mesh::FormatPipelineReport(d.doc.runState);
            std::size_t joins = 0;
            for (std::size_t at = report.find("joined"); at != std::string::npos; at = report.find("joined", at + 1))
                ++joins;
            EXPECT_EQ(joins, c.detail.empty() ? 0u : 1u) << report;
            if (!c.detail.empty()) {
                EXPECT_NE(report.find(c.detail), std::string::npos) << report;
            }
            if (detailed) {
                EXPECT_EQ(LinesHolding(d, L"oined"), c.detail.empty() ? 0u : 1u);
            } else {
                EXPECT_EQ(LinesHolding(d, L"Joined"), c.line.empty() ? 0u : 1u);
                if (!c.line.empty()) {
                    EXPECT_EQ(LinesHolding(d, c.line), 1u);
                }
            }
            EXPECT_EQ(LinesHolding(d, L"stayed apart"), 0u);
            EXPECT_EQ(LinesHolding(d, L"closed shells"), 0u);
            // Save STL's check finds no pieces apart in a file of the bodies the join made.
            EXPECT_EQ(SaveCheck(d).find(L"lie apart"), std::wstring::npos);
            if (detailed) continue;
            // Processed again with a deeper relief on the same remesh: the
            // result still holds the bodies joined, and says so again.
            d.doc.displacementSettings.strengthMillimetres = 0.3f;
            d.doc.OnSettingsChanged();
            d.doc.Process();
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            EXPECT_EQ(LinesHolding(d, L"Joined"), c.line.empty() ? 0u : 1u);
            if (!c.line.empty()) {
                EXPECT_EQ(LinesHolding(d, c.line), 1u);
            }
        }
    }
}

// Two cubes, each with a leg touching it, 20 mm apart: four pieces run
// together into two bodies, so the line counts 2 bodies, not one. A lone
// cube beside one such pair: its 2 pieces print as one body, the lone cube
// aside. A leg 0.05 mm off that the contour keeps apart, with the detailed
// log on: the amber line stands in that log too, in the Information pane's
// message and in its verdict, which then is no plain success; Save STL's
// check names it once.
TEST(JoinTold, AJoinIsCountedByTheBodiesItMadeAndPiecesLeftApartAreToldEverywhere) {
    const TriangleMesh twoPairs =
        test::stress::Joined(MakeCubeAndLeg(0.0f), test::Moved(MakeCubeAndLeg(0.0f), {0.0f, 20.0f, 0.0f}));
    const TriangleMesh pairAndLone =
        test::stress::Joined(MakeCubeAndLeg(0.0f), test::MakeGridBox({0, 20, 0}, {6, 26, 6}, 2));
    struct Case {
        const char* name;
        TriangleMesh part;
        std::size_t bodies;
        CString line;
    };
    const Case cases[] = {
        {"two pairs", twoPairs, 2,
         L"Joined 4 pieces of the part that cross, touch or lie under 0.10 mm apart: they print as 2 bodies."},
        {"a pair and a lone cube", pairAndLone, 2, kJoinedTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ToolDocument d;
        ProcessWith(d, c.part, Method::Mesh, true, 0.3f);
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        ExpectNoRefusal(d);
        ASSERT_EQ(CountBodies(TakeAboutMiddle(d.doc.ShownMesh())).bodies, c.bodies);
        EXPECT_EQ(LinesHolding(d, c.line), 1u);
        EXPECT_EQ(LinesHolding(d, L"Joined"), 1u);
    }

    test::ToolDocument d;
    d.host.detailedLog = true;
    ProcessWith(d, MakeCubeAndLeg(0.05f), Method::Mesh, true, 0.3f);
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    ExpectNoRefusal(d);
    ASSERT_EQ(CountBodies(TakeAboutMiddle(d.doc.ShownMesh())).bodies, 2u);
    const CString apart =
        L"Pieces of the part that cross, touch or lie under 0.10 mm apart stayed apart: the result holds 2 bodies "
        L"where they print as 1.";
    std::size_t amber = 0;
    for (const auto& line : d.host.log) amber += line.text == apart && line.kind == LogKind::Warning ? 1 : 0;
    EXPECT_EQ(amber, 1u);
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_NE(d.host.LastInfo()->text.find(apart), CString::npos) << CStringToUtf8(d.host.LastInfo()->text);
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Caution);
    const CString verdict = test::Section(d.doc.MeshInformationReport(), L"Verdict");
    EXPECT_NE(verdict.find(L"Pieces meant to print as one body lie apart."), CString::npos) << CStringToUtf8(verdict);
    EXPECT_EQ(verdict.find(L"Good"), CString::npos) << CStringToUtf8(verdict);
    // Save STL's check counts the pieces on the file, in one line.
    const std::wstring check = SaveCheck(d);
    const std::size_t first = check.find(L"lie apart");
    ASSERT_NE(first, std::wstring::npos) << CStringToUtf8(check);
    EXPECT_EQ(check.find(L"lie apart", first + 1), std::wstring::npos) << CStringToUtf8(check);
}

// Two cubes, each with a leg 0.05 mm off that the contour keeps apart: the
// join meant 2 bodies and the result holds 4. The verdict and Save STL's
// check say the pieces lie apart without calling the 2 bodies one. Then
// the same result told as if the relief had split 1 body into the 4 the
// file holds: the check names the split once, in its own counted line.
TEST(JoinTold, PiecesApartAndBodiesSplitOffAreToldOnceInWordsThatFitTheCount) {
    test::ToolDocument d;
    ProcessWith(d, test::stress::Joined(MakeCubeAndLeg(0.05f), test::Moved(MakeCubeAndLeg(0.05f), {0.0f, 20.0f, 0.0f})),
                Method::Mesh, true, 0.3f);
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    ExpectNoRefusal(d);
    ASSERT_EQ(CountBodies(TakeAboutMiddle(d.doc.ShownMesh())).bodies, 4u);
    ASSERT_EQ(d.doc.runState.join.bodiesMeant, 2u);
    const CString verdict = test::Section(d.doc.MeshInformationReport(), L"Verdict");
    EXPECT_NE(verdict.find(L"Pieces meant to print together lie apart."), CString::npos) << CStringToUtf8(verdict);
    EXPECT_EQ(verdict.find(L"one body"), CString::npos) << CStringToUtf8(verdict);
    std::wstring check = SaveCheck(d);
    EXPECT_NE(check.find(L"PROBLEM pieces joined to print together lie apart: the part's 4 bodies were to become 2 and "
                         L"the file holds 4 bodies"),
              std::wstring::npos)
        << CStringToUtf8(check);
    EXPECT_EQ(check.find(L"one body"), std::wstring::npos) << CStringToUtf8(check);

    mesh::PipelineRunState split = d.doc.runState;
    split.reliefBodiesBefore = 1;
    split.reliefBodiesAfter = 4;
    d.doc.runState.reliefBodiesBefore = 1;
    d.doc.ReliefWarningsText(split);
    check = SaveCheck(d);
    std::size_t told = 0;
    for (std::size_t at = check.find(L"plit the part"); at != std::wstring::npos; at = check.find(L"plit the part", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << CStringToUtf8(check);
    EXPECT_NE(check.find(L"PROBLEM the relief split the part: 1 body went into it and the file holds 4 bodies"),
              std::wstring::npos)
        << CStringToUtf8(check);
}

}  // namespace
}  // namespace ridgeforge
