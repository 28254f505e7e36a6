// The tree is built top down: each node's frame runs along the main
// direction of its triangles' longest edges, with the second axis along
// their mean normal (each turned to face the first's way), so that a ribbon
// of neighbouring slivers sits in a box as thin as the ribbon. A node splits
// at the median of its triangles' centres along its box's longest side.
#include "relief/validation/internal/SliverTree.h"

#include <algorithm>
#include <array>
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

// A box as the test below reads it: its centre and half sides, and the
// size its slack follows.
struct PlacedBox {
    const Vec3d* axes;
    Vec3d centre, half;
    double size;
};

PlacedBox Place(const TurnedBox& b) {
    PlacedBox p{b.axes, Centre(b), (b.high - b.low) * 0.5, 0.0};
    p.size = std::max({Length(p.centre), p.half.x, p.half.y, p.half.z});
    return p;
}

// Whether the boxes may meet: no axis among the 15 separates them by more
// than a slack far above the rounding of these sums. The frames are square
// and unit, so an axis across one axis of each, a x b, is read from the
// cosines between the frames' axes (after Gottschalk, Lin and Manocha,
// "OBBTree", 1996) and is no longer than 1: twice the slack covers the
// slack times 1 plus its length.
bool TurnedBoxesMeet(const PlacedBox& a, const PlacedBox& b) {
    const Vec3d between = b.centre - a.centre;
    const double slack = 2e-9 * std::max(a.size, b.size);
    double r[3][3], absR[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = Dot(between, a.axes[i]);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const double reach = a.half[i] + b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
        if (std::fabs(t[i]) > reach + slack) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const double reach = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j] + b.half[j];
        if (std::fabs(Dot(between, b.axes[j])) > reach + slack) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // Nearly parallel axes give no direction of their own; the face
            // axes above cover them.
            if (!(1.0 - r[i][j] * r[i][j] > 1e-12)) continue;
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const double along = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const double reach = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j] + b.half[j1] * absR[i][j2] +
                                 b.half[j2] * absR[i][j1];
            if (std::fabs(along) > reach + slack) return false;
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

TurnedBox TrianglesTurnedBox(std::span<const TriangleRecord> records, std::span<const std::uint32_t> triangles) {
    MainDirection main;
    Vec3d normals{}, firstNormal{};
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const TriangleRecord& r = records[triangles[i]];
        main.AddLongestEdge(r.corners);
        const Vec3d n = Unit(Normal(r));
        if (i == 0) firstNormal = n;
        normals += Dot(n, firstNormal) < 0.0 ? -n : n;
    }
    Vec3d mainAxes[3];
    main.Frame(mainAxes);
    TurnedBox box;
    FrameAlong(mainAxes[0], Unit(normals), box.axes);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        Vec3d low, high;
        FrameBox(records[triangles[i]].corners, box.axes, low, high);
        Widen(box, low, high, i == 0);
    }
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
    const TurnedBox box = TrianglesTurnedBox(records_, std::span(triangles_).subspan(first, count));
    nodes_[at].box = box;
    const PlacedBox placed = Place(box);
    nodes_[at].centre = placed.centre;
    nodes_[at].half = placed.half;
    nodes_[at].size = placed.size;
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
    const PlacedBox asked = Place(box);
    // The tree splits at medians, so a walk holds no more than its depth
    // and one: 33 for 2^32 triangles.
    std::array<std::uint32_t, 64> stack;
    std::size_t size = 0;
    stack[size++] = 0;
    while (size > 0) {
        const Node& node = nodes_[stack[--size]];
        ++tested;
        if (!TurnedBoxesMeet({node.box.axes, node.centre, node.half, node.size}, asked)) continue;
        if (node.count > 0) {
            found.insert(found.end(), triangles_.begin() + node.first, triangles_.begin() + node.first + node.count);
        } else {
            stack[size++] = node.left;
            stack[size++] = node.right;
        }
    }
    return tested;
}

}  // namespace ridgeforge::mesh
