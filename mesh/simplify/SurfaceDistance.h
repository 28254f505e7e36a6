// How far the farthest point of one surface lies from another: one side of
// the Hausdorff distance, over the whole of each triangle, not at its corners
// alone (the middle of a chord across a curve lies farther than its ends).
//
// Sampled as in Metro (Cignoni, Rocchini, Scopigno, "Metro: measuring error
// on simplified surfaces", 1998), but where the samples go is set by bounds:
// each triangle is split at the middle of its longest edge, worst piece
// first, and only while a piece could still hold a point farther than the
// farthest found by more than the tolerance. Distance grows no faster than
// the way along the surface, and the distance to any one triangle of the
// other surface is convex over a piece, so its largest is at a corner; a
// piece over which one triangle is nearest is thus bounded by its corners,
// and by the plane through their distances. A triangle larger than the
// surface's triangles at its corners is first bounded whole by its heights
// along its normal over them, where they cover it once: one query at the
// highest point then mostly settles it.
//
// Needs: the distance from every corner of `from` to `to` (or a distance
// it is at most, for a corner known to lie on `to`) with a triangle of `to`
// at that distance (-1 when none is known), a tree over `to`, a floor the
// answer is at least (the farthest corner found so far) and the least
// tolerance the caller needs.
// Returns: the farthest sampled distance, at least the floor and its own
// corners, and short of the true farthest by at most the tolerance unless a
// triangle could not pay for the queries it needed (counted in cutShort) or
// lies no farther than `reached`; false when the run was told to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/CancellableLoop.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct SurfaceSide {
    const TriangleMesh& from;
    const std::vector<float>& cornerDistance;        // per vertex of from
    const std::vector<std::int32_t>& cornerNearest;  // per vertex of from: a triangle of `to` that near, or -1
    const std::vector<std::uint8_t>& onSurface;      // per triangle of from: 1 when it is a triangle of `to` too
    // A distance the caller's figure reaches anyway (the other way's
    // farthest corner): a triangle bounded by it cannot raise that figure
    // and is looked at no further. The answer then may fall short of this
    // side's farthest, but never of the figure's.
    double reached = 0.0;
};

struct SurfaceDistanceWork {
    std::atomic<std::uint64_t> queries{0};   // tree queries for points inside the triangles
    std::atomic<std::uint64_t> work{0};      // nodes visited and triangles measured by all of them
    std::atomic<std::uint64_t> cutShort{0};  // triangles that could not pay for another query
    std::atomic<std::uint64_t> passedOver{0};  // triangles bounded by the distance already reached
};

// The tolerance the answer comes within of the true farthest distance:
// the least asked for, a ten-thousandth of a millimetre, or a thousandth of
// the distance, whichever is largest.
double SurfaceDistanceTolerance(double farthest, double least);

// The work (tree nodes visited, triangles measured) the side may spend
// inside the triangles, and what a query of the tree costs on the way, so
// that a triangle does not start one it cannot pay for.
struct SurfaceBudget {
    double work = 0.0;
    double queryCost = 1.0;
};

bool FarthestOverSurface(const SurfaceSide& side, const AabbTree& tree, const TriangleMesh& to, double floor,
                         double least, const SurfaceBudget& budget, SurfaceDistanceWork& work, CancelContext& cancel,
                         double& farthest);

}  // namespace ridgeforge::mesh
