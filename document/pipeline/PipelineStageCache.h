// The stage meshes of the last run with the settings they were made with, and
// the stage plan: which stage is the first that must run again for new
// settings, and which cached mesh is still valid for them.
//
// A stage's dirty flag is cleared by the stage when it completes and set by
// MarkDirty, ClearCache and construction; a stage that is switched off keeps
// its flag, which takes effect when the stage is switched on again. One thread
// at a time touches the cache: the worker during a run, the requesting thread
// only while no worker runs. Nothing here locks.
#pragma once

#include <cstdint>

#include "mesh/TextureCoverage.h"
#include "mesh/remesh/KnownCounts.h"
#include "mesh/TriangleMesh.h"
#include "relief/mapping/OccupancyGrid.h"
#include "document/pipeline/PipelineRunState.h"
#include "document/pipeline/PipelineSettings.h"
#include "textures/HeightMap.h"

namespace ridgeforge::mesh {

// Both the vertex list and the index list are non-empty.
inline bool HoldsTriangles(const TriangleMesh& mesh) { return !mesh.vertices.empty() && !mesh.indices.empty(); }

// The same heights as the user sees them, with the same settings: a texture
// rendered or loaded anew holds new lists, so the values are compared when
// the lists differ. The name does not count.
bool SameTexture(const HeightMap& a, const HeightMap& b);

struct PipelineStageCache {
    TriangleMesh sourceMesh;
    // What the part's check counted of the source's index list, so that the
    // remesh does not count it again (empty when nobody handed it in).
    KnownCounts sourceCounts;
    TriangleMesh remeshedMesh;
    // The mesh before the relief, and what the remesh stage counted of its
    // index list (the source's counts when it took the source as it is).
    TriangleMesh reliefInputMesh;
    KnownCounts reliefInputCounts;
    // With the mesh method, the relief input's vertices moved; with the solid method, a new mesh.
    TriangleMesh displacedMesh;
    // After Simplify and cleanup.
    TriangleMesh finalMesh;
    TextureCoverage reliefCoverage;
    TextureCoverage displacedCoverage;
    PipelineSettings settings;
    // The pipeline's copy, which the relief stage may blur further.
    HeightMap texture;
    // The texture as last handed in, and as handed in for the relief that
    // the displacement stage last made: handed back (an Undo, the same preset
    // made again), the cached relief is current again.
    HeightMap handedTexture;
    HeightMap reliefTexture;
    bool textureDiffers = false;
    OccupancyGrid occupancyGrid;
    bool gridBuilt = false;
    // Only the finishing settings changed since the last run.
    bool finishingOnly = false;
    bool printCheckDone = false;
    PrintabilitySettings printCheckSettings = PipelinePrintabilityDefaults();
    // The print check of the relief input, kept while that mesh and the
    // check's settings stay: a new relief needs no new check of the part
    // before it. Whatever replaces the relief input clears the flag.
    bool printBeforeDone = false;
    PrintabilitySettings printBeforeSettings = PipelinePrintabilityDefaults();
    PrintabilityReport printBefore;
    bool wallsMeasured = false;
    float wallLineWidthMillimetres = 0.42f;
    float wallThresholdMillimetres = 0.0f;
    float wallMinimumMoveMillimetres = 0.02f;
    // While a run's stages work near the origin, what puts their meshes back
    // where the part lies (zero otherwise): a stage that judges its result
    // as it will be written adds it.
    Vec3f writtenShift{};
    bool stageDirty[kPipelineStageCount] = {true, true, true, true};
    // The last run ended before its finishing run completed (stopped, refused
    // or failed): finalMesh may hold a mesh nobody checked, so the result is
    // not current whichever stages are switched on.
    bool runUnfinished = false;
    PipelineRunState runState;

    PipelineStageCache() { occupancyGrid.resolution = 256; }

    PipelinePlan CompareSettings(const PipelineSettings& next) const;
    static bool FinishingSettingsEqual(const PipelineSettings& a, const PipelineSettings& b);
    // Records what the new settings make stale and adopts them.
    void MarkDirty(const PipelineSettings& next);
    PipelinePlan FirstStageToRun(const PipelineSettings& next) const;
    // The newest cached mesh still valid for the new settings.
    const TriangleMesh& LatestValidMesh(const PipelineSettings& next) const;
    // Empties the meshes, coverages and run state and dirties every stage;
    // the settings and the texture stay.
    void ClearCache();
    // A new part: ClearCache, then the part becomes the source and, when it
    // holds triangles, also the final mesh; `counts` are those of its index list.
    // `copy`, when it holds the part's triangles, is a copy of `mesh` made
    // by the caller (off the window's thread) and becomes the final mesh.
    void TakeSource(TriangleMesh mesh, KnownCounts counts = {}, TriangleMesh copy = {});

    // A texture other than the relief's makes the relief and what follows due.
    bool IsDirty(PipelineStage stage) const {
        return stageDirty[static_cast<int>(stage)] || (textureDiffers && stage >= PipelineStage::Displacement);
    }
    bool AnyDirty() const;
    // The texture for the next runs.
    void TakeTexture(HeightMap next);
    // A run was joined and its result will never be published: whatever it
    // finished went unchecked by the user, so its finishing run is due again
    // and the cached result is not taken for a current one.
    void RunDropped();
    // The displacement stage made its relief with the texture last handed in.
    void ReliefMadeWithHandedTexture();
    void SetDirty(PipelineStage stage, bool dirty) { stageDirty[static_cast<int>(stage)] = dirty; }
};

}  // namespace ridgeforge::mesh
