// Vertex welds. Both use an open-addressing hash table sized up front (the
// exact weld fills its table in parallel, see FirstOccurrence.h, the
// tolerance weld is one pass in vertex order); keys are hashed with FNV-1a
// applied to 32-bit words, and the table slot is taken from the top bits of
// the hash because the low bits of FNV-1a depend only on the low bits of the
// words (and float coordinates such as 20.0 have all-zero low bits).
#include "mesh/Weld.h"

#include "mesh/Connectivity.h"
#include "mesh/FloatSpacing.h"
#include "mesh/NormalGaps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace ridgeforge::mesh {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
// The share of the narrowest gap that a weld may reach.
constexpr float kNarrowestGapShare = 0.1f;

constexpr std::uint64_t FnvStep(std::uint64_t h, std::uint32_t word) { return (h ^ word) * kFnvPrime; }

struct Cell {
    std::int64_t i, j, k;
    friend bool operator==(const Cell&, const Cell&) = default;
};

std::uint64_t HashCell(const Cell& c) {
    std::uint64_t h = kFnvOffsetBasis;
    for (const std::int64_t v : {c.i, c.j, c.k}) {
        const auto u = static_cast<std::uint64_t>(v);
        h = FnvStep(h, static_cast<std::uint32_t>(u));
        h = FnvStep(h, static_cast<std::uint32_t>(u >> 32));
    }
    return h;
}

// A power-of-two table of at least twice `count` slots, and the shift that
// turns a 64-bit hash into a slot from its top bits.
struct TableShape {
    std::size_t size;
    int shift;
};

TableShape ShapeFor(std::size_t count) {
    std::size_t size = 16;
    int bits = 4;
    while (size < 2 * count) {
        size <<= 1;
        ++bits;
    }
    return {size, 64 - bits};
}

// The tolerance weld's choice, made without touching the mesh: each
// vertex's new number, and each new number's vertex and position. The gap
// limit reads which corners would move from it, with no welded copy made.
struct WeldPlan {
    std::vector<std::uint32_t> remap;
    std::vector<std::uint32_t> keptVertex;
    std::vector<Vec3f> keptPosition;
    std::uint64_t Merged() const { return remap.size() - keptVertex.size(); }
};

// Applies the plan when something merged.
std::uint64_t ApplyWeld(TriangleMesh& mesh, const WeldPlan& plan) {
    const std::uint64_t merged = plan.Merged();
    if (merged == 0) return 0;
    std::vector<Vertex> kept(plan.keptVertex.size());
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = mesh.vertices[plan.keptVertex[i]];
    for (std::uint32_t& index : mesh.indices) index = plan.remap[index];
    mesh.vertices = std::move(kept);
    return merged;
}

// Cell index of one coordinate. Quotients beyond ±2^62 are clamped so the
// conversion stays defined and the ±1 neighbour steps cannot overflow; the
// distance test still decides every merge, so clamping only costs speed.
std::int64_t CellCoordinate(float value, double tolerance) {
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    double q = std::floor(static_cast<double>(value) / tolerance);
    if (q > kLimit) q = kLimit;
    if (q < -kLimit) q = -kLimit;
    return static_cast<std::int64_t>(q);
}

}  // namespace

std::uint64_t WeldExactVertices(TriangleMesh& mesh) {
    if (!IsValidMesh(mesh) || mesh.vertices.empty()) return 0;
    const std::vector<Vertex>& vertices = mesh.vertices;
    const std::size_t n = vertices.size();
    const detail::WeldNumbering numbering =
        detail::NumberPositions(n, [&](std::size_t v) { return vertices[v].position; });
    const std::uint64_t merged = n - numbering.kept;
    if (merged == 0) return 0;
    std::vector<Vertex> survivors(numbering.kept);
    ForEachChunk(n, kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            if (numbering.first[v] == v) survivors[numbering.fresh[v]] = vertices[v];
        }
    });
    ForEachChunk(mesh.indices.size(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) mesh.indices[i] = numbering.NumberOf(mesh.indices[i]);
    });
    mesh.vertices = std::move(survivors);
    return merged;
}

namespace {

// Which vertices a weld may join: any within its reach, or only copies of
// one corner rounded apart, both on a seam.
enum class Joins { kWithinReach, kRoundedCopies };

// Per vertex, 1 when it ends an edge that is not used by exactly two
// triangles. A corner written apart splits the triangles round it, so both
// copies end open edges; a corner inside a closed surface needs no weld,
// though far out rounding may bring a neighbour within a step of it.
std::vector<std::uint8_t> SeamVertices(const TriangleMesh& mesh) {
    std::vector<std::uint8_t> seam(mesh.vertices.size(), 0);
    const std::vector<SortedEdge> edges = BuildSortedEdgeKeys(mesh);
    for (std::size_t e = 0; e < edges.size();) {
        std::size_t next = e + 1;
        while (next < edges.size() && edges[next].first == edges[e].first) ++next;
        if (next - e != 2) {
            seam[edges[e].first >> 32] = 1;
            seam[edges[e].first & 0xFFFFFFFFu] = 1;
        }
        e = next;
    }
    return seam;
}

// What WeldVerticesWithinTolerance would do (or, joining rounded copies only,
// the import's weld far out); an empty plan where it would change nothing.
WeldPlan PlanWeld(const TriangleMesh& mesh, float tolerance, Joins joins = Joins::kWithinReach) {
    WeldPlan plan;
    if (!(std::isfinite(tolerance) && tolerance > 0.0f)) return plan;
    if (!IsValidMesh(mesh) || mesh.vertices.empty()) return plan;
    const std::size_t n = mesh.vertices.size();
    const double t = tolerance;
    const float t2 = tolerance * tolerance;
    const std::vector<std::uint8_t> seam =
        joins == Joins::kRoundedCopies ? SeamVertices(mesh) : std::vector<std::uint8_t>{};

    // The table maps a cell to its entry in `cells`, which holds the first
    // and last kept vertex of the cell; `next` chains the kept vertices of a
    // cell in the order they were kept.
    struct CellEntry {
        Cell cell;
        std::uint32_t head;
        std::uint32_t tail;
    };
    const TableShape shape = ShapeFor(n);
    const std::size_t mask = shape.size - 1;
    std::vector<std::uint32_t> table(shape.size, kEmpty);
    std::vector<CellEntry> cells;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t>& remap = plan.remap;
    std::vector<Vec3f>& kept = plan.keptPosition;
    remap.resize(n);
    next.reserve(n);
    kept.reserve(n);
    plan.keptVertex.reserve(n);

    const auto findSlot = [&](const Cell& cell) {
        std::size_t slot = static_cast<std::size_t>(HashCell(cell) >> shape.shift);
        while (table[slot] != kEmpty && !(cells[table[slot]].cell == cell)) slot = (slot + 1) & mask;
        return slot;
    };
    const auto keep = [&](std::size_t v) {
        const auto fresh = static_cast<std::uint32_t>(kept.size());
        kept.push_back(mesh.vertices[v].position);
        plan.keptVertex.push_back(static_cast<std::uint32_t>(v));
        next.push_back(kEmpty);
        remap[v] = fresh;
        return fresh;
    };

    for (std::size_t v = 0; v < n; ++v) {
        const Vec3f p = mesh.vertices[v].position;
        // A coordinate that is not finite has no cell and no distance, and a
        // vertex off every seam has no copy to join: such a vertex stays on
        // its own.
        if (!IsFinite(p) || (!seam.empty() && seam[v] == 0)) {
            keep(v);
            continue;
        }
        const Cell home{CellCoordinate(p.x, t), CellCoordinate(p.y, t), CellCoordinate(p.z, t)};
        std::uint32_t match = kEmpty;
        for (int di = -1; di <= 1 && match == kEmpty; ++di) {
            for (int dj = -1; dj <= 1 && match == kEmpty; ++dj) {
                for (int dk = -1; dk <= 1 && match == kEmpty; ++dk) {
                    const std::uint32_t c = table[findSlot({home.i + di, home.j + dj, home.k + dk})];
                    if (c == kEmpty) continue;
                    for (std::uint32_t id = cells[c].head; id != kEmpty; id = next[id]) {
                        if (LengthSquared(kept[id] - p) <= t2 &&
                            (joins == Joins::kWithinReach || WithinOneFloatStep(kept[id], p))) {
                            match = id;
                            break;
                        }
                    }
                }
            }
        }
        if (match != kEmpty) {
            remap[v] = match;
            continue;
        }
        const std::uint32_t fresh = keep(v);
        const std::size_t slot = findSlot(home);
        if (table[slot] == kEmpty) {
            table[slot] = static_cast<std::uint32_t>(cells.size());
            cells.push_back({home, fresh, fresh});
        } else {
            CellEntry& own = cells[table[slot]];
            next[own.tail] = fresh;
            own.tail = fresh;
        }
    }
    return plan;
}

}  // namespace

std::uint64_t WeldVerticesWithinTolerance(TriangleMesh& mesh, float tolerance) {
    return ApplyWeld(mesh, PlanWeld(mesh, tolerance));
}

float AutomaticWeldTolerance(const Vec3f& boundsMin, const Vec3f& boundsMax) {
    const float largest = LargestAbsoluteCoordinate(boundsMin, boundsMax);
    // A split of one spacing in each of the three coordinates is sqrt(3)
    // spacings long; an edge two spacings long is the part's own.
    const float roundingSplit = std::max(kWithinReachWeldMillimetres, 1.75f * FloatSpacing(largest));
    return std::max(1e-6f, std::min(1e-6f * largest, roundingSplit));
}

float AutomaticWeldTolerance(const TriangleMesh& mesh) {
    if (mesh.vertices.empty()) return 0.0f;
    Vec3f low = mesh.vertices.front().position;
    Vec3f high = low;
    for (const Vertex& v : mesh.vertices) {
        low = Min(low, v.position);
        high = Max(high, v.position);
    }
    return std::min(AutomaticWeldTolerance(low, high), TriangleSizeWeldLimit(mesh));
}

float TriangleSizeWeldLimit(const TriangleMesh& mesh) {
    const float median = MedianEdgeLength(mesh);
    return median > 0.0f ? 0.1f * median : std::numeric_limits<float>::infinity();
}

namespace {

// The limit of a weld at `tolerance` planned as `plan`. Only where the weld
// moves a corner can it close a gap: the gaps are looked for from those
// corners' triangles alone.
float GapLimitOfWeld(const TriangleMesh& mesh, const WeldPlan& plan, float tolerance) {
    std::vector<std::uint8_t> moved(mesh.TriangleCount(), 0);
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        const std::uint32_t v = mesh.indices[i];
        if (!(plan.keptPosition[plan.remap[v]] == mesh.vertices[v].position)) moved[i / 3] = 1;
    }
    const float gap = NarrowestNormalGap(mesh, tolerance / kNarrowestGapShare, &moved);
    return std::min(tolerance, kNarrowestGapShare * gap);
}

}  // namespace

float NormalGapWeldLimit(const TriangleMesh& mesh, float tolerance) {
    // Up to the micrometre the weld is the part's millionth, far finer than
    // any wall, and the search from every moved corner of a large relief
    // would cost minutes; only the spacing of floats far out makes it wider.
    if (!(tolerance > kWithinReachWeldMillimetres)) return tolerance;
    const WeldPlan plan = PlanWeld(mesh, tolerance);
    // A weld that moves no corner closes no gap.
    if (plan.Merged() == 0) return tolerance;
    return GapLimitOfWeld(mesh, plan, tolerance);
}

float AutomaticWeldToleranceKeepingGaps(const TriangleMesh& mesh) {
    return NormalGapWeldLimit(mesh, AutomaticWeldTolerance(mesh));
}

std::uint64_t WeldRoundedCopies(TriangleMesh& mesh, float tolerance) {
    if (!(tolerance > kWithinReachWeldMillimetres)) return WeldVerticesWithinTolerance(mesh, tolerance);
    return ApplyWeld(mesh, PlanWeld(mesh, tolerance, Joins::kRoundedCopies));
}

float WeldVerticesKeepingGaps(TriangleMesh& mesh, float tolerance) {
    if (!(tolerance > 0.0f) || !IsValidMesh(mesh)) return tolerance;
    if (!(tolerance > kWithinReachWeldMillimetres)) {
        WeldVerticesWithinTolerance(mesh, tolerance);
        return tolerance;
    }
    const WeldPlan plan = PlanWeld(mesh, tolerance);
    if (plan.Merged() == 0) return tolerance;
    const float limit = GapLimitOfWeld(mesh, plan, tolerance);
    // Beyond the micrometre the reach is what rounding splits where the part
    // lies, which can span corners of the part; only the copies rounding made
    // are joined.
    ApplyWeld(mesh, PlanWeld(mesh, limit, Joins::kRoundedCopies));
    return limit;
}

}  // namespace ridgeforge::mesh
