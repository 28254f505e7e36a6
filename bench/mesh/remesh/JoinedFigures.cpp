// The joined figures (outside share and volume of bodies joined where they
// touch) of plates 40 x 40 mm stacked 32 mm high, whose inner faces every
// line along z crosses, at 3,000 to 48,000 triangles, beside a sphere of as
// many triangles.
#include <benchmark/benchmark.h>

#include "mesh/remesh/OuterSurface.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

namespace {

using namespace ridgeforge;

enum Part : int { kStackedPlates, kSphere };

void BM_MeasureJoinedFigures(benchmark::State& state) {
    const auto triangles = static_cast<std::uint64_t>(state.range(1));
    const mesh::TriangleMesh part = state.range(0) == kStackedPlates
                                        ? test::MakeStackedPlates(static_cast<std::uint32_t>(triangles / 12))
                                        : test::MakeRingSphereOf(triangles, 20.0f);
    mesh::JoinedFigures figures;
    for (auto _ : state) {
        figures = mesh::MeasureJoinedFigures(part);
        benchmark::DoNotOptimize(figures.volume);
    }
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
    // The work beside its output, at the spacing the figures use (both
    // parts are 40 mm across).
    const mesh::OuterCrossings count = mesh::CountOuterCrossings(part, 40.0 / 256.0, 0.1);
    state.counters["crossings"] = static_cast<double>(count.crossings);
    state.counters["tested"] = static_cast<double>(count.tested);
    state.counters["moved"] = static_cast<double>(count.moved);
}
BENCHMARK(BM_MeasureJoinedFigures)
    ->ArgsProduct({{kStackedPlates, kSphere}, {3000, 6000, 12000, 48000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
