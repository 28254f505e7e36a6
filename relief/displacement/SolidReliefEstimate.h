// What the solid relief will need, worked out before any of its work: the
// lattice placed and the bricks to store chosen as the field build places
// and chooses them, and from their number and the part's area seen along
// the axes the bytes of the field build and of the contour; the larger is
// the peak. Quick: one pass over the triangles and one closest-point query
// per candidate brick, no voxel measured.
//
// Needs: a valid part, its tree (or null: the bricks near the triangles'
// pieces are counted then, an upper bound of those the build keeps), the
// largest height (mm, either sign), the cell. Gives: the estimate; fits is
// false where the field build's memory gates would refuse. Polls the published cancellation context (throws
// `Stopped`).
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct SolidReliefEstimate {
    double cell = 0.0;
    std::int64_t fieldSize[3] = {0, 0, 0};
    double latticeBytes = 0.0;  // brick table and columns, the build's first gate
    std::uint64_t bricks = 0;   // bricks the build would store
    double fieldBytes = 0.0;    // what the build's second gate weighs for them
    std::uint64_t cells = 0;    // about, the cells the contour places vertices in
    double peakBytes = 0.0;     // the larger of the build's and the contour's need
    double limitBytes = 0.0;    // the most the build's gates allow on this machine
    bool fits = false;
    // With a tree: the bricks chosen and how many were marked, which a build
    // of the same part, largest height, cut and cell may take as they are.
    std::vector<std::int64_t> chosenBricks;
    std::uint64_t candidateBricks = 0;
};

// mode as SparseDistanceGrid::Build takes it.
SolidReliefEstimate EstimateSolidRelief(const TriangleMesh& part, const AabbTree* tree, double cell,
                                        double largestHeight, float cutPlaneZ, std::int32_t mode);

// The most EstimateSolidRelief can give for the same arguments: its lattice,
// with every brick of it stored, from one pass over the part's corners and
// none over its triangles. Sets the cell, the field size, latticeBytes,
// bricks, fieldBytes, limitBytes and fits; false, with nothing bounded,
// where the lattice cannot be placed.
bool BoundSolidRelief(const TriangleMesh& part, double cell, double largestHeight, float cutPlaneZ, std::int32_t mode,
                      SolidReliefEstimate& bound);

}  // namespace ridgeforge::mesh
