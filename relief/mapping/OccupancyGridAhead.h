// A part's occupancy grid built on a thread of its own from the moment this
// is made, beside what the caller does meanwhile: Process builds the grid of
// the part before the remesh, which reads the part and leaves it as it is,
// so the mask stage after it finds the grid made, where it used to build it
// on the run's own road.
//
// Needs: the part, unchanged until the grid is taken or this is let go, and
// the cells along its longest side. Gives: the grid, the very one
// OccupancyGrid::Build makes on the caller's thread. The build there never
// asks a callback; let go unfinished, it stops and is waited for. Where no
// thread can start, or the process may use one CPU, nothing is built ahead
// and the caller builds as before, asking its callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>

#include "mesh/Progress.h"
#include "mesh/TriangleMesh.h"
#include "relief/mapping/OccupancyGrid.h"

namespace ridgeforge::mesh {

class OccupancyGridAhead {
public:
    OccupancyGridAhead(const TriangleMesh& part, std::int32_t cells);
    ~OccupancyGridAhead();
    OccupancyGridAhead(const OccupancyGridAhead&) = delete;
    OccupancyGridAhead& operator=(const OccupancyGridAhead&) = delete;

    enum class Taken { kGrid, kNone, kStopped };
    // Waits for the grid, asking the callback every 50 ms meanwhile under
    // kOccupancyStage; kGrid moves it into `grid`. kNone, `grid` untouched,
    // when `part` or `cells` are not those it was made for, or nothing was
    // built ahead (no thread, or short of memory); kStopped when the
    // callback answered false, the build then ended.
    Taken Take(const TriangleMesh& part, std::int32_t cells, OccupancyGrid& grid, const ProgressCallback& progress);

private:
    const TriangleMesh& part_;
    const std::int32_t cells_;
    std::atomic<bool> stop_{false};
    std::future<std::optional<OccupancyGrid>> grid_;
};

}  // namespace ridgeforge::mesh
