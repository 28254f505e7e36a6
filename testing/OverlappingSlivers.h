// Parts of long thin triangles whose boxes overlap by the hundred although
// each triangle comes near only a few others: the checks that search pairs
// of triangles must cost what the part's real closeness costs, not what the
// boxes' overlap does. Each part is closed and welded; sizes in millimetres.
#pragma once

#include <cstdint>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::test {

// `rods` square rods 75 mm long along one family of lines of a hyperboloid
// (string art between two circles 30 mm across the axis, turned 120 degrees
// from one to the other): each side one pair of long triangles, each end two.
// Neighbouring rods pass each other a fraction of their spacing apart at the
// waist and never meet. 12 x `rods` triangles.
mesh::TriangleMesh MakeSkewRods(std::uint32_t rods);

// The skew rods, each crossed at its middle by a second rod turned a little
// within the surface, so little that it meets no other rod: 2 x `pairs` rods
// in `pairs` crossings. 24 x `pairs` triangles.
mesh::TriangleMesh MakeCrossingRods(std::uint32_t pairs);

// A rod 75 mm long along (1, 1, 1) whose three faces are strips of needles
// from end to end and whose ends are fans of slivers, holding `segments` small
// cube-shaped cavities in a row along its axis. 24 x `segments` triangles.
mesh::TriangleMesh MakeSliverRodWithCavities(std::uint32_t segments);

// A prism 75 mm tall of `sides` sides on a circle 20 mm across, its top turned
// a quarter turn: every side is two triangles running from end to end, and
// the ends are fans. 4 x `sides` triangles.
mesh::TriangleMesh MakeTwistedPrism(std::uint32_t sides);

}  // namespace ridgeforge::test
