// The basic repair pass: weld (identical corners, then within the tolerance
// where edges are still open or over-shared), drop degenerate and duplicate
// triangles, turn triangles so that the winding agrees and faces outwards, or
// inwards round a cavity (the same sheet orientation the validation counts
// wrongly wound triangles by), drop unused vertices.
#include <algorithm>
#include <utility>

#include "text/Format.h"
#include "mesh/MeshHygiene.h"
#include "mesh/Weld.h"
#include "relief/repair/Repair.h"
#include "relief/validation/SheetOrientation.h"

namespace ridgeforge::mesh {

namespace {

// The share of the part's thinnest side that a weld may reach.
constexpr float kThinnestSideShare = 0.1f;

std::uint64_t Reorient(TriangleMesh& mesh) {
    if (mesh.indices.empty() || !IsValidMesh(mesh)) return 0;
    const SheetOrientation sheets = OrientSheets(mesh);
    if (!sheets.orientable) return 0;
    for (const std::uint32_t t : sheets.reversedTriangles) {
        std::swap(mesh.indices[3 * std::size_t{t} + 1], mesh.indices[3 * std::size_t{t} + 2]);
    }
    if (!sheets.reversedTriangles.empty()) mesh.RecomputeNormals();
    return sheets.reversedTriangles.size();
}

// The automatic weld joins identical corners first, as the import does, and
// reaches further only where that leaves edges open or over-shared. Far out
// that reach spans what rounding splits in the largest coordinate, finer
// rows along the others included: there only rounded copies are joined,
// unless the caller asks for the whole reach.
std::uint64_t Weld(TriangleMesh& mesh, const RepairBasicsOptions& options, float& used) {
    const float tolerance = options.weldTolerance;
    if (tolerance >= 0.0f) {
        used = tolerance;
        return tolerance > 0.0f ? WeldVerticesWithinTolerance(mesh, tolerance) : WeldExactVertices(mesh);
    }
    used = RepairWeldTolerance(mesh);
    std::uint64_t merged = WeldExactVertices(mesh);
    if (!(used > 0.0f)) return merged;
    const EdgeCounts edges = EdgeStatistics(mesh);
    if (edges.openBoundaryEdges == 0 && edges.nonManifoldEdges == 0) return merged;
    return merged +
           (options.weldOnlyRoundedCopies ? WeldRoundedCopies(mesh, used) : WeldVerticesWithinTolerance(mesh, used));
}

}  // namespace

float RepairWeldTolerance(const TriangleMesh& mesh) {
    const float automatic = AutomaticWeldTolerance(mesh);
    if (mesh.vertices.empty()) return automatic;
    Vec3f low = mesh.vertices.front().position, high = low;
    for (const Vertex& v : mesh.vertices) {
        low = Min(low, v.position);
        high = Max(high, v.position);
    }
    const Vec3f size = high - low;
    const float thinnest = std::min({size.x, size.y, size.z});
    // A part flat along an axis (a lone sheet) has no thickness to keep.
    const float boxed = thinnest > 0.0f ? std::min(automatic, kThinnestSideShare * thinnest) : automatic;
    // A part thin along no axis (a plate at an angle, a tray's walls, a
    // pair of open sheets) keeps its thickness through the gaps along its normals.
    return NormalGapWeldLimit(mesh, boxed);
}

RepairBasicsReport RepairBasics(TriangleMesh& mesh, const RepairBasicsOptions& options) {
    RepairBasicsReport report;
    if (!IsValidMesh(mesh)) return report;
    if (options.weld) report.verticesMerged = Weld(mesh, options, report.weldToleranceUsed);
    if (options.removeDegenerate) report.degenerateRemoved = RemoveDegenerateTriangles(mesh, false);
    if (options.removeDuplicates) report.duplicatesRemoved = RemoveDuplicateTriangles(mesh);
    if (options.reorient) report.trianglesReoriented = Reorient(mesh);
    if (options.removeUnused) report.unusedVerticesRemoved = RemoveUnusedVertices(mesh);
    report.changed = report.verticesMerged > 0 || report.degenerateRemoved > 0 || report.duplicatesRemoved > 0 ||
                     report.trianglesReoriented > 0 || report.unusedVerticesRemoved > 0;
    if (report.changed) {
        mesh.RecomputeBounds();
        if (options.recomputeNormals) mesh.RecomputeNormals();
    }
    return report;
}

std::string FormatBasicRepairReport(const RepairBasicsReport& report) {
    if (!report.changed) return "Repair: nothing needed changing.\n";
    std::string text = "Repair:\n";
    const std::pair<const char*, std::uint64_t> lines[] = {
        {"  Vertices merged: ", report.verticesMerged},
        {"  Degenerate triangles removed: ", report.degenerateRemoved},
        {"  Duplicate triangles removed: ", report.duplicatesRemoved},
        {"  Triangles reoriented: ", report.trianglesReoriented},
        {"  Unused vertices removed: ", report.unusedVerticesRemoved},
    };
    for (const auto& [label, count] : lines) {
        if (count > 0) text += label + FormatCount(count) + "\n";
    }
    return text;
}

}  // namespace ridgeforge::mesh
