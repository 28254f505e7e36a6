// The stage plan's comparison of two settings records. Floats compare
// exactly throughout: any change of a number is a change, and a NaN is never
// equal, so a result made with one is never taken as current.
#include "document/pipeline/PipelineSettings.h"

namespace ridgeforge::mesh {

const char* PipelineStageName(std::int32_t stage) {
    switch (stage) {
        case 0:
            return "Remesh";
        case 1:
            return "Mask";
        case 2:
            return "Displacement";
        case 3:
            return "Simplify";
        default:
            return "Unknown";
    }
}

RemeshSettings EffectiveRemeshSettings(const PipelineSettings& settings) {
    RemeshSettings remesh = settings.remesh;
    // With the solid relief switched on, the copy's method becomes the contour method whatever the
    // user picked, so comparisons see what a run will really use.
    if (settings.displacementEnabled && settings.displacement.method == DisplacementMethod::Solid) {
        remesh.method = kRemeshContour;
    }
    return remesh;
}

bool JoinsBeforeSolid(const PipelineSettings& settings) {
    return !settings.remeshEnabled && settings.displacementEnabled &&
           settings.displacement.method == DisplacementMethod::Solid;
}

bool RemeshInputsDiffer(const PipelineSettings& a, const PipelineSettings& b) {
    if (a.remeshEnabled != b.remeshEnabled) return true;
    // While both runs remesh, only the effective settings count: picking another method while a
    // solid relief is on changes nothing, since both resolve to contouring.
    if (a.remeshEnabled) return !(EffectiveRemeshSettings(a) == EffectiveRemeshSettings(b));
    if (JoinsBeforeSolid(a) != JoinsBeforeSolid(b)) return true;
    // With both remesh switches off, the target edge matters only when the solid relief joins the
    // part. For example, 0.5 against 0.4 under a solid relief plans Remesh; under the mesh method
    // it plans nothing.
    return JoinsBeforeSolid(a) && a.remesh.targetEdgeMillimetres != b.remesh.targetEdgeMillimetres;
}

bool FinishingSettingsEqual(const PipelineSettings& a, const PipelineSettings& b) {
    return a.cleanup.weldCollapsedTriangles == b.cleanup.weldCollapsedTriangles &&
           a.cleanup.fillHoles == b.cleanup.fillHoles &&
           a.cleanup.maximumHoleMillimetres == b.cleanup.maximumHoleMillimetres &&
           a.cleanup.maximumSlitWidthMillimetres == b.cleanup.maximumSlitWidthMillimetres &&
           a.printCheckEnabled == b.printCheckEnabled && a.printability == b.printability &&
           a.wallLineWidthMillimetres == b.wallLineWidthMillimetres &&
           a.wallThresholdMillimetres == b.wallThresholdMillimetres &&
           a.wallMinimumMoveMillimetres == b.wallMinimumMoveMillimetres;
}

namespace {

bool MaskInputsDiffer(const PipelineSettings& a, const PipelineSettings& b) {
    // The side picked for editing changes nothing the Mask stage reads.
    Projection pa = a.projection;
    Projection pb = b.projection;
    // The copies are compared with the active layer set to one value on both, so picking a side
    // never re-runs Mask.
    pa.activeLayer = -1;
    pb.activeLayer = -1;
    return !(pa == pb) || a.faceMaskMode != b.faceMaskMode || a.occupancyCells != b.occupancyCells ||
           !(a.tileFrame == b.tileFrame) || !(a.masks == b.masks) ||
           a.displacement.outsideRule != b.displacement.outsideRule;
}

}  // namespace

PipelinePlan CompareSettings(const PipelineSettings& cached, const PipelineSettings& next) {
    const auto plan = [](PipelineStage stage) { return PipelinePlan{static_cast<std::int32_t>(stage), true}; };
    // A changed triangle limit also restarts at Remesh, since RemeshInputsDiffer leaves it out.
    if (RemeshInputsDiffer(cached, next) || cached.maximumTriangles != next.maximumTriangles) {
        return plan(PipelineStage::Remesh);
    }
    // Checks run in stage order, so the first difference found is the earliest stage, and later
    // stages follow from it.
    if (MaskInputsDiffer(cached, next)) return plan(PipelineStage::Mask);
    if (cached.displacementEnabled != next.displacementEnabled ||
        (next.displacementEnabled && !(cached.displacement == next.displacement))) {
        return plan(PipelineStage::Displacement);
    }
    if (cached.simplifyEnabled != next.simplifyEnabled ||
        (next.simplifyEnabled && !(cached.simplify == next.simplify))) {
        return plan(PipelineStage::Simplify);
    }
    // Finishing settings are not compared here, so a change to them alone still yields an empty
    // plan with any false.
    return {};
}

}  // namespace ridgeforge::mesh
