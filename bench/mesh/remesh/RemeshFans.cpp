// The remesh Process runs (the document's remesh settings as they come: by
// contour, 0.2 mm) on parts of slivers beside a sphere of 10 mm, each at
// about 6,000, 25,000, 100,000 and 400,000 triangles: a cone 24 mm tall on a
// base of 10 mm, one fan each side; the hub-fanned box (a 30 x 15 x 10 mm box
// whose faces are fans, three of them from one corner, open along
// T-junctions as an exporter writes it); a prism 100 mm long whose long
// faces are strips of needles and whose ends are fans. The counters give the
// triangles made, the work of the projection onto the original (tree nodes
// visited and triangles measured), whether the remesh was refused and the
// milliseconds of each stage, so a stage whose work grows past the sphere's
// shows beside the time.
#include <benchmark/benchmark.h>

#include "bench/mesh/remesh/TimedRemesh.h"
#include "mesh/remesh/Remesh.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

enum Shape : std::int64_t { kSphere, kFan, kHubBox, kNeedlePrism };

TriangleMesh MakeShape(std::int64_t shape, std::int64_t triangles) {
    const auto n = static_cast<std::uint32_t>(triangles);
    switch (shape) {
        case kFan:
            return ridgeforge::test::MakeCone(10.0f, 24.0f, n / 2, 1);
        case kHubBox:
            return ridgeforge::test::MakeHubFannedBox(n / 12);
        case kNeedlePrism:
            return ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, n / 12, {0, 0, 1});
        default:
            return ridgeforge::test::MakeRingSphereOf(n, 10.0f);
    }
}

void BM_RemeshFans(benchmark::State& state) {
    const TriangleMesh part = MakeShape(state.range(0), state.range(1));
    ridgeforge::bench::TimeRemesh(state, part, RemeshSettings{});
}
BENCHMARK(BM_RemeshFans)
    ->ArgNames({"shape", "size"})
    ->ArgsProduct({{kSphere, kFan, kHubBox, kNeedlePrism}, {6000, 25000, 100000, 400000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
