// The checks a part of long slivers meets on its way through the program:
// the document's import (the STL read from a file, the weld, the part check
// with its self-intersection search), Repair, and Save STL's check (cleanup,
// fixes, read-back rounds), each on parts whose slivers' boxes overlap by the
// hundred (skew rods on a hyperboloid, rods crossing in pairs, a rod of
// needles holding a row of cavities, a twisted prism), beside a sphere of as
// many triangles. Growing a part 4 times should grow each at most about 6
// times. Then a fine thread 100 m out written with every other facet's
// corners a float step off, imported and checked for saving, beside the same
// file at the origin: the far one should cost what the near one does. Save
// STL's check also meets rods of both families of a hyperboloid's lines, each
// passing through the other family's: crossings the fixes leave at once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "bench/support/PartFile.h"
#include "bench/support/QuietHost.h"
#include "document/DocumentHost.h"
#include "document/DocumentText.h"
#include "document/ExportCheckWorker.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/StlExport.h"
#include "mesh/StlImport.h"
#include "mesh/Weld.h"
#include "relief/repair/Repair.h"
#include "testing/OverlappingSlivers.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

using bench::QuietHost;

enum Family : std::int64_t {
    kSkewRods,
    kCrossingRods,
    kSliverRod,
    kTwistedPrism,
    kSphere,
    kFarThread,
    kNearThread,
    kRodsThroughEachOther
};

// The thread, every other facet's corners a float step further out along x.
std::vector<std::uint8_t> SplitThreadFile(float at) {
    const mesh::TriangleMesh thread =
        test::Moved(test::MakeThread(2.0f, 0.35f, 0.6f, 12.0f, 48, 161), mesh::Vec3f{at, 0, 0});
    mesh::TriangleMesh soup;
    for (std::size_t i = 0; i < thread.indices.size(); ++i) {
        mesh::Vertex v = thread.vertices[thread.indices[i]];
        if ((i / 3) % 2 == 1) v.position.x = std::nextafter(v.position.x, std::numeric_limits<float>::infinity());
        soup.vertices.push_back(v);
        soup.indices.push_back(static_cast<std::uint32_t>(i));
    }
    return mesh::EncodeBinaryStl(soup, "bench");
}

std::vector<std::uint8_t> FamilyFile(std::int64_t family, std::int64_t size) {
    const auto n = static_cast<std::uint32_t>(size);
    switch (family) {
        case kSkewRods: return mesh::EncodeBinaryStl(test::MakeSkewRods(n / 12), "bench");
        case kCrossingRods: return mesh::EncodeBinaryStl(test::MakeCrossingRods(n / 24), "bench");
        case kSliverRod: return mesh::EncodeBinaryStl(test::MakeSliverRodWithCavities(n / 24), "bench");
        case kTwistedPrism: return mesh::EncodeBinaryStl(test::MakeTwistedPrism(n / 4), "bench");
        case kFarThread: return SplitThreadFile(100'000.0f);
        case kNearThread: return SplitThreadFile(0.0f);
        case kRodsThroughEachOther: return mesh::EncodeBinaryStl(test::MakeCrossingRods(std::uint64_t{n}), "bench");
        default: return mesh::EncodeBinaryStl(test::MakeRingSphereOf(static_cast<std::uint64_t>(size), 20.0f), "bench");
    }
}

// The family's file written once in the temporary folder.
std::filesystem::path FamilyPath(std::int64_t family, std::int64_t size) {
    const std::string name = "ridgeforge_slivers_" + std::to_string(family) + "_" + std::to_string(size) + ".stl";
    return bench::PartFileOnce(name, [&] { return FamilyFile(family, size); });
}

mesh::TriangleMesh Read(std::int64_t family, std::int64_t size) {
    return mesh::LoadStlFile(FamilyPath(family, size), mesh::StlImportOptions{}).mesh;
}

void BM_ImportSlivers(benchmark::State& state) {
    const CString path = Utf8ToCString(FamilyPath(state.range(0), state.range(1)).string());
    std::uint64_t triangles = 0;
    for (auto _ : state) {
        QuietHost host;
        CRidgeforgeDoc doc(&host);
        if (!doc.ImportPart(path)) state.SkipWithError("the part did not open");
        triangles = doc.partAsLoaded.TriangleCount();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_ImportSlivers)
    ->ArgNames({"family", "triangles"})
    ->ArgsProduct({{kSkewRods, kCrossingRods, kSliverRod, kTwistedPrism, kSphere}, {6000, 25000, 100000}})
    ->Args({kFarThread, 15000})
    ->Args({kNearThread, 15000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

void BM_RepairSlivers(benchmark::State& state) {
    const mesh::TriangleMesh part = Read(state.range(0), state.range(1));
    for (auto _ : state) {
        mesh::TriangleMesh m = part;
        const mesh::RepairReport report = mesh::RepairMesh(m, [](const char*) {});
        benchmark::DoNotOptimize(report);
    }
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
}
BENCHMARK(BM_RepairSlivers)
    ->ArgNames({"family", "triangles"})
    ->ArgsProduct({{kSliverRod, kTwistedPrism, kSphere}, {6000, 25000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// The rounds of Save STL's check as its dialog's worker runs them.
void BM_SaveCheckSlivers(benchmark::State& state) {
    const mesh::TriangleMesh part = Read(state.range(0), state.range(1));
    bool passed = false;
    mesh::ExportFixReport fixes;
    for (auto _ : state) {
        ExportCheckInputs inputs;
        inputs.weldToleranceMillimetres = mesh::AutomaticWeldToleranceKeepingGaps(part);
        std::atomic<bool> stop{false};
        const ExportCheckResult result = RunExportCheck(part, inputs, [](const std::wstring&) {}, {}, stop);
        passed = result.checksPassed;
        fixes = result.fixes;
    }
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
    state.counters["passed"] = passed ? 1 : 0;
    // The first round's collapse attempts and the triangles they handed the simplifier.
    state.counters["attempts"] = fixes.collapseAttempts;
    state.counters["simplified"] = static_cast<double>(fixes.trianglesSimplified);
}
BENCHMARK(BM_SaveCheckSlivers)
    ->ArgNames({"family", "triangles"})
    ->ArgsProduct({{kCrossingRods, kRodsThroughEachOther, kSphere}, {1500, 3000, 6000, 24000}})
    ->Args({kFarThread, 15000})
    ->Args({kNearThread, 15000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
