// The repair command's work: tidy, then up to three rounds of weld-and-fill,
// export fixes and read-back. The whole part is kept until the end so that a
// repair that finds nothing to do, or one whose result encloses much less
// than the part, keeps much less of its surface, or is inside out where the
// part was not, gives the part back bit for bit. Volumes are measured about
// the part's middle, so that a part far from the origin is judged as it is
// near it.
#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "mesh/Weld.h"
#include "text/Format.h"
#include "relief/repair/ExportCleanup.h"
#include "relief/repair/ExportFixes.h"
#include "relief/repair/NonManifoldEdges.h"
#include "relief/repair/Repair.h"
#include "relief/validation/SheetOrientation.h"
#include "relief/validation/RepeatedFaces.h"

namespace ridgeforge::mesh {

namespace {

constexpr int kMaximumRounds = 3;

void Say(const std::function<void(const char*)>& stage, const char* text) {
    if (stage) stage(text);
}

void TellDoubleSkins(const DoubleSkinReport& skins, std::string& detail) {
    if (skins.pairsRemoved > 0) {
        detail += "  Double-skinned triangle pairs removed: " + std::to_string(skins.pairsRemoved) + "\n";
    }
    if (skins.facesKeptOnce > 0) {
        detail += "  Faces written in both windings kept once, wound as their neighbours close them: " +
                  std::to_string(skins.facesKeptOnce) + "\n";
    }
    if (skins.copiesRemoved > 0) {
        detail += "  Further copies of those faces removed: " + std::to_string(skins.copiesRemoved) + "\n";
    }
}

// `weldTolerance` is the basic pass's automatic tolerance when that pass
// left the mesh as it measured it, else negative. False with the mesh
// untouched when faces written in both windings cannot be settled.
bool Tidy(TriangleMesh& mesh, const std::function<void(const char*)>& stage, RepairReport& report, std::string& detail,
          float& weldTolerance, bool& changed, bool removeDegenerate, bool roundedCopiesOnly) {
    Say(stage, "Tidying the part");
    const DoubleSkinReport skins = RemoveDoubleSkinnedPairs(mesh);
    if (skins.facesUndecided > 0) {
        report.refusedDoubleSkinned = skins.facesUndecided;
        return false;
    }
    report.doubleSkinnedPairsRemoved = skins.pairsRemoved;
    report.doubleSkinnedFacesKept = skins.facesKeptOnce;
    report.doubleSkinnedCopiesRemoved = skins.copiesRemoved;
    TellDoubleSkins(skins, detail);
    RepairBasicsOptions options;
    options.removeDegenerate = removeDegenerate;
    options.weldOnlyRoundedCopies = roundedCopiesOnly;
    const RepairBasicsReport basics = RepairBasics(mesh, options);
    weldTolerance = basics.changed ? -1.0f : basics.weldToleranceUsed;
    if (basics.changed) {
        const std::string text = FormatBasicRepairReport(basics);
        detail += text.substr(text.find('\n') + 1);
    }
    changed = skins.TrianglesRemoved() > 0 || basics.changed;
    return true;
}

// A result must keep at least this share of what the part encloses, and
// this share of its surface.
constexpr double kKeptVolumeShare = 0.5;
constexpr double kKeptAreaShare = 0.9;

Vec3d Middle(const TriangleMesh& mesh) { return (ToDouble(mesh.boundsMin) + ToDouble(mesh.boundsMax)) * 0.5; }

Vec3d Corner(const TriangleMesh& mesh, std::size_t slot, const Vec3d& origin) {
    return ToDouble(mesh.vertices[mesh.indices[slot]].position) - origin;
}

// Six times the signed volume of triangle t about a point.
double Volume6(const TriangleMesh& mesh, std::size_t t, const Vec3d& origin) {
    return Dot(Corner(mesh, 3 * t, origin), Cross(Corner(mesh, 3 * t + 1, origin), Corner(mesh, 3 * t + 2, origin)));
}

// The signed volume about a point: about the middle of an open
// part it does not grow with the part's distance from the origin.
double SignedVolumeAbout(const TriangleMesh& mesh, const Vec3d& origin) {
    double sum = 0.0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) sum += Volume6(mesh, t, origin);
    return sum / 6.0;
}

// The area of the surface, each face counted once: triangles on the same
// corners (by position) wound the same way are one face, and as many wound
// one way as the other lie on their own reverse and bound nothing, as the
// tidying's removal of duplicates and double-skinned pairs takes them.
double SurfaceArea(const TriangleMesh& mesh) {
    const detail::WeldNumbering same =
        detail::NumberPositions(mesh.vertices.size(), [&mesh](std::size_t v) { return mesh.vertices[v].position; });
    struct Face {
        std::array<std::uint32_t, 3> corners;
        bool even;
        std::uint32_t triangle;
    };
    std::vector<Face> faces(mesh.TriangleCount());
    for (std::size_t t = 0; t < faces.size(); ++t) {
        std::array<std::uint32_t, 3> c{same.NumberOf(mesh.indices[3 * t]), same.NumberOf(mesh.indices[3 * t + 1]),
                                       same.NumberOf(mesh.indices[3 * t + 2])};
        // Turned so that the least corner leads; the other two then say the winding.
        while (c[0] > c[1] || c[0] > c[2]) std::rotate(c.begin(), c.begin() + 1, c.end());
        const bool even = c[1] < c[2];
        if (!even) std::swap(c[1], c[2]);
        faces[t] = {c, even, static_cast<std::uint32_t>(t)};
    }
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.corners < b.corners; });
    double area = 0.0;
    for (std::size_t i = 0; i < faces.size();) {
        std::size_t j = i;
        std::ptrdiff_t balance = 0;
        for (; j < faces.size() && faces[j].corners == faces[i].corners; ++j) balance += faces[j].even ? 1 : -1;
        if (balance != 0) {
            const std::size_t t = faces[i].triangle;
            const Vec3d a = Corner(mesh, 3 * t, Vec3d{});
            area += 0.5 * Length(Cross(Corner(mesh, 3 * t + 1, Vec3d{}) - a, Corner(mesh, 3 * t + 2, Vec3d{}) - a));
        }
        i = j;
    }
    return area;
}

// What a part stands for: the volume its closed and nearly closed sheets
// enclose once turned right (a cavity's taken away), and what its other
// sheets (an unwelded soup of triangles, an open cup) bound as stored about
// the part's middle, where that is more than nothing; and its surface.
struct PartMeasure {
    double enclosed = 0.0;
    double area = 0.0;
    bool insideOut = false;
};

PartMeasure MeasurePart(const TriangleMesh& given, const EdgeCounts& edges) {
    // A body written twice over itself stands for one body, as the tidying
    // leaves it: each face is measured once.
    const RepeatedFaces faces = FindRepeatedFaces(given);
    const TriangleMesh once = faces.anyRepeated ? FacesOnly(given, faces) : TriangleMesh{};
    const TriangleMesh& mesh = faces.anyRepeated ? once : given;
    const SheetOrientation sheets = OrientSheets(mesh);
    const Vec3d middle = Middle(mesh);
    double stored = 0.0, rest = 0.0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const double v = Volume6(mesh, t, middle) / 6.0;
        stored += v;
        if (!sheets.enclosingSheets[sheets.sheetOfTriangle[t]]) rest += v;
    }
    PartMeasure part;
    part.enclosed = sheets.enclosedVolume + std::max(0.0, rest);
    part.area = SurfaceArea(given);
    part.insideOut = edges.openBoundaryEdges == 0 && edges.nonManifoldEdges == 0 && sheets.orientable &&
                     sheets.windingConflictEdges == 0 && stored < 0.0;
    return part;
}

// Whether the result keeps what the part stood for; when it does not, the
// report says why. Closed, the result's volume is what it holds as stored,
// inside out or not; open, what its sheets enclose as the part's were measured.
bool KeepsThePart(const TriangleMesh& result, const PartMeasure& part, const EdgeCounts& edges, RepairReport& report) {
    const PartMeasure kept = MeasurePart(result, edges);
    report.areaAfter = kept.area;
    if (edges.openBoundaryEdges == 0 && edges.nonManifoldEdges == 0) {
        const double enclosed = SignedVolumeAbout(result, Middle(result));
        report.volumeAfter = enclosed;
        // Inside out only when the volume turned round is a real one; a
        // result that encloses about nothing has lost the part, whatever sign
        // its rounding leaves. A part already inside out keeps its size turned.
        report.refusedInsideOut = enclosed < 0.0 && !part.insideOut && -enclosed >= kKeptVolumeShare * part.enclosed;
        const double held = part.insideOut ? std::abs(enclosed) : enclosed;
        report.refusedLosingVolume = !report.refusedInsideOut && held < kKeptVolumeShare * part.enclosed;
    } else {
        report.volumeAfter = kept.enclosed;
        report.refusedLosingVolume = kept.enclosed < kKeptVolumeShare * part.enclosed;
    }
    report.refusedLosingArea = kept.area < kKeptAreaShare * part.area;
    return !report.refusedInsideOut && !report.refusedLosingVolume && !report.refusedLosingArea;
}

bool CleanupSaysAnything(const ExportCleanupReport& c) {
    return c.verticesMerged > 0 || c.collapsedTrianglesDropped > 0 || c.fillTriangles > 0 || c.collapsesRefused > 0 ||
           c.zeroAreaTrianglesLeft > 0 || c.holesLeftOpen > 0 || c.sheetsLeftOpen > 0;
}

// With `roundedCopiesOnly`, a part far from the origin has only the copies
// of a corner that rounding wrote apart joined, by the weld and by the
// collapse of short edges alike; without, whatever lies within reach.
RepairReport RepairOnce(TriangleMesh& mesh, const std::function<void(const char*)>& stage, bool removeDegenerate,
                        bool roundedCopiesOnly) {
    RepairReport report;
    if (mesh.indices.size() < 3 || !IsValidMesh(mesh)) return report;
    if (!mesh.boundsValid) mesh.RecomputeBounds();
    EdgeCounts edges = EdgeStatistics(mesh);
    report.trianglesBefore = report.trianglesAfter = mesh.TriangleCount();
    report.openBefore = report.openAfter = edges.openBoundaryEdges;
    report.nonManifoldBefore = report.nonManifoldAfter = edges.nonManifoldEdges;
    report.bodiesBefore = report.bodiesAfter = CountBodies(mesh);
    const TriangleMesh original = mesh;
    const PartMeasure part = MeasurePart(mesh, edges);
    report.volumeBefore = part.enclosed;
    report.areaBefore = part.area;

    std::string detail;
    // The tolerance measures the mesh with a weld of its own far out, which
    // an unchanged mesh need not pay for twice.
    float measured = -1.0f;
    bool changed = false;
    if (!Tidy(mesh, stage, report, detail, measured, changed, removeDegenerate, roundedCopiesOnly)) {
        mesh = original;
        return report;
    }
    for (int round = 1; round <= kMaximumRounds; ++round) {
        mesh.RecomputeBounds();
        Say(stage, "Welding and filling small holes");
        const float tolerance = !mesh.boundsValid ? 0.0f : measured >= 0.0f ? measured : RepairWeldTolerance(mesh);
        measured = -1.0f;
        // Far out the tolerance spans what rounding splits in the largest
        // coordinate; rows finer than that along another axis are the part's.
        const ExportCleanupReport cleanup =
            CleanupForExport(mesh, tolerance, ExportCleanupOptions{true, true, 5.0f, 0.5f, roundedCopiesOnly});
        mesh.RecomputeBounds();
        const ExportFixReport fixes =
            FixMeshForExport(mesh, ExportFixOptions{true, false, false, true, 40, 1.0f}, stage, report.bodiesBefore);
        report.holesFilled += cleanup.holesFilled;
        report.holesLeftOpen = cleanup.holesLeftOpen;
        report.largestOpenHoleMillimetres = cleanup.largestOpenHoleMillimetres;
        report.doubleSkinnedPairsRemoved += fixes.doubleSkinnedPairsRemoved;
        report.doubleSkinnedFacesKept += fixes.doubleSkinnedFacesKept;
        report.doubleSkinnedCopiesRemoved += fixes.doubleSkinnedCopiesRemoved;
        report.verticesSplit += fixes.verticesSplit;
        report.bodiesRemoved += fixes.bodiesRemoved;
        if (CleanupSaysAnything(cleanup)) detail += "  " + FormatExportCleanupReport(cleanup) + "\n";
        if (fixes.nonManifoldFound > 0 || fixes.bodiesRemoved > 0) detail += FormatExportFixReport(fixes);

        const bool roundChanged = cleanup.verticesMerged > 0 || cleanup.collapsedTrianglesDropped > 0 ||
                                  cleanup.fillTriangles > 0 || fixes.doubleSkinnedPairsRemoved > 0 ||
                                  fixes.doubleSkinnedFacesKept > 0 || fixes.doubleSkinnedCopiesRemoved > 0 ||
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
        line << "  read back as a slicer reads it: "
             << FormatCountOf(readBack.overSharedEdges, "over-shared edge", "over-shared edges") << ", "
             << FormatCount(readBack.openEdges) << " open, "
             << FormatCountOf(readBack.facetsWithNoArea, "facet", "facets") << " with no area\n";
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
    mesh.RecomputeBounds();
    edges = EdgeStatistics(mesh);
    if (!KeepsThePart(mesh, part, edges, report)) {
        mesh = original;
        report.loneTriangles = OrientSheets(mesh).loneTriangles;
        return report;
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

// A triangle of no area whose corners lie on one line fills a crack between
// its neighbours; taken out before the weld, it leaves that crack open where
// the weld's link condition will not close it. Rounded far from the origin,
// a fine fan holds such triangles: a closed cone came out with a base open
// along 8 edges that a weld alone collapses shut. So where taking them out
// first opened a closed part, the repair is tried again leaving them to the
// weld, and that result is kept where it is closed.
RepairReport RepairKeepingClosed(TriangleMesh& mesh, const std::function<void(const char*)>& stage,
                                 bool roundedCopiesOnly) {
    const TriangleMesh part = mesh;
    RepairReport report = RepairOnce(mesh, stage, true, roundedCopiesOnly);
    if (!report.changed || report.openBefore > 0 || report.nonManifoldBefore > 0 || report.openAfter == 0) {
        return report;
    }
    TriangleMesh again = part;
    RepairReport weldOnly = RepairOnce(again, stage, false, roundedCopiesOnly);
    if (!weldOnly.changed || weldOnly.openAfter > 0 || weldOnly.nonManifoldAfter > 0) return report;
    mesh = std::move(again);
    return weldOnly;
}

bool OpenedAClosedPart(const RepairReport& r) {
    return r.changed && r.openBefore == 0 && r.nonManifoldBefore == 0 && (r.openAfter > 0 || r.nonManifoldAfter > 0);
}

// The share of what a closed part encloses that a repair reaching past
// rounded copies may change.
constexpr double kWideWeldVolumeShare = 1e-3;

}  // namespace

// Far out, a part moved there loses the detail finer than the spacing of its
// largest coordinate: triangles fold flat, and corners that were apart only
// in that coordinate become near neighbours in the others. Joining only
// rounded copies then can leave such a part open where it came in closed;
// the whole reach closes it, and is taken where it leaves the part closed
// and what it encloses as it was.
RepairReport RepairMesh(TriangleMesh& mesh, const std::function<void(const char*)>& stage) {
    const TriangleMesh part = mesh;
    RepairReport report = RepairKeepingClosed(mesh, stage, true);
    if (!OpenedAClosedPart(report) || !(AutomaticWeldTolerance(part) > kWithinReachWeldMillimetres)) return report;
    TriangleMesh again = part;
    RepairReport wide = RepairKeepingClosed(again, stage, false);
    if (!wide.changed || wide.openAfter > 0 || wide.nonManifoldAfter > 0 ||
        !(std::abs(wide.volumeAfter - wide.volumeBefore) <= kWideWeldVolumeShare * std::abs(wide.volumeBefore))) {
        return report;
    }
    mesh = std::move(again);
    return wide;
}

namespace {

std::string VolumeText(double volume) { return FormatWholeMillimetres(volume); }

}  // namespace

std::string FormatRefusedLoss(const RepairReport& r) {
    std::string text;
    if (r.refusedInsideOut || r.refusedLosingVolume) {
        text = (r.refusedInsideOut ? "been inside out, enclosing " : "enclosed only ") + VolumeText(r.volumeAfter) +
               " cubic mm where the part encloses " + VolumeText(r.volumeBefore);
    }
    if (r.refusedLosingArea) {
        text += (text.empty() ? "" : " and ") + std::string("kept only ") + VolumeText(r.areaAfter) +
                " of the part's " + VolumeText(r.areaBefore) + " square mm of surface";
    }
    return text;
}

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
        out << "Repair: refused; it would have removed "
            << (r.trianglesBefore == 1 ? "its one triangle"
                                       : "all " + FormatCountOf(r.trianglesBefore, "triangle", "triangles"))
            << ", so the part is as it was.\n";
        return out.str();
    }
    if (r.refusedDoubleSkinned > 0) {
        out << "Repair: refused; "
            << FormatCountOf(r.refusedDoubleSkinned, "face is", "faces are")
            << " written in both windings where the neighbours ask both for keeping one and for dropping both "
               "(a face of a body written again turned, or a wall between two bodies), so the part is as it was; "
               "it still has "
            << FormatCountOf(r.openAfter, "open edge", "open edges") << " and "
            << FormatCountOf(r.nonManifoldAfter, "non-manifold edge", "non-manifold edges") << ".\n";
        return out.str();
    }
    if (r.refusedInsideOut || r.refusedLosingVolume || r.refusedLosingArea) {
        out << "Repair: refused; the result would have " << FormatRefusedLoss(r)
            << ", so the part is as it was; it still has " << FormatCountOf(r.openAfter, "open edge", "open edges")
            << " and " << FormatCountOf(r.nonManifoldAfter, "non-manifold edge", "non-manifold edges") << ".";
        if (r.bodiesRemoved > 0) {
            out << " It would have removed " << FormatCountOf(r.bodiesRemoved, "body", "bodies")
                << " as too small to print.";
        }
        out << (r.loneTriangles == 0 ? "" : " ") << FormatLoneTriangles(r) << "\n";
        return out.str();
    }
    if (!r.changed) {
        // A part the repair could not mend is not one that needed nothing.
        if (r.openAfter == 0 && r.nonManifoldAfter == 0) return "Repair: nothing needed changing.\n";
        out << "Repair: nothing was changed; the part still has "
            << FormatCountOf(r.openAfter, "open edge", "open edges") << " and "
            << FormatCountOf(r.nonManifoldAfter, "non-manifold edge", "non-manifold edges") << "."
            << (r.loneTriangles == 0 ? "" : " ") << FormatLoneTriangles(r) << "\n";
        return out.str();
    }
    out << "Repair:\n"
        << r.detail << "  triangles " << r.trianglesBefore << " to " << r.trianglesAfter << "; open edges "
        << r.openBefore << " to " << r.openAfter << "; non-manifold edges " << r.nonManifoldBefore << " to "
        << r.nonManifoldAfter << "; bodies " << r.bodiesBefore << " to " << r.bodiesAfter << "\n";
    return out.str();
}

}  // namespace ridgeforge::mesh
