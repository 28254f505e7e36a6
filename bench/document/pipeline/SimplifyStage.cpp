// The simplify stage of Process alone, piece by piece, on the displaced part
// the default run makes of a torus of 200,000 or 800,000 triangles and of a
// 220 mm printer bed (solid relief, the document's defaults): the flat-area
// pass, the damage check of its result, the collapses, the damage check of
// theirs and the measure of how far the surface moved, each in wall and
// processor milliseconds (all threads), then the whole stage as Process runs
// it. The part is remeshed and displaced once, outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "bench/support/ProcessUsage.h"
#include "document/internal/DocumentInternals.h"
#include "document/pipeline/PipelineStages.h"
#include "mesh/simplify/SimplifyFlatAreas.h"
#include "mesh/simplify/SimplifyMesh.h"
#include "relief/repair/SimplifyDamage.h"
#include "relief/validation/ValidateMesh.h"
#include "testing/Shapes.h"
#include "textures/procedural/TextureRegistry.h"

namespace {

using namespace ridgeforge::mesh;
using ridgeforge::bench::ProcessCpuSeconds;

// Times `step` into the counters `<name>Ms` (wall) and `<name>CpuMs`.
template <typename Step>
void Timed(benchmark::State& state, const char* name, const Step& step) {
    const double cpu = 1e3 * ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    step();
    state.counters[std::string(name) + "Ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters[std::string(name) + "CpuMs"] = 1e3 * ProcessCpuSeconds() - cpu;
}

// The cache after the default run up to the relief, simplification off.
void DisplacedPart(PipelineStageCache& cache, const TriangleMesh& part, const KnownCounts& counts) {
    PipelineSettings settings;
    settings.projection.cage.center = (part.boundsMin + part.boundsMax) * 0.5f;
    settings.projection.cage.size = part.boundsMax - part.boundsMin;
    settings.remeshEnabled = settings.displacementEnabled = true;
    settings.simplifyEnabled = false;
    settings.displacement.method = DisplacementMethod::Solid;
    settings.printability.collectHighlights = false;
    settings.cleanup.weldCollapsedTriangles = false;
    settings.cleanup.fillHoles = false;
    settings.simplify.protectTexturedFaces = false;
    const auto pattern = procedural::CreateTexture("Noise");
    cache.texture.SetImage(512, 512, pattern->RenderHeightMap(512, 512));
    cache.texture.neutralHeight = pattern->EffectiveNeutralHeight();
    cache.TakeSource(part, counts);
    cache.MarkDirty(settings);
    RunStages(cache, {});
    cache.settings.simplifyEnabled = true;
}

// Argument: the part (0 torus of 200,000 triangles, 1 of 800,000, 2 the bed).
void SimplifyStagePieces(benchmark::State& state) {
    TriangleMesh part;
    KnownCounts counts;
    if (state.range(0) == 2) {
        part = ridgeforge::test::MakeBox({-110.0f, -110.0f, -3.0f}, {110.0f, 110.0f, 0.0f});
    } else {
        const auto around = static_cast<std::uint32_t>(std::lround(std::sqrt(state.range(0) == 0 ? 200e3 : 800e3)));
        part = ridgeforge::test::MakeTorus(20.0f, 6.0f, around, around / 2);
        counts = ridgeforge::document_internal::CountsFromCheck(
            ValidateMesh(part, ValidationOptions{0.001f, true, false, 40'000'000}));
    }
    PipelineStageCache cache;
    DisplacedPart(cache, part, counts);
    const TriangleMesh& displaced = cache.displacedMesh;
    for (auto _ : state) {
        TriangleMesh flat = displaced;
        FlatAreaSimplifyReport flatReport;
        Timed(state, "flatAreas", [&] { flatReport = SimplifyFlatAreas(flat, nullptr, cache.settings.simplify, {}); });
        Timed(state, "flatDamage", [&] {
            benchmark::DoNotOptimize(FindSimplifyDamage(displaced, flat, flatReport.vertexMap, flatReport.faceMap));
        });
        MeshSimplifyOptions options;
        options.detailLevel = cache.settings.simplify.meshDetailError;
        options.measureMovement = false;
        TriangleMesh simplified = flat;
        SimplifyReport report;
        Timed(state, "collapses", [&] { report = SimplifyMesh(simplified, options, {}); });
        Timed(state, "collapseDamage", [&] {
            benchmark::DoNotOptimize(FindSimplifyDamage(flat, simplified, report.sourceVertex, report.sourceTriangle));
        });
        Timed(state, "measure", [&] { MeasureSimplifyMovement(flat, simplified, report, {}); });
        state.counters["maxMoved_mm"] = report.maxMovedMillimetres;
        state.counters["measureWork"] = static_cast<double>(report.measureWork);
        state.counters["displaced"] = static_cast<double>(displaced.TriangleCount());
        state.counters["flat"] = static_cast<double>(flat.TriangleCount());
        state.counters["result"] = static_cast<double>(simplified.TriangleCount());
        Timed(state, "stage", [&] { RunSimplifyStage(cache, {}); });
        state.counters["stageMaxMoved_mm"] = cache.runState.simplifyReport.maxMovedMillimetres;
    }
}
BENCHMARK(SimplifyStagePieces)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("part")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
