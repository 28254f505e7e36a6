// Each triangle is refined on its own, worst piece first, against the floor
// and its own farthest sample, so the answer does not hang on which thread
// got where first: the same surfaces give the same figure on every run.
#include "mesh/simplify/SurfaceDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/ParallelChunks.h"
#include "mesh/RayTests.h"

namespace ridgeforge::mesh {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Point {
    Vec3d at;
    double distance = 0.0;
    std::int32_t nearest = -1;
};

struct Piece {
    Point corner[3];
    double bound = 0.0;
};

class SideMeasure {
public:
    SideMeasure(const AabbTree& tree, const TriangleMesh& to) : tree_(tree), to_(to) {}

    double ToTriangle(const Vec3d& p, std::int32_t t) const {
        const std::size_t base = 3 * static_cast<std::size_t>(t);
        const auto corner = [&](std::size_t k) { return ToDouble(to_.vertices[to_.indices[base + k]].position); };
        return Length(ClosestPointOnTriangle(p, corner(0), corner(1), corner(2)) - p);
    }

    // The most any point of the piece can lie from `to`: no farther than a
    // corner's distance plus the way to it, and no farther than the farthest
    // corner from a triangle nearest one of the corners. A corner whose own
    // nearest triangle that is already holds its distance to it, and a
    // triangle stops being measured once it cannot lower the bound.
    double Bound(const Piece& piece, std::uint64_t& work) const {
        double bound = kInfinity;
        for (int i = 0; i < 3; ++i) {
            double reach = 0.0;
            for (int j = 0; j < 3; ++j) reach = std::max(reach, Length(piece.corner[j].at - piece.corner[i].at));
            bound = std::min(bound, piece.corner[i].distance + reach);
        }
        for (int i = 0; i < 3; ++i) {
            const std::int32_t s = piece.corner[i].nearest;
            if (s < 0 || (i > 0 && s == piece.corner[0].nearest) || (i > 1 && s == piece.corner[1].nearest)) continue;
            double farthest = 0.0;
            for (int j = 0; j < 3 && farthest < bound; ++j) {
                const Point& c = piece.corner[j];
                if (c.nearest == s) {
                    farthest = std::max(farthest, Held(c.distance));
                } else {
                    farthest = std::max(farthest, ToTriangle(c.at, s));
                    ++work;
                }
            }
            bound = std::min(bound, farthest);
        }
        return bound;
    }

    // The distance from p to `to`: the corners' nearest triangles first,
    // then the tree for anything nearer still.
    Point Measure(const Vec3d& p, const Piece& piece, double level, std::uint64_t& work, bool& asked) const {
        Point point{p, kInfinity, -1};
        for (const Point& c : piece.corner) {
            if (c.nearest < 0 || c.nearest == point.nearest) continue;
            const double d = ToTriangle(p, c.nearest);
            ++work;
            if (d < point.distance) point.distance = d, point.nearest = c.nearest;
        }
        // No farther than the level: the point cannot raise the figure, and
        // a distance it is at most serves the pieces' bounds as well.
        asked = !(point.distance <= level);
        if (!asked) return point;
        const float limit = point.nearest >= 0 ? std::nextafter(static_cast<float>(point.distance), 3.4e38f) : 3e38f;
        const ClosestHit hit = tree_.ClosestPoint(to_, ToFloat(p), nullptr, 0, {}, limit);
        work += std::uint64_t{hit.nodesVisited} + hit.trianglesMeasured;
        if (hit.found && hit.triangle != point.nearest) {
            // Found for the point rounded to float: kept only when nearer.
            const double d = ToTriangle(p, hit.triangle);
            if (d < point.distance) point.distance = d, point.nearest = hit.triangle;
        }
        if (point.nearest < 0) point.distance = 0.0;
        return point;
    }

private:
    // A corner's distance as an upper bound: a corner of the part carries
    // the distance the tree found in floats, which may lie a few units of
    // the last place short of the one in doubles.
    static double Held(double distance) { return distance * (1.0 + 1e-6) + 1e-12; }

    const AabbTree& tree_;
    const TriangleMesh& to_;
};

bool ByBound(const Piece& a, const Piece& b) { return a.bound < b.bound; }

// What a query of the tree costs: the estimate, or what those of this run
// of triangles cost so far when that is more (beside a fan of needles a
// point inside a triangle meets far more boxes than a corner).
struct QueryCost {
    double estimate = 1.0;
    double sum = 0.0;
    std::uint64_t count = 0;
    double Cost() const { return count > 0 ? std::max(estimate, sum / static_cast<double>(count)) : estimate; }
};

// Splits the pieces of one triangle, worst first, until none can hold a
// point farther than the floor or the farthest found by more than the
// tolerance, or the triangle's budget of work cannot pay for another query.
// Returns the farthest found.
double RefineTriangle(const SideMeasure& measure, Piece root, double floor, double least, double budget,
                      QueryCost& queryCost, std::vector<Piece>& heap, std::uint64_t& queries, std::uint64_t& work,
                      bool& cutShort, WorkPoll& poll) {
    double farthest = std::max({root.corner[0].distance, root.corner[1].distance, root.corner[2].distance});
    const auto open = [&](const Piece& p) {
        const double level = std::max(floor, farthest);
        return p.bound > level + SurfaceDistanceTolerance(level, least);
    };
    const std::uint64_t start = work;
    heap.clear();
    root.bound = measure.Bound(root, work);
    if (!open(root)) return farthest;
    heap.push_back(root);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), ByBound);
        const Piece piece = heap.back();
        heap.pop_back();
        if (!open(piece)) break;
        if (static_cast<double>(work - start) + queryCost.Cost() > budget) {
            cutShort = true;
            break;
        }
        int longest = 0;
        double length = -1.0;
        for (int i = 0; i < 3; ++i) {
            const double l = LengthSquared(piece.corner[(i + 1) % 3].at - piece.corner[i].at);
            if (l > length) length = l, longest = i;
        }
        const Point& a = piece.corner[longest];
        const Point& b = piece.corner[(longest + 1) % 3];
        const Point& c = piece.corner[(longest + 2) % 3];
        const double level = std::max(floor, farthest);
        bool asked = false;
        const std::uint64_t before = work;
        const Point middle =
            measure.Measure((a.at + b.at) * 0.5, piece, level + SurfaceDistanceTolerance(level, least), work, asked);
        // One large triangle over a million small ones may take many
        // queries: a stop is looked for between them.
        if (poll.Add(1 + (work - before) / 16)) break;
        // A distance taken from the corners' triangles alone is one the
        // point is at most: it bounds the halves but is no measure.
        if (asked) {
            queryCost.sum += static_cast<double>(work - before);
            ++queryCost.count;
            ++queries;
            farthest = std::max(farthest, middle.distance);
        }
        for (Piece half : {Piece{{a, middle, c}, 0.0}, Piece{{middle, b, c}, 0.0}}) {
            half.bound = measure.Bound(half, work);
            if (!open(half)) continue;
            heap.push_back(half);
            std::push_heap(heap.begin(), heap.end(), ByBound);
        }
    }
    return farthest;
}

}  // namespace

double SurfaceDistanceTolerance(double farthest, double least) { return std::max({1e-4, least, 1e-3 * farthest}); }

bool FarthestOverSurface(const SurfaceSide& side, const AabbTree& tree, const TriangleMesh& to, double floor,
                         double least, const SurfaceBudget& budget, SurfaceDistanceWork& work, CancelContext& cancel,
                         double& farthest) {
    const TriangleMesh& from = side.from;
    const std::size_t triangles = from.TriangleCount();
    const auto corner = [&](std::size_t t, int k) { return from.indices[3 * t + static_cast<std::size_t>(k)]; };
    const auto area = [&](std::size_t t) {
        const Vec3d a = ToDouble(from.vertices[corner(t, 0)].position);
        return 0.5 * Length(Cross(ToDouble(from.vertices[corner(t, 1)].position) - a,
                                  ToDouble(from.vertices[corner(t, 2)].position) - a));
    };
    double totalArea = 0.0;
    std::size_t measured = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (side.onSurface[t]) continue;
        totalArea += area(t);
        ++measured;
    }
    // Half the work shared out evenly, half by area: a large triangle over
    // many small ones needs many points to find the farthest.
    const double even = measured > 0 ? 0.5 * budget.work / static_cast<double>(measured) : 0.0;
    const double byArea = totalArea > 0.0 ? 0.5 * budget.work / totalArea : 0.0;

    const SideMeasure measure(tree, to);
    std::vector<double> farthestOf(triangles, 0.0);
    ForEachChunk(triangles, 64, [&](std::size_t begin, std::size_t end) {
        WorkPoll poll(&cancel);
        std::vector<Piece> heap;
        QueryCost cost{budget.queryCost};
        std::uint64_t queries = 0, done = 0, shortCount = 0;
        for (std::size_t t = begin; t < end; ++t) {
            if (side.onSurface[t]) continue;
            Piece root;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = corner(t, k);
                root.corner[k] = {ToDouble(from.vertices[v].position), side.cornerDistance[v], side.cornerNearest[v]};
            }
            bool cutShort = false;
            farthestOf[t] = RefineTriangle(measure, root, floor, least, even + byArea * area(t), cost, heap, queries,
                                           done, cutShort, poll);
            shortCount += cutShort ? 1 : 0;
            if (poll.Add(1) || StopSeen(&cancel)) break;
        }
        work.queries.fetch_add(queries, std::memory_order_relaxed);
        work.work.fetch_add(done, std::memory_order_relaxed);
        work.cutShort.fetch_add(shortCount, std::memory_order_relaxed);
    });
    if (StopSeen(&cancel)) return false;
    farthest = floor;
    for (const double d : farthestOf) farthest = std::max(farthest, d);
    return true;
}

}  // namespace ridgeforge::mesh
