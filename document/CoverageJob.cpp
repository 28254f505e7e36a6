// The worker asks its stop through a cancellation context, which the weight
// passes look at by the clock: a discarded job ends within a stretch of
// faces rather than running its seconds out unseen.
#include "document/CoverageJob.h"

#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "mesh/CancellableLoop.h"

namespace ridgeforge {

bool CoverageJob::Start(CoverageInputs inputs) {
    Discard();
    inputs_ = std::move(inputs);
    stop_.store(false);
    finished_.store(false);
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        inputs_ = CoverageInputs{};
        return false;
    }
    return true;
}

void CoverageJob::Run() {
    const mesh::ProgressCallback ask = [this](const std::string&, float) { return !stop_.load(); };
    mesh::CancelContext context;
    context.callback = &ask;
    try {
        const std::vector<std::uint8_t>* mask = inputs_.faceMask.empty() ? nullptr : &inputs_.faceMask;
        result_ = mesh::ComputeTextureWeights(*inputs_.mesh, inputs_.projection, mask, inputs_.settings, inputs_.frame,
                                              nullptr, &context);
    } catch (const mesh::Stopped&) {
        result_.reset();
    } catch (const std::bad_alloc&) {
        result_.reset();
    }
    finished_.store(true);
}

void CoverageJob::Discard() {
    if (!worker_.joinable()) return;
    stop_.store(true);
    worker_.join();
    result_.reset();
    inputs_ = CoverageInputs{};
}

std::optional<mesh::TextureCoverage> CoverageJob::Take() {
    if (!worker_.joinable()) return std::nullopt;
    worker_.join();
    std::optional<mesh::TextureCoverage> taken = std::move(result_);
    result_.reset();
    inputs_ = CoverageInputs{};
    return taken;
}

}  // namespace ridgeforge
