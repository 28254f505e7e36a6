// A thread counts itself once per call (by the call's number, kept per
// thread) and then waits: a task that ended at once would let one thread
// take every task before the others woke, as a short loop does, and the
// pool would start only the few that found work. The loop holds many more
// tasks than threads, so that tasks are left for each thread to take while
// the others wait in theirs.
#include "mesh/PoolThreads.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <execution>
#include <thread>
#include <vector>

namespace ridgeforge::mesh {
namespace {

constexpr unsigned kTasksPerThread = 16;

std::atomic<std::uint64_t> calls{0};
thread_local std::uint64_t countedIn = 0;

}  // namespace

unsigned PoolConcurrency() { return static_cast<unsigned>(std::max(1, tbb::this_task_arena::max_concurrency())); }

unsigned StartPoolThreads(std::chrono::milliseconds wait) {
    const unsigned threads = PoolConcurrency();
    const std::uint64_t call = ++calls;
    const auto until = std::chrono::steady_clock::now() + wait;
    std::atomic<unsigned> joined{0};
    std::vector<unsigned> tasks(std::size_t{kTasksPerThread} * threads);
    std::for_each(std::execution::par, tasks.begin(), tasks.end(), [&](unsigned&) {
        if (countedIn == call) return;
        countedIn = call;
        ++joined;
        while (joined.load() < threads && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    return joined.load();
}

bool RunBehindOtherWork(const std::function<bool()>& work) {
    // An arena of low priority: the pool serves the arenas of higher
    // priority first, and lends this one the threads they leave idle.
    tbb::task_arena behind(tbb::task_arena::automatic, 1, tbb::task_arena::priority::low);
    return behind.execute([&work] { return work(); });
}

}  // namespace ridgeforge::mesh
