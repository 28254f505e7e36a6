// The relief figure of "Processed: ..." and the words around a run that made
// no relief, against what the test measures on the result itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "document/RidgeforgeDoc.h"
#include "tests/document/ClaimsRow.h"
#include "tests/support/TestSupport.h"
#include "text/PathText.h"
#include "text/Utf8.h"
#include "textures/Presets.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"

namespace ridgeforge {
namespace {

using mesh::TriangleMesh;
using test::Row;
using test::Transcript;

constexpr std::size_t kBottomSide = 5;  // -Z

// The 20 mm test cube with Large bricks on its underside only, strength 1 mm
// centred.
void SetUpUnderside(Row& r, mesh::DisplacementMethod method, bool bedFlat) {
    r.doc.OnTestCube();
    r.lo = r.doc.workingPart.boundsMin;
    r.hi = r.doc.workingPart.boundsMax;
    std::unique_ptr<mesh::procedural::ProceduralTexture> bricks = mesh::procedural::CreateTexture("Bricks");
    std::string error;
    ASSERT_TRUE(
        LoadPreset(std::filesystem::path(RIDGEFORGE_LIBRARY_DIR) / "procedural" / "Bricks" / "Large bricks.rgpreset",
                   *bricks, &error))
        << error;
    r.doc.ApplyProceduralTexture(std::move(bricks), L"Large bricks");
    r.doc.projection.type = mesh::ProjectionType::Box;
    r.doc.projection.box.sideEnabled.fill(false);
    r.doc.projection.box.sideEnabled[kBottomSide] = true;
    r.doc.displacementEnabled = true;
    r.doc.displacementSettings.method = method;
    r.doc.displacementSettings.strengthMillimetres = 1.0f;
    r.doc.displacementSettings.direction = mesh::DisplacementDirection::Centred;
    r.doc.displacementSettings.base.enabled = bedFlat;
    r.doc.simplifyEnabled = false;
    r.doc.OnSettingsChanged();
}

// The figure after ", relief " on the run's line; negative when there is none.
double SaidRelief(const Row& r) {
    const test::LogLine* line = r.Processed();
    if (line == nullptr) return -2.0;
    const std::size_t at = line->text.find(L", relief ");
    return at == CString::npos ? -1.0 : std::stod(CStringToUtf8(line->text.substr(at + 9)));
}

struct Underside {
    double spread = 0.0;  // highest minus lowest point of the bottom face
    double lip = 0.0;     // how far a point on the bed stands out past the footprint
};

// The bottom face: the points within 2 mm of the bed and 2 mm inside the
// footprint (the relief of 1 mm reaches at most 0.5 mm either way).
Underside MeasureUnderside(const TriangleMesh& m, const mesh::Vec3f& lo, const mesh::Vec3f& hi) {
    Underside u;
    double low = 1e30, high = -1e30;
    for (const mesh::Vertex& v : m.vertices) {
        const mesh::Vec3f& p = v.position;
        const bool inside = p.x > lo.x + 2 && p.x < hi.x - 2 && p.y > lo.y + 2 && p.y < hi.y - 2;
        if (inside && p.z < lo.z + 2) {
            low = std::min(low, double{p.z});
            high = std::max(high, double{p.z});
        }
        if (std::fabs(p.z - lo.z) < 1e-3f) {
            const double out = std::max({lo.x - p.x, p.x - hi.x, lo.y - p.y, p.y - hi.y, 0.0f});
            u.lip = std::max(u.lip, out);
        }
    }
    u.spread = high >= low ? high - low : 0.0;
    return u;
}

// How far the result stands off the box anywhere, out and in: the spread of
// the signed distances of its points from the box's surface.
double SpreadOffBox(const TriangleMesh& m, const mesh::Vec3f& lo, const mesh::Vec3f& hi) {
    double low = 0.0, high = 0.0;
    for (const mesh::Vertex& v : m.vertices) {
        double outside = 0.0, inside = 1e30;
        for (int k = 0; k < 3; ++k) {
            const double below = double{lo[k]} - v.position[k], above = double{v.position[k]} - hi[k];
            const double out = std::max({below, above, 0.0});
            outside += out * out;
            inside = std::min(inside, std::max(-below, 0.0) < std::max(-above, 0.0) ? -below : -above);
        }
        const double signedDistance = outside > 0.0 ? std::sqrt(outside) : -std::max(inside, 0.0);
        low = std::min(low, signedDistance);
        high = std::max(high, signedDistance);
    }
    return high - low;
}

// The spread of how far the points inside the cube's faces (2.5 mm from
// their edges) stand off the nearest face plane, out or in: 0 for a part that
// stayed as it was or grew evenly all round.
double SpreadInsideFaces(const TriangleMesh& m, const mesh::Vec3f& lo, const mesh::Vec3f& hi) {
    double low = 1e30, high = -1e30;
    for (const mesh::Vertex& v : m.vertices) {
        int face = 0;
        double nearest = 1e30, signedNearest = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double below = double{lo[k]} - v.position[k], above = double{v.position[k]} - hi[k];
            const double d = std::min(std::fabs(below), std::fabs(above));
            if (d < nearest) {
                nearest = d;
                face = k;
                signedNearest = std::fabs(below) < std::fabs(above) ? below : above;
            }
        }
        bool inFace = true;
        for (int k = 0; k < 3; ++k) {
            if (k != face && (v.position[k] < lo[k] + 2.5f || v.position[k] > hi[k] - 2.5f)) inFace = false;
        }
        if (!inFace) continue;
        low = std::min(low, signedNearest);
        high = std::max(high, signedNearest);
    }
    return high >= low ? high - low : 0.0;
}

TEST(ReliefFigures, TheFigureIsTheReliefStandingOnTheResult) {
    for (const bool solid : {false, true}) {
        for (const bool bedFlat : {false, true}) {
            const std::string row =
                std::string(solid ? "solid" : "mesh") + (bedFlat ? ", bed kept flat" : ", bed not held");
            SCOPED_TRACE(row);
            Row r;
            SetUpUnderside(r, solid ? mesh::DisplacementMethod::Solid : mesh::DisplacementMethod::Mesh, bedFlat);
            ASSERT_TRUE(r.ProcessToEnd()) << Transcript(r);
            const Underside measured = MeasureUnderside(r.doc.ShownMesh(), r.lo, r.hi);
            const double said = SaidRelief(r);
            ASSERT_GT(said, -2.0) << Transcript(r);
            // The bricks stand 0.5 mm either way where they are not held.
            if (!bedFlat) {
                EXPECT_GT(measured.spread, 0.5);
            }
            if (solid) {
                // A new surface: measured by how far it stands off the cube
                // anywhere, within the contour's own error (a tenth of a
                // millimetre at its cells).
                EXPECT_NEAR(said, SpreadOffBox(r.doc.ShownMesh(), r.lo, r.hi), 0.15) << Transcript(r);
            } else if (measured.spread > 0.011) {
                // Printed with two decimals.
                EXPECT_NEAR(said, measured.spread, 0.011) << Transcript(r);
            } else {
                EXPECT_LT(said, 0.0) << "a relief said where the bottom is flat\n" << Transcript(r);
            }
            // The bed keeps its outline: nothing slides out past the footprint.
            if (bedFlat && !solid) {
                EXPECT_LT(measured.lip, 1e-3) << "a lip on the bed";
                EXPECT_LT(measured.spread, 1e-3);
            }
            test::HoldClaims(r, row);
        }
    }
}

// A texture placed out of reach of the part: said when the project opens,
// and the run that leaves the part flat carries the caution of a texture that
// reaches nothing, with no relief figure. Whatever the numbers become on
// reading, what is said on opening and what the run does agree.
TEST(ReliefFigures, ATextureOutOfReachIsSaidOnOpeningAndAfterTheRun) {
    test::TempDir dir("figures-reach");
    for (int way = 0; way < 6; ++way) {
        SCOPED_TRACE(way);
        const std::filesystem::path path = dir / ("reach" + std::to_string(way) + ".rgproj");
        {
            Row saved;
            SetUpUnderside(saved, mesh::DisplacementMethod::Mesh, false);
            saved.doc.projection.box.sideEnabled.fill(true);
            mesh::TextureSettings settings = saved.doc.texture.settings;
            if (way == 0) settings.offsetMillimetres[0] = 3e38f;
            if (way == 1) saved.doc.projection.cage.center = {3e38f, 3e38f, 3e38f};
            if (way == 2) settings.widthMillimetres = settings.heightMillimetres = 3.4e38f;
            if (way == 3) settings.widthMillimetres = settings.heightMillimetres = 1e-40f;
            if (way == 4) settings.blurMillimetres = 3.4e38f;
            // way 5: within reach, the control row.
            saved.doc.ApplyTextureSettings(settings);
            saved.doc.OnSettingsChanged();
            ASSERT_TRUE(saved.doc.SaveProject(WideFromPath(path)));
        }
        Row r;
        ASSERT_TRUE(r.doc.OpenProject(WideFromPath(path))) << Transcript(r);
        r.lo = r.doc.workingPart.boundsMin;
        r.hi = r.doc.workingPart.boundsMax;
        const bool saidOutOfReach = r.SaidStarting(L"The texture, as it is placed and sized, gives every point");
        if (way == 5) {
            EXPECT_FALSE(saidOutOfReach);
        }
        ASSERT_TRUE(r.ProcessToEnd()) << Transcript(r);
        // Out of reach, the part gets one height everywhere: it stays as it
        // was, or stands off evenly all round, with no pattern on it.
        const TriangleMesh& shown = r.doc.ShownMesh();
        const double standsOff = test::OffsetFromBox(shown, r.lo, r.hi);
        const bool even = SpreadInsideFaces(shown, r.lo, r.hi) < 0.005;
        const bool cautioned = std::find(r.doc.reliefCautions.begin(), r.doc.reliefCautions.end(),
                                         "The texture reaches no surface.") != r.doc.reliefCautions.end();
        // What was said on opening the run says too (a texture far finer
        // than the triangles reaches the part but can still be sampled to
        // one height); a part left with no pattern on it is never a plain
        // success.
        if (saidOutOfReach) {
            EXPECT_TRUE(cautioned) << Transcript(r);
        }
        if (even) {
            EXPECT_TRUE(cautioned) << "stands off " << standsOff << " evenly\n" << Transcript(r);
        }
        if (standsOff < 0.005) {
            EXPECT_EQ(SaidRelief(r), -1.0) << Transcript(r);
        }
        if (cautioned) {
            EXPECT_TRUE(r.CautionSince()) << Transcript(r);
        } else {
            EXPECT_GT(SaidRelief(r), 0.0) << Transcript(r);
        }
        test::HoldClaims(r, "way " + std::to_string(way));
    }
}

}  // namespace
}  // namespace ridgeforge
