// A whole processing run on a 100 mm cube with a procedural texture: remesh
// to the triangle size, mask, relief (solid or mesh method), then cleanup,
// mesh check, wall measurement and print check, stage by stage, at triangle
// sizes of 0.8, 0.4 and 0.2 mm. Each size is one run in a fresh cache; the
// stage times are counters in milliseconds. Peak resident size only grows:
// run one size per process for a clean figure
// (--benchmark_filter='PipelineRun/0/200'). PlateRun is a run with the
// default settings (remesh, relief and simplification on, the Noise texture)
// on a 250 mm printer-bed plate, BedRun on a plain 220 mm bed of 12
// triangles. CrowdedRun is the same run on parts whose few triangles are
// costly: a cone of one fan each side, a cylinder with fanned ends, and a
// rod 100 mm long leaning along the diagonal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/support/ProcessUsage.h"
#include "mesh/TestShapes.h"
#include "testing/ReliefStressParts.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"
#include "textures/procedural/TextureRegistry.h"
#include "document/internal/DocumentInternals.h"
#include "document/pipeline/PipelineStages.h"
#include "relief/validation/ValidateMesh.h"

namespace {

using namespace ridgeforge::mesh;
using ridgeforge::bench::PeakResidentMegabytes;

HeightMap Knurl() {
    HeightMap map;
    const int pixels = 512;
    map.SetImage(pixels, pixels, procedural::CreateTexture("Knurl")->RenderHeightMap(pixels, pixels));
    TextureSettings settings = map.settings;
    settings.widthMillimetres = 10.0f;
    map.SetSettings(settings);
    return map;
}

// Runs the stages on the part and writes the counters of the last run.
void RunAndCount(benchmark::State& state, const TriangleMesh& part, const PipelineSettings& settings,
                 const HeightMap& texture, const KnownCounts& counts = {}) {
    PipelineRunState run;
    for (auto _ : state) {
        PipelineStageCache cache;
        cache.texture = texture;
        cache.TakeSource(part, counts);
        cache.MarkDirty(settings);
        if (!RunStages(cache, {})) {
            state.SkipWithError(FormatPipelineReport(cache.runState).c_str());
            return;
        }
        run = cache.runState;
    }
    for (int s = 0; s < kPipelineStageCount; ++s) {
        state.counters[std::string(PipelineStageName(s)) + "Ms"] = run.stageMilliseconds[s];
    }
    // The vertex relief's own stages, to see where its stage waits.
    if (run.hasDisplacementReport) {
        for (const StageTime& stage : run.displacementReport.stages)
            state.counters["  " + stage.name] = stage.milliseconds;
    }
    // The solid relief's own stages, and the triangles its wall measure
    // grouped anew (none on a part of one closed shell).
    if (run.solidRan) {
        state.counters["  solid hold"] = run.solidReport.capMilliseconds;
        state.counters["  solid field"] = run.solidReport.fieldMilliseconds;
        state.counters["  solid contour"] = run.solidReport.contourMilliseconds;
        state.counters["wallTrianglesGrouped"] = static_cast<double>(run.solidReport.trianglesGrouped);
    }
    state.counters["CleanupMs"] = run.cleanupMilliseconds;
    state.counters["CheckMs"] = run.checkMilliseconds;
    state.counters["WallsMs"] = run.walls.milliseconds;
    state.counters["PrintCheckMs"] = run.printability.elapsedMilliseconds;
    state.counters["remeshed"] = static_cast<double>(run.remeshedTriangles);
    state.counters["result"] = static_cast<double>(run.resultTriangles);
    state.counters["peakMB"] = PeakResidentMegabytes();
}

// A relief `height` mm high over the whole part by the method, with the
// remesh on or off at the triangle size.
PipelineSettings ReliefOver(const TriangleMesh& part, bool remesh, float size, DisplacementMethod method,
                            float height = 0.2f) {
    PipelineSettings settings;
    settings.projection.cage.center = (part.boundsMin + part.boundsMax) * 0.5f;
    settings.projection.cage.size = part.boundsMax - part.boundsMin;
    settings.remeshEnabled = remesh;
    settings.remesh.targetEdgeMillimetres = size;
    settings.displacementEnabled = true;
    settings.displacement.method = method;
    settings.displacement.strengthMillimetres = height;
    return settings;
}

// Arguments: the method (0 solid, 1 mesh) and the triangle size in micrometres.
void PipelineRun(benchmark::State& state) {
    const auto method = static_cast<DisplacementMethod>(state.range(0));
    const float size = static_cast<float>(state.range(1)) / 1000.0f;
    const TriangleMesh part = MakeTestCube(100.0f);
    RunAndCount(state, part, ReliefOver(part, true, size, method, 0.6f), Knurl());
}
BENCHMARK(PipelineRun)
    ->ArgsProduct({{0, 1}, {800, 400, 200}})
    ->ArgNames({"method", "um"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The default run of the document on a part, with the Noise texture.
void DefaultRun(benchmark::State& state, const TriangleMesh& part, DisplacementMethod method,
                const KnownCounts& counts = {}) {
    PipelineSettings settings;
    settings.projection.cage.center = (part.boundsMin + part.boundsMax) * 0.5f;
    settings.projection.cage.size = part.boundsMax - part.boundsMin;
    settings.remeshEnabled = settings.displacementEnabled = settings.simplifyEnabled = true;
    settings.displacement.method = method;
    // As the document hands them over.
    settings.printability.collectHighlights = false;
    settings.cleanup.weldCollapsedTriangles = false;
    settings.cleanup.fillHoles = false;
    settings.simplify.protectTexturedFaces = false;
    HeightMap texture;
    const auto pattern = procedural::CreateTexture("Noise");
    texture.SetImage(512, 512, pattern->RenderHeightMap(512, 512));
    texture.neutralHeight = pattern->EffectiveNeutralHeight();
    RunAndCount(state, part, settings, texture, counts);
}

// Argument: the method (0 solid, 1 mesh).
void PlateRun(benchmark::State& state) {
    DefaultRun(state, ridgeforge::test::MakeBedPlate(250.0f), static_cast<DisplacementMethod>(state.range(0)));
}
BENCHMARK(PlateRun)->Arg(0)->Arg(1)->ArgName("method")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Argument: the method (0 solid, 1 mesh). A printer bed as its maker ships
// it: one slab 220 mm square and 3 mm thick of 12 triangles, all of whose
// work is on the remeshed part.
void BedRun(benchmark::State& state) {
    DefaultRun(state, ridgeforge::test::MakeBox({-110.0f, -110.0f, -3.0f}, {110.0f, 110.0f, 0.0f}),
               static_cast<DisplacementMethod>(state.range(0)));
}
BENCHMARK(BedRun)->Arg(0)->Arg(1)->ArgName("method")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Arguments: the part (0 torus 52 mm across, 1 sphere 40 mm across),
// thousands of its triangles and the method (0 solid, 1 mesh): ordinary
// welded parts of one piece, whose remesh stage pays next to nothing for the
// checks that guard soups and thin walls. As in the document, the part's
// check (not timed) hands its counts to the run.
void WeldedPartRun(benchmark::State& state) {
    const auto around = static_cast<std::uint32_t>(std::lround(std::sqrt(state.range(1) * 1000.0)));
    const auto triangles = static_cast<std::uint64_t>(state.range(1)) * 1000;
    const TriangleMesh part = state.range(0) == 0 ? ridgeforge::test::MakeTorus(20.0f, 6.0f, around, around / 2)
                                                  : ridgeforge::test::MakeRingSphereOf(triangles, 20.0f);
    const KnownCounts counts = ridgeforge::document_internal::CountsFromCheck(
        ValidateMesh(part, ValidationOptions{0.001f, true, false, 40'000'000}));
    DefaultRun(state, part, static_cast<DisplacementMethod>(state.range(2)), counts);
}
BENCHMARK(WeldedPartRun)
    ->ArgsProduct({{0, 1}, {200, 800}, {0, 1}})
    ->ArgNames({"sphere", "kTriangles", "method"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Arguments: the part (0 cone of 50,000 segments, 1 cylinder with fanned
// ends of 40,000 segments, 2 rod of 1,000 segments along the diagonal) and
// the method (0 solid, 1 mesh).
void CrowdedRun(benchmark::State& state) {
    TriangleMesh part;
    switch (state.range(0)) {
        case 0:
            part = ridgeforge::test::MakeCone(10.0f, 24.0f, 50000, 1);
            break;
        case 1:
            part = ridgeforge::test::MakeFanCappedRod(10.0f, 20.0f, 40000, {0, 0, 1});
            break;
        default:
            part = ridgeforge::test::MakeFanCappedRod(5.0f, 100.0f, 1000, {1, 1, 1});
            break;
    }
    DefaultRun(state, part, static_cast<DisplacementMethod>(state.range(1)));
}
BENCHMARK(CrowdedRun)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"part", "method"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Arguments: the part (0 rods 30 mm long that all cross near one point,
// 1 sphere 40 mm across of as many triangles) and the number of rods: the
// solid relief with the remesh off, which joins the rods first by the
// contour remesh at their own triangle size.
void JoinedBodiesRun(benchmark::State& state) {
    const auto rods = static_cast<std::uint32_t>(state.range(1));
    TriangleMesh part = ridgeforge::test::MakeCrossingRods(rods, 3);
    if (state.range(0) == 1) part = ridgeforge::test::MakeRingSphereOf(part.TriangleCount(), 20.0f);
    RunAndCount(state, part, ReliefOver(part, false, 1.2f, DisplacementMethod::Solid), Knurl());
}
BENCHMARK(JoinedBodiesRun)
    ->ArgsProduct({{0, 1}, {25, 100, 400}})
    ->ArgNames({"sphere", "rods"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Arguments: the part (`MakeWallShape`: 0 a sphere 20 mm across, 1 two
// prisms of needle sides 1 mm apart, 2 a sphere 0.3 mm round another, both
// wound outwards) and about how many triangles it has: a run by the mesh
// method with the remesh on at 0.2 mm, whose contour measures the walls
// between the pieces first.
void WallShapesRun(benchmark::State& state) {
    const TriangleMesh part = ridgeforge::test::MakeWallShape(static_cast<ridgeforge::test::WallShape>(state.range(0)),
                                                              static_cast<std::uint32_t>(state.range(1)));
    RunAndCount(state, part, ReliefOver(part, true, 0.2f, DisplacementMethod::Mesh), Knurl());
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
}
BENCHMARK(WallShapesRun)
    ->ArgsProduct({{0, 1, 2}, {64'000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(WallShapesRun)
    ->ArgsProduct({{0, 2}, {1'024'000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
