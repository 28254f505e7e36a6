// The worker asks its stop through a cancellation context, which the weight
// passes look at by the clock. A superseded job keeps its own copy of the
// settings and reads only the mesh, so it may run out beside the next one;
// it is joined once it has ended, or when the mesh is about to change.
#include "document/CoverageJob.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "mesh/CancellableLoop.h"

namespace ridgeforge {

std::optional<mesh::TextureCoverage> GuardedCoverage(const std::function<mesh::TextureCoverage()>& make,
                                                     std::string& failure) {
    failure.clear();
    try {
        return make();
    } catch (const mesh::Stopped&) {
    } catch (const std::bad_alloc&) {
        failure = "The texture coverage needs more memory than is free; it was not worked out.";
    } catch (const std::exception& error) {
        failure = std::string("The texture coverage could not be worked out: ") + error.what();
    } catch (...) {
        failure = "The texture coverage could not be worked out.";
    }
    return std::nullopt;
}

void CoverageJob::Work(Run& run) {
    const mesh::ProgressCallback ask = [&run](const std::string&, float) { return !run.stop.load(); };
    mesh::CancelContext context;
    context.callback = &ask;
    run.result = GuardedCoverage(
        [&run, &context] {
            const std::vector<std::uint8_t>* mask = run.inputs.faceMask.empty() ? nullptr : &run.inputs.faceMask;
            return mesh::ComputeTextureWeights(*run.inputs.mesh, run.inputs.projection, mask, run.inputs.settings,
                                               run.inputs.frame, nullptr, &context);
        },
        run.failure);
    run.finished.store(true);
}

void CoverageJob::JoinEnded() {
    const auto ended = std::partition(superseded_.begin(), superseded_.end(),
                                      [](const std::unique_ptr<Run>& run) { return !run->finished.load(); });
    for (auto it = ended; it != superseded_.end(); ++it) (*it)->worker.join();
    superseded_.erase(ended, superseded_.end());
}

void CoverageJob::Supersede() {
    JoinEnded();
    if (current_ == nullptr) return;
    current_->stop.store(true);
    superseded_.push_back(std::move(current_));
}

bool CoverageJob::Start(CoverageInputs inputs) {
    Supersede();
    auto run = std::make_unique<Run>();
    run->inputs = std::move(inputs);
    try {
        run->worker = std::thread([job = run.get()] { Work(*job); });
    } catch (const std::system_error&) {
        return false;
    }
    current_ = std::move(run);
    return true;
}

void CoverageJob::Discard() {
    Supersede();
    for (const std::unique_ptr<Run>& run : superseded_) run->worker.join();
    superseded_.clear();
}

std::optional<mesh::TextureCoverage> CoverageJob::Take() {
    JoinEnded();
    takenFailure_.clear();
    if (current_ == nullptr) return std::nullopt;
    current_->worker.join();
    std::optional<mesh::TextureCoverage> taken = std::move(current_->result);
    takenFailure_ = std::move(current_->failure);
    current_.reset();
    return taken;
}

}  // namespace ridgeforge
