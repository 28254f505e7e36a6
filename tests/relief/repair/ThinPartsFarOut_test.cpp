// Thin parts far from the origin, thin along no axis or open (the plate at
// an angle, the open sheet pair and the tray of tests/support/ThinParts.h),
// each near the origin, 1 km and 5 km out: the part is the same at each
// place and so must be what the import and Repair make of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mesh/MeshHygiene.h"
#include "mesh/StlImport.h"
#include "mesh/Weld.h"
#include "relief/repair/Repair.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/StlFiles.h"
#include "tests/support/ThinParts.h"

namespace ridgeforge::mesh {
namespace {

using test::Area;
using test::Facets;
using test::MeshOf;
using test::ThinShape;
using test::Volume;
using test::Without;

const auto& kPlaces = test::kThinPartPlaces;

Vec3f Place(float at) { return test::ThinPartPlace(at); }

// A flat quad a-b-c-d wound as given, as two facets.
void Quad(Facets& f, const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) {
    f.push_back({a, b, c});
    f.push_back({a, c, d});
}

// The sides of a prism over the loop `base`, from the base to the base moved
// by `rise`, facing out.
void Sides(Facets& f, const std::vector<Vec3f>& base, const Vec3f& rise) {
    for (std::size_t i = 0; i < base.size(); ++i) {
        const Vec3f a = base[i], b = base[(i + 1) % base.size()];
        Quad(f, a, b, b + rise, a + rise);
    }
}

// The summary without the weld's reach, which grows with the float spacing.
std::string WithoutTolerance(std::string summary) {
    const std::size_t from = summary.find(" (tolerance ");
    if (from != std::string::npos) summary.erase(from, summary.find(')', from) + 1 - from);
    return summary;
}

void ExpectUndamaged(const TriangleMesh& m) {
    const test::SelfIntersectionCount damage = test::CountSelfIntersections(m);
    EXPECT_EQ(damage.intersectingPairs, 0u);
    EXPECT_EQ(damage.foldedEdges, 0u);
}

}  // namespace

TEST(ThinPartsFarOut, TheImportWeldsNoWallOrSheetPairShut) {
    // Open, so the tolerance weld runs: the sheets as they are, the plate
    // and the tray short of one side or rim triangle (3 open edges).
    for (const ThinShape& shape : test::ThinShapes()) {
        const bool pair = shape.openEdges > 0;
        for (const float at : kPlaces) {
            SCOPED_TRACE(shape.name + " at " + std::to_string(at));
            const Facets facets = pair ? shape.facets(Place(at)) : Without(shape.facets(Place(at)), shape.slitTriangle);
            const StlImportResult r = ParseStl(test::BinaryStl(facets), "part.stl", StlImportOptions{});
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.report.trianglesKept, shape.triangles - (pair ? 0 : 1));
            EXPECT_EQ(r.report.openBoundaryEdges, pair ? shape.openEdges : 3u);
            EXPECT_EQ(r.report.nonManifoldEdges, 0u);
            EXPECT_EQ(r.report.verticesAfterWelding, MeshOf(facets).vertices.size());
            EXPECT_NEAR(Area(r.mesh), shape.area - (pair ? 0.0 : shape.slitArea), 1e-3);
            // The weld reached across no wall.
            EXPECT_LT(r.report.weldTolerance, shape.wall);
            ExpectUndamaged(r.mesh);
        }
    }
}

TEST(ThinPartsFarOut, TheImportStillClosesARoundingSeamOfAThickPartFarOut) {
    // A 20 mm cube whose lowest corner is written one float step lower in x
    // and y by the two facets of its bottom: 0.088 mm away at 1 km, 0.707 mm
    // at 5 km, within the weld's 1.75 steps and far short of the cube's 20 mm.
    // Welded, it is closed: 12 triangles on 8 corners.
    for (const float at : {1e6f, 5e6f}) {
        SCOPED_TRACE(at);
        const Vec3f low = Place(at);
        Facets facets = test::FacetsOf(MeshOf([&] {
            Facets f;
            const std::vector<Vec3f> base{low, low + Vec3f{20, 0, 0}, low + Vec3f{20, 20, 0}, low + Vec3f{0, 20, 0}};
            Quad(f, base[0], base[3], base[2], base[1]);
            Sides(f, base, {0, 0, 20});
            Quad(f, base[0] + Vec3f{0, 0, 20}, base[1] + Vec3f{0, 0, 20}, base[2] + Vec3f{0, 0, 20},
                 base[3] + Vec3f{0, 0, 20});
            return f;
        }()));
        const float down = -std::numeric_limits<float>::infinity();
        const Vec3f split{std::nextafter(low.x, down), std::nextafter(low.y, down), std::nextafter(low.z, down)};
        for (std::size_t k = 0; k < 2; ++k) {
            for (Vec3f& corner : facets[k]) {
                if (corner == low) corner = split;
            }
        }
        const StlImportResult r = ParseStl(test::BinaryStl(facets), "part.stl", StlImportOptions{});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.report.trianglesKept, 12u);
        EXPECT_EQ(r.report.verticesAfterWelding, 8u);
        EXPECT_EQ(r.report.openBoundaryEdges, 0u);
        EXPECT_EQ(r.report.nonManifoldEdges, 0u);
    }
}

TEST(ThinPartsFarOut, RepairFillsASlitOrLeavesTheSheetsAsNearTheOrigin) {
    for (const ThinShape& shape : test::ThinShapes()) {
        const bool pair = shape.openEdges > 0;
        std::string nearSummary;
        for (const float at : kPlaces) {
            SCOPED_TRACE(shape.name + " at " + std::to_string(at));
            TriangleMesh part = MeshOf(pair ? shape.facets(Place(at)) : Without(shape.facets(Place(at)), shape.slitTriangle));
            const TriangleMesh found = part;
            const RepairReport repair = RepairMesh(part, {});
            const std::string summary = WithoutTolerance(FormatRepairSummary(repair));
            if (at == 0.0f) nearSummary = summary;
            EXPECT_EQ(summary, nearSummary);
            if (pair) {
                // Nothing to fill: the sheets' edges are 22 mm and more.
                EXPECT_FALSE(repair.changed);
                EXPECT_EQ(part.indices, found.indices);
                EXPECT_EQ(summary,
                          "Repair: nothing was changed; the part still has 8 open edges and 0 non-manifold edges.\n");
            } else {
                EXPECT_TRUE(repair.changed) << summary;
                EXPECT_EQ(repair.openAfter, 0u);
                EXPECT_NEAR(Volume(part), shape.volume, 1e-3);
            }
            EXPECT_EQ(part.TriangleCount(), shape.triangles);
            EXPECT_EQ(EdgeStatistics(part).openBoundaryEdges, shape.openEdges);
            EXPECT_NEAR(Area(part), shape.area, 1e-3);
            ExpectUndamaged(part);
        }
    }
}

}  // namespace ridgeforge::mesh
