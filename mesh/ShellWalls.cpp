// Exact distances between each face and the faces of other pieces near it,
// in double. The least distance between two triangles is met at an edge of
// one against the other (zero where an edge passes through it), so it holds
// whichever way a wall runs. The faces near a face are those the part's tree
// finds within a ball about its middle that holds every point near the
// face; the tree is walked as for a nearest point, with every triangle
// passed over after it is looked at, so the walk visits the whole ball.
//
// Two passes. The first joins pieces that cross, touch or lie within the
// printable gap of each other; a pair once joined is not measured again.
// The second measures the wall between pieces that are not joined, where
// the two surfaces face each other across it (entering one and leaving the
// other along the line between their nearest points), as across the wall
// around a cavity or the gap between two bodies, not across a body lying
// inside another; its balls shrink to the thinnest wall found so far.
// Two cells across the wall is the aim, so it is measured to 3 percent.
// Segment distances follow Ericson, Real-Time Collision Detection, 5.1.9.
#include "mesh/ShellWalls.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/Connectivity.h"
#include "mesh/RayTests.h"

namespace ridgeforge::mesh {
namespace {

// The surfaces must face each other across the line between their nearest
// points at least this much (about half a degree) to count as a wall.
constexpr double kFacing = 0.01;
constexpr std::uint64_t kChunk = 1024;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kExcludedPieces = 16;
// A wall is looked for only where it is thinner than the thinnest found by
// this share: the measure may come out up to 3 percent thick, and a cell of
// half of it still leaves 1.94 cells across. Without it, every face on a
// fine part would meet the many faces across an even wall that lie within
// the wall's thickness of it.
constexpr double kCloser = 0.97;

using Triangle = std::array<Vec3d, 3>;

struct Closest {
    double distance = std::numeric_limits<double>::infinity();
    Vec3d first, second;  // the nearest points on the first and second shape
};

void Keep(Closest& best, const Vec3d& a, const Vec3d& b) {
    const double d = Length(b - a);
    if (d < best.distance) best = {d, a, b};
}

Vec3d SegmentPointNearest(const Vec3d& p0, const Vec3d& p1, double s) { return p0 + (p1 - p0) * s; }

// The nearest points of segments p and q.
void SegmentSegment(const Vec3d& p0, const Vec3d& p1, const Vec3d& q0, const Vec3d& q1, Closest& best) {
    const Vec3d d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    double s = 0.0, t = 0.0;
    if (a <= 0.0 && e <= 0.0) return Keep(best, p0, q0);
    if (a <= 0.0) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = Dot(d1, r);
        if (e <= 0.0) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = Dot(d1, d2), denominator = a * e - b * b;
            s = denominator > 0.0 ? std::clamp((b * f - c * e) / denominator, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    Keep(best, SegmentPointNearest(p0, p1, s), SegmentPointNearest(q0, q1, t));
}

// The nearest points of segment p and triangle u: its ends, its crossing of
// the triangle's plane, and its nearest points to the triangle's edges.
void SegmentTriangle(const Vec3d& p0, const Vec3d& p1, const Triangle& u, Closest& best) {
    for (const Vec3d& p : {p0, p1}) Keep(best, p, ClosestPointOnTriangle(p, u[0], u[1], u[2]));
    const Vec3d normal = Cross(u[1] - u[0], u[2] - u[0]);
    const double h0 = Dot(p0 - u[0], normal), h1 = Dot(p1 - u[0], normal);
    if ((h0 <= 0.0 && h1 >= 0.0) || (h0 >= 0.0 && h1 <= 0.0)) {
        if (h0 != h1) {
            const Vec3d x = SegmentPointNearest(p0, p1, h0 / (h0 - h1));
            Keep(best, x, ClosestPointOnTriangle(x, u[0], u[1], u[2]));
        }
    }
    for (int k = 0; k < 3; ++k) SegmentSegment(p0, p1, u[k], u[(k + 1) % 3], best);
}

Closest TriangleTriangle(const Triangle& t, const Triangle& u) {
    Closest best;
    for (int k = 0; k < 3 && best.distance > 0.0; ++k) SegmentTriangle(t[k], t[(k + 1) % 3], u, best);
    Closest back;
    for (int k = 0; k < 3 && back.distance > 0.0 && best.distance > 0.0; ++k) {
        SegmentTriangle(u[k], u[(k + 1) % 3], t, back);
    }
    if (back.distance < best.distance) best = {back.distance, back.second, back.first};
    return best;
}

Triangle CornersOf(const TriangleMesh& part, std::uint32_t t) {
    Triangle corners;
    for (int k = 0; k < 3; ++k) corners[k] = ToDouble(part.vertices[part.indices[3 * std::size_t{t} + k]].position);
    return corners;
}

// No nearer than the distance between the triangles' boxes: a cheap test
// before the exact one.
double BoxGap(const Triangle& t, const Triangle& u) {
    double squared = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const auto along = [axis](const Vec3d& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
        const double tLow = std::min({along(t[0]), along(t[1]), along(t[2])});
        const double tHigh = std::max({along(t[0]), along(t[1]), along(t[2])});
        const double uLow = std::min({along(u[0]), along(u[1]), along(u[2])});
        const double uHigh = std::max({along(u[0]), along(u[1]), along(u[2])});
        const double gap = std::max({0.0, uLow - tHigh, tLow - uHigh});
        squared += gap * gap;
    }
    return std::sqrt(squared);
}

Vec3d UnitNormal(const Triangle& t) {
    const Vec3d n = Cross(t[1] - t[0], t[2] - t[0]);
    const double length = Length(n);
    return length > 0.0 ? n / length : Vec3d{};
}

// The rounding of a float query and of the tree's boxes: a few float steps
// of the part's largest coordinate.
double QuerySlack(const TriangleMesh& part) {
    float largest = 0.0f;
    for (const Vertex& v : part.vertices) {
        largest = std::max({largest, std::fabs(v.position.x), std::fabs(v.position.y), std::fabs(v.position.z)});
    }
    return 4.0 * static_cast<double>(std::nextafter(largest, 3.4e38f) - largest);
}

struct Surface {
    const TriangleMesh& part;
    const AabbTree& tree;
    const std::vector<std::uint32_t>& label;  // per triangle: its piece, or its joined group
    double slack;
};

// Calls look(u) for every triangle u within `reach` of triangle t (and some
// farther), by a walk of the tree about t's middle, passing over parts of
// the tree that hold only the excluded labels: a ball two cells wide on a
// part of triangles much smaller than a cell would otherwise hold thousands
// of t's own piece.
template <typename Look>
void ForEachNear(const Surface& s, const Triangle& t, const std::uint32_t* excluded, std::size_t count, double reach,
                 const Look& look) {
    const Vec3d middle = (t[0] + t[1] + t[2]) / 3.0;
    double radius = 0.0;
    for (const Vec3d& corner : t) radius = std::max(radius, Length(corner - middle));
    const TriangleSkipPredicate visit = [&look](std::uint32_t u) {
        look(u);
        return true;
    };
    s.tree.ClosestPoint(s.part, ToFloat(middle), excluded, count, visit, static_cast<float>(radius + reach + s.slack));
}

// The groups found so far, shared by the threads, so that a pair of faces
// whose pieces are already one group needs no distance. A root is linked
// under a smaller one by compare-and-swap, after Anderson and Woll,
// "Wait-free parallel algorithms for the union-find problem" (1991): the
// root of a group is its least piece, whatever the threads' order.
class SharedGroups {
public:
    explicit SharedGroups(std::uint32_t count) : parent_(count) {
        for (std::uint32_t p = 0; p < count; ++p) parent_[p].store(p, std::memory_order_relaxed);
    }

    std::uint32_t Find(std::uint32_t x) {
        for (;;) {
            std::uint32_t up = parent_[x].load(std::memory_order_acquire);
            if (up == x) return x;
            const std::uint32_t next = parent_[up].load(std::memory_order_acquire);
            if (next != up) parent_[x].compare_exchange_weak(up, next, std::memory_order_acq_rel);
            x = up;
        }
    }

    // False when a and b were one group already.
    bool Join(std::uint32_t a, std::uint32_t b) {
        for (;;) {
            a = Find(a);
            b = Find(b);
            if (a == b) return false;
            if (a < b) std::swap(a, b);
            std::uint32_t expected = a;
            if (parent_[a].compare_exchange_strong(expected, b, std::memory_order_acq_rel)) return true;
        }
    }

private:
    std::vector<std::atomic<std::uint32_t>> parent_;
};

// The pieces' groups: pieces within the printable gap of each other, at any
// remove, are one; `joined` receives how many pieces lie in a group of two
// or more, `measured` the pairs of triangles measured. Pairs of one group
// are passed over, and once all pieces are one group no face is looked at,
// so pieces that all cross cost about a pair for each piece joined.
std::vector<std::uint32_t> JoinNearPieces(const Surface& s, std::uint32_t pieceCount, std::uint64_t& joined,
                                          std::uint64_t& measured) {
    const std::uint64_t triangles = s.part.TriangleCount();
    SharedGroups groups(pieceCount);
    std::atomic<std::uint32_t> joins{0};
    std::vector<std::uint64_t> asked((triangles + kChunk - 1) / kChunk, 0);
    ParallelForChunks<kChunk>(triangles, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t chunk) {
        // The face's piece and the first pieces found joined to it, whose
        // parts of the tree the next faces of the piece pass over.
        std::vector<std::uint32_t> excluded;
        excluded.reserve(kExcludedPieces);
        for (std::uint64_t i = begin; i < end; ++i) {
            if (joins.load(std::memory_order_relaxed) + 1 >= pieceCount) break;
            const auto face = static_cast<std::uint32_t>(i);
            const std::uint32_t own = s.label[face];
            if (excluded.empty() || excluded.front() != own) excluded.assign(1, own);
            const Triangle t = CornersOf(s.part, face);
            // The walk reads the list as it was when it began; entries added
            // meanwhile fit in the space reserved.
            ForEachNear(s, t, excluded.data(), excluded.size(), kThinnestPrintableGap, [&](std::uint32_t u) {
                const std::uint32_t piece = s.label[u];
                if (piece == own || groups.Find(piece) == groups.Find(own)) return;
                const Triangle other = CornersOf(s.part, u);
                if (BoxGap(t, other) >= kThinnestPrintableGap) return;
                ++asked[chunk];
                if (TriangleTriangle(t, other).distance < kThinnestPrintableGap && groups.Join(own, piece)) {
                    joins.fetch_add(1, std::memory_order_relaxed);
                    if (excluded.size() < kExcludedPieces) excluded.push_back(piece);
                }
            });
        }
    });
    for (const std::uint64_t a : asked) measured += a;
    std::vector<std::uint32_t> group(pieceCount);
    std::vector<std::uint64_t> size(pieceCount, 0);
    for (std::uint32_t p = 0; p < pieceCount; ++p) ++size[group[p] = groups.Find(p)];
    joined = 0;
    for (std::uint32_t p = 0; p < pieceCount; ++p) joined += size[group[p]] >= 2 ? 1 : 0;
    return group;
}

// Whether the surfaces of t and u face each other across the line between
// their nearest points: one is left and the other entered along it.
bool FacesAcross(const Vec3d& normalT, const Vec3d& normalU, const Closest& near) {
    const Vec3d across = (near.second - near.first) / near.distance;
    const double from = Dot(normalT, across), to = Dot(normalU, across);
    return (from > kFacing && to < -kFacing) || (from < -kFacing && to > kFacing);
}

}  // namespace

ShellWall MeasureThinnestShellWall(const TriangleMesh& part, const AabbTree& tree, double reach) {
    ShellWall wall;
    if (!IsValidMesh(part) || part.TriangleCount() == 0 || !(reach > 0.0)) return wall;
    const Components pieces = FindComponents(part, JoinThrough::SharedEdges);
    if (pieces.Count() < 2) return wall;
    const double slack = QuerySlack(part);
    AabbTree labelled = tree;
    labelled.ComputeNodeValueRange(0, pieces.ofTriangle);
    const std::vector<std::uint32_t> group = JoinNearPieces(
        {part, labelled, pieces.ofTriangle, slack}, static_cast<std::uint32_t>(pieces.Count()), wall.piecesJoined,
        wall.pairsMeasured);
    std::vector<std::uint32_t> ofTriangle(part.TriangleCount());
    for (std::size_t t = 0; t < ofTriangle.size(); ++t) ofTriangle[t] = group[pieces.ofTriangle[t]];
    if (std::all_of(ofTriangle.begin(), ofTriangle.end(), [&](std::uint32_t g) { return g == ofTriangle[0]; })) {
        return wall;
    }

    labelled.ComputeNodeValueRange(0, ofTriangle);
    const Surface s{part, labelled, ofTriangle, slack};
    const double limit = std::min(reach, 1e30);
    const std::size_t chunks = (part.TriangleCount() + kChunk - 1) / kChunk;
    std::vector<double> thinnest(chunks, limit / kCloser);
    std::vector<std::uint64_t> asked(chunks, 0);
    ParallelForChunks<kChunk>(part.TriangleCount(), [&](std::uint64_t begin, std::uint64_t end, std::uint64_t chunk) {
        double least = limit / kCloser;  // so that walls up to the reach count
        for (std::uint64_t i = begin; i < end; ++i) {
            const auto face = static_cast<std::uint32_t>(i);
            const Triangle t = CornersOf(part, face);
            const Vec3d normal = UnitNormal(t);
            if (normal == Vec3d{}) continue;
            const std::uint32_t own = ofTriangle[face];
            ForEachNear(s, t, &own, 1, kCloser * least, [&](std::uint32_t u) {
                if (ofTriangle[u] == own) return;
                const Triangle other = CornersOf(part, u);
                if (BoxGap(t, other) >= kCloser * least) return;
                ++asked[chunk];
                const Closest near = TriangleTriangle(t, other);
                // Closer than the gap, the pieces would have been joined;
                // only the rounding of a far part leaves such a pair.
                if (near.distance < kThinnestPrintableGap || !(near.distance < kCloser * least)) return;
                if (FacesAcross(normal, UnitNormal(other), near)) least = near.distance;
            });
        }
        thinnest[chunk] = least;
    });
    for (const std::uint64_t a : asked) wall.pairsMeasured += a;
    const double least = *std::min_element(thinnest.begin(), thinnest.end());
    if (least < limit) {
        wall.found = true;
        wall.thickness = least;
    }
    return wall;
}

}  // namespace ridgeforge::mesh
