// The staged fixes that make a cleaned mesh fit for a slicer before it is
// written: non-manifold edges split, stray crumbs and the bodies a split
// freed removed, no-area triangles turned away, folded-over triangles and
// self-intersecting surface relaxed apart within a bounded move, and what
// relaxing could not part collapsed locally as a last resort.
//
// Needs: a mesh; one that breaks the validity rule (or has no triangle) is
// left alone and gets the all-zero report. Changes the mesh in place; a caller
// that may need the old mesh keeps a copy. The stage callback only hears the
// stage text. With a cancellation context every stage and every relaxing
// round asks it and the self-intersection searches poll it; a stop throws
// `Stopped` (CancellableLoop.h) with the mesh part-way fixed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mesh/CancellableLoop.h"
#include "mesh/Json.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

// Every owner sets all fields.
struct ExportFixOptions {
    bool splitNonManifoldEdges;
    bool unfoldTriangles;
    bool resolveSelfIntersections;
    bool removeCrumbs;
    std::int32_t maximumRounds;    // per relaxing stage; below 1 acts as 1
    float maximumMoveMillimetres;  // from a vertex's start; negative acts as 0

    friend bool operator==(const ExportFixOptions&, const ExportFixOptions&) = default;
};

struct ExportFixReport {
    bool nonManifoldRan = false;
    std::uint64_t nonManifoldFound = 0;
    std::uint64_t nonManifoldLeft = 0;
    std::uint64_t verticesSplit = 0;
    std::uint64_t doubleSkinnedPairsRemoved = 0;
    // Faces written in both windings kept once, and the other copies of
    // such faces removed.
    std::uint64_t doubleSkinnedFacesKept = 0;
    std::uint64_t doubleSkinnedCopiesRemoved = 0;
    bool crumbsRan = false;
    std::uint64_t bodiesRemoved = 0;
    std::uint64_t bodyTrianglesRemoved = 0;
    bool foldsRan = false;
    std::uint64_t foldedFound = 0;
    std::uint64_t foldedLeft = 0;
    std::uint64_t sharpPlacesKept = 0;
    bool foldsLeftAsTheyAre = false;
    // Left as they were because relaxing them folded more triangles over
    // and parted no crossing, though it put no more surface through itself.
    bool foldsLeftForMoreFolds = false;
    std::int32_t foldRounds = 0;
    bool selfIntersectionsRan = false;
    std::uint64_t selfIntersectingFound = 0;
    std::uint64_t selfIntersectingLeft = 0;
    // The pairs of triangles crossing when the search first ran, and whether
    // they were too many for relaxing and collapsing to part in proportion
    // (bodies that pass through each other whole), so both were left out.
    std::uint64_t crossingPairsFound = 0;
    bool crossingsTooMany = false;
    std::int32_t resolveRounds = 0;
    // The triangles the resolving rounds searched for crossings, all rounds
    // together: the work of their searches.
    std::uint64_t trianglesSearched = 0;
    // Attempts answered by the outcome of one made before on the very same
    // input count as made.
    std::int32_t collapseAttempts = 0;
    // The triangles handed to the simplifier by the collapses that ran, all
    // together: the work of their runs.
    std::uint64_t trianglesSimplified = 0;
    // When the attempts ended because an attempt's region held all of the
    // part but a sliver: the triangles of that region, and of the part
    // then; else 0.
    std::uint64_t collapseRegionLeft = 0;
    std::uint64_t collapsePartTriangles = 0;
    std::uint64_t trianglesCollapsed = 0;
    std::uint64_t noAreaFound = 0;
    std::uint64_t noAreaLeft = 0;
    std::uint64_t noAreaTurned = 0;
    // Vertices whose start position was recorded, whether or not they moved.
    std::uint64_t verticesMoved = 0;
    float furthestMoveMillimetres = 0.0f;
    double milliseconds = 0.0;
};

using FixStageCallback = std::function<void(const char*)>;

// bodyCount: the bodies the part had before (0 when unknown); bodies beyond
// that many that a split freed are removed even with removeCrumbs off. Only
// small bodies go, by rank or as crumbs: under 1 % of the largest body's
// triangles and under 2 mm along every axis.
ExportFixReport FixMeshForExport(TriangleMesh& mesh, const ExportFixOptions& options, const FixStageCallback& stage,
                                 std::uint64_t bodyCount, CancelContext* cancel = nullptr);

// Lines ending in "\n".
std::string FormatExportFixReport(const ExportFixReport& report);

// Stored under "exportFixes" in project files. The reader changes only the
// fields whose key is present with a fitting value.
void WriteExportFixOptions(const JsonWriter& writer, const ExportFixOptions& options);
void ReadExportFixOptions(const JsonReader& reader, ExportFixOptions& options);

}  // namespace ridgeforge::mesh
