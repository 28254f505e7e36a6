// The contour remesh on an ordinary welded part of one piece, a torus 52 mm
// across, of 200,000 and 800,000 triangles at the default 0.2 mm, beside a
// sphere 40 mm across of the same triangle count: the checks that guard against soups and
// thin walls between shells must cost such a part next to nothing. The
// stage times of the last run are counters in milliseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "mesh/remesh/Remesh.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge::mesh;

// Argument 0: the part (0 torus, 1 sphere); argument 1: thousands of triangles.
void RemeshWeldedPart(benchmark::State& state) {
    const auto thousands = static_cast<std::uint32_t>(state.range(1));
    // The torus of 2 x n x n/2 triangles: n = 1000 for 1,000,000.
    const auto around = static_cast<std::uint32_t>(std::lround(std::sqrt(thousands * 1000.0)));
    const TriangleMesh part = state.range(0) == 0 ? ridgeforge::test::MakeTorus(20.0f, 6.0f, around, around / 2)
                                                  : ridgeforge::test::MakeRingSphereOf(thousands * 1000ull, 20.0f);
    RemeshSettings settings;
    settings.method = kRemeshContour;
    settings.targetEdgeMillimetres = 0.2f;
    RemeshReport report;
    for (auto _ : state) {
        state.PauseTiming();
        TriangleMesh mesh = part;
        state.ResumeTiming();
        report = Remesh(mesh, settings, {});
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["before"] = static_cast<double>(report.trianglesBefore);
    state.counters["after"] = static_cast<double>(report.trianglesAfter);
    state.counters["refused"] = report.failure.empty() ? 0.0 : 1.0;
    for (const StageTime& stage : report.stages) state.counters[stage.name] = stage.milliseconds;
}
BENCHMARK(RemeshWeldedPart)
    ->ArgsProduct({{0, 1}, {200, 800}})
    ->ArgNames({"sphere", "kTriangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
