// The thinnest wall or gap between two pieces of a part, such as the wall
// between a hollow part's outside and its cavity, or the gap between two
// nested shells: what a field of voxels must resolve to keep the pieces
// apart.
//
// Needs: a valid part with its tree. Gives: the least distance, along a
// face's normal either way, from a face to the nearest face of another piece
// that faces back at it; not found when the part is one piece or no such
// wall lies within reach. A cancellable parallel loop (throws `Stopped`).
#pragma once

#include <cstdint>

#include "mesh/AabbTree.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct ShellWall {
    bool found = false;
    double thickness = 0.0;  // mm
    std::uint64_t raysCast = 0;
};

// Pieces are joined through edges; walls of `reach` mm or more are not
// looked for.
ShellWall MeasureThinnestShellWall(const TriangleMesh& part, const AabbTree& tree, double reach);

}  // namespace ridgeforge::mesh
