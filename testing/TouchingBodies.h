// Parts made of closed bodies that touch, cross or nearly touch, as
// assemblies are exported, and a block whose cavity is turned so that its
// nearest wall runs across the axes: what a wall measure between pieces
// must tell apart.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "testing/Shapes.h"
#include "testing/StressParts.h"

namespace ridgeforge::test {

// A box 20 x 14 x 6 mm with a smaller box 12 x 10 x 4 mm standing on it,
// `gap` mm above its top, off its middle: two bodies apart, or touching
// along a face for no gap.
inline mesh::TriangleMesh MakeStackedBoxes(float gap) {
    return stress::Joined(MakeGridBox({0, 0, 0}, {20, 14, 6}, 3), MakeGridBox({3, 2, 6 + gap}, {15, 12, 10 + gap}, 2));
}

// `count` rods 2 mm thick and 30 mm long, of 8 sides, each its own closed
// body, in random directions through points within 0.2 mm of the origin:
// every two cross.
inline mesh::TriangleMesh MakeCrossingRods(std::uint32_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    mesh::TriangleMesh all;
    for (std::uint32_t i = 0; i < count; ++i) {
        mesh::Vec3f axis{unit(random), unit(random), unit(random)};
        if (mesh::Length(axis) < 0.1f) axis = {0.3f, 0.5f, 1.0f};
        axis = mesh::Normalize(axis);
        const mesh::Vec3f through{0.1f * unit(random), 0.1f * unit(random), 0.1f * unit(random)};
        const mesh::TriangleMesh rod = MakeFanCappedRod(1.0f, 30.0f, 8, axis);
        all = all.vertices.empty() ? Moved(rod, through - axis * 15.0f)
                                   : stress::Joined(all, Moved(rod, through - axis * 15.0f));
    }
    return all;
}

// The part with every triangle's winding turned: a cavity's wall.
inline mesh::TriangleMesh WoundInwards(mesh::TriangleMesh part) {
    for (std::size_t t = 0; t < part.indices.size(); t += 3) std::swap(part.indices[t + 1], part.indices[t + 2]);
    return part;
}

// The part turned `degrees` about z and then `tilt` degrees about y, about
// the origin, so that no face of it lies along an axis.
inline mesh::TriangleMesh Turned(mesh::TriangleMesh part, double degrees, double tilt) {
    const double a = degrees * 3.14159265358979323846 / 180.0, b = tilt * 3.14159265358979323846 / 180.0;
    for (mesh::Vertex& v : part.vertices) {
        const double x = std::cos(a) * v.position.x - std::sin(a) * v.position.y;
        const double y = std::sin(a) * v.position.x + std::cos(a) * v.position.y;
        const double z = v.position.z;
        v.position = {static_cast<float>(std::cos(b) * x + std::sin(b) * z), static_cast<float>(y),
                      static_cast<float>(-std::sin(b) * x + std::cos(b) * z)};
    }
    part.RecomputeBounds();
    part.RecomputeNormals();
    return part;
}

// A block 20 mm on each side around a cube cavity 8 mm on each side (wound
// inwards), turned `degrees` about z and then `tilt` degrees about y, whose
// corner or edge nearest the block's +x face lies `wall` mm from it.
inline mesh::TriangleMesh MakeTurnedCavityBlock(double degrees, double tilt, float wall) {
    const mesh::TriangleMesh cavity = Turned(WoundInwards(MakeGridBox({-4, -4, -4}, {4, 4, 4}, 2)), degrees, tilt);
    float reach = 0.0f;
    for (const mesh::Vertex& v : cavity.vertices) reach = std::max(reach, v.position.x);
    const float centre = 20.0f - wall - reach;
    return stress::Joined(MakeGridBox({0, 0, 0}, {20, 20, 20}, 3), Moved(cavity, {centre, 10.0f, 10.0f}));
}

// Parts whose measures between bodies must follow what lies near, for
// counts of work at sizes 4x apart.

// Two prisms 60 mm tall standing 1 mm apart, each over a regular polygon
// of `sides` points on a circle of radius 5 (one at x = 5 on the first, one
// at x = 6 on the second): each side a pair of needles from bottom to top,
// each end a fan of needles from its centre. 8 x `sides` triangles.
inline mesh::TriangleMesh MakeNeedlePrismPair(std::uint32_t sides) {
    std::vector<std::pair<float, float>> ring;
    for (std::uint32_t i = 0; i < sides; ++i) {
        const float a = stress::kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
        ring.emplace_back(5.0f * std::cos(a), 5.0f * std::sin(a));
    }
    mesh::TriangleMesh m = stress::Extrude(ring, {}, 0.0f, 60.0f);
    AppendMesh(m, Moved(m, {11.0f, 0.0f, 0.0f}));
    m.RecomputeBounds();
    return m;
}

// A log-pile lattice: `layers` layers of as many bars 1 mm square, 2 mm
// apart, each layer across the one below and resting on it, every bar a
// closed box of 12 triangles whose long faces are single pairs. The bars all
// touch: one body in print.
inline mesh::TriangleMesh MakeLogPile(std::uint32_t layers) {
    mesh::TriangleMesh m;
    const float length = 2.0f * static_cast<float>(layers);
    for (std::uint32_t k = 0; k < layers; ++k) {
        for (std::uint32_t i = 0; i < layers; ++i) {
            const float at = 2.0f * static_cast<float>(i), z = static_cast<float>(k);
            AppendMesh(m, k % 2 == 0 ? MakeBox({0, at, z}, {length, at + 1, z + 1}) : MakeBox({at, 0, z}, {at + 1, length, z + 1}));
        }
    }
    m.RecomputeBounds();
    return m;
}

// The crossing rods with a speck, a cube 0.5 mm a side, 100 mm from them: a
// piece that nothing joins.
inline mesh::TriangleMesh MakeCrossingRodsWithSpeck(std::uint32_t count) {
    mesh::TriangleMesh m = MakeCrossingRods(count, 3);
    AppendMesh(m, MakeBox({100.0f, 0, 0}, {100.5f, 0.5f, 0.5f}));
    m.RecomputeBounds();
    return m;
}

// The parts whose walls between pieces once took minutes to measure within
// Process and Remesh Input Mesh, of about `triangles` triangles, and a
// sphere 20 mm across of as many beside them: two prisms of needle sides 1
// mm apart, and a sphere 0.3 mm round another, both wound outwards. (The
// log-pile and the rods with a speck are refused at a 0.2 mm remesh, for the
// triangles they would make, before any measure.)
enum class WallShape : int { kSphere, kNeedlePrisms, kSphereRoundSphere };

inline mesh::TriangleMesh MakeWallShape(WallShape shape, std::uint32_t triangles) {
    const auto rings = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(triangles) / 8.0));
    switch (shape) {
    case WallShape::kNeedlePrisms: return MakeNeedlePrismPair(triangles / 8);
    case WallShape::kSphereRoundSphere: return MakeNestedSpheres(2, rings, 0.3f);
    default: return MakeRingSphereOf(triangles, 10.0f);
    }
}

// `count` plates 40 x 40 mm stacked 32 mm high, each on the one below,
// 12 triangles each: one block in print, whose inner faces the lines along
// z all cross.
inline mesh::TriangleMesh MakeStackedPlates(std::uint32_t count) {
    mesh::TriangleMesh m;
    const float thick = 32.0f / static_cast<float>(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        AppendMesh(m, MakeBox({0, 0, thick * static_cast<float>(k)}, {40, 40, thick * static_cast<float>(k + 1)}));
    }
    m.RecomputeBounds();
    return m;
}

// Two 10 mm cubes side by side along x, `gap` mm apart: 1,000 cubic mm and
// 600 square mm each.
inline mesh::TriangleMesh MakeCubePair(float gap) {
    return stress::Joined(MakeGridBox({0, 0, 0}, {10, 10, 10}, 2),
                          MakeGridBox({10 + gap, 0, 0}, {20 + gap, 10, 10}, 2));
}

// A 20 mm box around a cavity (wound inwards) whose wall is `wall` mm on the
// -x side and 1 mm on every other: 8,000 - (19 - wall) x 18 x 18 cubic mm.
inline mesh::TriangleMesh MakeThinSidedBox(float wall) {
    return stress::Joined(MakeGridBox({0, 0, 0}, {20, 20, 20}, 2),
                          WoundInwards(MakeGridBox({wall, 1, 1}, {19, 19, 19}, 2)));
}

// Two slabs 20 x 20 x 2 mm, one above the other, `gap` mm apart: 800 cubic
// mm each.
inline mesh::TriangleMesh MakeSlabPair(float gap) {
    return stress::Joined(MakeGridBox({0, 0, 0}, {20, 20, 2}, 2), MakeGridBox({0, 0, 2 + gap}, {20, 20, 4 + gap}, 2));
}

}  // namespace ridgeforge::test
