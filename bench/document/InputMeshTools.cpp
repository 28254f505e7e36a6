// The input-mesh tools as the document runs them, headless, each part read
// from an STL file as the user opens it, beside a sphere of as many
// triangles: Repair on cubes nested deep and wound in turn (it changes
// nothing, but counts the shells before), Simplify Input Mesh on a twisted
// prism whose ends are fans of a quarter of its triangles (the simplifier,
// then the check of the result with its search for crossings and the shell
// count), and Remesh Input Mesh isotropically at 0.2 mm on skew rods (refused
// before the work, or made). The CPU column is the whole process's, so work
// spread over every core shows beside the time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/PartFile.h"
#include "bench/support/QuietHost.h"
#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/StlExport.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

enum Part : std::int64_t { kSphere, kNestedCubes, kTwistedPrism, kSkewRods };

mesh::TriangleMesh MakePart(std::int64_t part, std::int64_t triangles) {
    const auto n = static_cast<std::uint64_t>(triangles);
    switch (part) {
        case kNestedCubes: return test::MakeNestedCubesInTurn(static_cast<std::uint32_t>(n / 12), 0.01f);
        case kTwistedPrism: return test::MakeTwistedPrism(n);
        case kSkewRods: return test::MakeSkewRods(n);
        default: return test::MakeRingSphereOf(n, 20.0f);
    }
}

CString PartPath(std::int64_t part, std::int64_t triangles) {
    const std::string name = "ridgeforge_tools_" + std::to_string(part) + "_" + std::to_string(triangles) + ".stl";
    return Utf8ToCString(
        bench::PartFileOnce(name, [&] { return mesh::EncodeBinaryStl(MakePart(part, triangles), "bench"); }).string());
}

// Opens the part in a fresh document (not timed), then times `tool` on it.
template <typename Tool>
void TimeTool(benchmark::State& state, const Tool& tool) {
    const CString path = PartPath(state.range(0), state.range(1));
    std::uint64_t before = 0, after = 0;
    bool changed = false;
    for (auto _ : state) {
        state.PauseTiming();
        bench::QuietHost host;
        CRidgeforgeDoc doc(&host);
        if (!doc.ImportPart(path)) state.SkipWithError("the part did not open");
        before = doc.partAsLoaded.TriangleCount();
        state.ResumeTiming();
        changed = tool(doc);
        after = doc.partAsLoaded.TriangleCount();
    }
    state.counters["triangles"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(after);
    state.counters["changed"] = changed ? 1 : 0;
}

void BM_RepairThroughDocument(benchmark::State& state) {
    TimeTool(state, [](CRidgeforgeDoc& doc) { return doc.RepairMeshInPlace(); });
}
BENCHMARK(BM_RepairThroughDocument)
    ->ArgNames({"part", "triangles"})
    ->ArgsProduct({{kNestedCubes, kSphere}, {24000, 96000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

void BM_SimplifyThroughDocument(benchmark::State& state) {
    TimeTool(state, [](CRidgeforgeDoc& doc) { return doc.SimplifyInputMesh(); });
}
BENCHMARK(BM_SimplifyThroughDocument)
    ->ArgNames({"part", "triangles"})
    ->ArgsProduct({{kTwistedPrism, kSphere}, {250000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

void BM_RemeshThroughDocument(benchmark::State& state) {
    TimeTool(state, [](CRidgeforgeDoc& doc) {
        mesh::RemeshSettings settings;
        settings.method = mesh::kRemeshIsotropic;
        settings.targetEdgeMillimetres = 0.2f;
        return doc.RemeshInputMesh(settings);
    });
}
BENCHMARK(BM_RemeshThroughDocument)
    ->ArgNames({"part", "triangles"})
    ->ArgsProduct({{kSkewRods, kSphere}, {6000, 25000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
