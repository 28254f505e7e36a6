// The stages up to the relief: remesh the source (or take it as it is), work
// out which faces receive texture, and displace. A failure that is not a stop
// (a contour remesh that yields nothing usable, a solid relief that fails)
// is reported as a failure with the stage's own words, never as a stop.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <utility>

#include "mesh/AabbTree.h"
#include "mesh/CancellableLoop.h"
#include "mesh/Connectivity.h"
#include "mesh/ParallelChunks.h"
#include "mesh/shells/ShellWalls.h"
#include "relief/mapping/OutwardFaces.h"
#include "relief/mapping/TextureWeights.h"
#include "relief/mapping/WholeTiles.h"
#include "relief/displacement/AppliedRelief.h"
#include "relief/displacement/DisplacementSampling.h"
#include "mesh/remesh/OuterSurface.h"
#include "relief/displacement/MeshDisplacement.h"
#include "relief/displacement/SolidDisplacement.h"
#include "relief/displacement/SolidReliefEstimate.h"
#include "relief/displacement/SparseDistanceGrid.h"
#include "relief/displacement/TransferTextureCoverage.h"
#include "mesh/remesh/Remesh.h"
#include "mesh/remesh/RemeshByContour.h"
#include "document/pipeline/PartFrame.h"
#include "document/pipeline/PipelineStages.h"

namespace ridgeforge::mesh {

namespace {

bool SolidFollows(const PipelineStageCache& cache) {
    return cache.settings.displacementEnabled && cache.settings.displacement.method == DisplacementMethod::Solid &&
           HasHeights(cache.texture);
}

// The largest height the texture can give: the heights follow the levelled
// map's values, which no sample passes, once the map is blurred as the
// relief will blur it for triangles of about the cell (MeasureSampling).
float LargestHeightBound(const PipelineStageCache& cache, double cell) {
    HeightMap map = cache.texture;
    float zoom = SmallestLayerZoom(ProjectionWithWholeTiles(cache.settings.projection, map.settings));
    if (!(zoom > 0.0f)) zoom = 1.0f;
    const float blur = std::max(0.0f, static_cast<float>(cell) / zoom);
    if (map.minimumBlurMillimetres != blur) {
        map.minimumBlurMillimetres = blur;
        map.ApplyBlur();
    }
    const DisplacementSettings& settings = cache.settings.displacement;
    const float mid = ResolveMidLevel(map, settings);
    float largest = 0.0f;
    for (const float value : {map.LevelledPercentile(0.0f), map.LevelledPercentile(1.0f)}) {
        largest = std::max(largest, std::fabs(HeightOffset(value, mid, settings)));
    }
    return largest;
}

// How far over the limit the relief's field must be, judged on the part
// before the remesh, to be refused there. A part of one closed piece whose
// faces all lie on its outside is the surface the remesh gives back, bar
// detail finer than its cell: bed plates stored the same bricks after it
// within a fifth of a percent, so a hundredth is margin enough. Faces inside
// the solid, where bodies touch or cross, go in the remesh, and with them
// bricks: a bed plate of two slabs, one on the other, stored a fifth fewer
// after it than its own triangles gave. Nearer the limit the relief itself
// judges the remeshed part, still before its own work.
constexpr double kWholeSurfaceMargin = 1.01;
constexpr double kBeforeRemeshMargin = 1.5;

bool OverBy(const SolidReliefEstimate& e, double margin) {
    return e.latticeBytes > margin * kSparseGridByteLimit || e.fieldBytes > margin * e.limitBytes;
}

bool RemeshGivesBackTheSurface(const PipelineStageCache& cache, double cell) {
    const TriangleMesh& part = cache.sourceMesh;
    const KnownCounts& known = cache.sourceCounts;
    const bool onePiece = known.edgesKnown && known.pieces != 0
                              ? known.openEdges == 0 && known.pieces == 1
                              : EdgeStatistics(part).openBoundaryEdges == 0 &&
                                    FindComponents(part, JoinThrough::SharedVertices).Count() == 1;
    // Lines a brick apart meet every face that holds a brick of its own.
    return onePiece && FacesAllOutside(part, 8.0 * cell);
}

// The solid relief that follows the remesh, judged on the part before it at
// the cell the remesh will give it: a field over what is safe is refused
// before the remesh's minutes of work. Where even every brick of the field's
// box fits, no brick is counted; else without a tree the bricks near the
// triangles are counted, an upper bound; only when that bound is over is the
// part's tree built to count them as the field build will.
bool SolidReliefFits(PipelineStageCache& cache, const RemeshSettings& settings) {
    const TriangleMesh& part = cache.sourceMesh;
    if (!IsValidMesh(part) || part.indices.empty()) return true;
    const double cell = ContourCellSize(MeshBounds(part), settings);
    const float largest = LargestHeightBound(cache, cell);
    const float cut = cache.settings.displacement.base.enabled ? part.boundsMin.z : part.boundsMin.z - 1000000.0f;
    SolidReliefEstimate estimate;
    if (BoundSolidRelief(part, cell, largest, cut, 1, estimate) && !OverBy(estimate, kWholeSurfaceMargin)) return true;
    cache.runState.trianglesMarkedBeforeRemesh += part.TriangleCount();
    estimate = EstimateSolidRelief(part, nullptr, cell, largest, cut, 1);
    if (!OverBy(estimate, kWholeSurfaceMargin)) return true;
    if (estimate.latticeBytes <= kSparseGridByteLimit) {
        AabbTree tree;
        tree.Build(part);
        estimate = EstimateSolidRelief(part, &tree, cell, largest, cut, 1);
        if (!OverBy(estimate, kWholeSurfaceMargin)) return true;
    }
    if (!OverBy(estimate, kBeforeRemeshMargin) && !RemeshGivesBackTheSurface(cache, cell)) return true;
    SolidDisplacementReport& report = cache.runState.solidReport;
    report.fieldTooLarge = true;
    report.askedCell = report.cell = cell;
    report.fieldBytesEstimate = estimate.latticeBytes;
    report.blocksEstimate = estimate.bricks;
    report.storedBytesEstimate = estimate.fieldBytes;
    report.storedBytesLimit = estimate.limitBytes;
    report.peakBytesEstimate = estimate.peakBytes;
    return false;
}

// Whether one piece's box holds another's, as a body inside another does.
// The pieces are few (a soup goes before this), so each pair is looked at.
bool PieceBoxHoldsAnother(const TriangleMesh& part, const Components& pieces) {
    constexpr float kFar = std::numeric_limits<float>::infinity();
    std::vector<BoundingBox> boxes(pieces.Count(), BoundingBox{{kFar, kFar, kFar}, {-kFar, -kFar, -kFar}, true});
    for (std::size_t t = 0; t < part.TriangleCount(); ++t) {
        BoundingBox& box = boxes[pieces.ofTriangle[t]];
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3f& p = part.vertices[part.indices[3 * t + k]].position;
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
        }
    }
    const auto holds = [](const BoundingBox& a, const BoundingBox& b) {
        return a.min.x <= b.min.x && a.min.y <= b.min.y && a.min.z <= b.min.z && a.max.x >= b.max.x &&
               a.max.y >= b.max.y && a.max.z >= b.max.z;
    };
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            if (a != b && holds(boxes[a], boxes[b])) return true;
        }
    }
    return false;
}

// Whether the solid relief with the remesh off takes the part through the
// contour remesh first, at the triangle size asked for. The field reads its
// heights at the part's corners, so triangles coarser than that size could
// not carry the relief; and it tells inside from outside by the parity of
// the surfaces a line crosses, so bodies that share a face or an edge, lie
// one inside another, cross, touch or lie closer than a print keeps apart
// would have a room they share read as outside, where the contour's winding
// makes their union. A soup, which the solid relief refuses in its own
// words, goes as it is, and a fine part of one clean piece costs only the
// passes over its edges; throws `Stopped`.
bool ContourFirst(const TriangleMesh& part, double cell, const ProgressCallback& progress) {
    if (!IsValidMesh(part) || part.indices.empty()) return false;
    RemeshReport unjoined;
    if (!UnjoinedRefusal(part, nullptr, unjoined).empty()) return false;
    if (MedianEdgeLength(part) > cell || EdgeStatistics(part).nonManifoldEdges != 0) return true;
    const Components pieces = FindComponents(part, JoinThrough::SharedEdges);
    if (pieces.Count() < 2) return false;
    if (PieceBoxHoldsAnother(part, pieces)) return true;
    CancelContext context;
    context.callback = &progress;
    context.stageName = "Remeshing";
    const ScopedCancelContext scope(context);
    AabbTree tree;
    tree.Build(part, TreeBoxes::kFitted, &context);
    return MeasureThinnestShellWall(part, tree, kThinnestPrintableGap).piecesJoined != 0;
}

StageOutcome TakePartAsItIs(PipelineStageCache& cache) {
    cache.remeshedMesh = cache.sourceMesh;
    cache.reliefInputMesh = cache.sourceMesh;
    cache.reliefInputCounts = cache.sourceCounts;
    cache.printBeforeDone = false;
    cache.runState.remeshedTriangles = cache.sourceMesh.TriangleCount();
    return StageOutcome::Done;
}

// Whether the pieces the contour meant to join became fewer bodies, from the
// shells of the part and of the remeshed part: a cell fine enough for their
// gap keeps them apart, and then the part's own figures are its size. Counted
// only where a join was meant, the part's once for all its runs.
bool JudgeRemeshJoin(PipelineStageCache& cache) {
    PipelineRunState& state = cache.runState;
    if (state.remeshReport.piecesJoined == 0) return false;
    CountPartShells(cache);
    state.remeshedShells = CountShells(cache.remeshedMesh);
    state.remeshedShellsCounted = true;
    state.remeshReport.join = JudgeJoin(state.partShells, state.remeshedShells, state.remeshReport.piecesJoined,
                                        state.remeshReport.piecesAfterJoin);
    return state.remeshReport.join.Joined();
}

}  // namespace

StageOutcome RunRemeshStage(PipelineStageCache& cache, const ProgressCallback& progress,
                            const std::function<void()>& workBegins) {
    PipelineRunState& state = cache.runState;
    state.remeshed = state.remeshKept = false;
    state.remeshMilliseconds = 0.0;
    state.estimate = 0;
    state.refused = false;
    state.remeshReport = {};
    state.remeshSize = {};
    state.remeshedShellsCounted = false;
    state.remeshedSidesCounted = 0;
    state.trianglesMarkedBeforeRemesh = 0;
    RemeshSettings settings = EffectiveRemeshSettings(cache.settings);
    // Refused before any work, where the part is to be made again at the
    // triangle size: with the remesh off and the moved relief its own
    // triangles carry the relief, however small.
    if (cache.settings.remeshEnabled || SolidFollows(cache)) {
        state.message = PartTooSmallForTriangles(cache.sourceMesh, settings);
        if (!state.message.empty()) return StageOutcome::Failed;
    }
    bool contour = cache.settings.remeshEnabled;
    if (JoinsBeforeSolid(cache.settings)) {
        try {
            contour = ContourFirst(cache.sourceMesh, ContourCellSize(MeshBounds(cache.sourceMesh), settings), progress);
        } catch (const Stopped&) {
            return StageOutcome::Stopped;
        }
    }
    if (!contour && !SolidFollows(cache)) return TakePartAsItIs(cache);
    if (cache.settings.maximumTriangles != 0) {
        const std::uint64_t total = EstimateRemesh(cache.sourceMesh, settings).expectedTotal;
        // A solid relief refuses a remeshed part a little under the limit, as
        // it makes more triangles than it is given; judged here, that refusal
        // comes before the remesh's minute of work rather than after it.
        if ((SolidFollows(cache) ? ReliefTriangleCount(total) : total) > cache.settings.maximumTriangles) {
            state.estimate = total;
            state.refused = true;
            return StageOutcome::Failed;
        }
    }
    state.solidReport = {};
    if (SolidFollows(cache) && !SolidReliefFits(cache, settings)) {
        state.message = kReliefMemoryMessage;
        return StageOutcome::Failed;
    }
    if (!contour) return TakePartAsItIs(cache);
    // With the remesh off the contour is never coarser than the part's own
    // triangles either, so that the part keeps the detail they hold: a
    // hundred crossing rods of 0.94 mm triangles joined at 1.2 mm kept the
    // solid relief after it working past a minute, at their own size seconds.
    if (!cache.settings.remeshEnabled) {
        settings.targetEdgeMillimetres =
            std::min(settings.targetEdgeMillimetres, std::max(0.05f, MedianEdgeLength(cache.sourceMesh)));
    }
    if (workBegins) workBegins();
    cache.remeshedMesh = cache.sourceMesh;
    if (settings.method == kRemeshIsotropic) {
        state.remeshReport = Remesh(cache.remeshedMesh, settings, progress);
    } else {
        const WhereWritten written({&cache.remeshedMesh},
                                   GridShift(cache.remeshedMesh, cache.writtenShift,
                                             ContourCellSize(MeshBounds(cache.remeshedMesh), settings)));
        state.remeshReport = Remesh(cache.remeshedMesh, settings, progress, &cache.sourceCounts, true);
    }
    state.remeshed = true;
    state.remeshedTriangles = cache.remeshedMesh.TriangleCount();
    // Counted once, for the size judged below and the relief's checks: by the
    // contour beside its projection, or else here, while the copy for the
    // relief, a pass on one thread, runs beside it. Where the contour
    // counted, the result's size is measured beside the copy instead.
    std::future<KnownCounts> counting;
    std::future<SurfaceFigures> measuring;
    if (!state.remeshReport.cancelled && state.remeshReport.failure.empty()) {
        const TriangleMesh& result = cache.remeshedMesh;
        if (!state.remeshReport.resultCounts.edgesKnown) {
            counting = StartOrDefer([&result] { return CountIndexEdges(result); });
            state.remeshedSidesCounted = result.indices.size();
        } else {
            measuring = StartOrDefer([&result, &counts = std::as_const(state.remeshReport.resultCounts)] {
                return MeasureSurfaceFigures(result, &counts);
            });
        }
    }
    cache.reliefInputMesh = cache.remeshedMesh;
    cache.reliefInputCounts = {};
    cache.printBeforeDone = false;
    if (state.remeshReport.cancelled) return StageOutcome::Stopped;
    if (!state.remeshReport.failure.empty()) {
        state.message = state.remeshReport.failure;
        return StageOutcome::Failed;
    }
    cache.reliefInputCounts = counting.valid() ? counting.get() : state.remeshReport.resultCounts;
    SurfaceFigures part = MeasureSurfaceFigures(cache.sourceMesh, &cache.sourceCounts);
    const SurfaceFigures remeshed =
        measuring.valid() ? measuring.get() : MeasureSurfaceFigures(cache.remeshedMesh, &cache.reliefInputCounts);
    if (JudgeRemeshJoin(cache)) JoinFigures(part, MeasureJoinedFigures(cache.sourceMesh));
    state.remeshSize = JudgeRemeshSize(part, remeshed);
    // The contour makes the union of the part's bodies: a result that holds
    // what they hold together keeps the part's size even where they were one
    // body already, as a face two bodies share or a body inside another is
    // no surface of the union.
    if (settings.method != kRemeshIsotropic && state.remeshSize.verdict != RemeshSizeVerdict::kKept &&
        !state.remeshReport.join.Joined()) {
        JoinFigures(part, MeasureJoinedFigures(cache.sourceMesh));
        const RemeshSizeChange asUnion = JudgeRemeshSize(part, remeshed);
        if (asUnion.verdict == RemeshSizeVerdict::kKept) state.remeshSize = asUnion;
    }
    return StageOutcome::Done;
}

std::int32_t MaskGridCells(const PipelineSettings& settings) {
    return settings.faceMaskMode != 1 ? std::clamp(settings.occupancyCells, 16, 1024) : 0;
}

StageOutcome RunMaskStage(PipelineStageCache& cache, const ProgressCallback& progress, OccupancyGridAhead* ahead) {
    PipelineRunState& state = cache.runState;
    const PipelineSettings& settings = cache.settings;
    cache.reliefCoverage = {};
    state.coverage = {};
    state.coverageStatistics = {};
    state.coverageTaken = false;
    state.texturedVertices = 0;
    state.maskGridAhead = false;
    const TriangleMesh& relief = cache.reliefInputMesh;
    if (!HoldsTriangles(relief)) return StageOutcome::Done;
    const OccupancyGrid* grid = nullptr;
    if (const std::int32_t cells = MaskGridCells(settings); cells != 0) {
        if (!cache.gridBuilt || cache.occupancyGrid.resolution != cells) {
            using Taken = OccupancyGridAhead::Taken;
            const Taken taken = ahead != nullptr ? ahead->Take(cache.sourceMesh, cells, cache.occupancyGrid, progress)
                                                 : Taken::kNone;
            if (taken == Taken::kStopped) {
                cache.occupancyGrid = OccupancyGrid{};
                cache.gridBuilt = false;
                return StageOutcome::Stopped;
            }
            state.maskGridAhead = taken == Taken::kGrid;
            const bool built = taken == Taken::kGrid || cache.occupancyGrid.Build(cache.sourceMesh, cells, progress);
            cache.gridBuilt = cache.occupancyGrid.surfaceCells > 0;
            if (!built) return StageOutcome::Stopped;
        }
        if (cache.gridBuilt) grid = &cache.occupancyGrid;
    }
    // Each step below takes about half a second on a part of millions of
    // triangles, so the callback is asked between them.
    const auto goOn = [&progress] { return ReportProgress(progress, kOccupancyStage, -1.0f); };
    // The weights ask as they go: on two CPUs they take about a second.
    CancelContext weighing;
    weighing.callback = &progress;
    weighing.stageName = kOccupancyStage;
    try {
        if (grid != nullptr && IsValidMesh(relief)) {
            if (!goOn()) return StageOutcome::Stopped;
            const std::vector<std::uint8_t> mask = FlagsToMask(ClassifyOutwardFaces(*grid, relief, nullptr, &weighing));
            if (!goOn()) return StageOutcome::Stopped;
            cache.reliefCoverage = ComputeTextureWeights(relief, settings.projection, &mask, settings.displacement,
                                                         settings.tileFrame, &settings.masks, &weighing);
        } else {
            cache.reliefCoverage = ComputeTextureWeights(relief, settings.projection, nullptr, settings.displacement,
                                                         settings.tileFrame, &settings.masks, &weighing);
        }
    } catch (const Stopped&) {
        cache.reliefCoverage = {};
        return StageOutcome::Stopped;
    }
    if (!goOn()) {
        cache.reliefCoverage = {};
        return StageOutcome::Stopped;
    }
    if (cache.reliefCoverage.MatchesMesh(relief)) {
        const std::vector<float>& weights = cache.reliefCoverage.vertexWeights;
        state.coverageTaken = true;
        state.texturedVertices =
            static_cast<std::uint64_t>(std::count_if(weights.begin(), weights.end(), [](float w) { return w > 0.0f; }));
    }
    if (settings.faceMaskMode == 0 && cache.reliefCoverage.texturedFaces.size() == relief.TriangleCount()) {
        state.coverageStatistics = CoverageStatistics(relief, cache.reliefCoverage.texturedFaces);
    }
    return StageOutcome::Done;
}

namespace {

// How finely the relief input can carry the texture, and the texture's
// second blur, which keeps detail finer than the triangles from aliasing.
void MeasureSampling(PipelineStageCache& cache) {
    SamplingReport& sampling = cache.runState.sampling;
    HeightMap& texture = cache.texture;
    const Projection fitted = ProjectionWithWholeTiles(cache.settings.projection, texture.settings);
    float zoom = SmallestLayerZoom(fitted);
    if (!(zoom > 0.0f)) zoom = 1.0f;
    const float width = texture.settings.widthMillimetres;
    if (HoldsTriangles(cache.reliefInputMesh) && width > 0.0f && texture.width > 0) {
        const float triangle = MedianEdgeLength(cache.reliefInputMesh);
        const float texel = zoom * width / static_cast<float>(texture.width);
        sampling.triangleMillimetres = triangle;
        sampling.texelMillimetres = texel;
        if (triangle > 0.0f && texel > 0.0f) {
            sampling.measured = true;
            sampling.pixelsPerEdge = triangle / texel;
            sampling.finestMillimetres = 2.0f * triangle;
            sampling.suggestedTextureMillimetres = width * sampling.pixelsPerEdge * 0.5f;
            sampling.suggestedTriangleMillimetres = 2.0f * texel;
        }
    }
    const float secondBlur = std::max(0.0f, sampling.triangleMillimetres / zoom);
    if (texture.minimumBlurMillimetres != secondBlur) {
        texture.minimumBlurMillimetres = secondBlur;
        texture.ApplyBlur();
    }
    const float own = texture.settings.blurMillimetres;
    sampling.filterMillimetres = std::max({secondBlur, own, 0.0f});
    sampling.filterRaised = sampling.filterMillimetres > own;
}

// One signed height per vertex of the relief input, weighted by the coverage
// when it fits; the run state keeps their figures.
std::vector<float> SolidHeights(PipelineStageCache& cache) {
    const PipelineSettings& settings = cache.settings;
    const TriangleMesh& relief = cache.reliefInputMesh;
    const bool matches = cache.reliefCoverage.MatchesMesh(relief);
    std::vector<float> heights =
        SampleDisplacementHeights(relief, settings.projection, cache.texture, settings.displacement,
                                  matches ? &cache.reliefCoverage.faceMask : nullptr, settings.tileFrame);
    if (matches) {
        for (std::size_t v = 0; v < heights.size(); ++v) heights[v] *= cache.reliefCoverage.vertexWeights[v];
    }
    PipelineRunState& state = cache.runState;
    state.heightCount = heights.size();
    state.midLevel = ResolveMidLevel(cache.texture, settings.displacement);
    if (!heights.empty()) {
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        state.smallestHeight = *low;
        state.largestHeight = *high;
        state.heightRange = *high - *low;
    }
    state.nonZeroHeights =
        static_cast<std::uint64_t>(std::count_if(heights.begin(), heights.end(), [](float h) { return h != 0.0f; }));
    return heights;
}

SolidDisplacementOptions SolidOptions(const PipelineStageCache& cache) {
    const PipelineSettings& settings = cache.settings;
    const TriangleMesh& relief = cache.reliefInputMesh;
    SolidDisplacementOptions options;
    // The triangle size asked for sets the cell, the remesh on or off: the
    // part's own triangles, 10 mm on a plain box, would eat it. The remesh
    // stage and the relief's own memory gates refuse a field that would not
    // fit before the work.
    options.cellSize = ContourCellSize(MeshBounds(relief), EffectiveRemeshSettings(settings));
    options.holdCells = 2.0f;
    options.cutEnabled = settings.displacement.base.enabled;
    options.cutZ = relief.boundsMin.z;
    options.maximumTriangles =
        settings.maximumTriangles != 0 ? settings.maximumTriangles : std::numeric_limits<std::uint64_t>::max();
    options.lineWidth = settings.printability.lineWidthMillimetres;
    options.exactDistances = false;
    options.rayCount = 3;
    options.keepSlotsAndWallsOpen = true;
    options.sharpRelief = true;
    options.checkField = false;
    return options;
}

StageOutcome DisplaceAsSolid(PipelineStageCache& cache, const ProgressCallback& progress) {
    PipelineRunState& state = cache.runState;
    const TriangleMesh& relief = cache.reliefInputMesh;
    // A texture given after the part was taken as it is comes here first.
    state.message = PartTooSmallForTriangles(relief, EffectiveRemeshSettings(cache.settings));
    if (!state.message.empty()) return StageOutcome::Failed;
    // The heights and the tree take about a second each on a part of
    // millions of triangles, so the callback is asked after each, and the
    // tree's build asks it as it goes.
    std::vector<float> heights = SolidHeights(cache);
    if (!ReportProgress(progress, "Displacing", -1.0f)) return StageOutcome::Stopped;
    // The relief input and the result lie where the part will be written
    // until the stage ends, with the tree built there.
    const WhereWritten written({&cache.reliefInputMesh, &cache.displacedMesh},
                               GridShift(cache.reliefInputMesh, cache.writtenShift, SolidOptions(cache).cellSize));
    AabbTree tree;
    CancelContext building;
    building.callback = &progress;
    building.stageName = "Displacing";
    try {
        tree.Build(relief, TreeBoxes::kWhole, &building);
    } catch (const Stopped&) {
        return StageOutcome::Stopped;
    }
    if (!ReportProgress(progress, "Displacing", -1.0f)) return StageOutcome::Stopped;
    TriangleMesh output;
    const bool ok =
        DisplaceSolid(relief, std::move(heights), SolidOptions(cache), progress, output, state.solidReport, &tree,
                      &cache.reliefInputCounts);
    state.solidRan = true;
    const SolidDisplacementReport& report = state.solidReport;
    if (!ok) {
        if (report.stopped) return StageOutcome::Stopped;
        if (report.refused) {
            state.solidRefused = true;
            state.refused = true;
            state.estimate = report.triangleEstimate;
        } else if (report.fieldTooLarge) {
            state.message = kReliefMemoryMessage;
        } else {
            state.message =
                report.failure.empty() ? "The relief could not be made. Nothing was changed." : report.failure;
        }
        return StageOutcome::Failed;
    }
    // Every piece went as too small or too thin to print: a run that leaves
    // nothing is no result, and the part must stay as it was.
    if (!HoldsTriangles(output)) {
        state.message = kReliefLeftNothingMessage;
        return StageOutcome::Failed;
    }
    cache.displacedMesh = std::move(output);
    // The coverage transfer polls a cancellation context of its own.
    CancelContext context;
    context.callback = &progress;
    context.stageName = "Displacing";
    try {
        ScopedCancelContext scope(context);
        cache.displacedCoverage = TransferTextureCoverage(relief, cache.reliefCoverage, cache.displacedMesh, &tree);
        // The contour strays a few hundredths past any surface; the relief
        // on the result is never more than the heights asked for.
        state.reliefDepth = ContouredReliefDepth(relief, tree, cache.displacedMesh);
        if (state.reliefDepth) state.reliefDepth = std::min(*state.reliefDepth, state.heightRange);
    } catch (const Stopped&) {
        return StageOutcome::Stopped;
    }
    return StageOutcome::Done;
}

}  // namespace

StageOutcome RunDisplacementStage(PipelineStageCache& cache, const ProgressCallback& progress) {
    PipelineRunState& state = cache.runState;
    state.displacementReport = {};
    state.hasDisplacementReport = false;
    state.solidReport = {};
    state.solidRan = false;
    state.solidRefused = false;
    state.reliefDepth.reset();
    state.sampling = {};
    state.heightCount = state.nonZeroHeights = 0;
    state.midLevel = state.smallestHeight = state.largestHeight = state.heightRange = 0.0f;
    const PipelineSettings& settings = cache.settings;
    if (!settings.displacementEnabled || !HasHeights(cache.texture)) {
        cache.displacedMesh = cache.reliefInputMesh;
        cache.displacedCoverage = cache.reliefCoverage;
        return StageOutcome::Done;
    }
    MeasureSampling(cache);
    if (settings.displacement.method == DisplacementMethod::Mesh) {
        cache.displacedMesh = cache.reliefInputMesh;
        state.displacementReport = ApplyDisplacement(cache.displacedMesh, settings.projection, cache.texture,
                                                     cache.reliefCoverage.vertexWeights, settings.displacement,
                                                     &cache.reliefCoverage.faceMask, settings.tileFrame, progress);
        if (state.displacementReport.stopped) return StageOutcome::Stopped;
        state.hasDisplacementReport = true;
        state.reliefDepth = MovedReliefDepth(cache.reliefInputMesh, cache.displacedMesh);
        state.reliefEven = MovesAreEven(cache.reliefInputMesh, cache.displacedMesh);
        cache.displacedCoverage = cache.reliefCoverage;
        return StageOutcome::Done;
    }
    return DisplaceAsSolid(cache, progress);
}

}  // namespace ridgeforge::mesh
