// The renumbering comparison builds the map between the two vertex numberings
// both ways in one pass over the corners, and stops at the first corner that
// does not fit: a vertex met again must map where it mapped before, and a
// vertex met first must land on one not yet taken, at the same position.
#include "relief/validation/KeptMesh.h"

#include <limits>

#include "mesh/FloatSpacing.h"

namespace ridgeforge::mesh {

namespace {

constexpr std::uint32_t kUnmapped = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void KeptMesh::Keep(const TriangleMesh& mesh, unsigned extra) {
    extra_ = extra;
    indices_ = mesh.indices;
    positions_.resize(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) positions_[v] = mesh.vertices[v].position;
    normals_.clear();
    if ((extra & kNormals) != 0) {
        normals_.resize(mesh.vertices.size());
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v) normals_[v] = mesh.vertices[v].normal;
    }
    boundsMin_ = mesh.boundsMin;
    boundsMax_ = mesh.boundsMax;
    boundsValid_ = mesh.boundsValid;
}

bool KeptMesh::SameAs(const TriangleMesh& mesh) const {
    if ((extra_ & kBounds) != 0 && (boundsValid_ != mesh.boundsValid || !SameBits(boundsMin_, mesh.boundsMin) ||
                                    !SameBits(boundsMax_, mesh.boundsMax))) {
        return false;
    }
    if (positions_.size() != mesh.vertices.size() || indices_ != mesh.indices) return false;
    const bool normals = (extra_ & kNormals) != 0;
    for (std::size_t v = 0; v < positions_.size(); ++v) {
        if (!SameBits(positions_[v], mesh.vertices[v].position)) return false;
        if (normals && !SameBits(normals_[v], mesh.vertices[v].normal)) return false;
    }
    return true;
}

bool KeptMesh::SameUpToRenumbering(const TriangleMesh& mesh) const {
    if (indices_.size() != mesh.indices.size() || !IsValidMesh(mesh)) return false;
    std::vector<std::uint32_t> toMesh(positions_.size(), kUnmapped);
    std::vector<std::uint32_t> toKept(mesh.vertices.size(), kUnmapped);
    for (std::size_t k = 0; k < mesh.indices.size(); ++k) {
        const std::uint32_t a = indices_[k];
        const std::uint32_t b = mesh.indices[k];
        // A kept mesh that broke the validity rule is no mesh's equal.
        if (a >= toMesh.size()) return false;
        if (toMesh[a] == b && toKept[b] == a) continue;
        if (toMesh[a] != kUnmapped || toKept[b] != kUnmapped) return false;
        if (!SameBits(positions_[a], mesh.vertices[b].position)) return false;
        toMesh[a] = b;
        toKept[b] = a;
    }
    return true;
}

}  // namespace ridgeforge::mesh
