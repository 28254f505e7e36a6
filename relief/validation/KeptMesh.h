// A copy of a mesh kept to tell, later, whether a mesh is that very one: the
// memories that spare a repeated search, collapse attempt or check round keep
// one of these and compare each new mesh with it.
//
// Needs: any mesh to keep; a mesh to compare (one that breaks the validity
// rule is never the same to a comparison that renumbers).
// Keeps: the corners and positions always; the normals and the bounds only
// when asked, for callers whose work reads them. Floats compare by their bits
// (SameBits), so that -0 and +0, or two NaNs, never pass for each other.
// Two comparisons:
// - SameAs: vertex by vertex and corner by corner, numbering included, with
//   what was kept beside the positions;
// - SameUpToRenumbering: as many corners, each at a bit-identical position,
//   sharing vertices in exactly the same way; only the vertex numbers may
//   differ (a re-weld numbers them afresh). Normals and bounds are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

class KeptMesh {
public:
    // What is kept beside the corners and positions; flags to combine.
    enum Extra : unsigned { kPositionsOnly = 0, kNormals = 1, kBounds = 2 };

    KeptMesh() = default;
    explicit KeptMesh(const TriangleMesh& mesh, unsigned extra = kPositionsOnly) { Keep(mesh, extra); }

    // Keeps `mesh` in place of what was kept, reusing the memory held.
    void Keep(const TriangleMesh& mesh, unsigned extra = kPositionsOnly);

    bool SameAs(const TriangleMesh& mesh) const;
    bool SameUpToRenumbering(const TriangleMesh& mesh) const;

private:
    std::vector<std::uint32_t> indices_;
    std::vector<Vec3f> positions_;
    std::vector<Vec3f> normals_;
    Vec3f boundsMin_;
    Vec3f boundsMax_;
    bool boundsValid_ = false;
    unsigned extra_ = kPositionsOnly;
};

}  // namespace ridgeforge::mesh
