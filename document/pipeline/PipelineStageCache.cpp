// The stage plan over the cached settings and dirty flags. A stage that is
// already due wins over a later difference in the settings, and a change of
// the finishing settings alone re-runs only the finishing run, which hangs
// off the Simplify stage. A run that did not reach its end leaves the result
// due whatever is switched on.
#include "document/pipeline/PipelineStageCache.h"

#include <utility>

namespace ridgeforge::mesh {
bool SameTexture(const HeightMap& a, const HeightMap& b) {
    if (a.width != b.width || a.height != b.height || !(a.settings == b.settings) ||
        a.neutralHeight != b.neutralHeight || a.minimumBlurMillimetres != b.minimumBlurMillimetres) {
        return false;
    }
    return a.pixels.SharesWith(b.pixels) || a.pixels == b.pixels;
}

bool PipelineStageCache::AnyDirty() const {
    for (int s = 0; s < kPipelineStageCount; ++s) {
        if (IsDirty(static_cast<PipelineStage>(s))) return true;
    }
    return false;
}

void PipelineStageCache::TakeTexture(HeightMap next) {
    texture = std::move(next);
    handedTexture = texture;
    textureDiffers = !SameTexture(handedTexture, reliefTexture);
}

void PipelineStageCache::RunDropped() {
    // The stages that completed keep their meshes and clear flags: only the
    // part of the run that makes and checks the result is repeated.
    runUnfinished = true;
    SetDirty(PipelineStage::Simplify, true);
}

void PipelineStageCache::ReliefMadeWithHandedTexture() {
    reliefTexture = handedTexture;
    textureDiffers = false;
}

PipelinePlan PipelineStageCache::CompareSettings(const PipelineSettings& next) const {
    return mesh::CompareSettings(settings, next);
}

bool PipelineStageCache::FinishingSettingsEqual(const PipelineSettings& a, const PipelineSettings& b) {
    return mesh::FinishingSettingsEqual(a, b);
}

void PipelineStageCache::MarkDirty(const PipelineSettings& next) {
    const PipelinePlan plan = CompareSettings(next);
    const bool finishingSame = FinishingSettingsEqual(settings, next);
    const bool noneDirty = !AnyDirty();
    settings = next;
    if (plan.any) {
        for (int s = plan.stage; s < kPipelineStageCount; ++s) stageDirty[s] = true;
        finishingOnly = false;
    } else if (!finishingSame) {
        SetDirty(PipelineStage::Simplify, true);
        // A stage already due keeps the flag as it was.
        if (noneDirty) finishingOnly = true;
    }
}

PipelinePlan PipelineStageCache::FirstStageToRun(const PipelineSettings& next) const {
    PipelinePlan plan = CompareSettings(next);
    if (!plan.any && !FinishingSettingsEqual(settings, next)) {
        plan = {static_cast<std::int32_t>(PipelineStage::Simplify), true};
    }
    const bool switchedOn[kPipelineStageCount] = {next.remeshEnabled, true, next.displacementEnabled,
                                                  next.simplifyEnabled};
    for (int s = 0; s < kPipelineStageCount; ++s) {
        if (!IsDirty(static_cast<PipelineStage>(s)) || !switchedOn[s]) continue;
        if (!plan.any || s < plan.stage) plan = {s, true};
        break;
    }
    if (runUnfinished) {
        // Due from the last stage that is on and shapes the result, so that
        // the step the unchecked mesh came from is the one shown as stale.
        std::int32_t last = static_cast<std::int32_t>(PipelineStage::Mask);
        if (next.simplifyEnabled) {
            last = static_cast<std::int32_t>(PipelineStage::Simplify);
        } else if (next.displacementEnabled) {
            last = static_cast<std::int32_t>(PipelineStage::Displacement);
        } else if (next.remeshEnabled) {
            last = static_cast<std::int32_t>(PipelineStage::Remesh);
        }
        if (!plan.any || last < plan.stage) plan = {last, true};
    }
    return plan;
}

const TriangleMesh& PipelineStageCache::LatestValidMesh(const PipelineSettings& next) const {
    const PipelinePlan plan = FirstStageToRun(next);
    if (!plan.any) return finalMesh;
    const auto firstHolding = [](std::initializer_list<const TriangleMesh*> meshes) -> const TriangleMesh& {
        for (const TriangleMesh* m : meshes) {
            if (HoldsTriangles(*m)) return *m;
        }
        return **(meshes.end() - 1);
    };
    const bool simplifyOff = !settings.simplifyEnabled && !next.simplifyEnabled;
    switch (static_cast<PipelineStage>(plan.stage)) {
        case PipelineStage::Remesh:
            return sourceMesh;
        case PipelineStage::Mask:
        case PipelineStage::Displacement:
            if (!settings.displacementEnabled && !next.displacementEnabled && simplifyOff &&
                HoldsTriangles(finalMesh)) {
                return finalMesh;
            }
            return firstHolding({&reliefInputMesh, &remeshedMesh, &sourceMesh});
        case PipelineStage::Simplify:
            if (simplifyOff && HoldsTriangles(finalMesh)) return finalMesh;
            return firstHolding({&displacedMesh, &reliefInputMesh, &remeshedMesh, &sourceMesh});
    }
    return finalMesh;
}

void PipelineStageCache::ClearCache() {
    sourceMesh = {};
    sourceCounts = {};
    remeshedMesh = {};
    reliefInputMesh = {};
    reliefInputCounts = {};
    displacedMesh = {};
    finalMesh = {};
    reliefCoverage = {};
    displacedCoverage = {};
    gridBuilt = false;
    finishingOnly = false;
    printCheckDone = false;
    printBeforeDone = false;
    printBefore = {};
    wallsMeasured = false;
    runUnfinished = false;
    runState = {};
    for (bool& dirty : stageDirty) dirty = true;
    // No relief is kept: none was made with any texture.
    reliefTexture = {};
    textureDiffers = !SameTexture(handedTexture, reliefTexture);
}

void PipelineStageCache::TakeSource(TriangleMesh mesh, KnownCounts counts, TriangleMesh copy) {
    ClearCache();
    sourceMesh = std::move(mesh);
    sourceCounts = counts;
    if (!HoldsTriangles(sourceMesh)) return;
    sourceMesh.RecomputeBounds();
    const bool copied =
        copy.vertices.size() == sourceMesh.vertices.size() && copy.indices.size() == sourceMesh.indices.size();
    if (!copied) {
        finalMesh = sourceMesh;
        return;
    }
    finalMesh = std::move(copy);
    finalMesh.boundsMin = sourceMesh.boundsMin;
    finalMesh.boundsMax = sourceMesh.boundsMax;
    finalMesh.boundsValid = sourceMesh.boundsValid;
}

}  // namespace ridgeforge::mesh
