// The boxes that hold each box of a set: a tree over the boxes, in which a
// node whose bounds do not hold the asked box cannot hold a box that does,
// so boxes side by side are passed over by the handful rather than one by
// one. The shell nesting asks it for the sheets that may enclose a sheet.
//
// Needs: boxes (empty ones, low above high, hold nothing and are held by
// nothing). Gives: per box, the others that hold it (each bound at or beyond
// its own), ascending.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/validation/internal/EnclosingSheets.h"

namespace ridgeforge::mesh {

std::vector<std::vector<std::uint32_t>> BoxesHolding(const std::vector<SheetBounds>& boxes);

}  // namespace ridgeforge::mesh
