// The texture coverage of a large part made on a thread of its own, so that
// a change of placement or texture leaves the window live while the weights
// of millions of corners are worked out.
//
// Needs: a mesh that stays unchanged until the job is taken or discarded
// (the caller discards it before it changes the mesh), and copies of the
// settings. Returns: the coverage, to be taken once finished; a discarded
// job, stopped or not, gives nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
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

class CoverageJob {
public:
    CoverageJob() = default;
    ~CoverageJob() { Discard(); }
    CoverageJob(const CoverageJob&) = delete;
    CoverageJob& operator=(const CoverageJob&) = delete;

    // Discards the job that goes on, then starts one for `inputs`; false
    // when no thread could start (the caller then works it out itself).
    bool Start(CoverageInputs inputs);
    // Asks a running job to stop, waits for it, and forgets it.
    void Discard();
    // A job was started and neither taken nor discarded.
    bool Pending() const { return worker_.joinable(); }
    // The pending job has ended.
    bool Finished() const { return finished_.load(); }
    // The mesh the pending job works on, or null.
    const mesh::TriangleMesh* Mesh() const { return Pending() ? inputs_.mesh : nullptr; }
    // Waits for the pending job and hands over its coverage; nothing when it
    // failed for lack of memory or none was pending.
    std::optional<mesh::TextureCoverage> Take();

private:
    void Run();

    CoverageInputs inputs_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::optional<mesh::TextureCoverage> result_;
};

}  // namespace ridgeforge
