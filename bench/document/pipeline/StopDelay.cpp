// How long Stop takes at every step of a processing run of a sphere of
// millions of triangles: a run with the default stages (contour remesh,
// mask, solid relief, simplification, cleanup, mesh check and print check)
// is stopped at the first report of each step it has not been stopped at
// before, and the time from that report to the end of the run is the step's
// counter, in milliseconds. Each run resumes where the stopped one left off,
// so every step is reached once; the run ends when a run completes with no
// new step. Before that, one run that nobody stops records the longest time
// between two asks of the callback within each step ("gap: " and the step):
// a Stop pressed anywhere in that step waits at most that long to be seen.
// The first argument is the triangle count the remesh aims at; the second
// chooses the methods: 0 the defaults, 1 the isotropic remesh and the relief
// by moving vertices; the third the part: 0 the test sphere, or a part of
// about 100,000 triangles that stresses the stages: a box whose faces fan
// from one hub, a needle prism, three spheres 0.02 mm apart, a soup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "mesh/TestShapes.h"
#include "testing/StressParts.h"
#include "textures/procedural/TextureRegistry.h"
#include "document/pipeline/PipelineStages.h"

namespace {

using namespace ridgeforge::mesh;
using Clock = std::chrono::steady_clock;

// The step's text without its figures, so that "45%" and "46%" are one step.
std::string StepOf(const std::string& text) {
    std::string step;
    for (const char c : text) {
        if (c < '0' || c > '9') step += c;
    }
    return step;
}

TriangleMesh SourcePart(std::int64_t part) {
    constexpr std::uint32_t kStressTriangles = 100'000;
    switch (part) {
        case 1:
            return ridgeforge::test::MakeHubFannedBox(kStressTriangles / 12);
        case 2:
            return ridgeforge::test::MakeNeedlePrism(40.0f, 4.0f, kStressTriangles / 16);
        case 3:
            return ridgeforge::test::MakeNestedSpheres(3, 91, 0.02f);
        case 4:
            return ridgeforge::test::MakeShrunkSoup(ridgeforge::test::MakeRingSphereOf(kStressTriangles, 10.0f), 0.0f);
        default:
            return MakeTestSphere(50.0f);
    }
}

void StopDelay(benchmark::State& state) {
    const TriangleMesh part = SourcePart(state.range(2));
    // The test sphere's area is the round sphere's it stands for.
    const double area =
        state.range(2) == 0 ? 4.0 * 3.14159265358979 * 50.0 * 50.0 : static_cast<double>(part.SurfaceArea());
    const auto triangles = static_cast<double>(state.range(0));
    const bool moved = state.range(1) == 1;
    // A surface contoured at cell c has about 3 x its area / c^2 triangles;
    // isotropic triangles of edge L cover sqrt(3) / 4 L^2 each.
    const auto cell = static_cast<float>(moved ? std::sqrt(4.0 * area / (std::sqrt(3.0) * triangles))
                                               : std::sqrt(3.0 * area / triangles));
    PipelineSettings settings;
    settings.projection.cage.center = (part.boundsMin + part.boundsMax) * 0.5f;
    settings.projection.cage.size = part.boundsMax - part.boundsMin;
    settings.remeshEnabled = settings.displacementEnabled = settings.simplifyEnabled = true;
    settings.remesh.targetEdgeMillimetres = cell;
    if (moved) settings.remesh.method = kRemeshIsotropic;
    settings.displacement.method = moved ? DisplacementMethod::Mesh : DisplacementMethod::Solid;
    settings.displacement.strengthMillimetres = 0.6f;
    settings.maximumTriangles = 0;
    HeightMap texture;
    texture.SetImage(512, 512, procedural::CreateTexture("Knurl")->RenderHeightMap(512, 512));
    TextureSettings textureSettings = texture.settings;
    textureSettings.widthMillimetres = 10.0f;
    texture.SetSettings(textureSettings);

    for (auto _ : state) {
        {
            PipelineStageCache cache;
            cache.texture = texture;
            cache.TakeSource(part);
            cache.MarkDirty(settings);
            std::map<std::string, double> gaps;
            std::string last;
            Clock::time_point lastAsk = Clock::now();
            const ProgressCallback timeTheGaps = [&](const std::string& text, float) {
                const Clock::time_point now = Clock::now();
                if (!last.empty()) {
                    double& gap = gaps[last];
                    gap = std::max(gap, std::chrono::duration<double, std::milli>(now - lastAsk).count());
                }
                last = StepOf(text);
                lastAsk = now;
                return true;
            };
            if (!RunStages(cache, timeTheGaps)) state.SkipWithError(FormatPipelineReport(cache.runState).c_str());
            gaps[last] =
                std::max(gaps[last], std::chrono::duration<double, std::milli>(Clock::now() - lastAsk).count());
            double longestGap = 0.0;
            for (const auto& [step, gap] : gaps) {
                state.counters["gap: " + step] = gap;
                longestGap = std::max(longestGap, gap);
            }
            state.counters["longest gap"] = longestGap;
        }
        PipelineStageCache cache;
        cache.texture = texture;
        cache.TakeSource(part);
        cache.MarkDirty(settings);
        std::set<std::string> stopped;
        double longest = 0.0;
        for (int run = 0; run < 100; ++run) {
            std::string step;
            Clock::time_point asked{};
            const ProgressCallback stopAtANewStep = [&](const std::string& text, float) {
                if (!step.empty()) return false;
                const std::string seen = StepOf(text);
                if (stopped.count(seen) != 0) return true;
                step = seen;
                asked = Clock::now();
                return false;
            };
            const bool completed = RunStages(cache, stopAtANewStep);
            if (step.empty()) {
                if (!completed) state.SkipWithError(FormatPipelineReport(cache.runState).c_str());
                break;
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
            stopped.insert(step);
            state.counters[step] = ms;
            longest = std::max(longest, ms);
            cache.MarkDirty(settings);
        }
        state.counters["longest stop"] = longest;
        state.counters["result"] = static_cast<double>(cache.finalMesh.TriangleCount());
    }
}
BENCHMARK(StopDelay)
    ->ArgsProduct({{400'000, 4'000'000}, {0, 1}, {0}})
    ->ArgsProduct({{100'000}, {0, 1}, {0, 1, 2, 3, 4}})
    ->ArgNames({"triangles", "moved", "part"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
