// The isotropic remesh at 0.2 mm on parts made mostly of slivers, beside a
// sphere of 10 mm, each at about 1,500, 6,000 and 25,000 triangles: skew rods
// 75 mm long and 0.03 mm thick on a hyperboloid; a rod along (1, 1, 1) of
// needles and sliver fans holding small cavities; an open comb of 0.027 mm
// teeth; a cone of fans with a loose 0.5 mm cube; a cone whose rim zigzags
// by 0.015 mm; a twisted prism whose sides are single pairs of needles. The
// counters give the triangles made, the splits and collapses, whether the
// remesh was refused and the milliseconds of each stage, so a part whose
// work grows past the sphere's shows beside the time.
#include <benchmark/benchmark.h>

#include "bench/mesh/remesh/TimedRemesh.h"
#include "mesh/remesh/Remesh.h"
#include "testing/SliverParts.h"

using namespace ridgeforge::mesh;

namespace {

enum Shape : std::int64_t { kSphere, kSkewRods, kRodCavities, kComb, kConeCube, kZigzagCone, kTwistedPrism };

TriangleMesh MakeShape(std::int64_t shape, std::int64_t triangles) {
    const auto n = static_cast<std::uint64_t>(triangles);
    switch (shape) {
        case kSkewRods:
            return ridgeforge::test::MakeSkewRods(n);
        case kRodCavities:
            return ridgeforge::test::MakeSliverRodWithCavities(n);
        case kComb:
            return ridgeforge::test::MakeOpenComb(n);
        case kConeCube:
            return ridgeforge::test::MakeConeWithLooseCube(n);
        case kZigzagCone:
            return ridgeforge::test::MakeZigzagRimCone(n);
        case kTwistedPrism:
            return ridgeforge::test::MakeTwistedPrism(n);
        default:
            return ridgeforge::test::MakeRingSphereOf(n, 10.0f);
    }
}

void BM_RemeshSlivers(benchmark::State& state) {
    const TriangleMesh part = MakeShape(state.range(0), state.range(1));
    RemeshSettings settings;
    settings.method = kRemeshIsotropic;
    ridgeforge::bench::TimeRemesh(state, part, settings);
}
BENCHMARK(BM_RemeshSlivers)
    ->ArgNames({"shape", "size"})
    ->ArgsProduct({{kSphere, kSkewRods, kRodCavities, kComb, kConeCube, kZigzagCone, kTwistedPrism},
                   {1500, 6000, 25000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
