// The boxes that hold each box of a set: a tree over the boxes, in which a
// node whose bounds do not hold the asked box cannot hold a box that does,
// so boxes side by side are passed over by the handful rather than one by
// one. The shell nesting asks it for the sheets that may enclose a sheet,
// the shell count for those that may hold a cavity, one at a time until one
// does.
//
// Needs: boxes (empty ones, low above high, hold nothing and are held by
// nothing). Gives: per box, the others that hold it (each bound at or beyond
// its own), ascending; or, one box at a time, the others that hold it in the
// tree's order, until one is taken.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "mesh/Vec3.h"

namespace ridgeforge::mesh {

struct SheetBounds {
    Vec3d low{INFINITY, INFINITY, INFINITY};
    Vec3d high{-INFINITY, -INFINITY, -INFINITY};
    void Add(const Vec3d& p) {
        low = Min(low, p);
        high = Max(high, p);
    }
};

// Whether `outer` holds `inner`: each bound at or beyond its own.
inline bool BoxHolds(const SheetBounds& outer, const SheetBounds& inner) {
    return outer.low.x <= inner.low.x && outer.low.y <= inner.low.y && outer.low.z <= inner.low.z &&
           outer.high.x >= inner.high.x && outer.high.y >= inner.high.y && outer.high.z >= inner.high.z;
}

class BoxesHoldingTree {
public:
    explicit BoxesHoldingTree(const std::vector<SheetBounds>& boxes);

    // Calls take(outer) for the boxes holding box `inner` until it returns
    // true; returns whether it did.
    bool AnyHolding(std::uint32_t inner, const std::function<bool(std::uint32_t outer)>& take) const;

private:
    struct Node {
        SheetBounds bounds;
        std::uint32_t first = 0, count = 0;  // count 0: an inner node, its first child next
        std::uint32_t second = 0;
    };
    std::uint32_t Build(std::uint32_t first, std::uint32_t count);

    const std::vector<SheetBounds>& boxes_;
    std::vector<std::uint32_t> order_;
    std::vector<Node> nodes_;
};

std::vector<std::vector<std::uint32_t>> BoxesHolding(const std::vector<SheetBounds>& boxes);

}  // namespace ridgeforge::mesh
