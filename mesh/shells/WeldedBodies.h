// The bodies of a part whose bodies share corners: opening a file welds
// bodies that touch (plates stacked on one another, boxes sharing a face)
// into one piece, whose shared edges run four triangle sides or more, so
// that no shell of it counts as closed. Taken apart at those edges, each
// body is a closed shell again and is counted as one.
//
// Needs: any mesh; one that breaks the validity rule counts as empty.
// Gives: the closed shells and cavities of the part with its bodies taken
// apart, counted as CountShells counts them, and with `work` the sides
// paired at edges of more than two.
#pragma once

#include <cstdint>

#include "mesh/TriangleMesh.h"
#include "mesh/shells/ShellCount.h"

namespace ridgeforge::mesh {

struct WeldedBodiesWork {
    // Sides at edges of more than two, each paired once.
    std::uint64_t sidesPaired = 0;
    // Candidates weighed for them: at most the edge's sides for each.
    std::uint64_t candidatesWeighed = 0;
};

ShellCount CountWeldedBodies(const TriangleMesh& mesh, WeldedBodiesWork* work = nullptr);

}  // namespace ridgeforge::mesh
