// The timed loop the remesh benchmarks share: each iteration remeshes a fresh
// copy of the part (the copy is not timed), and the last report's sizes, work,
// refusal and stage times become counters, so a result growing far past its
// target or a stage running long shows beside the time.
#pragma once

#include <benchmark/benchmark.h>

#include "mesh/remesh/Remesh.h"

namespace ridgeforge::bench {

inline void TimeRemesh(benchmark::State& state, const mesh::TriangleMesh& part, const mesh::RemeshSettings& settings) {
    mesh::RemeshReport report;
    for (auto _ : state) {
        state.PauseTiming();
        mesh::TriangleMesh mesh = part;
        state.ResumeTiming();
        report = mesh::Remesh(mesh, settings, {});
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["before"] = static_cast<double>(report.trianglesBefore);
    state.counters["after"] = static_cast<double>(report.trianglesAfter);
    state.counters["splits"] = static_cast<double>(report.splits);
    state.counters["collapses"] = static_cast<double>(report.collapses);
    state.counters["projectionWork"] = static_cast<double>(report.projectionWork);
    state.counters["refused"] = report.failure.empty() ? 0.0 : 1.0;
    for (const mesh::StageTime& stage : report.stages) state.counters[stage.name] = stage.milliseconds;
}

}  // namespace ridgeforge::bench
