// The tree is built top down: each node's frame runs along the main
// direction of its triangles' longest edges, with the second axis along
// their mean normal (each turned to face the first's way), so that a ribbon
// of neighbouring slivers sits in a box as thin as the ribbon. A node splits
// at the median of its triangles' centres along its box's longest side.
#include "relief/validation/internal/SliverTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "relief/validation/internal/MainDirection.h"

namespace ridgeforge::mesh {
namespace {

constexpr std::uint32_t kLeafTriangles = 4;

Vec3d Unit(const Vec3d& v) {
    const double length = Length(v);
    return length > 0.0 ? v * (1.0 / length) : Vec3d{};
}

// A frame whose first axis is `along` and whose second lies nearest `towards`.
void FrameAlong(const Vec3d& along, const Vec3d& towards, Vec3d (&axes)[3]) {
    axes[0] = along;
    Vec3d second = Unit(towards - along * Dot(towards, along));
    if (!(Length(second) > 0.5)) {
        const Vec3d other = std::fabs(along.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
        second = Unit(Cross(along, other));
    }
    axes[1] = second;
    axes[2] = Unit(Cross(along, second));
}

Vec3d Normal(const TriangleRecord& r) {
    const Vec3d a = ToDouble(r.corners[0]);
    return Cross(ToDouble(r.corners[1]) - a, ToDouble(r.corners[2]) - a);
}

Vec3d LongestEdge(const TriangleRecord& r) {
    Vec3d longest{};
    for (int k = 0; k < 3; ++k) {
        const Vec3d e = ToDouble(r.corners[(k + 1) % 3]) - ToDouble(r.corners[k]);
        if (LengthSquared(e) > LengthSquared(longest)) longest = e;
    }
    return longest;
}

void Widen(TurnedBox& box, const Vec3d& low, const Vec3d& high, bool first) {
    for (int axis = 0; axis < 3; ++axis) {
        box.low[axis] = first ? low[axis] : std::min(box.low[axis], low[axis]);
        box.high[axis] = first ? high[axis] : std::max(box.high[axis], high[axis]);
    }
}

Vec3d Centre(const TurnedBox& b) {
    Vec3d c{};
    for (int axis = 0; axis < 3; ++axis) c += b.axes[axis] * (0.5 * (b.low[axis] + b.high[axis]));
    return c;
}

// Whether the boxes may meet: no axis among the 15 separates them by more
// than a slack far above the rounding of these sums.
bool TurnedBoxesMeet(const TurnedBox& a, const TurnedBox& b) {
    const Vec3d between = Centre(b) - Centre(a);
    const Vec3d halfA = (a.high - a.low) * 0.5, halfB = (b.high - b.low) * 0.5;
    const double scale = std::max({Length(Centre(a)), Length(Centre(b)), halfA.x, halfA.y, halfA.z, halfB.x,
                                   halfB.y, halfB.z});
    const double slack = 1e-9 * scale;
    const auto separates = [&](const Vec3d& axis) {
        double reach = 0.0;
        for (int k = 0; k < 3; ++k) {
            reach += halfA[k] * std::fabs(Dot(a.axes[k], axis)) + halfB[k] * std::fabs(Dot(b.axes[k], axis));
        }
        return std::fabs(Dot(between, axis)) > reach + slack * (1.0 + Length(axis));
    };
    for (int k = 0; k < 3; ++k) {
        if (separates(a.axes[k]) || separates(b.axes[k])) return false;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const Vec3d axis = Cross(a.axes[i], b.axes[j]);
            // Nearly parallel axes give no direction of their own; the face
            // axes above cover them.
            if (LengthSquared(axis) > 1e-12 && separates(axis)) return false;
        }
    }
    return true;
}

}  // namespace

bool IsSliver(const TriangleRecord& triangle) {
    if (!IsFinite(triangle.boxMin) || !IsFinite(triangle.boxMax)) return false;
    const double longest = LengthSquared(LongestEdge(triangle));
    const double doubleArea = Length(Normal(triangle));
    return longest > 0.0 && longest > kSliverAspect * doubleArea;
}

TurnedBox TriangleTurnedBox(const TriangleRecord& triangle) {
    TurnedBox box;
    FrameAlong(Unit(LongestEdge(triangle)), Unit(Normal(triangle)), box.axes);
    FrameBox(triangle.corners, box.axes, box.low, box.high);
    return box;
}

void SliverTree::Build(std::span<const TriangleRecord> records, std::vector<std::uint32_t> triangles) {
    records_ = records;
    triangles_ = std::move(triangles);
    nodes_.clear();
    if (triangles_.empty()) return;
    nodes_.reserve(2 * (triangles_.size() / kLeafTriangles + 1));
    BuildNode(0, static_cast<std::uint32_t>(triangles_.size()));
}

std::uint32_t SliverTree::BuildNode(std::uint32_t first, std::uint32_t count) {
    const auto at = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    MainDirection main;
    Vec3d normals{}, firstNormal{};
    for (std::uint32_t i = first; i < first + count; ++i) {
        const TriangleRecord& r = records_[triangles_[i]];
        main.AddLongestEdge(r.corners);
        const Vec3d n = Unit(Normal(r));
        if (i == first) firstNormal = n;
        normals += Dot(n, firstNormal) < 0.0 ? -n : n;
    }
    Vec3d mainAxes[3];
    main.Frame(mainAxes);
    TurnedBox box;
    FrameAlong(mainAxes[0], Unit(normals), box.axes);
    for (std::uint32_t i = first; i < first + count; ++i) {
        Vec3d low, high;
        FrameBox(records_[triangles_[i]].corners, box.axes, low, high);
        Widen(box, low, high, i == first);
    }
    nodes_[at].box = box;
    if (count <= kLeafTriangles) {
        nodes_[at].first = first;
        nodes_[at].count = count;
        return at;
    }
    int longest = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (box.high[axis] - box.low[axis] > box.high[longest] - box.low[longest]) longest = axis;
    }
    const Vec3d axis = box.axes[longest];
    const auto centre = [&](std::uint32_t t) {
        const TriangleRecord& r = records_[t];
        return Dot(ToDouble(r.corners[0]) + ToDouble(r.corners[1]) + ToDouble(r.corners[2]), axis);
    };
    const std::uint32_t half = count / 2;
    std::nth_element(triangles_.begin() + first, triangles_.begin() + first + half, triangles_.begin() + first + count,
                     [&](std::uint32_t a, std::uint32_t b) { return centre(a) < centre(b); });
    const std::uint32_t left = BuildNode(first, half);
    const std::uint32_t right = BuildNode(first + half, count - half);
    nodes_[at].left = left;
    nodes_[at].right = right;
    return at;
}

std::uint64_t SliverTree::Query(const TurnedBox& box, std::vector<std::uint32_t>& found) const {
    if (nodes_.empty()) return 0;
    std::uint64_t tested = 0;
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes_[stack.back()];
        stack.pop_back();
        ++tested;
        if (!TurnedBoxesMeet(node.box, box)) continue;
        if (node.count > 0) {
            found.insert(found.end(), triangles_.begin() + node.first, triangles_.begin() + node.first + node.count);
        } else {
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
    }
    return tested;
}

}  // namespace ridgeforge::mesh
