// Binary STL import of a 1,000,000-facet part: read, parse, welds, clean-up
// and the report, as opening a part does; and of open parts, whose weld
// reaches further.
#include <benchmark/benchmark.h>

#include "bench/mesh/StlBenchMesh.h"
#include "mesh/StlExport.h"
#include "mesh/StlImport.h"
#include "platform/Files.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

void BM_LoadBinaryStl(benchmark::State& state) {
    bench::ScratchFolder folder;
    const std::filesystem::path file = folder.Path() / "torus.stl";
    const std::vector<std::uint8_t> bytes = mesh::EncodeBinaryStl(bench::MakeTorus(), "torus");
    platform::WriteWholeFile(file, bytes.data(), bytes.size());
    const mesh::StlImportOptions options{true, -1.0f, true, true, false, true};
    for (auto _ : state) {
        mesh::StlImportResult result = mesh::LoadStlFile(file, options);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.mesh.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_LoadBinaryStl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseBinaryStl(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = mesh::EncodeBinaryStl(bench::MakeTorus(), "torus");
    const mesh::StlImportOptions options{true, -1.0f, true, true, false, true};
    for (auto _ : state) {
        mesh::StlImportResult result = mesh::ParseStl(bytes, "torus.stl", options);
        benchmark::DoNotOptimize(result.mesh.vertices.data());
    }
}
BENCHMARK(BM_ParseBinaryStl)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open parts, where the tolerance weld runs and first measures the gaps
// along the normals: the torus short of one triangle, the box fanned from one
// hub (12 x 4,167 slivers, open as imported) and a sphere's triangles each on
// corners of its own, beside the closed torus above; about 50,000 triangles
// each but the torus.
mesh::TriangleMesh OpenPart(std::int64_t kind) {
    switch (kind) {
        case 0: {
            mesh::TriangleMesh torus = bench::MakeTorus();
            torus.indices.resize(torus.indices.size() - 3);
            return torus;
        }
        case 1:
            return test::MakeHubFannedBox(4167);
        default:
            return test::MakeShrunkSoup(test::MakeRingSphereOf(50000, 10.0f), 0.01f);
    }
}

void BM_ParseOpenBinaryStl(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = mesh::EncodeBinaryStl(OpenPart(state.range(0)), "open");
    const mesh::StlImportOptions options{true, -1.0f, true, true, false, true};
    for (auto _ : state) {
        mesh::StlImportResult result = mesh::ParseStl(bytes, "open.stl", options);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.mesh.vertices.data());
    }
}
BENCHMARK(BM_ParseOpenBinaryStl)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
