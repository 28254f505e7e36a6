// The self-intersection search and validation on parts of long slivers whose
// boxes overlap by the hundred (skew rods on a hyperboloid, rods crossing in
// pairs, a rod of needles holding a row of cavities, a twisted prism, one
// whose sides are fans of 24 needles as a simplifier leaves them, one of
// fans of 96 as it leaves a million triangles (a crowded cell holding a fan
// for every run of the sides), and rods in both families of lines of a
// hyperboloid, each passing through the rods of the other family, whose 58
// crossing pairs a triangle all count), at
// 6,000, 25,000 and 100,000 triangles, each beside a sphere of as many. Their
// time should follow their size as the sphere's does: 4 times the triangles,
// at most about 6 times the time. The counters give the crossing pairs found
// and the orientation tests run.
#include <benchmark/benchmark.h>

#include "relief/validation/ExactPredicates.h"
#include "relief/validation/SelfIntersections.h"
#include "relief/validation/ValidateMesh.h"
#include "testing/OverlappingSlivers.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

enum Family : std::int64_t {
    kSkewRods,
    kCrossingRods,
    kSliverRod,
    kTwistedPrism,
    kFannedTwistedPrism,
    kRodsThroughRods,
    kSphere,
    kWideFannedTwistedPrism
};

mesh::TriangleMesh MakeFamily(std::int64_t family, std::uint32_t triangles) {
    switch (family) {
        case kSkewRods:
            return test::MakeSkewRods(triangles / 12);
        case kCrossingRods:
            return test::MakeCrossingRods(triangles / 24);
        case kSliverRod:
            return test::MakeSliverRodWithCavities(triangles / 24);
        case kTwistedPrism:
            return test::MakeTwistedPrism(triangles / 4);
        case kFannedTwistedPrism:
            return test::MakeFannedTwistedPrism(triangles, 24);
        case kRodsThroughRods:
            return test::MakeCrossingRods(std::uint64_t{triangles});
        case kWideFannedTwistedPrism:
            return test::MakeFannedTwistedPrism(triangles, 96);
        default:
            return test::MakeRingSphereOf(triangles, 20.0f);
    }
}

void Families(benchmark::internal::Benchmark* b) {
    b->ArgNames({"family", "triangles"});
    b->ArgsProduct({{kSkewRods, kCrossingRods, kSliverRod, kTwistedPrism, kFannedTwistedPrism, kRodsThroughRods, kSphere,
                     kWideFannedTwistedPrism},
                    {6000, 25000, 100000}});
}

void BM_SearchSlivers(benchmark::State& state) {
    const mesh::TriangleMesh m = MakeFamily(state.range(0), static_cast<std::uint32_t>(state.range(1)));
    std::vector<std::uint32_t> hits;
    const mesh::OrientationCounts before = mesh::OrientationTestCounts();
    for (auto _ : state) {
        hits = mesh::SelfIntersectingTriangles(m, nullptr);
        benchmark::DoNotOptimize(hits.data());
    }
    const mesh::OrientationCounts after = mesh::OrientationTestCounts();
    state.counters["triangles"] = static_cast<double>(m.TriangleCount());
    state.counters["pairs"] = static_cast<double>(hits.size() / 2);
    state.counters["orient"] =
        static_cast<double>(after.tests - before.tests) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchSlivers)->Apply(Families)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MeasureProcessCPUTime()->Iterations(1);

void BM_ValidateSlivers(benchmark::State& state) {
    const mesh::TriangleMesh m = MakeFamily(state.range(0), static_cast<std::uint32_t>(state.range(1)));
    const mesh::ValidationOptions options{0.001f, true, false, 40000000};
    for (auto _ : state) {
        mesh::ValidationReport report = mesh::ValidateMesh(m, options);
        benchmark::DoNotOptimize(report.verdict);
    }
}
BENCHMARK(BM_ValidateSlivers)->Apply(Families)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MeasureProcessCPUTime()->Iterations(1);

}  // namespace
