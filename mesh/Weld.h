// Merging vertices of a triangle soup into shared vertices.
//
// Needs: any mesh; a mesh that breaks the validity rule, or has no vertices,
// is left as it was and 0 is returned. Returns the number of vertices merged
// away. Neither weld recomputes bounds or normals.
//
// The exact weld hashes the 32-bit patterns of each position (with -0 read as
// +0). The tolerance weld buckets positions in a grid of cells the size of the
// tolerance and takes the first kept vertex within reach among the 27 cells
// around each vertex, so it is one linear pass with a hash map.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "mesh/AskingChunks.h"
#include "mesh/FirstOccurrence.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

namespace detail {

// The exact weld's key: the three coordinates' bit patterns, -0 read as +0.
inline std::uint32_t CoordinateBits(float value) { return value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value); }

inline bool SamePosition(const Vec3f& a, const Vec3f& b) {
    return CoordinateBits(a.x) == CoordinateBits(b.x) && CoordinateBits(a.y) == CoordinateBits(b.y) &&
           CoordinateBits(a.z) == CoordinateBits(b.z);
}

// FNV-1a over the key's three 32-bit words.
inline std::uint64_t HashPosition(const Vec3f& p) {
    std::uint64_t h = 14695981039346656037ull;
    for (const float c : {p.x, p.y, p.z}) h = (h ^ CoordinateBits(c)) * 1099511628211ull;
    return h;
}

// For n positions: the first position equal to each, and the new number of
// every first position in order.
struct WeldNumbering {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> fresh;
    std::uint32_t kept = 0;
    std::uint32_t NumberOf(std::size_t i) const { return fresh[first[i]]; }
};

// A stop asked of `cancel` throws `Stopped` (CancellableLoop.h).
template <typename Position>
WeldNumbering NumberPositions(std::size_t n, Position position, CancelContext* cancel = nullptr) {
    WeldNumbering w;
    w.first = FirstOccurrence(
        n, [&](std::size_t i) { return HashPosition(position(i)); },
        [&](std::size_t a, std::size_t b) { return SamePosition(position(a), position(b)); }, cancel);
    // Sized a stretch at a time, as the mesh below: zeroing the tens of
    // megabytes of millions of corners takes most of a second under load.
    AssignAsking(w.fresh, n, 0u, cancel);
    // Each chunk counts its first positions, then numbers them on from the
    // count of the chunks before it.
    const std::size_t chunk = 4 * kParallelChunk;
    std::vector<std::uint32_t> before((n + chunk - 1) / chunk + 1, 0);
    ForEachChunkAsking(n, chunk, cancel, [&](std::size_t begin, std::size_t end) {
        std::uint32_t firsts = 0;
        for (std::size_t i = begin; i < end; ++i) firsts += w.first[i] == i ? 1u : 0u;
        before[begin / chunk + 1] = firsts;
    });
    for (std::size_t c = 1; c < before.size(); ++c) before[c] += before[c - 1];
    ForEachChunkAsking(n, chunk, cancel, [&](std::size_t begin, std::size_t end) {
        std::uint32_t next = before[begin / chunk];
        for (std::size_t i = begin; i < end; ++i) {
            w.fresh[i] = next;
            next += w.first[i] == i ? 1u : 0u;
        }
    });
    w.kept = before.back();
    return w;
}

}  // namespace detail

// Merges vertices whose positions are bit-for-bit equal; the first of each
// position survives with its own normal.
std::uint64_t WeldExactVertices(TriangleMesh& mesh);

// Merges each vertex into the first kept vertex no further than `tolerance`
// millimetres away. A tolerance that is not finite and above 0 changes
// nothing; vertices with a coordinate that is not finite are kept as they are.
std::uint64_t WeldVerticesWithinTolerance(TriangleMesh& mesh, float tolerance);

// A micrometre: far below any triangle a relief makes, and the millionth of
// a part that reaches 1 m, so nearer parts keep the millionth. Up to it an
// automatic weld joins whatever lies within its reach; beyond it the reach
// comes from the spacing of floats far from the origin, and only copies of
// one corner that rounding wrote apart are joined.
inline constexpr float kWithinReachWeldMillimetres = 1e-3f;

// The automatic weld tolerance of a box, in mm: a millionth of the largest
// absolute coordinate L of its corners (at least 1e-6), but never more than
// the larger of 1e-3 and 1.75 float spacings at L. Near the origin (L up
// to 1 m) that is the millionth; further out it is what float rounding can
// split at L, so that the weld closes rounding seams without joining the
// corners of small triangles (a millionth is 0.3 mm at 300 m).
float AutomaticWeldTolerance(const Vec3f& boundsMin, const Vec3f& boundsMax);
// The same over the box of the mesh's vertex positions (its stored bounds
// may be stale), and no more than TriangleSizeWeldLimit; 0 for a mesh with
// no vertices.
float AutomaticWeldTolerance(const TriangleMesh& mesh);
// A tenth of the mesh's median edge length, infinity without triangles: a
// tolerance above it would join the corners of the mesh's own triangles, as
// it would where the part lies so far out that floats cannot hold them.
float TriangleSizeWeldLimit(const TriangleMesh& mesh);
// `tolerance`, but no more than a tenth of the narrowest gap along the mesh's
// normals (NarrowestNormalGap): far from the origin the automatic tolerance
// grows with the float spacing there and would join the two sides of a wall
// or the two sheets of a pair thinner than it, at any angle and open or
// closed. A tolerance of a micrometre or less (a part within 1 m of the
// origin) is returned as it is, with no gap looked for.
float NormalGapWeldLimit(const TriangleMesh& mesh, float tolerance);
// AutomaticWeldTolerance over the mesh, no more than NormalGapWeldLimit
// allows.
float AutomaticWeldToleranceKeepingGaps(const TriangleMesh& mesh);
// WeldVerticesWithinTolerance no further than NormalGapWeldLimit allows,
// welding once where no gap bounds it; returns the tolerance it welded at.
// Beyond a micrometre (a part far from the origin) it joins only copies of
// one corner that rounding wrote apart: vertices that both end an edge not
// used by exactly two triangles, no coordinate of which lies more than one
// float step (of its own value) from the other's.
float WeldVerticesKeepingGaps(TriangleMesh& mesh, float tolerance);

// WeldVerticesWithinTolerance up to kWithinReachWeldMillimetres; beyond it
// joins, within `tolerance`, only vertices that both end an edge not used by
// exactly two triangles and lie within one float step of each other in every
// coordinate (WithinOneFloatStep). Returns the number of vertices merged away.
std::uint64_t WeldRoundedCopies(TriangleMesh& mesh, float tolerance);

// The exactly welded mesh of a triangle soup of `count` corners, built
// straight from them: the same vertices and indices as WeldExactVertices on
// a soup of one vertex per corner (normal zero) and index i for corner i,
// without making that soup first. `corner(i)` gives corner i's position;
// the caller has checked that `count` fits 32-bit indices. A stop asked of
// `cancel` throws `Stopped`.
template <typename Corner>
TriangleMesh WeldExactCorners(std::size_t count, Corner corner, CancelContext* cancel = nullptr) {
    const detail::WeldNumbering numbering = detail::NumberPositions(count, corner, cancel);
    TriangleMesh mesh;
    AssignAsking(mesh.vertices, numbering.kept, Vertex{}, cancel);
    AssignAsking(mesh.indices, count, 0u, cancel);
    ForEachChunkAsking(count, kParallelChunk, cancel, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (numbering.first[i] == i) mesh.vertices[numbering.fresh[i]].position = corner(i);
            mesh.indices[i] = numbering.NumberOf(i);
        }
    });
    return mesh;
}

}  // namespace ridgeforge::mesh
