// Sheet orientation. Triangles are joined across edges used by exactly two of
// them; a breadth-first walk over those joins gives each triangle a flip
// (whether it must be turned over to agree with where the walk started), the
// sheets, and orientability (a triangle reached with both flips). Each sheet
// is then turned over as a whole when its other side is the one to face out,
// and once more when it lies inside an odd number of closed sheets (a cavity,
// whose outside is the part's inside; ShellNesting counts them).
//
// Starting from the walk's first triangle alone turns an open sheet inside
// out whenever that triangle happens to be one of the few wound the wrong way;
// the majority, and for a sheet that nearly encloses a volume the sign of
// that volume, do not depend on where the walk began. A gap's cap is a fan
// from the middle of its border: for a closed border the fan closes the
// surface, and the volume of a closed surface is the same about any origin.
#include "relief/validation/SheetOrientation.h"

#include <algorithm>
#include <cmath>
#include <execution>
#include <limits>
#include <utility>

#include "mesh/AskingChunks.h"
#include "mesh/Connectivity.h"
#include "mesh/SortUnique.h"
#include "relief/validation/internal/ShellNesting.h"

namespace ridgeforge::mesh {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// A sheet whose capped gaps make up at most this share of its area counts as
// nearly closed: a box short of a triangle or two, a plate with a small hole.
// A box missing a whole face (a fifth) is an open cup and keeps its majority.
constexpr double kNearlyClosedShare = 0.1;

// The triangle across each of a triangle's three edges, per index slot
// (slot 3t + k is the edge from corner k to corner k + 1), and whether the two
// run that edge in opposite directions.
struct EdgeJoins {
    std::vector<std::uint32_t> other;
    std::vector<std::uint8_t> consistent;
    // 1 where no other triangle uses the slot's edge.
    std::vector<std::uint8_t> open;
};

std::size_t NextSlot(std::size_t slot) { return slot % 3 == 2 ? slot - 2 : slot + 1; }

// Serial passes poll once per this many items: often enough to answer a
// stop at once, rarely enough to cost nothing.
constexpr std::size_t kPollEvery = 4096;

void PollNow(std::size_t item, CancelContext* cancel) {
    if (item % kPollEvery == 0) ThrowIfStopped(cancel);
}

// (edge key, slot) of every slot, ascending. From the sides grouped by
// their lower vertex, each short row sorted on its own, a block of rows
// between two looks at the stop: one sort of the whole table ran for
// seconds on a part of millions of triangles with no look. A mesh with a
// corner outside its vertices is sorted whole, as the grouping leaves such
// sides out.
std::vector<std::pair<std::uint64_t, std::uint32_t>> SortedEdgeUses(const TriangleMesh& mesh, CancelContext* cancel) {
    const std::size_t slots = mesh.indices.size();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> uses;
    VertexRows<EdgeSide> rows = BuildEdgeSides(TriangleCorners(mesh), cancel);
    if (rows.entries.size() != slots) {
        uses.resize(slots);
        for (std::size_t s = 0; s < slots; ++s) {
            uses[s] = {EdgeKey(mesh.indices[s], mesh.indices[NextSlot(s)]), static_cast<std::uint32_t>(s)};
        }
        ThrowIfStopped(cancel);
        std::sort(std::execution::par, uses.begin(), uses.end());
        ThrowIfStopped(cancel);
        return uses;
    }
    AssignAsking(uses, slots, {}, cancel);
    ForEachChunkAsking(mesh.vertices.size(), kPollEvery, cancel, [&](std::size_t first, std::size_t last) {
        for (std::size_t v = first; v < last; ++v) {
            const std::uint32_t begin = rows.offsets[v], end = rows.offsets[v + 1];
            std::sort(rows.entries.begin() + begin, rows.entries.begin() + end,
                      [](const EdgeSide& x, const EdgeSide& y) {
                          return x.larger != y.larger ? x.larger < y.larger : x.side < y.side;
                      });
            for (std::uint32_t i = begin; i < end; ++i) {
                uses[i] = {EdgeKey(static_cast<std::uint32_t>(v), rows.entries[i].larger), rows.entries[i].side};
            }
        }
    });
    return uses;
}

EdgeJoins ReadEdges(const TriangleMesh& mesh, SheetOrientation& result, CancelContext* cancel) {
    const std::size_t slots = mesh.indices.size();
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> uses = SortedEdgeUses(mesh, cancel);
    EdgeJoins joins;
    AssignAsking(joins.other, slots, kNone, cancel);
    AssignAsking(joins.consistent, slots, std::uint8_t{0}, cancel);
    AssignAsking(joins.open, slots, std::uint8_t{0}, cancel);
    for (std::size_t i = 0; i < slots;) {
        PollNow(i, cancel);
        std::size_t j = i + 1;
        while (j < slots && uses[j].first == uses[i].first) ++j;
        if (j - i == 1) {
            result.openEdges.push_back(uses[i].first);
            joins.open[uses[i].second] = 1;
        } else if (j - i > 2) {
            result.overSharedEdges.push_back(uses[i].first);
        } else {
            const std::uint32_t s1 = uses[i].second, s2 = uses[i + 1].second;
            const bool up1 = mesh.indices[s1] < mesh.indices[NextSlot(s1)];
            const bool up2 = mesh.indices[s2] < mesh.indices[NextSlot(s2)];
            const bool consistent = up1 != up2;
            if (!consistent) ++result.windingConflictEdges;
            joins.other[s1] = s2 / 3;
            joins.other[s2] = s1 / 3;
            joins.consistent[s1] = joins.consistent[s2] = consistent ? 1 : 0;
        }
        i = j;
    }
    return joins;
}

Vec3d Corner(const TriangleMesh& mesh, std::size_t slot) {
    return ToDouble(mesh.vertices[mesh.indices[slot]].position);
}

double TripleProduct(const Vec3d& a, const Vec3d& b, const Vec3d& c) { return Dot(a, Cross(b, c)); }

// A sheet encloses no volume when all its corners lie on one plane: a lone
// triangle, an open flat sheet, a sheet closed by its own mirror image. (A
// bent sheet lying on its own back shares each inner edge four times, and
// then it is not one sheet.) Float corners put coplanar points off their plane
// by a few parts in ten million of the size, hence the share. The share alone
// would call a 20 mm cube flat once one stray corner stretches it to 1e10 mm,
// so no sheet thicker than a hundredth of a millimetre counts as flat.
constexpr double kFlatShare = 1e-5;
constexpr double kFlatMillimetres = 0.01;

// The diagonal of the box round the triangles' corners.
double Across(const TriangleMesh& mesh, const std::vector<std::uint32_t>& triangles) {
    Vec3d low = Corner(mesh, 3 * std::size_t{triangles[0]}), high = low;
    for (std::uint32_t t : triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3d p = Corner(mesh, 3 * std::size_t{t} + k);
            low = Min(low, p);
            high = Max(high, p);
        }
    }
    return Length(high - low);
}

// Every corner within a small share of the size from the plane of the
// largest triangle; a sheet of triangles without area is flat as well.
bool IsFlat(const TriangleMesh& mesh, const std::vector<std::uint32_t>& triangles) {
    const auto corner = [&mesh](std::uint32_t t, std::size_t k) { return Corner(mesh, 3 * std::size_t{t} + k); };
    Vec3d normal{}, origin = corner(triangles[0], 0);
    double largest = 0.0;
    for (std::uint32_t t : triangles) {
        const Vec3d n = Cross(corner(t, 1) - corner(t, 0), corner(t, 2) - corner(t, 0));
        if (const double area = Length(n); area > largest) {
            largest = area;
            normal = n / area;
            origin = corner(t, 0);
        }
    }
    if (!(largest > 0.0)) return true;
    const double limit = std::min(kFlatShare * Across(mesh, triangles), kFlatMillimetres);
    for (std::uint32_t t : triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (std::abs(Dot(corner(t, k) - origin, normal)) > limit) return false;
        }
    }
    return true;
}

// Six times the volume of a sheet wound as its flips say, with every gap
// capped by a fan from the middle of the gap's border, and the areas of the
// sheet and of the caps.
struct CappedSheet {
    double volume6 = 0.0;
    double area = 0.0;
    double capArea = 0.0;
};

CappedSheet MeasureCapped(const TriangleMesh& mesh, const EdgeJoins& joins, const std::vector<std::uint32_t>& members,
                          const std::vector<std::uint8_t>& flip) {
    CappedSheet sheet;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> border;
    for (std::uint32_t t : members) {
        const std::size_t first = 3 * std::size_t{t};
        const Vec3d a = Corner(mesh, first), b = Corner(mesh, first + 1), c = Corner(mesh, first + 2);
        sheet.volume6 += flip[t] ? TripleProduct(a, c, b) : TripleProduct(a, b, c);
        sheet.area += 0.5 * Length(Cross(b - a, c - a));
        for (std::size_t s = first; s < first + 3; ++s) {
            if (joins.other[s] != kNone) continue;
            std::uint32_t from = mesh.indices[s], to = mesh.indices[NextSlot(s)];
            if (from == to) continue;
            if (flip[t]) std::swap(from, to);
            border.emplace_back(from, to);
        }
    }
    std::vector<std::uint32_t> ends;
    ends.reserve(2 * border.size());
    for (const auto& [from, to] : border) ends.insert(ends.end(), {from, to});
    SortUnique(ends);
    const auto place = [&ends](std::uint32_t v) {
        return static_cast<std::uint32_t>(std::lower_bound(ends.begin(), ends.end(), v) - ends.begin());
    };
    UnionFind gaps(ends.size());
    for (const auto& [from, to] : border) gaps.Join(place(from), place(to));
    std::vector<Vec3d> middle(ends.size(), Vec3d{});
    std::vector<double> count(ends.size(), 0.0);
    for (std::uint32_t i = 0; i < ends.size(); ++i) {
        const std::uint32_t root = gaps.Find(i);
        middle[root] = middle[root] + ToDouble(mesh.vertices[ends[i]].position);
        count[root] += 1.0;
    }
    for (const auto& [from, to] : border) {
        const std::uint32_t root = gaps.Find(place(from));
        const Vec3d apex = middle[root] / count[root];
        const Vec3d a = ToDouble(mesh.vertices[from].position), b = ToDouble(mesh.vertices[to].position);
        // The cap runs the border edge the other way round, as a neighbour would.
        sheet.volume6 += TripleProduct(b, a, apex);
        sheet.capArea += 0.5 * Length(Cross(a - apex, b - apex));
    }
    return sheet;
}

// Whether the sheet, wound as its flips say, must be turned over as a whole
// to face out on its own, and whether and how much it encloses once so turned.
struct SheetDecision {
    bool turn = false;
    bool encloses = false;
    double volume = 0.0;
};

// A flat sheet whose every border edge other triangles use as well (the face
// two boxes share, split off where three or four triangles meet at an edge)
// is a wall within the part, not a body of its own; one with an open edge,
// or closed on itself, is a body that holds nothing.
SheetDecision DecideSheet(const TriangleMesh& mesh, const EdgeJoins& joins, const std::vector<std::uint32_t>& members,
                          const std::vector<std::uint8_t>& flip, bool closed, bool hasOpenEdge,
                          SheetOrientation& result) {
    const bool flat = IsFlat(mesh, members);
    if (flat && (closed || hasOpenEdge)) ++result.sheetsWithoutVolume;
    std::size_t flipped = 0;
    for (std::uint32_t t : members) flipped += flip[t];
    const bool majority = 2 * flipped > members.size();
    if (flat && !closed) return {majority, false, 0.0};
    const CappedSheet sheet = MeasureCapped(mesh, joins, members, flip);
    if (!closed && sheet.capArea > kNearlyClosedShare * sheet.area) return {majority, false, 0.0};
    return {sheet.volume6 < 0.0, !flat, std::abs(sheet.volume6) / 6.0};
}

}  // namespace

SheetOrientation OrientSheets(const TriangleMesh& mesh, CancelContext* cancel) {
    SheetOrientation result;
    const EdgeJoins joins = ReadEdges(mesh, result, cancel);
    const std::size_t n = mesh.TriangleCount();
    result.sheetOfTriangle.assign(n, kNone);
    std::vector<std::uint8_t> flip(n, 0);
    std::vector<std::uint32_t> members;
    std::vector<double> volumes;
    for (std::size_t start = 0; start < n; ++start) {
        PollNow(start, cancel);
        if (result.sheetOfTriangle[start] != kNone) continue;
        const auto sheet = static_cast<std::uint32_t>(result.sheetCount++);
        members.assign(1, static_cast<std::uint32_t>(start));
        result.sheetOfTriangle[start] = sheet;
        bool closed = true;
        bool hasOpenEdge = false;
        for (std::size_t q = 0; q < members.size(); ++q) {
            PollNow(q + 1, cancel);
            const std::uint32_t t = members[q];
            for (std::size_t s = 3 * std::size_t{t}; s < 3 * std::size_t{t} + 3; ++s) {
                const std::uint32_t u = joins.other[s];
                if (u == kNone) {
                    closed = false;
                    hasOpenEdge = hasOpenEdge || joins.open[s] != 0;
                    continue;
                }
                const std::uint8_t wanted = joins.consistent[s] ? flip[t] : !flip[t];
                if (result.sheetOfTriangle[u] == kNone) {
                    result.sheetOfTriangle[u] = sheet;
                    flip[u] = wanted;
                    members.push_back(u);
                } else if (flip[u] != wanted) {
                    result.orientable = false;
                }
            }
        }
        // A triangle alone in its sheet whose edges others use too (a face
        // written twice) shares them; only one on none of theirs is lone.
        if (members.size() == 1) {
            const std::size_t first = 3 * std::size_t{members[0]};
            if (joins.open[first] && joins.open[first + 1] && joins.open[first + 2]) ++result.loneTriangles;
        }
        const SheetDecision decision = DecideSheet(mesh, joins, members, flip, closed, hasOpenEdge, result);
        if (decision.turn) {
            for (std::uint32_t t : members) flip[t] = !flip[t];
        }
        result.enclosingSheets.push_back(decision.encloses ? 1 : 0);
        volumes.push_back(decision.volume);
    }
    // A sheet inside an odd number of others bounds a cavity: it faces in.
    const std::vector<std::uint32_t> depth =
        NestingDepths(mesh, result.sheetOfTriangle, result.enclosingSheets, cancel);
    for (std::size_t t = 0; t < n; ++t) {
        if (depth[result.sheetOfTriangle[t]] % 2 == 1) flip[t] = !flip[t];
    }
    for (std::size_t s = 0; s < volumes.size(); ++s) {
        result.enclosedVolume += depth[s] % 2 == 1 ? -volumes[s] : volumes[s];
    }
    for (std::size_t t = 0; t < n; ++t) {
        if (flip[t]) result.reversedTriangles.push_back(static_cast<std::uint32_t>(t));
    }
    return result;
}

}  // namespace ridgeforge::mesh
