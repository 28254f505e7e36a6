// The input-mesh tools as the document runs them, headless, each part read
// from an STL file as the user opens it, beside a sphere of as many
// triangles: Repair on cubes nested deep and wound in turn (it changes
// nothing, but counts the shells before), Simplify Input Mesh on a twisted
// prism whose ends are fans of a quarter of its triangles (the simplifier,
// then the check of the result with its search for crossings and the shell
// count), and Remesh Input Mesh isotropically at 0.2 mm on skew rods (refused
// before the work, or made). Remesh Input Mesh by contour, and Process by the
// mesh method, on the parts whose whole-part measures (the walls between
// pieces, the figures of bodies joined) once took minutes: two prisms of
// needle sides 1 mm apart, a log-pile lattice, crossing rods beside a far
// speck, a sphere 0.3 mm round another, and plates stacked and joined. The
// CPU column is the whole process's, so work spread over every core shows
// beside the time; the label is the command's last log line. Peak memory
// only grows: run one benchmark per process for its figure.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "bench/support/PartFile.h"
#include "bench/support/QuietHost.h"
#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "document/pipeline/PipelineSettings.h"
#include "mesh/StlExport.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"
#include "textures/procedural/TextureRegistry.h"

namespace {

using namespace ridgeforge;

enum Part : std::int64_t {
    kSphere,
    kNestedCubes,
    kTwistedPrism,
    kSkewRods,
    kNeedlePrisms,
    kLogPile,
    kRodsWithSpeck,
    kSphereRoundSphere,
    kStackedPlates
};

mesh::TriangleMesh MakePart(std::int64_t part, std::int64_t triangles) {
    const auto n = static_cast<std::uint64_t>(triangles);
    switch (part) {
        case kNestedCubes: return test::MakeNestedCubesInTurn(static_cast<std::uint32_t>(n / 12), 0.01f);
        case kTwistedPrism: return test::MakeTwistedPrism(n);
        case kSkewRods: return test::MakeSkewRods(n);
        case kNeedlePrisms:
            return test::MakeNeedlePrismPair(static_cast<std::uint32_t>(n / 8));
        case kLogPile:
            return test::MakeLogPile(static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n) / 12.0)));
        case kRodsWithSpeck:
            return test::MakeCrossingRodsWithSpeck(static_cast<std::uint32_t>(n / 32));
        case kSphereRoundSphere:
            return test::MakeWallShape(test::WallShape::kSphereRoundSphere, static_cast<std::uint32_t>(n));
        case kStackedPlates:
            return test::MakeStackedPlates(static_cast<std::uint32_t>(n / 12));
        default: return test::MakeRingSphereOf(n, 20.0f);
    }
}

CString PartPath(std::int64_t part, std::int64_t triangles) {
    const std::string name = "ridgeforge_tools_" + std::to_string(part) + "_" + std::to_string(triangles) + ".stl";
    return Utf8ToCString(
        bench::PartFileOnce(name, [&] { return mesh::EncodeBinaryStl(MakePart(part, triangles), "bench"); }).string());
}

// Keeps the last log line, and waits for a tool's job as the program does,
// without a busy loop whose spinning would count as the tool's CPU time.
class TimingHost : public bench::QuietHost {
public:
    CString lastLine;
    void AddLogLine(const CString& line, LogKind) override { lastLine = line; }
    void WaitForJob(const std::function<bool()>& finished, const std::function<void()>&, std::atomic<bool>&) override {
        while (!finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// Opens the part in a fresh document (not timed), then times `tool` on it.
template <typename Tool>
void TimeTool(benchmark::State& state, const Tool& tool) {
    const CString path = PartPath(state.range(0), state.range(1));
    std::uint64_t before = 0, after = 0;
    bool changed = false;
    CString lastLine;
    for (auto _ : state) {
        state.PauseTiming();
        TimingHost host;
        CRidgeforgeDoc doc(&host);
        if (!doc.ImportPart(path)) state.SkipWithError("the part did not open");
        before = doc.partAsLoaded.TriangleCount();
        // Work the opening left running is not the tool's.
        while (doc.CoveragePending()) {
            doc.PollCoverage();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.ResumeTiming();
        changed = tool(doc);
        after = doc.partAsLoaded.TriangleCount();
        lastLine = host.lastLine;
    }
    state.counters["triangles"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(after);
    state.counters["changed"] = changed ? 1 : 0;
    state.SetLabel(CStringToUtf8(lastLine).substr(0, 160));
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

// Arguments: the part, about its triangles, and the triangle size in
// micrometres.
void BM_ContourRemeshThroughDocument(benchmark::State& state) {
    const float size = static_cast<float>(state.range(2)) / 1000.0f;
    TimeTool(state, [size](CRidgeforgeDoc& doc) {
        mesh::RemeshSettings settings;
        settings.method = mesh::kRemeshContour;
        settings.targetEdgeMillimetres = size;
        return doc.RemeshInputMesh(settings);
    });
}
// The walls between pieces, measured before the contour joins them.
BENCHMARK(BM_ContourRemeshThroughDocument)
    ->ArgNames({"part", "triangles", "um"})
    ->ArgsProduct({{kNeedlePrisms, kLogPile, kRodsWithSpeck, kSphere}, {16000, 64000}, {200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);
// Rods that all cross at one place, at a size between those two: made, as
// the 64,000 are not.
BENCHMARK(BM_ContourRemeshThroughDocument)
    ->ArgNames({"part", "triangles", "um"})
    ->ArgsProduct({{kRodsWithSpeck, kSphere}, {4000, 32000}, {200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);
// The walls of the sphere round a sphere at 1 mm, the reach of the
// measure's own benchmark.
BENCHMARK(BM_ContourRemeshThroughDocument)
    ->ArgNames({"part", "triangles", "um"})
    ->ArgsProduct({{kSphereRoundSphere, kSphere}, {256000, 1024000}, {1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);
BENCHMARK(BM_ContourRemeshThroughDocument)
    ->ArgNames({"part", "triangles", "um"})
    ->ArgsProduct({{kSphereRoundSphere, kSphere}, {256000, 1024000}, {200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);
// The figures of the plates joined, at a triangle size coarser than a plate.
BENCHMARK(BM_ContourRemeshThroughDocument)
    ->ArgNames({"part", "triangles", "um"})
    ->ArgsProduct({{kStackedPlates, kSphere}, {3000, 12000}, {2000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// Process as the user runs it after opening the part: the document's
// settings (remesh by contour at 0.2 mm, simplification on) with the relief
// by the mesh method and the first procedural texture; timed until the idle
// poll takes the result in.
void BM_ProcessThroughDocument(benchmark::State& state) {
    TimeTool(state, [&state](CRidgeforgeDoc& doc) {
        doc.displacementSettings.method = mesh::DisplacementMethod::Mesh;
        doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
        doc.OnSettingsChanged();
        doc.OnProcess();
        if (doc.processDecision != L"started: Process") {
            state.SkipWithError("Process did not start");
            return false;
        }
        while (!doc.PollPipeline()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.counters["remeshed"] = static_cast<double>(doc.runState.remeshedTriangles);
        state.counters["result"] = static_cast<double>(doc.runState.resultTriangles);
        for (int s = 0; s < mesh::kPipelineStageCount; ++s)
            state.counters[std::string(mesh::PipelineStageName(s)) + "Ms"] = doc.runState.stageMilliseconds[s];
        state.counters["WallsMs"] = doc.runState.walls.milliseconds;
        return !doc.runState.refused && !doc.runState.stopped;
    });
}
BENCHMARK(BM_ProcessThroughDocument)
    ->ArgNames({"part", "triangles"})
    ->ArgsProduct({{kNeedlePrisms, kSphere}, {16000, 64000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
