// Which of a closed part's faces lie on its outside, as lines on a grid
// along the three axes see it: taken in order along a line, with the sign
// its face's normal gives (entering or leaving), a crossing is outside when
// it takes the line from outside every body to inside one or back. A face
// between two bodies that touch, or that lie under `gap` apart, or inside
// another body, leaves the line inside, and a remesh of the solid drops it.
//
// Needs: a valid part, the lines' spacing (mm; raised on a large part so
// that no axis has more than about a million lines). Gives: the crossings
// and those outside; only what the lines meet is judged. A cancellable
// parallel loop (throws `Stopped`).
#pragma once

#include <cstdint>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct OuterCrossings {
    std::uint64_t crossings = 0;
    std::uint64_t outside = 0;
    // False when a line is ever inside out or does not end outside, as on
    // an open or inverted part.
    bool inOrder = true;
};

OuterCrossings CountOuterCrossings(const TriangleMesh& part, double spacing, double gap);

// Every crossing outside and in order, bodies apart however close.
bool FacesAllOutside(const TriangleMesh& part, double spacing);

// The share of the part's area on its outside once bodies under
// kThinnestPrintableGap apart are joined, from the crossings along lines
// 1/256 of its longest side apart; 1 when the lines meet nothing.
double OutsideAreaShare(const TriangleMesh& part);

}  // namespace ridgeforge::mesh
