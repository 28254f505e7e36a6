// Counting over-shared edges: a walk over the sorted edge list, where the
// uses of one edge sit in one run.
#include <algorithm>

#include "relief/repair/NonManifoldEdges.h"

namespace ridgeforge::mesh {

namespace nonmanifold {

std::vector<std::uint32_t> TrianglesOfEdge(const std::vector<SortedEdge>& edges, std::uint64_t key) {
    std::vector<std::uint32_t> triangles;
    for (auto it = std::lower_bound(edges.begin(), edges.end(), SortedEdge{key, 0});
         it != edges.end() && it->first == key; ++it) {
        triangles.push_back(it->second);
    }
    return triangles;
}

}  // namespace nonmanifold

std::uint64_t CountNonManifoldEdges(const TriangleMesh& mesh) {
    if (!IsValidMesh(mesh) || mesh.indices.empty()) return 0;
    return EdgeStatistics(mesh).nonManifoldEdges;
}

}  // namespace ridgeforge::mesh
