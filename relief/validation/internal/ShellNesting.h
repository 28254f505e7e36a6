// How many closed sheets enclose each closed sheet of a mesh: a shell inside
// an odd number of others bounds a cavity and faces inwards, so which way a
// closed sheet should face follows from this count, not from the sheet alone.
//
// Needs: a mesh that satisfies the validity rule; the sheet of each triangle;
// per sheet, whether it encloses a volume (closed or nearly closed, not flat).
// Gives: per sheet, how many of the sheets that enclose a volume enclose it;
// 0 for the other sheets. A sheet encloses another when every corner of the
// other that a ray decides lies inside it, and one does; sheets that cross
// do not enclose each other. The count does not depend on how many sheets
// there are or where they lie.
// With a cancellation context, the passes poll it and a stop throws `Stopped`.
// With `work`, the rays cast, the triangles they were tested against, and
// the tree boxes visited for rays and for whether two sheets meet, and the
// boxes listed as holding a sheet's (beyond the next larger box, tried
// first) are added to it.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct NestingWork {
    std::uint64_t rays = 0;
    std::uint64_t trianglesTested = 0;
    std::uint64_t boxesTested = 0;
    std::uint64_t boxesListed = 0;
};

std::vector<std::uint32_t> NestingDepths(const TriangleMesh& mesh, const std::vector<std::uint32_t>& sheetOfTriangle,
                                         const std::vector<std::uint8_t>& enclosing, CancelContext* cancel,
                                         NestingWork* work = nullptr);

}  // namespace ridgeforge::mesh
