// Remesh by contouring: the part is contoured on a grid whose cell is the
// wanted triangle size, the new vertices are moved back onto the original
// surface (sliding within the plane of the nearest triangle so that flat faces
// stay evenly meshed), and pieces the part did not have are removed. A part
// whose triangles mostly stand apart (a soup) is refused before any of it.
// Where fans of slivers would have each vertex's search measure hundreds of
// them, the vertices are moved onto a copy whose flat fans are merged
// without moving the surface (ExactCoarsening.cpp); where long sides at all
// angles still would (rods crossing), the searches within two cells read
// the triangles listed in the grid cells they reach (SurfaceCells.h).
// A part of several pieces first has the wall or gap between them measured
// (ShellWalls.h): one thinner than two cells can fall between grid nodes,
// and the contour would lose the wall or join the pieces, so it sets a cell
// of half its thickness. Pieces that cross, touch or lie closer than a print
// keeps apart set no cell: the contour joins them, as a print does.
//
// The caller's mesh is replaced only once everything that can fail or be
// stopped has run, so every early return leaves it exactly as it was.
#include "mesh/remesh/RemeshByContour.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <iomanip>
#include <limits>
#include <memory>
#include <numeric>
#include <locale>
#include <sstream>
#include <system_error>

#include "mesh/AabbTree.h"
#include "mesh/CancellableLoop.h"
#include "mesh/Connectivity.h"
#include "mesh/remesh/internal/ContourLines.h"
#include "mesh/remesh/ContourSurface.h"
#include "mesh/remesh/SurfaceCells.h"
#include "mesh/Crumbs.h"
#include "mesh/EditableMesh.h"
#include "mesh/remesh/internal/IsotropicRemesh.h"
#include "mesh/MeshHygiene.h"
#include "mesh/ParallelChunks.h"
#include "mesh/shells/ShellWalls.h"
#include "mesh/Weld.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

void FillSize(const TriangleMesh& mesh, float size[3]) {
    for (int i = 0; i < 3; ++i) size[i] = mesh.boundsValid ? mesh.boundsMax[i] - mesh.boundsMin[i] : 0.0f;
}

std::string CellText(float cell) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(4) << cell;
    return out.str();
}

// Where the grid's size set the cell, a smaller cell cannot be chosen: the
// part's span is what to mend, most often a stray piece or corner far out.
std::string RaisedCellAdvice(const TriangleMesh& part) {
    const Vec3f size = part.boundsMax - part.boundsMin;
    const float span = std::min(std::max({size.x, size.y, size.z}), 1.8e19f);
    return "no finer cell fits, as the part spans " + FormatCount(static_cast<std::uint64_t>(span)) +
           " mm and the grid holds " + FormatCount(kMaxCellsPerAxis) +
           " cells a side; a piece or a corner far from the rest makes it that large: remove it in the program "
           "that made the part";
}

struct Projection {
    const TriangleMesh& input;
    const AabbTree& tree;
    const ContourResult& contour;
    float cell;
    bool preserveVolume;
    UnsetVector<float>& positions;  // xyz per new vertex
    UnsetVector<float>& deviations;
    // Where the tree's boxes fail (see ProjectThroughCells), the queries
    // within its reach read these instead.
    const SurfaceCells* cells = nullptr;
};

// A projected triangle may turn by at most this against the contoured one
// (about 60 degrees). Vertices projected independently onto a surface with
// sharp edges or thin walls can land on different faces and turn a triangle
// over, or through its neighbours; the contoured surface does not.
constexpr float kLargestProjectedTurnCosine = 0.5f;

// Two projected neighbours may each turn within that limit and still end
// folded against each other along their shared edge. Their normals may not
// end more than about 150 degrees apart when the projection opened the angle
// between them by more than 30 degrees: then one of the two turned by at
// least 15, so only the edges around triangles turned that far are looked at.
constexpr float kFoldedCosine = -0.866f;
constexpr double kLargestFoldOpening = 30.0 * 3.14159265358979323846 / 180.0;
constexpr float kWatchedTurnCosine = 0.966f;
// Nor may they end more than about 165 degrees apart, folded over, by any
// opening at all: on a fin thinner than half a cell the contouring leaves
// creases near 140 degrees, which a projection opening by less than 30
// folded over.
constexpr float kFoldedOverCosine = -0.966f;

Vec3f At(const UnsetVector<float>& xyz, std::uint32_t v) { return {xyz[3 * v], xyz[3 * v + 1], xyz[3 * v + 2]}; }

Vec3f UnitNormal(const UnsetVector<float>& xyz, const std::uint32_t* corners) {
    const Vec3f a = At(xyz, corners[0]);
    return Normalize(Cross(At(xyz, corners[1]) - a, At(xyz, corners[2]) - a));
}

// The cosine of the angle the projection turned the triangle by; 2 (no turn
// to judge) for a triangle the contouring left without a normal, -1 for one
// the projection left without one. One root and one division: this runs on
// every triangle of the result.
float Turn(const Projection& job, const std::uint32_t* corners) {
    const auto normal = [corners](const UnsetVector<float>& xyz) {
        const Vec3f a = At(xyz, corners[0]);
        return Cross(At(xyz, corners[1]) - a, At(xyz, corners[2]) - a);
    };
    // A normal of length 1e-12 or less is none, as for Normalize.
    constexpr float kLeastSquaredLength = 1e-24f;
    const Vec3f before = normal(job.contour.positions);
    const float beforeSquared = Dot(before, before);
    if (!(beforeSquared > kLeastSquaredLength)) return 2.0f;
    const Vec3f after = normal(job.positions);
    const float afterSquared = Dot(after, after);
    if (!(afterSquared > kLeastSquaredLength)) return -1.0f;
    return static_cast<float>(static_cast<double>(Dot(before, after)) /
                              std::sqrt(static_cast<double>(beforeSquared) * static_cast<double>(afterSquared)));
}

// The triangles with a corner marked in `watched`, in ascending order.
std::vector<std::uint32_t> TrianglesAround(const std::vector<std::uint32_t>& indices,
                                           const std::vector<std::uint8_t>& watched) {
    constexpr std::size_t kChunk = 16384;
    const std::size_t count = indices.size() / 3;
    std::vector<std::vector<std::uint32_t>> found((count + kChunk - 1) / kChunk);
    ForEachChunk(count, kChunk, [&](std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t>& mine = found[begin / kChunk];
        for (std::size_t t = begin; t < end; ++t) {
            if (watched[indices[3 * t]] | watched[indices[3 * t + 1]] | watched[indices[3 * t + 2]]) {
                mine.push_back(static_cast<std::uint32_t>(t));
            }
        }
    });
    std::vector<std::uint32_t> all;
    for (const std::vector<std::uint32_t>& mine : found) all.insert(all.end(), mine.begin(), mine.end());
    return all;
}

// Marks the corners of both triangles of every shared edge, among the given
// triangles, that the projection folded: their normals end nearly opposite
// where the contoured ones were not. Returns whether it marked any.
bool MarkFoldedEdges(const Projection& job, const std::vector<std::uint32_t>& triangles,
                     const std::vector<std::uint8_t>& taken, std::vector<std::uint8_t>& takeBack) {
    const auto& indices = job.contour.indices;
    TriangleMesh around;  // only the index list: the edge table needs no positions
    around.indices.reserve(3 * triangles.size());
    for (const std::uint32_t t : triangles) {
        around.indices.insert(around.indices.end(), indices.begin() + 3 * static_cast<std::ptrdiff_t>(t),
                              indices.begin() + 3 * static_cast<std::ptrdiff_t>(t) + 3);
    }
    const std::vector<SortedEdge> edges = BuildSortedEdgeKeys(around);
    bool any = false;
    for (std::size_t e = 0; e + 1 < edges.size();) {
        std::size_t next = e + 1;
        while (next < edges.size() && edges[next].first == edges[e].first) ++next;
        if (next - e == 2) {
            const std::uint32_t* first = &indices[3 * static_cast<std::size_t>(triangles[edges[e].second])];
            const std::uint32_t* second = &indices[3 * static_cast<std::size_t>(triangles[edges[e + 1].second])];
            const float after = Dot(UnitNormal(job.positions, first), UnitNormal(job.positions, second));
            const float before =
                Dot(UnitNormal(job.contour.positions, first), UnitNormal(job.contour.positions, second));
            const double opened = std::acos(std::clamp(static_cast<double>(after), -1.0, 1.0)) -
                                  std::acos(std::clamp(static_cast<double>(before), -1.0, 1.0));
            if ((after < kFoldedCosine && opened > kLargestFoldOpening) ||
                (after < kFoldedOverCosine && opened > 0.0)) {
                for (const std::uint32_t* corners : {first, second}) {
                    for (int k = 0; k < 3; ++k) {
                        if (!taken[corners[k]]) takeBack[corners[k]] = 1, any = true;
                    }
                }
            }
        }
        e = next;
    }
    return any;
}

// Puts the corners of every triangle that the projection turned too far back
// where the contouring placed them, and the corners of neighbours it folded
// against each other, pass by pass, since a corner put back can turn a
// neighbour in turn; ends at the latest with every corner put back.
// A corner put back has its deviation measured again where it now is.
void TakeBackFoldingProjections(const Projection& job) {
    const auto& indices = job.contour.indices;
    const std::size_t vertexCount = job.contour.positions.size() / 3;
    std::vector<std::uint8_t> takeBack(vertexCount, 0), taken(vertexCount, 0), watched(vertexCount, 0);
    for (;;) {
        std::atomic<bool> any{false}, turned{false};
        ForEachChunk(indices.size() / 3, 16384, [&](std::size_t begin, std::size_t end) {
            bool chunkTurned = false, chunkTakes = false;
            for (std::size_t t = begin; t < end; ++t) {
                const std::uint32_t* corners = &indices[3 * t];
                const float turn = Turn(job, corners);
                if (turn >= kWatchedTurnCosine) continue;
                chunkTurned = true;
                for (int k = 0; k < 3; ++k) {
                    std::atomic_ref<std::uint8_t>(watched[corners[k]]).store(1, std::memory_order_relaxed);
                }
                if (turn >= kLargestProjectedTurnCosine) continue;
                chunkTakes = true;
                for (int k = 0; k < 3; ++k) {
                    if (!taken[corners[k]]) {
                        std::atomic_ref<std::uint8_t>(takeBack[corners[k]]).store(1, std::memory_order_relaxed);
                    }
                }
            }
            if (chunkTurned) turned.store(true, std::memory_order_relaxed);
            if (chunkTakes) any.store(true, std::memory_order_relaxed);
        });
        if (turned.load()) {
            if (MarkFoldedEdges(job, TrianglesAround(indices, watched), taken, takeBack)) any.store(true);
            std::fill(watched.begin(), watched.end(), std::uint8_t{0});
        }
        if (!any.load()) break;
        bool changed = false;
        for (std::size_t v = 0; v < vertexCount; ++v) {
            if (!takeBack[v]) continue;
            for (int i = 0; i < 3; ++i) job.positions[3 * v + i] = job.contour.positions[3 * v + i];
            taken[v] = 1;
            takeBack[v] = 0;
            changed = true;
        }
        if (!changed) break;
    }
    ForEachChunk(vertexCount, 2048, [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            if (!taken[v]) continue;
            const ClosestHit hit =
                job.tree.ClosestPoint(job.input, At(job.contour.positions, static_cast<std::uint32_t>(v)));
            job.deviations[v] = hit.found ? hit.distance : 0.0f;
        }
    });
}

// Returns the work its queries did: tree nodes visited and triangles measured.
std::uint64_t ProjectOntoOriginal(const Projection& job, std::size_t begin, std::size_t end) {
    std::uint64_t work = 0;
    const auto closest = [&job, &work](const Vec3f& p, const TriangleSkipPredicate& skip, float limit) {
        const ClosestHit hit = job.cells != nullptr && limit <= job.cells->Reach()
                                   ? job.cells->ClosestPoint(job.input, p, skip, limit)
                                   : job.tree.ClosestPoint(job.input, p, nullptr, 0, skip, limit);
        work += std::uint64_t{hit.nodesVisited} + hit.trianglesMeasured;
        return hit;
    };
    for (std::size_t v = begin; v < end; ++v) {
        const Vec3f p{job.contour.positions[3 * v], job.contour.positions[3 * v + 1], job.contour.positions[3 * v + 2]};
        for (int i = 0; i < 3; ++i) job.positions[3 * v + i] = p[i];
        job.deviations[v] = 0.0f;
        // Nearly every contour vertex lies within a cell of the surface; a
        // bounded query prunes most of the tree and, when it finds anything,
        // finds the same point as a wider one, so only a miss needs the next.
        ClosestHit hit = closest(p, {}, 0.5f * job.cell);
        if (!hit.found) hit = closest(p, {}, 2.0f * job.cell);
        if (!hit.found) hit = closest(p, {}, 3e38f);
        if (!hit.found) continue;
        job.deviations[v] = hit.distance;
        if (!job.preserveVolume || hit.distance > 2.0f * job.cell) continue;

        const Vec3f normal{job.contour.normals[3 * v], job.contour.normals[3 * v + 1], job.contour.normals[3 * v + 2]};
        if (!(normal == Vec3f{}) &&
            Dot(job.input.FaceNormal(static_cast<std::uint64_t>(hit.triangle)), normal) <= 0.0f) {
            // The nearest surface faces away: it belongs to the other side of a
            // thin part, so look for the nearest one facing the same way.
            const TriangleSkipPredicate facingAway = [&job, normal](std::uint32_t t) {
                return Dot(job.input.FaceNormal(t), normal) <= 0.0f;
            };
            const ClosestHit facing = closest(p, facingAway, 2.0f * job.cell);
            if (!facing.found) continue;
            hit = facing;
        }

        Vec3f target = hit.point;
        if (hit.triangle >= 0) {
            const Vec3f n = job.input.FaceNormal(static_cast<std::uint64_t>(hit.triangle));
            if (!(n == Vec3f{})) {
                const Vec3f& a =
                    job.input.vertices[job.input.indices[3 * static_cast<std::size_t>(hit.triangle)]].position;
                const Vec3f onPlane = p - n * Dot(n, p - a);
                if (Length(onPlane - hit.point) <= 0.5f * job.cell) target = onPlane;
            }
        }
        const float* box = &job.contour.allowedBoxes[6 * v];
        for (int i = 0; i < 3; ++i) target[i] = std::max(box[i], std::min(target[i], std::max(box[i], box[3 + i])));
        for (int i = 0; i < 3; ++i) job.positions[3 * v + i] = target[i];
        float deviation = Length(target - hit.point);
        if (deviation > 2e-5f) {
            // The surface is no farther than the hit point, which bounds the search.
            const ClosestHit fresh = closest(target, {}, deviation * 1.001f + 1e-6f);
            if (fresh.found) deviation = fresh.distance;
        }
        job.deviations[v] = deviation;
    }
    return work;
}

// A fan of slivers narrower than a cell puts every new vertex over it inside
// the boxes of hundreds of them, so each query measures hundreds, and the
// projection grows with the part's triangles instead of with the cells.
// Where the fans are flat (a box whose faces an exporter wrote as fans, a
// disc), or bent by less than writing them in floats moves them (the side of
// a cone of thousands of segments), they are merged first without moving
// the surface, and the vertices are projected onto that copy: the same
// surface, so the same nearest distances, but met in few triangles. Which of
// equally near triangles a query meets then changes, and with it where a
// vertex slides at a crease; so the merging runs only where the queries of
// one vertex in each block have done far more work than a part of ordinary
// triangles needs, and every other part is projected as it always was.
constexpr std::size_t kBlock = 64;
constexpr std::uint64_t kWorkBeforeMerging = 256;  // per new vertex and per triangle of the part

// Which vertices of each block of kBlock a pass projects.
enum class Share { kFirstOfBlock, kRestOfBlock, kAll };

// Projects the vertices of the share; returns the work of their queries.
std::uint64_t Project(const Projection& job, Share share, CancelContext& cancel) {
    std::atomic<std::uint64_t> spent{0};
    ForEachChunk(job.contour.positions.size() / 3, 2048, [&](std::size_t begin, std::size_t end) {
        WorkPoll poll(&cancel);
        std::uint64_t done = 0;
        for (std::size_t v = begin; v < end; v += kBlock) {
            const std::size_t from = share == Share::kRestOfBlock ? v + 1 : v;
            const std::size_t to = share == Share::kFirstOfBlock ? v + 1 : std::min(end, v + kBlock);
            if (poll.Add(16 * (to - from))) break;
            done += ProjectOntoOriginal(job, from, to);
        }
        spent.fetch_add(done, std::memory_order_relaxed);
    });
    return spent.load();
}

// Rods crossing at all angles leave the queries as costly on the merged
// copy, which has no fans to merge: each long side, or piece of it, has a
// box of mostly empty space, and a point beside the part falls into the
// boxes of thousands of sides, most of them buried in the other rods, that
// lie nowhere near it. So one vertex in each block is measured on the
// merged copy too, and where its queries still do far more work than a part
// of ordinary triangles needs, every query within two cells reads the lists
// of the grid cells it reaches (SurfaceCells.h), whose work follows the
// surface near the vertex. Elsewhere the rest are projected on the tree,
// each as the whole merged projection always did. Returns the work.
// The cells hold about three entries for each cell's square of the copy's
// area, buried sides included, which reading the surface on the grid
// met already; a few more per vertex and triangle leave room for slivers.
constexpr double kCellEntriesPerSquare = 8.0;
constexpr std::uint64_t kMoreCellEntries = 16;  // per new vertex and per triangle of the copy

std::uint64_t ProjectOntoMerged(const Projection& job, std::uint64_t sampled, CancelContext& cancel) {
    const std::size_t vertexCount = job.contour.positions.size() / 3;
    const std::uint64_t work = Project(job, Share::kFirstOfBlock, cancel);
    const std::uint64_t weight = vertexCount + job.input.TriangleCount();
    const float side = 2.0f * job.cell;
    const double squares = job.input.SurfaceArea() / (double{side} * double{side});
    const std::uint64_t most =
        kMoreCellEntries * weight + static_cast<std::uint64_t>(std::min(kCellEntriesPerSquare * squares, 1e18));
    SurfaceCells cells;
    if (work * vertexCount <= kWorkBeforeMerging * weight * sampled || StopSeen(&cancel) ||
        !cells.Build(job.input, side, most)) {
        return work + Project(job, Share::kRestOfBlock, cancel);
    }
    Projection throughCells = job;
    throughCells.cells = &cells;
    return work + Project(throughCells, Share::kAll, cancel);
}

// The part with its flat fans merged (see above), no triangle counted as
// too long; false when the poll said stop.
bool MergeFlatFans(const TriangleMesh& part, ProgressPoll& poll, TriangleMesh& merged) {
    EditableMesh merging(part);
    CoarsenExactly(merging, std::numeric_limits<float>::max(), &poll);
    if (poll.Stopped()) return false;
    merged = merging.ToTriangleMesh();
    return true;
}

// What std::max_element finds (0 for none), on all threads: the chunks' own
// largest values, taken in chunk order, keep the first of equal values as it
// does; a NaN, which it passes on in an order-dependent way, falls back to it.
float LargestValue(const UnsetVector<float>& values) {
    if (values.empty()) return 0.0f;
    constexpr std::size_t kChunk = 65536;
    struct Largest {
        float value = 0.0f;
        bool number = true;
    };
    std::vector<Largest> chunks((values.size() + kChunk - 1) / kChunk);
    ForEachChunk(values.size(), kChunk, [&](std::size_t begin, std::size_t end) {
        Largest& largest = chunks[begin / kChunk];
        largest.value = *std::max_element(values.begin() + static_cast<std::ptrdiff_t>(begin),
                                          values.begin() + static_cast<std::ptrdiff_t>(end));
        largest.number =
            std::none_of(values.begin() + static_cast<std::ptrdiff_t>(begin),
                         values.begin() + static_cast<std::ptrdiff_t>(end), [](float v) { return std::isnan(v); });
    });
    if (!std::all_of(chunks.begin(), chunks.end(), [](const Largest& c) { return c.number; })) {
        return *std::max_element(values.begin(), values.end());
    }
    float largest = chunks.front().value;
    for (const Largest& c : chunks) {
        if (largest < c.value) largest = c.value;
    }
    return largest;
}

struct JoinedEdges {
    std::uint64_t edges = 0;
    std::uint64_t open = 0;
};

// Whether a triangle of the flat list names one corner twice, or a corner
// past the vertices.
bool NamesAVertexTwice(const TriangleCorners& corners) {
    std::atomic<bool> found{false};
    const std::size_t vertexCount = corners.VertexCount();
    ForEachChunk(corners.TriangleCount(), 65536, [&](std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t) {
            const std::uint32_t c[3] = {corners.Corner(t, 0), corners.Corner(t, 1), corners.Corner(t, 2)};
            if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0] || c[0] >= vertexCount || c[1] >= vertexCount ||
                c[2] >= vertexCount) {
                found.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    return found.load();
}

// The edges of the index list and those that one side alone runs; a side
// from a corner to itself is no edge. Without such sides the counting pass
// of the edge statistics gives both; with them the sides are sorted.
JoinedEdges CountJoinedEdges(const TriangleMesh& mesh, RemeshReport& report) {
    report.sidesCounted += mesh.indices.size();
    if (!NamesAVertexTwice(TriangleCorners(mesh))) {
        const EdgeCounts counts = EdgeStatistics(mesh);
        return {counts.edges, counts.openBoundaryEdges};
    }
    const std::vector<SortedEdge> sides = BuildSortedEdgeKeys(mesh);
    JoinedEdges joined;
    for (std::size_t e = 0; e < sides.size();) {
        std::size_t next = e + 1;
        while (next < sides.size() && sides[next].first == sides[e].first) ++next;
        if ((sides[e].first >> 32) != (sides[e].first & 0xFFFFFFFFu)) {
            ++joined.edges;
            joined.open += next - e == 1 ? 1 : 0;
        }
        e = next;
    }
    return joined;
}

}  // namespace

// Why a part whose triangles mostly share no edge is not contoured, or empty.
// Corners are compared by position. Through every gap between such triangles
// grid lines pass unseen, so inside and outside flip from line to line and the
// contouring builds a closed surface around every flip: a soup of a sphere of
// 6,000 triangles turns into millions of triangles in a minute, crossing one
// another, where the welded sphere gives tens of thousands in a second.
// The weld by position numbers the vertices, not every corner: where no two
// vertices stand at one position (a part the import welded) the index list is
// its own weld, and the edges the caller counted on it are taken as they are.
// A weld only adds to the uses of an edge, so an index list whose every edge
// two triangles share stays joined however its positions weld: a welded,
// closed part (as every remeshed one is) is not hashed at all.
std::string UnjoinedRefusal(const TriangleMesh& mesh, const KnownCounts* known, RemeshReport& report) {
    if (known != nullptr && known->edgesKnown && known->openEdges == 0) return {};
    report.positionsHashed += mesh.vertices.size();
    const detail::WeldNumbering numbering =
        detail::NumberPositions(mesh.vertices.size(), [&mesh](std::size_t v) { return mesh.vertices[v].position; });
    JoinedEdges joined;
    if (numbering.kept == mesh.vertices.size()) {
        joined = known != nullptr && known->edgesKnown ? JoinedEdges{known->edges, known->openEdges}
                                                       : CountJoinedEdges(mesh, report);
    } else {
        TriangleMesh welded;  // the index list by position; the edges need no positions
        welded.vertices.resize(numbering.kept);
        welded.indices.resize(mesh.indices.size());
        ForEachChunk(mesh.indices.size(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) welded.indices[i] = numbering.NumberOf(mesh.indices[i]);
        });
        report.cornersWelded += mesh.indices.size();
        joined = CountJoinedEdges(welded, report);
    }
    if (2 * joined.open <= joined.edges) return {};
    return "the part's triangles share few of their edges (" + FormatCount(joined.open) + " of its " +
           FormatCount(joined.edges) +
           " edges are open): their corners are too far apart to weld, and contouring would read a surface through "
           "every gap between them; mend the part in the modelling tool";
}

namespace {

// The counts of a list in which no triangle names a corner twice, with the
// pieces through edges beside them; not known otherwise.
struct ListCounts {
    KnownCounts counts;
    std::uint64_t edgePieces = 0;
};

ListCounts CountList(const TriangleCorners& corners) {
    ListCounts list;
    EdgesAndPieces found;
    if (corners.TriangleCount() == 0 || NamesAVertexTwice(corners) || !CountEdgesAndPieces(corners, found)) return list;
    list.counts.edgesKnown = true;
    list.counts.edges = found.edges.edges;
    list.counts.openEdges = found.edges.openBoundaryEdges;
    list.counts.oneClosedShell =
        found.edgePieces == 1 && list.counts.openEdges == 0 && found.edges.nonManifoldEdges == 0;
    list.edgePieces = found.edgePieces;
    return list;
}

}  // namespace

KnownCounts CountIndexEdges(const TriangleMesh& mesh) {
    if (!IsValidMesh(mesh)) return {};
    return CountList(TriangleCorners(mesh)).counts;
}

namespace {

std::string ShellWallRefusal(double wall, float cell, const std::string& why) {
    return "the part has a wall or gap between its shells only " + CellText(static_cast<float>(wall)) +
           " mm thick; keeping it needs a contour cell of " + CellText(cell) + " mm, " + why +
           "; thicken the wall or remesh the part isotropically";
}

// The cell made finer where a wall or gap between the part's pieces would
// fall between grid nodes, and the contour would join the pieces or lose the
// wall; 0 when that cell is refused (failure set). Builds the tree, which
// the projection then reuses. Throws `Stopped` when the published context's
// callback asks to stop.
float CellForShellWalls(const TriangleMesh& input, const RemeshSettings& settings, float cell, AabbTree& tree,
                        RemeshReport& report) {
    tree.Build(input, TreeBoxes::kFitted);
    const ShellWall wall = MeasureThinnestShellWall(input, tree, cell * kCellsAcrossShellWall);
    report.piecesJoined = wall.piecesJoined;
    report.piecesAfterJoin = wall.piecesAfterJoin;
    if (!wall.found) return cell;
    report.shellWallMillimetres = static_cast<float>(wall.thickness);
    RemeshSettings finer = settings;
    finer.targetEdgeMillimetres = static_cast<float>(wall.thickness / kCellsAcrossShellWall);
    bool raised = false;
    const float refined = ContourCellSize(MeshBounds(input), finer, &raised);
    if (raised) {
        report.failure = ShellWallRefusal(wall.thickness, finer.targetEdgeMillimetres,
                                          "finer than this part's size allows (" + FormatCount(kMaxCellsPerAxis) +
                                              " cells along its longest side)");
        return 0.0f;
    }
    const std::uint64_t triangles = EstimateRemesh(input, finer).expectedTriangles;
    if (triangles > kShellWallTriangleBudget) {
        report.failure = ShellWallRefusal(
            wall.thickness, refined, "and about " + FormatCount(triangles) + " triangles, more than a remesh may make");
        return 0.0f;
    }
    return refined;
}

}  // namespace

RemeshReport RemeshByContour(TriangleMesh& mesh, const RemeshSettings& settings, const ProgressCallback& progress,
                             const KnownCounts* known, bool countResult) {
    RemeshReport report;
    report.contoured = true;
    report.trianglesBefore = mesh.indices.size() / 3;
    report.verticesBefore = mesh.vertices.size();
    FillSize(mesh, report.sizeBefore);
    report.qualityBefore = MeasureMeshQuality(mesh);
    if (!IsValidMesh(mesh)) {
        report.failure =
            "the mesh is damaged (its index list does not form whole triangles or points past its vertices)";
        return report;
    }
    if (mesh.indices.empty()) {
        report.failure = "the mesh has no triangles";
        return report;
    }
    report.failure = UnjoinedRefusal(mesh, known, report);
    if (!report.failure.empty()) return report;

    // Bounds are recomputed even when cached: stale ones would put part of the
    // surface outside the grid, where its cells cannot be closed.
    TriangleMesh input = mesh;
    input.RecomputeBounds();
    // A coordinate that is not a number would reach the fixed-point grid as garbage.
    const bool finite =
        std::all_of(input.vertices.begin(), input.vertices.end(), [](const Vertex& v) { return IsFinite(v.position); });
    if (!finite || !input.boundsValid || !IsFinite(input.boundsMin) || !IsFinite(input.boundsMax)) {
        report.failure = "the part has no valid bounding box (some vertex coordinates are not finite numbers)";
        return report;
    }

    float cell = ContourCellSize(MeshBounds(input), settings, &report.cellRaised);
    if (!std::isfinite(cell)) {
        report.failure = "the wanted cell size is not a finite number of millimetres";
        return report;
    }

    RemeshStageTimer timer(report);
    // The loops within a stage ask the callback as well, under the stage's own
    // text: one stage can take seconds on a part of many large triangles.
    CancelContext cancel;
    cancel.callback = &progress;
    std::string stageText;
    const auto stageStep = [&timer, &cancel, &stageText](const std::string& name) {
        timer.Begin(name);
        stageText = name;
        cancel.stageName = stageText.c_str();
        return !AskCancel(&cancel);
    };
    const auto stop = [&timer, &report]() -> RemeshReport {
        timer.Begin("");
        return std::move(report);
    };

    // Only a part of several pieces has walls between them to measure; one
    // piece runs as it always did, after a union-find over its corners that
    // costs it little, or none where the caller counted its pieces. The
    // measure runs under the first stage's text, so that a stop asked for
    // while it runs is seen there.
    const std::uint64_t knownPieces = known != nullptr ? known->pieces : 0;
    const auto countPieces = [&report, &input](std::uint64_t (*count)(const TriangleMesh&)) {
        report.cornersJoined += 2 * input.TriangleCount();
        return count(input);
    };
    AabbTree tree;
    const bool treeBuilt = (knownPieces != 0 ? knownPieces : countPieces(CountComponents)) >= 2;
    if (treeBuilt) {
        if (!stageStep("Reading the surface")) {
            report.cancelled = true;
            return stop();
        }
        try {
            const ScopedCancelContext published(cancel);
            cell = CellForShellWalls(input, settings, cell, tree, report);
        } catch (const Stopped&) {
            report.cancelled = true;
            return stop();
        }
        if (cell == 0.0f) return stop();
    }
    const ContourGrid grid(MeshBounds(input), cell);
    report.cellMillimetres = cell;
    report.gridExtentMillimetres = static_cast<float>(std::max({grid.dims[0], grid.dims[1], grid.dims[2]})) * cell;

    ContourResult result;
    const double sharpness = std::max(0.0, static_cast<double>(settings.dualContouring.sharpness));
    const bool finished = ContourSurface(input, grid, sharpness, stageStep, result, &cancel);
    report.holeGridLines = result.linesThroughHole;
    report.thinPlaces = result.thinPlaces;
    report.missingCrossings = result.missingCrossings;
    if (!finished) {
        if (!result.refusal.empty()) {
            report.failure = result.refusal;
        } else {
            report.cancelled = true;
        }
        return stop();
    }
    // Neither outcome was asked for by anyone: say why, and keep the part as it was.
    if (result.open) {
        report.failure = "contouring at a cell of " + CellText(cell) +
                         " mm left gaps in the new surface: the part is not a closed surface at this cell size; " +
                         (report.cellRaised ? RaisedCellAdvice(input) : "repair its holes or choose a different cell size");
        return stop();
    }
    if (result.indices.empty()) {
        report.failure = "contouring at a cell of " + CellText(cell) +
                         " mm found no enclosed volume: the part is not a closed surface at this cell size (or is "
                         "thinner than a cell everywhere); " +
                         (report.cellRaised ? RaisedCellAdvice(input) : "repair its holes or choose a smaller cell");
        return stop();
    }

    const std::size_t vertexCount = result.positions.size() / 3;
    // The result's index list is counted beside the projection, which moves
    // only its vertices; the crumbs' check and the caller's checks read the
    // counts. The list's buffer passes into the mesh unchanged (a move), so
    // the count may read it until the crumbs are dropped; a return before
    // then waits for it while the list is still held here.
    const TriangleCorners resultCorners(vertexCount, result.indices.data(), result.indices.size() / 3);
    std::future<ListCounts> counting;
    if (countResult) counting = StartOrDefer([resultCorners] { return CountList(resultCorners); });
    // Every new vertex asks for its nearest point on the original: a rod at
    // an angle would have each ask of nearly all its long sides.
    if (!treeBuilt) tree.Build(input, TreeBoxes::kFitted);
    const bool preserve = settings.dualContouring.preserveVolume;
    if (!stageStep(preserve ? "Projecting onto the original" : "Measuring deviation")) {
        report.cancelled = true;
        return stop();
    }
    // The new vertex list must be a plain vector (it becomes the mesh's), so it
    // is zeroed when sized, on one thread: that runs alongside the projection,
    // which writes to lists of its own.
    std::future<std::vector<Vertex>> zeroedVertices =
        StartOrDefer([vertexCount] { return std::vector<Vertex>(vertexCount); });
    UnsetVector<float> positions(3 * vertexCount);
    UnsetVector<float> deviations(vertexCount);
    const std::uint64_t budget = kWorkBeforeMerging * (vertexCount + input.TriangleCount());
    const std::string projecting = stageText;
    TriangleMesh merged;
    const TriangleMesh* surface = &input;
    const Projection onPart{input, tree, result, cell, preserve, positions, deviations};
    report.projectionWork = Project(onPart, Share::kFirstOfBlock, cancel);
    // The chunks start on whole blocks, so one vertex in each kBlock was measured.
    const std::uint64_t sampled = (vertexCount + kBlock - 1) / kBlock;
    if (report.projectionWork * vertexCount <= budget * sampled) {
        report.projectionWork += Project(onPart, Share::kRestOfBlock, cancel);
    } else {
        static const std::string kMerging = "Merging flat slivers";
        ProgressPoll merging(progress, kMerging);
        if (StopSeen(&cancel) || !stageStep(kMerging) || !MergeFlatFans(input, merging, merged)) {
            report.cancelled = true;
            return stop();
        }
        surface = &merged;
        tree.Build(merged, TreeBoxes::kFitted);
        if (!stageStep(projecting)) {
            report.cancelled = true;
            return stop();
        }
        report.projectionWork +=
            ProjectOntoMerged({merged, tree, result, cell, preserve, positions, deviations}, sampled, cancel);
    }
    if (StopSeen(&cancel)) {
        report.cancelled = true;
        return stop();
    }
    const Projection job{*surface, tree, result, cell, preserve, positions, deviations};
    TakeBackFoldingProjections(job);
    std::vector<Vertex> vertices = zeroedVertices.get();
    ForEachChunk(vertexCount, 65536, [&vertices, &positions](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            vertices[v].position = {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]};
        }
    });

    timer.Begin("Rebuilding");
    if (progress) progress("Rebuilding", -1.0f);  // too late to stop: the answer is not used
    mesh.vertices = std::move(vertices);
    mesh.indices = std::move(result.indices);
    mesh.RecomputeBounds();
    const float maxDeviation = LargestValue(deviations);
    // Handing hundreds of megabytes back to the system takes a while on one
    // thread; it runs alongside the search for stray pieces.
    std::future<void> released;
    try {
        released = std::async(std::launch::async,
                              [spent = std::move(result), tree = std::move(tree), positions = std::move(positions),
                               deviations = std::move(deviations)]() mutable {
                                  spent = ContourResult{};
                                  tree = AabbTree{};
                                  positions = {};
                                  deviations = {};
                              });
    } catch (const std::system_error&) {
        // No thread could start: the spent data went with the task that
        // could not run, here and now.
    }

    timer.Begin("Dropping crumbs");
    report.bodiesBefore = knownPieces != 0 ? knownPieces : countPieces(CountBodies);
    const ListCounts counted = counting.valid() ? counting.get() : ListCounts{};
    if (counted.counts.edgesKnown) report.resultSidesCounted = 3 * resultCorners.TriangleCount();
    // Pieces joined through corners are never more than those joined through
    // edges, so where these are few enough the corners need no union.
    const std::uint64_t keptPieces = std::max<std::uint64_t>(1, report.bodiesBefore);
    const auto countResultPieces = [&report, &mesh] {
        report.resultCornersJoined += 2 * mesh.TriangleCount();
        return CountComponents(mesh);
    };
    if (!(counted.counts.edgesKnown && counted.edgePieces <= keptPieces) && countResultPieces() > keptPieces) {
        report.strayBodiesRemoved = RemoveCrumbs(mesh, report.bodiesBefore, &report.strayBodyTriangles, 0.0f, nullptr);
    }
    if (settings.dualContouring.removeDisconnected) DropCrumbs(mesh, settings.dualContouring.disconnectedThreshold);
    // Dropping crumbs only takes triangles away: as many as were counted, the counts hold.
    if (mesh.indices.size() == 3 * resultCorners.TriangleCount()) report.resultCounts = counted.counts;

    // The normals need memory of their own; the spent data must be gone first
    // so that this stage does not raise the peak.
    if (released.valid()) released.wait();
    timer.Begin("Normals");
    mesh.RecomputeBounds();
    mesh.RecomputeNormals();

    timer.Begin("Measuring the triangles");
    report.trianglesAfter = mesh.indices.size() / 3;
    report.verticesAfter = mesh.vertices.size();
    FillSize(mesh, report.sizeAfter);
    report.qualityAfter = MeasureMeshQuality(mesh);
    report.deviationMillimetres = std::max(0.0f, maxDeviation);
    return stop();
}

}  // namespace ridgeforge::mesh
