// The thin parts, built facet by facet from their corners.
#include "tests/support/ThinParts.h"

#include <cstddef>

#include "mesh/Weld.h"

namespace ridgeforge::test {

using mesh::Vec3d;
using mesh::Vec3f;

namespace {

// A flat quad a-b-c-d wound as given, as two facets.
void Quad(Facets& f, const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) {
    // Both facets share the a-c diagonal and keep the quad's winding.
    f.push_back({a, b, c});
    f.push_back({a, c, d});
}

// The sides of a prism over the loop `base` (wound round the way the prism
// rises), from the base to the base moved by `rise`, facing out; or in.
void Sides(Facets& f, const std::vector<Vec3f>& base, const Vec3f& rise, bool inward) {
    // The modulo joins the last corner back to the first; the inward order reverses each quad, so
    // its facets face the other way.
    for (std::size_t i = 0; i < base.size(); ++i) {
        const Vec3f a = base[i], b = base[(i + 1) % base.size()];
        if (inward) {
            Quad(f, a, a + rise, b + rise, b);
        } else {
            Quad(f, a, b, b + rise, a + rise);
        }
    }
}

}  // namespace

Facets SlantedPlate(const Vec3f& at, bool withSides) {
    const Vec3f u{20, 0, 10}, v{0, 20, 10}, w{0, 0, 0.5f};
    const std::vector<Vec3f> base{at, at + u, at + u + v, at + v};
    Facets f;
    // The base is wound in reverse, so the bottom face points away from the top face lifted by w.
    Quad(f, base[0], base[3], base[2], base[1]);
    Quad(f, base[0] + w, base[1] + w, base[2] + w, base[3] + w);
    if (withSides) Sides(f, base, w, false);
    return f;
}

Facets Tray(const Vec3f& at) {
    const auto p = [&](float x, float y, float z) { return at + Vec3f{x, y, z}; };
    const std::vector<Vec3f> outer{p(0, 0, 0), p(20, 0, 0), p(20, 20, 0), p(0, 20, 0)};
    const std::vector<Vec3f> inner{p(0.5f, 0.5f, 0.5f), p(19.5f, 0.5f, 0.5f), p(19.5f, 19.5f, 0.5f),
                                   p(0.5f, 19.5f, 0.5f)};
    const Vec3f rimUp{0, 0, 10}, wallUp{0, 0, 9.5f};
    Facets f;
    // The bottom is wound in reverse so it faces down. The rim quads join the outer wall tops, at
    // height 10, to the inner wall tops, at 0.5 + 9.5 = 10. The inner walls face inward, and the
    // inner floor at 0.5 is wound to face up.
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

// Each corner first gets its own vertex; WeldExactVertices then merges equal positions, so facets
// join only where their corners are exactly equal. Normals are computed after the weld.
mesh::TriangleMesh MeshOf(const Facets& facets) {
    mesh::TriangleMesh m;
    for (const Facet& f : facets) {
        for (const Vec3f& corner : f) {
            m.indices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.push_back({corner, {}});
        }
    }
    mesh::WeldExactVertices(m);
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

Facets Without(Facets f, std::size_t gone) {
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(gone));
    return f;
}

double Area(const mesh::TriangleMesh& m) {
    double sum = 0.0;
    // Each triangle adds half the length of its edge cross product, computed in double.
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const Vec3d a = mesh::ToDouble(m.vertices[m.indices[3 * t]].position);
        sum += 0.5 * mesh::Length(mesh::Cross(mesh::ToDouble(m.vertices[m.indices[3 * t + 1]].position) - a,
                                              mesh::ToDouble(m.vertices[m.indices[3 * t + 2]].position) - a));
    }
    return sum;
}

double Volume(const mesh::TriangleMesh& m) {
    // The volume is the sum of the triple products about the first vertex, divided by 6; the mesh
    // needs at least one vertex. For a closed part the reference point does not change the result.
    const Vec3d o = mesh::ToDouble(m.vertices.front().position);
    double sum = 0.0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        const auto c = [&](std::size_t k) { return mesh::ToDouble(m.vertices[m.indices[3 * t + k]].position) - o; };
        sum += mesh::Dot(c(0), mesh::Cross(c(1), c(2)));
    }
    return sum / 6.0;
}

const std::vector<ThinShape>& ThinShapes() {
    // Fields follow ThinShape's order. The plate has 4 face triangles and 8 side triangles, so
    // triangle 4 is its first side, of area 10 / 2 = 5. The tray's 2 floor and 8 outer wall
    // triangles put its first rim triangle at 10.
    static const std::vector<ThinShape> shapes{
        {"slanted plate", [](const Vec3f& at) { return SlantedPlate(at, true); }, 12, 1019.7959, 200.0, 0, 0.40825,
         4, 5.0},
        {"open sheet pair", [](const Vec3f& at) { return SlantedPlate(at, false); }, 4, 979.7959, 0.0, 8, 0.40825, 0,
         0.0},
        {"tray", Tray, 28, 2322.0, 570.5, 0, 0.5, 10, 5.0},
    };
    return shapes;
}

}  // namespace ridgeforge::test
