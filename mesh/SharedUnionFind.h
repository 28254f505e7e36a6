// A union-find that every thread of a parallel loop joins into at once.
//
// Needs: up to 2^32 - 1 elements. Gives: Join (true when it joined two
// pieces), Find. A root is linked under a smaller index only by a
// compare-and-swap that finds it still a root, so every successful link
// joins two pieces exactly once, whatever the order: the pieces left are the
// elements less the successful joins, as on one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>

#include "mesh/ParallelChunks.h"

namespace ridgeforge::mesh {

class SharedUnionFind {
public:
    explicit SharedUnionFind(std::size_t count) : parent_(std::make_unique_for_overwrite<std::uint32_t[]>(count)) {
        ForEachChunk(count, 65536, [this](std::size_t begin, std::size_t end) {
            std::iota(parent_.get() + begin, parent_.get() + end, static_cast<std::uint32_t>(begin));
        });
    }

    std::uint32_t Find(std::uint32_t x) const {
        while (true) {
            std::atomic_ref<std::uint32_t> link(parent_[x]);
            std::uint32_t p = link.load(std::memory_order_relaxed);
            if (p == x) return x;
            const std::uint32_t grand = std::atomic_ref<std::uint32_t>(parent_[p]).load(std::memory_order_relaxed);
            if (grand != p) link.compare_exchange_weak(p, grand, std::memory_order_relaxed);  // path halving
            x = grand;
        }
    }

    // True when a and b were in two pieces.
    bool Join(std::uint32_t a, std::uint32_t b) const {
        while (true) {
            a = Find(a);
            b = Find(b);
            if (a == b) return false;
            if (a > b) std::swap(a, b);
            std::uint32_t expected = b;
            if (std::atomic_ref<std::uint32_t>(parent_[b])
                    .compare_exchange_strong(expected, a, std::memory_order_acq_rel)) {
                return true;
            }
        }
    }

private:
    std::unique_ptr<std::uint32_t[]> parent_;
};

}  // namespace ridgeforge::mesh
