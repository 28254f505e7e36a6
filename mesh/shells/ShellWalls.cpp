// Exact distances between each face and the faces of other pieces near it,
// in double. The least distance between two triangles is met at an edge of
// one against the other (zero where an edge passes through it), so it holds
// whichever way a wall runs. The faces near a face are those in the boxes
// of the part's tree that may lie within reach of the face itself (not of a
// ball about its middle, which for a long face holds nearly the whole part).
//
// Two passes. The first joins pieces that cross, touch or lie within the
// printable gap of each other; a pair once joined is not measured again.
// The second measures the wall between pieces that are not joined, where
// the two surfaces face each other across it (entering one and leaving the
// other along the line between their nearest points), as across the wall
// around a cavity or the gap between two bodies, not across a body lying
// inside another; its reach shrinks to the thinnest wall found so far. Both
// walk a tree of each large piece's (or group's) faces alone, so that a face
// between sheets closer than the leaves are wide does not meet its own
// sheet's faces; the second passes over boxes whose patch of sheet cannot
// face it across from the part of it within the reach. A pair is measured
// exactly only where neither the triangles' boxes nor their planes keep it
// beyond the pass's reach.
// Two cells across the wall is the aim, so it is measured to 3 percent.
// Segment distances follow Ericson, Real-Time Collision Detection, 5.1.9.
#include "mesh/shells/ShellWalls.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/Connectivity.h"
#include "mesh/shells/GroupTrees.h"
#include "mesh/shells/NearTriangles.h"
#include "mesh/shells/PatchBounds.h"
#include "mesh/RayTests.h"

namespace ridgeforge::mesh {
namespace {

// The surfaces must face each other across the line between their nearest
// points at least this much (about half a degree) to count as a wall.
constexpr double kFacing = 0.01;
constexpr std::uint64_t kChunk = 1024;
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
    double slack;
};

// Calls look(u) for every triangle u within `reach` of triangle t (and some
// farther), passing over parts of the tree that hold only the excluded
// labels: a ball two cells wide on a part of triangles much smaller than a
// cell would otherwise hold thousands of t's own piece. `reach` may shrink
// as look goes, and boxes passOver says true for are passed over. Returns
// the triangles looked at.
template <typename Look, typename PassOver = std::nullptr_t>
std::uint64_t ForEachNear(const Surface& s, const Triangle& t, const std::uint32_t* excluded, std::size_t count,
                          const double& reach, const Look& look, const PassOver& passOver = nullptr) {
    // Held by reference, the calls allocate nothing.
    if constexpr (std::is_same_v<PassOver, std::nullptr_t>) {
        return ForEachTriangleNear(s.tree, s.part, t, {&reach, s.slack}, excluded, count, std::cref(look));
    } else {
        return ForEachTriangleNear(s.tree, s.part, t, {&reach, s.slack}, excluded, count, std::cref(look),
                                   std::cref(passOver));
    }
}

// Whether the surfaces of t and u face each other across the line between
// their nearest points: one is left and the other entered along it.
bool FacesAcross(const Vec3d& normalT, const Vec3d& normalU, const Closest& near) {
    const Vec3d across = (near.second - near.first) / near.distance;
    const double from = Dot(normalT, across), to = Dot(normalU, across);
    return (from > kFacing && to < -kFacing) || (from < -kFacing && to > kFacing);
}

// Facing across needs nT.(q - p) and nU.(q - p), for the nearest points p
// of t and q of u, beyond kFacing times |q - p| (at least `apart`) with
// opposite signs; whether that may hold for the least and greatest of each.
bool MaySigns(double fromLow, double fromHigh, double toLow, double toHigh, double apart) {
    const double least = kFacing * apart;
    return (fromHigh > least && toLow < -least) || (fromLow < -least && toHigh > least);
}

// The signed heights of u's corners over t's plane and of t's corners
// under u's: whether the two may face across, and how far apart the planes
// keep them.
struct PlaneHeights {
    double fromLow, fromHigh, toLow, toHigh;

    PlaneHeights(const Triangle& t, const Vec3d& normalT, const Triangle& u, const Vec3d& normalU) {
        const double offT = Dot(normalT, t[0]), offU = Dot(normalU, u[0]);
        const double from[3] = {Dot(normalT, u[0]) - offT, Dot(normalT, u[1]) - offT, Dot(normalT, u[2]) - offT};
        const double to[3] = {offU - Dot(normalU, t[0]), offU - Dot(normalU, t[1]), offU - Dot(normalU, t[2])};
        std::tie(fromLow, fromHigh) = std::minmax({from[0], from[1], from[2]});
        std::tie(toLow, toHigh) = std::minmax({to[0], to[1], to[2]});
    }

    // No nearer than this: where u lies wholly on one side of t's plane,
    // every point of u is at least its lowest corner's height from t, which
    // lies in that plane; the same for t and u's plane. Across an even wall
    // this is nearly the wall itself, where the triangles' boxes, meeting
    // at a slant, may come much nearer.
    double Gap() const {
        return std::max({0.0, fromLow, -fromHigh, toLow, -toHigh});
    }

    // Whether t and u may face across: the two over p in t and q in u, from
    // their corners, at least `apart` apart.
    bool MayFaceAcross(double apart) const { return MaySigns(fromLow, fromHigh, toLow, toHigh, apart); }
};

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

// The work of both passes, added to from every chunk.
struct Work {
    std::atomic<std::uint64_t> measured{0}, looked{0};
};

// Faces taken in the first round of the joining pass; each next round takes
// twice as many.
constexpr std::uint64_t kFirstRound = 16;

// Every this many faces one is taken early, spread over the part.
constexpr std::uint32_t kSampleEvery = 64;

// The faces in the order the joining pass takes them: first every
// kSampleEvery-th face in bit-reversed order, so that the faces of each
// round spread over the whole part at ever finer steps, then the others in
// their own order. Pieces joined a layer at a time, as the bars of a log
// pile whose layers each rest on the one below, are then all one group
// after a few faces of each layer; taken in order, every face of a round
// would still meet each piece its round joined, a number that grows with
// the part, before the labels made after the round let it pass them over.
std::vector<std::uint32_t> JoiningOrder(std::uint64_t triangles) {
    const std::uint64_t samples = (triangles + kSampleEvery - 1) / kSampleEvery;
    std::uint32_t bits = 0;
    while ((std::uint64_t{1} << bits) < samples) ++bits;
    std::vector<std::uint32_t> order;
    order.reserve(triangles);
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << bits); ++i) {
        std::uint64_t reversed = 0;
        for (std::uint32_t b = 0; b < bits; ++b) reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        if (reversed < samples) order.push_back(static_cast<std::uint32_t>(reversed * kSampleEvery));
    }
    for (std::uint64_t f = 0; f < triangles; ++f) {
        if (f % kSampleEvery != 0) order.push_back(static_cast<std::uint32_t>(f));
    }
    return order;
}

// The pieces' groups: pieces within the printable gap of each other, at any
// remove, are one; `joined` receives how many pieces lie in a group of two
// or more. Pairs of one group are passed over, and once all pieces are one
// group no face is looked at, so pieces that all cross cost about a pair for
// each piece joined. Faces are taken in rounds, each twice the one before;
// after a round that joined pieces the faces are labelled by their groups
// and the mixed tree's ranges made anew, so that the walks that follow pass
// over whole subtrees of a face's own group: rods that all cross one
// another, beside a speck that keeps the pieces from ever all being one,
// would otherwise have each face meet every rod crossing its own. A face
// walks the trees of the other large pieces and the mixed tree, never its
// own piece's: a leaf of a tree over both walls of a hollow box holds faces
// of both, and the walk would meet its own wall's faces in every such leaf.
std::vector<std::uint32_t> JoinNearPieces(const TriangleMesh& part, std::vector<GroupTree>& trees,
                                          const Components& pieces, double slack, std::uint64_t& joined, Work& work) {
    const std::uint64_t triangles = part.TriangleCount();
    const auto pieceCount = static_cast<std::uint32_t>(pieces.Count());
    SharedGroups groups(pieceCount);
    std::atomic<std::uint32_t> joins{0};
    std::vector<std::uint32_t> label = pieces.ofTriangle;
    std::uint32_t labelledAt = 0;  // the joins when the labels were made
    const std::vector<std::uint32_t> order = JoiningOrder(triangles);
    for (std::uint64_t first = 0, round = kFirstRound; first < triangles; first += round, round *= 2) {
        if (joins.load() + 1 >= pieceCount) break;
        if (joins.load() != labelledAt) {
            labelledAt = joins.load();
            for (std::size_t t = 0; t < label.size(); ++t) label[t] = groups.Find(pieces.ofTriangle[t]);
            LabelMixedTrees(trees, label);
        }
        const std::uint64_t count = std::min(round, triangles - first);
        ParallelForChunks<kChunk>(count, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t) {
            // The face's group and the first pieces found joined to it,
            // whose parts of the mixed tree the next faces of the group pass
            // over.
            std::vector<std::uint32_t> excluded;
            excluded.reserve(kExcludedPieces);
            std::uint64_t measured = 0, looked = 0;
            for (std::uint64_t i = first + begin; i < first + end; ++i) {
                if (joins.load(std::memory_order_relaxed) + 1 >= pieceCount) break;
                const std::uint32_t face = order[i];
                const std::uint32_t own = label[face];
                if (excluded.empty() || excluded.front() != own) excluded.assign(1, own);
                const Triangle t = CornersOf(part, face);
                const Vec3d normal = UnitNormal(t);
                const auto look = [&](std::uint32_t u) {
                    const std::uint32_t piece = label[u];
                    if (piece == own || groups.Find(piece) == groups.Find(own)) return;
                    const Triangle other = CornersOf(part, u);
                    if (BoxGap(t, other) >= kThinnestPrintableGap) return;
                    if (PlaneHeights(t, normal, other, UnitNormal(other)).Gap() >= kThinnestPrintableGap) return;
                    ++measured;
                    if (TriangleTriangle(t, other).distance < kThinnestPrintableGap && groups.Join(own, piece)) {
                        joins.fetch_add(1, std::memory_order_relaxed);
                        if (excluded.size() < kExcludedPieces) excluded.push_back(piece);
                    }
                };
                for (const GroupTree& g : trees) {
                    const bool mixed = g.only == GroupTree::kMixed;
                    if (!mixed && groups.Find(g.only) == groups.Find(own)) continue;
                    const Surface s{g.Mesh(), g.Tree(), slack};
                    // The walk reads the list as it was when it began;
                    // entries added meanwhile fit in the space reserved.
                    looked += ForEachNear(s, t, mixed ? excluded.data() : nullptr, mixed ? excluded.size() : 0,
                                          kThinnestPrintableGap, [&](std::uint32_t u) { look(g.Original(u)); });
                }
            }
            work.measured += measured;
            work.looked += looked;
        });
    }
    std::vector<std::uint32_t> group(pieceCount);
    std::vector<std::uint64_t> size(pieceCount, 0);
    for (std::uint32_t p = 0; p < pieceCount; ++p) ++size[group[p] = groups.Find(p)];
    joined = 0;
    for (std::uint32_t p = 0; p < pieceCount; ++p) joined += size[group[p]] >= 2 ? 1 : 0;
    return group;
}

// Per node of the tree, the least and the greatest of each coordinate of
// the unit normals of the triangles below it, in the frame of its boxes.
NormalBounds BoundNormals(const TriangleMesh& part, const AabbTree& tree) {
    const Vec3d none{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    NormalBounds b{std::vector<Vec3d>(tree.nodes.size(), none), std::vector<Vec3d>(tree.nodes.size(), none * -1.0)};
    // Children follow their parents.
    for (std::size_t k = tree.nodes.size(); k-- > 0;) {
        const AabbNode& node = tree.nodes[k];
        if (node.triangleCount == 0) {
            b.low[k] = Min(b.low[k + 1], b.low[node.secondChild]);
            b.high[k] = Max(b.high[k + 1], b.high[node.secondChild]);
            continue;
        }
        for (std::uint32_t i = node.firstTriangle; i < node.firstTriangle + node.triangleCount; ++i) {
            const Vec3d normal = tree.InFrame(UnitNormal(CornersOf(part, tree.triangleOrder[i])));
            b.low[k] = Min(b.low[k], normal);
            b.high[k] = Max(b.high[k], normal);
        }
    }
    return b;
}

// The least and greatest of a * b over a in [aLow, aHigh], b in [bLow, bHigh].
std::pair<double, double> Product(double aLow, double aHigh, double bLow, double bHigh) {
    const auto [low, high] = std::minmax({aLow * bLow, aLow * bHigh, aHigh * bLow, aHigh * bHigh});
    return {low, high};
}

// The least of g.x over the points x of a plane through the origin, of
// unit normal `normal`, lying within r1 of c1 and within r2 of the origin,
// c1 and g lying in the plane; infinity where no point does. The least of
// a lens is at the least of one disc where that lies in the other, else at
// a corner where the circles cross.
double LeastInLens(const Vec3d& g, const Vec3d& c1, double r1, double r2, const Vec3d& normal) {
    const double d = Length(c1);
    if (d > r1 + r2) return std::numeric_limits<double>::infinity();
    const double steep = Length(g);
    if (!(steep > 0.0)) return 0.0;
    const Vec3d down = g / -steep;
    if (Length(down * r2 - c1) <= r1) return -steep * r2;
    if (Length(c1 + down * r1) <= r2) return Dot(g, c1) - steep * r1;
    if (!(d > 0.0)) return -steep * std::min(r1, r2);
    const Vec3d along = c1 / d, side = Cross(normal, along);
    const double a = (d * d + r2 * r2 - r1 * r1) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, r2 * r2 - a * a));
    return a * Dot(g, along) - std::fabs(Dot(g, side)) * h;
}

// MayFaceAcross for t and every triangle below a node: where nT.(q - p) and
// nU.(q - p) keep one sign over all of them, none of them faces t across.
// Each is bounded twice, from the node's box and normals and from its patch,
// and the narrower holds: the box bounds a node of a few faces well, the
// patch a wide node of a smooth sheet tilted across its box, as a patch of
// a sphere round another is.
struct FacingFrom {
    Vec3d normal;  // t's, in the frame of the boxes
    double offset;
    std::array<Vec3d, 3> corners;  // t's, in that frame
    Vec3d low, high;  // t's box in that frame
    Vec3d middle;     // t's, in that frame
    double radius = 0.0;

    FacingFrom(const AabbTree& tree, const Triangle& t, const Vec3d& normalT) {
        normal = tree.InFrame(normalT);
        for (int k = 0; k < 3; ++k) corners[k] = tree.InFrame(t[k]);
        low = Min(Min(corners[0], corners[1]), corners[2]);
        high = Max(Max(corners[0], corners[1]), corners[2]);
        offset = Dot(normal, corners[0]);
        middle = (corners[0] + corners[1] + corners[2]) / 3.0;
        for (const Vec3d& c : corners) radius = std::max(radius, Length(c - middle));
    }

    // The bounds of nT.(q - p) over the points q of the patch that lie
    // within `reach` of t: a lens of the patch's slab, where the patch alone
    // reaches past the reach to where the other sheet turns below t's plane,
    // as it does a ring of nodes about every face of a sphere round another.
    // False where no point of the patch lies that near.
    bool WithinReach(const PatchBound& patch, double reach, double& fromLow, double& fromHigh) const {
        const double half = 0.5 * (patch.cornerHigh - patch.cornerLow);
        const Vec3d centre = patch.middle + patch.normal * (0.5 * (patch.cornerLow + patch.cornerHigh));
        const double off = Dot(patch.normal, middle - centre);
        // Widened by a rounding's worth, and by the stretch of a turned
        // frame's float axes.
        const double ball = (radius + reach) * (1.0 + 1e-6);
        const double planeGap = std::max(0.0, std::fabs(off) - half);
        if (planeGap > ball) return false;
        const double r1 = std::sqrt(ball * ball - planeGap * planeGap) * (1.0 + 1e-6);
        const Vec3d c1 = middle - patch.normal * off - centre;
        const Vec3d g = normal - patch.normal * Dot(normal, patch.normal);
        const double r2 = patch.radius * (1.0 + 1e-6);
        const double least = LeastInLens(g, c1, r1, r2, patch.normal);
        if (least == std::numeric_limits<double>::infinity()) return false;
        const double most = -LeastInLens(g * -1.0, c1, r1, r2, patch.normal);
        const double at = Dot(normal, centre) - offset, thick = std::fabs(Dot(normal, patch.normal)) * half;
        const double rounding = 1e-7 * (1.0 + ball + patch.radius + Length(centre - middle));
        fromLow = std::max(fromLow, at + least - thick - rounding);
        fromHigh = std::min(fromHigh, at + most + thick + rounding);
        return true;
    }

    bool MayFace(const AabbNode& node, const Vec3d& normalLow, const Vec3d& normalHigh, const PatchBound& patch,
                 double reach) const {
        const Vec3d boxLow = ToDouble(node.min), boxHigh = ToDouble(node.max);
        double fromLow = -offset, fromHigh = -offset, toLow = 0.0, toHigh = 0.0, squared = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double gap = std::max({0.0, boxLow[axis] - high[axis], low[axis] - boxHigh[axis]});
            squared += gap * gap;
            const auto [fl, fh] = Product(normal[axis], normal[axis], boxLow[axis], boxHigh[axis]);
            fromLow += fl;
            fromHigh += fh;
            const auto [tl, th] =
                Product(normalLow[axis], normalHigh[axis], boxLow[axis] - high[axis], boxHigh[axis] - low[axis]);
            toLow += tl;
            toHigh += th;
        }
        // The patch's bounds, widened by a rounding's worth.
        const double turned = Dot(normal, patch.normal);
        const double across = Length(normal - patch.normal * turned) * patch.radius;
        const auto [cornerLow, cornerHigh] = std::minmax({turned * patch.cornerLow, turned * patch.cornerHigh});
        const double at = Dot(normal, patch.middle) - offset;
        const double rounding = 1e-9 * (1.0 + patch.radius + Length(patch.middle - corners[0]));
        fromLow = std::max(fromLow, cornerLow - across + at - rounding);
        fromHigh = std::min(fromHigh, cornerHigh + across + at + rounding);
        double planeLow = std::numeric_limits<double>::infinity(), planeHigh = -planeLow;
        for (const Vec3d& p : corners) {
            const double along = Dot(patch.normal, patch.middle - p), spread = patch.stray * Length(patch.middle - p);
            planeLow = std::min(planeLow, along - spread);
            planeHigh = std::max(planeHigh, along + spread);
        }
        toLow = std::max(toLow, patch.planeLow + planeLow - rounding);
        toHigh = std::min(toHigh, patch.planeHigh + planeHigh + rounding);
        if (!WithinReach(patch, reach, fromLow, fromHigh)) return false;
        return MaySigns(fromLow, fromHigh, toLow, toHigh, std::sqrt(squared));
    }
};

// The facing bounds of each tree's nodes. Two sheets that lie near one
// another but never face across (a sphere round another, both wound
// outwards) would otherwise have each face measure every face of the other
// within reach.
void BoundTrees(std::vector<GroupTree>& trees) {
    for (GroupTree& g : trees) {
        g.normals = BoundNormals(g.Mesh(), g.Tree());
        g.patches = BoundPatches(g.Mesh(), g.Tree());
    }
}

}  // namespace

ShellWall MeasureThinnestShellWall(const TriangleMesh& part, const AabbTree& tree, double reach) {
    ShellWall wall;
    if (!IsValidMesh(part) || part.TriangleCount() == 0 || !(reach > 0.0)) return wall;
    const Components pieces = FindComponents(part, JoinThrough::SharedEdges);
    if (pieces.Count() < 2) return wall;
    const double slack = QuerySlack(part);
    AabbTree labelled = tree;
    Work work;
    std::vector<GroupTree> trees = TreesOfGroups(part, labelled, pieces.ofTriangle);
    const std::vector<std::uint32_t> group = JoinNearPieces(part, trees, pieces, slack, wall.piecesJoined, work);
    for (std::uint32_t p = 0; p < group.size(); ++p) wall.piecesAfterJoin += group[p] == p ? 1 : 0;
    std::vector<std::uint32_t> ofTriangle(part.TriangleCount());
    for (std::size_t t = 0; t < ofTriangle.size(); ++t) ofTriangle[t] = group[pieces.ofTriangle[t]];
    if (std::all_of(ofTriangle.begin(), ofTriangle.end(), [&](std::uint32_t g) { return g == ofTriangle[0]; })) {
        wall.pairsMeasured = work.measured;
        wall.facesVisited = work.looked;
        return wall;
    }

    // Where no piece joined another, the groups are the pieces, and so are
    // their trees.
    if (wall.piecesAfterJoin != pieces.Count()) trees = TreesOfGroups(part, labelled, ofTriangle);
    BoundTrees(trees);
    const double limit = std::min(reach, 1e30);
    const std::size_t chunks = (part.TriangleCount() + kChunk - 1) / kChunk;
    std::vector<double> thinnest(chunks, limit / kCloser);
    ParallelForChunks<kChunk>(part.TriangleCount(), [&](std::uint64_t begin, std::uint64_t end, std::uint64_t chunk) {
        double least = limit / kCloser;  // so that walls up to the reach count
        double within = kCloser * least;
        std::uint64_t measured = 0, looked = 0;
        for (std::uint64_t i = begin; i < end; ++i) {
            const auto face = static_cast<std::uint32_t>(i);
            const Triangle t = CornersOf(part, face);
            const Vec3d normal = UnitNormal(t);
            if (normal == Vec3d{}) continue;
            const std::uint32_t own = ofTriangle[face];
            for (const GroupTree& g : trees) {
                if (g.only == own) continue;
                const FacingFrom facing(g.Tree(), t, normal);
                const auto cannotFace = [&](std::uint32_t node) {
                    return !facing.MayFace(g.Tree().nodes[node], g.normals.low[node], g.normals.high[node],
                                           g.patches[node], within + slack);
                };
                const auto look = [&](std::uint32_t u) {
                    u = g.Original(u);
                    if (ofTriangle[u] == own) return;
                    const Triangle other = CornersOf(part, u);
                    const double boxGap = BoxGap(t, other);
                    if (boxGap >= within) return;
                    const Vec3d otherNormal = UnitNormal(other);
                    const PlaneHeights heights(t, normal, other, otherNormal);
                    const double apart = std::max(boxGap, heights.Gap());
                    if (apart >= within || !heights.MayFaceAcross(apart)) return;
                    ++measured;
                    const Closest near = TriangleTriangle(t, other);
                    // Closer than the gap, the pieces would have been joined;
                    // only the rounding of a far part leaves such a pair.
                    if (near.distance < kThinnestPrintableGap || !(near.distance < within)) return;
                    if (FacesAcross(normal, otherNormal, near)) {
                        least = near.distance;
                        within = kCloser * least;
                    }
                };
                const Surface s{g.Mesh(), g.Tree(), slack};
                const bool mixed = g.only == GroupTree::kMixed;
                looked += ForEachNear(s, t, mixed ? &own : nullptr, mixed ? 1 : 0, within, look, cannotFace);
            }
        }
        thinnest[chunk] = least;
        work.measured += measured;
        work.looked += looked;
    });
    wall.pairsMeasured = work.measured;
    wall.facesVisited = work.looked;
    const double least = *std::min_element(thinnest.begin(), thinnest.end());
    if (least < limit) {
        wall.found = true;
        wall.thickness = least;
    }
    return wall;
}

}  // namespace ridgeforge::mesh
