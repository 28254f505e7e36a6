// The split of non-manifold corners where thousands of triangles share one
// edge: copies of one triangle, and a book of pages about one spine wound
// alternately, beside a sphere of the same triangle count (which has no such
// edge, so its time is the edge list's). Four times the triangles should
// cost about four times the time.
#include <benchmark/benchmark.h>

#include <cmath>

#include "relief/repair/NonManifoldEdges.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

enum Shape : std::int64_t { kSphere, kCopies, kBook };

mesh::TriangleMesh Make(Shape shape, std::uint32_t count) {
    if (shape == kSphere) return test::MakeRingSphereOf(count, 10.0f);
    if (shape == kCopies) return test::MakeCopiedTriangle(count, 5.0f);
    mesh::TriangleMesh book;
    book.vertices = {{{0, 0, 0}, {}}, {{0, 0, 10}, {}}};
    for (std::uint32_t i = 0; i < count; ++i) {
        const double angle = 6.283185307179586 * i / count;
        book.vertices.push_back(
            {{static_cast<float>(5 * std::cos(angle)), static_cast<float>(5 * std::sin(angle)), 5.0f}, {}});
        const std::uint32_t far = 2 + i;
        book.indices.insert(book.indices.end(), {i % 2 == 0 ? 0u : 1u, i % 2 == 0 ? 1u : 0u, far});
    }
    return book;
}

void BM_SplitNonManifoldEdges(benchmark::State& state) {
    const mesh::TriangleMesh part = Make(static_cast<Shape>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    mesh::NonManifoldSplitWork work;
    for (auto _ : state) {
        state.PauseTiming();
        mesh::TriangleMesh copy = part;
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh::SplitNonManifoldEdges(copy, &work));
    }
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
    state.counters["edgeUsersRead"] = static_cast<double>(work.edgeUsersRead);
    state.counters["fanVisits"] = static_cast<double>(work.fanVisits);
}
BENCHMARK(BM_SplitNonManifoldEdges)
    ->ArgsProduct({{kSphere, kCopies, kBook}, {2500, 10000, 40000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
