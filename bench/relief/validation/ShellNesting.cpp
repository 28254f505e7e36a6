// Which way each shell faces (the sheet orientation, whose nesting of closed
// shells is the part that grows with their count) on parts of many shells:
// hollow 1 mm cubes side by side, a block with small voids, a hollow sphere
// whose cavity holds half its triangles, a rod of long slivers holding rows
// of small cavities, each beside a sphere of as many triangles. Sizes grow
// 4x a step.
#include <benchmark/benchmark.h>

#include "mesh/TestShapes.h"
#include "relief/validation/SheetOrientation.h"
#include "testing/Shapes.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

enum Part : int { kHollowCubes, kVoids, kHollowSphere, kSphere, kSliverRod };

mesh::TriangleMesh Inward(mesh::TriangleMesh m) {
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) std::swap(m.indices[3 * t + 1], m.indices[3 * t + 2]);
    return m;
}

mesh::Vec3f Cell(std::size_t i, std::size_t side, float step) {
    return {step * static_cast<float>(i % side), step * static_cast<float>(i / side % side),
            step * static_cast<float>(i / (side * side))};
}

// 24 triangles a hollow cube; 12 a void and 12 for the block.
mesh::TriangleMesh MakePart(int part, std::size_t triangles) {
    mesh::TriangleMesh m;
    if (part == kHollowCubes) {
        for (std::size_t i = 0; i < triangles / 24; ++i) {
            const mesh::Vec3f o = Cell(i, 40, 2.0f);
            test::AppendMesh(m, test::MakeBox(o, o + mesh::Vec3f{1, 1, 1}));
            test::AppendMesh(
                m, Inward(test::MakeBox(o + mesh::Vec3f{0.2f, 0.2f, 0.2f}, o + mesh::Vec3f{0.8f, 0.8f, 0.8f})));
        }
    } else if (part == kVoids) {
        const std::size_t voids = triangles / 12 - 1;
        m = test::MakeBox({-1, -1, -1}, {41, 41, static_cast<float>(voids / 1600) + 2.0f});
        for (std::size_t i = 0; i < voids; ++i) {
            const mesh::Vec3f o = Cell(i, 40, 1.0f);
            test::AppendMesh(m, Inward(test::MakeBox(o, o + mesh::Vec3f{0.5f, 0.5f, 0.5f})));
        }
    } else if (part == kHollowSphere) {
        m = test::MakeHollowSphereOf(triangles, 20.0f, 2.0f);
    } else if (part == kSliverRod) {
        m = test::MakeSliverRodWithCavities(triangles);
    } else {
        m = test::MakeRingSphereOf(triangles, 20.0f);
    }
    m.RecomputeBounds();
    return m;
}

void BM_OrientShells(benchmark::State& state) {
    const mesh::TriangleMesh m = MakePart(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    std::size_t reversed = 0;
    for (auto _ : state) {
        const mesh::SheetOrientation sheets = mesh::OrientSheets(m);
        reversed = sheets.reversedTriangles.size();
        benchmark::DoNotOptimize(sheets.enclosedVolume);
    }
    state.counters["triangles"] = static_cast<double>(m.TriangleCount());
    state.counters["reversed"] = static_cast<double>(reversed);
}
BENCHMARK(BM_OrientShells)
    ->ArgsProduct({{kHollowCubes, kVoids, kHollowSphere, kSphere}, {24000, 96000, 384000, 1536000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OrientShells)
    ->ArgsProduct({{kSliverRod, kSphere}, {6000, 24000, 96000, 384000}})
    ->ArgNames({"part", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
