// The pairs of a crowded cell: hub groups, arcs of directions about each hub,
// and a tree of boxes for the rest.
//
// Two triangles that share only their corner v meet anywhere else exactly
// when some direction from v points into both: a point p != v common to both
// gives the direction p - v, and a direction into both reaches, from v, a
// stretch of each. The directions into the triangle v, a, b are the great-
// circle arc from (a - v) / |a - v| to (b - v) / |b - v|; those into a
// triangle off v, the spherical triangle of its corners' directions. Their
// boxes are exact up to a slack far above the rounding: an arc's box is its
// ends and each axis's extreme on its circle where that falls within it.
#include "relief/validation/internal/CrowdedBucket.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>

#include "mesh/ParallelChunks.h"
#include "mesh/ScratchAllocator.h"
#include "relief/validation/internal/MainDirection.h"
#include "relief/validation/internal/SliverTree.h"

namespace ridgeforge::mesh {
namespace {

// Slack on the boxes of directions: far above the rounding of a few double
// operations on unit vectors; more would only hand on more pairs.
constexpr double kArcSlack = 1e-9;
// Triangles a parallel chunk meets a large group or the tree across groups
// with: each costs a few boxes and a tree query.
constexpr std::size_t kOthersChunk = 1024;
// A group's arcs are swept along an axis while that scans at most this many
// pairs per arc; beyond it they go in a tree.
constexpr std::uint64_t kSweptPerArc = 16;

struct Box {
    Vec3d low, high;
};

bool Overlap(const Box& a, const Box& b) {
    for (int axis = 0; axis < 3; ++axis) {
        if (a.low[axis] > b.high[axis] || b.low[axis] > a.high[axis]) return false;
    }
    return true;
}

Box Union(const Box& a, const Box& b) {
    Box u = a;
    for (int axis = 0; axis < 3; ++axis) {
        u.low[axis] = std::min(u.low[axis], b.low[axis]);
        u.high[axis] = std::max(u.high[axis], b.high[axis]);
    }
    return u;
}

// The sweep of a set of boxes along one axis: the boxes sorted on it, and
// how many pairs a scan forward from each box while the next still starts
// before it ends looks at.
struct Sweep {
    int axis = 0;
    ScratchVector<std::uint32_t> order;
    std::uint64_t scanned = std::numeric_limits<std::uint64_t>::max();
};

// The axis along which that scan looks at the fewest pairs, counted
// beforehand (by a binary search per box): along the axis where the centres
// spread furthest, a few boxes far off (a side's triangles joining a face's
// fan at its corner) can leave the rest all overlapping. Adds the boxes
// sorted to `compared`.
Sweep CheapestSweep(const ScratchVector<Box>& boxes, std::uint64_t& compared) {
    ScratchVector<std::uint32_t> order(boxes.size());
    ScratchVector<double> lows(boxes.size());
    Sweep best;
    for (int along = 0; along < 3; ++along) {
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t p, std::uint32_t q) { return boxes[p].low[along] < boxes[q].low[along]; });
        for (std::size_t i = 0; i < order.size(); ++i) lows[i] = boxes[order[i]].low[along];
        std::uint64_t scanned = 0;
        for (std::size_t i = 0; i < order.size() && scanned < best.scanned; ++i) {
            const auto next = lows.begin() + static_cast<std::ptrdiff_t>(i + 1);
            scanned +=
                static_cast<std::uint64_t>(std::upper_bound(next, lows.end(), boxes[order[i]].high[along]) - next);
        }
        compared += order.size();
        if (scanned < best.scanned) {
            best.scanned = scanned;
            best.axis = along;
            best.order = order;
        }
    }
    return best;
}

// Every overlapping pair of boxes once (i < j as positions in the sweep's
// order), by that scan. Stops when visit returns false. Adds the pairs of
// boxes compared to `compared`.
template <typename Visit>
bool SweepOverlaps(const ScratchVector<Box>& boxes, const Sweep& sweep, const Visit& visit, std::uint64_t& compared) {
    const int axis = sweep.axis;
    const ScratchVector<std::uint32_t>& best = sweep.order;
    for (std::size_t i = 0; i < best.size(); ++i) {
        const Box& a = boxes[best[i]];
        for (std::size_t j = i + 1; j < best.size() && boxes[best[j]].low[axis] <= a.high[axis]; ++j) {
            ++compared;
            if (Overlap(a, boxes[best[j]]) && !visit(best[i], best[j])) return false;
        }
    }
    return true;
}

// The box of the shorter great-circle arc from unit a to unit b: the ends,
// and each axis's extreme on the arc's circle where it falls within the arc.
// With n = a x b, the extreme towards +axis is the unit m along the axis less
// its part along n, whose component there is sqrt(1 - n_axis^2 / |n|^2); it
// lies within the arc when (a x m) . n = m . (n x a) and (m x b) . n =
// m . (b x n) are both at least 0, and as m is the axis less a multiple of n,
// which both n x a and b x n are square to, those are the axis's components
// of n x a and b x n (the opposite extreme: both at most 0).
Box GreatArcBox(const Vec3d& a, const Vec3d& b) {
    Box box{Vec3d{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
            Vec3d{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
    const Vec3d n = Cross(a, b);
    const double n2 = LengthSquared(n);
    if (n2 > 1e-300) {
        const Vec3d fromA = Cross(n, a), toB = Cross(b, n);
        for (int axis = 0; axis < 3; ++axis) {
            const double q = 1.0 - n[axis] * n[axis] / n2;
            if (!(q > 0.0)) continue;
            const double extreme = std::sqrt(q);
            if (fromA[axis] >= 0.0 && toB[axis] >= 0.0) box.high[axis] = std::max(box.high[axis], extreme);
            if (fromA[axis] <= 0.0 && toB[axis] <= 0.0) box.low[axis] = std::min(box.low[axis], -extreme);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        box.low[axis] -= kArcSlack;
        box.high[axis] += kArcSlack;
    }
    return box;
}

// The box of the spherical triangle of unit u0, u1, u2: its three arcs, and
// each axis's end of the sphere that lies within it. False when the three
// lie on one great circle, where they span no triangle.
bool SphericalTriangleBox(const Vec3d (&u)[3], Box& box) {
    const double turn = Dot(Cross(u[0], u[1]), u[2]);
    if (!(std::fabs(turn) > 1e-12)) return false;
    box = GreatArcBox(u[0], u[1]);
    for (const Box& edge : {GreatArcBox(u[1], u[2]), GreatArcBox(u[2], u[0])}) {
        for (int axis = 0; axis < 3; ++axis) {
            box.low[axis] = std::min(box.low[axis], edge.low[axis]);
            box.high[axis] = std::max(box.high[axis], edge.high[axis]);
        }
    }
    const double side = turn > 0.0 ? 1.0 : -1.0;
    for (int axis = 0; axis < 3; ++axis) {
        for (double sense : {-1.0, 1.0}) {
            Vec3d e{};
            e[axis] = sense;
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside = inside && Dot(Cross(u[k], u[(k + 1) % 3]), e) * side >= -1e-9;
            if (inside) (sense < 0.0 ? box.low[axis] : box.high[axis]) = sense;
        }
    }
    return true;
}

// The box of the directions into a triangle whose corners' unit directions
// u lie on one great circle to within the rounding, as when the hub lies in
// or near the triangle's plane (a face beside the hub's own, a fan's
// neighbour in its plane). When all three lie within 80 degrees of their
// mean the hub is off the triangle, and its directions fill the sliver of
// the sphere along the three shorter arcs between them: no wider than its
// inradius, which its area bounds (at these spreads below 1e-10, from the
// solid angle of Van Oosterom and Strackee for |turn| < 1e-12) to within
// 6e-6. False otherwise: the hub may lie within the triangle.
bool FlatSphericalTriangleBox(const Vec3d (&u)[3], Box& box) {
    constexpr double kCos80 = 0.17364817766693033;
    constexpr double kSliverWidth = 1e-5;
    const Vec3d sum = u[0] + u[1] + u[2];
    const double l = Length(sum);
    if (!(l > 0.0) || !std::isfinite(l)) return false;
    for (const Vec3d& d : u) {
        if (!(Dot(d, sum) > kCos80 * l)) return false;
    }
    box = GreatArcBox(u[0], u[1]);
    for (const Box& edge : {GreatArcBox(u[1], u[2]), GreatArcBox(u[2], u[0])}) {
        for (int axis = 0; axis < 3; ++axis) {
            box.low[axis] = std::min(box.low[axis], edge.low[axis]);
            box.high[axis] = std::max(box.high[axis], edge.high[axis]);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        box.low[axis] -= kSliverWidth;
        box.high[axis] += kSliverWidth;
    }
    return true;
}

// The plane of a flat fan, through its hub: a face written as a fan lies in
// one, to within the rounding of its corners. A triangle meets a member only
// within the thin slab about the plane that holds the members; seen along
// the plane's normal (any linear map that flattens it will do, as it maps
// both the member and the triangle's part in the slab to what holds their
// common points), that part covers a range of directions about the hub, and
// each member the range between its far corners. Two faces at right angles
// through one corner then meet only along their edge, and a face parallel
// to the fan's not at all, where their directions in space overlap widely.
struct FanPlane {
    Vec3d hub, normal, across[2];
    double reach = 0.0;  // of the members' corners from the hub
    double slab = 0.0;   // how far the members' corners lie off the plane
};

// The direction about the hub of a point seen along the plane's normal, as
// a unit vector (x, y, 0); false when it lies on the normal through the hub.
bool DirectionInPlane(const FanPlane& plane, const Vec3d& fromHub, Vec3d& unit) {
    const Vec3d w{Dot(fromHub, plane.across[0]), Dot(fromHub, plane.across[1]), 0.0};
    const double l = Length(w);
    if (!(l > 0.0) || !std::isfinite(l)) return false;
    unit = w * (1.0 / l);
    return true;
}

// Where a triangle meets the fan's slab, as the box of its directions about
// the hub in the plane. None when no part of it lies in the slab; false when
// its part may reach round the hub (or gives no directions), so that its
// directions rule nothing out.
enum class SlabPart { kNone, kDirections, kAnywhere };
SlabPart DirectionsInSlab(const FanPlane& plane, const TriangleRecord& triangle, Box& box) {
    struct Corner {
        Vec3d at;       // from the hub
        double height;  // off the plane
    };
    ScratchVector<Corner> polygon;
    double far = plane.reach;
    for (const Vec3f& c : triangle.corners) {
        const Vec3d at = ToDouble(c) - plane.hub;
        polygon.push_back({at, Dot(at, plane.normal)});
        far = std::max(far, Length(at));
    }
    if (!std::isfinite(far)) return SlabPart::kAnywhere;
    // The slab widened far past the rounding of the heights and the cuts.
    const double reach = plane.slab + 1e-9 * far;
    // Clipped to below +reach, then (heights turned over) to above -reach.
    for (int side = 0; side < 2; ++side) {
        ScratchVector<Corner> kept;
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            const Corner& a = polygon[k];
            const Corner& b = polygon[(k + 1) % polygon.size()];
            if (a.height <= reach) kept.push_back(a);
            if ((a.height <= reach) != (b.height <= reach)) {
                const double t = (reach - a.height) / (b.height - a.height);
                kept.push_back({a.at + (b.at - a.at) * t, reach});
            }
        }
        for (Corner& c : kept) c.height = -c.height;
        polygon = std::move(kept);
        if (polygon.empty()) return SlabPart::kNone;
    }
    // The range of directions, each taken from the first's: a convex part
    // that keeps off the hub spans less than a half turn.
    Vec3d first;
    if (!DirectionInPlane(plane, polygon[0].at, first)) return SlabPart::kAnywhere;
    Vec3d low = first, high = first;
    double lowest = 0.0, highest = 0.0;
    for (std::size_t k = 1; k < polygon.size(); ++k) {
        Vec3d u;
        if (!DirectionInPlane(plane, polygon[k].at, u)) return SlabPart::kAnywhere;
        const double turn = std::atan2(first.x * u.y - first.y * u.x, first.x * u.x + first.y * u.y);
        if (turn < lowest) {
            lowest = turn;
            low = u;
        }
        if (turn > highest) {
            highest = turn;
            high = u;
        }
    }
    if (!(highest - lowest < 3.14159 - 1e-3)) return SlabPart::kAnywhere;
    box = GreatArcBox(low, high);
    return SlabPart::kDirections;
}

// A bounding-volume tree over boxes (splits by the surface area heuristic,
// leaves of a few), for many queries by box.
// Each item may carry a second box, in another space, whose unions the
// nodes keep as well: a query rules a node out by either, so that a fan's
// arcs of directions that a triangle's directions meet are found only near
// where the triangle itself lies.
class BoxTree {
public:
    explicit BoxTree(const ScratchVector<Box>& boxes, const ScratchVector<Box>* second = nullptr)
        : boxes_(boxes), second_(second), order_(boxes.size()), centres_(boxes.size()) {
        for (std::uint32_t i = 0; i < order_.size(); ++i) {
            order_[i] = i;
            centres_[i] = (boxes[i].low + boxes[i].high) * 0.5;
        }
        if (!order_.empty()) Build(0, order_.size());
    }

    // visit(i) for every item i whose box overlaps `query` and whose second
    // box overlaps `secondQuery`; a query that is null rules nothing out.
    // False from visit stops. Adds the nodes and items compared to `compared`.
    template <typename Visit>
    bool Query(const Box* query, const Box* secondQuery, const Visit& visit, std::uint64_t& compared) const {
        return Query(query, secondQuery, visit, compared, [](const Box&) { return true; });
    }

    // The same, passing over every node and item whose box `mayHold` rules
    // out: a test that holds for a box holds for every box within it.
    template <typename Visit, typename MayHold>
    bool Query(const Box* query, const Box* secondQuery, const Visit& visit, std::uint64_t& compared,
               const MayHold& mayHold) const {
        if (nodes_.empty()) return true;
        if (second_ == nullptr) secondQuery = nullptr;
        const auto overlaps = [&](const Box& box, const Box& secondBox) {
            return (query == nullptr || Overlap(box, *query)) &&
                   (secondQuery == nullptr || Overlap(secondBox, *secondQuery)) && mayHold(box);
        };
        ScratchVector<std::uint32_t> stack{0};
        while (!stack.empty()) {
            const Node& node = nodes_[stack.back()];
            stack.pop_back();
            ++compared;
            if (!overlaps(node.box, node.second)) continue;
            if (node.leaf) {
                compared += node.end - node.begin;
                for (std::size_t k = node.begin; k < node.end; ++k) {
                    const std::uint32_t i = order_[k];
                    if (overlaps(boxes_[i], second_ == nullptr ? boxes_[i] : (*second_)[i]) && !visit(i)) return false;
                }
            } else {
                stack.push_back(node.left);
                stack.push_back(node.right);
            }
        }
        return true;
    }

private:
    struct Node {
        Box box, second;
        bool leaf = false;
        std::size_t begin = 0, end = 0;
        std::uint32_t left = 0, right = 0;
    };

    static void Grow(Box& box, const Box& by) {
        for (int axis = 0; axis < 3; ++axis) {
            box.low[axis] = std::min(box.low[axis], by.low[axis]);
            box.high[axis] = std::max(box.high[axis], by.high[axis]);
        }
    }

    // Where to split the items begin to end, put in order for it: the split
    // between bins of their centres that least costs the two halves' boxes'
    // surface areas times their counts (Goldsmith and Salmon; binned as in
    // Wald, "On fast construction of SAH-based bounding volume hierarchies",
    // 2007), so that boxes of one shape and place go together. Sheets about
    // one centre have their centres on three lines through it, where a split
    // at the median mixes the sheets of all sizes. Splits leaving fewer than
    // an eighth on one side, which could make the tree deep, are passed
    // over; with none left, and for a few items, the median along the
    // furthest spread.
    std::size_t Split(std::size_t begin, std::size_t end, const Vec3d& centreLow, const Vec3d& centreHigh) {
        constexpr int kBins = 16;
        // Below this the median costs little more to search, and less to build.
        constexpr std::size_t kSmallNode = 32;
        const std::size_t n = end - begin, least = std::max<std::size_t>(1, n / 8);
        const auto centre = [&](std::uint32_t i, int axis) { return centres_[i][axis]; };
        const auto area = [](const Box& b) {
            const Vec3d d = b.high - b.low;
            return d.x * d.y + d.y * d.z + d.z * d.x;
        };
        const auto binOf = [&](std::uint32_t i, int axis) {
            const double span = centreHigh[axis] - centreLow[axis];
            const auto bin = static_cast<int>((centre(i, axis) - centreLow[axis]) / span * kBins);
            return std::clamp(bin, 0, kBins - 1);
        };
        double bestCost = std::numeric_limits<double>::infinity();
        int bestAxis = -1, bestBin = 0;
        for (int axis = 0; axis < 3 && n > kSmallNode; ++axis) {
            if (!(centreHigh[axis] > centreLow[axis])) continue;
            std::size_t count[kBins] = {};
            Box bound[kBins];
            for (std::size_t k = begin; k < end; ++k) {
                const std::uint32_t i = order_[k];
                const int b = binOf(i, axis);
                if (count[b]++ == 0) {
                    bound[b] = boxes_[i];
                } else {
                    Grow(bound[b], boxes_[i]);
                }
            }
            // The cost of the low side up to each split, then the high side's added.
            double lowCost[kBins] = {};
            std::size_t lowCount[kBins] = {};
            Box sum{};
            std::size_t seen = 0;
            const auto takeIn = [&](int b) {
                if (count[b] == 0) return;
                if (seen == 0) {
                    sum = bound[b];
                } else {
                    Grow(sum, bound[b]);
                }
                seen += count[b];
            };
            for (int b = 0; b + 1 < kBins; ++b) {
                takeIn(b);
                lowCount[b] = seen;
                lowCost[b] = seen == 0 ? 0.0 : area(sum) * static_cast<double>(seen);
            }
            seen = 0;
            for (int b = kBins - 1; b > 0; --b) {
                takeIn(b);
                // Splitting between bins b - 1 and b.
                if (lowCount[b - 1] < least || seen < least) continue;
                const double cost = lowCost[b - 1] + area(sum) * static_cast<double>(seen);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestBin = b;
                }
            }
        }
        const auto first = order_.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = order_.begin() + static_cast<std::ptrdiff_t>(end);
        if (bestAxis >= 0) {
            const auto cut = std::partition(first, last, [&](std::uint32_t i) { return binOf(i, bestAxis) < bestBin; });
            return static_cast<std::size_t>(cut - order_.begin());
        }
        const Vec3d spread = centreHigh - centreLow;
        const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
        const std::size_t middle = begin + n / 2;
        std::nth_element(first, order_.begin() + static_cast<std::ptrdiff_t>(middle), last,
                         [&](std::uint32_t p, std::uint32_t q) { return centre(p, axis) < centre(q, axis); });
        return middle;
    }

    std::uint32_t Build(std::size_t begin, std::size_t end) {
        const auto at = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
        Box box = boxes_[order_[begin]];
        Box second = second_ == nullptr ? box : (*second_)[order_[begin]];
        Vec3d centreLow = centres_[order_[begin]], centreHigh = centreLow;
        for (std::size_t k = begin + 1; k < end; ++k) {
            Grow(box, boxes_[order_[k]]);
            if (second_ != nullptr) Grow(second, (*second_)[order_[k]]);
            const Vec3d& centre = centres_[order_[k]];
            for (int axis = 0; axis < 3; ++axis) {
                centreLow[axis] = std::min(centreLow[axis], centre[axis]);
                centreHigh[axis] = std::max(centreHigh[axis], centre[axis]);
            }
        }
        nodes_[at].box = box;
        nodes_[at].second = second;
        if (end - begin <= 4) {
            nodes_[at].leaf = true;
            nodes_[at].begin = begin;
            nodes_[at].end = end;
            return at;
        }
        const std::size_t middle = Split(begin, end, centreLow, centreHigh);
        const std::uint32_t left = Build(begin, middle);
        const std::uint32_t right = Build(middle, end);
        nodes_[at].left = left;
        nodes_[at].right = right;
        return at;
    }

    const ScratchVector<Box>& boxes_;
    const ScratchVector<Box>* second_;
    ScratchVector<std::uint32_t> order_;
    ScratchVector<Vec3d> centres_;
    ScratchVector<Node> nodes_;
};

// The box of the spherical triangle of unit u0, u1, u2, spanning one or
// lying along one great circle; false when neither gives one.
bool AnyDirectionBox(const Vec3d (&u)[3], Box& box) {
    return SphericalTriangleBox(u, box) || FlatSphericalTriangleBox(u, box);
}

// The unit ends of a member's arc of directions about the hub.
using ArcEnds = std::array<Vec3d, 2>;

// The planes through the centre along the sides of the spherical triangle
// of unit u, each turned towards its third corner: those well set (a normal
// far longer than its rounding, the third corner clearly off the side).
struct SidePlanes {
    std::array<Vec3d, 3> inward;
    int count = 0;
};

constexpr double kWellSet = 1e-6;

bool Beyond(const Vec3d& normal, const Vec3d& p) { return Dot(normal, p) < -kArcSlack; }

SidePlanes SidePlanesOf(const Vec3d (&u)[3]) {
    SidePlanes planes;
    for (int k = 0; k < 3; ++k) {
        const Vec3d side = Cross(u[k], u[(k + 1) % 3]);
        const double ls = Length(side);
        if (!(ls > kWellSet) || !std::isfinite(ls)) continue;
        Vec3d inward = side * (1.0 / ls);
        const double third = Dot(inward, u[(k + 2) % 3]);
        if (std::fabs(third) <= kArcSlack) continue;
        if (third < 0.0) inward = inward * -1.0;
        planes.inward[planes.count++] = inward;
    }
    return planes;
}

// Whether a box lies wholly beyond one of the side planes, clear of the
// slack by far more than the rounding of a dot product: then both ends of
// every arc within it lie beyond that plane as well.
bool BoxBeyondASide(const SidePlanes& planes, const Box& box) {
    constexpr double kClear = kArcSlack + 1e-12;
    for (int k = 0; k < planes.count; ++k) {
        const Vec3d& n = planes.inward[k];
        double most = 0.0;
        for (int axis = 0; axis < 3; ++axis) most += n[axis] * (n[axis] >= 0.0 ? box.high[axis] : box.low[axis]);
        if (most < -kClear) return true;
    }
    return false;
}

// Whether the great-circle arc between the unit ends may enter the
// spherical triangle of unit u (the directions of the positive sums of its
// corners), false only where a plane through the centre parts the two: the
// arc's own plane with every corner beyond it on one side, or a side's plane
// (`sides`, SidePlanesOf(u)) with both ends beyond it on the side away from
// the third corner. The planes are taken only where they are well set, and
// the parting must clear the same slack the boxes keep. A triangle's plane
// through the hub touches its fan's arcs along a single direction where the
// fan's sides are tangent to it (a cone's side seen from a copy of its apex
// a float step away): the boxes of such a band hold many arcs all along it,
// which these planes part from it.
bool ArcMayEnter(const ArcEnds& arc, const Vec3d (&u)[3], const SidePlanes& sides) {
    const Vec3d n = Cross(arc[0], arc[1]);
    const double ln = Length(n);
    if (ln > kWellSet && std::isfinite(ln)) {
        const Vec3d unit = n * (1.0 / ln);
        if ((Beyond(unit, u[0]) && Beyond(unit, u[1]) && Beyond(unit, u[2])) ||
            (Beyond(unit * -1.0, u[0]) && Beyond(unit * -1.0, u[1]) && Beyond(unit * -1.0, u[2])))
            return false;
    }
    for (int k = 0; k < sides.count; ++k) {
        if (Beyond(sides.inward[k], arc[0]) && Beyond(sides.inward[k], arc[1])) return false;
    }
    return true;
}

// The arcs of a fan's tree (the world box `world` ruling out as well) whose
// boxes meet the directions u of a triangle off the hub, whose box is
// `box`, and that may enter those directions (ArcMayEnter, `ends` each
// arc's). A triangle that passes within a float step of the hub (one fanned
// from a copy of it a step away) gives a long thin band of directions that
// sweeps from the copy's direction round to its far corners: its box holds
// a large part of the fan, of which the band meets a few. Such a band is
// cut in two across its longest side while its box catches more than a few
// arcs; the two halves hold all its directions (each ends on the side's
// middle, which lies on the side's arc). At most 128 pieces, each piece's
// arcs kept once. Each arc a piece's box catches is compared with it.
void ArcsAlongDirections(const BoxTree& tree, const ScratchVector<ArcEnds>& ends, const Vec3d (&u)[3], const Box& box,
                         const Box& world, ScratchVector<std::uint32_t>& arcs, std::uint64_t& compared) {
    constexpr std::size_t kFewArcs = 8;
    constexpr std::size_t kMostPieces = 128;
    struct Piece {
        Vec3d u[3];
        Box box;
    };
    ScratchVector<Piece> pieces{Piece{{u[0], u[1], u[2]}, box}};
    std::size_t looked = 0;
    ScratchVector<std::uint32_t> caught;
    while (!pieces.empty()) {
        const Piece piece = pieces.back();
        pieces.pop_back();
        caught.clear();
        // A node wholly beyond a side holds no arc that may enter: the
        // query then costs what lies near the band, not all its box holds.
        const SidePlanes sides = SidePlanesOf(piece.u);
        tree.Query(
            &piece.box, &world,
            [&](std::uint32_t i) {
                ++compared;
                if (ArcMayEnter(ends[i], piece.u, sides)) caught.push_back(i);
                return true;
            },
            compared, [&](const Box& held) { return !BoxBeyondASide(sides, held); });
        ++looked;
        // The longest side, and whether the band is thin across it: its
        // width there is about the turn (twice its area) over the side.
        int longest = 0;
        double side = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double l = LengthSquared(piece.u[(k + 1) % 3] - piece.u[k]);
            if (l > side) {
                side = l;
                longest = k;
            }
        }
        const Vec3d& a = piece.u[longest];
        const Vec3d& b = piece.u[(longest + 1) % 3];
        const Vec3d& c = piece.u[(longest + 2) % 3];
        const double turn = std::fabs(Dot(Cross(a, b), c));
        const Vec3d sum = a + b;
        const double l = Length(sum);
        Piece halves[2];
        const bool split = caught.size() > kFewArcs && looked + pieces.size() < kMostPieces && side > 8.0 * turn &&
                           l > 1e-6 && std::isfinite(l);
        if (split) {
            const Vec3d middle = sum * (1.0 / l);
            halves[0] = Piece{{a, middle, c}, {}};
            halves[1] = Piece{{middle, b, c}, {}};
        }
        if (split && AnyDirectionBox(halves[0].u, halves[0].box) && AnyDirectionBox(halves[1].u, halves[1].box)) {
            pieces.push_back(halves[0]);
            pieces.push_back(halves[1]);
        } else {
            arcs.insert(arcs.end(), caught.begin(), caught.end());
        }
    }
    std::sort(arcs.begin(), arcs.end());
    arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
}

// Every overlapping pair of boxes once, by the cheapest sweep where that
// scans few pairs, otherwise from a tree of the boxes: fans in several
// planes about one hub are each thin across their own plane, so that along
// every axis one of them overlaps itself whole. Stops when visit returns
// false. Adds the boxes compared to `compared`.
template <typename Visit>
bool ForEachOverlap(const ScratchVector<Box>& boxes, const Visit& visit, std::uint64_t& compared) {
    const Sweep sweep = CheapestSweep(boxes, compared);
    if (sweep.scanned <= kSweptPerArc * boxes.size()) return SweepOverlaps(boxes, sweep, visit, compared);
    const BoxTree tree(boxes);
    for (std::uint32_t p = 0; p < boxes.size(); ++p) {
        if (!tree.Query(
                &boxes[p], nullptr, [&](std::uint32_t q) { return q <= p || visit(p, q); }, compared)) {
            return false;
        }
    }
    return true;
}

// The planes a large group's members lie in (see FitPlanes), found once for
// both its searches.
struct GroupPlanes {
    bool flat = false;
    // When every member's corners have one coordinate along an axis, that
    // axis and coordinate; -1 otherwise.
    int across = -1;
    float level = 0.0f;
    Vec3d hub;
    ScratchVector<FanPlane> planes;
    ScratchVector<std::uint8_t> planeOf;
};

class CrowdedCell {
public:
    CrowdedCell(const TriangleMesh& mesh, std::span<const TriangleRecord> records, const std::uint32_t* triangles,
                std::size_t count, const CrowdedPairVisit& visit, std::vector<std::uint32_t>& found,
                std::span<const SheetLayer> layers)
        : mesh_(mesh),
          records_(records),
          triangles_(triangles, triangles + count),
          visit_(visit),
          found_(found),
          layers_(layers) {}

    std::uint64_t Compared() const { return compared_.load(); }

    void Run() {
        FindHubs();
        // Groups: runs of one hub, within them runs of one corner set.
        ScratchVector<std::uint32_t> order(triangles_.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::uint32_t p, std::uint32_t q) {
            return std::tie(hub_[p], corners_[p], triangles_[p]) < std::tie(hub_[q], corners_[q], triangles_[q]);
        });
        group_.assign(triangles_.size(), 0);
        inFan_.assign(triangles_.size(), 0);
        ScratchVector<std::pair<std::size_t, std::size_t>> fans;
        std::vector<GroupPlanes> fanPlanes;
        std::uint32_t groups = 0;
        for (std::size_t begin = 0; begin < order.size();) {
            std::size_t end = begin + 1;
            while (end < order.size() && hub_[order[end]] == hub_[order[begin]]) ++end;
            for (std::size_t k = begin; k < end; ++k) group_[order[k]] = groups;
            ++groups;
            const bool large = end - begin > kCrowdedCell;
            if (large) fanPlanes.push_back(PlanesOf(order.data() + begin, end - begin));
            if (!WithinGroup(order.data() + begin, end - begin, large ? &fanPlanes.back() : nullptr)) return;
            if (large) {
                fans.emplace_back(begin, end);
                for (std::size_t k = begin; k < end; ++k) inFan_[order[k]] = 1;
            }
            begin = end;
        }
        if (groups < 2) return;
        // A cell of many large groups (the sides of a twisted prism after
        // simplifying, fanned in runs) would pass over all its triangles for
        // each group: there each group asks a tree of turned boxes for those
        // about it.
        if (fans.size() > 1) BuildAround();
        // A large group meets the triangles of the others through the
        // directions from its hub; the rest meet in the grid.
        for (std::size_t f = 0; f < fans.size(); ++f) {
            const auto& [begin, end] = fans[f];
            if (!FanAgainstOthers(order.data() + begin, end - begin, fanPlanes[f])) return;
        }
        AcrossGroups();
    }

private:
    // Each triangle's hub: of its corners, the one the most triangles of
    // the cell share (the lowest index among equals).
    void FindHubs() {
        const std::size_t n = triangles_.size();
        corners_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::array<std::uint32_t, 3> c;
            for (int k = 0; k < 3; ++k) c[k] = mesh_.indices[3 * std::size_t{triangles_[i]} + k];
            std::sort(c.begin(), c.end());
            corners_[i] = c;
        }
        const ScratchVector<std::uint32_t> sharing = Sharing();
        hub_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            int best = 0;
            for (int k = 1; k < 3; ++k) {
                if (sharing[3 * i + k] > sharing[3 * i + best]) best = k;
            }
            hub_[i] = corners_[i][best];
        }
    }

    // For each corner (place 3 x position + k), how many corners of the
    // cell have its index. Counted in an array over the mesh's vertices when
    // that is not much longer than the cell's corners (the cell of a fan's
    // hub can hold most of a part); otherwise the corners are sorted once
    // with their places, and each learns its sharing from its run.
    ScratchVector<std::uint32_t> Sharing() const {
        const std::size_t places = 3 * corners_.size();
        ScratchVector<std::uint32_t> sharing(places);
        constexpr std::size_t kCountingShare = 8;
        if (mesh_.vertices.size() <= kCountingShare * places) {
            ScratchVector<std::uint32_t> count(mesh_.vertices.size(), 0);
            for (const auto& c : corners_)
                for (const std::uint32_t v : c) ++count[v];
            for (std::size_t p = 0; p < places; ++p) sharing[p] = count[corners_[p / 3][p % 3]];
            return sharing;
        }
        ScratchVector<std::uint64_t> sorted(places);  // corner index, then place
        for (std::size_t p = 0; p < places; ++p) sorted[p] = std::uint64_t{corners_[p / 3][p % 3]} << 32 | p;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t begin = 0; begin < places;) {
            std::size_t end = begin + 1;
            while (end < places && sorted[end] >> 32 == sorted[begin] >> 32) ++end;
            for (std::size_t k = begin; k < end; ++k)
                sharing[sorted[k] & 0xffffffffu] = static_cast<std::uint32_t>(end - begin);
            begin = end;
        }
        return sharing;
    }

    bool Visit(std::uint32_t p, std::uint32_t q) const { return Visit(p, q, found_); }
    bool Visit(std::uint32_t p, std::uint32_t q, std::vector<std::uint32_t>& found) const {
        const std::uint32_t a = triangles_[p], b = triangles_[q];
        if (!layers_.empty() && LayersApart(layers_[a], layers_[b])) return true;
        return a < b ? visit_(a, b, found) : visit_(b, a, found);
    }

    // The arc of directions from the hub into a triangle, as a box; false
    // when the triangle gives no clean arc there (the hub repeated or off
    // its corners, a corner on the hub, or the far corners on opposite
    // sides of it), so that it must be paired with every other.
    bool ArcBox(std::uint32_t position, Box& box) const {
        ArcEnds ends;
        return ArcBox(position, box, ends);
    }
    bool ArcBox(std::uint32_t position, Box& box, ArcEnds& ends) const {
        Vec3d toA, toB;
        if (!FromHub(position, toA, toB)) return false;
        const double la = Length(toA), lb = Length(toB);
        if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb)) return false;
        ends = {toA * (1.0 / la), toB * (1.0 / lb)};
        // Opposite directions span no single arc.
        if (!(Length(ends[0] + ends[1]) > 1e-6)) return false;
        box = GreatArcBox(ends[0], ends[1]);
        return true;
    }

    // A triangle's two corners other than the hub, from the hub; false when
    // the hub is not one of its corners exactly once.
    bool FromHub(std::uint32_t position, Vec3d& toA, Vec3d& toB) const {
        const std::uint32_t t = triangles_[position];
        const std::uint32_t* idx = &mesh_.indices[3 * std::size_t{t}];
        int at = -1, seen = 0;
        for (int k = 0; k < 3; ++k) {
            if (idx[k] == hub_[position]) {
                at = k;
                ++seen;
            }
        }
        if (seen != 1) return false;
        const TriangleRecord& r = records_[t];
        const Vec3d v = ToDouble(r.corners[at]);
        toA = ToDouble(r.corners[(at + 1) % 3]) - v;
        toB = ToDouble(r.corners[(at + 2) % 3]) - v;
        return true;
    }

    // A large group's hub and the planes its members lie in.
    GroupPlanes PlanesOf(const std::uint32_t* members, std::size_t count) const {
        GroupPlanes group;
        const std::uint32_t first = triangles_[members[0]];
        int at = 0;
        for (int k = 0; k < 3; ++k) {
            if (mesh_.indices[3 * std::size_t{first} + k] == hub_[members[0]]) at = k;
        }
        group.hub = ToDouble(records_[first].corners[at]);
        group.flat = FitPlanes(group.hub, members, count, group.planes, group.planeOf);
        if (group.flat && group.planes.size() == 1) {
            group.across = AcrossAxis(members, count);
            group.level = records_[first].corners[0][std::max(group.across, 0)];
        }
        return group;
    }

    // The axis along which every member's corners have exactly one
    // coordinate (-1 for none): a fan in a plane across an axis, whose
    // plane a triangle lies in exactly when its corners have it too. Tilted
    // planes rarely hold float corners exactly, and are not looked for.
    int AcrossAxis(const std::uint32_t* members, std::size_t count) const {
        const Vec3f at = records_[triangles_[members[0]]].corners[0];
        for (int axis = 0; axis < 3; ++axis) {
            bool all = true;
            for (std::size_t i = 0; i < count && all; ++i) {
                for (const Vec3f& c : records_[triangles_[members[i]]].corners) all = all && c[axis] == at[axis];
            }
            if (all) return axis;
        }
        return -1;
    }

    static bool InPlane(const GroupPlanes& group, const TriangleRecord& triangle) {
        for (const Vec3f& c : triangle.corners) {
            if (!(c[group.across] == group.level)) return false;
        }
        return true;
    }

    // The planes through the hub that nearly all of a large group's members
    // lie in, each to within a millionth of their reach: a face written as a
    // fan, joined in its cell by a few triangles of the faces beside it whose
    // corner most shared there is its hub, or the faces at a corner that an
    // exporter fans from it, each in its own plane. Each member's plane is
    // written to `planeOf` (kOffPlanes for none); those off every plane meet
    // others by their boxes alone, so there may be few: false when more than
    // 64 or an eighth of the members lie off the planes found (at most
    // kMostPlanes, each taken through a member where it holds the most of
    // those left), or one has no single hub.
    static constexpr std::uint8_t kOffPlanes = 0xff;
    static constexpr std::size_t kMostPlanes = 8;
    bool FitPlanes(const Vec3d& hub, const std::uint32_t* members, std::size_t count, ScratchVector<FanPlane>& planes,
                   ScratchVector<std::uint8_t>& planeOf) const {
        ScratchVector<Vec3d> toA(count), toB(count);
        double reach = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            if (!FromHub(members[k], toA[k], toB[k])) return false;
            reach = std::max({reach, Length(toA[k]), Length(toB[k])});
        }
        if (!(reach > 0.0) || !std::isfinite(reach)) return false;
        const double thin = 1e-6 * reach;
        planeOf.assign(count, kOffPlanes);
        planes.clear();
        const std::size_t mostOff = std::min<std::size_t>(count / 8, 64);
        ScratchVector<std::uint32_t> left(count);
        for (std::uint32_t k = 0; k < count; ++k) left[k] = k;
        ScratchVector<std::uint8_t> near(count, 0);
        // Marks the members left that lie in the plane across `normal`, and counts them.
        const auto mark = [&](const Vec3d& normal) {
            std::size_t in = 0;
            for (const std::uint32_t k : left) {
                near[k] = std::fabs(Dot(toA[k], normal)) <= thin && std::fabs(Dot(toB[k], normal)) <= thin ? 1 : 0;
                in += near[k];
            }
            return in;
        };
        while (left.size() > mostOff && planes.size() < kMostPlanes) {
            const std::size_t n = left.size();
            std::size_t most = 0;
            Vec3d best{};
            for (const std::size_t pick : {std::size_t{0}, n / 3, n / 2, 2 * n / 3, n - 1}) {
                const Vec3d cross = Cross(toA[left[pick]], toB[left[pick]]);
                const double l = Length(cross);
                if (!(l > 0.0) || !std::isfinite(l)) continue;
                const std::size_t in = mark(cross * (1.0 / l));
                if (in > most) {
                    most = in;
                    best = cross * (1.0 / l);
                }
            }
            if (most == 0) break;
            // The plane of one sliver tilts by the rounding of its corners over
            // its width: the sum of the members' normals on it does not.
            mark(best);
            Vec3d normal{};
            for (const std::uint32_t k : left) {
                const Vec3d cross = Cross(toA[k], toB[k]);
                if (near[k] != 0) normal += Dot(cross, best) < 0.0 ? cross * -1.0 : cross;
            }
            const double l = Length(normal);
            if (!(l > 0.0) || !std::isfinite(l)) break;
            FanPlane plane;
            plane.normal = normal * (1.0 / l);
            if (mark(plane.normal) == 0) break;
            plane.hub = hub;
            plane.reach = reach;
            ScratchVector<std::uint32_t> still;
            for (const std::uint32_t k : left) {
                if (near[k] == 0) {
                    still.push_back(k);
                    continue;
                }
                planeOf[k] = static_cast<std::uint8_t>(planes.size());
                plane.slab =
                    std::max({plane.slab, std::fabs(Dot(toA[k], plane.normal)), std::fabs(Dot(toB[k], plane.normal))});
            }
            const Vec3d helper = std::fabs(plane.normal.x) < 0.6 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
            const Vec3d side = Cross(plane.normal, helper);
            plane.across[0] = side * (1.0 / Length(side));
            plane.across[1] = Cross(plane.normal, plane.across[0]);
            planes.push_back(plane);
            left = std::move(still);
        }
        return left.size() <= mostOff;
    }

    // A member's far corners' directions about the hub seen along a flat
    // fan's normal, as a box; false when they give no clean range.
    bool ArcInPlane(const FanPlane& plane, std::uint32_t position, Box& box) const {
        Vec3d toA, toB, ua, ub;
        if (!FromHub(position, toA, toB) || !DirectionInPlane(plane, toA, ua) || !DirectionInPlane(plane, toB, ub)) {
            return false;
        }
        if (!(Length(ua + ub) > 1e-6)) return false;
        box = GreatArcBox(ua, ub);
        return true;
    }

    // Where each run of one corner set starts among a group's members, and
    // where the last ends.
    ScratchVector<std::size_t> ClassStarts(const std::uint32_t* members, std::size_t count) const {
        ScratchVector<std::size_t> classStart;
        for (std::size_t k = 0; k < count; ++k) {
            if (k == 0 || corners_[members[k]] != corners_[members[k - 1]]) classStart.push_back(k);
        }
        classStart.push_back(count);
        return classStart;
    }

    // Pairs within one group. A large group whose members lie in a few
    // planes (`planes`, or null) sweeps each plane's arcs alone, and meets
    // two planes' arcs only where those of each overlap all the other's:
    // about the line where the planes cross.
    bool WithinGroup(const std::uint32_t* members, std::size_t count, const GroupPlanes* planes) {
        if (count < 2) return true;
        const ScratchVector<std::size_t> classStart = ClassStarts(members, count);
        const std::size_t classes = classStart.size() - 1;
        const auto pairClasses = [&](std::size_t c, std::size_t d) {
            for (std::size_t i = classStart[c]; i < classStart[c + 1]; ++i) {
                for (std::size_t j = classStart[d]; j < classStart[d + 1]; ++j) {
                    if (!Visit(members[i], members[j])) return false;
                }
            }
            return true;
        };
        ScratchVector<Box> arcs;
        ScratchVector<std::size_t> arcClass, wild;
        for (std::size_t c = 0; c < classes; ++c) {
            Box box;
            if (ArcBox(members[classStart[c]], box)) {
                arcs.push_back(box);
                arcClass.push_back(c);
            } else {
                wild.push_back(c);
            }
        }
        compared_ += wild.size() * classes;
        for (std::size_t w = 0; w < wild.size(); ++w) {
            for (std::size_t c = 0; c < classes; ++c) {
                // Each wild class meets every clean one, and each later wild one.
                const bool isWild = std::binary_search(wild.begin(), wild.end(), c);
                if (c == wild[w] || (isWild && c < wild[w])) continue;
                if (!pairClasses(wild[w], c)) return false;
            }
        }
        std::uint64_t compared = 0;
        const auto pairArcs = [&](std::uint32_t p, std::uint32_t q) { return pairClasses(arcClass[p], arcClass[q]); };
        bool on = true;
        if (planes == nullptr || !planes->flat || planes->planes.size() < 2) {
            on = ForEachOverlap(arcs, pairArcs, compared);
        } else {
            on = AcrossPlanes(
                arcs, *planes, [&](std::uint32_t a) { return classStart[arcClass[a]]; }, pairArcs, compared);
        }
        compared_ += compared;
        return on;
    }

    // The overlapping pairs of arcs of a group in several planes: those of
    // each plane (and of the members off them, taken as one more) among
    // themselves, then those of each two, from the arcs of each that
    // overlap the box of all the other's (an arc that meets another meets
    // that box). firstMember(a): the position among the group's members of
    // arc a's first member.
    template <typename FirstMember, typename Visit>
    static bool AcrossPlanes(const ScratchVector<Box>& arcs, const GroupPlanes& planes, const FirstMember& firstMember,
                             const Visit& visit, std::uint64_t& compared) {
        const std::size_t parts = planes.planes.size() + 1;
        std::vector<ScratchVector<std::uint32_t>> part(parts);
        for (std::uint32_t a = 0; a < arcs.size(); ++a) {
            const std::uint8_t plane = planes.planeOf[firstMember(a)];
            part[plane == kOffPlanes ? parts - 1 : plane].push_back(a);
        }
        ScratchVector<Box> all(parts);
        for (std::size_t k = 0; k < parts; ++k) {
            ScratchVector<Box> boxes;
            for (const std::uint32_t a : part[k]) boxes.push_back(arcs[a]);
            if (!ForEachOverlap(
                    boxes, [&](std::uint32_t i, std::uint32_t j) { return visit(part[k][i], part[k][j]); }, compared))
                return false;
            for (std::size_t i = 0; i < boxes.size(); ++i) all[k] = i == 0 ? boxes[0] : Union(all[k], boxes[i]);
        }
        for (std::size_t k = 0; k < parts; ++k) {
            for (std::size_t l = k + 1; l < parts; ++l) {
                if (part[k].empty() || part[l].empty()) continue;
                ScratchVector<std::uint32_t> near;
                ScratchVector<Box> boxes;
                std::size_t fromK = 0;
                for (const std::uint32_t a : part[k]) {
                    if (Overlap(arcs[a], all[l])) near.push_back(a);
                }
                fromK = near.size();
                for (const std::uint32_t a : part[l]) {
                    if (Overlap(arcs[a], all[k])) near.push_back(a);
                }
                compared += part[k].size() + part[l].size();
                for (const std::uint32_t a : near) boxes.push_back(arcs[a]);
                const bool on = ForEachOverlap(
                    boxes,
                    [&](std::uint32_t i, std::uint32_t j) {
                        return (i < fromK) == (j < fromK) || visit(near[i], near[j]);
                    },
                    compared);
                if (!on) return false;
            }
        }
        return true;
    }

    // The directions from the hub into a triangle off it, as a box: the
    // spherical triangle of the corners' directions, or the sliver along
    // them when they lie on one great circle. False when a corner lies on
    // the hub, or when the hub may lie within the triangle.
    bool DirectionBox(const Vec3d& hub, std::uint32_t position, Vec3d (&u)[3], Box& box) const {
        const TriangleRecord& r = records_[triangles_[position]];
        for (int k = 0; k < 3; ++k) {
            const Vec3d d = ToDouble(r.corners[k]) - hub;
            const double l = Length(d);
            if (!(l > 0.0) || !std::isfinite(l)) return false;
            u[k] = d * (1.0 / l);
        }
        return AnyDirectionBox(u, box);
    }

    // A triangle's own box, as the exact search's pair test reads it.
    Box WorldBox(std::uint32_t position) const {
        const TriangleRecord& r = records_[triangles_[position]];
        return {ToDouble(r.boxMin), ToDouble(r.boxMax)};
    }

    // The arcs of a fan's one tree by the corners of their members: pairs
    // of (vertex, arc), sorted; `hub` holds the hub's vertex (none when the
    // members' hubs differ).
    struct FanCorners {
        ScratchVector<std::pair<std::uint32_t, std::uint32_t>> byVertex;
        ScratchVector<std::uint32_t> hub;

        // visit(arc) once for each arc whose members have a corner of
        // triangle t; false from visit stops and is returned. Adds the arcs
        // looked at to `compared`.
        template <typename Visit>
        bool ForEachAt(const TriangleMesh& mesh, std::uint32_t t, std::uint64_t& compared, const Visit& visit) const {
            ScratchVector<std::uint32_t> arcs;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = mesh.indices[3 * std::size_t{t} + k];
                auto at =
                    std::lower_bound(byVertex.begin(), byVertex.end(), std::pair<std::uint32_t, std::uint32_t>{v, 0});
                for (; at != byVertex.end() && at->first == v; ++at) arcs.push_back(at->second);
            }
            compared += arcs.size();
            std::sort(arcs.begin(), arcs.end());
            arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
            for (const std::uint32_t i : arcs) {
                if (!visit(i)) return false;
            }
            return true;
        }
    };

    // The corners of the members of each arc of a fan's tree (`arcClass`:
    // each arc's class; `classStart`: where each class starts in `members`).
    FanCorners CornersOf(const ScratchVector<std::size_t>& arcClass, const ScratchVector<std::size_t>& classStart,
                         const std::uint32_t* members) const {
        FanCorners fan;
        for (std::uint32_t i = 0; i < arcClass.size(); ++i) {
            const std::uint32_t first = members[classStart[arcClass[i]]];
            if (i == 0) fan.hub.push_back(hub_[first]);
            if (hub_[first] != fan.hub[0]) return FanCorners{};
            for (const std::uint32_t v : corners_[first]) {
                if (v != fan.hub[0]) fan.byVertex.emplace_back(v, i);
            }
        }
        std::sort(fan.byVertex.begin(), fan.byVertex.end());
        return fan;
    }

    bool HasCorner(std::uint32_t position, std::uint32_t vertex) const {
        const auto& c = corners_[position];
        return std::find(c.begin(), c.end(), vertex) != c.end();
    }

    // A large group (positions `members`, in corner-set order) against every
    // triangle of another group that is small or comes later: a triangle
    // meets a member beyond the hub only where the member's arc of
    // directions enters the triangle's directions from the hub, and where
    // their own boxes overlap. A flat fan's directions are taken in its
    // plane, from the part of the triangle in the slab that holds it; fans in
    // a few planes about one hub (the faces at a box's corner, each fanned
    // from it) each in their own, as a triangle lies in the slab of each at
    // most where it crosses that plane. The arcs sit in a tree per plane that
    // keeps both boxes: two fans in one plane (whose directions from either
    // hub overlap widely) are told apart by where they lie, faces at right
    // angles through one corner (whose boxes all overlap along the edge) by
    // their directions.
    bool FanAgainstOthers(const std::uint32_t* members, std::size_t count, const GroupPlanes& group) {
        const std::uint32_t fanGroup = group_[members[0]];
        const ScratchVector<std::size_t> classStart = ClassStarts(members, count);
        const std::size_t classes = classStart.size() - 1;
        const Vec3d& hub = group.hub;
        const ScratchVector<FanPlane>& planes = group.planes;
        const ScratchVector<std::uint8_t>& planeOf = group.planeOf;
        const bool flat = group.flat;
        // One tree of arcs per plane, or one of arcs in space when the
        // members lie in no few planes.
        const std::size_t sheets = flat ? planes.size() : 1;
        ScratchVector<std::size_t> everywhere;
        std::vector<ScratchVector<std::size_t>> treeClass(sheets);
        std::vector<ScratchVector<Box>> treeBoxes(sheets), worldBoxes(sheets);
        ScratchVector<ArcEnds> treeEnds;  // of the arcs in space, when not flat
        for (std::size_t c = 0; c < classes; ++c) {
            Box box;
            ArcEnds ends;
            const std::size_t k = classStart[c];
            const std::size_t sheet = flat ? planeOf[k] : 0;
            if (!(flat ? sheet != kOffPlanes && ArcInPlane(planes[sheet], members[k], box)
                       : ArcBox(members[k], box, ends))) {
                everywhere.push_back(c);
            } else {
                if (!flat) treeEnds.push_back(ends);
                treeBoxes[sheet].push_back(box);
                // Every member of a class has the same corners and box.
                worldBoxes[sheet].push_back(WorldBox(members[k]));
                treeClass[sheet].push_back(c);
            }
        }
        // Each plane's tree is built on a thread of its own.
        std::vector<std::optional<BoxTree>> trees(sheets);
        ForEachChunk(sheets, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t sheet = begin; sheet < end; ++sheet)
                trees[sheet].emplace(treeBoxes[sheet], &worldBoxes[sheet]);
        });
        // A fan all in one plane across an axis meets a triangle in that
        // plane only through a corner they share: such a triangle looks up
        // the arcs of the members at its corners, where one passing within
        // a float step of the hub (fanned from a copy of it) would catch in
        // the tree the arcs of the whole turn it sweeps about the hub.
        const FanCorners fanCorners = group.across >= 0 ? CornersOf(treeClass[0], classStart, members) : FanCorners{};
        // The other triangles are independent of each other: they go in
        // parallel chunks, each with its own list of what it found.
        const ScratchVector<std::uint32_t> near = Around(members, count);
        std::atomic<bool> going{true};
        ForEachChunk(near.size(), kOthersChunk, [&](std::size_t begin, std::size_t end) {
            std::vector<std::uint32_t> found;
            std::uint64_t compared = end - begin;
            // Whether the triangle met lies exactly in the plane of a fan all
            // in one plane, asked when it is first paired with a class it
            // shares no corner with (1 for yes, 0 for no, -1 unasked): it
            // meets only members it shares a corner with, as triangles in
            // one plane without one never cross.
            int inPlane = -1;
            const auto sharesCorner = [&](std::size_t c, std::uint32_t q) {
                const std::uint32_t* idx = &mesh_.indices[3 * std::size_t{triangles_[q]}];
                const auto& corners = corners_[members[classStart[c]]];
                return std::find_first_of(idx, idx + 3, corners.begin(), corners.end()) != idx + 3;
            };
            const auto pairClass = [&](std::size_t c, std::uint32_t q) {
                if (group.across >= 0 && !sharesCorner(c, q)) {
                    if (inPlane < 0) inPlane = InPlane(group, records_[triangles_[q]]) ? 1 : 0;
                    if (inPlane == 1) return true;
                }
                for (std::size_t i = classStart[c]; i < classStart[c + 1]; ++i) {
                    if (!Visit(members[i], q, found)) return false;
                }
                return true;
            };
            // A triangle meets a plane's members only where its part in that
            // plane's slab turns about the hub as one of theirs does.
            const auto meetSheet = [&](std::size_t sheet, std::uint32_t q, const Box& world) {
                Box seen;
                bool directed = false;
                if (flat) {
                    const SlabPart part = DirectionsInSlab(planes[sheet], records_[triangles_[q]], seen);
                    if (part == SlabPart::kNone) return true;
                    directed = part == SlabPart::kDirections;
                    if (group.across >= 0 && !fanCorners.hub.empty() && !HasCorner(q, fanCorners.hub[0])) {
                        if (inPlane < 0) inPlane = InPlane(group, records_[triangles_[q]]) ? 1 : 0;
                        if (inPlane == 1) {
                            return fanCorners.ForEachAt(mesh_, triangles_[q], compared, [&](std::uint32_t i) {
                                if (directed && !Overlap(treeBoxes[sheet][i], seen)) return true;
                                if (!Overlap(worldBoxes[sheet][i], world)) return true;
                                return pairClass(treeClass[sheet][i], q);
                            });
                        }
                    }
                } else {
                    Vec3d u[3];
                    if (DirectionBox(hub, q, u, seen)) {
                        ScratchVector<std::uint32_t> arcs;
                        ArcsAlongDirections(*trees[sheet], treeEnds, u, seen, world, arcs, compared);
                        for (const std::uint32_t i : arcs) {
                            if (!pairClass(treeClass[sheet][i], q)) return false;
                        }
                        return true;
                    }
                }
                return trees[sheet]->Query(
                    directed ? &seen : nullptr, &world,
                    [&](std::uint32_t i) { return pairClass(treeClass[sheet][i], q); }, compared);
            };
            const auto meet = [&](std::uint32_t q) {
                // Classes without a clean arc, and every class for a triangle
                // whose directions give no box, meet it where their boxes do.
                const Box world = WorldBox(q);
                inPlane = -1;
                for (std::size_t c : everywhere) {
                    if (Overlap(WorldBox(members[classStart[c]]), world) && !pairClass(c, q)) return false;
                }
                for (std::size_t sheet = 0; sheet < sheets; ++sheet) {
                    if (!meetSheet(sheet, q, world)) return false;
                }
                return true;
            };
            for (std::size_t i = begin; i < end && going.load(std::memory_order_relaxed); ++i) {
                const std::uint32_t q = near[i];
                if (group_[q] == fanGroup || (inFan_[q] != 0 && group_[q] < fanGroup)) continue;
                if (!meet(q)) going.store(false, std::memory_order_relaxed);
            }
            compared_ += compared;
            Hand(found);
        });
        return going.load();
    }

    // The tree of the cell's triangles' turned boxes. A triangle with a
    // corner beyond the floats has no box to sort by: it stays out of the
    // tree, and every group meets it.
    void BuildAround() {
        std::vector<std::uint32_t> held;
        held.reserve(triangles_.size());
        for (std::uint32_t p = 0; p < triangles_.size(); ++p) {
            const TriangleRecord& r = records_[triangles_[p]];
            if (IsFinite(r.corners[0]) && IsFinite(r.corners[1]) && IsFinite(r.corners[2])) {
                held.push_back(triangles_[p]);
            } else {
                unplaced_.push_back(p);
            }
        }
        around_.Build(records_, std::move(held));
    }

    // The positions of the triangles a large group may meet: every one of
    // the cell, or with the tree of turned boxes built, those whose boxes
    // meet the box along the group's members, which holds them all.
    ScratchVector<std::uint32_t> Around(const std::uint32_t* members, std::size_t count) {
        ScratchVector<std::uint32_t> near(unplaced_.begin(), unplaced_.end());
        if (around_.Empty()) {
            near.resize(triangles_.size());
            std::iota(near.begin(), near.end(), 0u);
            return near;
        }
        ScratchVector<std::uint32_t> held(count);
        for (std::size_t k = 0; k < count; ++k) held[k] = triangles_[members[k]];
        std::vector<std::uint32_t> found;
        compared_ += around_.Query(TrianglesTurnedBox(records_, held), found);
        near.reserve(near.size() + found.size());
        for (const std::uint32_t t : found) {
            near.push_back(static_cast<std::uint32_t>(std::lower_bound(triangles_.begin(), triangles_.end(), t) -
                                                      triangles_.begin()));
        }
        std::sort(near.begin(), near.end());
        return near;
    }

    // A chunk's findings added to the caller's list.
    void Hand(const std::vector<std::uint32_t>& found) {
        if (found.empty()) return;
        const std::lock_guard<std::mutex> lock(foundGuard_);
        found_.insert(found_.end(), found.begin(), found.end());
    }

    // Pairs across groups, from a tree over the boxes of the triangles of no
    // large group (a cell of fans alone, a cone's, holds none). The boxes are
    // taken in a frame along those triangles' main direction as well: a rod
    // lying across the axes has long triangles whose boxes along the axes
    // all overlap, but not in its own frame, and the tree is built in that
    // frame when it makes the boxes far smaller. A pair is handed on only when
    // its boxes overlap in both frames. Each triangle asks the tree for the
    // later ones it may meet, in parallel chunks: the cost follows the pairs
    // whose boxes overlap, so that sheets lying nearly on one another (shells
    // a hundredth of a millimetre apart) that share the cell by the thousand
    // cost no more than they touch.
    void AcrossGroups() {
        ScratchVector<std::uint32_t> held;
        for (std::uint32_t p = 0; p < triangles_.size(); ++p) {
            if (inFan_[p] == 0) held.push_back(p);
        }
        if (held.size() < 2) return;
        MainDirection main;
        double largest = 0.0;
        for (const std::uint32_t p : held) {
            const TriangleRecord& r = records_[triangles_[p]];
            main.AddLongestEdge(r.corners);
            const Vec3f extent = r.boxMax - r.boxMin;
            largest += std::max({extent.x, extent.y, extent.z});
        }
        Vec3d axes[3];
        main.Frame(axes);
        // Flat boxes count by their area: each side lengthened by an eighth
        // of the mean largest side.
        const double pad = largest / static_cast<double>(held.size()) / 8.0;
        const auto volume = [pad](const Box& b) {
            return (b.high.x - b.low.x + pad) * (b.high.y - b.low.y + pad) * (b.high.z - b.low.z + pad);
        };
        ScratchVector<Box> own(held.size()), turned(held.size());
        double ownVolume = 0.0, turnedVolume = 0.0;
        for (std::size_t i = 0; i < held.size(); ++i) {
            own[i] = WorldBox(held[i]);
            FrameBox(records_[triangles_[held[i]]].corners, axes, turned[i].low, turned[i].high);
            ownVolume += volume(own[i]);
            turnedVolume += volume(turned[i]);
        }
        const bool alongFrame = turnedVolume < 0.5 * ownVolume;
        const ScratchVector<Box>& first = alongFrame ? turned : own;
        const ScratchVector<Box>& second = alongFrame ? own : turned;
        const Bands bands = SplitIntoBands(held);
        std::vector<ScratchVector<Box>> firstOf(bands.members.size()), secondOf(bands.members.size());
        for (std::size_t b = 0; b < bands.members.size(); ++b) {
            for (const std::uint32_t i : bands.members[b]) {
                firstOf[b].push_back(first[i]);
                secondOf[b].push_back(second[i]);
            }
        }
        std::vector<std::optional<BoxTree>> trees(bands.members.size());
        ForEachChunk(trees.size(), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t b = begin; b < end; ++b) trees[b].emplace(firstOf[b], &secondOf[b]);
        });
        std::atomic<bool> going{true};
        ForEachChunk(held.size(), kOthersChunk, [&](std::size_t begin, std::size_t end) {
            std::vector<std::uint32_t> found;
            std::uint64_t compared = 0;
            for (std::size_t i = begin; i < end && going.load(std::memory_order_relaxed); ++i) {
                const std::uint32_t p = held[i];
                const std::uint32_t band = bands.of[i], at = bands.at[i];
                // Within its own band each pair once; the bands it reaches
                // beyond whole.
                const auto ask = [&](std::uint32_t other) {
                    return trees[other]->Query(
                        &first[i], &second[i],
                        [&](std::uint32_t j) {
                            const std::uint32_t q = held[bands.members[other][j]];
                            return (other == band && j <= at) || group_[q] == group_[p] || Visit(p, q, found);
                        },
                        compared);
                };
                const std::uint32_t free = bands.Free();
                bool on = ask(band);
                if (bands.layered && band != free) on = on && (band + 1 == free || ask(band + 1)) && ask(free);
                if (!on) going.store(false, std::memory_order_relaxed);
            }
            compared_ += compared;
            Hand(found);
        });
    }

    // The held triangles split for AcrossGroups. Without layers, or with
    // triangles of more than one chain, one band of all. Otherwise a band per
    // place along the chain, and one more of the triangles of no chain: a
    // band meets itself, the next place down and the band of no chain, so a
    // stack of sheets costs what each sheet's neighbours hold.
    struct Bands {
        std::vector<ScratchVector<std::uint32_t>> members;  // positions in held
        ScratchVector<std::uint32_t> of, at;                // per held: band, place in it
        bool layered = false;
        // The band of the triangles of no chain (the only band when not layered).
        std::uint32_t Free() const { return static_cast<std::uint32_t>(members.size() - 1); }
    };

    Bands SplitIntoBands(const ScratchVector<std::uint32_t>& held) const {
        Bands bands;
        bands.of.assign(held.size(), 0);
        bands.at.resize(held.size());
        std::uint32_t chain = kNoChain, low = kNoChain, high = 0;
        bool one = !layers_.empty();
        for (std::size_t i = 0; i < held.size() && one; ++i) {
            const SheetLayer& l = layers_[triangles_[held[i]]];
            if (l.chain == kNoChain) continue;
            one = chain == kNoChain || chain == l.chain;
            chain = l.chain;
            low = std::min(low, l.rank);
            high = std::max(high, l.rank);
        }
        bands.layered = one && chain != kNoChain && high > low + 1;
        if (bands.layered) {
            const std::uint32_t free = high - low + 1;
            for (std::size_t i = 0; i < held.size(); ++i) {
                const SheetLayer& l = layers_[triangles_[held[i]]];
                bands.of[i] = l.chain == kNoChain ? free : l.rank - low;
            }
        }
        bands.members.resize(bands.layered ? high - low + 2 : 1);
        for (std::size_t i = 0; i < held.size(); ++i) {
            ScratchVector<std::uint32_t>& band = bands.members[bands.of[i]];
            bands.at[i] = static_cast<std::uint32_t>(band.size());
            band.push_back(static_cast<std::uint32_t>(i));
        }
        return bands;
    }

    const TriangleMesh& mesh_;
    std::span<const TriangleRecord> records_;
    ScratchVector<std::uint32_t> triangles_;
    const CrowdedPairVisit& visit_;
    std::vector<std::uint32_t>& found_;
    std::mutex foundGuard_;
    ScratchVector<std::array<std::uint32_t, 3>> corners_;
    ScratchVector<std::uint32_t> hub_;
    ScratchVector<std::uint32_t> group_;
    ScratchVector<std::uint8_t> inFan_;  // of a group larger than kCrowdedCell
    std::span<const SheetLayer> layers_;
    SliverTree around_;  // of the cell's triangles, where it holds many large groups
    ScratchVector<std::uint32_t> unplaced_;  // positions kept out of that tree
    std::atomic<std::uint64_t> compared_{0};
};

}  // namespace

std::uint64_t ForEachCrowdedPair(const TriangleMesh& mesh, std::span<const TriangleRecord> records,
                                 const std::uint32_t* triangles, std::size_t count, const CrowdedPairVisit& visit,
                                 std::vector<std::uint32_t>& found, std::span<const SheetLayer> layers) {
    if (count < 2) return 0;
    if (layers.size() != records.size()) layers = {};
    CrowdedCell cell(mesh, records, triangles, count, visit, found, layers);
    cell.Run();
    return cell.Compared();
}

}  // namespace ridgeforge::mesh
