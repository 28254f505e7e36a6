// The rods follow lines of a hyperboloid of one sheet: the chord from angle a
// on the lower circle to angle a + 120 degrees on the upper one. Such chords
// of one family never meet, and pass closest at the waist, where their
// spacing is the waist's circumference over the rod count; the rods' width is
// a quarter of that spacing.
#include "testing/OverlappingSlivers.h"

#include <cmath>

#include "testing/Shapes.h"

namespace ridgeforge::test {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::uint32_t AddVertex(mesh::TriangleMesh& m, const mesh::Vec3d& p) {
    m.vertices.push_back({{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}, {}});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

void AddQuad(mesh::TriangleMesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Turns every triangle over when the part came out inside out.
void FaceOutwards(mesh::TriangleMesh& m) {
    m.RecomputeBounds();
    if (m.SignedVolume() < 0.0f) {
        for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
    m.RecomputeNormals();
}

double Step(std::uint32_t i, std::uint32_t n) { return static_cast<double>(i) / static_cast<double>(n); }

constexpr double kRadius = 30.0;
constexpr double kTurn = kTwoPi / 3.0;
constexpr double kLength = 75.0;

struct Frame {
    mesh::Vec3d start, along, across, out;  // across and out are unit vectors
    double length = kLength;
};

mesh::Vec3d Cross(const mesh::Vec3d& a, const mesh::Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

mesh::Vec3d Unit(const mesh::Vec3d& v) { return v * (1.0 / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }

double Height() {
    const double chord = 2.0 * kRadius * std::sin(kTurn / 2.0);
    return std::sqrt(kLength * kLength - chord * chord);
}

// The line from angle a below to a + 120 degrees above, turned by `tilt`
// about the surface normal at its middle.
Frame RulingFrame(double a, double tilt) {
    const double h = Height();
    const mesh::Vec3d low{kRadius * std::cos(a), kRadius * std::sin(a), 0.0};
    const mesh::Vec3d high{kRadius * std::cos(a + kTurn), kRadius * std::sin(a + kTurn), h};
    const mesh::Vec3d middle = (low + high) * 0.5;
    const mesh::Vec3d out = Unit({middle.x, middle.y, 0.0});
    mesh::Vec3d along = Unit(high - low);
    along = along * std::cos(tilt) + Cross(out, along) * std::sin(tilt);
    Frame f;
    f.start = middle - along * (kLength / 2.0);
    f.along = along;
    f.out = out;
    f.across = Cross(along, out);
    return f;
}

// A square rod of side `width` on the frame: 4 sides of 2 triangles, 2 ends.
void AddRod(mesh::TriangleMesh& m, const Frame& f, double width) {
    mesh::TriangleMesh rod;
    const double h = width / 2.0;
    const double su[4] = {-h, h, h, -h}, sv[4] = {-h, -h, h, h};
    for (int end = 0; end < 2; ++end) {
        for (int k = 0; k < 4; ++k) {
            const mesh::Vec3d p = f.start + f.along * (end * f.length) + f.out * su[k] + f.across * sv[k];
            AddVertex(rod, p);
        }
    }
    for (int k = 0; k < 4; ++k) {
        const auto a = static_cast<std::uint32_t>(k), b = static_cast<std::uint32_t>((k + 1) % 4);
        AddQuad(rod, a, b, b + 4, a + 4);
    }
    AddQuad(rod, 3, 2, 1, 0);
    AddQuad(rod, 4, 5, 6, 7);
    FaceOutwards(rod);
    AppendMesh(m, rod);
}

double WaistSpacing(std::uint32_t rods) {
    return kTwoPi * kRadius * std::cos(kTurn / 2.0) * Step(1, rods);
}

}  // namespace

mesh::TriangleMesh MakeSkewRods(std::uint32_t rods) {
    mesh::TriangleMesh m;
    const double width = WaistSpacing(rods) / 4.0;
    for (std::uint32_t i = 0; i < rods; ++i) {
        AddRod(m, RulingFrame(kTwoPi * Step(i, rods), 0.0), width);
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

mesh::TriangleMesh MakeCrossingRods(std::uint32_t pairs) {
    mesh::TriangleMesh m;
    const double spacing = WaistSpacing(pairs);
    // Turned so that its ends move a third of the spacing off its partner.
    const double tilt = (spacing / 3.0) / (kLength / 2.0);
    for (std::uint32_t i = 0; i < pairs; ++i) {
        const double a = kTwoPi * Step(i, pairs);
        AddRod(m, RulingFrame(a, 0.0), spacing / 4.0);
        AddRod(m, RulingFrame(a, tilt), spacing / 4.0);
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

mesh::TriangleMesh MakeSliverRodWithCavities(std::uint32_t segments) {
    // The rod's frame: along (1, 1, 1), and two unit vectors across it.
    const mesh::Vec3d along = Unit({1, 1, 1});
    const mesh::Vec3d u = Unit({1, -1, 0});
    const mesh::Vec3d v = Cross(along, u);
    const double r = 6.0 / std::sqrt(3.0);  // an equilateral end of 6 mm sides
    mesh::TriangleMesh m;
    const std::uint32_t ring = 3 * segments;
    for (int end = 0; end < 2; ++end) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const double a0 = kTwoPi * Step(k, 3), a1 = kTwoPi * Step(k + 1, 3);
            for (std::uint32_t i = 0; i < segments; ++i) {
                const double t = Step(i, segments);
                const double x = r * ((1 - t) * std::cos(a0) + t * std::cos(a1));
                const double y = r * ((1 - t) * std::sin(a0) + t * std::sin(a1));
                AddVertex(m, along * (end * kLength) + u * x + v * y);
            }
        }
    }
    const std::uint32_t low = AddVertex(m, {0, 0, 0}), high = AddVertex(m, along * kLength);
    for (std::uint32_t i = 0; i < ring; ++i) {
        const std::uint32_t j = (i + 1) % ring;
        AddQuad(m, i, j, j + ring, i + ring);
        m.indices.insert(m.indices.end(), {low, j, i, high, i + ring, j + ring});
    }
    FaceOutwards(m);
    const double step = kLength * Step(1, segments);
    const double half = 0.2 * step;
    for (std::uint32_t k = 0; k < segments; ++k) {
        const double c = (k + 0.5) * step / std::sqrt(3.0);
        const auto lo = static_cast<float>(c - half), hi = static_cast<float>(c + half);
        mesh::TriangleMesh cavity = MakeBox({lo, lo, lo}, {hi, hi, hi});
        for (std::size_t t = 0; t < cavity.indices.size(); t += 3) {
            std::swap(cavity.indices[t + 1], cavity.indices[t + 2]);
        }
        AppendMesh(m, cavity);
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

mesh::TriangleMesh MakeTwistedPrism(std::uint32_t sides) {
    mesh::TriangleMesh m;
    const double r = 10.0;
    for (int end = 0; end < 2; ++end) {
        for (std::uint32_t i = 0; i < sides; ++i) {
            const double a = kTwoPi * Step(i, sides) + end * kTwoPi / 4.0;
            AddVertex(m, {r * std::cos(a), r * std::sin(a), end * kLength});
        }
    }
    const std::uint32_t low = AddVertex(m, {0, 0, 0}), high = AddVertex(m, {0, 0, kLength});
    for (std::uint32_t i = 0; i < sides; ++i) {
        const std::uint32_t j = (i + 1) % sides;
        AddQuad(m, i, j, j + sides, i + sides);
        m.indices.insert(m.indices.end(), {low, j, i, high, i + sides, j + sides});
    }
    FaceOutwards(m);
    return m;
}

}  // namespace ridgeforge::test
