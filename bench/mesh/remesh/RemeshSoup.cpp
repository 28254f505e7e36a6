// Remesh Input Mesh on soups beside the parts they were made from: a sphere
// of 10 mm and a torus whose triangles each stand apart on corners of their
// own, pulled 20 % in, at about 6,000, 25,000 and 100,000 triangles, by
// contouring at the default 0.2 mm cell (which refuses a soup before the
// work) and isotropically at 0.5 mm. The counters give the triangles made,
// so that a soup growing far past its part shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "bench/mesh/remesh/TimedRemesh.h"
#include "mesh/remesh/Remesh.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

enum Shape : std::int64_t { kSphere, kSphereSoup, kTorus, kTorusSoup };

TriangleMesh MakeShape(std::int64_t shape, std::int64_t triangles) {
    const bool soup = shape == kSphereSoup || shape == kTorusSoup;
    TriangleMesh part;
    if (shape == kSphere || shape == kSphereSoup) {
        part = ridgeforge::test::MakeRingSphereOf(static_cast<std::uint64_t>(triangles), 10.0f);
    } else {
        // 2 x around x across triangles, around three times across.
        const auto across = static_cast<std::uint32_t>(std::max(3.0, std::sqrt(triangles / 6.0)));
        part = ridgeforge::test::MakeTorus(15.0f, 5.0f, 3 * across, across);
    }
    return soup ? ridgeforge::test::MakeShrunkSoup(part, 0.2f) : part;
}

void Run(benchmark::State& state, RemeshMethod method, float cell) {
    const TriangleMesh part = MakeShape(state.range(0), state.range(1));
    RemeshSettings settings;
    settings.method = method;
    settings.targetEdgeMillimetres = cell;
    ridgeforge::bench::TimeRemesh(state, part, settings);
}

void BM_RemeshSoupContour(benchmark::State& state) { Run(state, kRemeshContour, 0.2f); }
void BM_RemeshSoupIsotropic(benchmark::State& state) { Run(state, kRemeshIsotropic, 0.5f); }

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "size"});
    for (const std::int64_t size : {6000, 25000, 100000}) {
        for (const Shape shape : {kSphere, kSphereSoup, kTorus, kTorusSoup}) b->Args({shape, size});
    }
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_RemeshSoupContour)->Apply(Sizes);
BENCHMARK(BM_RemeshSoupIsotropic)->Apply(Sizes);

}  // namespace
