// How long each command on the loaded part takes, and how long a Stop waits
// in it, on a sphere contoured to millions of triangles: Remesh Input Mesh
// (both methods), Simplify Input Mesh, Repair, Validate, Check Printability,
// the Save STL dialog's export check and Open STL's read of the part written
// as a binary file. A command that asks a callback records the longest time
// between two asks ("gap"); the export check, which
// reads a stop flag, is stopped as each of its stages is announced and
// records the time until it returns ("stop: " and the stage); every command
// records its whole time ("ms"). The argument is the part's triangle count.
// The Stress family runs the stoppable commands on the parts that stress
// them, at about 100,000 triangles beside a sphere of as many: a box whose
// faces fan from one hub, a needle prism, three spheres 0.02 mm apart and a
// soup (a sphere whose triangles share no corner); its arguments are the
// part and the triangle count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "document/ExportCheckWorker.h"
#include "mesh/CancellableLoop.h"
#include "mesh/StlExport.h"
#include "mesh/StlImport.h"
#include "mesh/TestShapes.h"
#include "mesh/remesh/Remesh.h"
#include "relief/repair/Repair.h"
#include "relief/repair/SimplifyWithoutDamage.h"
#include "relief/validation/Printability.h"
#include "relief/validation/ValidateMesh.h"
#include "testing/StressParts.h"
#include "text/Utf8.h"

namespace {

using namespace ridgeforge;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const mesh::TriangleMesh& Part(std::int64_t triangles) {
    static std::map<std::int64_t, mesh::TriangleMesh> made;
    auto it = made.find(triangles);
    if (it != made.end()) return it->second;
    constexpr float kRadius = 50.0f;
    // A contoured sphere has about 3 x its area / cell^2 triangles.
    const double area = 4.0 * 3.14159265358979 * kRadius * kRadius;
    mesh::RemeshSettings contour;
    contour.method = mesh::kRemeshContour;
    contour.targetEdgeMillimetres = static_cast<float>(std::sqrt(3.0 * area / static_cast<double>(triangles)));
    mesh::TriangleMesh part = mesh::MakeTestSphere(kRadius);
    mesh::Remesh(part, contour, {});
    return made.emplace(triangles, std::move(part)).first->second;
}

// A callback that never stops and keeps the longest time between two asks,
// for each stage text the first of the two asks gave.
struct GapTimer {
    Clock::time_point last = Clock::now();
    std::string stage = "(start)";
    std::map<std::string, double> gaps;
    void Close() {
        double& gap = gaps[stage];
        gap = std::max(gap, MillisecondsSince(last));
        last = Clock::now();
    }
    mesh::ProgressCallback Callback() {
        return [this](const std::string& text, float) {
            Close();
            stage = text;
            return true;
        };
    }
    void Report(benchmark::State& state) {
        Close();
        double longest = 0.0;
        for (const auto& [text, gap] : gaps) {
            state.counters["gap: " + text] = gap;
            longest = std::max(longest, gap);
        }
        state.counters["longest gap"] = longest;
    }
};

template <typename Run>
void Measure(benchmark::State& state, const mesh::TriangleMesh& part, const Run& run) {
    for (auto _ : state) {
        mesh::TriangleMesh copy = part;
        GapTimer gaps;
        const Clock::time_point start = Clock::now();
        run(copy, gaps);
        state.counters["ms"] = MillisecondsSince(start);
        gaps.Report(state);
        state.counters["triangles after"] = static_cast<double>(copy.TriangleCount());
    }
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
}

template <typename Run>
void Measure(benchmark::State& state, const Run& run) {
    Measure(state, Part(state.range(0)), run);
}

void RemeshBy(benchmark::State& state, const mesh::TriangleMesh& part, mesh::RemeshMethod method, float length) {
    Measure(state, part, [&](mesh::TriangleMesh& m, GapTimer& gaps) {
        mesh::RemeshSettings settings;
        settings.method = method;
        settings.targetEdgeMillimetres = length;
        mesh::Remesh(m, settings, gaps.Callback());
    });
}

void RemeshIsotropic(benchmark::State& state) {
    RemeshBy(state, Part(state.range(0)), mesh::kRemeshIsotropic, 0.3f);
}

// The coarse test sphere split up to about the argument's count.
void RemeshIsotropicFine(benchmark::State& state) {
    const double area = 4.0 * 3.14159265358979 * 50.0 * 50.0;
    const double triangles = static_cast<double>(state.range(0));
    RemeshBy(state, mesh::MakeTestSphere(50.0f), mesh::kRemeshIsotropic,
             static_cast<float>(std::sqrt(4.0 * area / (std::sqrt(3.0) * triangles))));
}

void RemeshContour(benchmark::State& state) { RemeshBy(state, Part(state.range(0)), mesh::kRemeshContour, 0.3f); }

void SimplifyInputMesh(benchmark::State& state) {
    Measure(state, [](mesh::TriangleMesh& m, GapTimer& gaps) {
        const mesh::MeshSimplifyOptions options{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
        mesh::SimplifyMeshWithoutNewDamage(m, options, gaps.Callback());
    });
}

void Repair(benchmark::State& state) {
    Measure(state, [](mesh::TriangleMesh& m, GapTimer&) { mesh::RepairMesh(m, {}); });
}

void Validate(benchmark::State& state) {
    Measure(state, [](mesh::TriangleMesh& m, GapTimer& gaps) {
        const mesh::ProgressCallback callback = gaps.Callback();
        mesh::CancelContext context;
        context.callback = &callback;
        mesh::ValidateMesh(m, mesh::ValidationOptions{0.001f, true, false, 40'000'000}, &context);
    });
}

void CheckPrintability(benchmark::State& state) {
    Measure(state, [](mesh::TriangleMesh& m, GapTimer& gaps) {
        const mesh::ProgressCallback callback = gaps.Callback();
        mesh::CancelContext context;
        context.callback = &callback;
        mesh::CheckPrintability(m, mesh::PrintabilitySettings{}, &context);
    });
}

// Stopped as each stage is announced, once per stage, each stop a run of its own.
void StopEachExportStage(benchmark::State& state, const mesh::TriangleMesh& part) {
    ExportCheckInputs inputs;
    inputs.bodyCount = 1;
    const ExportCheckFunction check = [](const mesh::TriangleMesh&, std::wstring&) { return true; };
    for (auto _ : state) {
        const std::atomic<bool> never{false};
        const Clock::time_point start = Clock::now();
        std::vector<std::wstring> stages;
        RunExportCheck(part, inputs, [&stages](const std::wstring& text) { stages.push_back(text); }, check, never);
        state.counters["ms"] = MillisecondsSince(start);
        double longest = 0.0;
        for (std::size_t s = 0; s < stages.size(); ++s) {
            if (std::find(stages.begin(), stages.begin() + static_cast<std::ptrdiff_t>(s), stages[s]) !=
                stages.begin() + static_cast<std::ptrdiff_t>(s))
                continue;
            std::atomic<bool> stop{false};
            Clock::time_point asked{};
            const ExportStageCallback stopHere = [&](const std::wstring& text) {
                if (text == stages[s] && !stop.load()) {
                    asked = Clock::now();
                    stop.store(true);
                }
            };
            RunExportCheck(part, inputs, stopHere, check, stop);
            const double ms = MillisecondsSince(asked);
            state.counters["stop: " + Utf8FromWide(stages[s])] = ms;
            longest = std::max(longest, ms);
        }
        state.counters["longest stop"] = longest;
    }
    state.counters["triangles"] = static_cast<double>(part.TriangleCount());
}

void ExportCheck(benchmark::State& state) { StopEachExportStage(state, Part(state.range(0))); }

// Open STL's read, with the document's options, of the part written once as
// a binary file in the temporary folder.
void ImportStl(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ridgeforge_stop_" + std::to_string(state.range(0)) + ".stl");
    if (!std::filesystem::exists(file)) {
        const std::vector<std::uint8_t> bytes = mesh::EncodeBinaryStl(Part(state.range(0)), "bench");
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const mesh::StlImportOptions options{true, -1.0f, true, true, false, true};
    for (auto _ : state) {
        GapTimer gaps;
        const mesh::ProgressCallback callback = gaps.Callback();
        mesh::CancelContext context;
        context.callback = &callback;
        const Clock::time_point start = Clock::now();
        const mesh::StlImportResult read = mesh::LoadStlFile(file, options, &context);
        state.counters["ms"] = MillisecondsSince(start);
        gaps.Report(state);
        state.counters["triangles"] = static_cast<double>(read.mesh.TriangleCount());
    }
}

enum StressPart : int { kStressSphere, kHubFannedBox, kNeedlePrism, kNestedSpheres, kSoup };

const mesh::TriangleMesh& StressMesh(std::int64_t part, std::int64_t triangles) {
    static std::map<std::pair<std::int64_t, std::int64_t>, mesh::TriangleMesh> made;
    auto it = made.find({part, triangles});
    if (it != made.end()) return it->second;
    const auto n = static_cast<std::uint64_t>(triangles);
    mesh::TriangleMesh m;
    switch (part) {
        case kHubFannedBox:
            m = test::MakeHubFannedBox(static_cast<std::uint32_t>(n / 12));
            break;
        case kNeedlePrism:
            m = test::MakeNeedlePrism(40.0f, 4.0f, static_cast<std::uint32_t>(n / 16));
            break;
        case kNestedSpheres:
            m = test::MakeNestedSpheres(3, static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n) / 12.0)), 0.02f);
            break;
        case kSoup:
            m = test::MakeShrunkSoup(test::MakeRingSphereOf(n, 10.0f), 0.0f);
            break;
        default:
            m = test::MakeRingSphereOf(n, 10.0f);
            break;
    }
    return made.emplace(std::make_pair(part, triangles), std::move(m)).first->second;
}

// The edge that gives about as many isotropic triangles as the part has.
float SameCountEdge(const mesh::TriangleMesh& part) {
    return static_cast<float>(
        std::sqrt(4.0 * static_cast<double>(part.SurfaceArea()) /
                  (std::sqrt(3.0) * static_cast<double>(std::max<std::size_t>(part.TriangleCount(), 1)))));
}

void StressRemeshIsotropic(benchmark::State& state) {
    const mesh::TriangleMesh& part = StressMesh(state.range(0), state.range(1));
    RemeshBy(state, part, mesh::kRemeshIsotropic, SameCountEdge(part));
}

void StressRemeshContour(benchmark::State& state) {
    const mesh::TriangleMesh& part = StressMesh(state.range(0), state.range(1));
    RemeshBy(state, part, mesh::kRemeshContour, SameCountEdge(part));
}

void StressSimplify(benchmark::State& state) {
    Measure(state, StressMesh(state.range(0), state.range(1)), [](mesh::TriangleMesh& m, GapTimer& gaps) {
        const mesh::MeshSimplifyOptions options{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
        mesh::SimplifyMeshWithoutNewDamage(m, options, gaps.Callback());
    });
}

// Repair asks no callback and offers no stop: its whole time is what a
// person waits.
void StressRepair(benchmark::State& state) {
    Measure(state, StressMesh(state.range(0), state.range(1)),
            [](mesh::TriangleMesh& m, GapTimer&) { mesh::RepairMesh(m, {}); });
}

void StressValidate(benchmark::State& state) {
    Measure(state, StressMesh(state.range(0), state.range(1)), [](mesh::TriangleMesh& m, GapTimer& gaps) {
        const mesh::ProgressCallback callback = gaps.Callback();
        mesh::CancelContext context;
        context.callback = &callback;
        mesh::ValidateMesh(m, mesh::ValidationOptions{0.001f, true, false, 40'000'000}, &context);
    });
}

void StressCheckPrintability(benchmark::State& state) {
    Measure(state, StressMesh(state.range(0), state.range(1)), [](mesh::TriangleMesh& m, GapTimer& gaps) {
        const mesh::ProgressCallback callback = gaps.Callback();
        mesh::CancelContext context;
        context.callback = &callback;
        mesh::CheckPrintability(m, mesh::PrintabilitySettings{}, &context);
    });
}

void StressExportCheck(benchmark::State& state) {
    StopEachExportStage(state, StressMesh(state.range(0), state.range(1)));
}

#define STRESS_BENCHMARK(name)                                                                          \
    BENCHMARK(name)                                                                                     \
        ->ArgsProduct({{kStressSphere, kHubFannedBox, kNeedlePrism, kNestedSpheres, kSoup}, {100'000}}) \
        ->ArgNames({"part", "triangles"})                                                               \
        ->Unit(benchmark::kMillisecond)                                                                 \
        ->UseRealTime()                                                                                 \
        ->Iterations(1)

STRESS_BENCHMARK(StressRemeshIsotropic);
STRESS_BENCHMARK(StressRemeshContour);
STRESS_BENCHMARK(StressSimplify);
STRESS_BENCHMARK(StressRepair);
STRESS_BENCHMARK(StressValidate);
STRESS_BENCHMARK(StressCheckPrintability);
STRESS_BENCHMARK(StressExportCheck);

#define TOOL_BENCHMARK(name)                                                                          \
    BENCHMARK(name)->Arg(400'000)->Arg(4'000'000)->ArgName("triangles")->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                                                                                \
        ->Iterations(1)

TOOL_BENCHMARK(RemeshIsotropic);
TOOL_BENCHMARK(RemeshIsotropicFine);
TOOL_BENCHMARK(RemeshContour);
TOOL_BENCHMARK(SimplifyInputMesh);
TOOL_BENCHMARK(Repair);
TOOL_BENCHMARK(Validate);
TOOL_BENCHMARK(CheckPrintability);
TOOL_BENCHMARK(ExportCheck);
TOOL_BENCHMARK(ImportStl);

}  // namespace
