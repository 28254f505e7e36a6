// In-place clean-up of a mesh: triangles without area, repeated triangles and
// vertices that no triangle uses.
//
// Needs: a mesh; one that breaks the validity rule is left as it was and 0 is
// returned. Each returns how many things it dropped (or, for the count, how
// many it found). Arrays are only replaced when something was dropped, and
// none of these recomputes bounds or normals.
#pragma once

#include <cstdint>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct CancelContext;

// Drops triangles with two equal corner indices and, unless keepZeroArea,
// triangles whose cross product has zero length. Kept triangles keep their
// order and winding. A stop asked of `cancel` throws `Stopped`, the mesh
// as it was.
std::uint64_t RemoveDegenerateTriangles(TriangleMesh& mesh, bool keepZeroArea, CancelContext* cancel = nullptr);

// Triangles that repeat the corner set of an earlier one, in any order or
// winding. A stop asked of `cancel` throws `Stopped` (CancellableLoop.h).
std::uint64_t CountDuplicateTriangles(const TriangleMesh& mesh, CancelContext* cancel = nullptr);

// Keeps the first triangle of each corner set with its own winding.
std::uint64_t RemoveDuplicateTriangles(TriangleMesh& mesh);

// Drops vertices that no index names, keeping the others in order. A stop
// asked of `cancel` throws `Stopped`, the mesh as it was.
std::uint64_t RemoveUnusedVertices(TriangleMesh& mesh, CancelContext* cancel = nullptr);

}  // namespace ridgeforge::mesh
