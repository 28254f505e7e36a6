// Isotropic Remesh Input Mesh on the hub-fanned box (a 30 x 15 x 10 mm box
// whose faces are fans of slivers, three of them from one corner, open along
// T-junctions as an exporter writes it) beside a sphere of 10 mm, both at
// about 6,000, 25,000, 100,000 and 400,000 triangles, each with the edge
// length that gives about as many triangles as the part has. The counters
// give the triangles made, the work done, whether the remesh was refused
// (the box's slivers would be cut into far more triangles than its area
// holds) and the milliseconds of each stage, so a part growing far past its
// target or a stage running long shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "mesh/remesh/Remesh.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

enum Shape : std::int64_t { kSphere, kHubBox };

TriangleMesh MakeShape(std::int64_t shape, std::int64_t triangles) {
    const auto n = static_cast<std::uint64_t>(triangles);
    if (shape == kHubBox) return ridgeforge::test::MakeHubFannedBox(static_cast<std::uint32_t>(n / 12));
    return ridgeforge::test::MakeRingSphereOf(n, 10.0f);
}

void BM_RemeshHubBox(benchmark::State& state) {
    const TriangleMesh part = MakeShape(state.range(0), state.range(1));
    RemeshSettings settings;
    settings.method = kRemeshIsotropic;
    settings.targetEdgeMillimetres = static_cast<float>(
        std::sqrt(4.0 * part.SurfaceArea() / (std::sqrt(3.0) * static_cast<double>(part.TriangleCount()))));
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
    state.counters["splits"] = static_cast<double>(report.splits);
    state.counters["collapses"] = static_cast<double>(report.collapses);
    state.counters["refused"] = report.failure.empty() ? 0.0 : 1.0;
    for (const StageTime& stage : report.stages) state.counters[stage.name] = stage.milliseconds;
}
BENCHMARK(BM_RemeshHubBox)
    ->ArgNames({"shape", "size"})
    ->ArgsProduct({{kSphere, kHubBox}, {6000, 25000, 100000, 400000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
