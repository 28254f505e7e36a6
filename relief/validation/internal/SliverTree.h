// A tree of boxes turned along the triangles they hold, for the long thin
// triangles of a self-intersection search. A grid, or a tree of boxes along
// the axes, puts a sliver lying across the axes in a box nearly as deep as it
// is long, and every such box overlaps hundreds of others that come nowhere
// near (rods strung between two circles like string art); a box turned along
// the sliver is as thin as it is. Boxes are compared by the separating axis
// test on their 15 axes, after Gottschalk, Lin and Manocha, "OBBTree: a
// hierarchical structure for rapid interference detection" (SIGGRAPH 1996).
//
// Needs: the search's records, and the triangles to hold. Gives, for a
// triangle's own turned box, every held triangle whose turned box it may
// meet (never fewer: boxes are widened far beyond the rounding), and the
// boxes tested on the way.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mesh/Vec3.h"
#include "relief/validation/TriangleCrossing.h"

namespace ridgeforge::mesh {

// A box in a frame of three square unit axes: low and high along each.
struct TurnedBox {
    Vec3d axes[3];
    Vec3d low, high;
};

// Longer than this many times its height on the longest edge.
inline constexpr double kSliverAspect = 16.0;

// Whether a triangle is a sliver: finite, and long beside its height.
bool IsSliver(const TriangleRecord& triangle);

// A triangle's box along its longest edge and its normal.
TurnedBox TriangleTurnedBox(const TriangleRecord& triangle);

// The box of several triangles along the main direction of their longest
// edges, its second axis along their mean normal: as thin as a ribbon or a
// fan of slivers lying side by side.
TurnedBox TrianglesTurnedBox(std::span<const TriangleRecord> records, std::span<const std::uint32_t> triangles);

class SliverTree {
public:
    void Build(std::span<const TriangleRecord> records, std::vector<std::uint32_t> triangles);
    bool Empty() const { return nodes_.empty(); }
    // Adds to `found` the held triangles whose boxes may meet `box`; returns
    // the boxes tested.
    std::uint64_t Query(const TurnedBox& box, std::vector<std::uint32_t>& found) const;

private:
    struct Node {
        TurnedBox box;
        Vec3d centre, half;  // of the box, and the size its slack follows
        double size = 0.0;
        std::uint32_t first = 0, count = 0;  // held triangles, in a leaf
        std::uint32_t left = 0, right = 0;   // children, in an inner node
    };
    std::uint32_t BuildNode(std::uint32_t first, std::uint32_t count);

    std::span<const TriangleRecord> records_;
    std::vector<std::uint32_t> triangles_;
    std::vector<Node> nodes_;
};

}  // namespace ridgeforge::mesh
