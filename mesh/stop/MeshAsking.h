// The passes over a whole mesh that a part's read runs (mesh/TriangleMesh.h's
// counts and normals), asking a cancellation context handed down between
// stretches of their work, so that a read of millions of triangles answers a
// stop within a fraction of a second in each of them.
//
// Needs: a mesh and a context or null (null never stops). Returns what the
// plain forms return; a stop throws `Stopped`, what was being made left
// unfinished.
#pragma once

#include <cstdint>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct CancelContext;

// EdgeStatistics, in mesh/Connectivity.cpp.
EdgeCounts EdgeStatistics(const TriangleMesh& mesh, CancelContext* cancel);
// CountBodies, in mesh/Connectivity.cpp.
std::uint64_t CountBodies(const TriangleMesh& mesh, CancelContext* cancel);
// TriangleMesh::RecomputeNormals, in mesh/TriangleMesh.cpp; a stop leaves
// the normals half made.
void RecomputeNormals(TriangleMesh& mesh, CancelContext* cancel);

}  // namespace ridgeforge::mesh
