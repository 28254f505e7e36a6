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
// The most triangles the heights over a triangle are taken from.
constexpr std::size_t kMostUnder = 1024;

struct Point {
    Vec3d at;
    double distance = 0.0;
    std::int32_t nearest = -1;
};

struct Piece {
    Point corner[3];
    double bound = 0.0;
};

// Up to three functions over a triangle, each given by its values at the
// corners and linear in between; the highest the least of them rises over
// the triangle. That least is concave, so its highest lies at a corner, where
// two of them meet along an edge, or where all three meet inside.
struct CornerPlanes {
    double value[3][3] = {};  // [function][corner]
    int count = 0;

    double LeastAt(const double (&w)[3]) const {
        double least = kInfinity;
        for (int k = 0; k < count; ++k)
            least = std::min(least, value[k][0] * w[0] + value[k][1] * w[1] + value[k][2] * w[2]);
        return least;
    }

    double HighestOfLeast() const {
        double highest = 0.0;
        for (int i = 0; i < 3; ++i) {
            double w[3] = {0.0, 0.0, 0.0};
            w[i] = 1.0;
            highest = std::max(highest, LeastAt(w));
            const int j = (i + 1) % 3;
            for (int k = 0; k < count; ++k) {
                for (int l = k + 1; l < count; ++l) {
                    // Along the edge from corner i to j, k and l are equal at t.
                    const double gap = value[k][i] - value[l][i];
                    const double slope = gap - (value[k][j] - value[l][j]);
                    if (slope == 0.0) continue;
                    const double t = gap / slope;
                    if (!(t > 0.0 && t < 1.0)) continue;
                    double along[3] = {0.0, 0.0, 0.0};
                    along[i] = 1.0 - t;
                    along[j] = t;
                    highest = std::max(highest, LeastAt(along));
                }
            }
        }
        if (count == 3) {
            // Where all three are equal: w0 = w1 = w2 with the weights
            // summing to one, solved by Cramer's rule.
            double m[3][3];
            for (int j = 0; j < 3; ++j) {
                m[0][j] = value[0][j] - value[1][j];
                m[1][j] = value[0][j] - value[2][j];
                m[2][j] = 1.0;
            }
            const auto det = [](const double(&a)[3][3]) {
                return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
            };
            const double whole = det(m);
            if (whole != 0.0) {
                double w[3];
                bool inside = true;
                for (int j = 0; j < 3; ++j) {
                    double column[3][3];
                    for (int r = 0; r < 3; ++r) {
                        for (int q = 0; q < 3; ++q) column[r][q] = q == j ? (r == 2 ? 1.0 : 0.0) : m[r][q];
                    }
                    w[j] = det(column) / whole;
                    inside = inside && w[j] >= 0.0;
                }
                if (inside) highest = std::max(highest, LeastAt(w));
            }
        }
        return highest;
    }
};

// A point in the plane of a piece.
struct Flat {
    double x = 0.0, y = 0.0;
};

double Turn(const Flat& a, const Flat& b, const Flat& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double PolygonArea(const std::vector<Flat>& polygon) {
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Flat& a = polygon[i];
        const Flat& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return 0.5 * twice;
}

// Cuts the convex polygon down to the side of the line from a to b on which
// `inside` lies (Sutherland and Hodgman).
void CutByLine(std::vector<Flat>& polygon, std::vector<Flat>& scratch, const Flat& a, const Flat& b) {
    scratch.clear();
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Flat& p = polygon[i];
        const Flat& q = polygon[(i + 1) % polygon.size()];
        const double sp = Turn(a, b, p), sq = Turn(a, b, q);
        if (sp >= 0.0) scratch.push_back(p);
        if ((sp >= 0.0) != (sq >= 0.0)) {
            const double t = sp / (sp - sq);
            scratch.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    polygon.swap(scratch);
}

// The box a piece spans in its own plane, along u and v from its centre.
// Along the piece's normal a box of `to` casts a shadow on that plane; one
// that falls clear of the piece's box holds no triangle that covers any of
// the piece, so the search passes it by rather than looking over every
// triangle the ball around the piece takes in (most of them, on a coarse
// piece over a fine surface, lie beside it). A box is passed by only when
// clear by a margin the frame's and the boxes' rounding cannot cross, so a
// triangle over the piece is never lost on the way.
struct Shadow {
    Vec3d u, v;
    Flat low, high;

    bool Misses(const AabbNode& node, const Vec3d& centre, const Vec3d& uFramed, const Vec3d& vFramed) const {
        const auto clear = [&](const Vec3d& axis, double from, double to) {
            double off = 0.0, half = 0.0;
            for (int k = 0; k < 3; ++k) {
                off += (0.5 * (double{node.min[k]} + double{node.max[k]}) - centre[k]) * axis[k];
                half += 0.5 * (double{node.max[k]} - double{node.min[k]}) * std::fabs(axis[k]);
            }
            // Boxes in a turned frame hold the corners as turned in floats:
            // a few float steps of the coordinates themselves too.
            const double far = std::fabs(centre[0]) + std::fabs(centre[1]) + std::fabs(centre[2]);
            const double margin = 1e-5 * (std::fabs(off) + half + (to - from)) + 1e-6 * far + 1e-12;
            return off + half < from - margin || off - half > to + margin;
        };
        return clear(uFramed, low.x, high.x) || clear(vFramed, low.y, high.y);
    }
};

// What the piece's heights over the surface below it show: whether the
// triangles of `to` near it cover the whole piece once, seen along its
// normal, and if so the highest any point of the piece lies from them
// along that normal, and where.
struct Heights {
    bool covered = false;
    double highest = 0.0;
    Vec3d at;
};

// Scratch a run of triangles reuses.
struct HeightScratch {
    std::vector<std::uint32_t> stack, near;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<Flat> polygon, cut;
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
    // corner's distance plus the way to it, and no farther than the least,
    // over the triangles nearest the corners, of the distance to that
    // triangle, which over the piece lies below the plane through its values
    // at the corners. A corner whose own nearest triangle that is already
    // holds its distance to it.
    //
    // Each plane bounds the piece on its own, by its highest corner: a piece
    // that one of them already holds to `closed` is closed whatever the
    // others would add, and most triangles of a surface that moved little
    // are, so the rest are not measured. Above `closed` the bound is the
    // least of them all.
    double Bound(const Piece& piece, double closed, std::uint64_t& work) const {
        // Each edge's length once: the farthest corner from a corner is
        // along one of its two edges.
        const Point(&p)[3] = piece.corner;
        const double e01 = Length(p[1].at - p[0].at), e12 = Length(p[2].at - p[1].at), e20 = Length(p[0].at - p[2].at);
        const double bound = std::min({p[0].distance + std::max(e01, e20), p[1].distance + std::max(e01, e12),
                                       p[2].distance + std::max(e12, e20)});
        if (bound <= closed) return bound;
        CornerPlanes planes;
        for (int i = 0; i < 3; ++i) {
            const std::int32_t s = piece.corner[i].nearest;
            if (s < 0 || (i > 0 && s == piece.corner[0].nearest) || (i > 1 && s == piece.corner[1].nearest)) continue;
            double* at = planes.value[planes.count++];
            for (int j = 0; j < 3; ++j) {
                const Point& c = piece.corner[j];
                if (c.nearest == s) {
                    at[j] = Held(c.distance);
                } else {
                    at[j] = ToTriangle(c.at, s);
                    ++work;
                }
            }
            const double alone = std::max({at[0], at[1], at[2]});
            if (alone <= closed) return std::min(bound, alone);
        }
        return planes.count > 0 ? std::min(bound, planes.HighestOfLeast()) : bound;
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

    // Whether the piece is larger than the triangles nearest its corners:
    // over a coarser surface its corners' triangles bound it well enough.
    bool OverFiner(const Piece& piece) const {
        const auto area = [](const Vec3d& a, const Vec3d& b, const Vec3d& c) { return Length(Cross(b - a, c - a)); };
        const double own = area(piece.corner[0].at, piece.corner[1].at, piece.corner[2].at);
        for (const Point& c : piece.corner) {
            if (c.nearest < 0) return true;
            const std::size_t base = 3 * static_cast<std::size_t>(c.nearest);
            const auto corner = [&](std::size_t k) { return ToDouble(to_.vertices[to_.indices[base + k]].position); };
            if (area(corner(0), corner(1), corner(2)) < own) return true;
        }
        return false;
    }

    // The distance from a point of the piece to `to` is at most its
    // distance along the piece's normal to a triangle of `to` straight over
    // or under it, which is linear over the part of the piece that triangle
    // covers; so where the triangles near the piece cover it, each point
    // once, the highest such distance at the corners of those parts bounds
    // the whole piece. They cover it once when all face the piece's way,
    // none of their edges that only one of them has crosses the piece, and
    // their parts add up to the piece's area. Looks only within `reach` of
    // the piece.
    Heights Under(const Piece& piece, double reach, HeightScratch& scratch, std::uint64_t& work) const {
        Heights heights;
        const Vec3d origin = piece.corner[0].at;
        const Vec3d along = piece.corner[1].at - origin;
        const Vec3d normal = Cross(along, piece.corner[2].at - origin);
        const double twiceArea = Length(normal);
        if (!(twiceArea > 0.0) || !(Length(along) > 0.0)) return heights;
        const Vec3d n = normal * (1.0 / twiceArea);
        const Vec3d u = along * (1.0 / Length(along));
        const Vec3d v = Cross(n, u);
        const auto flat = [&](const Vec3d& p) { return Flat{Dot(p - origin, u), Dot(p - origin, v)}; };
        const Flat piece2[3] = {flat(piece.corner[0].at), flat(piece.corner[1].at), flat(piece.corner[2].at)};
        // A triangle whose outline misses the piece's box covers none of it.
        const Flat low{std::min({piece2[0].x, piece2[1].x, piece2[2].x}),
                       std::min({piece2[0].y, piece2[1].y, piece2[2].y})};
        const Flat high{std::max({piece2[0].x, piece2[1].x, piece2[2].x}),
                        std::max({piece2[0].y, piece2[1].y, piece2[2].y})};
        const Vec3d centre = (piece.corner[0].at + piece.corner[1].at + piece.corner[2].at) * (1.0 / 3.0);
        heights.at = centre;
        double radius = 0.0;
        for (const Point& c : piece.corner) radius = std::max(radius, Length(c.at - centre));
        const Flat mid = flat(centre);
        const Shadow shadow{u, v, {low.x - mid.x, low.y - mid.y}, {high.x - mid.x, high.y - mid.y}};
        if (!Near(centre, radius + reach, n, reach, shadow, scratch, work)) return heights;

        double covered = 0.0;
        scratch.edges.clear();
        for (const std::uint32_t t : scratch.near) {
            const std::size_t base = 3 * std::size_t{t};
            Vec3d q[3];
            Flat q2[3];
            for (int k = 0; k < 3; ++k) {
                q[k] = ToDouble(to_.vertices[to_.indices[base + static_cast<std::size_t>(k)]].position);
                q2[k] = flat(q[k]);
            }
            ++work;
            if (std::max({q2[0].x, q2[1].x, q2[2].x}) <= low.x || std::min({q2[0].x, q2[1].x, q2[2].x}) >= high.x ||
                std::max({q2[0].y, q2[1].y, q2[2].y}) <= low.y || std::min({q2[0].y, q2[1].y, q2[2].y}) >= high.y) {
                continue;
            }
            const double turn = Turn(q2[0], q2[1], q2[2]);
            scratch.polygon.assign(std::begin(piece2), std::end(piece2));
            for (int k = 0; k < 3 && !scratch.polygon.empty(); ++k) {
                const int a = turn >= 0.0 ? k : (k + 1) % 3, b = turn >= 0.0 ? (k + 1) % 3 : k;
                CutByLine(scratch.polygon, scratch.cut, q2[a], q2[b]);
            }
            if (scratch.polygon.size() < 3) continue;
            const double part = PolygonArea(scratch.polygon);
            if (!(part > 1e-12 * twiceArea)) continue;
            // Seen edge on or from behind, a triangle over the piece may
            // hide another: no bound then.
            if (!(turn > 1e-9 * twiceArea)) return heights;
            covered += part;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t a = to_.indices[base + static_cast<std::size_t>(k)];
                const std::uint32_t b = to_.indices[base + static_cast<std::size_t>((k + 1) % 3)];
                scratch.edges.emplace_back(std::min(a, b), std::max(a, b));
            }
            for (const Flat& w : scratch.polygon) {
                const double b1 = Turn(q2[2], q2[0], w) / turn, b2 = Turn(q2[0], q2[1], w) / turn;
                const double height = std::fabs(Dot(q[0] + (q[1] - q[0]) * b1 + (q[2] - q[0]) * b2 - origin, n));
                if (height > heights.highest) {
                    heights.highest = height;
                    heights.at = origin + u * w.x + v * w.y;
                }
            }
        }
        if (std::fabs(covered - 0.5 * twiceArea) > 1e-6 * twiceArea) return heights;
        std::sort(scratch.edges.begin(), scratch.edges.end());
        for (std::size_t i = 0; i < scratch.edges.size();) {
            std::size_t j = i;
            while (j < scratch.edges.size() && scratch.edges[j] == scratch.edges[i]) ++j;
            if (j - i > 2) return heights;
            if (j - i == 1 && Crosses(piece2, flat(ToDouble(to_.vertices[scratch.edges[i].first].position)),
                                      flat(ToDouble(to_.vertices[scratch.edges[i].second].position)), scratch)) {
                return heights;
            }
            i = j;
        }
        heights.covered = true;
        // Rounding in the heights: a hair more.
        heights.highest = heights.highest * (1.0 + 1e-9) + 1e-12;
        return heights;
    }

private:
    // A corner's distance as an upper bound: a corner of the part carries
    // the distance the tree found in floats, which may lie a few units of
    // the last place short of the one in doubles.
    static double Held(double distance) { return distance * (1.0 + 1e-6) + 1e-12; }

    // The triangles of `to` whose boxes come within `radius` of centre,
    // within `reach` of the plane through it across `normal` and over the
    // piece's box in that plane, each once, in scratch.near; false when
    // there are too many to look over.
    bool Near(const Vec3d& centre, double radius, const Vec3d& normal, double reach, const Shadow& shadow,
              HeightScratch& scratch, std::uint64_t& work) const {
        scratch.near.clear();
        if (tree_.nodes.empty()) return false;
        const Vec3d at = tree_.InFrame(centre);
        const Vec3d n = tree_.InFrame(normal);
        const Vec3d u = tree_.InFrame(shadow.u), v = tree_.InFrame(shadow.v);
        const double within = radius * radius;
        scratch.stack.assign(1, 0u);
        while (!scratch.stack.empty()) {
            const AabbNode& node = tree_.nodes[scratch.stack.back()];
            const std::uint32_t index = scratch.stack.back();
            scratch.stack.pop_back();
            ++work;
            double gap = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                const double d = std::max({double{node.min[axis]} - at[axis], at[axis] - double{node.max[axis]}, 0.0});
                gap += d * d;
            }
            if (gap > within) continue;
            // And within `reach` of the piece's plane.
            double off = 0.0, half = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                off += (0.5 * (double{node.min[axis]} + double{node.max[axis]}) - at[axis]) * n[axis];
                half += 0.5 * (double{node.max[axis]} - double{node.min[axis]}) * std::fabs(n[axis]);
            }
            if (std::fabs(off) > half + reach) continue;
            if (shadow.Misses(node, at, u, v)) continue;
            if (node.triangleCount == 0) {
                scratch.stack.push_back(index + 1);
                scratch.stack.push_back(node.secondChild);
                continue;
            }
            for (std::uint32_t i = 0; i < node.triangleCount; ++i)
                scratch.near.push_back(tree_.triangleOrder[node.firstTriangle + i]);
            // Beside a fan of slivers, thousands: the pieces do better.
            if (scratch.near.size() > kMostUnder) return false;
        }
        std::sort(scratch.near.begin(), scratch.near.end());
        scratch.near.erase(std::unique(scratch.near.begin(), scratch.near.end()), scratch.near.end());
        return true;
    }

    // Whether the segment from a to b passes through the inside of the
    // triangle, not merely along or past its edges.
    static bool Crosses(const Flat (&triangle)[3], const Flat& a, const Flat& b, HeightScratch& scratch) {
        const double turn = Turn(triangle[0], triangle[1], triangle[2]);
        scratch.polygon = {a, b};
        const double scale = std::sqrt(std::fabs(turn));
        for (int k = 0; k < 3 && !scratch.polygon.empty(); ++k) {
            const Flat& p = triangle[turn >= 0.0 ? k : (k + 1) % 3];
            const Flat& q = triangle[turn >= 0.0 ? (k + 1) % 3 : k];
            // Kept only strictly inside, by a hair of the triangle's size.
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            scratch.cut.clear();
            const auto side = [&](const Flat& w) { return Turn(p, q, w) / length - 1e-9 * scale; };
            const Flat& s0 = scratch.polygon[0];
            const Flat& s1 = scratch.polygon[1];
            const double d0 = side(s0), d1 = side(s1);
            if (d0 < 0.0 && d1 < 0.0) return false;
            if (d0 < 0.0 || d1 < 0.0) {
                // Cut in place: a fresh pair would take memory each time.
                const double t = d0 / (d0 - d1);
                const Flat mid{s0.x + t * (s1.x - s0.x), s0.y + t * (s1.y - s0.y)};
                scratch.polygon[d0 < 0.0 ? 0 : 1] = mid;
            }
        }
        return std::hypot(scratch.polygon[1].x - scratch.polygon[0].x, scratch.polygon[1].y - scratch.polygon[0].y) >
               1e-9 * scale;
    }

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

// How far off a triangle's plane the surface over it is looked for: past
// twice the level its heights must stay under to settle it, and past a
// twentieth of its longest edge, which a curve ten times as wide bends
// away from the chord; not past the most it can lie from the surface.
double UnderReach(const Piece& root, double floor, double farthest, double least) {
    const double level = std::max(floor, farthest);
    double longest = 0.0;
    for (int i = 0; i < 3; ++i) longest = std::max(longest, Length(root.corner[(i + 1) % 3].at - root.corner[i].at));
    return std::min(root.bound, std::max(2.0 * (level + SurfaceDistanceTolerance(level, least)), 0.05 * longest));
}

// Splits the pieces of one triangle, worst first, until none can hold a
// point farther than the floor or the farthest found by more than the
// tolerance, or the triangle's budget of work cannot pay for another query.
// Returns the farthest found.
//
// A piece bounded by `reached` can hold no point that raises the caller's
// figure, so it is dropped at once: what it would have found is no higher.
double RefineTriangle(const SideMeasure& measure, Piece root, double floor, double reached, double least,
                      double budget, QueryCost& queryCost, std::vector<Piece>& heap, HeightScratch& scratch,
                      std::uint64_t& queries, std::uint64_t& work, bool& cutShort, bool& passedOver, WorkPoll& poll) {
    double farthest = std::max({root.corner[0].distance, root.corner[1].distance, root.corner[2].distance});
    // The bound at or under which a piece is closed.
    const auto closed = [&] {
        const double level = std::max(floor, farthest);
        return level + SurfaceDistanceTolerance(level, least);
    };
    const auto open = [&](const Piece& p) { return p.bound > closed(); };
    // Against the bounds' own rounding, a hair of the distance reached.
    const double settled = reached * (1.0 - 1e-9);
    const auto unsettled = [&](const Piece& p) {
        if (open(p) && !(p.bound <= settled)) return true;
        passedOver = passedOver || open(p);
        return false;
    };
    // A bound at or under this drops the piece, whatever it is exactly.
    const auto dropped = [&] { return std::max(closed(), settled); };
    const std::uint64_t start = work;
    heap.clear();
    root.bound = measure.Bound(root, dropped(), work);
    if (!unsettled(root)) return farthest;
    // A triangle over a finer surface: its heights over it bound it whole,
    // and the point they are highest at is the one to measure.
    const Heights heights = budget - queryCost.Cost() >= 0.0 && measure.OverFiner(root)
                                ? measure.Under(root, UnderReach(root, floor, farthest, least), scratch, work)
                                : Heights{};
    // Heights that stay under the distance reached leave nothing to find.
    if (heights.covered && std::min(root.bound, heights.highest) <= settled) {
        passedOver = true;
        return farthest;
    }
    if (heights.covered) {
        const double level = std::max(floor, farthest);
        bool asked = false;
        const std::uint64_t before = work;
        const Point highest =
            measure.Measure(heights.at, root, level + SurfaceDistanceTolerance(level, least), work, asked);
        if (asked) {
            queryCost.sum += static_cast<double>(work - before);
            ++queryCost.count;
            ++queries;
            farthest = std::max(farthest, highest.distance);
        }
        root.bound = std::min(root.bound, heights.highest);
        if (!unsettled(root)) return farthest;
    }
    heap.push_back(root);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), ByBound);
        const Piece piece = heap.back();
        heap.pop_back();
        if (!unsettled(piece)) break;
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
            half.bound = measure.Bound(half, dropped(), work);
            if (!unsettled(half)) continue;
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
        HeightScratch scratch;
        QueryCost cost{budget.queryCost};
        std::uint64_t queries = 0, done = 0, shortCount = 0, overCount = 0;
        for (std::size_t t = begin; t < end; ++t) {
            if (side.onSurface[t]) continue;
            Piece root;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = corner(t, k);
                root.corner[k] = {ToDouble(from.vertices[v].position), side.cornerDistance[v], side.cornerNearest[v]};
            }
            bool cutShort = false, passedOver = false;
            farthestOf[t] = RefineTriangle(measure, root, floor, side.reached, least, even + byArea * area(t), cost,
                                           heap, scratch, queries, done, cutShort, passedOver, poll);
            shortCount += cutShort ? 1 : 0;
            overCount += passedOver ? 1 : 0;
            if (poll.Add(1) || StopSeen(&cancel)) break;
        }
        work.queries.fetch_add(queries, std::memory_order_relaxed);
        work.work.fetch_add(done, std::memory_order_relaxed);
        work.cutShort.fetch_add(shortCount, std::memory_order_relaxed);
        work.passedOver.fetch_add(overCount, std::memory_order_relaxed);
    });
    if (StopSeen(&cancel)) return false;
    farthest = floor;
    for (const double d : farthestOf) farthest = std::max(farthest, d);
    return true;
}

}  // namespace ridgeforge::mesh
