// Counting closed shells and cavities: a shell wound inwards is placed by a
// ray against the shells whose boxes hold it. A hollow sphere whose cavity
// holds half its triangles, a sphere wound inside out, a rod of long
// slivers holding rows of small cavities, and cubes nested deep wound in
// turn, each beside a sphere of as many triangles. Sizes grow 4x a step.
#include <benchmark/benchmark.h>

#include "mesh/shells/ShellCount.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

enum Part : int { kHollowSphere, kInsideOut, kSliverRod, kSphere, kNestedCubes };

mesh::TriangleMesh MakePart(int part, std::size_t triangles) {
    mesh::TriangleMesh m;
    if (part == kHollowSphere) {
        m = test::MakeHollowSphereOf(triangles, 20.0f, 2.0f);
    } else if (part == kInsideOut) {
        m = test::MakeRingSphereOf(triangles, 20.0f);
        for (std::size_t t = 0; t < m.TriangleCount(); ++t) std::swap(m.indices[3 * t + 1], m.indices[3 * t + 2]);
    } else if (part == kNestedCubes) {
        m = test::MakeNestedCubesInTurn(static_cast<std::uint32_t>(triangles / 12), 0.01f);
    } else if (part == kSliverRod) {
        m = test::MakeSliverRodWithCavities(triangles);
    } else {
        m = test::MakeRingSphereOf(triangles, 20.0f);
    }
    m.RecomputeBounds();
    return m;
}

void BM_CountShells(benchmark::State& state) {
    const mesh::TriangleMesh m = MakePart(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    mesh::ShellCount count;
    for (auto _ : state) {
        count = mesh::CountShells(m);
        benchmark::DoNotOptimize(count.cavities);
    }
    state.counters["triangles"] = static_cast<double>(m.TriangleCount());
    state.counters["cavities"] = static_cast<double>(count.cavities);
}
BENCHMARK(BM_CountShells)
    ->ArgsProduct({{kHollowSphere, kInsideOut, kSliverRod, kSphere}, {24000, 96000, 384000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Cubes nested deep, wound in turn (every other one a cavity), beside a
// sphere: 12,000 to 192,000 triangles (96,000 as Repair meets it).
BENCHMARK(BM_CountShells)
    ->ArgsProduct({{kNestedCubes, kSphere}, {12000, 48000, 96000, 192000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
