// One place that builds the mesh's edge table, vertex rows and components.
// Components come from a union-find: through shared vertices each triangle's
// corners are joined; through shared edges, the triangles of each run of equal
// keys in the sorted edge table are joined in the table's order.
//
// The edge table is a counting sort on each key's lower vertex followed by a
// sort of each short row: the same table as one comparison sort of all the
// pairs, in a few streaming passes.
//
// Vertex rows are a counting sort over the triangles in order, so each row
// keeps triangle order. It stays on one thread: it is a few streaming passes
// that a loaded machine runs no faster split up, and a two-level parallel
// sort of the same rows measured up to twice as slow. What follows it (each
// row's sort or its distinct neighbours) runs in parallel blocks of rows.
// Only the count of a large list's edges and pieces, whose rows nobody keeps,
// is split: into ranges of vertices, each with rows of its own.
#include "mesh/Connectivity.h"

#include <algorithm>
#include <atomic>
#include <execution>
#include <new>
#include <numeric>
#include <utility>

#include "mesh/AskingChunks.h"
#include "mesh/stop/MeshAsking.h"
#include "mesh/ParallelChunks.h"
#include "mesh/SharedUnionFind.h"

namespace ridgeforge::mesh {
namespace {

constexpr std::size_t kBlockVertices = 4096;
// Below this many entries the passes run on the calling thread: starting the
// workers would cost more than they save.
constexpr std::size_t kParallelItems = std::size_t{1} << 16;
constexpr std::uint32_t kLeftOut = 0xFFFFFFFFu;

// The items of a serial pass between two asks of a context handed down:
// some milliseconds of work on a loaded machine.
constexpr std::size_t kItemsBetweenAsks = std::size_t{1} << 16;

// Runs block(first, last) over blocks of vertices, on the calling thread when
// `serial` (a small mesh), else asking `cancel` before each block.
template <typename Body>
void ForEachVertexBlock(std::size_t vertexCount, bool serial, const Body& block, CancelContext* cancel = nullptr) {
    if (serial) {
        block(std::size_t{0}, vertexCount);
    } else {
        ForEachChunkAsking(vertexCount, kBlockVertices, cancel, block);
    }
}

// Corner or side k of every used triangle in the row of vertexOf(corners, k)
// (kLeftOut leaves it out), in triangle order within a row, where corners
// points at the triangle's three; entry(corners, t, k) is what the row holds.
template <typename Entry, typename VertexOf, typename MakeEntry>
void GroupByVertex(const TriangleCorners& source, const VertexOf& vertexOf, const MakeEntry& entry,
                   VertexRows<Entry>& rows, CancelContext* cancel = nullptr) {
    const std::size_t vertexCount = source.VertexCount();
    const std::size_t triangles = source.TriangleCount();
    rows.offsets.assign(vertexCount + 1, 0);
    if (3 * triangles > kMaxMeshElements) {
        rows.entries.clear();
        return;
    }
    source.Visit([&](const auto& cornersOf, const auto& uses) {
        std::uint32_t* const offsets = rows.offsets.data();
        ForEachStretchAsking(triangles, kItemsBetweenAsks, cancel, [&](std::size_t first, std::size_t last) {
            for (std::size_t t = first; t < last; ++t) {
                if (!uses(t)) continue;
                const std::uint32_t* corners = cornersOf(t);
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::uint32_t v = vertexOf(corners, k);
                    if (v != kLeftOut) ++offsets[v + 1];
                }
            }
        });
        ForEachStretchAsking(vertexCount, kItemsBetweenAsks, cancel, [&](std::size_t first, std::size_t last) {
            for (std::size_t v = first; v < last; ++v) offsets[v + 1] += offsets[v];
        });
        // Sized and copied a stretch at a time too: zeroing the tens of
        // megabytes of a part of millions of triangles takes most of a
        // second under load.
        AssignAsking(rows.entries, offsets[vertexCount], Entry{}, cancel);
        Entry* const entries = rows.entries.data();
        std::vector<std::uint32_t> next;
        next.reserve(vertexCount);
        ForEachStretchAsking(vertexCount, kItemsBetweenAsks, cancel, [&](std::size_t first, std::size_t last) {
            next.insert(next.end(), offsets + first, offsets + last);
        });
        ForEachStretchAsking(triangles, kItemsBetweenAsks, cancel, [&](std::size_t first, std::size_t last) {
            for (std::size_t t = first; t < last; ++t) {
                if (!uses(t)) continue;
                const std::uint32_t* corners = cornersOf(t);
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::uint32_t v = vertexOf(corners, k);
                    if (v != kLeftOut) entries[next[v]++] = entry(corners, t, k);
                }
            }
        });
    });
}

// (edge key, triangle) of every side, sorted as pairs: the table for small or broken meshes.
std::vector<SortedEdge> SortEdgeKeysWhole(const TriangleMesh& mesh, std::size_t sides) {
    std::vector<SortedEdge> edges;
    edges.reserve(sides);
    for (std::size_t i = 0; i < sides; i += 3) {
        const auto t = static_cast<std::uint32_t>(i / 3);
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        edges.emplace_back(EdgeKey(a, b), t);
        edges.emplace_back(EdgeKey(b, c), t);
        edges.emplace_back(EdgeKey(c, a), t);
    }
    std::sort(std::execution::par_unseq, edges.begin(), edges.end());
    return edges;
}

// The same table grouped by the key's high half (the lower vertex), then
// each row sorted on its own: a row holds a handful of sides, so the rows
// sort in cache instead of the whole table moving through memory in every
// merge pass, and the result is the comparison sort's. The sides are counted
// and placed on all threads: the order a row is filled in is lost in its
// sort, whose pairs are all told apart or equal whole. Only for a mesh whose
// corners all lie in its vertex array.
std::vector<SortedEdge> SortEdgeKeysByLowerVertex(const TriangleMesh& mesh) {
    const std::size_t sides = mesh.indices.size() / 3 * 3;
    const std::uint32_t* const corner = mesh.indices.data();
    const auto ends = [corner](std::size_t i) {
        return std::pair<std::uint32_t, std::uint32_t>{corner[i], corner[i % 3 == 2 ? i - 2 : i + 1]};
    };
    std::vector<std::uint32_t> offsets(mesh.vertices.size() + 1, 0);
    ForEachChunk(sides, kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto [a, b] = ends(i);
            std::atomic_ref<std::uint32_t>(offsets[std::min(a, b) + 1]).fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (std::size_t v = 0; v + 1 < offsets.size(); ++v) offsets[v + 1] += offsets[v];
    std::vector<SortedEdge> entries(sides);
    std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
    ForEachChunk(sides, kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto [a, b] = ends(i);
            const std::uint32_t slot =
                std::atomic_ref<std::uint32_t>(next[std::min(a, b)]).fetch_add(1, std::memory_order_relaxed);
            entries[slot] = SortedEdge{EdgeKey(a, b), static_cast<std::uint32_t>(i / 3)};
        }
    });
    ForEachVertexBlock(mesh.vertices.size(), false, [&](std::size_t first, std::size_t last) {
        for (std::size_t v = first; v < last; ++v) {
            std::sort(entries.begin() + offsets[v], entries.begin() + offsets[v + 1]);
        }
    });
    return entries;
}

}  // namespace

VertexRows<std::uint32_t> BuildVertexTriangles(const TriangleCorners& corners) {
    VertexRows<std::uint32_t> rows;
    BuildVertexTriangles(corners, rows);
    return rows;
}

void BuildVertexTriangles(const TriangleCorners& corners, VertexRows<std::uint32_t>& rows) {
    const std::size_t vertexCount = corners.VertexCount();
    GroupByVertex<std::uint32_t>(
        corners, [vertexCount](const std::uint32_t* c, std::size_t k) { return c[k] < vertexCount ? c[k] : kLeftOut; },
        [](const std::uint32_t*, std::size_t t, std::size_t) { return static_cast<std::uint32_t>(t); }, rows);
}

VertexRows<EdgeSide> BuildEdgeSides(const TriangleCorners& corners) { return BuildEdgeSides(corners, nullptr); }

VertexRows<EdgeSide> BuildEdgeSides(const TriangleCorners& corners, CancelContext* cancel) {
    const std::size_t vertexCount = corners.VertexCount();
    const auto next = [](const std::uint32_t* c, std::size_t k) { return c[k == 2 ? 0 : k + 1]; };
    VertexRows<EdgeSide> rows;
    GroupByVertex<EdgeSide>(
        corners,
        [&](const std::uint32_t* c, std::size_t k) {
            const std::uint32_t i = c[k], j = next(c, k);
            return std::max(i, j) < vertexCount ? std::min(i, j) : kLeftOut;
        },
        [&](const std::uint32_t* c, std::size_t t, std::size_t k) {
            return EdgeSide{std::max(c[k], next(c, k)), static_cast<std::uint32_t>(3 * t + k)};
        },
        rows, cancel);
    ForEachVertexBlock(
        vertexCount, rows.entries.size() < kParallelItems,
        [&rows](std::size_t first, std::size_t last) {
            for (std::size_t v = first; v < last; ++v) {
                std::sort(rows.entries.data() + rows.offsets[v], rows.entries.data() + rows.offsets[v + 1],
                          [](const EdgeSide& x, const EdgeSide& y) { return x.larger < y.larger; });
            }
        },
        cancel);
    return rows;
}

VertexRows<std::uint32_t> BuildVertexNeighbours(const TriangleCorners& corners,
                                                const VertexRows<std::uint32_t>& triangles) {
    const std::size_t vertexCount = corners.VertexCount();
    VertexRows<std::uint32_t> rows;
    rows.offsets.assign(vertexCount + 1, 0);
    if (triangles.offsets.size() != vertexCount + 1 || triangles.offsets.back() > triangles.entries.size()) return rows;
    const bool serial = triangles.entries.size() < kParallelItems;
    // Each block's rows, gathered before their place in the table is known.
    std::vector<std::vector<std::uint32_t>> found(serial ? 1 : (vertexCount + kBlockVertices - 1) / kBlockVertices);
    ForEachVertexBlock(vertexCount, serial, [&](std::size_t firstVertex, std::size_t lastVertex) {
        std::vector<std::uint32_t>& out = found[firstVertex / kBlockVertices];
        for (std::size_t v = firstVertex; v < lastVertex; ++v) {
            const std::size_t start = out.size();
            for (std::uint32_t k = triangles.offsets[v]; k < triangles.offsets[v + 1]; ++k) {
                const std::uint32_t t = triangles.entries[k];
                if (t >= corners.TriangleCount()) continue;
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::uint32_t w = corners.Corner(t, c);
                    if (w != v && w < vertexCount) out.push_back(w);
                }
            }
            const auto first = out.begin() + static_cast<std::ptrdiff_t>(start);
            std::sort(first, out.end());
            out.erase(std::unique(first, out.end()), out.end());
            rows.offsets[v + 1] = static_cast<std::uint32_t>(out.size() - start);
        }
    });
    std::uint64_t total = 0;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        total += rows.offsets[v + 1];
        if (total > kMaxMeshElements) {
            rows.offsets.assign(vertexCount + 1, 0);
            return rows;
        }
        rows.offsets[v + 1] = static_cast<std::uint32_t>(total);
    }
    rows.entries.resize(total);
    ForEachVertexBlock(vertexCount, serial, [&](std::size_t firstVertex, std::size_t) {
        const std::vector<std::uint32_t>& block = found[firstVertex / kBlockVertices];
        std::copy(block.begin(), block.end(), rows.entries.begin() + rows.offsets[firstVertex]);
    });
    return rows;
}

UnionFind::UnionFind(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0u); }

std::uint32_t UnionFind::Find(std::uint32_t x) { return FindRoot(parent_, x); }

bool UnionFind::Join(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t ra = Find(a);
    const std::uint32_t rb = Find(b);
    if (ra == rb) return false;
    parent_[rb] = ra;
    return true;
}

namespace {

// Numbers the pieces of the joined sets in the order of each piece's first triangle.
Components NumberPieces(const TriangleMesh& mesh, UnionFind& sets, bool byVertex, CancelContext* cancel = nullptr) {
    Components pieces;
    const std::size_t triangles = mesh.indices.size() / 3;
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::vector<std::uint32_t> pieceOfRoot(byVertex ? mesh.vertices.size() : triangles, kNone);
    pieces.ofTriangle.resize(triangles);
    ForEachStretchAsking(triangles, kItemsBetweenAsks, cancel, [&](std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; ++t) {
            const std::uint32_t root = sets.Find(byVertex ? mesh.indices[3 * t] : static_cast<std::uint32_t>(t));
            if (pieceOfRoot[root] == kNone) {
                pieceOfRoot[root] = static_cast<std::uint32_t>(pieces.root.size());
                pieces.root.push_back(root);
            }
            pieces.ofTriangle[t] = pieceOfRoot[root];
        }
    });
    return pieces;
}

}  // namespace

Components FindComponents(const TriangleMesh& mesh, JoinThrough rule) {
    if (!IsValidMesh(mesh)) return {};
    if (rule == JoinThrough::SharedEdges) return FindComponents(mesh, BuildSortedEdgeKeys(mesh));
    UnionFind sets(mesh.vertices.size());
    for (std::size_t t = 0; t < mesh.indices.size() / 3; ++t) sets.JoinTriangle(&mesh.indices[3 * t]);
    return NumberPieces(mesh, sets, true);
}

Components FindComponents(const TriangleMesh& mesh, const std::vector<SortedEdge>& edges) {
    UnionFind sets(mesh.indices.size() / 3);
    for (std::size_t e = 1; e < edges.size(); ++e) {
        if (edges[e].first == edges[e - 1].first) sets.Join(edges[e - 1].second, edges[e].second);
    }
    return NumberPieces(mesh, sets, false);
}

std::uint64_t CountBodies(const TriangleMesh& mesh) { return CountBodies(mesh, nullptr); }

std::uint64_t CountBodies(const TriangleMesh& mesh, CancelContext* cancel) {
    if (mesh.indices.empty() || !IsValidMesh(mesh)) return 0;
    // FindComponents through shared vertices, asking between stretches.
    UnionFind sets(mesh.vertices.size());
    ForEachStretchAsking(mesh.indices.size() / 3, kItemsBetweenAsks, cancel, [&](std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; ++t) sets.JoinTriangle(&mesh.indices[3 * t]);
    });
    return NumberPieces(mesh, sets, true, cancel).Count();
}

std::vector<SortedEdge> BuildSortedEdgeKeys(const TriangleMesh& mesh) {
    const std::size_t sides = mesh.indices.size() / 3 * 3;
    // Rows by the lower vertex need every corner in the vertex array; a
    // broken mesh's table still lists every side.
    if (sides < kParallelItems || sides > kMaxMeshElements || !IsValidMesh(mesh)) {
        return SortEdgeKeysWhole(mesh, sides);
    }
    return SortEdgeKeysByLowerVertex(mesh);
}

bool BuildVertexTriangleRows(const TriangleMesh& mesh, std::vector<std::uint32_t>& offsets,
                             std::vector<std::uint32_t>& triangles) {
    // Callers check the validity rule first; a broken mesh still must not be
    // read or written out of range, so it gets rows with no triangles.
    if (!IsValidMesh(mesh)) {
        offsets.assign(mesh.vertices.size() + 1, 0);
        triangles.clear();
        return false;
    }
    VertexRows<std::uint32_t> rows = BuildVertexTriangles(TriangleCorners(mesh));
    offsets = std::move(rows.offsets);
    triangles = std::move(rows.entries);
    return true;
}

BodyList SplitIntoBodies(const TriangleMesh& mesh) {
    BodyList list;
    // Callers check the validity rule first; a broken mesh still must not be
    // read or written out of range, so it gets rows with no triangles.
    if (!IsValidMesh(mesh)) {
        list.vertexTriangleOffsets.assign(mesh.vertices.size() + 1, 0);
        list.vertexNeighbourOffsets.assign(mesh.vertices.size() + 1, 0);
        return list;
    }
    const TriangleCorners corners(mesh);
    VertexRows<std::uint32_t> triangles = BuildVertexTriangles(corners);
    VertexRows<std::uint32_t> neighbours = BuildVertexNeighbours(corners, triangles);
    list.vertexTriangleOffsets = std::move(triangles.offsets);
    list.vertexTriangles = std::move(triangles.entries);
    list.vertexNeighbourOffsets = std::move(neighbours.offsets);
    list.vertexNeighbours = std::move(neighbours.entries);
    return list;
}

namespace {

// One edge used `uses` times.
void CountEdge(EdgeCounts& counts, std::size_t uses) {
    ++counts.edges;
    if (uses == 1)
        ++counts.openBoundaryEdges;
    else if (uses == 2)
        ++counts.manifoldEdges;
    else
        ++counts.nonManifoldEdges;
}

// The uses of each edge by a parallel sort of the edge keys: for meshes too
// large for the 32-bit side rows.
EdgeCounts SortedEdgeStatistics(const TriangleMesh& mesh) {
    EdgeCounts counts;
    std::vector<std::uint64_t> keys;
    keys.reserve(mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        keys.push_back(EdgeKey(a, b));
        keys.push_back(EdgeKey(b, c));
        keys.push_back(EdgeKey(c, a));
    }
    std::sort(std::execution::par_unseq, keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && keys[j] == keys[i]) ++j;
        CountEdge(counts, j - i);
        i = j;
    }
    return counts;
}

// Counts the edges of one row, a vertex's sides ordered by their larger
// end, into `counts`; joinRun(first, last) is called on every run of one
// edge's sides and returns how many pieces it joined.
template <typename JoinRun>
std::uint64_t CountRow(const EdgeSide* row, const EdgeSide* rowEnd, EdgeCounts& counts, const JoinRun& joinRun) {
    std::uint64_t joined = 0;
    for (const EdgeSide* i = row; i < rowEnd;) {
        const EdgeSide* j = i + 1;
        while (j < rowEnd && j->larger == i->larger) ++j;
        CountEdge(counts, static_cast<std::size_t>(j - i));
        joined += joinRun(i, j);
        i = j;
    }
    return joined;
}

void AddCounts(EdgeCounts& sum, const EdgeCounts& counts) {
    sum.edges += counts.edges;
    sum.openBoundaryEdges += counts.openBoundaryEdges;
    sum.manifoldEdges += counts.manifoldEdges;
    sum.nonManifoldEdges += counts.nonManifoldEdges;
}

// The counts of each block of rows summed in block order; joinRun is called
// on every run of one edge's sides (CountRow), its joins summed into
// `joined`. Each block keeps its own sums: a count shared by the threads,
// raised at nearly every edge of a welded part, had them queue for its
// cache line.
template <typename JoinRun>
EdgeCounts CountRows(const VertexRows<EdgeSide>& rows, std::size_t vertexCount, const JoinRun& joinRun,
                     std::uint64_t* joined = nullptr, CancelContext* cancel = nullptr) {
    struct Block {
        EdgeCounts counts;
        std::uint64_t joined = 0;
    };
    // One block at least: a serial pass hands the whole range to block 0.
    std::vector<Block> blocks(std::max<std::size_t>(1, (vertexCount + kBlockVertices - 1) / kBlockVertices));
    ForEachVertexBlock(
        vertexCount, rows.entries.size() < kParallelItems,
        [&](std::size_t first, std::size_t last) {
            Block& block = blocks[first / kBlockVertices];
            const EdgeSide* const entries = rows.entries.data();
            for (std::size_t v = first; v < last; ++v) {
                block.joined +=
                    CountRow(entries + rows.offsets[v], entries + rows.offsets[v + 1], block.counts, joinRun);
            }
        },
        cancel);
    EdgeCounts counts;
    for (const Block& block : blocks) {
        AddCounts(counts, block.counts);
        if (joined != nullptr) *joined += block.joined;
    }
    return counts;
}

// From this many sides a list's edges and pieces are counted in ranges of
// vertices on all threads, each range in rows of its own that one thread
// fills, sorts and counts: the table of every side, filled on one thread,
// took a contoured part of millions of triangles longer than the projection
// it runs beside. A range reads only the stretches of triangles that hold a
// side of its vertices, found in one pass first: in a list numbered as it
// was made (a contour's, a part's file) that is a few stretches beside its
// own, so the ranges together read the list about twice. The counts are
// those of the one table: every edge's sides lie in its smaller end's row.
constexpr std::size_t kRangedCountSides = std::size_t{1} << 20;
constexpr std::size_t kCountStretch = std::size_t{1} << 16;  // triangles

struct RangeCount {
    EdgeCounts counts;
    std::uint64_t joined = 0;
    std::uint64_t sides = 0;
};

// The smallest and largest smaller end of the sides of each stretch of
// kCountStretch triangles; a stretch with no side has low > high.
struct StretchEnds {
    std::vector<std::uint32_t> low, high;
};

// Calls take(smaller, side) on every side of triangles [first, last) with
// both ends below the vertex count.
template <typename CornersOf, typename Uses, typename Take>
void VisitSides(const CornersOf& cornersOf, const Uses& uses, std::size_t first, std::size_t last,
                std::size_t vertexCount, const Take& take) {
    for (std::size_t t = first; t < last; ++t) {
        if (!uses(t)) continue;
        const std::uint32_t* c = cornersOf(t);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t i = c[k], j = c[k == 2 ? 0 : k + 1];
            if (std::max(i, j) < vertexCount) {
                take(std::min(i, j), EdgeSide{std::max(i, j), static_cast<std::uint32_t>(3 * t + k)});
            }
        }
    }
}

// The sides whose smaller end lies in [low, high), counted and joined.
template <typename JoinRun>
RangeCount CountRange(const TriangleCorners& corners, const StretchEnds& ends, std::uint32_t low, std::uint32_t high,
                      const JoinRun& joinRun) {
    const std::size_t triangles = corners.TriangleCount();
    RangeCount range;
    std::vector<std::uint32_t> offsets(std::size_t{high} - low + 1, 0);
    std::vector<EdgeSide> entries;
    corners.Visit([&](const auto& cornersOf, const auto& uses) {
        const auto eachSide = [&](const auto& take) {
            for (std::size_t s = 0; s < ends.low.size(); ++s) {
                if (ends.high[s] < low || ends.low[s] >= high) continue;
                VisitSides(cornersOf, uses, s * kCountStretch, std::min(triangles, (s + 1) * kCountStretch),
                           corners.VertexCount(), [&](std::uint32_t smaller, const EdgeSide& side) {
                               if (smaller >= low && smaller < high) take(smaller - low, side);
                           });
            }
        };
        eachSide([&](std::uint32_t row, const EdgeSide&) { ++offsets[row + 1]; });
        for (std::size_t r = 1; r < offsets.size(); ++r) offsets[r] += offsets[r - 1];
        entries.resize(offsets.back());
        std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
        eachSide([&](std::uint32_t row, const EdgeSide& side) { entries[next[row]++] = side; });
    });
    range.sides = entries.size();
    for (std::size_t r = 0; r + 1 < offsets.size(); ++r) {
        EdgeSide* const row = entries.data() + offsets[r];
        EdgeSide* const rowEnd = entries.data() + offsets[r + 1];
        std::sort(row, rowEnd, [](const EdgeSide& x, const EdgeSide& y) { return x.larger < y.larger; });
        range.joined += CountRow(row, rowEnd, range.counts, joinRun);
    }
    return range;
}

// More ranges than threads, so that a thread the machine holds back leaves
// less of the count waiting on it.
constexpr std::size_t kCountRanges = 32;

std::uint32_t RangeStart(std::size_t vertexCount, std::size_t r) {
    return static_cast<std::uint32_t>(vertexCount * r / kCountRanges);
}

StretchEnds FindStretchEnds(const TriangleCorners& corners) {
    const std::size_t triangles = corners.TriangleCount();
    const std::size_t stretches = (triangles + kCountStretch - 1) / kCountStretch;
    StretchEnds ends{std::vector<std::uint32_t>(stretches), std::vector<std::uint32_t>(stretches)};
    corners.Visit([&](const auto& cornersOf, const auto& uses) {
        ForEachChunk(triangles, kCountStretch, [&](std::size_t begin, std::size_t end) {
            std::uint32_t low = kLeftOut, high = 0;
            VisitSides(cornersOf, uses, begin, end, corners.VertexCount(), [&](std::uint32_t smaller, const EdgeSide&) {
                low = std::min(low, smaller);
                high = std::max(high, smaller);
            });
            ends.low[begin / kCountStretch] = low;
            ends.high[begin / kCountStretch] = high;
        });
    });
    return ends;
}

// How many stretches the ranges read together.
std::size_t StretchReads(const StretchEnds& ends, std::size_t vertexCount) {
    std::size_t reads = 0;
    for (std::size_t r = 0; r < kCountRanges; ++r) {
        const std::uint32_t low = RangeStart(vertexCount, r), high = RangeStart(vertexCount, r + 1);
        for (std::size_t s = 0; s < ends.low.size(); ++s) reads += ends.high[s] >= low && ends.low[s] < high ? 1 : 0;
    }
    return reads;
}

// CountEdgesAndPieces's rows in ranges (above); false where a side names a
// corner past the vertices.
template <typename JoinRun>
bool CountRanges(const TriangleCorners& corners, const StretchEnds& ends, const JoinRun& joinRun, EdgeCounts& counts,
                 std::uint64_t& joins) {
    const std::size_t vertexCount = corners.VertexCount();
    std::vector<RangeCount> ranges(kCountRanges);
    // A range's rows that do not fit in memory fail the count as the one
    // table would, on the calling thread: an exception must not leave a
    // parallel loop.
    std::atomic<bool> outOfMemory{false};
    ForEachChunk(kCountRanges, 1, [&](std::size_t r, std::size_t) {
        try {
            ranges[r] = CountRange(corners, ends, RangeStart(vertexCount, r), RangeStart(vertexCount, r + 1), joinRun);
        } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
        }
    });
    if (outOfMemory.load()) throw std::bad_alloc();
    std::uint64_t sides = 0;
    for (const RangeCount& range : ranges) {
        AddCounts(counts, range.counts);
        joins += range.joined;
        sides += range.sides;
    }
    return sides == 3 * corners.TriangleCount();
}

}  // namespace

EdgeCounts EdgeStatistics(const TriangleMesh& mesh) { return EdgeStatistics(mesh, nullptr); }

EdgeCounts EdgeStatistics(const TriangleMesh& mesh, CancelContext* cancel) {
    if (!IsValidMesh(mesh)) return EdgeCounts{};
    // The side rows group each edge's sides under its smaller end, ordered by
    // the larger: a counting pass in place of a sort of every key.
    const VertexRows<EdgeSide> rows = BuildEdgeSides(TriangleCorners(mesh), cancel);
    if (rows.entries.size() != mesh.indices.size()) return SortedEdgeStatistics(mesh);
    const auto noJoin = [](const EdgeSide*, const EdgeSide*) { return std::uint64_t{0}; };
    return CountRows(rows, mesh.vertices.size(), noJoin, nullptr, cancel);
}

bool CountEdgesAndPieces(const TriangleCorners& corners, EdgesAndPieces& found) {
    const std::size_t triangles = corners.TriangleCount();
    if (3 * triangles > kMaxMeshElements) return false;
    // The triangles of each edge's sides are joined as the rows are counted,
    // on every thread.
    const SharedUnionFind sets(triangles);
    const auto joinRun = [&sets](const EdgeSide* first, const EdgeSide* last) {
        std::uint64_t joined = 0;
        for (const EdgeSide* k = first + 1; k < last; ++k) joined += sets.Join(first->side / 3, k->side / 3) ? 1 : 0;
        return joined;
    };
    std::uint64_t joins = 0;
    found.edges = {};
    // A list whose triangles are scattered over its vertices (an editing
    // copy after many splits) would have every range read most of it: it is
    // counted in the one table. A stretch or so that every range reads (the
    // last ring of a part closing on its first) leaves the ranges cheaper.
    const StretchEnds ends = 3 * triangles >= kRangedCountSides ? FindStretchEnds(corners) : StretchEnds{};
    const std::size_t reads = StretchReads(ends, corners.VertexCount());
    found.stretchesRead = 0;
    if (!ends.low.empty() && reads <= 2 * (ends.low.size() + kCountRanges)) {
        if (!CountRanges(corners, ends, joinRun, found.edges, joins)) return false;
        found.stretchesRead = reads;
    } else {
        const VertexRows<EdgeSide> rows = BuildEdgeSides(corners);
        if (rows.entries.size() != 3 * triangles) return false;
        found.edges = CountRows(rows, corners.VertexCount(), joinRun, &joins);
    }
    found.edgePieces = triangles - joins;
    return true;
}

EdgesAndPieces CountEdgesAndPieces(const TriangleMesh& mesh) {
    if (!IsValidMesh(mesh)) return {};
    EdgesAndPieces found;
    if (CountEdgesAndPieces(TriangleCorners(mesh), found)) return found;
    return {SortedEdgeStatistics(mesh), FindComponents(mesh, JoinThrough::SharedEdges).Count()};
}

}  // namespace ridgeforge::mesh
