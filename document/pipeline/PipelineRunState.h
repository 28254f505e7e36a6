// What one processing run learned: counts, every stage's report, the checks
// of the result and the stage times. The worker fills the stage cache's copy;
// the runner publishes a copy after a successful run. The report texts turn
// it into the log lines of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mesh/TextureCoverage.h"
#include "relief/mapping/TextureWeights.h"
#include "relief/displacement/DisplacementSettings.h"
#include "relief/displacement/SolidDisplacement.h"
#include "relief/displacement/WallThinning.h"
#include "mesh/remesh/RemeshReport.h"
#include "mesh/remesh/RemeshSizeChange.h"
#include "mesh/shells/JoinOutcome.h"
#include "mesh/shells/ShellCount.h"
#include "relief/repair/ExportCleanup.h"
#include "mesh/simplify/SimplifyFlatAreas.h"
#include "mesh/simplify/SimplifyMesh.h"
#include "relief/validation/Printability.h"
#include "relief/validation/ValidationReport.h"
#include "document/pipeline/PipelineSettings.h"

namespace ridgeforge::mesh {

// How finely the relief's triangles can carry the texture.
struct SamplingReport {
    bool measured = false;
    float triangleMillimetres = 0.0f;  // median edge length of the relief input
    float texelMillimetres = 0.0f;     // millimetres per texture pixel
    float pixelsPerEdge = 0.0f;
    float filterMillimetres = 0.0f;  // the blur the texture got
    bool filterRaised = false;       // raised above the texture's own blur
    float finestMillimetres = 0.0f;  // the finest detail that can appear
    float suggestedTextureMillimetres = 0.0f;
    float suggestedTriangleMillimetres = 0.0f;
};

struct PipelineRunState {
    std::uint64_t sourceTriangles = 0;
    std::uint64_t remeshedTriangles = 0;
    std::uint64_t resultTriangles = 0;
    bool remeshed = false;
    // The result stands on a remesh an earlier run made, taken from the
    // cache: the remesh's report, size judgement and time are that remesh's
    // and are told again, as the result shown is still made of it.
    bool remeshKept = false;
    // How long the remesh the result stands on took, kept with it.
    double remeshMilliseconds = 0.0;
    bool stopped = false;
    bool refused = false;
    std::uint64_t estimate = 0;
    // A stage's refusal or failure text; empty when none.
    std::string message;
    RemeshReport remeshReport;
    // How the remesh changed the part's area and volume, or whether it closed
    // an open part (the contour fills a tray): judged as Remesh Input Mesh
    // judges its result, so that a run says what that command would.
    RemeshSizeChange remeshSize;
    // The part's closed shells and cavities and the result's, counted when
    // the run changed the mesh: a coarse cell can fill a cavity behind a thin
    // wall or join two shells, which the size alone may not show.
    ShellCount partShells;
    ShellCount resultShells;
    bool shellsLost = false;
    // The part's shells are counted once for all runs on it.
    bool partShellsCounted = false;
    // The remeshed part's shells, counted where the remesh meant to join
    // pieces: what the join made of them.
    ShellCount remeshedShells;
    bool remeshedShellsCounted = false;
    // Index sides the remesh stage counted itself into the remeshed part's
    // edges, where the remesh handed no counts of its result (none after a
    // contour remesh that dropped no crumb).
    std::uint64_t remeshedSidesCounted = 0;
    // Triangles of the part whose bricks the solid relief's judgement before
    // the remesh marked: none where every brick of the field's box fits.
    std::uint64_t trianglesMarkedBeforeRemesh = 0;
    // What the run's join (the remesh's, or else the solid relief's) made of
    // the pieces it meant to join, counted on the stage's result, and whether
    // it was counted after the solid relief, whose field may join further.
    JoinOutcome join;
    bool joinByRelief = false;
    // The part's bodies taken apart where opening it welded them (bodies
    // that touch share corners), counted once for all runs on it where the
    // part is not all closed shells: a result of fewer bodies joined them
    // though no plan saw them apart.
    std::uint64_t partWeldedBodies = 0;
    bool partWeldedCounted = false;
    // The bodies the relief was given and those the run made of them: more
    // after than before is a body split off or left loose by the relief.
    std::uint64_t reliefBodiesBefore = 0;
    std::uint64_t reliefBodiesAfter = 0;
    // The part's bodies and the result's where the run made more of them and
    // neither a join nor the relief tells it: a neck thinner than the
    // remesh's cells, or one the simplify collapsed, comes apart. Both 0
    // where the run split nothing.
    std::uint64_t runBodiesBefore = 0;
    std::uint64_t runBodiesAfter = 0;
    // The run's split came before a relief that split the part further: the
    // remesh made it, and the relief's line tells the rest.
    bool runSplitByRemesh = false;
    DisplacementReport displacementReport;
    bool hasDisplacementReport = false;
    // The solid relief's heights.
    std::uint64_t heightCount = 0;
    std::uint64_t nonZeroHeights = 0;
    float midLevel = 0.0f;
    float smallestHeight = 0.0f;
    float largestHeight = 0.0f;
    float heightRange = 0.0f;
    SolidDisplacementReport solidReport;
    // The relief as it stands on the result, after every hold; nothing
    // where the surface did not move.
    std::optional<float> reliefDepth;
    // Every point moved the same depth (the moved mesh only): no pattern.
    bool reliefEven = false;
    bool solidRan = false;
    bool solidRefused = false;
    SamplingReport sampling;
    FlatAreaSimplifyReport flatAreaReport;
    SimplifyReport simplifyReport;
    bool simplifyRan = false;
    ExportCleanupReport cleanupReport;
    bool validated = false;
    ValidationReport validation;
    // No mesh-changing stage is on and the cleanup changed nothing.
    bool unchangedPart = false;
    double checkMilliseconds = 0.0;
    PrintabilityReport printability;
    bool beforeChecked = false;
    PrintabilityReport printabilityBefore;
    WallThinningReport walls;
    double cleanupMilliseconds = 0.0;
    bool flatAreasRan = false;
    FaceMaskStatistics coverageStatistics;
    // The relief input's coverage fits it, and how many of its vertices the
    // texture reaches (0: the sides and masks keep it off the whole part).
    bool coverageTaken = false;
    std::uint64_t texturedVertices = 0;
    // The mask stage took the part's grid built beside the remesh, rather
    // than building it on the run's road.
    bool maskGridAhead = false;
    // Coverage of the final mesh.
    TextureCoverage coverage;
    double stageMilliseconds[kPipelineStageCount] = {0.0, 0.0, 0.0, 0.0};
};

// The result stands on the remesher's output, made by this run or kept
// from an earlier one.
inline bool ResultRemeshed(const PipelineRunState& state) { return state.remeshed || state.remeshKept; }

// A print check found something: a feature in the air, an overhang laid in
// the air, a far reach or a short bridge. Read from the finding lists, which
// the run's check fills also without highlight geometry.
bool HasPrintFindings(const PrintabilityReport& report);

// A refused run's triangle count as the user is told it, with commas: the
// solid relief's own estimate, or for a refused remesh the count the relief
// settings show for the same size.
std::string RefusedTriangleText(const PipelineRunState& state);

// The relief in millimetres as it stands on the result of the displacement
// method that ran: the spread of the moves the surface made after every hold.
// Nothing when the run made no relief.
std::optional<float> ReliefMillimetres(const PipelineRunState& state);

// "  before this displacement: N features in the air, M layers past the
// warning distance", with " - the relief made the difference" when the check
// before the relief found nothing; no line break.
std::string FormatBeforeDisplacementLine(const PrintabilityReport& before);

// The sampling line, without a line break.
std::string FormatSamplingReport(const SamplingReport& report);
// "To carry it fully: ..." when the texture is finer than the triangles can
// carry (more than 4 pixels per edge); empty otherwise.
std::string FormatSamplingAdvice(const SamplingReport& report);
// The run's log text, every line ending in "\n" except the result line's
// last (the caller adds none).
std::string FormatPipelineReport(const PipelineRunState& state);

}  // namespace ridgeforge::mesh
