// Faces written in both windings: a face (three corners) found wound one
// way and the other, with or without further copies. Such a face either
// parts two bodies that touch there (a wall to drop, both sides) or is one
// face of a body written again turned (to keep once). Which it is comes from
// its neighbours: a closed surface uses every edge an even number of times.
//
// Needs: a mesh that satisfies the validity rule; one without triangles is
// left alone. Single-threaded, in place; vertices, bounds and normals are
// left to the caller.
#pragma once

#include <cstdint>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct DoubleSkinReport {
    // Faces dropped whole, both windings: one triangle of each, in pairs.
    std::uint64_t pairsRemoved = 0;
    // Faces kept once, in the winding that closes them with their neighbours.
    std::uint64_t facesKeptOnce = 0;
    // Every other triangle removed: the further copies of faces kept once or
    // dropped.
    std::uint64_t copiesRemoved = 0;
    // Faces whose neighbours ask for both keeping and dropping; left as found.
    std::uint64_t facesUndecided = 0;

    std::uint64_t TrianglesRemoved() const { return 2 * pairsRemoved + copiesRemoved; }
};

// Triangles on the same corners wound one way only always stay (the basic
// repair drops such duplicates); triangles of an undecided face all stay.
DoubleSkinReport RemoveDoubleSkinnedPairs(TriangleMesh& mesh);

}  // namespace ridgeforge::mesh
