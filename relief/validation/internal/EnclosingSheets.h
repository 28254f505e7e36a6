// The enclosing sheet of each closed sheet, by boxes first: sheets that do
// not cross one another nest, and the box of a sheet inside another lies
// within that one's box. The nested-sheet chains of the self-intersection
// search ask it, with their own test of whether one sheet lies inside another.
//
// Needs: per sheet its box (sheets not asked about may have any box); the
// sheets to search among; a test `encloses(outer, inner)`; and `goOn(i)`,
// asked before the i-th sheet of the order is searched, false to stop the
// whole search there (a work limit), or throwing to stop it at once.
// Gives: the sheets largest box first, and per sheet its container (the
// first of the larger boxes holding its own, looked at smallest first, that
// the test accepts), or kNoContainer when none was found within the bounds.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "mesh/shells/BoxesHolding.h"
#include "mesh/Vec3.h"

namespace ridgeforge::mesh {

inline constexpr std::uint32_t kNoContainer = std::numeric_limits<std::uint32_t>::max();

// Larger boxes a sheet looks through, and sheets it tests, at most: many
// bodies side by side cost a bounded amount each; one whose container lies
// beyond that is taken as not enclosed.
inline constexpr std::size_t kBoxesLooked = 4096;
inline constexpr std::size_t kCandidatesTested = 16;

struct Containers {
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> containerOf;
    // The enclosure tests made, all sheets together.
    std::uint64_t tested = 0;
};

Containers FindContainers(const std::vector<SheetBounds>& boxes, const std::vector<std::uint32_t>& sheets,
                          const std::function<bool(std::uint32_t outer, std::uint32_t inner)>& encloses,
                          const std::function<bool(std::size_t i)>& goOn);

}  // namespace ridgeforge::mesh
