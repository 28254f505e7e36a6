// Thin parts far from the origin, thin along no axis or open: a plate at an
// angle, a pair of open sheets and a tray with 0.5 mm walls, each near the
// origin, 1 km and 5 km out. Every corner lies on the 0.5 mm grid, which a
// float holds exactly at all three places (the spacing is 0.5 mm at 5 km),
// so the part is the same at each and so must be what the import and
// Repair make of it; the automatic weld there (0.875 mm) is wider than
// every wall.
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

namespace ridgeforge::mesh {
namespace {

using Facets = std::vector<test::Facet>;

// A flat quad a-b-c-d wound as given, as two facets.
void Quad(Facets& f, const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) {
    f.push_back({a, b, c});
    f.push_back({a, c, d});
}

// The sides of a prism over the loop `base` (wound round the way the prism
// rises), from the base to the base moved by `rise`, facing out; or in.
void Sides(Facets& f, const std::vector<Vec3f>& base, const Vec3f& rise, bool inward) {
    for (std::size_t i = 0; i < base.size(); ++i) {
        const Vec3f a = base[i], b = base[(i + 1) % base.size()];
        if (inward) {
            Quad(f, a, a + rise, b + rise, b);
        } else {
            Quad(f, a, b, b + rise, a + rise);
        }
    }
}

// A plate over the parallelogram spanned by u = (20, 0, 10) and v = (0, 20,
// 10), lifted by w = (0, 0, 0.5): its faces lean 35 degrees from level, with
// normal (-1, -1, 2) / sqrt(6), and it is 0.5 x 2 / sqrt(6) = 0.408 mm thick
// while its box is 20 x 20 x 20.5. Each face is |u x v| = |(-200, -200,
// 400)| = 489.898 square mm, each side |u x w| = |v x w| = 10, so its area
// is 1,019.796 and its volume (u x v) . w = 200. Without its sides it is a
// pair of open sheets: 979.796 square mm, 8 open edges.
Facets SlantedPlate(const Vec3f& at, bool withSides) {
    const Vec3f u{20, 0, 10}, v{0, 20, 10}, w{0, 0, 0.5f};
    const std::vector<Vec3f> base{at, at + u, at + u + v, at + v};
    Facets f;
    Quad(f, base[0], base[3], base[2], base[1]);
    Quad(f, base[0] + w, base[1] + w, base[2] + w, base[3] + w);
    if (withSides) Sides(f, base, w, false);
    return f;
}

// A tray 20 x 20 x 10 mm whose floor and walls are 0.5 mm thick, its rim at
// the top: 4,000 - 19 x 19 x 9.5 = 570.5 cubic mm, and 400 below, 4 x 200
// outside, 400 - 361 on the rim, 4 x 19 x 9.5 inside and 361 on the floor
// make 2,322 square mm, in 28 triangles.
Facets Tray(const Vec3f& at) {
    const auto p = [&](float x, float y, float z) { return at + Vec3f{x, y, z}; };
    const std::vector<Vec3f> outer{p(0, 0, 0), p(20, 0, 0), p(20, 20, 0), p(0, 20, 0)};
    const std::vector<Vec3f> inner{p(0.5f, 0.5f, 0.5f), p(19.5f, 0.5f, 0.5f), p(19.5f, 19.5f, 0.5f),
                                   p(0.5f, 19.5f, 0.5f)};
    const Vec3f rimUp{0, 0, 10}, wallUp{0, 0, 9.5f};
    Facets f;
    Quad(f, outer[0], outer[3], outer[2], outer[1]);
    Sides(f, outer, rimUp, false);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t j = (i + 1) % 4;
        Quad(f, outer[i] + rimUp, outer[j] + rimUp, inner[j] + wallUp, inner[i] + wallUp);
    }
    Sides(f, inner, wallUp, true);
    Quad(f, inner[0], inner[1], inner[2], inner[3]);
    return f;
}

TriangleMesh MeshOf(const Facets& facets) {
    TriangleMesh m;
    for (const test::Facet& f : facets) {
        for (const Vec3f& corner : f) {
            m.indices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.push_back({corner, {}});
        }
    }
    WeldExactVertices(m);
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

Facets Without(Facets f, std::size_t gone) {
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(gone));
    return f;
}

// Area and volume in double, the volume about a corner of the part so that
// its distance from the origin costs nothing.
double Area(const TriangleMesh& m) {
    double sum = 0.0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const Vec3d a = ToDouble(m.vertices[m.indices[3 * t]].position);
        sum += 0.5 * Length(Cross(ToDouble(m.vertices[m.indices[3 * t + 1]].position) - a,
                                  ToDouble(m.vertices[m.indices[3 * t + 2]].position) - a));
    }
    return sum;
}

double Volume(const TriangleMesh& m) {
    const Vec3d o = ToDouble(m.vertices.front().position);
    double sum = 0.0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const auto c = [&](std::size_t k) { return ToDouble(m.vertices[m.indices[3 * t + k]].position) - o; };
        sum += Dot(c(0), Cross(c(1), c(2)));
    }
    return sum / 6.0;
}

// Near the origin, 1 km and 5 km out along x and y.
const float kPlaces[] = {0.0f, 1e6f, 5e6f};

Vec3f Place(float at) { return {at, at, 0.0f}; }

struct Shape {
    std::string name;
    Facets (*facets)(const Vec3f& at);
    std::size_t triangles;
    double area;
    double volume;  // 0 for an open one
    std::uint64_t openEdges;
    double wall;  // the thinnest wall or gap
    // A triangle of a 0.5 mm side or rim, whose gap a repair fills as a slit.
    std::size_t slitTriangle;
    double slitArea;
};

// The plate's first side triangle is half of |u x w|, the tray's first rim
// triangle half of 20 x 0.5 (a triangle of the outer edge and an inner corner).
const Shape kShapes[] = {
    {"slanted plate", [](const Vec3f& at) { return SlantedPlate(at, true); }, 12, 1019.7959, 200.0, 0, 0.40825, 4, 5.0},
    {"open sheet pair", [](const Vec3f& at) { return SlantedPlate(at, false); }, 4, 979.7959, 0.0, 8, 0.40825, 0, 0.0},
    {"tray", Tray, 28, 2322.0, 570.5, 0, 0.5, 10, 5.0},
};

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
    for (const Shape& shape : kShapes) {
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
            Sides(f, base, {0, 0, 20}, false);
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
    for (const Shape& shape : kShapes) {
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
