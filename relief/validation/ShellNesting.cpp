// Shell nesting by boxes and ray parity. Closed sheets that do not cross one
// another nest, and the box of a sheet inside another lies inside that one's
// box; so the sheets are taken largest box first, and each looks back
// through the larger boxes that hold its own, smallest first, for the first
// sheet that encloses it: its parent, one level up. A sheet encloses another
// when a few points of the other (the middles of its triangles farthest out
// along each axis and of its largest) all lie inside it, told by the parity
// of a ray's crossings with its triangles (a tree over them when there are
// many); a sheet that crosses another has points outside it and is no cavity
// of it. A ray that meets an edge, grazes a plane or starts on the surface
// decides nothing, and another direction is tried. Each sheet looks at no
// more than a fixed number of boxes and candidates, so many bodies side by
// side cost a bounded amount each; one whose parent lies beyond that is
// taken as not enclosed. The look-back is EnclosingSheets, which the chains
// of the self-intersection search share with their own test of inside.
#include "relief/validation/internal/ShellNesting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "mesh/AabbTree.h"
#include "relief/validation/internal/EnclosingSheets.h"

namespace ridgeforge::mesh {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr double kFar = std::numeric_limits<double>::infinity();

// Barycentric share of a hit from a triangle's edge, the cosine between a
// ray and a plane, and the share of the part's size from the start, within
// which a crossing decides nothing.
constexpr double kEdgeShare = 1e-9;
constexpr double kGrazing = 1e-6;
constexpr double kStartShare = 1e-9;
// A sheet of more triangles than this is searched through a tree.
constexpr std::size_t kTreeTriangles = 64;
constexpr std::size_t kPollEvery = 256;

// Three directions far from the axes and from one another.
constexpr Vec3d kDirections[] = {{0.5773502691896258, 0.5773502691896258, 0.5773502691896258},
                                 {-0.26726124191242440, 0.5345224838248488, 0.8017837257372732},
                                 {0.8164965809277261, -0.4082482904638631, 0.4082482904638631}};

struct Corners {
    Vec3d a, b, c;
};

Corners Read(const TriangleMesh& mesh, std::uint32_t t) {
    const std::size_t base = 3 * std::size_t{t};
    return {ToDouble(mesh.vertices[mesh.indices[base]].position),
            ToDouble(mesh.vertices[mesh.indices[base + 1]].position),
            ToDouble(mesh.vertices[mesh.indices[base + 2]].position)};
}

// Moller and Trumbore's test in double, both sides, with the edges widened
// by kEdgeShare so that a ray through an edge is seen (as unclear) rather
// than slipping between two triangles. 0: missed; 1: crossed; 2: unclear.
int Crossing(const Vec3d& origin, const Vec3d& direction, const Corners& k, double start) {
    const Vec3d e1 = k.b - k.a, e2 = k.c - k.a;
    const Vec3d p = Cross(direction, e2);
    const double det = Dot(e1, p);
    const Vec3d s = origin - k.a;
    const Vec3d normal = Cross(e1, e2);
    const double twiceArea = Length(normal);
    if (!std::isfinite(det) || !std::isfinite(twiceArea)) return 2;
    // Along the plane: it can only matter when the start lies in it.
    if (det == 0.0) return std::abs(Dot(s, normal)) <= start * twiceArea ? 2 : 0;
    const Vec3d q = Cross(s, e1);
    const double u = Dot(s, p) / det, v = Dot(direction, q) / det, w = 1.0 - u - v;
    if (u < -kEdgeShare || v < -kEdgeShare || w < -kEdgeShare) return 0;
    const double distance = Dot(e2, q) / det;
    if (distance < -start) return 0;
    const bool grazing = std::abs(det) <= kGrazing * twiceArea;
    if (grazing || distance <= start || std::min({u, v, w}) < kEdgeShare) return 2;
    return 1;
}

// One enclosing sheet: its box, its triangles, and a tree over them when
// they are many (built when first needed).
struct Sheet : SheetBounds {
    std::vector<std::uint32_t> triangles;
    std::unique_ptr<TriangleMesh> own;
    std::unique_ptr<AabbTree> tree;
};

void BuildTree(const TriangleMesh& mesh, Sheet& sheet) {
    sheet.own = std::make_unique<TriangleMesh>();
    for (const std::uint32_t t : sheet.triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            sheet.own->indices.push_back(static_cast<std::uint32_t>(sheet.own->vertices.size()));
            sheet.own->vertices.push_back({mesh.vertices[mesh.indices[3 * std::size_t{t} + k]].position, {}});
        }
    }
    sheet.own->RecomputeBounds();
    sheet.tree = std::make_unique<AabbTree>();
    sheet.tree->Build(*sheet.own, TreeBoxes::kWhole);
}

// Whether the ray enters the node's box (widened by pad) at all.
bool Enters(const AabbNode& node, const Vec3d& origin, const Vec3d& direction, double pad) {
    double low = 0.0, high = kFar;
    for (int axis = 0; axis < 3; ++axis) {
        const double o = origin[axis], d = direction[axis];
        const double lo = static_cast<double>(node.min[axis]) - pad, hi = static_cast<double>(node.max[axis]) + pad;
        double t1 = (lo - o) / d, t2 = (hi - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        low = std::max(low, t1);
        high = std::min(high, t2);
        if (low > high) return false;
    }
    return true;
}

// The crossings of the ray with the sheet; -1 when one is unclear.
long Crossings(const TriangleMesh& mesh, Sheet& sheet, const Vec3d& origin, const Vec3d& direction, double start) {
    long count = 0;
    const auto take = [&count](int crossing) {
        if (crossing == 2) return false;
        count += crossing;
        return true;
    };
    if (sheet.triangles.size() <= kTreeTriangles) {
        for (const std::uint32_t t : sheet.triangles) {
            if (!take(Crossing(origin, direction, Read(mesh, t), start))) return -1;
        }
        return count;
    }
    if (!sheet.tree) BuildTree(mesh, sheet);
    if (sheet.tree->nodes.empty()) return -1;
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        stack.pop_back();
        const AabbNode& node = sheet.tree->nodes[index];
        if (!Enters(node, origin, direction, start)) continue;
        if (node.triangleCount == 0) {
            stack.push_back(index + 1);
            stack.push_back(node.secondChild);
            continue;
        }
        for (std::uint32_t i = node.firstTriangle; i < node.firstTriangle + node.triangleCount; ++i) {
            if (!take(Crossing(origin, direction, Read(*sheet.own, sheet.tree->triangleOrder[i]), start))) return -1;
        }
    }
    return count;
}

// 1 inside, 0 outside, -1 when no direction decides.
int Inside(const TriangleMesh& mesh, Sheet& sheet, const Vec3d& point, double start) {
    for (const Vec3d& direction : kDirections) {
        const long count = Crossings(mesh, sheet, point, direction, start);
        if (count >= 0) return static_cast<int>(count % 2);
    }
    return -1;
}

// The middles of the sheet's triangles farthest out along each axis either
// way, and of its largest.
std::vector<Vec3d> SamplePoints(const TriangleMesh& mesh, const Sheet& sheet) {
    double best[7];
    std::fill(std::begin(best), std::end(best), -kFar);
    Vec3d chosen[7]{};
    for (const std::uint32_t t : sheet.triangles) {
        const Corners k = Read(mesh, t);
        const Vec3d middle = (k.a + k.b + k.c) / 3.0;
        const double measures[7] = {
            middle.x, -middle.x, middle.y, -middle.y, middle.z, -middle.z, Length(Cross(k.b - k.a, k.c - k.a))};
        for (int m = 0; m < 7; ++m) {
            if (measures[m] > best[m]) {
                best[m] = measures[m];
                chosen[m] = middle;
            }
        }
    }
    std::vector<Vec3d> points;
    for (int m = 0; m < 7; ++m) {
        if (best[m] > -kFar && std::find(points.begin(), points.end(), chosen[m]) == points.end())
            points.push_back(chosen[m]);
    }
    return points;
}

// Whether every sample point that can be decided lies inside the sheet, and one can.
bool Encloses(const TriangleMesh& mesh, Sheet& outer, const std::vector<Vec3d>& points, double start) {
    bool decided = false;
    for (const Vec3d& p : points) {
        const int inside = Inside(mesh, outer, p, start);
        if (inside == 0) return false;
        decided = decided || inside == 1;
    }
    return decided;
}

}  // namespace

std::vector<std::uint32_t> NestingDepths(const TriangleMesh& mesh, const std::vector<std::uint32_t>& sheetOfTriangle,
                                         const std::vector<std::uint8_t>& enclosing, CancelContext* cancel) {
    const std::size_t sheetCount = enclosing.size();
    std::vector<std::uint32_t> depth(sheetCount, 0);
    if (std::count(enclosing.begin(), enclosing.end(), std::uint8_t{1}) < 2) return depth;

    std::vector<Sheet> sheets(sheetCount);
    Vec3d low{kFar, kFar, kFar}, high{-kFar, -kFar, -kFar};
    for (std::uint32_t t = 0; t < sheetOfTriangle.size(); ++t) {
        const std::uint32_t s = sheetOfTriangle[t];
        if (!enclosing[s]) continue;
        Sheet& sheet = sheets[s];
        sheet.triangles.push_back(t);
        const Corners k = Read(mesh, t);
        for (const Vec3d& p : {k.a, k.b, k.c}) {
            sheet.low = Min(sheet.low, p);
            sheet.high = Max(sheet.high, p);
        }
        low = Min(low, sheet.low);
        high = Max(high, sheet.high);
    }
    const double start = kStartShare * Length(high - low);
    if (!std::isfinite(start)) return depth;

    std::vector<std::uint32_t> enclosingSheets;
    for (std::uint32_t s = 0; s < sheetCount; ++s) {
        if (enclosing[s]) enclosingSheets.push_back(s);
    }
    std::vector<SheetBounds> boxes(sheets.begin(), sheets.end());
    // Each sheet's points are read once, when it is first tested.
    std::uint32_t pointsOf = kNone;
    std::vector<Vec3d> points;
    const auto encloses = [&](std::uint32_t outer, std::uint32_t inner) {
        if (pointsOf != inner) {
            points = SamplePoints(mesh, sheets[inner]);
            pointsOf = inner;
        }
        return Encloses(mesh, sheets[outer], points, start);
    };
    const auto goOn = [cancel](std::size_t i) {
        if (i % kPollEvery == 0) ThrowIfStopped(cancel);
        return true;
    };
    // Containers come before what they hold, so their depth is known.
    const Containers found = FindContainers(boxes, enclosingSheets, encloses, goOn);
    for (const std::uint32_t inner : found.order) {
        if (found.containerOf[inner] != kNoContainer) depth[inner] = depth[found.containerOf[inner]] + 1;
    }
    return depth;
}

}  // namespace ridgeforge::mesh
