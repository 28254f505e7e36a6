// The sliced preview of the standing torus at 0.2 mm layers, with the view's
// draw budget, and of a rod 100 mm long upright and lying along the diagonal,
// whose small sections sit in a wide frame. Then parts of long triangles that
// every layer cuts (a tilted rod, a needle prism, a corner-fanned cube) beside
// a sphere of as many triangles: their cuts grow with triangles times layers,
// while the points kept after simplifying do not.
#include <benchmark/benchmark.h>

#include "bench/relief/validation/StandingTorus.h"
#include "relief/validation/SlicedPreview.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

void BM_BuildSlicedPreview(benchmark::State& state) {
    const TriangleMesh& mesh = ridgeforge::bench::StandingTorus(state.range(0));
    SlicedPreviewSettings settings;
    settings.buildAxis = ridgeforge::bench::kStandingAxis;
    SlicedPreview preview;
    for (auto _ : state) {
        preview = BuildSlicedPreview(mesh, settings);
        benchmark::DoNotOptimize(preview.mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
    state.counters["layers"] = static_cast<double>(preview.layers);
    state.counters["drawStep"] = static_cast<double>(preview.drawStep);
    state.counters["beadSegments"] = static_cast<double>(preview.beadSegments);
    state.counters["cuts"] = static_cast<double>(preview.cutsBeforeSimplifying);
}
BENCHMARK(BM_BuildSlicedPreview)->Arg(500)->Arg(1000)->ArgName("around")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SlicedPreviewRod(benchmark::State& state) {
    const Vec3f axis = state.range(1) == 0 ? Vec3f{0, 0, 1} : Vec3f{1, 1, 1};
    const TriangleMesh mesh =
        ridgeforge::test::MakeFanCappedRod(5.0f, 100.0f, static_cast<std::uint32_t>(state.range(0)), axis);
    SlicedPreview preview;
    for (auto _ : state) {
        preview = BuildSlicedPreview(mesh, SlicedPreviewSettings{});
        benchmark::DoNotOptimize(preview.mesh.indices.data());
    }
    state.counters["layers"] = static_cast<double>(preview.layers);
    state.counters["skinTriangles"] = static_cast<double>(preview.skinTriangles);
}
BENCHMARK(BM_SlicedPreviewRod)
    ->ArgsProduct({{256, 4000}, {0, 1}})
    ->ArgNames({"segments", "diagonal"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

enum LongPart : std::int64_t { kSphere, kTiltedRod, kNeedlePrism, kFannedCube };

TriangleMesh MakeLongPart(std::int64_t part, std::int64_t triangles) {
    const auto count = static_cast<std::uint32_t>(triangles);
    switch (part) {
        case kTiltedRod:  // 4 triangles a side
            return ridgeforge::test::Tilted(ridgeforge::test::MakeFanCappedRod(5.0f, 100.0f, count / 4, {0, 0, 1}));
        case kNeedlePrism:  // 16 triangles a step
            return ridgeforge::test::MakeNeedlePrism(100.0f, 10.0f, count / 16);
        case kFannedCube:  // 12 triangles a step
            return ridgeforge::test::MakeCornerFannedCube(20.0f, count / 12);
        default:
            return ridgeforge::test::MakeRingSphereOf(count, 10.0f);
    }
}

void BM_SlicedPreviewLongTriangles(benchmark::State& state) {
    const TriangleMesh mesh = MakeLongPart(state.range(0), state.range(1));
    SlicedPreview preview;
    for (auto _ : state) {
        preview = BuildSlicedPreview(mesh, SlicedPreviewSettings{});
        benchmark::DoNotOptimize(preview.mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
    state.counters["layers"] = static_cast<double>(preview.layers);
    state.counters["cuts"] = static_cast<double>(preview.cutsBeforeSimplifying);
    // Each kept point of a drawn chain adds three vertices, each skin run four.
    const double skinVertices = 2.0 * static_cast<double>(preview.skinTriangles);
    state.counters["pointsKept"] = (static_cast<double>(preview.mesh.vertices.size()) - skinVertices) / 3.0;
    state.counters["drawStep"] = static_cast<double>(preview.drawStep);
}
BENCHMARK(BM_SlicedPreviewLongTriangles)
    ->ArgsProduct({{kSphere, kTiltedRod, kNeedlePrism, kFannedCube}, {6000, 25000, 100000, 400000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
