// A box lies at least as far from a triangle as their shadows lie apart on
// any line: on the three axes of the boxes together, on the triangle's
// normal, and on its edges crossed with the axes (the directions that tell
// a box and a triangle apart, after Akenine-Moller, "Fast 3D triangle-box
// overlap testing", 2001). The greatest of these gaps is the bound a box is
// passed over by. The walk takes the nearer child to the triangle's middle
// first, as a nearest-point walk does, and keeps within the ball about the
// middle that holds every point within reach, so that it meets in the same
// order a subset of what such a walk would meet.
#include "mesh/shells/NearTriangles.h"

#include <algorithm>
#include <cmath>

namespace ridgeforge::mesh {
namespace {

constexpr std::size_t kStackSize = 128;
constexpr std::size_t kMostAxes = 10;

// The triangle in the frame of the boxes, its box, and its shadows on the
// lines other than the axes.
struct Shadows {
    Vec3d low, high;
    std::array<Vec3d, kMostAxes> axes;
    std::array<double, kMostAxes> from, to;
    std::size_t count = 0;

    void Add(const Vec3d& axis, const std::array<Vec3d, 3>& p) {
        const double length = Length(axis);
        if (!(length > 1e-12 * (1.0 + Length(high - low)))) return;
        const Vec3d unit = axis / length;
        const double a = Dot(unit, p[0]), b = Dot(unit, p[1]), c = Dot(unit, p[2]);
        axes[count] = unit;
        from[count] = std::min({a, b, c});
        to[count] = std::max({a, b, c});
        ++count;
    }
};

Shadows ShadowsOf(const AabbTree& tree, const std::array<Vec3d, 3>& corners) {
    std::array<Vec3d, 3> p;
    for (int k = 0; k < 3; ++k) p[k] = tree.InFrame(corners[k]);
    Shadows s;
    s.low = Min(Min(p[0], p[1]), p[2]);
    s.high = Max(Max(p[0], p[1]), p[2]);
    s.Add(Cross(p[1] - p[0], p[2] - p[0]), p);
    const Vec3d unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        for (const Vec3d& axis : unit) s.Add(Cross(p[(k + 1) % 3] - p[k], axis), p);
    }
    return s;
}

// No nearer than this to the triangle.
double Apart(const Shadows& s, const AabbNode& node) {
    const Vec3d low = ToDouble(node.min), high = ToDouble(node.max);
    double squared = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double gap = std::max({0.0, s.low[axis] - high[axis], low[axis] - s.high[axis]});
        squared += gap * gap;
    }
    double apart = std::sqrt(squared);
    const Vec3d middle = (low + high) * 0.5, half = (high - low) * 0.5;
    for (std::size_t k = 0; k < s.count; ++k) {
        const Vec3d& a = s.axes[k];
        const double at = Dot(a, middle);
        const double spread = std::fabs(a.x) * half.x + std::fabs(a.y) * half.y + std::fabs(a.z) * half.z;
        apart = std::max({apart, s.from[k] - (at + spread), (at - spread) - s.to[k]});
    }
    return apart;
}

float BoxDistanceSquared(const AabbNode& node, const Vec3f& p) {
    const auto gap = [](float lo, float hi, float at) { return std::max(std::max(lo - at, at - hi), 0.0f); };
    const float dx = gap(node.min.x, node.max.x, p.x);
    const float dy = gap(node.min.y, node.max.y, p.y);
    const float dz = gap(node.min.z, node.max.z, p.z);
    return dx * dx + dy * dy + dz * dz;
}

bool AllExcluded(const AabbTree& tree, std::uint32_t node, const std::uint32_t* excluded, std::size_t count) {
    const std::uint32_t lo = tree.nodeValueMin[node], hi = tree.nodeValueMax[node];
    if (std::uint32_t(hi - lo + 1u) > count) return false;
    for (std::uint32_t v = lo;; ++v) {
        if (std::find(excluded, excluded + count, v) == excluded + count) return false;
        if (v == hi) return true;
    }
}

}  // namespace

std::uint64_t ForEachTriangleNear(const AabbTree& tree, const TriangleMesh& mesh,
                                  const std::array<Vec3d, 3>& corners, NearReach near,
                                  const std::uint32_t* excluded, std::size_t excludedCount,
                                  const std::function<void(std::uint32_t)>& visit,
                                  const std::function<bool(std::uint32_t)>& passOver) {
    if (tree.nodes.empty() || mesh.indices.size() != 3 * std::size_t{tree.meshTriangles}) return 0;
    const bool useRanges = excluded != nullptr && excludedCount != 0 && tree.nodeValueMin.size() == tree.nodes.size() &&
                           tree.nodeValueMax.size() == tree.nodes.size();
    const Vec3d middle = (corners[0] + corners[1] + corners[2]) / 3.0;
    double radius = 0.0;
    for (const Vec3d& corner : corners) radius = std::max(radius, Length(corner - middle));
    const Vec3f point = tree.InFrame(ToFloat(middle));
    const Shadows shadows = ShadowsOf(tree, corners);
    std::uint64_t visited = 0;
    std::array<std::uint32_t, kStackSize> stack;
    std::array<float, kStackSize> stackDistance;
    std::size_t size = 0;
    stack[size] = 0;
    stackDistance[size++] = BoxDistanceSquared(tree.nodes[0], point);
    while (size > 0) {
        --size;
        const std::uint32_t index = stack[size];
        const double reach = *near.reach + near.slack;
        const auto ball = double{static_cast<float>(radius + reach)};
        if (double{stackDistance[size]} >= ball * ball) continue;
        if (useRanges && AllExcluded(tree, index, excluded, excludedCount)) continue;
        const AabbNode& node = tree.nodes[index];
        if (Apart(shadows, node) >= reach || (passOver && passOver(index))) continue;
        if (node.triangleCount == 0) {
            if (size + 2 > kStackSize) continue;
            const std::uint32_t first = index + 1;
            const float firstDistance = BoxDistanceSquared(tree.nodes[first], point);
            const float secondDistance = BoxDistanceSquared(tree.nodes[node.secondChild], point);
            // The nearer child goes on top; on a tie the second is visited first.
            const bool secondFarther = secondDistance > firstDistance;
            stack[size] = secondFarther ? node.secondChild : first;
            stackDistance[size++] = secondFarther ? secondDistance : firstDistance;
            stack[size] = secondFarther ? first : node.secondChild;
            stackDistance[size++] = secondFarther ? firstDistance : secondDistance;
            continue;
        }
        for (std::uint32_t i = node.firstTriangle; i < node.firstTriangle + node.triangleCount; ++i) {
            ++visited;
            visit(tree.triangleOrder[i]);
        }
    }
    return visited;
}

}  // namespace ridgeforge::mesh
