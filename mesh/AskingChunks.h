// Chunked loops over a cancellation context handed down rather than
// published: the passes of a read that may run while another operation has
// its context published (the part's file read while Process runs).
//
// Needs: a context or null. Returns nothing; a stop throws `Stopped`.
#pragma once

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

}  // namespace ridgeforge::mesh
