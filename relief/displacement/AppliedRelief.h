// How deep the relief stands on the part: the spread of the moves the
// surface made, measured on the result after every hold (the bed kept flat,
// clearance, the fold guard, the solid's cut), not the offsets asked for.
//
// A moved vertex is measured along the normal of each face around it before
// the move, so a mitred crease counts the depth of its faces, not the longer
// move along the crease; a contoured result is measured by its signed
// distance from the part. The spread always takes in 0, the surface as it was.
//
// Needs: the mesh before the relief and the result. Gives: the spread in
// millimetres, or nothing when no vertex moved or the meshes do not fit.
#pragma once

#include <optional>

#include "mesh/AabbTree.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

// The result holds the same vertices and triangles, moved.
std::optional<float> MovedReliefDepth(const TriangleMesh& before, const TriangleMesh& after);

// Every point of the surface moved the same depth along its faces' normals
// (within a thousandth of a millimetre), unmoved points counting as 0: the
// result stands off evenly and carries no pattern, as a texture sampled where
// it is flat or far finer than the triangles leaves it. The meshes as above;
// false when they do not fit.
bool MovesAreEven(const TriangleMesh& before, const TriangleMesh& after);

// The result is a new surface; tree is built over `before`. A cancellable
// loop: under a published cancellation context a stop throws `Stopped`.
std::optional<float> ContouredReliefDepth(const TriangleMesh& before, const AabbTree& tree, const TriangleMesh& after);

}  // namespace ridgeforge::mesh
