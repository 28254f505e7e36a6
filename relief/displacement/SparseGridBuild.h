// The passes of SparseDistanceGrid::Build that have files of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/AabbTree.h"
#include "relief/displacement/SparseDistanceGrid.h"

namespace ridgeforge::mesh::sparse {

// Nearest-triangle key of a voxel: the float distance's bits high, the
// triangle low; all bits set for none.
inline constexpr std::uint64_t kNoSeed = ~std::uint64_t{0};

// Bytes a stored brick costs (512 floats and 512 flag bytes).
inline constexpr double kBrickBytes = 2560.0;

// Steps 1 to 3: band (largest height + 2 cells), size and placement of the
// lattice, nothing allocated. False, with the grid untouched, when the size
// estimate is not finite or over the limit, or the voxels over voxelLimit.
bool PlaceGrid(const TriangleMesh& part, double largestHeight, float cutPlaneZ, double cellSize,
               std::uint64_t voxelLimit, SparseDistanceGrid& grid, double& estimatedBytes);

// Steps 5 and 6: the bricks to store, in slot order, on a placed grid.
std::vector<std::int64_t> ChooseBricks(const TriangleMesh& part, const AabbTree& tree, const SparseDistanceGrid& grid,
                                       double band, std::uint64_t* candidateCount);

// What the build's memory gate weighs for this many stored bricks: the
// bricks and, in mode 1, the nearest-triangle keys of their voxels with the
// keys a round lowers.
double StoredBrickBytes(std::uint64_t bricks, std::int32_t mode);
bool StoredBricksFit(std::uint64_t bricks, std::int32_t mode);
// The bytes StoredBricksFit allows: the field limit, or the installed
// memory when that is less.
double StoredBrickLimit();

// The bricks step 5 marks, without the closest-point test of step 6.
std::uint64_t CandidateBrickCount(const TriangleMesh& part, const SparseDistanceGrid& grid, double band);

// Brick coordinates of every stored brick, in brick order.
struct StoredBricks {
    std::vector<std::int64_t> slots;
    void Coordinates(const SparseDistanceGrid& grid, std::size_t brick, std::int64_t at[3]) const {
        const std::int64_t slot = slots[brick];
        at[0] = slot % grid.bx;
        at[1] = slot / grid.bx % grid.by;
        at[2] = slot / (grid.bx * grid.by);
    }
};

Vec3d VoxelPosition(const SparseDistanceGrid& grid, std::int64_t i, std::int64_t j, std::int64_t k);

// A triangle's corners side by side: voxels measure triangles in no order
// the vertex array follows, and one read beats four scattered ones.
struct TriangleCorners {
    Vec3f at[3];
};

std::vector<TriangleCorners> CornerTable(const TriangleMesh& part);

// Nearest triangle per stored voxel by triangle neighbourhoods and propagation.
std::vector<std::uint64_t> FindNearestTriangles(const std::vector<TriangleCorners>& corners,
                                                const SparseDistanceGrid& grid, const StoredBricks& bricks,
                                                SparseDistanceGridStats& stats);

// Fills values and relief flags of every stored brick. seeds is empty
// outside mode 1.
void FillVoxelValues(const TriangleMesh& part, const std::vector<TriangleCorners>& corners, const AabbTree& tree,
                     const std::vector<float>& heights, float cutPlaneZ, SparseDistanceGrid& grid,
                     const StoredBricks& bricks, const std::vector<std::uint64_t>& seeds, bool check,
                     SparseDistanceGridStats& stats);

}  // namespace ridgeforge::mesh::sparse
