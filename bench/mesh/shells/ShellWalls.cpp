// The wall measure between a part's pieces on parts of 20,000 to 320,000
// triangles where every piece lies near another: two spheres 0.02 mm apart
// (joined), a hollow sphere with a 0.4 mm wall, a block holding cube
// cavities 0.5 mm apart, and rods that all cross at one place (1,000 to
// 64,000 triangles); and on parts of long faces or sheets that never face
// across (4,000 to 64,000); beside each two spheres of as many triangles 5
// mm apart, where nothing is near. The CPU column is the whole process's.
#include <benchmark/benchmark.h>

#include <cmath>

#include "mesh/shells/ShellWalls.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

using namespace ridgeforge;
using mesh::TriangleMesh;

namespace {

enum Part : int {
    kApartSpheres,
    kNestedSpheres,
    kHollowSphere,
    kCavities,
    kCrossingRods,
    kNeedlePrisms,
    kLogPile,
    kSphereRoundSphere,
    kRodsWithSpeck,
    kTiledHollowBox
};

TriangleMesh Inward(TriangleMesh m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    return m;
}

// About `triangles` triangles of the part.
TriangleMesh Make(int part, std::int64_t triangles) {
    const auto rings = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(triangles) / 8.0));
    switch (part) {
    case kApartSpheres:
        return test::stress::Joined(test::MakeRingSphere(10.0f, rings), test::Moved(test::MakeRingSphere(10.0f, rings), {25, 0, 0}));
    case kNestedSpheres:
        return test::MakeNestedSpheres(2, rings, 0.02f);
    case kHollowSphere:
        return test::MakeHollowSphere(10.0f, 0.4f, rings);
    case kCavities: {
        // 12 triangles a cavity.
        const auto side = static_cast<int>(std::cbrt(static_cast<double>(triangles) / 12.0));
        TriangleMesh block = test::MakeBox({0, 0, 0}, {side + 2.0f, side + 2.0f, side + 2.0f});
        for (int i = 0; i < side; ++i) {
            for (int j = 0; j < side; ++j) {
                for (int k = 0; k < side; ++k) {
                    const mesh::Vec3f low{1.25f + i, 1.25f + j, 1.25f + k};
                    test::AppendMesh(block, Inward(test::MakeBox(low, low + mesh::Vec3f{0.5f, 0.5f, 0.5f})));
                }
            }
        }
        block.RecomputeBounds();
        return block;
    }
    case kNeedlePrisms:
        return test::MakeNeedlePrismPair(static_cast<std::uint32_t>(triangles / 8));
    case kLogPile:
        return test::MakeLogPile(static_cast<std::uint32_t>(std::sqrt(static_cast<double>(triangles) / 12.0)));
    case kSphereRoundSphere:
        return test::MakeNestedSpheres(2, rings, 0.3f);
    case kRodsWithSpeck:
        return test::MakeCrossingRodsWithSpeck(static_cast<std::uint32_t>(triangles / 32));
    case kTiledHollowBox: {
        // A cube of 0.3 mm faces with 0.6 mm walls, about 24 triangles a
        // square mm of its side squared.
        const auto cells = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(triangles) / 24.0));
        const float side = 0.3f * static_cast<float>(cells);
        const auto inner = static_cast<std::uint32_t>(std::lround((side - 1.2f) / 0.3f));
        return test::stress::Joined(test::MakeGridBox({0, 0, 0}, {side, side, side}, cells),
                                    Inward(test::MakeGridBox({0.6f, 0.6f, 0.6f}, {side - 0.6f, side - 0.6f, side - 0.6f}, inner)));
    }
    default:
        return test::MakeCrossingRods(static_cast<std::uint32_t>(triangles / 32), 3);
    }
}

void BM_MeasureThinnestShellWall(benchmark::State& state) {
    const TriangleMesh part = Make(static_cast<int>(state.range(0)), state.range(1));
    mesh::AabbTree tree;
    tree.Build(part, mesh::TreeBoxes::kFitted);
    mesh::ShellWall wall;
    for (auto _ : state) {
        wall = mesh::MeasureThinnestShellWall(part, tree, 2.0);
        // The whole result, kept in memory: a double alone goes through the
        // library's register constraint, which this compiler mishandles
        // (the wall read back as a denormal, or 0 where one was found).
        benchmark::DoNotOptimize(wall);
    }
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
    state.counters["pairs"] = static_cast<double>(wall.pairsMeasured);
    state.counters["visited"] = static_cast<double>(wall.facesVisited);
    state.counters["wall"] = wall.found ? wall.thickness : 0.0;
}
BENCHMARK(BM_MeasureThinnestShellWall)
    ->ArgsProduct({{kApartSpheres, kNestedSpheres, kHollowSphere, kCavities}, {20'000, 80'000, 320'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
// Every rod crosses every other at one place: the pairs within the gap grow
// as the square of the rods, the pairs measured as the rods.
BENCHMARK(BM_MeasureThinnestShellWall)
    ->ArgsProduct({{kApartSpheres, kCrossingRods}, {1'000, 4'000, 16'000, 64'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Long faces and sheets that never face across: two prisms of needle sides
// 1 mm apart, a log-pile lattice of bars that all touch, a sphere 0.3 mm
// round another (both wound outwards), and crossing rods beside a far
// speck; a face's reach once held nearly every face of the other pieces.
BENCHMARK(BM_MeasureThinnestShellWall)
    ->ArgsProduct({{kApartSpheres, kNeedlePrisms, kLogPile, kSphereRoundSphere, kRodsWithSpeck},
                   {4'000, 16'000, 64'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
// A hollow cube of 0.3 mm faces with 0.6 mm walls: the leaves of a tree
// over both walls hold faces of each, where a walk once met its own wall's
// faces, about 30 a triangle.
BENCHMARK(BM_MeasureThinnestShellWall)
    ->ArgsProduct({{kApartSpheres, kTiledHollowBox}, {64'000, 256'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
// The sphere round a sphere, the log-pile and the needle prisms at the sizes
// of a fine remesh, where the faces within the 2 mm reach of a face grow
// with the part.
BENCHMARK(BM_MeasureThinnestShellWall)
    ->ArgsProduct({{kApartSpheres, kSphereRoundSphere, kLogPile, kNeedlePrisms}, {256'000, 1'024'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
