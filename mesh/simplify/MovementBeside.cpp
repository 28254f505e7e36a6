// The measure itself is MovementMeasureAhead's, on the tree the
// simplification started over the input; this only keeps what it reads
// alive for as long as it runs.
#include "mesh/simplify/MovementBeside.h"

#include <chrono>
#include <utility>

namespace ridgeforge::mesh {

MovementMeasureBeside::MovementMeasureBeside(TriangleMesh input) : input_(std::move(input)) { tree_.emplace(input_); }

void MovementMeasureBeside::Start(const TriangleMesh& result, const SimplifyReport& report) {
    measure_.reset();
    result_ = result;
    measure_.emplace(input_, result_, report, Tree());
}

bool MovementMeasureBeside::Finish(const ProgressCallback& progress, SimplifyReport& report) {
    if (!measure_) return false;
    const auto start = std::chrono::steady_clock::now();
    // Asked once before any wait, as a measure run in place asks as it
    // begins: a stop given then is taken whether or not the figures are in.
    const bool whole = ReportProgress(progress, kMeasuringMovementStage, 1.0f) && measure_->Finish(progress, report);
    report.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return whole;
}

TriangleMesh MovementMeasureBeside::Release() {
    measure_.reset();
    tree_.reset();
    result_ = TriangleMesh{};
    return std::move(input_);
}

}  // namespace ridgeforge::mesh
