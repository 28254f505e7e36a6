// The order of a run and its finishing checks. The finishing run repeats
// only what its inputs make necessary: the mesh check when a stage or the
// cleanup changed the mesh, the wall measurement when the relief or the wall
// settings changed, the print check when the mesh was checked again or its
// settings changed.
#include "document/pipeline/PipelineStages.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "document/FarFromOrigin.h"
#include "document/pipeline/PartFrame.h"
#include "mesh/shells/WeldedBodies.h"
#include "relief/displacement/DisplacementSampling.h"
#include "relief/displacement/WallThinning.h"
#include "relief/validation/Printability.h"
#include "relief/validation/ValidateMesh.h"

namespace ridgeforge::mesh {
namespace {

constexpr const char* kMeshCheckStage = "Checking the mesh";
constexpr const char* kPrintCheckStage = "Checking that it prints";
constexpr const char* kWallStage = "Measuring the walls";

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Bodies that touch are welded into one piece as the part is opened, so no
// plan counts them apart and their shared faces leave no closed shell to
// count: the part's bodies are counted with those faces taken apart, and a
// result of fewer bodies is told as the join it is, by the stage that made
// it (the solid relief's field where it ran, else the remesh). True where
// it was one.
bool JudgeWeldedJoin(PipelineStageCache& cache, std::uint64_t resultBodies) {
    PipelineRunState& state = cache.runState;
    if (!state.partWeldedCounted) {
        state.partWeldedBodies = BodiesOf(CountWeldedBodies(cache.sourceMesh));
        state.partWeldedCounted = true;
    }
    if (state.partWeldedBodies <= resultBodies) return false;
    JoinOutcome join;
    join.piecesPlanned = join.bodiesBefore = state.partWeldedBodies;
    join.bodiesAfter = join.bodiesMeant = resultBodies;
    join.whole = true;
    state.join = join;
    state.joinByRelief = state.solidRan;
    if (!state.joinByRelief) state.remeshReport.join = join;
    return true;
}

// What the run made of the part's bodies and cavities, from the shells
// counted on the part, the result and, where the remesh meant to join
// pieces, the remeshed part: the join as it came out, a body the relief
// split off or left loose, and a cavity or body lost or made. A join runs
// bodies together, and excuses nothing of a cavity.
void JudgeShells(PipelineStageCache& cache, bool relief) {
    PipelineRunState& state = cache.runState;
    // Pieces the contour kept apart may be joined by the solid relief after
    // it, whose field runs together whatever its relief brings within a
    // cell, meant or not; so after a solid relief the join is counted on the
    // result; the remesh's plan, made on the part itself, says what the part
    // was meant to become, the solid relief's only where the remesh meant none.
    const std::uint64_t solidJoined = state.solidRan ? state.solidReport.piecesJoined : 0;
    const bool remeshPlan = state.remeshReport.piecesJoined != 0;
    state.joinByRelief = solidJoined != 0 || (state.solidRan && remeshPlan);
    state.join = !state.joinByRelief ? state.remeshReport.join
                                     : JudgeJoin(state.partShells, state.resultShells,
                                                 remeshPlan ? state.remeshReport.piecesJoined : solidJoined,
                                                 remeshPlan ? state.remeshReport.piecesAfterJoin
                                                            : state.solidReport.piecesAfterJoin);
    const std::uint64_t planned = std::max(state.remeshReport.piecesJoined, solidJoined);
    state.shellsLost = ShellsLost(state.partShells, state.resultShells, planned) ||
                       state.resultShells.cavities != state.partShells.cavities;
    state.reliefBodiesBefore = state.reliefBodiesAfter = 0;
    state.runBodiesBefore = state.runBodiesAfter = 0;
    state.runSplitByRemesh = false;
    const std::uint64_t resultBodies = BodiesOf(state.resultShells);
    if (relief) {
        state.reliefBodiesAfter = resultBodies;
        state.reliefBodiesBefore =
            state.remeshedShellsCounted ? BodiesOf(state.remeshedShells) : BodiesOf(state.partShells);
        // A remesh that meant no join keeps the part's bodies; only where the
        // result has more is the relief's own input counted, to tell which
        // did it. The input may be a remesh of an earlier run, which this
        // run took from the cache.
        if (!state.remeshedShellsCounted && resultBodies > state.reliefBodiesBefore &&
            (ResultRemeshed(state) || cache.settings.remeshEnabled) && HoldsTriangles(cache.reliefInputMesh)) {
            state.reliefBodiesBefore = BodiesOf(CountShells(cache.reliefInputMesh));
        }
    }
    // A part of open sheets may come out as closed bodies: only a part whose
    // every piece was a closed shell is counted as split.
    const std::uint64_t partBodies = BodiesOf(state.partShells);
    const bool closedPart = cache.sourceCounts.pieces == 0 || state.partShells.closedShells >= cache.sourceCounts.pieces;
    // More bodies than the part's closed shells may be bodies the opening
    // welded, run together, rather than any split.
    if (planned == 0 && resultBodies > partBodies && JudgeWeldedJoin(cache, resultBodies)) return;
    if (planned != 0 || !closedPart || partBodies == 0) return;
    // What came apart where the relief's own line does not tell it: the whole
    // run's split without a relief or where the relief split nothing, and
    // where the relief split further, the remesh's split before it.
    const std::uint64_t apart = relief ? std::min(state.reliefBodiesBefore, resultBodies) : resultBodies;
    if (apart > partBodies) {
        state.runBodiesBefore = partBodies;
        state.runBodiesAfter = apart;
        state.runSplitByRemesh = relief && resultBodies > state.reliefBodiesBefore;
    }
}

class StageRun {
public:
    StageRun(PipelineStageCache& cache, const ProgressCallback& progress) : cache_(cache), progress_(progress) {}

    bool Run();

private:
    // Reports the step; true when the run is to stop, which leaves the
    // finishing run due again. Without a callback nothing stops.
    bool StopRequested(const std::string& text);
    // Marks the run stopped with the finishing run due again; false.
    bool StopChecks();
    // Ends a run whose stage stopped or failed; only a stop is marked stopped.
    bool EndEarly(const TriangleMesh& first, const TriangleMesh& second);
    bool Finish(const bool (&dirtyAtStart)[kPipelineStageCount]);
    void MeasureWalls(CancelContext* cancel);
    bool CheckPrints(bool checkMesh);

    template <typename Step>
    auto Timed(PipelineStage stage, Step step) {
        const auto start = std::chrono::steady_clock::now();
        auto outcome = step();
        cache_.runState.stageMilliseconds[static_cast<int>(stage)] += MillisecondsSince(start);
        return outcome;
    }

    PipelineStageCache& cache_;
    const ProgressCallback& progress_;
};

bool StageRun::StopRequested(const std::string& text) {
    if (!progress_ || progress_(text, -1.0f)) return false;
    StopChecks();
    return true;
}

bool StageRun::StopChecks() {
    cache_.SetDirty(PipelineStage::Simplify, true);
    cache_.runState.stopped = true;
    return false;
}

bool StageRun::EndEarly(const TriangleMesh& first, const TriangleMesh& second) {
    PipelineRunState& state = cache_.runState;
    state.stopped = !state.refused && state.message.empty();
    cache_.finalMesh = HoldsTriangles(first) ? first : second;
    return false;
}

bool StageRun::Run() {
    PipelineRunState& state = cache_.runState;
    // A remesh the last run made stays the result's until the Remesh stage
    // runs again, which clears it: a relief-only run still shows that remesh.
    state.remeshKept = ResultRemeshed(state);
    state.remeshed = state.stopped = state.refused = false;
    state.estimate = 0;
    state.message.clear();
    for (double& ms : state.stageMilliseconds) ms = 0.0;
    if (!HoldsTriangles(cache_.sourceMesh)) {
        for (bool& dirty : cache_.stageDirty) dirty = false;
        cache_.ReliefMadeWithHandedTexture();
        cache_.runUnfinished = false;
        return true;
    }
    // Until the finishing run completes, whatever finalMesh holds is unchecked.
    cache_.runUnfinished = true;
    state.sourceTriangles = cache_.sourceMesh.TriangleCount();
    bool dirtyAtStart[kPipelineStageCount];
    for (int s = 0; s < kPipelineStageCount; ++s) dirtyAtStart[s] = cache_.IsDirty(static_cast<PipelineStage>(s));
    // A new texture's due stages stay due until they have run, whatever
    // texture comes after.
    if (cache_.textureDiffers) {
        cache_.SetDirty(PipelineStage::Displacement, true);
        cache_.SetDirty(PipelineStage::Simplify, true);
    }

    // The stages work near the origin; every early return moves the part back.
    PartFrame frame(cache_);
    // The mask's grid is of the part, which the remesh reads and leaves as it
    // is: it is built beside the remesh, off the run's road, from the moment
    // the remesh is past the refusals a part too large meets before any work.
    std::optional<OccupancyGridAhead> gridAhead;
    const std::int32_t gridCells = MaskGridCells(cache_.settings);
    const auto startGrid = [&] {
        if (cache_.IsDirty(PipelineStage::Mask) && gridCells != 0 &&
            (!cache_.gridBuilt || cache_.occupancyGrid.resolution != gridCells)) {
            gridAhead.emplace(cache_.sourceMesh, gridCells);
        }
    };
    if (cache_.IsDirty(PipelineStage::Remesh)) {
        const StageOutcome outcome =
            Timed(PipelineStage::Remesh, [&] { return RunRemeshStage(cache_, progress_, startGrid); });
        if (outcome != StageOutcome::Done) return EndEarly(cache_.remeshedMesh, cache_.sourceMesh);
        state.remeshMilliseconds = state.stageMilliseconds[static_cast<int>(PipelineStage::Remesh)];
        cache_.SetDirty(PipelineStage::Remesh, false);
    }
    if (cache_.IsDirty(PipelineStage::Mask)) {
        if (!ReportProgress(progress_, "Working out which faces receive texture", -1.0f)) {
            return EndEarly(cache_.reliefInputMesh, cache_.remeshedMesh);
        }
        const StageOutcome outcome = Timed(PipelineStage::Mask, [&] {
            return RunMaskStage(cache_, progress_, gridAhead ? &*gridAhead : nullptr);
        });
        // Left untaken where the remeshed part holds no triangles: it stops
        // here, not beside the relief.
        gridAhead.reset();
        if (outcome != StageOutcome::Done) return EndEarly(cache_.reliefInputMesh, cache_.remeshedMesh);
        cache_.SetDirty(PipelineStage::Mask, false);
    }
    if (cache_.IsDirty(PipelineStage::Displacement)) {
        if (!ReportProgress(progress_, "Displacing", -1.0f))
            return EndEarly(cache_.reliefInputMesh, cache_.remeshedMesh);
        const StageOutcome outcome =
            Timed(PipelineStage::Displacement, [&] { return RunDisplacementStage(cache_, progress_); });
        if (outcome != StageOutcome::Done) return EndEarly(cache_.reliefInputMesh, cache_.remeshedMesh);
        cache_.SetDirty(PipelineStage::Displacement, false);
        cache_.ReliefMadeWithHandedTexture();
    }
    // How far the simplification moved the surface is measured beside the
    // cleanup and the checks, which leave most processors idle, and only
    // the figure's wait after them counts to the stage; any early return
    // lets the measure go.
    std::unique_ptr<MovementMeasureBeside> movement;
    if (cache_.IsDirty(PipelineStage::Simplify)) {
        const StageOutcome outcome =
            Timed(PipelineStage::Simplify, [&] { return RunSimplifyStage(cache_, progress_, &movement); });
        if (outcome != StageOutcome::Done) {
            // The stage put the displaced mesh back; Simplify stays due.
            state.stopped = true;
            return false;
        }
    }
    // The cleanup and the checks see the result where it will be written,
    // with whatever the float positions there round together.
    frame.MoveBack();
    const auto cleanupStart = std::chrono::steady_clock::now();
    RunCleanupStage(cache_);
    state.cleanupMilliseconds = MillisecondsSince(cleanupStart);
    // The finishing run hangs off Simplify: the stage stays due until the
    // checks are through, so that a run ended by an error in them repeats
    // them rather than publishing the unchecked mesh at once.
    if (!Finish(dirtyAtStart)) return false;
    if (movement != nullptr &&
        !Timed(PipelineStage::Simplify, [&] { return movement->Finish(progress_, state.simplifyReport); })) {
        return StopChecks();
    }
    cache_.SetDirty(PipelineStage::Simplify, false);
    cache_.runUnfinished = false;
    return true;
}

// Where positions are held coarsely beside the triangles (a part far from
// the origin), corners made between the held steps snap past one another
// after the relief's own crossing guard has passed them, so the verdict
// searches the result for crossings; elsewhere the guard leaves none, and
// the search is left to Save STL's check.
bool CornersSnapCoarsely(const TriangleMesh& mesh) {
    return mesh.boundsValid && FarFromOriginWarning(mesh.boundsMin, mesh.boundsMax, MedianEdgeLength(mesh)).has_value();
}

bool StageRun::Finish(const bool (&dirtyAtStart)[kPipelineStageCount]) {
    PipelineRunState& state = cache_.runState;
    const PipelineSettings& settings = cache_.settings;
    const bool meshChanged = dirtyAtStart[static_cast<int>(PipelineStage::Remesh)] ||
                             dirtyAtStart[static_cast<int>(PipelineStage::Displacement)] ||
                             dirtyAtStart[static_cast<int>(PipelineStage::Simplify)];
    const bool relief = settings.displacementEnabled && HasHeights(cache_.texture);
    const bool effective = settings.remeshEnabled || relief || settings.simplifyEnabled;
    const bool finishingOnly = cache_.finishingOnly;
    cache_.finishingOnly = false;
    const bool cleanupChanged = CleanupChangedMesh(state.cleanupReport);
    state.unchangedPart = !effective && !cleanupChanged;
    const bool checkMesh = (meshChanged && effective && !finishingOnly) || cleanupChanged;

    state.validated = false;
    state.checkMilliseconds = 0.0;
    if (checkMesh) {
        if (StopRequested(kMeshCheckStage)) return false;
        const auto start = std::chrono::steady_clock::now();
        // The check asks the callback as it goes, under the same text.
        CancelContext cancel;
        cancel.callback = &progress_;
        cancel.stageName = kMeshCheckStage;
        try {
            state.validation = ValidateMesh(
                cache_.finalMesh, ValidationOptions{0.001f, CornersSnapCoarsely(cache_.finalMesh), true, 40'000'000},
                &cancel);
        } catch (const Stopped&) {
            return StopChecks();
        }
        state.validated = true;
        // Counted only where the checks leave them open: most parts and
        // results are one closed shell.
        CountPartShells(cache_);
        state.resultShells = IsOneClosedShell(state.validation) ? ShellCount{1, 0} : CountShells(cache_.finalMesh);
        JudgeShells(cache_, relief);
        state.checkMilliseconds = MillisecondsSince(start);
    } else if (state.unchangedPart) {
        // The part as it is: an earlier run's join or split is not this one's.
        state.shellsLost = false;
        state.join = {};
        state.joinByRelief = false;
        state.reliefBodiesBefore = state.reliefBodiesAfter = 0;
        state.runBodiesBefore = state.runBodiesAfter = 0;
        state.runSplitByRemesh = false;
    }
    const bool wallsDue = relief && settings.displacement.method == DisplacementMethod::Mesh &&
                          settings.displacement.checkThinWalls && HoldsTriangles(cache_.reliefInputMesh) &&
                          cache_.reliefInputMesh.vertices.size() == cache_.displacedMesh.vertices.size();
    if (!wallsDue) {
        state.walls = {};
        cache_.wallsMeasured = false;
    } else {
        const bool same = cache_.wallsMeasured &&
                          cache_.wallLineWidthMillimetres == settings.wallLineWidthMillimetres &&
                          cache_.wallThresholdMillimetres == settings.wallThresholdMillimetres &&
                          cache_.wallMinimumMoveMillimetres == settings.wallMinimumMoveMillimetres;
        if (dirtyAtStart[static_cast<int>(PipelineStage::Displacement)] || !same) {
            if (StopRequested(kWallStage)) return false;
            CancelContext cancel;
            cancel.callback = &progress_;
            cancel.stageName = kWallStage;
            try {
                MeasureWalls(&cancel);
            } catch (const Stopped&) {
                return StopChecks();
            }
        }
    }
    return CheckPrints(checkMesh);
}

void StageRun::MeasureWalls(CancelContext* cancel) {
    const PipelineSettings& settings = cache_.settings;
    cache_.runState.walls =
        MeasureWallThinning(cache_.reliefInputMesh, cache_.displacedMesh, cache_.reliefCoverage.vertexWeights,
                            cache_.runState.displacementReport, settings.wallLineWidthMillimetres,
                            settings.wallThresholdMillimetres, settings.wallMinimumMoveMillimetres, cancel);
    cache_.wallsMeasured = true;
    cache_.wallLineWidthMillimetres = settings.wallLineWidthMillimetres;
    cache_.wallThresholdMillimetres = settings.wallThresholdMillimetres;
    cache_.wallMinimumMoveMillimetres = settings.wallMinimumMoveMillimetres;
}

bool StageRun::CheckPrints(bool checkMesh) {
    PipelineRunState& state = cache_.runState;
    const PipelineSettings& settings = cache_.settings;
    if (!settings.printCheckEnabled) {
        state.printability = {};
        state.printabilityBefore = {};
        state.beforeChecked = false;
        cache_.printCheckDone = false;
        return true;
    }
    if (!checkMesh && cache_.printCheckDone && settings.printability == cache_.printCheckSettings) return true;
    if (StopRequested(kPrintCheckStage)) return false;
    CancelContext cancel;
    cancel.callback = &progress_;
    cancel.stageName = kPrintCheckStage;
    try {
        // Until both checks are through the run state keeps the reports of
        // the last finished check: a stop leaves nothing half measured.
        PrintabilityReport result = CheckPrintability(cache_.finalMesh, settings.printability, &cancel);
        // Whether the relief made the difference: the mesh before it is checked
        // only when the result has findings.
        const bool compare = settings.displacementEnabled && HasHeights(cache_.texture) && HasPrintFindings(result) &&
                             HoldsTriangles(cache_.reliefInputMesh);
        if (compare && (!cache_.printBeforeDone || !(cache_.printBeforeSettings == settings.printability))) {
            cache_.printBefore = CheckPrintability(cache_.reliefInputMesh, settings.printability, &cancel);
            cache_.printBeforeDone = true;
            cache_.printBeforeSettings = settings.printability;
        }
        state.printability = std::move(result);
        state.printabilityBefore = compare ? cache_.printBefore : PrintabilityReport{};
        state.beforeChecked = compare;
    } catch (const Stopped&) {
        return StopChecks();
    }
    cache_.printCheckDone = true;
    cache_.printCheckSettings = settings.printability;
    return true;
}

}  // namespace

bool RunStages(PipelineStageCache& cache, const ProgressCallback& progress) { return StageRun(cache, progress).Run(); }

void CountPartShells(PipelineStageCache& cache) {
    PipelineRunState& state = cache.runState;
    if (state.partShellsCounted) return;
    state.partShells = cache.sourceCounts.oneClosedShell ? ShellCount{1, 0} : CountShells(cache.sourceMesh);
    state.partShellsCounted = true;
}

}  // namespace ridgeforge::mesh
