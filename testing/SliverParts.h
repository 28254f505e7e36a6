// Generated parts made mostly of slivers, each of about a chosen triangle
// count, so that a stage's growth with the part's size shows: long thin rods
// whose boxes overlap, fans of needles from one corner, an open comb of
// hair-thin teeth, a twisted prism whose sides are single long pairs, and
// loose small bodies and cavities beside them. Sizes are in millimetres; the
// closed ones are outward-wound (cavities inward) and welded.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "mesh/TriangleMesh.h"
#include "testing/StressParts.h"

namespace ridgeforge::test {

namespace sliver {

// A closed rod of three flat sides, each one triangle pair from `from` to
// `to`, its cross-section an equilateral triangle of side `width`; each end
// is one triangle. 8 triangles, appended to `m`.
inline void AddRod(mesh::TriangleMesh& m, mesh::Vec3f from, mesh::Vec3f to, float width) {
    const mesh::Vec3f axis = mesh::Normalize(to - from);
    const mesh::Vec3f helper = std::fabs(axis.z) < 0.9f ? mesh::Vec3f{0, 0, 1} : mesh::Vec3f{1, 0, 0};
    const mesh::Vec3f u = mesh::Normalize(mesh::Cross(axis, helper)), v = mesh::Cross(axis, u);
    const float r = width / std::sqrt(3.0f);
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const mesh::Vec3f& end : {from, to}) {
        for (int k = 0; k < 3; ++k) {
            const float a = stress::kTwoPi * static_cast<float>(k) / 3.0f;
            m.vertices.push_back({end + u * (r * std::cos(a)) + v * (r * std::sin(a)), {}});
        }
    }
    // Corners 0-2 at `from`, 3-5 at `to`, counter-clockwise about the axis.
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base + 3, base + 4, base + 5});
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t k1 = (k + 1) % 3;
        stress::AddQuad(m, base + k, base + k1, base + 3 + k1, base + 3 + k);
    }
}

// A closed axis-aligned cube of side `size` about `centre`, appended to `m`,
// wound inwards when `cavity`.
inline void AddCube(mesh::TriangleMesh& m, mesh::Vec3f centre, float size, bool cavity) {
    const float h = 0.5f * size;
    mesh::TriangleMesh cube = MakeBox(centre - mesh::Vec3f{h, h, h}, centre + mesh::Vec3f{h, h, h});
    if (cavity) {
        for (std::size_t t = 0; t < cube.indices.size(); t += 3) std::swap(cube.indices[t + 1], cube.indices[t + 2]);
    }
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), cube.vertices.begin(), cube.vertices.end());
    for (const std::uint32_t i : cube.indices) m.indices.push_back(base + i);
}

inline mesh::TriangleMesh Done(mesh::TriangleMesh m) {
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

// Rods 75 mm long and 0.03 mm thick along the lines of a hyperboloid of one
// sheet, each at 45 degrees through its waist circle; with `both`, half of
// them along the other family of lines, so that each crosses the rods of the
// other family.
inline mesh::TriangleMesh HyperboloidRods(std::uint64_t triangles, bool both) {
    mesh::TriangleMesh m;
    const auto rods = static_cast<std::uint32_t>(std::max<std::uint64_t>(2, triangles / 8));
    // About 1 mm between neighbouring rods at the waist.
    const float waist = std::max(10.0f, static_cast<float>(rods) / stress::kTwoPi);
    for (std::uint32_t i = 0; i < rods; ++i) {
        const float a = stress::kTwoPi * static_cast<float>(i) / static_cast<float>(rods);
        const float turn = both && i % 2 == 1 ? -1.0f : 1.0f;
        const mesh::Vec3f at{waist * std::cos(a), waist * std::sin(a), 0.0f};
        const mesh::Vec3f along = mesh::Normalize(mesh::Vec3f{-std::sin(a) * turn, std::cos(a) * turn, 1.0f});
        AddRod(m, at - along * 37.5f, at + along * 37.5f, 0.03f);
    }
    return Done(m);
}

// A cone 25 mm tall on a base of radius 12.5 as CAD programs write one: its
// side a fan of needles from the apex, its base a fan from the centre, the
// rim's points `zigzag` mm in and out in turn. `around` points on the rim.
inline void AddFanCone(mesh::TriangleMesh& m, std::uint32_t around, float zigzag) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (std::uint32_t j = 0; j < around; ++j) {
        const float a = stress::kTwoPi * static_cast<float>(j) / static_cast<float>(around);
        const float r = 12.5f - (j % 2 == 1 ? zigzag : 0.0f);
        stress::AddVertex(m, r * std::cos(a), r * std::sin(a), 0.0f);
    }
    const std::uint32_t apex = stress::AddVertex(m, 0, 0, 25), centre = stress::AddVertex(m, 0, 0, 0);
    for (std::uint32_t j = 0; j < around; ++j) {
        const std::uint32_t j1 = (j + 1) % around;
        m.indices.insert(m.indices.end(), {base + j, base + j1, apex, centre, base + j1, base + j});
    }
}

// The fan cone (`around` rim points) and a loose 0.5 mm cube beside it,
// 100 m out, as an import leaves such a file when facet k's corners were
// written k mod 4 float steps further out along x: only corners at one place
// joined, so the apex, the base's centre and each rim corner stand in
// several copies, a float step or two (8 micrometres there) apart. The
// needles from one copy of the apex cross those from another near it; the
// base's fans from the centre's copies lie over one another in one plane.
inline mesh::TriangleMesh SteppedFarCone(std::uint32_t around) {
    mesh::TriangleMesh part;
    AddFanCone(part, around, 0.0f);
    AddCube(part, {17.5f, 0.0f, 0.25f}, 0.5f, false);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> copyOf;
    mesh::TriangleMesh m;
    for (std::size_t i = 0; i < part.indices.size(); ++i) {
        const auto steps = static_cast<std::uint32_t>((i / 3) % 4);
        const auto [at, added] =
            copyOf.try_emplace({part.indices[i], steps}, static_cast<std::uint32_t>(m.vertices.size()));
        if (added) {
            mesh::Vertex v = part.vertices[part.indices[i]];
            v.position.x += 100'000.0f;
            for (std::uint32_t k = 0; k < steps; ++k)
                v.position.x = std::nextafter(v.position.x, std::numeric_limits<float>::infinity());
            m.vertices.push_back(v);
        }
        m.indices.push_back(at->second);
    }
    m.RecomputeBounds();
    return m;
}

// The twisted prism's corners: two rings of `sides` (bottom 0 to sides - 1,
// top sides to 2 x sides - 1, turned 30 degrees), then the bottom's and the
// top's centres; the triangles are left to the caller.
inline mesh::TriangleMesh TwistedPrismCorners(std::uint32_t sides) {
    mesh::TriangleMesh m;
    for (const float z : {0.0f, 40.0f}) {
        const float turn = z > 0.0f ? stress::kTwoPi / 12.0f : 0.0f;
        for (std::uint32_t j = 0; j < sides; ++j) {
            const float a = stress::kTwoPi * static_cast<float>(j) / static_cast<float>(sides) + turn;
            stress::AddVertex(m, 10.0f * std::cos(a), 10.0f * std::sin(a), z);
        }
    }
    stress::AddVertex(m, 0, 0, 0);
    stress::AddVertex(m, 0, 0, 40);
    return m;
}

}  // namespace sliver

// Skew rods like string art: 75 mm rods 0.03 mm thick on a hyperboloid,
// none touching another, every long side one triangle pair.
inline mesh::TriangleMesh MakeSkewRods(std::uint64_t triangles) { return sliver::HyperboloidRods(triangles, false); }

// The same rods in both families of lines, each crossing the other family's.
inline mesh::TriangleMesh MakeCrossingRods(std::uint64_t triangles) { return sliver::HyperboloidRods(triangles, true); }

// A rod 60 mm long along (1, 1, 1), its ends equilateral triangles of 6 mm
// side: long faces of needles end to end and ends of sliver fans, holding
// cavities 0.2 mm across in a 3 x 3 grid of rows along its axis. Half the
// triangles are the rod's, half the cavities'.
inline mesh::TriangleMesh MakeSliverRodWithCavities(std::uint64_t triangles) {
    const auto segments = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, triangles / 24));
    mesh::TriangleMesh m = MakeNeedleTrianglePrism(60.0f, 6.0f, segments, {1, 1, 1});
    const auto perRow = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, triangles / 24 / 9));
    const mesh::Vec3f axis = mesh::Normalize(mesh::Vec3f{1, 1, 1});
    for (std::uint32_t k = 0; k < perRow; ++k) {
        const float along = 2.0f + 56.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(perRow);
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) {
                const mesh::Vec3f offset{0.6f * static_cast<float>(i), 0.6f * static_cast<float>(j), along};
                sliver::AddCube(m, TurnFromZ(offset, axis), 0.2f, true);
            }
        }
    }
    return sliver::Done(m);
}

// An open comb in the plane z = 0: a spine 2 mm wide and teeth 10 mm long
// and 0.027 mm wide, 0.1 mm apart; every edge of its outline is a border.
// 6 triangles a tooth.
inline mesh::TriangleMesh MakeOpenComb(std::uint64_t triangles) {
    mesh::TriangleMesh m;
    const auto teeth = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, triangles / 6));
    // Per tooth: its two spine corners at y = 0 and y = -2, its two tips.
    for (std::uint32_t i = 0; i <= teeth; ++i) {
        for (const float dx : {0.0f, 0.027f}) {
            const float x = 0.1f * static_cast<float>(i) + dx;
            stress::AddVertex(m, x, 0, 0);
            stress::AddVertex(m, x, -2, 0);
            stress::AddVertex(m, x, 10, 0);
        }
    }
    const auto at = [](std::uint32_t i, int side, int row) { return 6 * i + 3 * static_cast<std::uint32_t>(side) + row; };
    for (std::uint32_t i = 0; i < teeth; ++i) {
        stress::AddQuad(m, at(i, 0, 1), at(i, 1, 1), at(i, 1, 0), at(i, 0, 0));          // spine under the tooth
        stress::AddQuad(m, at(i, 1, 1), at(i + 1, 0, 1), at(i + 1, 0, 0), at(i, 1, 0));  // spine to the next
        stress::AddQuad(m, at(i, 0, 0), at(i, 1, 0), at(i, 1, 2), at(i, 0, 2));          // the tooth
    }
    return sliver::Done(m);
}

// The fan cone with a loose cube 0.5 mm a side 5 mm beside its base.
inline mesh::TriangleMesh MakeConeWithLooseCube(std::uint64_t triangles) {
    mesh::TriangleMesh m;
    sliver::AddFanCone(m, static_cast<std::uint32_t>(std::max<std::uint64_t>(3, (triangles - 12) / 2)), 0.0f);
    sliver::AddCube(m, {17.5f, 0.0f, 0.25f}, 0.5f, false);
    return sliver::Done(m);
}

// The fan cone whose rim's points lie in turn on the circle and 0.015 mm
// inside it (an even count of them).
inline mesh::TriangleMesh MakeZigzagRimCone(std::uint64_t triangles) {
    mesh::TriangleMesh m;
    sliver::AddFanCone(m, static_cast<std::uint32_t>(std::max<std::uint64_t>(2, triangles / 4) * 2), 0.015f);
    return sliver::Done(m);
}

// A prism 40 mm tall over a regular polygon of radius 10, its top turned by
// 30 degrees against its bottom: each side one pair of needles across a
// twisted quad, each end a fan from its centre. 4 triangles a side.
inline mesh::TriangleMesh MakeTwistedPrism(std::uint64_t triangles) {
    const auto sides = static_cast<std::uint32_t>(std::max<std::uint64_t>(3, triangles / 4));
    mesh::TriangleMesh m = sliver::TwistedPrismCorners(sides);
    const std::uint32_t bottom = 2 * sides, top = bottom + 1;
    for (std::uint32_t j = 0; j < sides; ++j) {
        const std::uint32_t j1 = (j + 1) % sides;
        stress::AddQuad(m, j, j1, sides + j1, sides + j);
        m.indices.insert(m.indices.end(), {bottom, j1, j, top, sides + j, sides + j1});
    }
    return sliver::Done(m);
}

// The twisted prism as a simplifier leaves it: each side a run of `fan`
// steps around, joined by two fans of needles, one from its first bottom
// corner to the top corners above the run and one from its last top corner
// to the bottom corners below: those two corners of each run are each shared
// by `fan` + 2 long triangles. 4 triangles a step.
inline mesh::TriangleMesh MakeFannedTwistedPrism(std::uint64_t triangles, std::uint32_t fan) {
    const auto runs = static_cast<std::uint32_t>(std::max<std::uint64_t>(3, triangles / 4 / fan));
    const std::uint32_t sides = runs * fan;
    mesh::TriangleMesh m = sliver::TwistedPrismCorners(sides);
    const std::uint32_t bottom = 2 * sides, top = bottom + 1;
    for (std::uint32_t r = 0; r < runs; ++r) {
        const std::uint32_t first = r * fan, last = (r + 1) * fan % sides;
        for (std::uint32_t k = 0; k < fan; ++k) {
            const std::uint32_t j = first + k, j1 = (j + 1) % sides;
            m.indices.insert(m.indices.end(), {first, sides + j1, sides + j, last + sides, j, j1});
        }
    }
    for (std::uint32_t j = 0; j < sides; ++j) {
        const std::uint32_t j1 = (j + 1) % sides;
        m.indices.insert(m.indices.end(), {bottom, j1, j, top, sides + j, sides + j1});
    }
    return sliver::Done(m);
}

}  // namespace ridgeforge::test
