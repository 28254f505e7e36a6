// Cuts the needles of a part into strips before the isotropic split passes.
//
// A needle (one side within the split limit, the two others beyond it) cut
// by midpoints turns at every pass into three needles of half its length:
// the tip and the two halves of the trapezoid left below it. A needle whose
// long sides end in n pieces so becomes n^1.58 triangles rather than the 2n
// of a strip, and the collapses then spend as long taking them back: rods of
// 75 mm needles ran minutes and gigabytes. Here every long side of a needle
// is cut at once into as few equal pieces as keep each within the split
// limit (halving would cut it into the next power of two, up to twice as
// many, and a crease keeps every one of them to the end), and the needle
// becomes the strip between its two long sides, zipped from the tip down to
// its short side. Only needles whose long sides are shared with
// needles alone (or lie on an open border) are cut, so every cut side is cut
// alike on both of its triangles and no other triangle gets new corners.
// The new corners lie on the sides: the surface does not move.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "mesh/Connectivity.h"
#include "mesh/remesh/internal/IsotropicRemesh.h"

namespace ridgeforge::mesh {
namespace {

constexpr std::uint32_t kNoEdge = 0xFFFFFFFFu;
// A side cut into more pieces than this is left to the split passes and the
// refusal before them.
constexpr double kMostPieces = 1 << 20;

struct Edge {
    std::uint32_t low = 0, high = 0;
    std::uint32_t pieces = 1;
    std::uint32_t firstPoint = 0;  // the new corners, from low towards high
    bool cut = false;
    std::uint32_t sides[2] = {kNoEdge, kNoEdge};
    std::uint32_t sideCount = 0;
};

struct Table {
    std::vector<Edge> edges;
    std::vector<std::uint32_t> edgeOfSide;  // 3t + k -> edge
};

Table BuildTable(const TriangleMesh& mesh, double limit) {
    Table table;
    table.edgeOfSide.assign(mesh.indices.size(), kNoEdge);
    const TriangleCorners corners(mesh);
    const VertexRows<EdgeSide> rows = BuildEdgeSides(corners);
    for (std::uint32_t v = 0; v + 1 < rows.offsets.size(); ++v) {
        for (std::uint32_t i = rows.offsets[v]; i < rows.offsets[v + 1]; ++i) {
            const EdgeSide& side = rows.entries[i];
            if (table.edges.empty() || i == rows.offsets[v] || rows.entries[i - 1].larger != side.larger) {
                Edge edge;
                edge.low = v;
                edge.high = side.larger;
                const double length =
                    static_cast<double>(Length(mesh.vertices[side.larger].position - mesh.vertices[v].position));
                const double pieces = NeedleSidePieces(length, limit);
                edge.pieces = pieces <= kMostPieces ? static_cast<std::uint32_t>(pieces) : 0;  // 0: too many
                table.edges.push_back(edge);
            }
            Edge& edge = table.edges.back();
            if (edge.sideCount < 2) edge.sides[edge.sideCount] = side.side;
            ++edge.sideCount;
            table.edgeOfSide[side.side] = static_cast<std::uint32_t>(table.edges.size() - 1);
        }
    }
    return table;
}

// The side of a needle that stays whole, or 3 when the triangle is none (a
// triangle on a repeated corner is none: its two long sides are one edge).
int ShortSide(const TriangleMesh& mesh, const Table& table, std::size_t t) {
    const std::uint32_t* c = &mesh.indices[3 * t];
    if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) return 3;
    int shortSide = 3, whole = 0;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t e = table.edgeOfSide[3 * t + k];
        if (e == kNoEdge || table.edges[e].pieces == 0) return 3;
        if (table.edges[e].pieces == 1) {
            shortSide = k;
            ++whole;
        }
    }
    return whole == 1 ? shortSide : 3;
}

// Marks the needles to cut: those whose long sides are shared with needles
// to cut alone. A needle dropped drops its neighbours across its long sides.
std::vector<std::uint8_t> ChooseNeedles(const TriangleMesh& mesh, Table& table, std::vector<int>& shortSide) {
    const std::size_t triangleCount = mesh.indices.size() / 3;
    std::vector<std::uint8_t> chosen(triangleCount, 0);
    shortSide.assign(triangleCount, 3);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        shortSide[t] = ShortSide(mesh, table, t);
        chosen[t] = shortSide[t] != 3;
    }
    std::deque<std::uint32_t> dropped;
    const auto keeps = [&](std::size_t t) {
        for (int k = 0; k < 3; ++k) {
            if (k == shortSide[t]) continue;
            const Edge& edge = table.edges[table.edgeOfSide[3 * t + k]];
            if (edge.sideCount > 2) return false;
            for (std::uint32_t s = 0; s < edge.sideCount; ++s) {
                if (!chosen[edge.sides[s] / 3]) return false;
            }
        }
        return true;
    };
    for (std::size_t t = 0; t < triangleCount; ++t) {
        if (chosen[t] && !keeps(t)) {
            chosen[t] = 0;
            dropped.push_back(static_cast<std::uint32_t>(t));
        }
    }
    while (!dropped.empty()) {
        const std::uint32_t t = dropped.front();
        dropped.pop_front();
        for (int k = 0; k < 3; ++k) {
            const Edge& edge = table.edges[table.edgeOfSide[3 * t + k]];
            for (std::uint32_t s = 0; s < std::min<std::uint32_t>(edge.sideCount, 2); ++s) {
                const std::uint32_t other = edge.sides[s] / 3;
                if (chosen[other] && !keeps(other)) {
                    chosen[other] = 0;
                    dropped.push_back(other);
                }
            }
        }
    }
    return chosen;
}

// Point i of the side from `from` to its other end (0: `from` itself).
std::uint32_t PointFrom(const Edge& edge, std::uint32_t from, std::uint32_t i) {
    if (i == 0) return from;
    const std::uint32_t to = from == edge.low ? edge.high : edge.low;
    if (i == edge.pieces) return to;
    return edge.firstPoint + (from == edge.low ? i : edge.pieces - i) - 1;
}

// The strip of a needle (c0, c1, c2) whose short side runs from c2 to c0:
// from the tip c1, `left` runs along c1-c2 and `right` along c1-c0, and the
// zip steps along the side whose next point is nearer the tip by share of
// its length, the shorter new side where both are as near.
void Zip(const TriangleMesh& mesh, const Edge& left, const Edge& right, std::uint32_t tip,
         std::vector<std::uint32_t>& out) {
    const auto at = [&](std::uint32_t v) { return mesh.vertices[v].position; };
    std::uint32_t i = 1, j = 1;  // along left, along right
    out.insert(out.end(), {tip, PointFrom(left, tip, 1), PointFrom(right, tip, 1)});
    while (i < left.pieces || j < right.pieces) {
        const std::uint32_t l = PointFrom(left, tip, i), r = PointFrom(right, tip, j);
        bool stepLeft = j == right.pieces;
        if (i < left.pieces && j < right.pieces) {
            const std::uint64_t leftNext = std::uint64_t{i + 1} * right.pieces,
                                rightNext = std::uint64_t{j + 1} * left.pieces;
            if (leftNext != rightNext) {
                stepLeft = leftNext < rightNext;
            } else {
                stepLeft = Length(at(PointFrom(left, tip, i + 1)) - at(r)) <
                           Length(at(PointFrom(right, tip, j + 1)) - at(l));
            }
        }
        if (stepLeft) {
            out.insert(out.end(), {l, PointFrom(left, tip, i + 1), r});
            ++i;
        } else {
            out.insert(out.end(), {l, PointFrom(right, tip, j + 1), r});
            ++j;
        }
    }
}

}  // namespace

std::uint64_t SplitNeedles(TriangleMesh& mesh, float splitLimit, ProgressPoll* poll) {
    const std::size_t triangleCount = mesh.indices.size() / 3;
    Table table = BuildTable(mesh, static_cast<double>(splitLimit));
    std::vector<int> shortSide;
    const std::vector<std::uint8_t> chosen = ChooseNeedles(mesh, table, shortSide);

    std::uint64_t points = 0, added = 0;
    for (Edge& edge : table.edges) {
        edge.cut = edge.pieces > 1 && edge.sideCount <= 2 && chosen[edge.sides[0] / 3];
        if (edge.cut) points += edge.pieces - 1;
    }
    for (std::size_t t = 0; t < triangleCount; ++t) {
        if (!chosen[t]) continue;
        for (int k = 0; k < 3; ++k) added += table.edges[table.edgeOfSide[3 * t + k]].pieces;
        added -= 2;  // long sides of p and q pieces make a strip of p + q - 1 triangles
    }
    if (points == 0) return 0;
    // Indices are 32-bit: a cut that would take the counts past that range is left to the split passes.
    if (mesh.vertices.size() + points >= kMaxMeshElements || 3 * (triangleCount + added) > kMaxMeshElements) return 0;

    // The part's own triangles are few, but their strips may be millions:
    // the clock is read at every side and needle.
    const std::size_t vertexCount = mesh.vertices.size();
    const auto stopped = [&] {
        if (poll == nullptr || poll->Check()) return false;
        mesh.vertices.resize(vertexCount);
        return true;
    };
    for (Edge& edge : table.edges) {
        if (!edge.cut) continue;
        if (stopped()) return 0;
        edge.firstPoint = static_cast<std::uint32_t>(mesh.vertices.size());
        const Vec3f a = mesh.vertices[edge.low].position, b = mesh.vertices[edge.high].position;
        for (std::uint32_t i = 1; i < edge.pieces; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(edge.pieces);
            mesh.vertices.push_back({a + (b - a) * f, {}});
        }
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(3 * (triangleCount + added));
    for (std::size_t t = 0; t < triangleCount; ++t) {
        if (stopped()) return 0;
        const std::uint32_t* c = &mesh.indices[3 * t];
        if (!chosen[t]) {
            indices.insert(indices.end(), c, c + 3);
            continue;
        }
        const int s = (shortSide[t] + 2) % 3;  // the tip: the corner across the short side
        const std::uint32_t tip = c[s];
        const Edge& left = table.edges[table.edgeOfSide[3 * t + s]];             // tip to the next corner
        const Edge& right = table.edges[table.edgeOfSide[3 * t + (s + 2) % 3]];  // the corner before to the tip
        Zip(mesh, left, right, tip, indices);
    }
    mesh.indices = std::move(indices);
    mesh.RecomputeBounds();
    return points;
}

}  // namespace ridgeforge::mesh
