// The solid relief driver: hold, field, contour, clean-up, in that order,
// each stage announced to the progress callback and every inner loop polling
// the same cancellation context.
#include "relief/displacement/SolidDisplacement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "mesh/CancellableLoop.h"
#include "mesh/remesh/RemeshByContour.h"
#include "mesh/remesh/RemeshSettings.h"
#include "relief/displacement/ContourDistanceGrid.h"
#include "relief/displacement/HeightHold.h"
#include "relief/displacement/SolidReliefEstimate.h"
#include "mesh/shells/ShellWalls.h"
#include "relief/displacement/SparseDistanceGrid.h"
#include "relief/displacement/UnprintableBodies.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Gives the heights' memory back on every way out of the call.
struct ReleaseHeights {
    std::vector<float>& heights;
    ~ReleaseHeights() { std::vector<float>().swap(heights); }
};

void RecordField(const SparseDistanceGrid& grid, const SparseDistanceGridStats& stats,
                 SolidDisplacementReport& report) {
    report.fieldBytesEstimate = stats.estimatedBytes;
    report.candidateBlocks = stats.candidateBricks;
    report.columnsMilliseconds = stats.columnsSeconds * 1000.0;
    report.bricksMilliseconds = stats.bricksSeconds * 1000.0;
    report.seedingMilliseconds = stats.seedingSeconds * 1000.0;
    report.propagationMilliseconds = stats.propagationSeconds * 1000.0;
    report.valuesMilliseconds = stats.valuesSeconds * 1000.0;
    report.propagationRounds = stats.rounds;
    report.reliefVoxels = stats.reliefVoxels;
    report.oddColumns = stats.oddColumns;
    report.farOctants = stats.farOctants;
    report.checkedVoxels = stats.checkedVoxels;
    report.disagreeingVoxels = stats.disagreeingVoxels;
    report.exactOnlyVoxels = stats.exactOnlyVoxels;
    report.largestDisagreement = stats.largestDisagreement;
    report.pointsMeasured = stats.nearVoxels;
    report.pointsRemeasured = stats.remeasuredVoxels;
    report.fieldSize[0] = grid.nx;
    report.fieldSize[1] = grid.ny;
    report.fieldSize[2] = grid.nz;
    report.blocksStored = grid.values.size() / 512;
    report.fieldBytes =
        4 * (grid.brickTable.size() + grid.values.size() + grid.columnOffsets.size() + grid.columnCrossings.size()) +
        grid.reliefFlags.size();
}

// Voids and crumbs (joined through edges), then bodies thinner than a line
// (joined through vertices), all ranked after the part's own bodies. Each
// step takes a second or more on a relief of millions of triangles, so the
// stop is looked at between them (throws `Stopped`).
void RemoveBodies(const TriangleMesh& part, float lineWidth, TriangleMesh& mesh, SolidDisplacementReport& report) {
    const std::uint64_t bodies = CountBodies(part);
    std::vector<RemovedBody> removed;
    RemoveCrumbs(mesh, bodies, &report.trianglesRemoved, lineWidth * lineWidth * lineWidth, &removed);
    for (RemovedBody& body : removed) (body.volume < 0.0 ? report.voidList : report.crumbList).push_back(body);
    report.voids = report.voidList.size();
    report.crumbs = report.crumbList.size();
    EnterCancellableStage("Displacing: contouring the solid");
    report.thinBodies =
        RemoveUnprintableBodies(mesh, bodies, lineWidth, &report.trianglesRemoved, &report.thinBodyList);
    report.bodiesRemoved = report.voids + report.crumbs + report.thinBodies;
    EnterCancellableStage("Displacing: contouring the solid");
    mesh.RecomputeBounds();
    mesh.RecomputeNormals();
}

constexpr const char* kInputFailure =
    "Solid displacement failed: the part has no triangles, breaks the index rule, or its relief heights do "
    "not match its vertices. Process the part again from the start. Nothing was changed.";
constexpr const char* kHolesFailure =
    "Solid displacement failed: the contoured surface has holes where the relief reached past the stored "
    "part of the field. Try a smaller relief strength or a larger triangle size. Nothing was changed.";

// About how many triangles the contour makes at this cell: the remesh's
// contour estimate, which the relief's own contour follows.
std::uint64_t ContourTriangles(const TriangleMesh& part, double cell) {
    RemeshSettings settings;
    settings.method = kRemeshContour;
    settings.targetEdgeMillimetres = static_cast<float>(cell);
    return EstimateRemesh(part, settings).expectedTriangles;
}

std::string ShellWallFailure(double wall, double cell, std::uint64_t triangles) {
    char numbers[120];
    std::snprintf(numbers, sizeof numbers, "only %.3f mm thick. Keeping it needs a field cell of %.4f mm", wall, cell);
    return "Solid displacement refused: the part has a wall or gap between its shells " + std::string(numbers) +
           " and about " + FormatCount(triangles) +
           " triangles, more than a run may make. Thicken the wall or use the mesh displacement. Nothing was "
           "changed.";
}

// The cell asked for, made finer where a wall between the part's pieces
// would fall between voxels; 0 when that cell is refused (failure set).
// A part the caller counted as one closed shell has no second piece to keep
// a wall from or join, and the measure would find none after grouping its
// millions of triangles.
double FieldCell(const TriangleMesh& part, const AabbTree& tree, const SolidDisplacementOptions& options,
                 const KnownCounts* known, SolidDisplacementReport& report) {
    const double asked = std::max(0.001, static_cast<double>(options.cellSize));
    report.askedCell = report.cell = asked;
    if (known != nullptr && known->edgesKnown && known->oneClosedShell) return asked;
    report.trianglesGrouped += part.TriangleCount();
    const ShellWall wall = MeasureThinnestShellWall(part, tree, asked * kCellsAcrossShellWall);
    report.piecesJoined = wall.piecesJoined;
    report.piecesAfterJoin = wall.piecesAfterJoin;
    if (!wall.found) return asked;
    report.shellWall = wall.thickness;
    const double cell = std::max(0.001, wall.thickness / kCellsAcrossShellWall);
    const std::uint64_t triangles = ContourTriangles(part, cell);
    if (triangles > std::min(options.maximumTriangles, kShellWallTriangleBudget)) {
        report.failure = ShellWallFailure(wall.thickness, cell, triangles);
        return 0.0;
    }
    report.cell = cell;
    return cell;
}

// Nothing below it is solid: the cut when asked for, else far below the part.
float BuildCut(const TriangleMesh& part, const SolidDisplacementOptions& options) {
    float lowest = part.vertices.front().position.z;
    for (const Vertex& v : part.vertices) lowest = std::min(lowest, v.position.z);
    return options.cutEnabled ? options.cutZ : lowest - 1000000.0f;
}

std::string ShellWallMemoryFailure(double wall, double cell, double bytes) {
    char numbers[120];
    std::snprintf(numbers, sizeof numbers, "only %.3f mm thick. Keeping it needs a field cell of %.4f mm", wall, cell);
    return "Solid displacement refused: the part has a wall or gap between its shells " + std::string(numbers) +
           " and about " + FormatCount(static_cast<std::uint64_t>(bytes / 1e6)) +
           " MB, more memory than is safe. Thicken the wall or use the mesh displacement. Nothing was changed.";
}

float LargestHeight(const std::vector<float>& heights) {
    float largest = 0.0f;
    for (const float h : heights) largest = std::max(largest, std::fabs(h));
    return largest;
}

// The field's need at the cell decided, worked out before the hold and the
// build: one that will not fit is refused now, not after minutes of work,
// and a wall between shells that set the cell is named as the cause, since
// a larger triangle size would not help there. The heights before the hold
// are the largest the field can meet.
bool FieldFits(const TriangleMesh& part, const AabbTree& tree, const std::vector<float>& heights, double cell,
               const SolidDisplacementOptions& options, SolidDisplacementReport& report,
               SolidReliefEstimate& estimate) {
    estimate = EstimateSolidRelief(part, &tree, cell, LargestHeight(heights), BuildCut(part, options),
                                   options.exactDistances ? 0 : 1);
    report.fieldBytesEstimate = estimate.latticeBytes;
    report.blocksEstimate = estimate.bricks;
    report.storedBytesEstimate = estimate.fieldBytes;
    report.storedBytesLimit = estimate.limitBytes;
    report.peakBytesEstimate = estimate.peakBytes;
    if (estimate.fits) return true;
    for (int a = 0; a < 3; ++a) report.fieldSize[a] = estimate.fieldSize[a];
    if (cell < report.askedCell) {
        report.failure = ShellWallMemoryFailure(report.shellWall, cell, estimate.peakBytes);
    } else {
        report.fieldTooLarge = true;
    }
    return false;
}

// The run after the input test; throws `Stopped`.
bool RunStages(const TriangleMesh& part, std::vector<float>& heights, const SolidDisplacementOptions& options,
               const AabbTree& tree, const KnownCounts* known, TriangleMesh& output, SolidDisplacementReport& report) {
    // The wall measure polls under the first stage's text, so that a stop
    // asked for before it is seen there.
    double cell = 0.0;
    SolidReliefEstimate estimate;
    float largest = 0.0f;
    if (options.keepSlotsAndWallsOpen) {
        EnterCancellableStage("Displacing: keeping slots and walls open");
        const auto start = Clock::now();
        cell = FieldCell(part, tree, options, known, report);
        if (cell == 0.0 || !FieldFits(part, tree, heights, cell, options, report, estimate)) return false;
        largest = LargestHeight(heights);
        const double gap = cell * static_cast<double>(options.holdCells);
        const VertexClearance clearance =
            MeasureHeightClearance(part, tree, heights, options.rayCount == 5 ? 5 : 3, RoomThatCanHold(heights, gap));
        report.heightsHeld = HoldHeightsForClearance(part, heights, clearance, gap);
        report.capMilliseconds = MillisecondsSince(start);
    }

    EnterCancellableStage("Displacing: building the solid");
    const auto startField = Clock::now();
    if (!options.keepSlotsAndWallsOpen) {
        cell = FieldCell(part, tree, options, known, report);
        if (cell == 0.0 || !FieldFits(part, tree, heights, cell, options, report, estimate)) return false;
        largest = LargestHeight(heights);
    }
    // The bricks the estimate chose are the build's own unless the hold
    // lowered the largest height, and with it the band.
    ChosenGridBricks chosen;
    if (LargestHeight(heights) == largest) chosen = {&estimate.chosenBricks, estimate.candidateBricks};
    const float buildCut = BuildCut(part, options);
    SparseDistanceGrid grid;
    SparseDistanceGridStats stats;
    const bool built = SparseDistanceGrid::Build(part, tree, heights, buildCut, cell, grid, stats, ~std::uint64_t{0},
                                                 options.exactDistances ? 0 : 1, options.checkField, chosen);
    std::vector<std::int64_t>().swap(estimate.chosenBricks);
    RecordField(grid, stats, report);
    if (!built) {
        report.fieldTooLarge = stats.refused;
        if (!stats.refused) report.failure = kInputFailure;
        return false;
    }
    report.fieldMilliseconds = MillisecondsSince(startField);
    std::vector<float>().swap(heights);

    EnterCancellableStage("Displacing: contouring the solid");
    const auto startContour = Clock::now();
    TriangleMesh mesh;
    SolidContourStats contour;
    contour.triangleLimit = options.maximumTriangles;
    ContourDistanceGrid(mesh, grid, options.cutEnabled ? options.cutZ : -1e30f, 1.0, options.sharpRelief, contour);
    grid = SparseDistanceGrid{};
    // Each of the steps from here takes about a second on millions of triangles.
    EnterCancellableStage("Displacing: contouring the solid");
    report.cellsContoured = contour.cellsContoured;
    report.holes = contour.holes;
    report.splitCells = contour.splitCells;
    if (contour.overLimit) {
        report.refused = true;
        report.triangleEstimate = contour.triangleEstimate;
        return false;
    }
    report.lineWidth = std::max(0.05f, options.lineWidth);
    RemoveBodies(part, report.lineWidth, mesh, report);
    report.contourMilliseconds = MillisecondsSince(startContour);
    EnterCancellableStage("Displacing: contouring the solid");

    if (report.holes) {
        report.failure = kHolesFailure;
        return false;
    }
    if (mesh.TriangleCount() > options.maximumTriangles) {
        report.refused = true;
        report.triangleEstimate = mesh.TriangleCount();
        return false;
    }
    output.vertices = std::move(mesh.vertices);
    output.indices = std::move(mesh.indices);
    output.boundsMin = mesh.boundsMin;
    output.boundsMax = mesh.boundsMax;
    output.boundsValid = mesh.boundsValid;
    report.succeeded = true;
    return true;
}

}  // namespace

bool DisplaceSolid(const TriangleMesh& part, std::vector<float> heights, const SolidDisplacementOptions& options,
                   const ProgressCallback& progress, TriangleMesh& output, SolidDisplacementReport& report,
                   const AabbTree* tree, const KnownCounts* known) {
    const ReleaseHeights release{heights};
    report = SolidDisplacementReport{};
    report.heights = heights.size();
    if (part.vertices.empty() || part.indices.size() < 3 || heights.size() != part.vertices.size() ||
        !IsValidMesh(part)) {
        report.failure = kInputFailure;
        return false;
    }
    // The field tells inside from outside by the surfaces a line crosses, so
    // through the gaps of a soup it flips at random, as the contour remesh's
    // does: such a part is refused before seconds of work end in a wrong cause.
    RemeshReport unjoinedCounts;
    const std::string unjoined = UnjoinedRefusal(part, known, unjoinedCounts);
    report.positionsHashed = unjoinedCounts.positionsHashed;
    report.sidesCounted = unjoinedCounts.sidesCounted;
    if (!unjoined.empty()) {
        report.failure = "Solid displacement refused: " + unjoined + ". Nothing was changed.";
        return false;
    }
    report.triangleEstimate = static_cast<std::uint64_t>(static_cast<double>(part.TriangleCount()) * 1.12);
    if (report.triangleEstimate > options.maximumTriangles) {
        report.refused = true;
        return false;
    }
    AabbTree ownTree;
    if (tree == nullptr) {
        ownTree.Build(part);
        tree = &ownTree;
    }
    CancelContext context;
    context.callback = &progress;
    const ScopedCancelContext published(context);
    try {
        return RunStages(part, heights, options, *tree, known, output, report);
    } catch (Stopped&) {
        report.stopped = true;
        return false;
    }
}

}  // namespace ridgeforge::mesh
