// Starting every thread of the parallel algorithms' pool at once, while
// memory is plentiful.
//
// The pool (TBB's) starts its threads only when work asks for more than run
// already, and a worker that wakes also starts others. A thread that cannot
// start then (no room for its stack under an address-space limit) ends the
// program from inside the library: from a worker, or from the middle of a
// parallel algorithm, which ends the program on any exception but a lack of
// memory. No catch of ours reaches there. The pool keeps the threads it has
// started for the life of the process, so once all have started, no later
// work starts another.
//
// Needs: to be called where nothing else runs on the pool (at the start of
// the program). Gives: the threads that took part, this one included; the
// pool's concurrency when all started within `wait`.
#pragma once

#include <chrono>
#include <functional>

namespace ridgeforge::mesh {

// The threads the pool runs its work on, the calling thread included.
unsigned PoolConcurrency();

// Holds each task of a parallel loop until every thread of the pool has
// taken one, or until `wait` has passed.
unsigned StartPoolThreads(std::chrono::milliseconds wait = std::chrono::seconds(5));

// Runs `work` on the calling thread with the parallel loops it starts taking
// the pool's threads only where work started elsewhere leaves them idle: for
// a measure run beside the stages that follow it, which should yield to them.
bool RunBehindOtherWork(const std::function<bool()>& work);

}  // namespace ridgeforge::mesh
