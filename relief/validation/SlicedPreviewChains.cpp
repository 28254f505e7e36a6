// Chains of a sliced layer and the drawable geometry built from them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "relief/validation/SlicedPreview.h"

namespace ridgeforge::mesh {

namespace {

// llround(x) for a float coordinate times 10,000, which a double holds
// exactly: x + 0.5 (away from zero) is then exact too below 2^51, and the
// truncation is the rounding. The maths library's call was a tenth of the
// chaining, two per segment; beyond 2^51 and for NaN it still decides.
std::int64_t RoundedTenThousandths(float coordinate) {
    const double x = static_cast<double>(coordinate) * 10000.0;
    if (!(std::fabs(x) < 0x1p51)) return std::llround(x);
    return static_cast<std::int64_t>(x + std::copysign(0.5, x));
}

std::uint64_t PointKey(Point2 p) {
    const auto u = static_cast<std::uint64_t>(RoundedTenThousandths(p.u));
    const auto v = static_cast<std::uint64_t>(RoundedTenThousandths(p.v));
    return (u << 32) | (v & 0xFFFFFFFFull);
}

constexpr std::uint32_t kNoSegment = 0xFFFFFFFFu;

// The segments starting at each point key, as an open-addressed table of
// keys, each with the first of its segments not yet taken; the others follow
// through `next` in index order. A chain takes a key's segments in index
// order, so the first entry only ever moves on. Every segment's end is
// looked up once before any chain is walked, in one pass whose probes do not
// wait on each other: a layer of a long part is tens of thousands of
// segments, cut again on hundreds of layers, and a walk that probed the
// table at every step waited on a cache miss each time. Where one segment
// starts at an end's key, the walk goes straight to it.
class StartTable {
public:
    explicit StartTable(const std::vector<Segment2>& segments)
        : next_(segments.size(), kNoSegment), follow_(segments.size(), kNoSegment) {
        std::size_t size = 16;
        int shift = 60;
        while (size < 2 * segments.size()) size *= 2, --shift;
        mask_ = size - 1;
        shift_ = shift;
        slots_.resize(size);
        // From the last segment back, each put before the ones after it.
        for (std::size_t i = segments.size(); i-- > 0;) {
            Slot& slot = *Find(PointKey(segments[i].start), true);
            next_[i] = slot.first;
            slot.first = static_cast<std::uint32_t>(i);
        }
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const Slot* slot = Find(PointKey(segments[i].end), false);
            if (slot == nullptr) continue;
            follow_[i] = next_[slot->first] == kNoSegment ? slot->first
                                                          : kShared | static_cast<std::uint32_t>(slot - slots_.data());
        }
    }

    // The first segment not yet taken that starts where segment `s` ends,
    // or kNoSegment.
    std::uint32_t FirstUntakenAfter(std::uint32_t s, const std::vector<std::uint8_t>& taken) {
        const std::uint32_t f = follow_[s];
        if (f == kNoSegment) return kNoSegment;
        if ((f & kShared) == 0) return taken[f] ? kNoSegment : f;
        Slot& slot = slots_[f & ~kShared];
        std::uint32_t t = slot.first;
        while (t != kNoSegment && taken[t]) t = next_[t];
        slot.first = t;
        return t;
    }

private:
    // Marks a follow entry naming the slot of a key several segments start
    // at; slots number fewer than 2^31 below a billion segments a layer.
    static constexpr std::uint32_t kShared = 0x80000000u;

    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t first = kNoSegment;
        bool used = false;
    };

    // The finaliser of splitmix64: points along a curve make keys in near
    // arithmetic runs, which a single product spreads into clusters.
    static std::uint64_t Mixed(std::uint64_t key) {
        key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
        key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
        return key ^ (key >> 31);
    }

    Slot* Find(std::uint64_t key, bool add) {
        for (std::size_t at = static_cast<std::size_t>(Mixed(key) >> shift_);; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (!slot.used) {
                if (!add) return nullptr;
                slot.used = true;
                slot.key = key;
                return &slot;
            }
            if (slot.key == key) return &slot;
        }
    }

    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> follow_;  // per segment: the one segment at its end, kShared | slot, or none
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 60;
};

Point2 operator-(Point2 a, Point2 b) { return {a.u - b.u, a.v - b.v}; }
float Dot2(Point2 a, Point2 b) { return a.u * b.u + a.v * b.v; }

// hypot of two floats as the C library works it out, squares and sum in
// double, here inline: simplifying a chain of tens of thousands of points
// measures each a few times, and the call was a third of it. Infinities and
// NaN go to the library.
float Length(float x, float y) {
    const auto length =
        static_cast<float>(std::sqrt(static_cast<double>(x) * static_cast<double>(x) + static_cast<double>(y) * y));
    return std::isfinite(length) ? length : std::hypot(x, y);
}

// From the closest point of the segment (its start when it has no length) to p.
Point2 Away(Point2 p, Point2 start, Point2 end) {
    const Point2 d = end - start;
    const float length2 = Dot2(d, d);
    if (length2 == 0.0f) return p - start;
    const float t = std::clamp(Dot2(p - start, d) / length2, 0.0f, 1.0f);
    return {p.u - (start.u + t * d.u), p.v - (start.v + t * d.v)};
}

double SquaredLength(Point2 a) {
    return static_cast<double>(a.u) * static_cast<double>(a.u) + static_cast<double>(a.v) * a.v;
}

std::uint32_t AddVertex(TriangleMesh& mesh, const Vec3f& position, const Vec3f& normal) {
    mesh.vertices.push_back({position, normal});
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

}  // namespace

void ChainSegments(const std::vector<Segment2>& segments, std::vector<Chain>& chains) {
    StartTable starts(segments);
    std::vector<std::uint8_t> taken(segments.size(), 0);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (taken[s]) continue;
        taken[s] = 1;
        Chain chain;
        chain.points = {segments[s].start, segments[s].end};
        for (std::uint32_t last = static_cast<std::uint32_t>(s);;) {
            const std::uint32_t next = starts.FirstUntakenAfter(last, taken);
            if (next != kNoSegment) {
                taken[next] = 1;
                chain.points.push_back(segments[next].end);
                last = next;
                continue;
            }
            // Nothing left to follow: back where the chain began, it closes.
            if (PointKey(segments[last].end) == PointKey(segments[s].start)) {
                chain.points.pop_back();
                chain.closed = true;
            }
            break;
        }
        if (chain.points.size() >= 2) chains.push_back(std::move(chain));
    }
}

float PointSegmentDistance(Point2 p, Point2 start, Point2 end) {
    const Point2 away = Away(p, start, end);
    return Length(away.u, away.v);
}

Point2 SegmentNormal2D(Point2 start, Point2 end) {
    const Point2 d = end - start;
    const float length = std::hypot(d.u, d.v);
    if (length == 0.0f) return {0.0f, 0.0f};
    return {d.v / length, -d.u / length};
}

void SimplifyChain(Chain& chain, float tolerance) {
    if (!(tolerance > 0.0f) || chain.points.size() < 3) return;
    std::vector<Point2> p = chain.points;
    if (chain.closed) p.push_back(p.front());
    std::vector<std::uint8_t> keep(p.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, p.size() - 1}};
    while (!ranges.empty()) {
        const auto [i, j] = ranges.back();
        ranges.pop_back();
        if (j <= i + 1) continue;
        std::size_t farthest = i + 1;
        float largest = -1.0f;
        // The distance in float grows with the squared length in double, so
        // a point no farther than the farthest so far in double cannot be
        // farther in float: only the others take the root. Ties in float
        // still go to the first.
        double largestSquared = -1.0;
        for (std::size_t k = i + 1; k < j; ++k) {
            const Point2 away = Away(p[k], p[i], p[j]);
            const double squared = SquaredLength(away);
            if (squared <= largestSquared) continue;
            const float d = Length(away.u, away.v);
            if (d > largest) largest = d, farthest = k, largestSquared = squared;
        }
        if (largest > tolerance) {
            keep[farthest] = 1;
            ranges.emplace_back(i, farthest);
            ranges.emplace_back(farthest, j);
        }
    }
    const std::size_t count = chain.closed ? p.size() - 1 : p.size();
    std::vector<Point2> kept;
    for (std::size_t k = 0; k < count; ++k) {
        if (keep[k]) kept.push_back(p[k]);
    }
    if (chain.closed && kept.size() >= 4 && PointSegmentDistance(kept.front(), kept.back(), kept[1]) <= tolerance) {
        kept.erase(kept.begin());
    }
    chain.points = std::move(kept);
}

void AddBeadWall(const Chain& chain, float middleHeight, float halfSlabHeight, float halfBeadWidth,
                 const LayerAxes& axes, TriangleMesh& mesh, std::uint64_t& beadSegments) {
    const std::vector<Point2>& p = chain.points;
    const std::size_t n = p.size();
    if (n < 2) return;
    const std::size_t segments = chain.closed ? n : n - 1;
    const Vec3f up = ModelPoint(axes, 0.0f, 0.0f, 1.0f), down = ModelPoint(axes, 0.0f, 0.0f, -1.0f);
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool hasArriving = chain.closed || i > 0, hasLeaving = chain.closed || i + 1 < n;
        const Point2 arriving = hasArriving ? SegmentNormal2D(p[(i + n - 1) % n], p[i]) : Point2{};
        const Point2 leaving = hasLeaving ? SegmentNormal2D(p[i], p[(i + 1) % n]) : Point2{};
        Point2 m = hasArriving ? arriving : leaving;
        float factor = 1.0f;
        if (hasArriving && hasLeaving) {
            const Point2 sum{arriving.u + leaving.u, arriving.v + leaving.v};
            const float length = std::hypot(sum.u, sum.v);
            if (length > 1e-6f) {
                m = {sum.u / length, sum.v / length};
                factor = std::min(2.0f, 1.0f / std::max(0.5f, Dot2(m, arriving)));
            }
        }
        const float inset = halfBeadWidth * factor;
        const Point2 inner{p[i].u - m.u * inset, p[i].v - m.v * inset};
        AddVertex(mesh, ModelPoint(axes, p[i].u, p[i].v, middleHeight), ModelPoint(axes, m.u, m.v, 0.0f));
        AddVertex(mesh, ModelPoint(axes, inner.u, inner.v, middleHeight + halfSlabHeight), up);
        AddVertex(mesh, ModelPoint(axes, inner.u, inner.v, middleHeight - halfSlabHeight), down);
    }
    for (std::size_t s = 0; s < segments; ++s) {
        const std::uint32_t i = base + static_cast<std::uint32_t>(3 * s);
        const std::uint32_t j = base + static_cast<std::uint32_t>(3 * ((s + 1) % n));
        // Per point: outer, upper inner, lower inner.
        mesh.indices.insert(mesh.indices.end(), {i, j, j + 1, i, j + 1, i + 1, i, j + 2, j, i, i + 2, j + 2});
    }
    beadSegments += segments;
}

void AddSkinRun(const LayerGrid& grid, const LayerAxes& axes, std::int32_t firstColumn, std::int32_t lastColumn,
                std::int32_t row, float h, bool facingUp, TriangleMesh& mesh) {
    const float u0 = grid.originU + static_cast<float>(firstColumn) * grid.cell;
    const float u1 = grid.originU + static_cast<float>(lastColumn + 1) * grid.cell;
    const float v0 = grid.originV + static_cast<float>(row) * grid.cell;
    const float v1 = v0 + grid.cell;
    const Vec3f normal = ModelPoint(axes, 0.0f, 0.0f, facingUp ? 1.0f : -1.0f);
    const std::uint32_t a = AddVertex(mesh, ModelPoint(axes, u0, v0, h), normal);
    const std::uint32_t b = AddVertex(mesh, ModelPoint(axes, u1, v0, h), normal);
    const std::uint32_t c = AddVertex(mesh, ModelPoint(axes, u1, v1, h), normal);
    const std::uint32_t d = AddVertex(mesh, ModelPoint(axes, u0, v1, h), normal);
    // u x v points up the build axis, so counter-clockwise in (u, v) faces up.
    if (facingUp) {
        mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
    } else {
        mesh.indices.insert(mesh.indices.end(), {a, c, b, a, d, c});
    }
}

}  // namespace ridgeforge::mesh
