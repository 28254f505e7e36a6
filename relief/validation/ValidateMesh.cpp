// Validation. Edge use, the components (sheets joined through edges used by
// exactly two triangles), orientability and the triangles that face the wrong
// way come from the sheet orientation the repair also turns triangles by;
// the rest is measured triangle by triangle.
#include "relief/validation/ValidateMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "text/Format.h"
#include "mesh/AskingChunks.h"
#include "mesh/stop/MeshAsking.h"
#include "mesh/MeshHygiene.h"
#include "mesh/ParallelChunks.h"
#include "mesh/SortUnique.h"
#include "mesh/MeshMeasures.h"
#include "relief/validation/SelfIntersections.h"
#include "relief/validation/SheetOrientation.h"
#include "relief/validation/RepeatedFaces.h"

namespace ridgeforge::mesh {
namespace {

// Each key packs one edge's two vertex indices, one in the high 32 bits and one in the low 32
// bits, so every key adds two points: both ends of that edge.
void AddEdgePoints(std::vector<Vec3f>& points, const TriangleMesh& mesh, const std::vector<std::uint64_t>& keys) {
    for (const std::uint64_t key : keys) {
        points.push_back(mesh.vertices[key >> 32].position);
        points.push_back(mesh.vertices[key & 0xFFFFFFFFu].position);
    }
}

// The sheets of a part whose faces are written more than once are those of
// its faces each taken once: every copy of a face lies in its face's sheet
// and is turned as that face is, or the other way when wound the other way.
void ReadFacesOnce(const TriangleMesh& mesh, SheetOrientation& sheets, CancelContext* cancel) {
    // faceOf maps each triangle to the triangle that stands for its face; a triangle that stands
    // for itself has faceOf[t] == t.
    const RepeatedFaces faces = FindRepeatedFaces(mesh);
    // With no face written twice, the sheets from the full mesh stand as they are.
    if (!faces.anyRepeated) return;
    // The orientation is decided once on the mesh with each face kept once, and then spread back
    // to every copy.
    const SheetOrientation once = OrientSheets(FacesOnly(mesh, faces), cancel);
    const std::size_t n = mesh.TriangleCount();
    // place[t] is a representative's position when only representatives are counted in ascending
    // order. For example, if triangle 1 copies triangle 0 and triangle 2 is its own face, place[0]
    // = 0 and place[2] = 1; the lookups below index the faces-once result this way.
    std::vector<std::uint32_t> place(n, 0);
    std::vector<std::uint8_t> turned(n, 0);
    for (std::uint32_t t = 0, kept = 0; t < n; ++t) {
        if (faces.faceOf[t] == t) place[t] = kept++;
    }
    // turned is indexed by position in the faces-once mesh, flagging the triangles its orientation
    // reverses.
    for (const std::uint32_t i : once.reversedTriangles) turned[i] = 1;
    // The list is rebuilt over every triangle in ascending order, so it stays ascending as the
    // report requires.
    sheets.reversedTriangles.clear();
    for (std::uint32_t t = 0; t < n; ++t) {
        const std::uint32_t face = faces.faceOf[t];
        sheets.sheetOfTriangle[t] = once.sheetOfTriangle[place[face]];
        const bool turn = turned[place[face]] != 0;
        // A copy wound like its face, or the face itself, is reversed exactly when the face is. A
        // copy wound the other way is reversed exactly when the face is not. So if the face is
        // turned, an opposite copy (turn true, right side false) is left alone, since it already
        // faces the turned way.
        if (turn == (t == face || SameWinding(mesh, t, face))) sheets.reversedTriangles.push_back(t);
    }
    // These sheet-level results come from the faces-once mesh, so duplicates no longer count as
    // conflicts or extra sheets.
    sheets.windingConflictEdges = once.windingConflictEdges;
    sheets.sheetCount = once.sheetCount;
    sheets.orientable = once.orientable;
    sheets.sheetsWithoutVolume = once.sheetsWithoutVolume;
}

// Edge use, sheets and the triangles to turn over, from the one decision the
// repair turns them by.
void ReadOrientation(const TriangleMesh& mesh, ValidationReport& report, CancelContext* cancel) {
    // Open and over-shared edges are read from the full mesh before any faces-once pass. Copies of
    // a face therefore still show their edges as over-shared.
    SheetOrientation sheets = OrientSheets(mesh, cancel);
    AddEdgePoints(report.openEdgePoints, mesh, sheets.openEdges);
    AddEdgePoints(report.nonManifoldEdgePoints, mesh, sheets.overSharedEdges);
    // This relies on ValidateMesh having set duplicateTriangles before calling here.
    if (report.duplicateTriangles > 0) ReadFacesOnce(mesh, sheets, cancel);
    report.windingConflictEdges = sheets.windingConflictEdges;
    report.componentCount = sheets.sheetCount;
    // sheets is not read after these moves.
    report.componentOfTriangle = std::move(sheets.sheetOfTriangle);
    report.orientable = sheets.orientable;
    report.bodiesWithoutVolume = sheets.sheetsWithoutVolume;
    report.reversedTriangles = std::move(sheets.reversedTriangles);
    // Three corners are appended per reversed triangle, in the triangle's index order.
    for (const std::uint32_t t : report.reversedTriangles) {
        for (std::size_t k = 0; k < 3; ++k)
            report.reversedTrianglePoints.push_back(mesh.vertices[mesh.indices[3 * std::size_t{t} + k]].position);
    }
}

// 1 for an equilateral triangle, towards 0 as it thins; 0 without extent.
double TriangleQuality(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
    // Quality is area times 6.928203 over the sum of squared sides. For an equilateral triangle of
    // side 1: area 0.4330, squares 3, giving 0.4330·6.928203/3 ≈ 1. For a right triangle with legs
    // 1 and 1: area 0.5, squares 4, giving ≈ 0.866.
    const Vec3d ab = ToDouble(b) - ToDouble(a), ac = ToDouble(c) - ToDouble(a), bc = ToDouble(c) - ToDouble(b);
    const double squares = LengthSquared(ab) + LengthSquared(ac) + LengthSquared(bc);
    // Written as !(squares > 0) so that zero, which means all corners coincide, and NaN both
    // return 0 instead of dividing.
    if (!(squares > 0.0)) return 0.0;
    return Length(Cross(ab, ac)) * 0.5 * 6.928203 / squares;
}

// Chunks measure in parallel; their counts add up and their degenerate
// corners join in chunk order, so in triangle order.
void MeasureTriangles(const TriangleMesh& mesh, float sliverThreshold, ValidationReport& report,
                      CancelContext* cancel) {
    // Each chunk fills its own Found, so threads never write to shared counters.
    struct Found {
        std::uint64_t slivers = 0;
        std::uint64_t degenerate = 0;
        std::vector<Vec3f> points;
    };
    const std::size_t triangles = mesh.TriangleCount();
    // The chunk count rounds up, so a last partial chunk gets its slot. The slot index begin /
    // kParallelChunk relies on chunks starting at multiples of kParallelChunk.
    std::vector<Found> chunks((triangles + kParallelChunk - 1) / kParallelChunk);
    ForEachChunk(triangles, kParallelChunk, [&](std::size_t begin, std::size_t end) {
        // Cancellation is checked once per chunk, not per triangle.
        ThrowIfStopped(cancel);
        Found& found = chunks[begin / kParallelChunk];
        for (std::size_t t = begin; t < end; ++t) {
            const Vec3f& a = mesh.vertices[mesh.indices[3 * t]].position;
            const Vec3f& b = mesh.vertices[mesh.indices[3 * t + 1]].position;
            const Vec3f& c = mesh.vertices[mesh.indices[3 * t + 2]].position;
            const double quality = TriangleQuality(a, b, c);
            // A triangle has area only if both the double-precision quality and the mesh's
            // FaceNormal say so; otherwise it is counted as degenerate. Slivers are counted only
            // among triangles with area.
            if (quality > 0.0 && mesh.FaceNormal(t) != Vec3f{}) {
                if (static_cast<double>(sliverThreshold) > quality) ++found.slivers;
            } else {
                ++found.degenerate;
                found.points.insert(found.points.end(), {a, b, c});
            }
        }
    });
    // Merging in vector order keeps the degenerate corners in triangle order, whatever order the
    // threads finished in.
    for (const Found& found : chunks) {
        report.sliverTriangles += found.slivers;
        report.degenerateTriangles += found.degenerate;
        report.degenerateTrianglePoints.insert(report.degenerateTrianglePoints.end(), found.points.begin(),
                                               found.points.end());
    }
}

// Every vertex named by any index is flagged, and the unflagged ones are counted. Indexing used by
// mesh.indices is in range only because ValidateMesh checked IsValidMesh first.
std::uint64_t CountUnreferencedVertices(const TriangleMesh& mesh, CancelContext* cancel) {
    std::vector<std::uint8_t> used(mesh.vertices.size(), 0);
    ForEachStretchAsking(mesh.indices.size(), std::size_t{1} << 18, cancel, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) used[mesh.indices[i]] = 1;
    });
    return static_cast<std::uint64_t>(std::count(used.begin(), used.end(), std::uint8_t{0}));
}

// Problems come first, then cautions, in this fixed order. That order is the order of the report's
// paragraphs, and problems and advice stay paired by position.
void AddFindings(const ValidationOptions& options, ValidationReport& r) {
    if (r.edges.nonManifoldEdges > 0) {
        r.AddProblem(
            FormatCountOf(r.edges.nonManifoldEdges, "edge is", "edges are") + " shared by more than two triangles.",
            "Displacement moves each vertex along one normal, and a branching edge has no single surface "
            "to be normal to. Repair splits them where two solids touch along an edge; what it leaves "
            "needs fixing in the modelling tool.");
    }
    if (!r.orientable) {
        r.AddProblem("The surface cannot be given a consistent inside and outside.",
                     "No arrangement of face windings works everywhere on this mesh, so outward displacement is "
                     "not defined. This needs fixing in the modelling tool.");
    }
    if (r.bodiesWithoutVolume > 0) {
        r.AddProblem(FormatCountOf(r.bodiesWithoutVolume, "body encloses", "bodies enclose") + " no volume.",
                     "A print needs a solid, and these are flat, or two sides lying on each other. Repair cannot "
                     "give them a thickness; that needs the modelling tool.");
    }
    if (r.degenerateTriangles > 0) {
        r.AddCaution(FormatCountOf(r.degenerateTriangles, "triangle encloses", "triangles enclose") + " no area.",
                     "Repair removes them. They contribute nothing and break normal calculation.");
    }
    // A whole sheet can face the wrong way without a single edge in conflict:
    // a cavity wound outwards, or one body of several inside out.
    if (r.windingConflictEdges > 0 || (!r.reversedTriangles.empty() && !r.insideOut)) {
        r.AddCaution(
            FormatCountOf(r.reversedTriangles.size(), "triangle is", "triangles are") + " wound the wrong way round.",
            "Repair reorients them. Left alone, displacement pushes them inwards while their neighbours "
            "move outwards.");
    }
    if (r.insideOut) {
        r.AddCaution("The mesh is inside out: its normals point inwards.",
                     "Repair flips it. Left alone, outward displacement would carve into the model.");
    }
    if (r.edges.openBoundaryEdges > 0) {
        r.AddCaution(
            FormatCountOf(r.edges.openBoundaryEdges, "edge is", "edges are") + " open: the mesh is not a closed solid.",
            "Displacement still works, but the open border moves with the surface and the result may not "
            "be watertight enough to slice. Repair closes small gaps where triangles are missing; holes "
            "in the design are surfaces of their own and are not touched.");
    }
    if (r.duplicateTriangles > 0) {
        r.AddCaution(
            FormatCountOf(r.duplicateTriangles, "triangle repeats", "triangles repeat") + " the same three corners.",
            "Repair removes them. Duplicates make edges look non-manifold and are displaced twice.");
    }
    if (r.sliverTriangles > 0 && !options.displacedResult) {
        r.AddCaution(FormatCountOf(r.sliverTriangles, "triangle is a sliver", "triangles are slivers") + ".",
                     "Their corners share almost the same normal, so displacement barely separates them. "
                     "Remeshing before displacement gives a better result.");
    }
    // At most one of the two crossing cautions fires, chosen by displacedResult; they differ only
    // in wording.
    if (r.selfIntersectingTriangles > 0 && options.displacedResult) {
        r.AddCaution(
            FormatCountOf(r.selfIntersectingTriangles, "triangle passes", "triangles pass") + " through others.",
            "Where the relief folded or met itself. Save STL's \"Fix self-intersections\" resolves them "
            "when the file is written, and its report says if any are left.");
    }
    if (r.selfIntersectingTriangles > 0 && !options.displacedResult) {
        r.AddCaution(FormatCountOf(r.selfIntersectingTriangles, "triangle already passes", "triangles already pass") +
                         " through others.",
                     "The model is printable only if the slicer resolves this. Displacement will not improve it "
                     "and may make it worse.");
    }
    if (r.unreferencedVertices > 0) {
        r.AddCaution(FormatCountOf(r.unreferencedVertices, "vertex belongs", "vertices belong") + " to no triangle.",
                     "Repair drops them. They are harmless but inflate the file.");
    }
    // This is added to advice alone, with no problem, so it leaves the verdict unchanged and sits
    // after the problems' advice.
    if (r.stoppedEarly) {
        r.advice.push_back("The self-intersection search was stopped early on this mesh, so that result is unknown.");
    }
}

}  // namespace

// If the search stops early, only stoppedEarly is set: the counts stay 0 and
// selfIntersectionsSearched stays false, so no crossing caution is raised.
void CheckSelfIntersections(const TriangleMesh& mesh, const ValidationOptions& options, ValidationReport& report,
                            CancelContext* cancel) {
    std::vector<std::uint32_t> hits;
    bool stopped = false;
    FindSelfIntersections(mesh, nullptr, options.selfIntersectionLimit, hits, stopped, cancel);
    if (stopped) {
        report.stoppedEarly = true;
        return;
    }
    // hits holds both triangles of every crossing pair, so one triangle can appear many times.
    // Sorting a copy and removing duplicates gives the list of distinct triangles and their count;
    // the raw pairs are moved out afterwards.
    report.selfIntersectingList = hits;
    SortUnique(report.selfIntersectingList);
    report.selfIntersectingTriangles = report.selfIntersectingList.size();
    report.selfIntersectionHits = std::move(hits);
    report.selfIntersectionsSearched = true;
}

// The order matters: index validity first, then edge and duplicate counts, then the empty check,
// then orientation (which reads duplicateTriangles), measures, volume, the inside-out test, the
// optional crossing search, and last the findings, which read all of them.
ValidationReport ValidateMesh(const TriangleMesh& mesh, const ValidationOptions& options, CancelContext* cancel) {
    ThrowIfStopped(cancel);
    ValidationReport report;
    // Invalid indices end validation before anything looks up vertices through them.
    if (!IsValidMesh(mesh)) {
        report.verdict = ValidationVerdict::Unsuitable;
        report.problems.push_back("The mesh has indices that do not refer to a vertex.");
        return report;
    }
    report.triangleCount = mesh.TriangleCount();
    report.vertexCount = mesh.vertices.size();
    report.edges = EdgeStatistics(mesh, cancel);
    ThrowIfStopped(cancel);
    report.duplicateTriangles = CountDuplicateTriangles(mesh, cancel);
    ThrowIfStopped(cancel);
    // An empty mesh returns Unsuitable, keeping the edge and duplicate counts taken so far.
    if (report.triangleCount == 0) {
        report.verdict = ValidationVerdict::Unsuitable;
        report.problems.push_back("The mesh contains no triangles.");
        return report;
    }
    report.unreferencedVertices = CountUnreferencedVertices(mesh, cancel);
    ReadOrientation(mesh, report, cancel);
    MeasureTriangles(mesh, options.sliverThreshold, report, cancel);
    ThrowIfStopped(cancel);
    report.closed = report.edges.openBoundaryEdges == 0 && report.edges.nonManifoldEdges == 0;
    // About the box's centre, as the Information pane measures it, so that
    // an open part's figure is the one the pane shows and does not change
    // when the part only moves; a face written twice encloses its volume once.
    report.signedVolume =
        static_cast<float>(report.duplicateTriangles > 0 ? VolumeOfFacesOnce(mesh) : MeshVolume(mesh));
    // Inside out requires a closed, orientable surface with no winding conflict whose volume is
    // negative. An open or conflicting mesh is never called inside out, whatever its volume.
    report.insideOut =
        report.closed && report.orientable && report.windingConflictEdges == 0 && report.signedVolume < 0.0f;
    if (options.checkSelfIntersections) CheckSelfIntersections(mesh, options, report, cancel);
    AddFindings(options, report);
    return report;
}

}  // namespace ridgeforge::mesh
