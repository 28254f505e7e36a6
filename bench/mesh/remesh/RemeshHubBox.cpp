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

#include "bench/mesh/remesh/TimedRemesh.h"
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
    ridgeforge::bench::TimeRemesh(state, part, settings);
}
BENCHMARK(BM_RemeshHubBox)
    ->ArgNames({"shape", "size"})
    ->ArgsProduct({{kSphere, kHubBox}, {6000, 25000, 100000, 400000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
