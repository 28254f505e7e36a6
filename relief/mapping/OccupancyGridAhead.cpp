// The grid's build on a thread of its own (StartOrDefer), with a stop flag in
// place of the callback, which only the caller's thread may ask.
#include "relief/mapping/OccupancyGridAhead.h"

#include <chrono>
#include <new>

#include "mesh/ParallelChunks.h"

namespace ridgeforge::mesh {

OccupancyGridAhead::OccupancyGridAhead(const TriangleMesh& part, std::int32_t cells) : part_(part), cells_(cells) {
    grid_ = StartOrDefer([this]() -> std::optional<OccupancyGrid> {
        try {
            OccupancyGrid grid;
            if (!grid.Build(part_, cells_, {}, &stop_)) return std::nullopt;
            return grid;
        } catch (const std::bad_alloc&) {
            // The mask stage builds its own, and tells a want of memory there.
            return std::nullopt;
        }
    });
}

OccupancyGridAhead::~OccupancyGridAhead() {
    stop_ = true;
    // One deferred for want of a thread is simply never run.
    if (grid_.valid() && grid_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) grid_.wait();
}

OccupancyGridAhead::Taken OccupancyGridAhead::Take(const TriangleMesh& part, std::int32_t cells, OccupancyGrid& grid,
                                                   const ProgressCallback& progress) {
    if (&part != &part_ || cells != cells_ || !grid_.valid()) return Taken::kNone;
    // One deferred would be built here without a look at the callback: the
    // caller builds its own, which looks.
    if (grid_.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) return Taken::kNone;
    while (grid_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (!ReportProgress(progress, kOccupancyStage, -1.0f)) {
            stop_ = true;
            grid_.wait();
            return Taken::kStopped;
        }
    }
    std::optional<OccupancyGrid> built = grid_.get();
    if (!built) return Taken::kNone;
    grid = std::move(*built);
    return Taken::kGrid;
}

}  // namespace ridgeforge::mesh
