// The log text of a run: the stage times, each stage's own report text, the
// result and its checks. Numbers are written without the process locale.
#include <string>

#include "mesh/shells/JoinOutcome.h"
#include "relief/mapping/TextureWeights.h"
#include "document/pipeline/PipelineRunState.h"
#include "text/Format.h"
#include "text/NumberText.h"

namespace ridgeforge::mesh {
namespace {

// Writes the value with no decimals, as every millisecond count in the log is given.
std::string Whole(double value) { return FormatFixed(value, 0); }

// The stage report texts end their last line differently; the run's log
// wants every one closed.
std::string Closed(std::string text) {
    // An empty text also gets its line break, so a stage whose report text is empty still closes
    // the line its label opened.
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

// The bounds are inclusive: 2.0 pixels per edge is full detail, 4.0 is still most of the map, 6
// loses the finest grain and 10.5 falls to the last verdict, as does a NaN, which passes no
// comparison.
std::string Verdict(float pixelsPerEdge) {
    if (pixelsPerEdge <= 2.0f) return "the mesh carries this map at full detail";
    if (pixelsPerEdge <= 4.0f) return "the mesh carries most of this map";
    if (pixelsPerEdge <= 10.0f) return "the finest grain of this map is being lost";
    return "most of this map is too fine for these triangles";
}

// Every pipeline stage is listed even at 0 ms, and the cleanup always is; the check, print check
// and walls appear only when they ran. Each entry ends in ';' and the line ends in '\n'.
std::string StageTimes(const PipelineRunState& state) {
    std::string text = "  stages:";
    for (int s = 0; s < kPipelineStageCount; ++s) {
        text += std::string(" ") + PipelineStageName(s) + " " + Whole(state.stageMilliseconds[s]) + " ms;";
    }
    text += " Cleanup " + Whole(state.cleanupMilliseconds) + " ms;";
    if (state.validated) text += " Check " + Whole(state.checkMilliseconds) + " ms;";
    if (state.printability.checked) text += " Print check " + Whole(state.printability.elapsedMilliseconds) + " ms;";
    if (state.walls.measured) text += " Walls " + Whole(state.walls.milliseconds) + " ms;";
    return text + "\n";
}

// Three parts: the triangle counts and time, the operation counts, then one line per timed
// sub-stage of the remesh.
std::string RemeshLines(const PipelineRunState& state) {
    const RemeshReport& r = state.remeshReport;
    std::string text = "  remesh: " + std::to_string(state.sourceTriangles) + " -> " +
                       std::to_string(state.remeshedTriangles) + " triangles in " + Whole(state.remeshMilliseconds) +
                       " ms\n";
    text += "    " + std::to_string(r.splits) + " splits, " + std::to_string(r.collapses) + " collapses, " +
            std::to_string(r.flips) + " flips, " + std::to_string(r.featureEdges) + " feature edges\n";
    // Where the solid relief joins further, the run's join is told after it, once.
    if (const std::string joined = FormatJoin(r.join); !joined.empty() && !state.joinByRelief) {
        text += "    " + joined + "\n";
    }
    for (const StageTime& stage : r.stages) text += "    " + stage.name + ": " + Whole(stage.milliseconds) + " ms\n";
    return text;
}

// Wider than the test for a changed mesh: refused collapses and holes, zero-area triangles or
// sheets left open also earn the cleanup a log line, just as they keep the cleanup stage from
// returning early.
bool CleanupDidAnything(const ExportCleanupReport& r) {
    return r.verticesMerged > 0 || r.collapsedTrianglesDropped > 0 || r.holesFilled > 0 || r.collapsesRefused > 0 ||
           r.holesLeftOpen > 0 || r.zeroAreaTrianglesLeft > 0 || r.sheetsLeftOpen > 0;
}

}  // namespace

std::string RefusedTriangleText(const PipelineRunState& state) {
    return FormatCount(state.solidRefused ? state.estimate : ReliefTriangleCount(state.estimate));
}

// The solid relief's state decides whenever it ran, so a displacement report is not consulted
// then. The depth returned is itself optional and may still be empty.
std::optional<float> ReliefMillimetres(const PipelineRunState& state) {
    if (state.solidRan) {
        if (state.solidRefused || state.nonZeroHeights == 0) return std::nullopt;
        return state.reliefDepth;
    }
    if (state.hasDisplacementReport && state.displacementReport.displacedVertices > 0) return state.reliefDepth;
    return std::nullopt;
}

std::string FormatBeforeDisplacementLine(const PrintabilityReport& before) {
    std::string text =
        "  before this displacement: " + FormatCountOf(before.featuresInAir.size(), "feature", "features") +
        " in the air, " + FormatCountOf(before.laidInAir.size(), "place", "places") + " laid in the air, " +
        FormatCountOf(before.farReaches.size(), "layer", "layers") + " past the warning distance";
    // The short bridges are not counted in this line but do count as findings, so a check that
    // found only bridges before the relief does not get the closing phrase.
    if (!HasPrintFindings(before)) text += " - the relief made the difference";
    return text;
}

bool HasPrintFindings(const PrintabilityReport& report) {
    return !report.featuresInAir.empty() || !report.laidInAir.empty() || !report.farReaches.empty() ||
           !report.shortBridges.empty();
}

std::string FormatSamplingAdvice(const SamplingReport& report) {
    // Written as a negated comparison so that a NaN gives no advice as well; exactly 4 pixels per
    // edge gives none, 4.5 gives it.
    if (!report.measured || !(report.pixelsPerEdge > 4.0f)) return {};
    return "To carry it fully: spread the texture to about " + FormatFixed(report.suggestedTextureMillimetres, 1) +
           " mm wide, or ask for triangles of about " + FormatFixed(report.suggestedTriangleMillimetres, 3) + " mm.";
}

// Up to three lines: the sizes and verdict, the finest detail with any filter note, then the
// advice when there is any. Only the second and third start with a break.
std::string FormatSamplingReport(const SamplingReport& report) {
    if (!report.measured) return "sampling: not measured";
    std::string text = "triangles " + FormatFixed(report.triangleMillimetres, 3) + " mm, texture " +
                       FormatFixed(report.texelMillimetres, 3) + " mm/pixel (" + FormatFixed(report.pixelsPerEdge, 1) +
                       " pixels per edge) - " + Verdict(report.pixelsPerEdge) + "\n  nothing finer than " +
                       FormatFixed(report.finestMillimetres, 2) + " mm can appear";
    if (report.filterMillimetres > 0.0f) {
        text += "; map filtered to " + FormatFixed(report.filterMillimetres, 3) + " mm" +
                (report.filterRaised ? " to stop it aliasing into noise" : " as asked");
    }
    const std::string advice = FormatSamplingAdvice(report);
    if (!advice.empty()) text += "\n  " + advice;
    return text;
}

// The parts follow the run's order: times, refusal, remesh, mask, sampling, relief, simplify,
// cleanup and result, then the walls and print checks.
std::string FormatPipelineReport(const PipelineRunState& state) {
    std::string text = "Pipeline: " + std::to_string(state.sourceTriangles) + " source triangles\n";
    text += StageTimes(state);
    // The solid relief's refusal speaks for itself in its own report below.
    if (state.refused && !state.solidRefused) {
        text += "  remesh REFUSED: about " + RefusedTriangleText(state) +
                " triangles, over the limit. Nothing was changed; use a coarser target.\n";
    }
    // A remesh kept from an earlier run is told as it was: the result shown
    // is made of it.
    if (ResultRemeshed(state)) text += RemeshLines(state);
    // Either half of the coverage is enough for a mask line.
    if (!state.coverage.vertexWeights.empty() || !state.coverage.texturedFaces.empty()) {
        text += "  mask: " + Closed(FormatCoverageReport(state.coverage));
    }
    if (state.sampling.measured) text += "  sampling: " + Closed(FormatSamplingReport(state.sampling));
    // The solid relief's report takes precedence over the moved-mesh displacement report; a field
    // that was too large is told even though the relief neither ran nor was refused.
    if (state.solidRan || state.solidRefused || state.solidReport.fieldTooLarge) {
        text += "  " + Closed(FormatSolidDisplacementReport(state.solidReport));
        // The field's plan joins pieces; what it made of them is counted on the result.
        if (const std::string joined = FormatJoin(state.join); state.joinByRelief && !joined.empty()) {
            text += "    " + joined + "\n";
        }
    } else if (state.hasDisplacementReport) {
        text += "  displacement: " + Closed(FormatDisplacementReport(state.displacementReport));
    }
    // Each simplify report is told only when its pass ran in this run; both reports are reset at
    // the start of the simplify stage.
    if (state.flatAreasRan) text += "  simplify: " + Closed(FormatFlatAreaSimplifyReport(state.flatAreaReport));
    if (state.simplifyRan) text += "  " + Closed(FormatSimplifyReport(state.simplifyReport));
    if (CleanupDidAnything(state.cleanupReport)) {
        text += "  cleanup: " + Closed(FormatExportCleanupReport(state.cleanupReport));
    }
    // The result line gets no trailing break; the walls and print reports that may follow each
    // bring their own leading one.
    text += "  result: " + std::to_string(state.resultTriangles) + " triangles";
    if (state.stopped) text += " (cancelled)";
    // Spelled a step at a time: the optimised build's overlap check takes a
    // joined string here for a copy past any size.
    if (state.walls.measured) {
        text += '\n';
        text += FormatWallReport(state.walls);
    }
    if (state.printability.checked) {
        text += '\n';
        text += FormatPrintabilityReport(state.printability);
        // The before-relief line is added only when a check before the displacement was made.
        if (state.beforeChecked) text += FormatBeforeDisplacementLine(state.printabilityBefore);
    }
    return text;
}

}  // namespace ridgeforge::mesh
