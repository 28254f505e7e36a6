#include "relief/repair/ExportCleanup.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <numeric>
#include <utility>

#include "mesh/Connectivity.h"
#include "mesh/FloatSpacing.h"
#include "mesh/ParallelChunks.h"
#include "mesh/Weld.h"

namespace ridgeforge::mesh {

namespace {

Vec3d At(const TriangleMesh& mesh, std::uint32_t v) { return ToDouble(mesh.vertices[v].position); }

// Which edges are short enough to collapse: no longer than the tolerance
// and, where only rounding splits are collapsed, with ends that can be one
// corner rounded apart.
struct ShortEdges {
    double tolerance = 0.0;
    bool roundingSplitsOnly = false;

    bool Holds(const TriangleMesh& mesh, std::uint32_t a, std::uint32_t b) const {
        if (!(tolerance > 0.0) || !(Length(At(mesh, b) - At(mesh, a)) <= tolerance)) return false;
        return !roundingSplitsOnly || WithinOneFloatStep(mesh.vertices[a].position, mesh.vertices[b].position);
    }
    // Zero area, or an edge that holds.
    bool Candidate(const TriangleMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
        const Vec3d pa = At(mesh, a), pb = At(mesh, b), pc = At(mesh, c);
        if (!(Length(Cross(pb - pa, pc - pa)) > 0.0)) return true;
        return Holds(mesh, a, b) || Holds(mesh, b, c) || Holds(mesh, c, a);
    }
};

// Whether triangle t, seen through the current roots, has zero area or a
// short edge. A triangle whose roots already repeat has collapsed and is no
// candidate.
bool IsWeldCandidate(const TriangleMesh& mesh, std::vector<std::uint32_t>& parent, std::size_t t,
                     const ShortEdges& edges) {
    const std::uint32_t a = FindRoot(parent, mesh.indices[3 * t]), b = FindRoot(parent, mesh.indices[3 * t + 1]),
                        c = FindRoot(parent, mesh.indices[3 * t + 2]);
    if (a == b || b == c || a == c) return false;
    return edges.Candidate(mesh, a, b, c);
}

// The root of v without shortening the path, so that threads may share the table.
std::uint32_t RootOf(const std::vector<std::uint32_t>& parent, std::uint32_t v) {
    while (parent[v] != v) v = parent[v];
    return v;
}

// IsWeldCandidate for any triangle, looked at in parallel. Roots are found
// without shortening paths; the roots, all that later steps read, are the same.
bool AnyWeldCandidate(const TriangleMesh& mesh, const std::vector<std::uint32_t>& parent, const ShortEdges& edges) {
    std::atomic<bool> found{false};
    ForEachChunk(mesh.TriangleCount(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end && !found.load(std::memory_order_relaxed); ++t) {
            const std::uint32_t a = RootOf(parent, mesh.indices[3 * t]), b = RootOf(parent, mesh.indices[3 * t + 1]),
                                c = RootOf(parent, mesh.indices[3 * t + 2]);
            if (a == b || b == c || a == c) continue;
            if (edges.Candidate(mesh, a, b, c)) found = true;
        }
    });
    return found;
}

// The vertices joined so far, as one circular list per class (next[v] is the
// class member after v), so that a class is walked from its root and two
// classes are spliced into one in constant time.
struct WeldClasses {
    VertexRows<std::uint32_t> triangles;  // each input vertex's triangles
    std::vector<std::uint32_t> next;
    std::vector<std::uint8_t> crowded;  // roots found with too many triangles to walk
};

// A class with more triangles around it than this is left as it is: walking
// it for each of its short edges would cost the square of its size. Classes
// only grow, so a class found crowded stays so and is not walked again.
constexpr std::size_t kMostTrianglesAround = 1024;

// The roots next to class `root` through live triangles (those whose three
// roots differ), and the third roots of the live triangles that also hold
// `other`. False when the class has too many triangles to walk.
bool RingOf(const TriangleMesh& mesh, std::vector<std::uint32_t>& parent, WeldClasses& classes, std::uint32_t root,
            std::uint32_t other, std::vector<std::uint32_t>& ring, std::vector<std::uint32_t>* apexes) {
    ring.clear();
    if (classes.crowded[root] != 0) return false;
    std::size_t visited = 0;
    std::uint32_t v = root;
    do {
        for (std::uint32_t i = classes.triangles.offsets[v]; i < classes.triangles.offsets[v + 1]; ++i) {
            if (++visited > kMostTrianglesAround) {
                classes.crowded[root] = 1;
                return false;
            }
            const std::size_t t = classes.triangles.entries[i];
            const std::uint32_t c[3] = {FindRoot(parent, mesh.indices[3 * t]),
                                        FindRoot(parent, mesh.indices[3 * t + 1]),
                                        FindRoot(parent, mesh.indices[3 * t + 2])};
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
            // Exactly one corner is the root: v's own, since the three differ.
            const int at = c[0] == root ? 0 : c[1] == root ? 1 : 2;
            const std::uint32_t p = c[(at + 1) % 3], q = c[(at + 2) % 3];
            ring.push_back(p);
            ring.push_back(q);
            if (apexes != nullptr && (p == other || q == other)) apexes->push_back(p == other ? q : p);
        }
        v = classes.next[v];
    } while (v != root);
    std::sort(ring.begin(), ring.end());
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    return true;
}

// The link condition on the mesh as the joins so far have made it: the edge
// (k, r) lies on exactly two live triangles, whose third corners differ and
// are the only vertices next to both ends. Two common neighbours alone are
// not enough: one of them may be a vertex that shares no triangle with the
// edge (a third face meeting its ends), and the join would then leave an
// edge with three or four triangles.
bool MayJoin(const TriangleMesh& mesh, std::vector<std::uint32_t>& parent, WeldClasses& classes, std::uint32_t k,
             std::uint32_t r, std::vector<std::uint32_t>& ringK, std::vector<std::uint32_t>& ringR) {
    std::vector<std::uint32_t> apexes;
    if (!RingOf(mesh, parent, classes, k, r, ringK, &apexes) || !RingOf(mesh, parent, classes, r, k, ringR, nullptr))
        return false;
    if (apexes.size() != 2 || apexes[0] == apexes[1]) return false;
    std::vector<std::uint32_t> common;
    std::set_intersection(ringK.begin(), ringK.end(), ringR.begin(), ringR.end(), std::back_inserter(common));
    std::sort(apexes.begin(), apexes.end());
    return common == apexes;
}

// The edge of a candidate triangle to collapse (e runs from corner e to the
// next): the shortest of those that hold, or, on a triangle of no area with
// none, the shortest. Where every short edge holds the two are one.
int EdgeToCollapse(const TriangleMesh& mesh, const std::uint32_t (&corner)[3], const ShortEdges& edges) {
    int shortest = -1, shortestHolding = -1;
    double best = 0.0, bestHolding = 0.0;
    for (int e = 0; e < 3; ++e) {
        const std::uint32_t a = corner[e], b = corner[(e + 1) % 3];
        const double length = Length(At(mesh, b) - At(mesh, a));
        if (shortest < 0 || length < best) best = length, shortest = e;
        if (edges.Holds(mesh, a, b) && (shortestHolding < 0 || length < bestHolding)) {
            bestHolding = length, shortestHolding = e;
        }
    }
    return shortestHolding >= 0 ? shortestHolding : shortest;
}

// One weld pass in triangle order; returns the joins made.
std::uint64_t WeldPass(const TriangleMesh& mesh, std::vector<std::uint32_t>& parent, WeldClasses& classes,
                       const ShortEdges& edges, ExportCleanupReport& report) {
    std::vector<std::uint32_t> ringK, ringR;
    std::uint64_t joins = 0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        if (!IsWeldCandidate(mesh, parent, t, edges)) continue;
        const std::uint32_t corner[3] = {FindRoot(parent, mesh.indices[3 * t]),
                                         FindRoot(parent, mesh.indices[3 * t + 1]),
                                         FindRoot(parent, mesh.indices[3 * t + 2])};
        const int shortest = EdgeToCollapse(mesh, corner, edges);
        const std::uint32_t k = corner[shortest], r = corner[(shortest + 1) % 3];
        if (MayJoin(mesh, parent, classes, k, r, ringK, ringR)) {
            parent[r] = k;
            std::swap(classes.next[k], classes.next[r]);
            ++joins;
        } else {
            ++report.collapsesRefused;
        }
    }
    return joins;
}

bool HasZeroAreaOrShortEdge(const TriangleMesh& mesh, std::size_t t, const ShortEdges& edges) {
    return edges.Candidate(mesh, mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]);
}

// Rebuild when no vertex joined another and no triangle repeats a corner:
// the mesh stays as it is and every vertex and triangle is its own origin.
bool KeepAsItIs(TriangleMesh& mesh, ExportCleanupReport& report) {
    std::atomic<bool> repeats{false};
    ForEachChunk(mesh.TriangleCount(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t) {
            const std::uint32_t a = mesh.indices[3 * t], b = mesh.indices[3 * t + 1], c = mesh.indices[3 * t + 2];
            if (a == b || b == c || a == c) repeats = true;
        }
    });
    if (repeats) return false;
    report.vertexOrigins.resize(mesh.vertices.size());
    std::iota(report.vertexOrigins.begin(), report.vertexOrigins.end(), 0u);
    report.triangleOrigins.resize(mesh.TriangleCount());
    std::iota(report.triangleOrigins.begin(), report.triangleOrigins.end(), 0u);
    return true;
}

// Keeps the roots in index order and the triangles whose corners stay distinct.
void Rebuild(TriangleMesh& mesh, std::vector<std::uint32_t>& parent, ExportCleanupReport& report) {
    std::vector<std::uint32_t> newIndex(mesh.vertices.size());
    std::vector<Vertex> vertices;
    for (std::uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        if (parent[v] != v) continue;
        newIndex[v] = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(mesh.vertices[v]);
        report.vertexOrigins.push_back(v);
    }
    report.verticesMerged = mesh.vertices.size() - vertices.size();
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.indices.size());
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const std::uint32_t a = newIndex[FindRoot(parent, mesh.indices[3 * t])];
        const std::uint32_t b = newIndex[FindRoot(parent, mesh.indices[3 * t + 1])];
        const std::uint32_t c = newIndex[FindRoot(parent, mesh.indices[3 * t + 2])];
        if (a == b || b == c || a == c) {
            ++report.collapsedTrianglesDropped;
            continue;
        }
        indices.insert(indices.end(), {a, b, c});
        report.triangleOrigins.push_back(static_cast<std::uint32_t>(t));
    }
    mesh.vertices = std::move(vertices);
    mesh.indices = std::move(indices);
}

// A sheet whose area is at most this many times the area its border spans
// lies (nearly) in that span: a fill would lay it on its own reverse. A box
// short of a triangle has hundreds of times its hole's area.
constexpr double kOwnReverseShare = 1.25;

// The pieces joined through shared edges as the mesh stands before any fill,
// and the area of each.
std::vector<double> SheetAreas(const TriangleMesh& mesh, Components& sheets) {
    sheets = FindComponents(mesh, JoinThrough::SharedEdges);
    std::vector<double> area(sheets.Count(), 0.0);
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const Vec3d a = ToDouble(mesh.vertices[mesh.indices[3 * t]].position);
        const Vec3d b = ToDouble(mesh.vertices[mesh.indices[3 * t + 1]].position);
        const Vec3d c = ToDouble(mesh.vertices[mesh.indices[3 * t + 2]].position);
        area[sheets.ofTriangle[t]] += 0.5 * Length(Cross(b - a, c - a));
    }
    return area;
}

void FillSmallHoles(TriangleMesh& mesh, const ExportCleanupOptions& options, ExportCleanupReport& report) {
    std::uint64_t untraced = 0;
    float untracedAcross = 0.0f;
    const std::vector<BoundaryLoop> loops = FindBoundaryLoops(mesh, untraced, &untracedAcross);
    report.holesLeftOpen += untraced;
    report.largestOpenHoleMillimetres = std::max(report.largestOpenHoleMillimetres, untracedAcross);
    std::vector<double> sheetArea;
    Components sheets;
    for (const BoundaryLoop& loop : loops) {
        if (loop.acrossMillimetres > options.maximumHoleMillimetres &&
            loop.widthMillimetres > options.maximumSlitWidthMillimetres) {
            ++report.holesLeftOpen;
            report.largestOpenHoleMillimetres = std::max(report.largestOpenHoleMillimetres, loop.acrossMillimetres);
            continue;
        }
        if (sheetArea.empty()) sheetArea = SheetAreas(mesh, sheets);
        if (sheetArea[sheets.ofTriangle[loop.triangle]] <= kOwnReverseShare * loop.areaSquareMillimetres) {
            ++report.sheetsLeftOpen;
            continue;
        }
        const std::uint64_t added = FillHole(mesh, loop);
        report.triangleOrigins.insert(report.triangleOrigins.end(), added, report.triangleOrigins[loop.triangle]);
        ++report.holesFilled;
        report.fillTriangles += added;
        if (loop.acrossMillimetres > options.maximumHoleMillimetres) {
            ++report.slitsFilled;
            report.longestFilledSlitMillimetres = std::max(report.longestFilledSlitMillimetres, loop.acrossMillimetres);
            report.widestFilledSlitMillimetres = std::max(report.widestFilledSlitMillimetres, loop.widthMillimetres);
        } else {
            report.largestFilledHoleMillimetres = std::max(report.largestFilledHoleMillimetres, loop.acrossMillimetres);
        }
    }
}

}  // namespace

ExportCleanupReport CleanupForExport(TriangleMesh& mesh, float toleranceMillimetres,
                                     const ExportCleanupOptions& options) {
    ExportCleanupReport report;
    report.toleranceMillimetres = toleranceMillimetres;
    if (mesh.vertices.empty() || !IsValidMesh(mesh)) return report;
    const double tolerance = options.weldCollapsedTriangles ? toleranceMillimetres : 0.0;
    const ShortEdges edges{tolerance, options.collapseRoundingSplitsOnly && tolerance > kWithinReachWeldMillimetres};

    std::vector<std::uint32_t> parent(mesh.vertices.size());
    for (std::uint32_t v = 0; v < parent.size(); ++v) parent[v] = v;
    std::uint64_t joined = 0;
    if (AnyWeldCandidate(mesh, parent, edges)) {
        WeldClasses classes;
        classes.triangles = BuildVertexTriangles(TriangleCorners(mesh));
        classes.next = parent;
        classes.crowded.assign(parent.size(), 0);
        for (std::uint32_t pass = 1; pass <= 8; ++pass) {
            const std::uint64_t joins = WeldPass(mesh, parent, classes, edges, report);
            joined += joins;
            report.passes = pass;
            if (joins == 0 || !AnyWeldCandidate(mesh, parent, edges)) break;
        }
    }
    if (joined != 0 || !KeepAsItIs(mesh, report)) Rebuild(mesh, parent, report);
    std::atomic<std::uint64_t> left{0};
    ForEachChunk(mesh.TriangleCount(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
        std::uint64_t found = 0;
        for (std::size_t t = begin; t < end; ++t) found += HasZeroAreaOrShortEdge(mesh, t, edges) ? 1 : 0;
        left += found;
    });
    report.zeroAreaTrianglesLeft = left;
    if (options.fillHoles) FillSmallHoles(mesh, options, report);

    if (report.verticesMerged != 0 || report.collapsedTrianglesDropped != 0 || report.fillTriangles != 0) {
        mesh.RecomputeNormals();
        mesh.RecomputeBounds();
    } else {
        report.vertexOrigins.clear();
        report.vertexOrigins.shrink_to_fit();
        report.triangleOrigins.clear();
        report.triangleOrigins.shrink_to_fit();
    }
    return report;
}

}  // namespace ridgeforge::mesh
