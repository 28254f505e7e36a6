// Shells are the pieces joined through edges (the connectivity's edge table);
// a piece is closed when each of its edge keys occurs exactly twice. Its
// enclosed volume follows from the divergence theorem over its triangles, with
// corners taken relative to the box's centre in double so that a part far from
// the origin counts as it does near it. The sign says which way it faces: a
// cavity's wall faces inwards and encloses a negative volume, but so does a
// body wound inside out. A shell wound inwards is a cavity only inside
// another: one of its corners lies inside a closed shell whose box holds its
// own, told by the parity of a ray's crossings with that shell's triangles
// alone. The shells whose boxes hold its own are tried one at a time, each
// with one ray (more where one is unclear), up to the first that holds it,
// as the shell nesting does: in shells nested many deep, the first tried
// holds it, and a ray through all the shells round it would cross them all.
#include "mesh/shells/ShellCount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/shells/BoxesHolding.h"
#include "mesh/Connectivity.h"
#include "mesh/SortUnique.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

// Three directions far from the axes and from one another.
constexpr Vec3d kDirections[] = {{0.5773502691896258, 0.5773502691896258, 0.5773502691896258},
                                 {-0.26726124191242440, 0.5345224838248488, 0.8017837257372732},
                                 {0.8164965809277261, -0.4082482904638631, 0.4082482904638631}};
// A shell of up to this many triangles is tested whole; larger ones through
// a tree once rays against them whole would have tested more than this many
// times the part's triangles.
constexpr std::uint32_t kPlainTriangles = 64;
constexpr std::uint64_t kPlainRayShare = 4;
// Barycentric share from an edge, and cosine between ray and plane, within
// which a crossing is unclear and another direction is tried.
constexpr double kEdgeShare = 1e-9;
constexpr double kGrazing = 1e-6;

// 0: missed, 1: crossed, 2: unclear (through an edge, along the plane, or
// starting on the triangle).
int Crossing(const Vec3d& origin, const Vec3d& direction, const Vec3d& a, const Vec3d& b, const Vec3d& c,
             double start) {
    const Vec3d e1 = b - a, e2 = c - a;
    const Vec3d p = Cross(direction, e2);
    const double det = Dot(e1, p);
    const double twiceArea = Length(Cross(e1, e2));
    if (!(std::abs(det) > kGrazing * twiceArea)) {
        return std::abs(Dot(origin - a, Cross(e1, e2))) <= start * twiceArea ? 2 : 0;
    }
    const Vec3d s = origin - a;
    const Vec3d q = Cross(s, e1);
    const double u = Dot(s, p) / det, v = Dot(direction, q) / det, w = 1.0 - u - v;
    if (u < -kEdgeShare || v < -kEdgeShare || w < -kEdgeShare) return 0;
    const double distance = Dot(e2, q) / det;
    if (distance < -start) return 0;
    if (distance <= start || std::min({u, v, w}) < kEdgeShare) return 2;
    return 1;
}

// The closed shells that may hold a shell wound inwards, moved about the
// middle of the part's box so that a far part's floats are fine, and a tree
// over their triangles.
struct Holders {
    TriangleMesh mesh;
    std::vector<std::uint32_t> shellOf;  // per triangle of `mesh`
    // Per shell, its triangles in `mesh`: from first[shell] to first[shell + 1].
    std::vector<std::uint32_t> first;
    // Over the closed shells' triangles, each node with the range of shells
    // below it.
    // Built once rays against whole shells would have tested more than
    // `plainWork` triangles.
    AabbTree tree;
    std::uint64_t plainWork = 0;
    ShellCountWork work;
    double start = 0.0;  // a share of the part's size
    // The directions rays are cast in: across the holders' longest extent,
    // since a ray along a rod runs beside every triangle of its length.
    std::array<Vec3d, 3> directions{kDirections[0], kDirections[1], kDirections[2]};
};

// The axis along which the holders' triangle centres spread most (by a
// few steps of the power method on their covariance), and the directions
// turned across it.
void TurnDirections(Holders& h) {
    const std::size_t n = h.shellOf.size();
    const auto centre = [&h](std::size_t t) {
        Vec3d sum{};
        for (std::size_t k = 0; k < 3; ++k) sum = sum + ToDouble(h.mesh.vertices[h.mesh.indices[3 * t + k]].position);
        return sum * (1.0 / 3.0);
    };
    Vec3d mean{};
    for (std::size_t t = 0; t < n; ++t) mean = mean + centre(t);
    mean = mean * (1.0 / static_cast<double>(n));
    double c[3][3] = {};
    for (std::size_t t = 0; t < n; ++t) {
        const Vec3d d = centre(t) - mean;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) c[i][j] += d[i] * d[j];
        }
    }
    Vec3d axis = kDirections[0];
    for (int step = 0; step < 32; ++step) {
        const Vec3d next{c[0][0] * axis.x + c[0][1] * axis.y + c[0][2] * axis.z,
                         c[1][0] * axis.x + c[1][1] * axis.y + c[1][2] * axis.z,
                         c[2][0] * axis.x + c[2][1] * axis.y + c[2][2] * axis.z};
        const double length = Length(next);
        if (!(length > 0.0) || !std::isfinite(length)) return;
        axis = next * (1.0 / length);
    }
    const Vec3d helpers[] = {kDirections[0], kDirections[1], kDirections[2], {1, 0, 0}, {0, 1, 0}};
    std::size_t made = 0;
    for (const Vec3d& helper : helpers) {
        const Vec3d across = Cross(axis, helper);
        const double length = Length(across);
        if (made < 3 && length > 0.3) h.directions[made++] = across * (1.0 / length);
    }
}

// Whether the ray's box, widened by `pad`, meets the node's.
bool Enters(const AabbNode& node, const Vec3d& origin, const Vec3d& direction, double pad) {
    double low = 0.0, high = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = static_cast<double>(node.min[axis]) - pad, hi = static_cast<double>(node.max[axis]) + pad;
        double t1 = (lo - origin[axis]) / direction[axis], t2 = (hi - origin[axis]) / direction[axis];
        if (t1 > t2) std::swap(t1, t2);
        low = std::max(low, t1);
        high = std::min(high, t2);
        if (low > high) return false;
    }
    return true;
}

// The triangles of shell `shell` a ray from `origin` may cross: all of them
// when they are few.
std::vector<std::uint32_t> AlongRay(const Holders& h, const Vec3d& origin, const Vec3d& direction,
                                    std::uint32_t shell) {
    std::vector<std::uint32_t> found;
    const std::uint32_t begin = h.first[shell], end = h.first[shell + 1];
    if (end - begin <= kPlainTriangles || h.tree.nodes.empty()) {
        for (std::uint32_t t = begin; t < end; ++t) found.push_back(t);
        return found;
    }
    const Vec3f o = h.tree.InFrame(ToFloat(origin)), d = h.tree.InFrame(ToFloat(direction));
    const Vec3d from = ToDouble(o), way = ToDouble(d);
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        stack.pop_back();
        if (h.tree.nodeValueMin[index] > shell || h.tree.nodeValueMax[index] < shell) continue;
        const AabbNode& node = h.tree.nodes[index];
        if (!Enters(node, from, way, 4.0 * h.start)) continue;
        if (node.triangleCount == 0) {
            stack.push_back(index + 1);
            stack.push_back(node.secondChild);
            continue;
        }
        for (std::uint32_t i = node.firstTriangle; i < node.firstTriangle + node.triangleCount; ++i) {
            const std::uint32_t t = h.tree.triangleOrder[i];
            if (h.shellOf[t] == shell) found.push_back(t);
        }
    }
    SortUnique(found);
    return found;
}

// 1 when the point lies inside shell `shell`, 0 when outside, -1 when no
// direction decides.
int Inside(Holders& h, const Vec3d& point, std::uint32_t shell) {
    const std::uint32_t size = h.first[shell + 1] - h.first[shell];
    if (size > kPlainTriangles && h.tree.nodes.empty() && h.work.trianglesTested + size > h.plainWork) {
        h.tree.Build(h.mesh, TreeBoxes::kFitted);
        h.tree.ComputeNodeValueRange(0, h.shellOf);
    }
    for (const Vec3d& direction : h.directions) {
        std::size_t crossed = 0;
        bool unclear = false;
        ++h.work.rays;
        for (const std::uint32_t t : AlongRay(h, point, direction, shell)) {
            ++h.work.trianglesTested;
            const auto corner = [&h, t](std::size_t k) {
                return ToDouble(h.mesh.vertices[h.mesh.indices[3 * std::size_t{t} + k]].position);
            };
            const int crossing = Crossing(point, direction, corner(0), corner(1), corner(2), h.start);
            if (crossing == 2) {
                unclear = true;
                break;
            }
            crossed += crossing == 1 ? 1 : 0;
        }
        if (!unclear) return static_cast<int>(crossed % 2);
    }
    return -1;
}


Vec3d Corner(const TriangleMesh& mesh, std::size_t i, const Vec3d& about) {
    return ToDouble(mesh.vertices[mesh.indices[i]].position) - about;
}

// The closed shells' triangles, shell by shell, moved about the middle of
// the part's box.
Holders GatherClosedShells(const TriangleMesh& mesh, const Components& pieces, const std::vector<bool>& open,
                           const Vec3d& about) {
    Holders h;
    h.first.assign(pieces.Count() + 1, 0);
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const std::uint32_t shell = pieces.ofTriangle[t];
        if (!open[shell]) ++h.first[shell + 1];
    }
    for (std::size_t p = 0; p < pieces.Count(); ++p) h.first[p + 1] += h.first[p];
    h.shellOf.resize(h.first.back());
    h.mesh.indices.resize(3 * std::size_t{h.first.back()});
    std::vector<std::uint32_t> filled(h.first.begin(), h.first.end() - 1);
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const std::uint32_t shell = pieces.ofTriangle[t];
        if (open[shell]) continue;
        const std::uint32_t at = filled[shell]++;
        h.shellOf[at] = shell;
        std::copy_n(mesh.indices.begin() + static_cast<std::ptrdiff_t>(3 * t), 3,
                    h.mesh.indices.begin() + static_cast<std::ptrdiff_t>(3 * std::size_t{at}));
    }
    h.mesh.vertices.resize(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        h.mesh.vertices[v].position = ToFloat(ToDouble(mesh.vertices[v].position) - about);
    }
    return h;
}

std::string ShellsText(const ShellCount& count) {
    std::string text = FormatCountOf(count.closedShells, "closed shell", "closed shells");
    if (count.cavities == 0) return text + " and no cavity";
    if (count.closedShells == 1) return text + ", a cavity";
    return text + ", " + FormatCount(count.cavities) + " of them " + (count.cavities == 1 ? "a cavity" : "cavities");
}

}  // namespace

ShellCount CountShells(const TriangleMesh& mesh, ShellCountWork* work) {
    ShellCount count;
    if (!IsValidMesh(mesh) || mesh.TriangleCount() == 0) return count;
    const std::vector<SortedEdge> edges = BuildSortedEdgeKeys(mesh);
    const Components pieces = FindComponents(mesh, edges);
    std::vector<bool> open(pieces.Count(), false);
    for (std::size_t e = 0; e < edges.size();) {
        std::size_t next = e + 1;
        while (next < edges.size() && edges[next].first == edges[e].first) ++next;
        if (next - e != 2) open[pieces.ofTriangle[edges[e].second]] = true;
        e = next;
    }
    Vec3d low = ToDouble(mesh.vertices[mesh.indices[0]].position);
    Vec3d high = low;
    for (const std::uint32_t index : mesh.indices) {
        const Vec3d p = ToDouble(mesh.vertices[index].position);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const Vec3d about = (low + high) * 0.5;
    std::vector<double> volume(pieces.Count(), 0.0);
    std::vector<SheetBounds> boxes(pieces.Count());
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        volume[pieces.ofTriangle[t]] +=
            Dot(Corner(mesh, 3 * t, about), Cross(Corner(mesh, 3 * t + 1, about), Corner(mesh, 3 * t + 2, about)));
        for (std::size_t k = 0; k < 3; ++k) boxes[pieces.ofTriangle[t]].Add(Corner(mesh, 3 * t + k, about));
    }
    std::vector<std::uint32_t> inward;
    for (std::uint32_t p = 0; p < pieces.Count(); ++p) {
        if (open[p]) {
            boxes[p] = SheetBounds{};  // holds nothing and is held by nothing
            continue;
        }
        ++count.closedShells;
        if (volume[p] < 0.0) inward.push_back(p);
    }
    if (inward.empty() || count.closedShells < 2) return count;
    Holders h = GatherClosedShells(mesh, pieces, open, about);
    h.start = 1e-9 * Length(high - low);
    h.plainWork = kPlainRayShare * mesh.TriangleCount();
    TurnDirections(h);
    const BoxesHoldingTree holding(boxes);
    for (const std::uint32_t p : inward) {
        // A corner on the holder decides nothing; one undecided at each
        // corner of a triangle stays a cavity, as its winding says.
        const std::size_t first = pieces.root[p];  // a triangle of the shell
        const bool held = holding.AnyHolding(p, [&](std::uint32_t q) {
            int inside = -1;
            for (std::size_t k = 0; k < 3 && inside < 0; ++k) {
                inside = Inside(h, ToDouble(h.mesh.vertices[mesh.indices[3 * first + k]].position), q);
            }
            return inside != 0;
        });
        if (held) ++count.cavities;
    }
    if (work) *work = h.work;
    return count;
}

bool ShellsLost(const ShellCount& part, const ShellCount& result, std::uint64_t piecesJoined) {
    const std::uint64_t joins = piecesJoined > 1 ? piecesJoined - 1 : 0;
    const auto bodies = [](const ShellCount& c) { return c.closedShells - std::min(c.cavities, c.closedShells); };
    return result.cavities < part.cavities || bodies(result) + joins < bodies(part);
}

std::string FormatShellChange(const ShellCount& part, const ShellCount& result) {
    return ShellsText(part) + ", became " + ShellsText(result);
}

}  // namespace ridgeforge::mesh
