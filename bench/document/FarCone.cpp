// Save STL's check on a cone written as CAD programs write one (its side a
// fan of 4,494 needles from the apex, its base a fan from the centre) with a
// loose cube 0.5 mm a side beside it, 9,000 triangles in all, opened from an
// STL file: at the origin, the whole part 100 m and 1 km out, and the cone at
// the origin with only the cube 100 m or 1 km away. The file is written
// welded, with every other facet's corners a float step further out, or with
// only the cube's facets so. The check runs as the document runs it (the Save
// STL dialog's rounds and the check of their result), and the check of the
// result alone (ExportCheckReport). The far parts should cost what the near
// one does; the CPU column is the whole process's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "bench/support/PartFile.h"
#include "bench/support/QuietHost.h"
#include "document/DocumentText.h"
#include "document/ExportCheck.h"
#include "document/ExportCheckWorker.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/StlExport.h"
#include "relief/validation/ExactPredicates.h"
#include "relief/validation/SelfIntersections.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"

namespace {

using namespace ridgeforge;

enum Placement : std::int64_t { kOrigin, kAll100m, kCube100m, kAll1km, kCube1km };
enum Split : std::int64_t { kWelded, kEveryOtherFacet, kCubeFacets, kSteppedFacets, kSteppedAllAxes };

constexpr std::uint32_t kConeTriangles = 9000;

float Offset(std::int64_t placement) {
    return placement == kAll1km || placement == kCube1km ? 1'000'000.0f
           : placement == kOrigin                        ? 0.0f
                                                         : 100'000.0f;
}

// The facets as written: each facet's own three corners.
mesh::TriangleMesh ConeFacets(std::int64_t placement, std::int64_t split, std::uint32_t triangles = kConeTriangles) {
    const float far = Offset(placement);
    const bool allOut = placement == kAll100m || placement == kAll1km;
    mesh::TriangleMesh part;
    test::sliver::AddFanCone(part, (triangles - 12) / 2, 0.0f);
    if (allOut) {
        for (mesh::Vertex& v : part.vertices) v.position.x += far;
    }
    const std::size_t coneIndices = part.indices.size();
    const float cubeX = placement == kOrigin ? 17.5f : allOut ? far + 17.5f : far;
    test::sliver::AddCube(part, {cubeX, 0.0f, 0.25f}, 0.5f, false);
    mesh::TriangleMesh soup;
    for (std::size_t i = 0; i < part.indices.size(); ++i) {
        mesh::Vertex v = part.vertices[part.indices[i]];
        const bool odd = (i / 3) % 2 == 1;
        const bool nudge = split == kEveryOtherFacet ? odd : split == kCubeFacets && i >= coneIndices && odd;
        if (nudge) v.position.x = std::nextafter(v.position.x, std::numeric_limits<float>::infinity());
        // Facet k's corners k mod 4 float steps further out: each copy a
        // step from the next, up to three from the first.
        const int steps = split >= kSteppedFacets ? static_cast<int>((i / 3) % 4) : 0;
        for (int k = 0; k < steps; ++k) {
            v.position.x = std::nextafter(v.position.x, std::numeric_limits<float>::infinity());
            if (split == kSteppedAllAxes) {
                v.position.y = std::nextafter(v.position.y, std::numeric_limits<float>::infinity());
                v.position.z = std::nextafter(v.position.z, std::numeric_limits<float>::infinity());
            }
        }
        soup.vertices.push_back(v);
        soup.indices.push_back(static_cast<std::uint32_t>(i));
    }
    soup.RecomputeBounds();
    return soup;
}

CString ConePath(std::int64_t placement, std::int64_t split, std::uint32_t triangles = kConeTriangles) {
    // Appended piece by piece: GCC 12 takes "_" + a number inside the
    // concatenation for an overlapping copy (-Wrestrict) in Release.
    std::string name = "ridgeforge_far_cone_" + std::to_string(placement) + "_" + std::to_string(split);
    if (triangles != kConeTriangles) {
        name += '_';
        name += std::to_string(triangles);
    }
    name += ".stl";
    return Utf8ToCString(bench::PartFileOnce(name, [&] {
                             return mesh::EncodeBinaryStl(ConeFacets(placement, split, triangles), "bench");
                         }).string());
}

// Runs the Save STL dialog's worker on its request and keeps what it found.
class CheckingHost : public bench::QuietHost {
public:
    ExportCheckResult check;
    double checkSeconds = 0.0;

    bool RunExportDialog(const ExportDialogRequest& request, ExportDialogResult& result) override {
        ExportCheckInputs inputs;
        inputs.weldToleranceMillimetres = request.weldTolerance;
        inputs.cleanup = request.cleanup;
        inputs.fixes = request.fixes;
        inputs.bodyCount = request.bodyCount;
        const std::atomic<bool> stop{false};
        const auto start = std::chrono::steady_clock::now();
        check = RunExportCheck(*request.mesh, inputs, nullptr, request.check, stop);
        checkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.mesh = check.mesh;
        result.report = check.report;
        result.checksPassed = check.checksPassed;
        return true;
    }
};

void SaveCheck(benchmark::State& state, const CString& path) {
    CheckingHost host;
    std::uint64_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CRidgeforgeDoc doc(&host);
        if (!doc.ImportPart(path)) state.SkipWithError("the part did not open");
        triangles = doc.partAsLoaded.TriangleCount();
        state.ResumeTiming();
        CRidgeforgeDoc::ExportPlan plan;
        doc.PrepareExport(plan);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["check_s"] = host.checkSeconds;
    state.counters["passed"] = host.check.checksPassed ? 1 : 0;
    state.counters["crossingFound"] = static_cast<double>(host.check.fixes.selfIntersectingFound);
    state.counters["resolveRounds"] = host.check.fixes.resolveRounds;
    state.counters["searched"] = static_cast<double>(host.check.fixes.trianglesSearched);
}

void BM_SaveCheckFarCone(benchmark::State& state) { SaveCheck(state, ConePath(state.range(0), state.range(1))); }

// The cone 100 m out with its facets' corners a float step apart, and a
// sphere of as many triangles, at sizes 4 times apart: the far cone's time
// should grow as the sphere's does.
void BM_SaveCheckSteppedFarConeOf(benchmark::State& state) {
    SaveCheck(state, ConePath(kAll100m, kSteppedFacets, static_cast<std::uint32_t>(state.range(0))));
}
BENCHMARK(BM_SaveCheckSteppedFarConeOf)
    ->ArgName("triangles")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(9000)
    ->Arg(36000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

void BM_SaveCheckSphereOf(benchmark::State& state) {
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    SaveCheck(state, Utf8ToCString(
                         bench::PartFileOnce("ridgeforge_far_cone_sphere_" + std::to_string(triangles) + ".stl", [&] {
                             return mesh::EncodeBinaryStl(test::MakeRingSphereOf(triangles, 12.5f), "bench");
                         }).string()));
}
BENCHMARK(BM_SaveCheckSphereOf)
    ->ArgName("triangles")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(9000)
    ->Arg(36000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// A sphere of the cone's triangle count at the origin, through the same
// road: the measure the far cone is held to.
void BM_SaveCheckSphere(benchmark::State& state) {
    const CString path =
        Utf8ToCString(bench::PartFileOnce("ridgeforge_far_cone_sphere.stl", [] {
                          return mesh::EncodeBinaryStl(test::MakeRingSphereOf(kConeTriangles, 12.5f), "bench");
                      }).string());
    CheckingHost host;
    for (auto _ : state) {
        state.PauseTiming();
        CRidgeforgeDoc doc(&host);
        if (!doc.ImportPart(path)) state.SkipWithError("the part did not open");
        state.counters["triangles"] = static_cast<double>(doc.partAsLoaded.TriangleCount());
        state.ResumeTiming();
        CRidgeforgeDoc::ExportPlan plan;
        doc.PrepareExport(plan);
    }
    state.counters["check_s"] = host.checkSeconds;
}
BENCHMARK(BM_SaveCheckSphere)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

void Variants(benchmark::internal::Benchmark* b) {
    b->ArgNames({"placement", "split"});
    b->ArgsProduct({{kOrigin, kAll100m, kCube100m, kAll1km, kCube1km}, {kWelded, kEveryOtherFacet, kCubeFacets, kSteppedFacets, kSteppedAllAxes}});
}
BENCHMARK(BM_SaveCheckFarCone)
    ->Apply(Variants)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// The check of the part as opened, alone.
void BM_CheckReportFarCone(benchmark::State& state) {
    bench::QuietHost host;
    CRidgeforgeDoc doc(&host);
    if (!doc.ImportPart(ConePath(state.range(0), state.range(1)))) state.SkipWithError("the part did not open");
    mesh::DisplacementBase base;
    for (auto _ : state) {
        std::wstring text;
        benchmark::DoNotOptimize(ExportCheckReport(doc.partAsLoaded, base, text));
    }
    const mesh::OrientationCounts before = mesh::OrientationTestCounts();
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::uint32_t> hits = mesh::SelfIntersectingTriangles(doc.partAsLoaded, nullptr);
    state.counters["search_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["pairs"] = static_cast<double>(hits.size() / 2);
    state.counters["orient"] = static_cast<double>(mesh::OrientationTestCounts().tests - before.tests);
    state.counters["vertices"] = static_cast<double>(doc.partAsLoaded.vertices.size());
}
BENCHMARK(BM_CheckReportFarCone)
    ->Apply(Variants)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
