// The export fixes' report text and their options in project files.
#include <algorithm>
#include <iomanip>
#include <sstream>

#include "relief/repair/ExportFixes.h"
#include "text/Format.h"

namespace ridgeforge::mesh {

namespace {

void NonManifoldLine(std::ostringstream& out, const ExportFixReport& r) {
    if (r.nonManifoldFound == 0) {
        out << "  non-manifold edges: none\n";
        return;
    }
    out << "  non-manifold edges: " << r.nonManifoldFound;
    // Bodies freed by the split are reported here only when the crumb stage did not run; when it
    // did, the stray crumbs line reports the same counts, so they are never given twice.
    if (!r.crumbsRan && r.bodiesRemoved > 0) {
        out << ", " << r.bodiesRemoved << OneOrMany(r.bodiesRemoved, " stray body", " stray bodies")
            << " it freed removed (" << r.bodyTrianglesRemoved
            << OneOrMany(r.bodyTrianglesRemoved, " triangle)", " triangles)");
    }
    if (r.doubleSkinnedPairsRemoved > 0) {
        out << ", " << r.doubleSkinnedPairsRemoved
            << OneOrMany(r.doubleSkinnedPairsRemoved, " double-skinned triangle pair", " double-skinned triangle pairs")
            << " removed";
    }
    if (r.doubleSkinnedFacesKept > 0) {
        out << ", " << r.doubleSkinnedFacesKept
            << OneOrMany(r.doubleSkinnedFacesKept, " face written in both windings kept once",
                         " faces written in both windings kept once");
    }
    // This clause is printed in parentheses straight after the kept-once clause, so that the
    // copies read as belonging to the faces kept.
    if (r.doubleSkinnedCopiesRemoved > 0) {
        out << " (" << r.doubleSkinnedCopiesRemoved
            << OneOrMany(r.doubleSkinnedCopiesRemoved, " copy removed)", " copies removed)");
    }
    // The split and left counts are always printed, even when zero, so every non-manifold line
    // ends the same way.
    out << ", " << r.verticesSplit << OneOrMany(r.verticesSplit, " vertex", " vertices") << " split, "
        << r.nonManifoldLeft << " left\n";
}

// The sharp places are folded triangles too, and the check after the fixes
// counts them with the rest: said beside the folds, the two counts add up.
void SharpPlacesClause(std::ostringstream& out, const ExportFixReport& r) {
    if (r.sharpPlacesKept == 0) return;
    out << ", and " << r.sharpPlacesKept
        << OneOrMany(r.sharpPlacesKept, " sharp place that crosses nothing left exactly as it is",
                     " sharp places that cross nothing left exactly as they are");
}

void FoldLine(std::ostringstream& out, const ExportFixReport& r) {
    // Being left as they are takes precedence over the relaxed wording: the round count and
    // foldedLeft are not shown then. foldsLeftForMoreFolds only chooses which reason is given.
    if (r.foldedFound > 0 && r.foldsLeftAsTheyAre) {
        out << "  folded triangles: " << r.foldedFound
            << (r.foldsLeftForMoreFolds ? " left as they are (relaxing them folded more of the surface over)"
                                        : " left as they are (relaxing them put more of the surface through itself)");
        SharpPlacesClause(out, r);
        out << "\n";
    } else if (r.foldedFound > 0) {
        out << "  folded triangles: " << r.foldedFound << " relaxed in " << r.foldRounds
            << OneOrMany(r.foldRounds, " round, ", " rounds, ") << r.foldedLeft << " left";
        SharpPlacesClause(out, r);
        out << "\n";
    } else if (r.sharpPlacesKept > 0) {
        out << "  folded triangles: none that cross anything (" << r.sharpPlacesKept
            << OneOrMany(r.sharpPlacesKept, " sharp place left exactly as it is)\n",
                         " sharp places left exactly as they are)\n");
    } else {
        out << "  folded triangles: none\n";
    }
}

void SelfIntersectionLine(std::ostringstream& out, const ExportFixReport& r) {
    if (r.selfIntersectingFound == 0) {
        out << "  self-intersections: none\n";
        return;
    }
    // When the crossings are too many, no round or collapse counts are printed, since neither
    // relaxing nor collapsing was applied to them.
    if (r.crossingsTooMany) {
        out << "  self-intersecting triangles: " << r.selfIntersectingFound << " left as they are ("
            << r.crossingPairsFound << " pairs of triangles pass through each other, "
            << (r.crossingPairsFound + r.selfIntersectingFound / 2) / std::max<std::uint64_t>(r.selfIntersectingFound, 1)
            << " a crossing triangle: bodies passing through each other, which moving the surface a little cannot part."
               " Remesh Input Mesh by dual contouring joins them into one surface)\n";
        return;
    }
    out << "  self-intersecting triangles: " << r.selfIntersectingFound << " relaxed in " << r.resolveRounds
        << OneOrMany(r.resolveRounds, " round", " rounds");
    // The collapse clause appears only if at least one attempt was made, including attempts
    // answered from an earlier identical attempt.
    if (r.collapseAttempts > 0) {
        out << ", then " << r.trianglesCollapsed << OneOrMany(r.trianglesCollapsed, " tiny triangle", " tiny triangles")
            << " collapsed where relaxing could not part them";
    }
    out << ", " << r.selfIntersectingLeft << " left";
    // The region count is non-zero only when the attempts stopped because a region covered all of
    // the part but a sliver. The wording depends on whether any attempt was made before that stop.
    if (r.collapseRegionLeft > 0) {
        out << (r.collapseAttempts > 0 ? "; not collapsed further, as they" : "; not collapsed, as they")
            << " and the triangles around them are " << r.collapseRegionLeft << " of the part's "
            << r.collapsePartTriangles
            << " triangles: crossings spread over all of the part are bodies passing through each other, which"
               " collapsing a few triangles cannot part. Remesh Input Mesh by dual contouring joins them into one"
               " surface";
    }
    out << "\n";
}

void NoAreaLine(std::ostringstream& out, const ExportFixReport& r) {
    out << "  triangles with no area: " << r.noAreaFound;
    if (r.noAreaTurned > 0) out << ", " << r.noAreaTurned << " removed by turning an edge";
    // The subtraction is clamped to zero so that a left count above the found count cannot wrap
    // around. Whatever went beyond the edge turns is reported as collapsed. For example, with 10
    // found, 2 left and 5 turned, 8 are gone and 3 collapsed away.
    const std::uint64_t gone = r.noAreaFound > r.noAreaLeft ? r.noAreaFound - r.noAreaLeft : 0;
    if (gone > r.noAreaTurned) out << ", " << gone - r.noAreaTurned << " collapsed away";
    out << ", " << r.noAreaLeft << " left\n";
}

}  // namespace

std::string FormatExportFixReport(const ExportFixReport& r) {
    std::ostringstream out;
    // Fixed notation with three decimals applies to every float written below, which in practice
    // means the furthest move in millimetres.
    out << std::fixed << std::setprecision(3);
    if (r.nonManifoldRan) NonManifoldLine(out, r);
    if (r.crumbsRan) {
        if (r.bodiesRemoved > 0) {
            out << "  stray crumbs: " << r.bodiesRemoved << OneOrMany(r.bodiesRemoved, " small body", " small bodies")
                << " removed (" << r.bodyTrianglesRemoved
                << OneOrMany(r.bodyTrianglesRemoved, " triangle)\n", " triangles)\n");
        } else {
            out << "  stray crumbs: none\n";
        }
    }
    if (r.foldsRan) FoldLine(out, r);
    if (r.selfIntersectionsRan) SelfIntersectionLine(out, r);
    // No stage flag guards this line: it appears whenever any triangle with no area was found.
    if (r.noAreaFound > 0) NoAreaLine(out, r);
    if (r.verticesMoved > 0) {
        out << "  " << r.verticesMoved << OneOrMany(r.verticesMoved, " vertex", " vertices")
            << " moved, the furthest by " << r.furthestMoveMillimetres << " mm\n";
    }
    // With fixed notation still set, precision 0 prints the milliseconds as a whole rounded
    // number.
    out << std::setprecision(0) << "  in " << r.milliseconds << " ms\n";
    return out.str();
}

// The keys written here are the same keys the reader looks for. Values are stored as given;
// out-of-range rounds or moves are not clamped before writing.
void WriteExportFixOptions(const JsonWriter& writer, const ExportFixOptions& options) {
    writer.SetBool("splitNonManifoldEdges", options.splitNonManifoldEdges);
    writer.SetBool("unfoldTriangles", options.unfoldTriangles);
    writer.SetBool("resolveSelfIntersections", options.resolveSelfIntersections);
    writer.SetBool("removeCrumbs", options.removeCrumbs);
    writer.SetInt("maximumRounds", options.maximumRounds);
    writer.SetFloat("maximumMoveMillimetres", options.maximumMoveMillimetres);
}

// A missing key, or one with a value of the wrong kind, leaves that field as it was. The options
// passed in must therefore already hold complete values before reading.
void ReadExportFixOptions(const JsonReader& reader, ExportFixOptions& options) {
    JsonGetBool(reader, "splitNonManifoldEdges", options.splitNonManifoldEdges);
    JsonGetBool(reader, "unfoldTriangles", options.unfoldTriangles);
    JsonGetBool(reader, "resolveSelfIntersections", options.resolveSelfIntersections);
    JsonGetBool(reader, "removeCrumbs", options.removeCrumbs);
    JsonGetInt32(reader, "maximumRounds", options.maximumRounds);
    JsonGetFloat(reader, "maximumMoveMillimetres", options.maximumMoveMillimetres);
}

}  // namespace ridgeforge::mesh
