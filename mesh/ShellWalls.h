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

// A wall or gap between two pieces of the part (a hollow part's cavity, nested
// shells) thinner than the cell would fall between voxels or grid nodes, and
// a field or a contour would join the pieces: such a wall sets a finer cell,
// and a cell so fine that the result would pass the triangle limit or the
// work a run may take is refused with a failure that says so. Two cells
// across the wall leave no two neighbouring voxels, even across a cube's
// corner (sqrt 3 cells apart), on its two sides, whichever way it runs.
inline constexpr double kCellsAcrossShellWall = 2.0;
inline constexpr std::uint64_t kShellWallTriangleBudget = 8'000'000;

// Pieces are joined through edges; walls of `reach` mm or more are not
// looked for.
ShellWall MeasureThinnestShellWall(const TriangleMesh& part, const AabbTree& tree, double reach);

}  // namespace ridgeforge::mesh
