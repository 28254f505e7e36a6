// The texture coverage of a large part made on a thread of its own, so that
// a change of placement or texture leaves the window live while the weights
// of millions of corners are worked out.
//
// Needs: a mesh that stays unchanged until the job is taken or discarded
// (the caller discards it before it changes the mesh), and copies of the
// settings. Returns: the coverage, to be taken once finished; a discarded
// or superseded job, stopped or not, gives nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "relief/mapping/TextureWeights.h"

namespace ridgeforge {

struct CoverageInputs {
    const mesh::TriangleMesh* mesh = nullptr;
    mesh::Projection projection;
    // One byte per triangle, or empty for none.
    std::vector<std::uint8_t> faceMask;
    mesh::DisplacementSettings settings;
    mesh::TileFrame frame;
};

// Runs `make` on the calling thread. Returns its coverage; nothing when it was
// stopped or threw, and then `failure` says why (empty after a stop), so a
// job's thread never ends the program with what it throws.
std::optional<mesh::TextureCoverage> GuardedCoverage(const std::function<mesh::TextureCoverage()>& make,
                                                     std::string& failure);

class CoverageJob {
public:
    CoverageJob() = default;
    ~CoverageJob() { Discard(); }
    CoverageJob(const CoverageJob&) = delete;
    CoverageJob& operator=(const CoverageJob&) = delete;

    // Starts a job for `inputs`. The one that goes on is told to stop and
    // left to end on its own, without waiting for it: the weights pass
    // between two looks at the stop can take a second at millions of
    // triangles. False when no thread could start (the caller then works it
    // out itself).
    bool Start(CoverageInputs inputs);
    // Tells the pending job to stop and forgets it, without waiting.
    void Supersede();
    // Stops every job and waits for them: for when the mesh is to change.
    void Discard();
    // A job was started and neither taken nor discarded.
    bool Pending() const { return current_ != nullptr; }
    // The pending job has ended.
    bool Finished() const { return current_ != nullptr && current_->finished.load(); }
    // The mesh the pending job works on, or null.
    const mesh::TriangleMesh* Mesh() const { return Pending() ? current_->inputs.mesh : nullptr; }
    // Waits for the pending job and hands over its coverage; nothing when it
    // failed or none was pending.
    std::optional<mesh::TextureCoverage> Take();
    // Why the job last taken gave nothing; empty when it did not fail.
    const std::string& TakenFailure() const { return takenFailure_; }

private:
    struct Run {
        CoverageInputs inputs;
        std::thread worker;
        std::atomic<bool> stop{false};
        std::atomic<bool> finished{false};
        std::optional<mesh::TextureCoverage> result;
        std::string failure;
    };
    static void Work(Run& run);
    // Joins the superseded jobs that have ended.
    void JoinEnded();

    std::unique_ptr<Run> current_;
    std::vector<std::unique_ptr<Run>> superseded_;
    std::string takenFailure_;
};

}  // namespace ridgeforge
