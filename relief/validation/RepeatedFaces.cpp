// Repeated faces by the positions of their corners: each triangle's corners
// numbered by position (the exact weld's numbering), turned so that the
// least leads, and the other two in order say its winding; the triangles
// sorted by those corners fall into their faces.
#include "relief/validation/RepeatedFaces.h"

#include <algorithm>
#include <array>

#include "mesh/MeshMeasures.h"
#include "mesh/Weld.h"

namespace ridgeforge::mesh {
namespace {

// The corners are weld numbers in Turned's order; even records whether the triangle's own winding
// matched that order; triangle is the triangle's original index.
struct Face {
    std::array<std::uint32_t, 3> corners;
    bool even;
    std::uint32_t triangle;
};

// Rotating keeps the winding, so the smallest corner leads; swapping the other two flips it. For
// example, {4,9,1} becomes {1,4,9} with even set, and {9,4,1} becomes {1,9,4}, which is swapped to
// {1,4,9} with even cleared.
std::array<std::uint32_t, 3> Turned(std::array<std::uint32_t, 3> c, bool& even) {
    while (c[0] > c[1] || c[0] > c[2]) std::rotate(c.begin(), c.begin() + 1, c.end());
    even = c[1] < c[2];
    if (!even) std::swap(c[1], c[2]);
    return c;
}

}  // namespace

RepeatedFaces FindRepeatedFaces(const TriangleMesh& mesh) {
    RepeatedFaces result;
    const std::size_t n = mesh.TriangleCount();
    result.faceOf.resize(n);
    // Vertices are numbered by position, so separate vertices at one position compare equal as
    // corners.
    const detail::WeldNumbering same =
        detail::NumberPositions(mesh.vertices.size(), [&mesh](std::size_t v) { return mesh.vertices[v].position; });
    std::vector<Face> faces(n);
    for (std::size_t t = 0; t < n; ++t) {
        bool even = true;
        const auto c = Turned({same.NumberOf(mesh.indices[3 * t]), same.NumberOf(mesh.indices[3 * t + 1]),
                               same.NumberOf(mesh.indices[3 * t + 2])},
                              even);
        faces[t] = {c, even, static_cast<std::uint32_t>(t)};
        result.faceOf[t] = static_cast<std::uint32_t>(t);
    }
    // Sorting on corners, then on index, puts each face's triangles together in index order.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return a.corners != b.corners ? a.corners < b.corners : a.triangle < b.triangle;
    });
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        long balance = 0;
        // The balance is the even count minus the odd count; for example, two even and one odd
        // give 1.
        for (; j < n && faces[j].corners == faces[i].corners; ++j) balance += faces[j].even ? 1 : -1;
        // A lone triangle, or a group wound equally each way, keeps faceOf pointing at itself.
        if (j - i > 1 && balance != 0) {
            std::size_t first = i;
            while ((balance > 0) != faces[first].even) ++first;
            for (std::size_t k = i; k < j; ++k) result.faceOf[faces[k].triangle] = faces[first].triangle;
            result.anyRepeated = true;
        }
        i = j;
    }
    return result;
}

TriangleMesh FacesOnly(const TriangleMesh& mesh, const RepeatedFaces& faces) {
    TriangleMesh only;
    only.vertices = mesh.vertices;
    // Vertices are copied whole, so the kept indices stay valid and the bounds still hold.
    for (std::size_t t = 0; t < faces.faceOf.size(); ++t) {
        if (faces.faceOf[t] != t) continue;
        only.indices.insert(only.indices.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(3 * t),
                            mesh.indices.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
    }
    only.boundsMin = mesh.boundsMin;
    only.boundsMax = mesh.boundsMax;
    only.boundsValid = mesh.boundsValid;
    return only;
}

double VolumeOfFacesOnce(const TriangleMesh& mesh) {
    if (!IsValidMesh(mesh)) return 0.0;
    const RepeatedFaces faces = FindRepeatedFaces(mesh);
    // When nothing is repeated, the mesh is measured directly, without building a copy.
    return MeshVolume(faces.anyRepeated ? FacesOnly(mesh, faces) : mesh);
}

bool SameWinding(const TriangleMesh& mesh, std::uint32_t a, std::uint32_t b) {
    const auto at = [&mesh](std::uint32_t t, std::size_t k) {
        return mesh.vertices[mesh.indices[3 * std::size_t{t} + k]].position;
    };
    // b's corner where a's first lies, then whether a's second follows it in b.
    for (std::size_t k = 0; k < 3; ++k) {
        // This compares positions, not indices. If a's first corner is missing from b, the
        // function returns true.
        if (at(b, k) == at(a, 0)) return at(b, (k + 1) % 3) == at(a, 1);
    }
    return true;
}

}  // namespace ridgeforge::mesh
