// Chunked loops, and serial passes in stretches, over a cancellation context
// handed down rather than published: the passes of a read that may run while
// another operation has its context published (the part's file read while
// Process runs).
//
// Needs: a context or null. Returns nothing; a stop throws `Stopped`.
#pragma once

#include <algorithm>
#include <cstddef>

#include "mesh/CancellableLoop.h"
#include "mesh/ParallelChunks.h"

namespace ridgeforge::mesh {

// ForEachChunk over a context handed down: each chunk asks it first
// (AskCancelByClock) and, once it says stop, the chunks not yet started are
// skipped and `Stopped` is thrown after the loop. Null never stops.
template <typename Body>
void ForEachChunkAsking(std::size_t n, std::size_t k, CancelContext* context, const Body& body) {
    if (context == nullptr) {
        ForEachChunk(n, k, body);
        return;
    }
    ForEachChunk(n, k, [&](std::size_t begin, std::size_t end) {
        if (!AskCancelByClock(context)) body(begin, end);
    });
    if (context->stop.load()) throw Stopped{};
}

// A pass on the calling thread over [0, n) in stretches of k, for passes
// whose order matters (counting sorts, prefix sums, union-finds): the
// context is asked before each stretch (AskCancelByClock) and `Stopped` is
// thrown at the first that says stop. Null never stops.
template <typename Body>
void ForEachStretchAsking(std::size_t n, std::size_t k, CancelContext* context, const Body& body) {
    for (std::size_t begin = 0; begin < n; begin += k) {
        if (AskCancelByClock(context)) throw Stopped{};
        body(begin, std::min(n, begin + k));
    }
}

}  // namespace ridgeforge::mesh
