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
    // The volume inside at least one body, gaps under `gap` counted in, from
    // the lines of the axis whose shadow of the part's box is largest, where
    // the fewest lines graze its sides.
    double insideVolume = 0.0;
    // The most crossings held at once: those of the busiest line.
    std::uint64_t mostHeld = 0;
    // The work: triangles tried against a line, and crossings moved to
    // put each line's in order.
    std::uint64_t tested = 0;
    std::uint64_t moved = 0;
};

OuterCrossings CountOuterCrossings(const TriangleMesh& part, double spacing, double gap);

// Every crossing outside and in order, bodies apart however close.
bool FacesAllOutside(const TriangleMesh& part, double spacing);

// The share of the part's area on its outside once bodies under
// kThinnestPrintableGap apart are joined, from the crossings along lines
// 1/256 of its longest side apart; 1 when the lines meet nothing.
double OutsideAreaShare(const TriangleMesh& part);

// The part as one body once those under kThinnestPrintableGap apart are
// joined: the share of its area on the outside (as above) and the volume
// the bodies hold together, each body's overlap with another counted once.
// `measured` is false when a line met the part out of order (open or
// inverted), and then only the share is given.
struct JoinedFigures {
    double outsideShare = 1.0;
    double volume = 0.0;
    bool measured = false;
};
JoinedFigures MeasureJoinedFigures(const TriangleMesh& part);

}  // namespace ridgeforge::mesh
