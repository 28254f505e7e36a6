// The thinnest wall or gap between two pieces of a part, such as the wall
// between a hollow part's outside and its cavity, or the gap between two
// bodies side by side: what a field of voxels must resolve to keep the
// pieces apart. Pieces that cross, touch or lie closer than a printer can
// keep apart are one body in print; they are counted as joined, and no wall
// between them counts.
//
// Needs: a valid part with its tree. Gives: the least distance between two
// pieces that are not joined, where their surfaces face each other across a
// wall or gap, and the number of pieces joined; no wall found when the part
// is one piece or no such wall lies within reach. A cancellable parallel
// loop (throws `Stopped`).
#pragma once

#include <cstdint>

#include "mesh/AabbTree.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct ShellWall {
    bool found = false;
    double thickness = 0.0;  // mm
    // Pieces that cross, touch or lie closer than kThinnestPrintableGap to
    // another piece.
    std::uint64_t piecesJoined = 0;
    // The pieces the part would be with those joined, a group of them
    // counted once (0 when the part is one piece).
    std::uint64_t piecesAfterJoin = 0;
    // Pairs of triangles of different pieces whose distance was worked out:
    // the measure's work.
    std::uint64_t pairsMeasured = 0;
    // Triangles the walks of the part's tree met, measured or passed over.
    std::uint64_t facesVisited = 0;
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

// The thinnest wall or gap a print keeps, mm. A filament printer lays layers
// of 0.1 mm at the finest and lines of about 0.4 mm; a resin printer's pixel
// is about 0.05 mm, and its light bleeds across a gap of two. Anything
// thinner fuses in print, so a finer cell for it would only cost triangles
// (a gap of a few microns between bodies exported apart asked for millions).
inline constexpr double kThinnestPrintableGap = 0.1;

// Pieces are joined through edges; walls of `reach` mm or more are not
// looked for.
ShellWall MeasureThinnestShellWall(const TriangleMesh& part, const AabbTree& tree, double reach);

}  // namespace ridgeforge::mesh
