// A leaf's bound is taken from its triangles; a parent's from its children's
// alone, so the whole tree costs a pass over the triangles and one over the
// nodes. A child's corners lie within its slab along its own normal and
// within its radius of its middle: along the parent's normal, at an angle
// theta to the child's, they spread by the slab turned through theta and by
// sin theta times the radius across it. A triangle's normal strays from the
// parent's by at most the child's normal's stray plus the child's own.
#include "mesh/shells/PatchBounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ridgeforge::mesh {
namespace {

Vec3d CornerInFrame(const TriangleMesh& mesh, const AabbTree& tree, std::uint32_t t, int k) {
    return tree.InFrame(ToDouble(mesh.vertices[mesh.indices[3 * std::size_t{t} + k]].position));
}

Vec3d UnitOr(const Vec3d& v, const Vec3d& otherwise) {
    const double length = Length(v);
    return length > 0.0 ? v / length : otherwise;
}

PatchBound BoundLeaf(const TriangleMesh& mesh, const AabbTree& tree, const AabbNode& node, Vec3d& area) {
    PatchBound b;
    b.middle = (ToDouble(node.min) + ToDouble(node.max)) * 0.5;
    area = {};
    const std::uint32_t end = node.firstTriangle + node.triangleCount;
    for (std::uint32_t i = node.firstTriangle; i < end; ++i) {
        const std::uint32_t t = tree.triangleOrder[i];
        const Vec3d a = CornerInFrame(mesh, tree, t, 0);
        area += Cross(CornerInFrame(mesh, tree, t, 1) - a, CornerInFrame(mesh, tree, t, 2) - a);
    }
    b.normal = UnitOr(area, {1.0, 0.0, 0.0});
    b.stray = 0.0;
    b.cornerLow = b.planeLow = std::numeric_limits<double>::infinity();
    b.cornerHigh = b.planeHigh = -std::numeric_limits<double>::infinity();
    for (std::uint32_t i = node.firstTriangle; i < end; ++i) {
        const std::uint32_t t = tree.triangleOrder[i];
        const Vec3d p[3] = {CornerInFrame(mesh, tree, t, 0), CornerInFrame(mesh, tree, t, 1),
                            CornerInFrame(mesh, tree, t, 2)};
        const Vec3d own = UnitOr(Cross(p[1] - p[0], p[2] - p[0]), {});
        b.stray = std::max(b.stray, Length(own - b.normal));
        const double plane = Dot(own, p[0] - b.middle);
        b.planeLow = std::min(b.planeLow, plane);
        b.planeHigh = std::max(b.planeHigh, plane);
        for (const Vec3d& corner : p) {
            b.radius = std::max(b.radius, Length(corner - b.middle));
            const double along = Dot(b.normal, corner - b.middle);
            b.cornerLow = std::min(b.cornerLow, along);
            b.cornerHigh = std::max(b.cornerHigh, along);
        }
    }
    return b;
}

PatchBound BoundParent(const AabbNode& node, const PatchBound& first, const PatchBound& second, const Vec3d& area) {
    PatchBound b;
    b.middle = (ToDouble(node.min) + ToDouble(node.max)) * 0.5;
    b.normal = UnitOr(area, first.normal);
    b.stray = 0.0;
    b.cornerLow = b.planeLow = std::numeric_limits<double>::infinity();
    b.cornerHigh = b.planeHigh = -std::numeric_limits<double>::infinity();
    for (const PatchBound* child : {&first, &second}) {
        const Vec3d shift = child->middle - b.middle;
        const double away = Length(shift);
        b.stray = std::max(b.stray, Length(child->normal - b.normal) + child->stray);
        b.radius = std::max(b.radius, away + child->radius);
        const double turned = Dot(b.normal, child->normal);
        const double across = Length(b.normal - child->normal * turned) * child->radius;
        const auto [low, high] = std::minmax({turned * child->cornerLow, turned * child->cornerHigh});
        const double along = Dot(b.normal, shift);
        b.cornerLow = std::min(b.cornerLow, low - across + along);
        b.cornerHigh = std::max(b.cornerHigh, high + across + along);
        const double plane = Dot(child->normal, shift), planeSpread = child->stray * away;
        b.planeLow = std::min(b.planeLow, child->planeLow + plane - planeSpread);
        b.planeHigh = std::max(b.planeHigh, child->planeHigh + plane + planeSpread);
    }
    return b;
}

}  // namespace

std::vector<PatchBound> BoundPatches(const TriangleMesh& mesh, const AabbTree& tree) {
    std::vector<PatchBound> bounds(tree.nodes.size());
    std::vector<Vec3d> area(tree.nodes.size());
    // Children follow their parents.
    for (std::size_t k = tree.nodes.size(); k-- > 0;) {
        const AabbNode& node = tree.nodes[k];
        if (node.triangleCount != 0) {
            bounds[k] = BoundLeaf(mesh, tree, node, area[k]);
            continue;
        }
        area[k] = area[k + 1] + area[node.secondChild];
        bounds[k] = BoundParent(node, bounds[k + 1], bounds[node.secondChild], area[k]);
    }
    return bounds;
}

}  // namespace ridgeforge::mesh
