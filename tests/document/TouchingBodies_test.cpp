// Process on parts of bodies that touch, cross or nearly touch, by either
// relief method: bodies a print makes one are joined, and the log says how
// many; bodies a printable gap apart, and a cavity whose nearest wall runs
// at an angle, are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/DocumentText.h"
#include "mesh/Weld.h"
#include "document/RidgeforgeDoc.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "testing/TouchingBodies.h"
#include "tests/document/HollowParts.h"
#include "tests/document/ToolHost.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

using mesh::TriangleMesh;
using namespace test::hollow;

// Contour remesh and the mesh relief, or the solid relief on the part as it
// is, with 1.2 mm triangles and a relief of the first pattern (0.2 mm unless
// told).
void ProcessBy(test::ToolDocument& d, const TriangleMesh& part, bool solid, float strength = 0.2f) {
    test::AdoptPart(d.doc, part, L"/parts/part.stl");
    d.doc.remeshEnabled = !solid;
    d.doc.remeshSettings.method = mesh::kRemeshContour;
    d.doc.remeshSettings.targetEdgeMillimetres = 1.2f;
    d.doc.simplifyEnabled = false;
    d.doc.displacementSettings.method = solid ? mesh::DisplacementMethod::Solid : mesh::DisplacementMethod::Mesh;
    d.doc.displacementSettings.strengthMillimetres = strength;
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    d.doc.OnSettingsChanged();
    d.doc.Process();
}

// Stops the test at a refusal, saying it.
void ExpectNoRefusal(const test::ToolDocument& d) {
    for (const auto& line : d.host.log) ASSERT_NE(line.text.rfind(L"Refused", 0), 0u) << CStringToUtf8(line.text);
}

std::size_t LinesHolding(const test::ToolDocument& d, const CString& words) {
    std::size_t count = 0;
    for (const auto& line : d.host.log) count += line.text.find(words) != CString::npos ? 1 : 0;
    return count;
}

std::size_t LinesSaying(const test::ToolDocument& d, const CString& words) {
    std::size_t count = 0;
    for (const auto& line : d.host.log) count += line.text == words ? 1 : 0;
    return count;
}

CString JoinedLine(int pieces) {
    return L"Joined " + std::to_wstring(pieces) +
           L" pieces of the part that cross, touch or lie under 0.10 mm apart: they print as one body.";
}

// The room inside any of the part's closed bodies, along vertical lines
// `step` apart: a line enters and leaves each body in turn, and the spans of
// all bodies on it are merged, so that room two bodies share counts once.
double UnionVolume(const TriangleMesh& part, double step) {
    const mesh::Components bodies = mesh::FindComponents(part, mesh::JoinThrough::SharedEdges);
    const double x0 = part.boundsMin.x - step * 0.5317, y0 = part.boundsMin.y - step * 0.4729;
    const auto nx = static_cast<std::size_t>((part.boundsMax.x - x0) / step) + 2;
    const auto ny = static_cast<std::size_t>((part.boundsMax.y - y0) / step) + 2;
    std::vector<std::vector<std::pair<std::uint32_t, double>>> columns(nx * ny);
    for (std::size_t t = 0; t < part.TriangleCount(); ++t) {
        Vec3d p[3];
        for (int c = 0; c < 3; ++c) p[c] = mesh::ToDouble(part.vertices[part.indices[3 * t + c]].position);
        const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (area == 0.0) continue;
        const auto lo = [&](double v, double o) { return static_cast<std::size_t>(std::max(0.0, std::ceil((v - o) / step))); };
        const auto hi = [&](double v, double o) { return static_cast<std::size_t>(std::floor((v - o) / step)); };
        for (std::size_t j = lo(std::min({p[0].y, p[1].y, p[2].y}), y0); j <= hi(std::max({p[0].y, p[1].y, p[2].y}), y0); ++j) {
            for (std::size_t i = lo(std::min({p[0].x, p[1].x, p[2].x}), x0); i <= hi(std::max({p[0].x, p[1].x, p[2].x}), x0); ++i) {
                const double x = x0 + static_cast<double>(i) * step, y = y0 + static_cast<double>(j) * step;
                double w[3];
                for (int e = 0; e < 3; ++e) {
                    const Vec3d& a = p[(e + 1) % 3];
                    const Vec3d& b = p[(e + 2) % 3];
                    w[e] = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / area;
                }
                if (w[0] < 0.0 || w[1] < 0.0 || w[2] < 0.0) continue;
                columns[j * nx + i].emplace_back(bodies.ofTriangle[t], w[0] * p[0].z + w[1] * p[1].z + w[2] * p[2].z);
            }
        }
    }
    double length = 0.0;
    for (auto& hits : columns) {
        std::sort(hits.begin(), hits.end());
        std::vector<std::pair<double, double>> spans;
        for (std::size_t k = 0; k + 1 < hits.size(); k += 2) spans.emplace_back(hits[k].second, hits[k + 1].second);
        std::sort(spans.begin(), spans.end());
        double reached = -1e30;
        for (const auto& [from, to] : spans) {
            length += std::max(0.0, to - std::max(from, reached));
            reached = std::max(reached, to);
        }
    }
    return length * step * step;
}

// Boxes stacked touching along a face, 0.004 or 0.02 mm apart, 100 rods that
// cross, and two spheres that overlap are processed by both methods, the two
// boxes and the two spheres into one closed body, and the log says how many
// pieces were joined, once. Boxes
// 0.5 mm apart stay two bodies, with a cell of 0.25 mm, and nothing is said
// of joining.
TEST(TouchingBodies, ProcessJoinsBodiesAPrintMakesOneAndKeepsThoseAPrintKeepsApart) {
    struct Case {
        std::string name;
        TriangleMesh part;
        int joined;  // 0: kept apart
    };
    const std::vector<Case> cases = {
        {"boxes touching", test::MakeStackedBoxes(0.0f), 2},
        {"boxes 0.004 mm apart", test::MakeStackedBoxes(0.004f), 2},
        {"boxes 0.02 mm apart", test::MakeStackedBoxes(0.02f), 2},
        {"boxes 0.5 mm apart", test::MakeStackedBoxes(0.5f), 0},
        {"crossing rods", test::MakeCrossingRods(100, 3), 100},
        {"overlapping spheres",
         test::stress::Joined(test::MakeRingSphere(10.0f, 16), test::Moved(test::MakeRingSphere(6.0f, 12), {12, 1, 0})),
         2},
    };
    for (const Case& c : cases) {
        for (const bool solid : {false, true}) {
            SCOPED_TRACE(c.name + (solid ? ", solid relief" : ", contour remesh"));
            test::ToolDocument d;
            ProcessBy(d, c.part, solid);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ExpectNoRefusal(d);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(d.doc.runState.remeshReport.failure.empty()) << d.doc.runState.remeshReport.failure;
            if (solid) {
                ASSERT_TRUE(d.doc.runState.solidReport.succeeded) << d.doc.runState.solidReport.failure;
            }
            const Measure after = Take(d.doc.ShownMesh(), {});
            // The faces where the bodies touched, and the room the rods
            // share, are gone by design: the join alone changes no size.
            // The contour that joins the rods, at 1.2 mm or, with the
            // remesh off, at their own 0.94 mm triangles, also smooths the
            // crevices where they crowd, a sixth of their outside, and says
            // so.
            if (c.joined != 100) {
                EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 0u);
            }
            if (c.joined != 0) {
                // Where the rods crowd, their union encloses pockets, and a
                // cell of 1.2 mm cuts off the ends of some.
                if (c.joined == 2) {
                    EXPECT_EQ(after.shells, (std::vector<Shell>{{true, 1}}));
                }
                // Where the contour cuts the rods' ends off, they stay bodies
                // of their own, and the join is told as the bodies it left:
                // either way once.
                EXPECT_EQ(c.joined == 100 ? LinesHolding(d, L"Joined") : LinesSaying(d, JoinedLine(c.joined)), 1u);
                // The join is no loss of shells; a pocket it seals is a
                // cavity made, and told.
                const bool sealed = std::count(after.shells.begin(), after.shells.end(), Shell{true, -1}) != 0;
                EXPECT_EQ(LinesHolding(d, L"did not keep the part's closed shells"), sealed ? 1u : 0u);
            } else {
                EXPECT_EQ(after.shells, (std::vector<Shell>{{true, 1}, {true, 1}}));
                for (const auto& line : d.host.log) EXPECT_EQ(line.text.find(L"Joined"), CString::npos);
                const double cell = solid ? d.doc.runState.solidReport.cell : d.doc.runState.remeshReport.cellMillimetres;
                EXPECT_NEAR(cell, 0.25, 1e-4);
            }
        }
    }
}

// Boxes of 1,000 and 360 cubic mm crossing, sharing 180: the two hold 13 %
// more than the part they make, and the contour remesh that joins them into
// that part changes no size.
TEST(TouchingBodies, ProcessJudgesCrossingBodiesByWhatTheyHoldTogether) {
    test::ToolDocument d;
    ProcessBy(d,
              test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 4),
                                   test::MakeGridBox({5, 2, 2}, {15, 8, 8}, 4)),
              false);
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    ExpectNoRefusal(d);
    EXPECT_EQ(LinesSaying(d, JoinedLine(2)), 1u);
    EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 0u);
    EXPECT_NEAR(Take(d.doc.ShownMesh(), {}).volume, 1180.0, 0.05 * 1180.0);
}

// The boxes touching with a fin 0.05 mm thick, 12 x 12 mm, standing on the
// top one: the contour at 1.2 mm joins the three and loses the fin, some 290
// of the 1,430 square mm left outside, and Process says the part's size
// changed.
TEST(TouchingBodies, ProcessSaysASizeChangedWhereTheJoinedPartLosesAFin) {
    const TriangleMesh part = test::stress::Joined(test::MakeStackedBoxes(0.0f),
                                                   test::MakeGridBox({4, 6.9f, 10}, {16, 6.95f, 22}, 1));
    test::ToolDocument d;
    ProcessBy(d, part, false);
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    ExpectNoRefusal(d);
    EXPECT_EQ(d.doc.runState.remeshReport.piecesJoined, 3u);
    EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 1u);
}

// A cube cavity whose nearest edge or corner lies 0.3 mm from the block's
// face, turned 45 degrees, edge or corner first, is kept by both methods at
// 1.2 mm: the wall sets a cell of 0.15 mm (to the wall measure's 3 percent),
// and the part comes out as a body around a cavity.
TEST(TouchingBodies, ProcessKeepsACavityWhoseNearestWallRunsAtAnAngle) {
    for (const auto& [degrees, tilt] : {std::pair{45.0, 0.0}, {45.0, 35.26}}) {
        for (const bool solid : {false, true}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, tilted " + std::to_string(tilt) +
                         (solid ? ", solid relief" : ", contour remesh"));
            test::ToolDocument d;
            ProcessBy(d, test::MakeTurnedCavityBlock(degrees, tilt, 0.3f), solid);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ExpectNoRefusal(d);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(d.doc.runState.remeshReport.failure.empty()) << d.doc.runState.remeshReport.failure;
            if (solid) {
                ASSERT_TRUE(d.doc.runState.solidReport.succeeded) << d.doc.runState.solidReport.failure;
            }
            // Half the wall, which is measured to 3 percent above the true one.
            const double cell = solid ? d.doc.runState.solidReport.cell : d.doc.runState.remeshReport.cellMillimetres;
            EXPECT_GE(cell, 0.15 - 1e-4);
            EXPECT_LE(cell, 0.15 * 1.03);
            EXPECT_EQ(Take(d.doc.ShownMesh(), {}).shells, (std::vector<Shell>{{true, -1}, {true, 1}}));
        }
    }
}

// The solid relief with the remesh off keeps what the bodies hold together,
// each overlap once, in one body: boxes touching or under 0.1 mm apart
// (1,680 + 480 cubic mm, 1,144 square mm outside), boxes crossing (1,000 +
// 360 - 180 shared, 720 square mm outside), here or 1 km away, rods
// crossing and spheres overlapping, within what a 0.2 mm relief over the result's area can move.
// Boxes 0.5 mm apart stay two bodies.
TEST(TouchingBodies, SolidReliefWithoutTheRemeshKeepsWhatTheBodiesHoldTogether) {
    struct Case {
        std::string name;
        TriangleMesh part;
        double volume;  // 0: the union measured along lines
        int joined;     // 0: kept apart
    };
    const std::vector<Case> cases = {
        {"boxes touching", test::MakeStackedBoxes(0.0f), 2160.0, 2},
        {"boxes 0.004 mm apart", test::MakeStackedBoxes(0.004f), 2160.0, 2},
        {"boxes 0.02 mm apart", test::MakeStackedBoxes(0.02f), 2160.0, 2},
        {"boxes 0.5 mm apart", test::MakeStackedBoxes(0.5f), 2160.0, 0},
        {"crossing boxes",
         test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 4), test::MakeGridBox({5, 2, 2}, {15, 8, 8}, 4)),
         1180.0, 2},
        {"crossing boxes 1 km away",
         test::Moved(test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 4),
                                          test::MakeGridBox({5, 2, 2}, {15, 8, 8}, 4)),
                     {1000, -1000, 1000}),
         1180.0, 2},
        {"crossing rods", test::MakeCrossingRods(100, 3), 0.0, 100},
        {"overlapping spheres",
         test::stress::Joined(test::MakeRingSphere(10.0f, 16), test::Moved(test::MakeRingSphere(6.0f, 12), {12, 1, 0})),
         0.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ToolDocument d;
        ProcessBy(d, c.part, true);
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        ExpectNoRefusal(d);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(d.doc.runState.solidReport.succeeded) << d.doc.runState.solidReport.failure;
        const double held = c.volume != 0.0 ? c.volume : UnionVolume(c.part, 0.05);
        const Measure after = Take(d.doc.ShownMesh(), {});
        EXPECT_NEAR(after.volume, held, 0.2 * after.area) << "area " << after.area;
        std::size_t outward = 0;
        for (const Shell& shell : after.shells) {
            EXPECT_TRUE(shell.closed);
            outward += shell.facing == 1 ? 1 : 0;
        }
        EXPECT_EQ(outward, c.joined != 0 ? 1u : 2u);
        if (c.joined != 0) {
            EXPECT_EQ(LinesSaying(d, JoinedLine(c.joined)), 1u);
        } else {
            for (const auto& line : d.host.log) EXPECT_EQ(line.text.find(L"Joined"), CString::npos);
        }
    }
}

// Two boxes welded where they meet, as a part read from one file is.
TriangleMesh WeldedPair(const TriangleMesh& a, const TriangleMesh& b) {
    TriangleMesh part = test::stress::Joined(a, b);
    mesh::WeldExactVertices(part);
    part.RecomputeBounds();
    return part;
}

// The contour remesh before the mesh relief joins two 10 mm cubes sharing a
// face (2,000 cubic mm, 1,000 square mm outside) and a 10 mm cube inside a
// 20 mm one (8,000 and 2,400): what they hold together is kept, so no line
// says the part's size changed, though their faces add up to 1,200 and 3,000.
TEST(TouchingBodies, TheContourKeepsThePartsSizeWhereItMakesTheUnion) {
    const std::vector<std::pair<std::string, TriangleMesh>> parts = {
        {"cubes sharing a face", WeldedPair(test::MakeBox({0, 0, 0}, {10, 10, 10}), test::MakeBox({10, 0, 0}, {20, 10, 10}))},
        {"cube inside a cube",
         test::stress::Joined(test::MakeBox({0, 0, 0}, {20, 20, 20}), test::MakeBox({5, 4, 6}, {15, 14, 16}))},
    };
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        test::ToolDocument d;
        ProcessBy(d, part, false);
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        ExpectNoRefusal(d);
        EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 0u);
    }
}

// With the remesh off, the mesh relief moves the part's own triangles, the
// crossing boxes staying two bodies, and the solid relief after it, on the
// same document, joins them; back to the mesh relief, the part is its own
// again.
TEST(TouchingBodies, SwitchingTheReliefMethodWithoutTheRemeshJoinsOnlyForTheSolid) {
    const TriangleMesh part =
        test::stress::Joined(test::MakeGridBox({0, 0, 0}, {10, 10, 10}, 4), test::MakeGridBox({5, 2, 2}, {15, 8, 8}, 4));
    test::ToolDocument d;
    ProcessBy(d, part, false);
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    for (const bool solid : {false, true, false}) {
        SCOPED_TRACE(solid ? "solid relief" : "mesh relief");
        d.doc.remeshEnabled = false;
        d.doc.displacementSettings.method = solid ? mesh::DisplacementMethod::Solid : mesh::DisplacementMethod::Mesh;
        d.doc.OnSettingsChanged();
        d.doc.Process();
        ASSERT_TRUE(test::PollUntilApplied(d.doc));
        ExpectNoRefusal(d);
        const Measure after = Take(d.doc.ShownMesh(), {});
        if (solid) {
            EXPECT_EQ(after.shells, (std::vector<Shell>{{true, 1}}));
            EXPECT_NEAR(after.volume, 1180.0, 0.2 * after.area);
        } else {
            EXPECT_EQ(after.shells, (std::vector<Shell>{{true, 1}, {true, 1}}));
            EXPECT_EQ(d.doc.ShownMesh().vertices.size(), part.vertices.size());
        }
    }
}

// The solid relief with the remesh off makes its field at the 1.2 mm
// triangles asked for, not at the part's own 10 mm ones, and keeps the part,
// here and 1 km away: two 10 mm cubes of 12 triangles sharing a face (2,000
// cubic mm, 1,000 square mm outside) or an edge (2,000, 1,200), a 10 mm cube
// inside a 20 mm one, both wound outwards (their union, 8,000 and 2,400), a
// lone 20 x 10 x 10 mm box of 4 x 4 grids (2,000, 1,000) and a cube of 12
// triangles (1,000, 600), which gets its relief. A 0.1 mm relief moves the
// volume by no more than 0.1 mm over the part's outside, and no line says the
// part's size changed.
TEST(TouchingBodies, SolidReliefWithoutTheRemeshKeepsThePartAtTheTriangleSizeAsked) {
    struct Case {
        std::string name;
        TriangleMesh part;
        double volume;
        double area;
        std::size_t bodies;  // closed shells wound outwards; 0: not judged
    };
    const std::vector<Case> cases = {
        {"cubes sharing a face", WeldedPair(test::MakeBox({0, 0, 0}, {10, 10, 10}), test::MakeBox({10, 0, 0}, {20, 10, 10})),
         2000.0, 1000.0, 1},
        {"cubes sharing an edge",
         WeldedPair(test::MakeBox({0, 0, 0}, {10, 10, 10}), test::MakeBox({10, 10, 0}, {20, 20, 10})), 2000.0, 1200.0, 0},
        {"cube inside a cube", test::stress::Joined(test::MakeBox({0, 0, 0}, {20, 20, 20}), test::MakeBox({5, 4, 6}, {15, 14, 16})),
         8000.0, 2400.0, 1},
        {"box of 4 x 4 grids", test::MakeGridBox({0, 0, 0}, {20, 10, 10}, 4), 2000.0, 1000.0, 1},
        {"cube of 12 triangles", test::MakeBox({0, 0, 0}, {10, 10, 10}), 1000.0, 600.0, 1},
    };
    constexpr float kStrength = 0.1f;
    for (const Case& c : cases) {
        for (const Vec3d& at : {Vec3d{0, 0, 0}, Vec3d{1000000, -1000000, 0}}) {
            SCOPED_TRACE(c.name + (at.x != 0.0 ? " 1 km away" : ""));
            test::ToolDocument d;
            ProcessBy(d, test::Moved(c.part, mesh::ToFloat(at)), true, kStrength);
            ASSERT_TRUE(test::PollUntilApplied(d.doc));
            ExpectNoRefusal(d);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(d.doc.runState.solidReport.succeeded) << d.doc.runState.solidReport.failure;
            EXPECT_NEAR(d.doc.runState.solidReport.askedCell, 1.2, 1e-6);
            const Measure after = Take(d.doc.ShownMesh(), at);
            EXPECT_NEAR(after.volume, c.volume, kStrength * c.area);
            std::size_t outward = 0;
            for (const Shell& shell : after.shells) {
                EXPECT_TRUE(shell.closed);
                outward += shell.facing == 1 ? 1 : 0;
            }
            if (c.bodies != 0) {
                EXPECT_EQ(outward, c.bodies);
            }
            EXPECT_EQ(after.shells.size(), outward);
            // The contour that makes the union changes nothing of the part's
            // size: a face two bodies share, or a body inside another, is
            // no surface of the union.
            EXPECT_EQ(LinesHolding(d, L"changed the part's size"), 0u);
            // The relief shows, at least a fifth of its strength deep.
            const std::optional<float> relief = mesh::ReliefMillimetres(d.doc.runState);
            ASSERT_TRUE(relief.has_value());
            EXPECT_GT(*relief, 0.2f * kStrength);
        }
    }
}

}  // namespace
}  // namespace ridgeforge
