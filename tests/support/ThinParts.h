// Thin parts thin along no axis or open, for the checks that they keep both
// sides far from the origin: a plate at an angle, a pair of open sheets and
// a tray with 0.5 mm walls. Every corner lies on the 0.5 mm grid, which a
// float holds exactly near the origin, 1 km and 5 km out (the spacing is
// 0.5 mm at 5 km), so the part is the same at each place; the automatic
// weld there (0.875 mm) is wider than every wall.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/TriangleMesh.h"
#include "tests/support/StlFiles.h"

namespace ridgeforge::test {

using Facets = std::vector<Facet>;

// A plate over the parallelogram spanned by u = (20, 0, 10) and v = (0, 20,
// 10), lifted by w = (0, 0, 0.5): its faces lean 35 degrees from level, with
// normal (-1, -1, 2) / sqrt(6), and it is 0.5 x 2 / sqrt(6) = 0.408 mm thick
// while its box is 20 x 20 x 20.5. Each face is |u x v| = |(-200, -200,
// 400)| = 489.898 square mm, each side |u x w| = |v x w| = 10, so its area
// is 1,019.796 and its volume (u x v) . w = 200. Without its sides it is a
// pair of open sheets: 979.796 square mm, 8 open edges.
Facets SlantedPlate(const mesh::Vec3f& at, bool withSides);

// A tray 20 x 20 x 10 mm whose floor and walls are 0.5 mm thick, its rim at
// the top: 4,000 - 19 x 19 x 9.5 = 570.5 cubic mm, and 400 below, 4 x 200
// outside, 400 - 361 on the rim, 4 x 19 x 9.5 inside and 361 on the floor
// make 2,322 square mm, in 28 triangles.
Facets Tray(const mesh::Vec3f& at);

// The facets exactly welded, with bounds and normals.
mesh::TriangleMesh MeshOf(const Facets& facets);

// The facets without the one numbered `gone`.
Facets Without(Facets f, std::size_t gone);

// Area and volume in double, the volume about a corner of the part so that
// its distance from the origin costs nothing.
double Area(const mesh::TriangleMesh& m);
double Volume(const mesh::TriangleMesh& m);

// Near the origin, 1 km and 5 km out along x and y.
inline const float kThinPartPlaces[] = {0.0f, 1e6f, 5e6f};

inline mesh::Vec3f ThinPartPlace(float at) { return {at, at, 0.0f}; }

struct ThinShape {
    std::string name;
    Facets (*facets)(const mesh::Vec3f& at);
    std::size_t triangles;
    double area;
    double volume;  // 0 for an open one
    std::uint64_t openEdges;
    double wall;  // the thinnest wall or gap
    // A triangle of a 0.5 mm side or rim, whose gap a repair fills as a slit.
    std::size_t slitTriangle;
    double slitArea;
};

// The plate, the plate's two faces alone and the tray. The plate's first
// side triangle is half of |u x w|, the tray's first rim triangle half of
// 20 x 0.5 (a triangle of the outer edge and an inner corner).
const std::vector<ThinShape>& ThinShapes();

}  // namespace ridgeforge::test
