// The repair command's work: tidy, then up to three rounds of weld-and-fill,
// export fixes and read-back. The whole part is kept until the end so that a
// repair that finds nothing to do, or one whose closed result encloses much
// less than the part or is inside out where the part was not, gives the part
// back bit for bit.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "mesh/Weld.h"
#include "text/Format.h"
#include "relief/repair/ExportCleanup.h"
#include "relief/repair/ExportFixes.h"
#include "relief/repair/NonManifoldEdges.h"
#include "relief/repair/Repair.h"
#include "relief/validation/SheetOrientation.h"

namespace ridgeforge::mesh {

namespace {

constexpr int kMaximumRounds = 3;

void Say(const std::function<void(const char*)>& stage, const char* text) {
    if (stage) stage(text);
}

bool Tidy(TriangleMesh& mesh, const std::function<void(const char*)>& stage, RepairReport& report,
          std::string& detail) {
    Say(stage, "Tidying the part");
    report.doubleSkinnedPairsRemoved = RemoveDoubleSkinnedPairs(mesh);
    if (report.doubleSkinnedPairsRemoved > 0) {
        detail += "  Double-skinned triangle pairs removed: " + std::to_string(report.doubleSkinnedPairsRemoved) + "\n";
    }
    const RepairBasicsReport basics = RepairBasics(mesh, RepairBasicsOptions{});
    if (basics.changed) {
        const std::string text = FormatBasicRepairReport(basics);
        detail += text.substr(text.find('\n') + 1);
    }
    return report.doubleSkinnedPairsRemoved > 0 || basics.changed;
}

// A closed result must keep at least this share of what the part encloses.
constexpr double kKeptVolumeShare = 0.5;

// The signed volume about a point: about the middle of an open
// part it does not grow with the part's distance from the origin.
double SignedVolumeAbout(const TriangleMesh& mesh, const Vec3d& origin) {
    double sum = 0.0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const Vec3d a = ToDouble(mesh.vertices[mesh.indices[3 * t]].position) - origin;
        const Vec3d b = ToDouble(mesh.vertices[mesh.indices[3 * t + 1]].position) - origin;
        const Vec3d c = ToDouble(mesh.vertices[mesh.indices[3 * t + 2]].position) - origin;
        sum += Dot(a, Cross(b, c));
    }
    return sum / 6.0;
}

// What the part as found stands for: the volume its closed and nearly closed
// sheets enclose once turned right, or, for a part of sheets that do not
// join (an unwelded soup of triangles), the volume they bound as stored.
struct PartVolume {
    double enclosed = 0.0;
    bool insideOut = false;
};

PartVolume MeasurePart(const TriangleMesh& mesh, const EdgeCounts& edges) {
    const SheetOrientation sheets = OrientSheets(mesh);
    const Vec3d middle = (ToDouble(mesh.boundsMin) + ToDouble(mesh.boundsMax)) * 0.5;
    const double stored = SignedVolumeAbout(mesh, middle);
    PartVolume part;
    part.enclosed = std::max(sheets.enclosedVolume, stored);
    part.insideOut = edges.openBoundaryEdges == 0 && edges.nonManifoldEdges == 0 && sheets.orientable &&
                     sheets.windingConflictEdges == 0 && stored < 0.0;
    return part;
}

bool CleanupSaysAnything(const ExportCleanupReport& c) {
    return c.verticesMerged > 0 || c.collapsedTrianglesDropped > 0 || c.fillTriangles > 0 || c.collapsesRefused > 0 ||
           c.zeroAreaTrianglesLeft > 0 || c.holesLeftOpen > 0 || c.sheetsLeftOpen > 0;
}

}  // namespace

RepairReport RepairMesh(TriangleMesh& mesh, const std::function<void(const char*)>& stage) {
    RepairReport report;
    if (mesh.indices.size() < 3 || !IsValidMesh(mesh)) return report;
    if (!mesh.boundsValid) mesh.RecomputeBounds();
    EdgeCounts edges = EdgeStatistics(mesh);
    report.trianglesBefore = report.trianglesAfter = mesh.TriangleCount();
    report.openBefore = report.openAfter = edges.openBoundaryEdges;
    report.nonManifoldBefore = report.nonManifoldAfter = edges.nonManifoldEdges;
    report.bodiesBefore = report.bodiesAfter = CountBodies(mesh);
    const TriangleMesh original = mesh;
    const PartVolume part = MeasurePart(mesh, edges);
    report.volumeBefore = part.enclosed;

    std::string detail;
    bool changed = Tidy(mesh, stage, report, detail);
    for (int round = 1; round <= kMaximumRounds; ++round) {
        mesh.RecomputeBounds();
        Say(stage, "Welding and filling small holes");
        const float tolerance = mesh.boundsValid ? AutomaticWeldTolerance(mesh) : 0.0f;
        const ExportCleanupReport cleanup =
            CleanupForExport(mesh, tolerance, ExportCleanupOptions{true, true, 5.0f, 0.5f});
        mesh.RecomputeBounds();
        const ExportFixReport fixes =
            FixMeshForExport(mesh, ExportFixOptions{true, false, false, true, 40, 1.0f}, stage, report.bodiesBefore);
        report.holesFilled += cleanup.holesFilled;
        report.holesLeftOpen = cleanup.holesLeftOpen;
        report.largestOpenHoleMillimetres = cleanup.largestOpenHoleMillimetres;
        report.doubleSkinnedPairsRemoved += fixes.doubleSkinnedPairsRemoved;
        report.verticesSplit += fixes.verticesSplit;
        report.bodiesRemoved += fixes.bodiesRemoved;
        if (CleanupSaysAnything(cleanup)) detail += "  " + FormatExportCleanupReport(cleanup) + "\n";
        if (fixes.nonManifoldFound > 0 || fixes.bodiesRemoved > 0) detail += FormatExportFixReport(fixes);

        const bool roundChanged = cleanup.verticesMerged > 0 || cleanup.collapsedTrianglesDropped > 0 ||
                                  cleanup.fillTriangles > 0 || fixes.doubleSkinnedPairsRemoved > 0 ||
                                  fixes.verticesSplit > 0 || fixes.bodiesRemoved > 0;
        if (!roundChanged) {
            if (changed) break;
            mesh = original;
            report.loneTriangles = OrientSheets(mesh).loneTriangles;
            return report;
        }
        report.rounds = static_cast<std::uint32_t>(round);
        changed = true;
        Say(stage, "Reading the part back as a slicer will");
        const SlicerReadBackReport readBack = CheckSlicerReadBack(mesh);
        std::ostringstream line;
        line << "  read back as a slicer reads it: " << readBack.overSharedEdges << " over-shared edges, "
             << readBack.openEdges << " open, " << readBack.facetsWithNoArea << " facets with no area\n";
        detail += line.str();
        if (readBack.overSharedEdges == 0 && readBack.openEdges == 0 && readBack.facetsWithNoArea == 0) break;
    }

    // Welding every corner into one (a stray vertex far away makes the
    // tolerance that large) or removing every body leaves nothing to print.
    if (mesh.indices.empty()) {
        mesh = original;
        report.refusedAsEmpty = true;
        return report;
    }
    edges = EdgeStatistics(mesh);
    if (edges.openBoundaryEdges == 0 && edges.nonManifoldEdges == 0) {
        // Closed, the result's volume no longer depends on where the origin is.
        const double enclosed = SignedVolumeAbout(mesh, Vec3d{});
        // Inside out only when the volume turned round is a real one; a
        // result that encloses about nothing has lost the part, whatever sign
        // its rounding leaves. A part already inside out keeps its size turned.
        report.refusedInsideOut = enclosed < 0.0 && !part.insideOut && -enclosed >= kKeptVolumeShare * part.enclosed;
        const double kept = part.insideOut ? std::abs(enclosed) : enclosed;
        report.refusedLosingVolume = !report.refusedInsideOut && kept < kKeptVolumeShare * part.enclosed;
        if (report.refusedInsideOut || report.refusedLosingVolume) {
            mesh = original;
            report.volumeAfter = enclosed;
            report.loneTriangles = OrientSheets(mesh).loneTriangles;
            return report;
        }
    }
    mesh.RecomputeBounds();
    mesh.RecomputeNormals();
    report.changed = true;
    report.trianglesAfter = mesh.TriangleCount();
    report.openAfter = edges.openBoundaryEdges;
    report.nonManifoldAfter = edges.nonManifoldEdges;
    report.bodiesAfter = CountBodies(mesh);
    if (report.openAfter == 0) {
        report.holesLeftOpen = 0;
        report.largestOpenHoleMillimetres = 0.0f;
    } else {
        report.loneTriangles = OrientSheets(mesh).loneTriangles;
    }
    report.detail = std::move(detail);
    return report;
}

namespace {

// Whole cubic millimetres, grouped by three.
std::string VolumeText(double volume) {
    const double whole = std::round(volume);
    const std::string digits = FormatCount(static_cast<std::uint64_t>(std::abs(whole)));
    return whole < 0.0 ? "-" + digits : digits;
}

}  // namespace

std::string FormatLoneTriangles(const RepairReport& r) {
    if (r.loneTriangles == 0) return {};
    if (r.loneTriangles == 1) {
        return "1 triangle shares no edge with any other: its corners are too far from the others to weld, and "
               "closing it would only lay it on its own reverse.";
    }
    return FormatCount(r.loneTriangles) +
           " triangles share no edge with any other: their corners are too far apart to weld, and closing one "
           "would only lay it on its own reverse.";
}

std::string FormatRepairSummary(const RepairReport& r) {
    std::ostringstream out;
    if (r.refusedAsEmpty) {
        out << "Repair: refused; it would have removed all " << r.trianglesBefore
            << " triangles, so the part is as it was.\n";
        return out.str();
    }
    if (r.refusedInsideOut || r.refusedLosingVolume) {
        out << "Repair: refused; the result would have "
            << (r.refusedInsideOut ? "been inside out, enclosing " : "enclosed only ") << VolumeText(r.volumeAfter)
            << " cubic mm where the part encloses " << VolumeText(r.volumeBefore)
            << ", so the part is as it was; it still has " << r.openAfter << " open edges and " << r.nonManifoldAfter
            << " non-manifold edges." << (r.loneTriangles == 0 ? "" : " ") << FormatLoneTriangles(r) << "\n";
        return out.str();
    }
    if (!r.changed) {
        // A part the repair could not mend is not one that needed nothing.
        if (r.openAfter == 0 && r.nonManifoldAfter == 0) return "Repair: nothing needed changing.\n";
        out << "Repair: nothing was changed; the part still has " << r.openAfter << " open edges and "
            << r.nonManifoldAfter << " non-manifold edges." << (r.loneTriangles == 0 ? "" : " ")
            << FormatLoneTriangles(r) << "\n";
        return out.str();
    }
    out << "Repair:\n"
        << r.detail << "  triangles " << r.trianglesBefore << " to " << r.trianglesAfter << "; open edges "
        << r.openBefore << " to " << r.openAfter << "; non-manifold edges " << r.nonManifoldBefore << " to "
        << r.nonManifoldAfter << "; bodies " << r.bodiesBefore << " to " << r.bodiesAfter << "\n";
    return out.str();
}

}  // namespace ridgeforge::mesh
