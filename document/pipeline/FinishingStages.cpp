// The stages after the relief: simplify (flat areas, then the whole mesh)
// and the cleanup, each carrying the texture coverage along through its
// new-to-old vertex and face maps. A simplification pass that left the
// surface crossing or folding where its input did not is run again with
// those places held. A stop inside either simplification puts the displaced
// mesh back and ends the run as stopped.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "relief/mapping/TextureWeights.h"
#include "relief/repair/SimplifyWithoutDamage.h"
#include "mesh/simplify/SimplifyFlatAreas.h"
#include "mesh/simplify/SimplifyMesh.h"
#include "mesh/Weld.h"
#include "document/pipeline/PipelineStages.h"

namespace ridgeforge::mesh {
namespace {

std::vector<std::uint32_t> Identity(std::size_t count) {
    std::vector<std::uint32_t> map(count);
    std::iota(map.begin(), map.end(), 0u);
    return map;
}

// The map of `later` (result to middle) followed by `earlier` (middle to
// input); an empty map stands for the identity.
std::vector<std::uint32_t> Compose(const std::vector<std::uint32_t>& earlier, const std::vector<std::uint32_t>& later) {
    if (later.empty()) return earlier;
    if (earlier.empty()) return later;
    std::vector<std::uint32_t> out(later.size());
    for (std::size_t i = 0; i < later.size(); ++i) {
        out[i] = later[i] < earlier.size() ? earlier[later[i]] : later[i];
    }
    return out;
}

void KeepDisplaced(PipelineStageCache& cache) {
    cache.finalMesh = cache.displacedMesh;
    cache.runState.coverage = cache.displacedCoverage;
    cache.runState.resultTriangles = cache.finalMesh.TriangleCount();
}

}  // namespace

StageOutcome RunSimplifyStage(PipelineStageCache& cache, const ProgressCallback& progress,
                              std::unique_ptr<MovementMeasureBeside>* movement) {
    PipelineRunState& state = cache.runState;
    const PipelineSettings& settings = cache.settings;
    state.flatAreaReport = {};
    state.simplifyReport = {};
    state.flatAreasRan = false;
    state.simplifyRan = false;
    if (!settings.simplifyEnabled || !HoldsTriangles(cache.displacedMesh)) {
        KeepDisplaced(cache);
        return StageOutcome::Done;
    }
    const bool protect = settings.simplify.protectTexturedFaces &&
                         cache.displacedCoverage.texturedFaces.size() == cache.displacedMesh.TriangleCount();
    std::vector<std::uint32_t> vertexMap;
    std::vector<std::uint32_t> faceMap;
    if (settings.simplify.flatAreas) {
        const std::vector<std::uint8_t>* textured = protect ? &cache.displacedCoverage.texturedFaces : nullptr;
        const std::uint64_t kept = textured
                                       ? static_cast<std::uint64_t>(std::count_if(
                                             textured->begin(), textured->end(), [](std::uint8_t b) { return b != 0; }))
                                       : 0;
        const auto flatAreas = [&](const std::vector<std::uint8_t>* hold, SimplifyPassResult& out) {
            // Copying a mesh of millions of triangles takes a good part of a second.
            if (!ReportProgress(progress, "Simplifying flat areas", 0.0f)) {
                state.flatAreaReport.cancelled = true;
                out.stopped = true;
                return;
            }
            out.mesh = cache.displacedMesh;
            TextureCoverage keep;
            if (hold) keep.texturedFaces = CombineHeld(*hold, textured);
            state.flatAreaReport = SimplifyFlatAreas(out.mesh,
                                                     hold       ? &keep
                                                     : textured ? &cache.displacedCoverage
                                                                : nullptr,
                                                     settings.simplify, progress);
            // The faces held against damage are not the texture's.
            if (hold) state.flatAreaReport.facesKeptForTexture = kept;
            out.stopped = state.flatAreaReport.cancelled;
            out.vertexMap = state.flatAreaReport.vertexMap;
            out.faceMap = state.flatAreaReport.faceMap;
        };
        SimplifyPassResult flat;
        state.flatAreasRan = true;
        if (!SimplifyWithoutNewDamage(cache.displacedMesh, flatAreas, progress, "Simplifying flat areas", flat,
                                      cache.writtenShift)) {
            KeepDisplaced(cache);
            return StageOutcome::Stopped;
        }
        cache.finalMesh = std::move(flat.mesh);
        vertexMap = std::move(flat.vertexMap);
        faceMap = std::move(flat.faceMap);
    } else {
        cache.finalMesh = cache.displacedMesh;
    }
    if (settings.simplify.wholeMesh) {
        // The textured faces, carried through the flat-area face map.
        std::vector<std::uint8_t> textured;
        if (protect) {
            const std::vector<std::uint8_t>& bytes = cache.displacedCoverage.texturedFaces;
            textured.resize(cache.finalMesh.TriangleCount());
            for (std::size_t t = 0; t < textured.size(); ++t) {
                const std::size_t from = faceMap.empty() ? t : faceMap[t];
                textured[t] = from < bytes.size() ? bytes[from] : 0;
            }
        }
        const DisplacementBase& base = settings.displacement.base;
        const MeshSimplifyOptions options{settings.simplify.meshDetailError,
                                          0,
                                          base.enabled ? std::clamp(base.axis, 0, 2) : 2,
                                          78.0f,
                                          true,
                                          protect ? &textured : nullptr,
                                          0.0f};
        state.simplifyRan = true;
        state.simplifyReport =
            SimplifyMeshWithoutNewDamage(cache.finalMesh, options, progress, cache.writtenShift, movement);
        if (state.simplifyReport.stopped) {
            KeepDisplaced(cache);
            return StageOutcome::Stopped;
        }
        vertexMap = Compose(vertexMap, state.simplifyReport.sourceVertex);
        faceMap = Compose(faceMap, state.simplifyReport.sourceTriangle);
    }
    if (vertexMap.empty()) vertexMap = Identity(cache.finalMesh.vertices.size());
    if (faceMap.empty()) faceMap = Identity(cache.finalMesh.TriangleCount());
    state.coverage =
        RemapTextureCoverage(cache.displacedCoverage, cache.displacedMesh, cache.finalMesh, vertexMap, faceMap);
    state.resultTriangles = cache.finalMesh.TriangleCount();
    return StageOutcome::Done;
}

bool CleanupChangedMesh(const ExportCleanupReport& report) {
    return report.verticesMerged > 0 || report.collapsedTrianglesDropped > 0 || report.holesFilled > 0;
}

void RunCleanupStage(PipelineStageCache& cache) {
    PipelineRunState& state = cache.runState;
    state.cleanupReport = {};
    TriangleMesh& mesh = cache.finalMesh;
    if (!HoldsTriangles(mesh)) return;
    mesh.RecomputeBounds();
    // Far out the automatic tolerance outgrows a thin wall or sheet pair;
    // the weld stops short of the narrowest gap along the normals.
    const float tolerance = mesh.boundsValid ? AutomaticWeldToleranceKeepingGaps(mesh) : 0.0f;
    // The coverage maps need the mesh as it was; keep it only when there is a coverage to carry.
    TriangleMesh before;
    if (!state.coverage.vertexWeights.empty()) before = mesh;
    state.cleanupReport = CleanupForExport(mesh, tolerance, cache.settings.cleanup);
    const ExportCleanupReport& report = state.cleanupReport;
    if (!CleanupChangedMesh(report) && report.collapsesRefused == 0 && report.holesLeftOpen == 0 &&
        report.zeroAreaTrianglesLeft == 0 && report.sheetsLeftOpen == 0) {
        return;
    }
    if (!state.coverage.vertexWeights.empty()) {
        const std::vector<std::uint32_t> vertexMap =
            report.vertexOrigins.empty() ? Identity(mesh.vertices.size()) : report.vertexOrigins;
        const std::vector<std::uint32_t> faceMap =
            report.triangleOrigins.empty() ? Identity(mesh.TriangleCount()) : report.triangleOrigins;
        state.coverage = RemapTextureCoverage(state.coverage, before, mesh, vertexMap, faceMap);
    }
    state.resultTriangles = mesh.TriangleCount();
}

}  // namespace ridgeforge::mesh
