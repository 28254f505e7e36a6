// The narrowest gap along the normals, as the export weld seeks it 1 km from
// the origin, on a cone (two fans of slivers) beside a sphere of as many
// triangles: the cone's casts start beside thousands of slivers.
#include <benchmark/benchmark.h>

#include "mesh/NormalGaps.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

mesh::TriangleMesh FarOut(mesh::TriangleMesh part) {
    for (mesh::Vertex& v : part.vertices) v.position = v.position + mesh::Vec3f{1e6f, 0.0f, 0.0f};
    return part;
}

void Gap(benchmark::State& state, std::int64_t part, std::int64_t size) {
    const mesh::TriangleMesh mesh = FarOut(test::MakeCrowdedPart(part, size));
    mesh::NormalGapWork work;
    for (auto _ : state) benchmark::DoNotOptimize(mesh::NarrowestNormalGap(mesh, 0.05f, nullptr, &work));
    state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
    state.counters["boxes_per_cast"] = static_cast<double>(work.boxes) / static_cast<double>(work.casts);
}

// The cone's size is the points around, two triangles each.
void BM_NormalGapCone(benchmark::State& state) { Gap(state, test::crowded::kCone, state.range(0) / 2); }
BENCHMARK(BM_NormalGapCone)->Arg(6000)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NormalGapSphere(benchmark::State& state) { Gap(state, test::crowded::kSphere, state.range(0)); }
BENCHMARK(BM_NormalGapSphere)->Arg(6000)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
