// What the check of a simplification's result and its further runs cost
// beside the simplification alone, as Simplify Input Mesh runs them: on a
// sphere of 50,000 triangles that simplifies cleanly (one check, no further
// run) and on the two thin-skinned parts whose first run crosses (further
// runs until none does).
#include <benchmark/benchmark.h>

#include "relief/repair/SimplifyWithoutDamage.h"
#include "testing/ReliefStressParts.h"

namespace {

using namespace ridgeforge;

struct Part {
    mesh::TriangleMesh mesh;
    float level;
};

Part MakePart(std::int64_t which) {
    switch (which) {
        case 0:
            return {test::MakeRingSphereOf(50000, 10.0f), 0.01f};
        case 1:
            return {test::MakeChannelledPlate(4.0f), 0.1f};
        default:
            return {test::MakeHollowLump(0.156f), 0.01f};
    }
}

template <bool kGuarded>
void BM_Simplify(benchmark::State& state) {
    const Part part = MakePart(state.range(0));
    const mesh::MeshSimplifyOptions options{part.level, 0, 2, 78.0f, true, nullptr, 0.0f};
    std::uint64_t kept = 0;
    for (auto _ : state) {
        mesh::TriangleMesh m = part.mesh;
        kept = (kGuarded ? mesh::SimplifyMeshWithoutNewDamage(m, options, {}) : mesh::SimplifyMesh(m, options, {}))
                   .trianglesAfter;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["triangles"] = static_cast<double>(part.mesh.TriangleCount());
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_Simplify<false>)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Simplify<true>)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
