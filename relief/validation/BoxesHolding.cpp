// Boxes holding boxes through a bounding-volume tree over the boxes, split
// at the median of their middles along the widest side, as the triangle tree
// is. A box held by another lies within every node on the way to that one,
// so the search goes down only into nodes whose bounds hold it.
#include "relief/validation/internal/BoxesHolding.h"

#include <algorithm>
#include <numeric>

namespace ridgeforge::mesh {
namespace {

// Build stops splitting a run of boxes at this many or fewer, so a leaf holds at most four boxes.
constexpr std::uint32_t kLeafBoxes = 4;

// Build emplaces a node and then builds its first half at once, so an inner node's first child is
// always at its own index plus one; only the second child's index is kept.
struct Node {
    SheetBounds bounds;
    std::uint32_t first = 0, count = 0;  // count 0: an inner node, its first child next
    std::uint32_t second = 0;
};

// Inclusive on every side: two equal boxes each hold the other, and each is listed for the other.
bool Holds(const SheetBounds& outer, const SheetBounds& inner) {
    return outer.low.x <= inner.low.x && outer.low.y <= inner.low.y && outer.low.z <= inner.low.z &&
           outer.high.x >= inner.high.x && outer.high.y >= inner.high.y && outer.high.z >= inner.high.z;
}

// True when any low exceeds its high, or a coordinate is NaN, since then every comparison fails;
// such boxes stay out of the tree and get an empty list.
bool Empty(const SheetBounds& b) { return !(b.low.x <= b.high.x && b.low.y <= b.high.y && b.low.z <= b.high.z); }

struct Tree {
    const std::vector<SheetBounds>& boxes;
    std::vector<std::uint32_t> order;
    std::vector<Node> nodes;

    // Permutes order[first, first + count) so each leaf's boxes lie together, and returns the new
    // node's index.
    std::uint32_t Build(std::uint32_t first, std::uint32_t count) {
        const auto index = static_cast<std::uint32_t>(nodes.size());
        nodes.emplace_back();
        SheetBounds bounds;
        for (std::uint32_t i = first; i < first + count; ++i) {
            bounds.Add(boxes[order[i]].low);
            bounds.Add(boxes[order[i]].high);
        }
        nodes[index].bounds = bounds;
        if (count <= kLeafBoxes) {
            nodes[index].first = first;
            nodes[index].count = count;
            return index;
        }
        const Vec3d size = bounds.high - bounds.low;
        // The widest side, with ties going to x and then y.
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        // Low plus high is twice the centre, which orders boxes just as well.
        const auto middle = [this, axis](std::uint32_t b) { return boxes[b].low[axis] + boxes[b].high[axis]; };
        const std::uint32_t half = count / 2;
        // Example: count 9 splits into halves of 4 and 5, the lower middles on the left.
        std::nth_element(order.begin() + first, order.begin() + first + half, order.begin() + first + count,
                         [&middle](std::uint32_t a, std::uint32_t b) { return middle(a) < middle(b); });
        Build(first, half);
        const std::uint32_t second = Build(first + half, count - half);
        nodes[index].second = second;
        return index;
    }
};

}  // namespace

std::vector<std::vector<std::uint32_t>> BoxesHolding(const std::vector<SheetBounds>& boxes) {
    std::vector<std::vector<std::uint32_t>> holding(boxes.size());
    Tree tree{boxes, {}, {}};
    for (std::uint32_t b = 0; b < boxes.size(); ++b) {
        if (!Empty(boxes[b])) tree.order.push_back(b);
    }
    // With fewer than two boxes, none has another to lie within.
    if (tree.order.size() < 2) return holding;
    tree.nodes.reserve(2 * tree.order.size());
    tree.Build(0, static_cast<std::uint32_t>(tree.order.size()));
    std::vector<std::uint32_t> stack;
    for (const std::uint32_t inner : tree.order) {
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Node& node = tree.nodes[stack.back()];
            const std::uint32_t index = stack.back();
            stack.pop_back();
            // Any box holding inner lies within this node's bounds, so a node that does not hold
            // inner has no holder below it.
            if (!Holds(node.bounds, boxes[inner])) continue;
            if (node.count == 0) {
                stack.push_back(index + 1);
                stack.push_back(node.second);
                continue;
            }
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                const std::uint32_t outer = tree.order[i];
                // A box is never listed as holding itself.
                if (outer != inner && Holds(boxes[outer], boxes[inner])) holding[inner].push_back(outer);
            }
        }
        // The walk visits leaves in stack order, so each list is sorted by box index.
        std::sort(holding[inner].begin(), holding[inner].end());
    }
    return holding;
}

}  // namespace ridgeforge::mesh
