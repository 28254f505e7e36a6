// Shell nesting by boxes and ray parity. A sheet inside another lies
// within that one's box, so the sheets that may enclose a sheet are those
// whose boxes hold its own (BoxesHolding finds them all, however many boxes
// lie side by side). A candidate encloses the sheet when each corner of the
// sheet that a ray decides lies inside it, and one does, told by the parity
// of a ray's crossings with the candidate's triangles: a sheet that crosses
// another has corners on both sides and is enclosed by it nowhere, whichever
// corner is asked first. A candidate of which a quarter or more are
// slivers is searched through boxes turned along its triangles (boxes along
// the axes of long slivers lying across the axes hold nearly the whole part,
// and every ray would enter them all): a ray is tested against the
// triangles whose boxes meet a thin box along it, and rays run across the
// slivers' main direction first. A sheet whose surface meets none of a
// candidate's lies wholly on one side of it, so once one corner is decided
// inside, the others are asked only when some of its triangles' boxes meet
// those of the candidate's tree (a cavity's every corner would otherwise
// cast a ray through the body round it). A ray that meets an edge, grazes a plane or starts on
// the surface decides nothing, and another direction is tried. Candidates are tried smallest box first
// up to the first that encloses: the innermost, one level up. No candidate
// is passed over, so the depth does not depend on how many sheets there are
// or in what order they come.
#include "relief/validation/internal/ShellNesting.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

#include "mesh/AabbTree.h"
#include "mesh/shells/BoxesHolding.h"
#include "mesh/ParallelChunks.h"
#include "mesh/SortUnique.h"
#include "relief/validation/TriangleCrossing.h"
#include "relief/validation/internal/MainDirection.h"
#include "relief/validation/internal/SliverTree.h"

namespace ridgeforge::mesh {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Barycentric share of a hit from a triangle's edge, the cosine between a
// ray and a plane, and the share of the part's size from the start, within
// which a crossing decides nothing.
constexpr double kEdgeShare = 1e-9;
constexpr double kGrazing = 1e-6;
constexpr double kStartShare = 1e-9;
// A sheet of more triangles than this is searched through a tree.
constexpr std::size_t kTreeTriangles = 64;
// A sheet of which at least this share are slivers is searched through
// boxes turned along its triangles, others through boxes along the axes.
constexpr double kSliverShare = 0.25;
constexpr double kFar = std::numeric_limits<double>::infinity();
// Sheets handed to one worker at a time, and corners cast between polls.
constexpr std::size_t kSheetsPerChunk = 64;
constexpr std::size_t kPollEvery = 256;
constexpr std::size_t kCornersPerChunk = 4096;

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

// The work done, added to from every worker.
struct Counters {
    std::atomic<std::uint64_t> rays{0}, triangles{0}, boxes{0}, listed{0};
};

// One closed sheet: its box, its triangles, its corners, and a tree over its
// triangles when they are many and it may enclose another (built before the
// parallel search, which only reads it).
struct Sheet : SheetBounds {
    std::vector<std::uint32_t> triangles;
    std::vector<std::uint32_t> corners;
    std::vector<TriangleRecord> records;
    SliverTree tree;
    std::unique_ptr<TriangleMesh> own;
    std::unique_ptr<AabbTree> boxes;
    // The directions in the order rays are cast against this sheet.
    std::array<std::uint8_t, 3> order{0, 1, 2};
};

TriangleRecord Record(const TriangleMesh& mesh, std::uint32_t t) {
    const std::size_t base = 3 * std::size_t{t};
    return MakeTriangleRecord(mesh.vertices[mesh.indices[base]].position,
                              mesh.vertices[mesh.indices[base + 1]].position,
                              mesh.vertices[mesh.indices[base + 2]].position);
}

void BuildTree(const TriangleMesh& mesh, Sheet& sheet) {
    sheet.records.reserve(sheet.triangles.size());
    std::size_t slivers = 0;
    for (const std::uint32_t t : sheet.triangles) {
        sheet.records.push_back(Record(mesh, t));
        slivers += IsSliver(sheet.records.back()) ? 1 : 0;
    }
    if (static_cast<double>(slivers) >= kSliverShare * static_cast<double>(sheet.triangles.size())) {
        std::vector<std::uint32_t> held(sheet.records.size());
        std::iota(held.begin(), held.end(), 0u);
        sheet.tree.Build(sheet.records, std::move(held));
        // A ray along the slivers runs beside many of them and through the
        // corner of every sliver of a fan it meets; one across them meets few.
        MainDirection main;
        for (const TriangleRecord& r : sheet.records) main.AddLongestEdge(r.corners);
        Vec3d axes[3];
        main.Frame(axes);
        std::stable_sort(sheet.order.begin(), sheet.order.end(), [&axes](std::uint8_t a, std::uint8_t b) {
            return std::fabs(Dot(kDirections[a], axes[0])) < std::fabs(Dot(kDirections[b], axes[0]));
        });
        return;
    }
    sheet.own = std::make_unique<TriangleMesh>();
    for (const TriangleRecord& r : sheet.records) {
        for (const Vec3f& corner : r.corners) {
            sheet.own->indices.push_back(static_cast<std::uint32_t>(sheet.own->vertices.size()));
            sheet.own->vertices.push_back({corner, {}});
        }
    }
    sheet.own->RecomputeBounds();
    sheet.boxes = std::make_unique<AabbTree>();
    sheet.boxes->Build(*sheet.own, TreeBoxes::kWhole);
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

// The triangles (indices into the sheet's records) whose boxes along the
// axes the ray enters.
void NearAlongAxes(const Sheet& sheet, const Vec3d& origin, const Vec3d& direction, double start,
                   std::vector<std::uint32_t>& near, std::uint64_t& boxes) {
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        stack.pop_back();
        const AabbNode& node = sheet.boxes->nodes[index];
        ++boxes;
        if (!Enters(node, origin, direction, start)) continue;
        if (node.triangleCount == 0) {
            stack.push_back(index + 1);
            stack.push_back(node.secondChild);
            continue;
        }
        for (std::uint32_t i = node.firstTriangle; i < node.firstTriangle + node.triangleCount; ++i) {
            near.push_back(sheet.boxes->triangleOrder[i]);
        }
    }
}

// A box from `pad` behind the ray's start to beyond the far side of
// `bounds`, `pad` wide about it: every triangle within `bounds` that the ray
// may cross meets it.
TurnedBox RayBox(const Vec3d& origin, const Vec3d& direction, const SheetBounds& bounds, double pad) {
    TurnedBox box;
    box.axes[0] = direction;
    const Vec3d helper = std::fabs(direction.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
    const Vec3d across = Cross(direction, helper);
    box.axes[1] = across * (1.0 / Length(across));
    box.axes[2] = Cross(direction, box.axes[1]);
    const double reach = Length(origin - (bounds.low + bounds.high) * 0.5) + 0.5 * Length(bounds.high - bounds.low);
    for (int axis = 0; axis < 3; ++axis) {
        const double at = Dot(origin, box.axes[axis]);
        box.low[axis] = at - pad;
        box.high[axis] = at + pad;
    }
    box.high[0] += reach;
    return box;
}

Corners Read(const TriangleRecord& r) {
    return {ToDouble(r.corners[0]), ToDouble(r.corners[1]), ToDouble(r.corners[2])};
}

// The crossings of the ray with the sheet; -1 when one is unclear.
long Crossings(const TriangleMesh& mesh, const Sheet& sheet, const Vec3d& origin, const Vec3d& direction, double start,
               Counters& work) {
    long count = 0;
    const auto take = [&count](int crossing) {
        if (crossing == 2) return false;
        count += crossing;
        return true;
    };
    work.rays.fetch_add(1, std::memory_order_relaxed);
    if (sheet.triangles.size() <= kTreeTriangles) {
        work.triangles.fetch_add(sheet.triangles.size(), std::memory_order_relaxed);
        for (const std::uint32_t t : sheet.triangles) {
            if (!take(Crossing(origin, direction, Read(mesh, t), start))) return -1;
        }
        return count;
    }
    std::vector<std::uint32_t> near;
    std::uint64_t boxes = 0;
    if (sheet.boxes && !sheet.boxes->nodes.empty()) {
        NearAlongAxes(sheet, origin, direction, start, near, boxes);
    } else if (!sheet.tree.Empty()) {
        // The edges are widened by a share of the triangle's size and the
        // start by a share of the part's, so twice the start holds every
        // crossing.
        boxes = sheet.tree.Query(RayBox(origin, direction, sheet, 2.0 * start), near);
    } else {
        return -1;
    }
    work.boxes.fetch_add(boxes, std::memory_order_relaxed);
    work.triangles.fetch_add(near.size(), std::memory_order_relaxed);
    for (const std::uint32_t i : near) {
        if (!take(Crossing(origin, direction, Read(sheet.records[i]), start))) return -1;
    }
    return count;
}

// 1 inside, 0 outside, -1 when no direction decides.
int Inside(const TriangleMesh& mesh, const Sheet& sheet, const Vec3d& point, double start, Counters& work) {
    for (const std::uint8_t d : sheet.order) {
        const long count = Crossings(mesh, sheet, point, kDirections[d], start, work);
        if (count >= 0) return static_cast<int>(count % 2);
    }
    return -1;
}

// The box along the axes of triangle t of the mesh.
void TriangleBox(const TriangleMesh& mesh, std::uint32_t t, Vec3f& low, Vec3f& high) {
    const std::size_t base = 3 * std::size_t{t};
    low = high = mesh.vertices[mesh.indices[base]].position;
    for (std::size_t k = 1; k < 3; ++k) {
        low = Min(low, mesh.vertices[mesh.indices[base + k]].position);
        high = Max(high, mesh.vertices[mesh.indices[base + k]].position);
    }
}

bool BoxesMeet(const Vec3f& lowA, const Vec3f& highA, const Vec3f& lowB, const Vec3f& highB) {
    return lowA.x <= highB.x && lowB.x <= highA.x && lowA.y <= highB.y && lowB.y <= highA.y && lowA.z <= highB.z &&
           lowB.z <= highA.z;
}

// Whether the box [low, high] meets the box along the axes of a triangle of
// the sheet's tree along the axes.
// The trees of the large sheets asked about that have none yet, each built
// on a thread of its own.
void BuildTrees(const TriangleMesh& mesh, std::vector<Sheet>& sheets, const std::vector<std::uint8_t>& asked,
                CancelContext* cancel) {
    std::vector<std::uint32_t> searched;
    for (std::uint32_t s = 0; s < sheets.size(); ++s) {
        const Sheet& sheet = sheets[s];
        if (asked[s] && sheet.triangles.size() > kTreeTriangles && sheet.records.empty()) searched.push_back(s);
    }
    ThrowIfStopped(cancel);
    ForEachChunk(searched.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) BuildTree(mesh, sheets[searched[i]]);
    });
    ThrowIfStopped(cancel);
}

bool MeetsAxisTree(const Sheet& sheet, const Vec3f& low, const Vec3f& high, std::uint64_t& boxes) {
    const AabbTree& tree = *sheet.boxes;
    std::array<std::uint32_t, 128> stack;
    std::size_t size = 0;
    stack[size++] = 0;
    while (size > 0) {
        const std::uint32_t index = stack[--size];
        const AabbNode& node = tree.nodes[index];
        ++boxes;
        if (!BoxesMeet(node.min, node.max, low, high)) continue;
        if (node.triangleCount == 0) {
            // The tree is at most 64 levels deep, so the stack never fills.
            stack[size++] = index + 1;
            stack[size++] = node.secondChild;
            continue;
        }
        for (std::uint32_t i = node.firstTriangle; i < node.firstTriangle + node.triangleCount; ++i) {
            const TriangleRecord& r = sheet.records[tree.triangleOrder[i]];
            if (BoxesMeet(r.boxMin, r.boxMax, low, high)) return true;
        }
    }
    return false;
}

// Whether a triangle of `inner` may meet one of `outer`: false only when no
// box of the one (turned along it, or along the axes where the candidate's
// tree is) meets a box of the other. A candidate without a tree may always
// meet.
bool MayMeet(const TriangleMesh& mesh, const Sheet& outer, const Sheet& inner, Counters& work, CancelContext* cancel) {
    const bool alongAxes = outer.boxes && !outer.boxes->nodes.empty();
    if (outer.tree.Empty() && !alongAxes) return true;
    if (!alongAxes) {
        std::vector<std::uint32_t> near;
        const TurnedBox whole{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, inner.low, inner.high};
        work.boxes.fetch_add(outer.tree.Query(whole, near), std::memory_order_relaxed);
        if (near.empty()) return false;
    }
    std::atomic<bool> meets{false};
    ForEachChunk(inner.triangles.size(), kCornersPerChunk, [&](std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t> found;
        std::uint64_t boxes = 0;
        for (std::size_t i = begin; i < end && !meets.load(std::memory_order_relaxed); ++i) {
            if (i % kPollEvery == kPollEvery - 1) ThrowIfStopped(cancel);
            if (alongAxes) {
                Vec3f low, high;
                TriangleBox(mesh, inner.triangles[i], low, high);
                if (MeetsAxisTree(outer, low, high, boxes)) meets = true;
            } else {
                boxes += outer.tree.Query(TriangleTurnedBox(Record(mesh, inner.triangles[i])), found);
                if (!found.empty()) meets = true;
            }
        }
        work.boxes.fetch_add(boxes, std::memory_order_relaxed);
    });
    return meets;
}

// Whether the candidate holds every corner of the sheet that a ray decides,
// and one: struck at the first corner outside it.
bool Encloses(const TriangleMesh& mesh, const Sheet& outer, const Sheet& inner, double start, Counters& work,
              CancelContext* cancel) {
    std::size_t first = 0;
    int inside = -1;
    for (; first < inner.corners.size() && inside < 0; ++first) {
        if (first % kPollEvery == kPollEvery - 1) ThrowIfStopped(cancel);
        inside = Inside(mesh, outer, ToDouble(mesh.vertices[inner.corners[first]].position), start, work);
    }
    if (inside != 1) return false;
    if (!MayMeet(mesh, outer, inner, work, cancel)) return true;
    // A large sheet's other corners are asked in chunks side by side; a
    // corner outside stops the chunks not yet begun.
    std::atomic<bool> outside{false};
    ForEachChunk(inner.corners.size() - first, kCornersPerChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = first + begin; c < first + end && !outside.load(std::memory_order_relaxed); ++c) {
            if (c % kPollEvery == kPollEvery - 1) ThrowIfStopped(cancel);
            if (Inside(mesh, outer, ToDouble(mesh.vertices[inner.corners[c]].position), start, work) == 0) {
                outside = true;
            }
        }
    });
    return !outside;
}

double BoxVolume(const SheetBounds& s) {
    const Vec3d size = s.high - s.low;
    return size.x * size.y * size.z;
}

}  // namespace

std::vector<std::uint32_t> NestingDepths(const TriangleMesh& mesh, const std::vector<std::uint32_t>& sheetOfTriangle,
                                         const std::vector<std::uint8_t>& enclosing, CancelContext* cancel,
                                         NestingWork* work) {
    const std::size_t sheetCount = enclosing.size();
    std::vector<std::uint32_t> depth(sheetCount, 0);
    if (std::count(enclosing.begin(), enclosing.end(), std::uint8_t{1}) < 2) return depth;

    std::vector<Sheet> sheets(sheetCount);
    SheetBounds all;
    // A corner is listed once for each run of its sheet's triangles, not
    // once for each of its six or so: the lists are sorted later.
    std::vector<std::uint32_t> listedFor(mesh.vertices.size(), kNone);
    for (std::uint32_t t = 0; t < sheetOfTriangle.size(); ++t) {
        const std::uint32_t s = sheetOfTriangle[t];
        if (!enclosing[s]) continue;
        Sheet& sheet = sheets[s];
        sheet.triangles.push_back(t);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.indices[3 * std::size_t{t} + k];
            if (listedFor[v] == s) continue;
            listedFor[v] = s;
            sheet.corners.push_back(v);
            sheet.Add(ToDouble(mesh.vertices[v].position));
        }
        all.Add(sheet.low);
        all.Add(sheet.high);
    }
    const double start = kStartShare * Length(all.high - all.low);
    if (!std::isfinite(start)) return depth;
    ThrowIfStopped(cancel);

    // Sheets that do not cross nest, so a sheet's depth is one more than
    // that of the innermost sheet enclosing it, whose box is the smallest.
    // Larger boxes come first, so a parent's depth is known before its
    // children's; a parent that does not come first (an equal box) counts not.
    std::vector<std::uint32_t> order(sheetCount);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&sheets](std::uint32_t a, std::uint32_t b) {
        return BoxVolume(sheets[a]) > BoxVolume(sheets[b]);
    });
    std::vector<std::uint32_t> rank(sheetCount);
    for (std::uint32_t i = 0; i < sheetCount; ++i) rank[order[i]] = i;
    // Only enclosing sheets have a box; the others hold nothing and are held by nothing.
    const std::vector<SheetBounds> boxes(sheets.begin(), sheets.end());
    const BoxesHoldingTree holding(boxes);
    // The sheet whose box comes next larger is the innermost that can
    // enclose a sheet: where it does, it is the parent, and no other box is
    // looked at. Shells nested deep, each round the next, stay in
    // proportion so, where listing every box that holds each one's grows
    // with the square of the depth.
    std::vector<std::uint32_t> nextLarger(sheetCount, kNone);
    for (std::uint32_t s = 0; s < sheetCount; ++s) {
        const std::uint32_t before = rank[s] > 0 ? order[rank[s] - 1] : kNone;
        if (enclosing[s] && before != kNone && BoxHolds(boxes[before], boxes[s])) nextLarger[s] = before;
    }
    std::vector<std::uint32_t> parent(sheetCount, kNone);
    Counters counters;
    std::vector<std::uint8_t> asked(sheetCount, 0);
    for (const std::uint32_t s : nextLarger) {
        if (s != kNone) asked[s] = 1;
    }
    BuildTrees(mesh, sheets, asked, cancel);
    std::vector<std::uint8_t> found(sheetCount, 0);
    ForEachChunk(sheetCount, kSheetsPerChunk, [&](std::size_t begin, std::size_t end) {
        ThrowIfStopped(cancel);
        for (std::size_t s = begin; s < end; ++s) {
            if (nextLarger[s] == kNone) continue;
            SortUnique(sheets[s].corners);
            if (Encloses(mesh, sheets[nextLarger[s]], sheets[s], start, counters, cancel)) {
                parent[s] = nextLarger[s];
                found[s] = 1;
            }
        }
    });
    // The rest: every other box that holds theirs, smallest first, up to the
    // first sheet that encloses.
    std::vector<std::uint32_t> rest;
    std::vector<std::vector<std::uint32_t>> candidates(sheetCount);
    for (std::uint32_t s = 0; s < sheetCount; ++s) {
        if (found[s] || !enclosing[s]) continue;
        holding.AnyHolding(s, [&](std::uint32_t outer) {
            if (rank[outer] < rank[s] && outer != nextLarger[s]) candidates[s].push_back(outer);
            return false;
        });
        if (candidates[s].empty()) continue;
        counters.listed.fetch_add(candidates[s].size(), std::memory_order_relaxed);
        rest.push_back(s);
        for (const std::uint32_t outer : candidates[s]) asked[outer] = 1;
    }
    ThrowIfStopped(cancel);
    BuildTrees(mesh, sheets, asked, cancel);
    ForEachChunk(rest.size(), kSheetsPerChunk, [&](std::size_t begin, std::size_t end) {
        ThrowIfStopped(cancel);
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t s = rest[i];
            std::vector<std::uint32_t>& nearest = candidates[s];
            std::sort(nearest.begin(), nearest.end(),
                      [&rank](std::uint32_t a, std::uint32_t b) { return rank[a] > rank[b]; });
            SortUnique(sheets[s].corners);
            for (const std::uint32_t outer : nearest) {
                if (Encloses(mesh, sheets[outer], sheets[s], start, counters, cancel)) {
                    parent[s] = outer;
                    break;
                }
            }
        }
    });
    for (const std::uint32_t s : order) {
        if (parent[s] != kNone) depth[s] = depth[parent[s]] + 1;
    }
    if (work) {
        work->rays += counters.rays;
        work->trianglesTested += counters.triangles;
        work->boxesTested += counters.boxes;
        work->boxesListed += counters.listed;
    }
    return depth;
}

}  // namespace ridgeforge::mesh
