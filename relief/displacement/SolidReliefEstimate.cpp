// The need of the solid relief from the bricks it would store and the cells
// it would contour. The contour's cells follow the surface: a closed surface
// crosses about one voxel edge per square cell of its area seen along each
// axis, and the dual contour makes one vertex per crossed cell and one quad
// per crossed edge, so the cells are about the seen area over the square
// cell; a relief adds to that area, by the share measured on textured parts.
#include "relief/displacement/SolidReliefEstimate.h"

#include <algorithm>
#include <cmath>

#include "relief/displacement/SparseGridBuild.h"

namespace ridgeforge::mesh {
namespace {

// Seen area over the square cell gives the cells of the bare part; a relief
// of a cell or more folds the surface and adds about this share.
constexpr double kReliefArea = 1.5;

// Bytes per contoured cell while the field is still held: the cell records,
// their vertex and quad offsets, the vertex with its mass point and normal,
// about one quad's six indices, and the sorted edge keys of the fold test.
constexpr double kContourCellBytes = 32.0 + 16.0 + 24.0 + 12.0 + 12.0 + 1.0 + 24.0 + 96.0;

// Bytes per stored voxel the contour adds: its table from voxel to cell.
constexpr double kContourVoxelBytes = 4.0;

struct SeenArea {
    double axes = 0.0;  // the three axis projections, summed
    double xy = 0.0;    // seen along z alone: the columns' crossings
};

SeenArea MeasureSeenArea(const TriangleMesh& part) {
    SeenArea seen;
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const Vec3d a = ToDouble(part.vertices[part.indices[t]].position);
        const Vec3d n =
            Cross(ToDouble(part.vertices[part.indices[t + 1]].position) - a,
                  ToDouble(part.vertices[part.indices[t + 2]].position) - a);
        seen.axes += 0.5 * (std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z));
        seen.xy += 0.5 * std::fabs(n.z);
    }
    return seen;
}

}  // namespace

SolidReliefEstimate EstimateSolidRelief(const TriangleMesh& part, const AabbTree* tree, double cell,
                                        double largestHeight, float cutPlaneZ, std::int32_t mode) {
    SolidReliefEstimate estimate;
    estimate.cell = cell;
    estimate.limitBytes = sparse::StoredBrickLimit();
    if (!IsValidMesh(part) || part.indices.empty() || !(cell > 0.0)) return estimate;
    const double height = std::fabs(largestHeight);
    SparseDistanceGrid grid;
    if (!sparse::PlaceGrid(part, height, cutPlaneZ, cell, ~std::uint64_t{0}, grid, estimate.latticeBytes)) {
        estimate.peakBytes = estimate.latticeBytes;
        return estimate;
    }
    estimate.fieldSize[0] = grid.nx;
    estimate.fieldSize[1] = grid.ny;
    estimate.fieldSize[2] = grid.nz;
    const double band = height + 2.0 * cell;
    if (tree != nullptr) {
        estimate.chosenBricks = sparse::ChooseBricks(part, *tree, grid, band, &estimate.candidateBricks);
        estimate.bricks = estimate.chosenBricks.size();
    } else {
        estimate.bricks = estimate.candidateBricks = sparse::CandidateBrickCount(part, grid, band);
    }
    estimate.fieldBytes = sparse::StoredBrickBytes(estimate.bricks, mode);
    estimate.fits = sparse::StoredBricksFit(estimate.bricks, mode);

    const SeenArea seen = MeasureSeenArea(part);
    const double square = cell * cell;
    const double crossings = seen.xy / square;
    estimate.cells = static_cast<std::uint64_t>(kReliefArea * seen.axes / square);
    const double voxels = 512.0 * static_cast<double>(estimate.bricks);
    const double held = estimate.latticeBytes + 4.0 * crossings;
    const double build = held + estimate.fieldBytes + 36.0 * static_cast<double>(part.TriangleCount());
    const double contour = held + static_cast<double>(estimate.bricks) * sparse::kBrickBytes +
                           kContourVoxelBytes * voxels + kContourCellBytes * static_cast<double>(estimate.cells);
    estimate.peakBytes = std::max(build, contour);
    return estimate;
}

bool BoundSolidRelief(const TriangleMesh& part, double cell, double largestHeight, float cutPlaneZ, std::int32_t mode,
                      SolidReliefEstimate& bound) {
    bound = {};
    bound.cell = cell;
    bound.limitBytes = sparse::StoredBrickLimit();
    if (!IsValidMesh(part) || part.indices.empty() || !(cell > 0.0)) return false;
    SparseDistanceGrid grid;
    if (!sparse::PlaceGrid(part, std::fabs(largestHeight), cutPlaneZ, cell, ~std::uint64_t{0}, grid,
                           bound.latticeBytes)) {
        return false;
    }
    bound.fieldSize[0] = grid.nx;
    bound.fieldSize[1] = grid.ny;
    bound.fieldSize[2] = grid.nz;
    // The candidates are slots of this lattice, and the bricks kept are some
    // of them; the stored bytes grow with the bricks.
    bound.bricks =
        static_cast<std::uint64_t>(grid.bx) * static_cast<std::uint64_t>(grid.by) * static_cast<std::uint64_t>(grid.bz);
    bound.fieldBytes = sparse::StoredBrickBytes(bound.bricks, mode);
    bound.fits = sparse::StoredBricksFit(bound.bricks, mode);
    return true;
}

}  // namespace ridgeforge::mesh
