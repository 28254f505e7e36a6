// The cells of a sparse cubic grid that each triangle of a mesh passes
// through, for nearest-point queries of a short reach where a tree of boxes
// fails: on rods crossing at all angles every box of a long side, or of a
// piece of it, holds much empty space, and a point beside the part falls
// into the boxes of thousands of sides that lie nowhere near it.
//
// Needs: a valid mesh of finite corners (the one every query is given), the
// cell side, and the most (cell, triangle) entries it may hold. Gives: the
// nearest point strictly closer than a limit of at most the side, as
// AabbTree::ClosestPoint works it out, the lowest triangle number among
// equally near ones, and the work done: cells looked up in nodesVisited,
// entries read in trianglesMeasured.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

class SurfaceCells {
public:
    // False, leaving it empty, when the mesh would take more entries than
    // `mostEntries`, more cells along an axis than a key holds, or has a
    // corner that is not a finite number.
    bool Build(const TriangleMesh& mesh, float side, std::uint64_t mostEntries);

    // The largest limit a query may be given.
    float Reach() const { return static_cast<float>(side_); }
    bool Empty() const { return keys_.empty(); }
    std::uint64_t Entries() const { return triangles_.size(); }

    // maxDistance must not exceed Reach(); a triangle for which skip returns
    // true is passed over. Safe to call from several threads at once.
    ClosestHit ClosestPoint(const TriangleMesh& mesh, const Vec3f& point, const TriangleSkipPredicate& skip,
                            float maxDistance) const;

private:
    std::int64_t CellOf(double x, int axis) const;
    std::int64_t Find(std::uint64_t key) const;

    double origin_[3] = {0.0, 0.0, 0.0};
    double side_ = 0.0;
    std::int64_t cells_[3] = {0, 0, 0};
    std::vector<std::uint64_t> keys_;       // the cells holding any triangle, ascending
    std::vector<std::uint32_t> first_;      // per key, where its triangles start; one more at the end
    std::vector<std::uint32_t> triangles_;  // ascending within each cell
    std::vector<std::uint32_t> slots_;      // open addressing over keys_: its index + 1, 0 for none
    std::uint64_t slotMask_ = 0;
};

}  // namespace ridgeforge::mesh
