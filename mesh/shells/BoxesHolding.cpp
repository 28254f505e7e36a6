// Boxes holding boxes through a bounding-volume tree over the boxes, split
// at the median of their middles along the widest side, as the triangle tree
// is. A box held by another lies within every node on the way to that one,
// so the search goes down only into nodes whose bounds hold it.
#include "mesh/shells/BoxesHolding.h"

#include <algorithm>
#include <numeric>

namespace ridgeforge::mesh {
namespace {

// Finds, for each box, the other boxes that hold it, through a tree built once over the non-empty
// boxes. The constructor keeps the numbers of the non-empty boxes in order_, and Build lays out
// nodes depth first, each inner node followed at once by its first child, with each leaf owning a
// run of order_. AnyHolding walks down only nodes whose bounds hold the asked box, and
// BoxesHolding gathers every holder with a take that never ends the walk. The tree keeps a
// reference to the boxes, so they must outlive it.
constexpr std::uint32_t kLeafBoxes = 4;

// A NaN bound fails these comparisons too, so such a box counts as empty.
bool Empty(const SheetBounds& b) { return !(b.low.x <= b.high.x && b.low.y <= b.high.y && b.low.z <= b.high.z); }

}  // namespace

BoxesHoldingTree::BoxesHoldingTree(const std::vector<SheetBounds>& boxes) : boxes_(boxes) {
    for (std::uint32_t b = 0; b < boxes.size(); ++b) {
        if (!Empty(boxes[b])) order_.push_back(b);
    }
    // With fewer than two boxes none can hold another, so no nodes are built and AnyHolding
    // returns false at once.
    if (order_.size() < 2) return;
    // A binary tree over n boxes has fewer than 2n nodes.
    nodes_.reserve(2 * order_.size());
    Build(0, static_cast<std::uint32_t>(order_.size()));
}

// Returns the node's index; its bounds are the union of all its boxes, so every box below lies
// within them.
std::uint32_t BoxesHoldingTree::Build(std::uint32_t first, std::uint32_t count) {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    SheetBounds bounds;
    for (std::uint32_t i = first; i < first + count; ++i) {
        bounds.Add(boxes_[order_[i]].low);
        bounds.Add(boxes_[order_[i]].high);
    }
    nodes_[index].bounds = bounds;
    if (count <= kLeafBoxes) {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return index;
    }
    const Vec3d size = bounds.high - bounds.low;
    // On equal sides x wins over y, and y over z.
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
    // The sum of the two bounds is twice the middle, which orders the boxes just the same.
    const auto middle = [this, axis](std::uint32_t b) { return boxes_[b].low[axis] + boxes_[b].high[axis]; };
    const std::uint32_t half = count / 2;
    // For count 9, half is 4: the four smallest middles go first, giving children of 4 and 5
    // boxes, both leaves.
    std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
                     [&middle](std::uint32_t a, std::uint32_t b) { return middle(a) < middle(b); });
    // The first child is built straight after its parent, so it sits at index + 1 and its index
    // needs no field.
    Build(first, half);
    const std::uint32_t second = Build(first + half, count - half);
    nodes_[index].second = second;
    return index;
}

bool BoxesHoldingTree::AnyHolding(std::uint32_t inner, const std::function<bool(std::uint32_t)>& take) const {
    if (nodes_.empty() || Empty(boxes_[inner])) return false;
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        const Node& node = nodes_[index];
        stack.pop_back();
        // A node whose bounds do not hold the box cannot hold a box that does, so its whole
        // subtree is skipped.
        if (!BoxHolds(node.bounds, boxes_[inner])) continue;
        if (node.count == 0) {
            stack.push_back(index + 1);
            stack.push_back(node.second);
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            const std::uint32_t outer = order_[i];
            // The box itself is skipped, but an equal box at another index holds it and is listed.
            if (outer != inner && BoxHolds(boxes_[outer], boxes_[inner]) && take(outer)) return true;
        }
    }
    return false;
}

std::vector<std::vector<std::uint32_t>> BoxesHolding(const std::vector<SheetBounds>& boxes) {
    std::vector<std::vector<std::uint32_t>> holding(boxes.size());
    const BoxesHoldingTree tree(boxes);
    for (std::uint32_t inner = 0; inner < boxes.size(); ++inner) {
        tree.AnyHolding(inner, [&](std::uint32_t outer) {
            holding[inner].push_back(outer);
            // Returning false keeps the walk going to every holder.
            return false;
        });
        // The walk meets holders in the tree's order, so they are sorted here.
        std::sort(holding[inner].begin(), holding[inner].end());
    }
    return holding;
}

}  // namespace ridgeforge::mesh
