// The triangles of a tree that may lie within a reach of a triangle, found
// by a walk that goes down only into boxes that may lie that near the
// triangle itself: a ball about its middle as wide as the triangle would
// hold, for a long triangle, nearly every other triangle of the part.
//
// Needs: the tree built from the mesh (and its value ranges, to pass over
// subtrees whose values are all excluded). Gives: each triangle listed in a
// leaf that may lie within the reach (some farther ones too; one listed in
// several leaves, as a cut sliver is, comes once for each), leaves nearer
// the triangle's middle first, and how many were given. Boxes for which
// `passOver` says true are passed over with all below them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "mesh/AabbTree.h"
#include "mesh/TriangleMesh.h"
#include "mesh/Vec3.h"

namespace ridgeforge::mesh {

struct NearReach {
    // Read at every box, so that the visit may shrink it as it goes.
    const double* reach;
    // Added to it for the rounding of the tree's float boxes.
    double slack = 0.0;
};

std::uint64_t ForEachTriangleNear(const AabbTree& tree, const TriangleMesh& mesh,
                                  const std::array<Vec3d, 3>& corners, NearReach near,
                                  const std::uint32_t* excluded, std::size_t excludedCount,
                                  const std::function<void(std::uint32_t)>& visit,
                                  const std::function<bool(std::uint32_t node)>& passOver = {});

}  // namespace ridgeforge::mesh
