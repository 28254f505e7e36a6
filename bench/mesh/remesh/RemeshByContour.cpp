// Remesh by contouring on parts of realistic size: a closed part of about a
// million triangles contoured at several grid sizes, and a small cube at a
// fine cell. The peak resident size is reported as a counter (it only grows,
// so the sizes run from small to large).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "bench/support/ProcessUsage.h"
#include "mesh/remesh/RemeshByContour.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

namespace {

using namespace ridgeforge::mesh;
using ridgeforge::bench::PeakResidentMegabytes;

// A closed UV sphere of radius 50 mm with rings x segments x 2 triangles
// (less the pole fans' halves).
TriangleMesh MakeSphere(int rings, int segments) {
    TriangleMesh m;
    m.vertices.push_back({{0, 0, 50}, {}});
    for (int r = 1; r < rings; ++r) {
        const double theta = std::numbers::pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * std::numbers::pi * s / segments;
            m.vertices.push_back(
                {{static_cast<float>(50 * std::sin(theta) * std::cos(phi)),
                  static_cast<float>(50 * std::sin(theta) * std::sin(phi)), static_cast<float>(50 * std::cos(theta))},
                 {}});
        }
    }
    m.vertices.push_back({{0, 0, -50}, {}});
    const auto at = [segments](int r, int s) {
        return static_cast<std::uint32_t>(1 + (r - 1) * segments + (s % segments));
    };
    const auto south = static_cast<std::uint32_t>(m.vertices.size() - 1);
    for (int s = 0; s < segments; ++s) m.indices.insert(m.indices.end(), {0, at(1, s), at(1, s + 1)});
    for (int r = 1; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            m.indices.insert(m.indices.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            m.indices.insert(m.indices.end(), {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    }
    for (int s = 0; s < segments; ++s)
        m.indices.insert(m.indices.end(), {south, at(rings - 1, s + 1), at(rings - 1, s)});
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

TriangleMesh MakeCube(float edge) {
    TriangleMesh m;
    for (int i = 0; i < 8; ++i) {
        m.vertices.push_back({{(i & 1) ? edge : 0.0f, (i & 2) ? edge : 0.0f, (i & 4) ? edge : 0.0f}, {}});
    }
    m.indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    m.RecomputeBounds();
    return m;
}

const TriangleMesh& MillionTriangleSphere() {
    static const TriangleMesh sphere = MakeSphere(708, 708);  // 1,001,112 triangles
    return sphere;
}

void RemeshMillionTriangles(benchmark::State& state) {
    const TriangleMesh& part = MillionTriangleSphere();
    const auto cells = static_cast<float>(state.range(0));
    RemeshSettings settings;
    settings.targetEdgeMillimetres = 100.0f / cells;
    std::uint64_t after = 0;
    for (auto _ : state) {
        TriangleMesh mesh = part;
        const RemeshReport report = RemeshByContour(mesh, settings, {});
        after = report.trianglesAfter;
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["trianglesIn"] = static_cast<double>(part.indices.size() / 3);
    state.counters["trianglesOut"] = static_cast<double>(after);
    state.counters["peakMB"] = PeakResidentMegabytes();
}
BENCHMARK(RemeshMillionTriangles)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A ring 94 mm across, 24 mm thick: about half the sphere's surface in a
// flatter box, closer to a typical part.
void RemeshMillionTriangleRing(benchmark::State& state) {
    static const TriangleMesh ring = ridgeforge::test::MakeTorus(35.0f, 12.0f, 1000, 500);  // 1,000,000 triangles
    RemeshSettings settings;
    settings.targetEdgeMillimetres = (ring.boundsMax.x - ring.boundsMin.x) / static_cast<float>(state.range(0));
    std::uint64_t after = 0;
    for (auto _ : state) {
        TriangleMesh mesh = ring;
        after = RemeshByContour(mesh, settings, {}).trianglesAfter;
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["trianglesOut"] = static_cast<double>(after);
    state.counters["peakMB"] = PeakResidentMegabytes();
}
BENCHMARK(RemeshMillionTriangleRing)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RemeshCubeFine(benchmark::State& state) {
    const TriangleMesh cube = MakeCube(20.0f);
    RemeshSettings settings;
    settings.targetEdgeMillimetres = 0.2f;
    std::uint64_t after = 0;
    for (auto _ : state) {
        TriangleMesh mesh = cube;
        after = RemeshByContour(mesh, settings, {}).trianglesAfter;
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["trianglesOut"] = static_cast<double>(after);
}
BENCHMARK(RemeshCubeFine)->Unit(benchmark::kMillisecond)->UseRealTime();

// Contours a copy of the part at the triangle size each iteration, and
// counts the triangles that went in and came out.
RemeshReport TimedContour(benchmark::State& state, const TriangleMesh& part, float size) {
    RemeshSettings settings;
    settings.targetEdgeMillimetres = size;
    RemeshReport report;
    for (auto _ : state) {
        TriangleMesh mesh = part;
        report = RemeshByContour(mesh, settings, {});
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["trianglesIn"] = static_cast<double>(part.TriangleCount());
    state.counters["trianglesOut"] = static_cast<double>(report.trianglesAfter);
    return report;
}

// Hollow parts at 1 mm: a box 30 x 20 x 15 mm with 0.4 mm walls and a
// sphere of radius 10 mm with a 0.4 mm wall, whose walls set a cell of about
// 0.2 mm, beside the box with 3 mm walls, which keeps 1 mm but is measured,
// and a hollow sphere of 400,000 triangles with a 1 mm wall, whose every
// face casts its rays.
void RemeshHollowPart(benchmark::State& state) {
    const auto hollowBox = [](float wall) {
        ridgeforge::mesh::TriangleMesh inner =
            ridgeforge::test::MakeGridBox({wall, wall, wall}, {30 - wall, 20 - wall, 15 - wall}, 3);
        for (std::size_t t = 0; t < inner.indices.size(); t += 3) std::swap(inner.indices[t + 1], inner.indices[t + 2]);
        return ridgeforge::test::stress::Joined(ridgeforge::test::MakeGridBox({0, 0, 0}, {30, 20, 15}, 3), inner);
    };
    TriangleMesh part;
    switch (state.range(0)) {
        case 0: part = hollowBox(0.4f); break;
        case 1: part = ridgeforge::test::MakeHollowSphere(10.0f, 0.4f, 16); break;
        case 2: part = hollowBox(3.0f); break;
        default: part = ridgeforge::test::MakeHollowSphere(10.0f, 1.0f, 224); break;
    }
    state.counters["cell"] = TimedContour(state, part, 1.0f).cellMillimetres;
}
BENCHMARK(RemeshHollowPart)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remesh Input Mesh by contour at 0.2 mm on the parts whose walls between
// pieces once took minutes (`MakeWallShape`: 0 a sphere 20 mm across, 1
// needle prisms, 2 a sphere round a sphere): the walls are measured before
// the contour.
void RemeshWallShapes(benchmark::State& state) {
    const TriangleMesh part = ridgeforge::test::MakeWallShape(static_cast<ridgeforge::test::WallShape>(state.range(0)),
                                                              static_cast<std::uint32_t>(state.range(1)));
    TimedContour(state, part, 0.2f);
}
BENCHMARK(RemeshWallShapes)
    ->ArgsProduct({{0, 1, 2}, {64'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(RemeshWallShapes)->ArgsProduct({{0, 2}, {1'024'000}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
