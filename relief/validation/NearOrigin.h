// A part far from the origin moved next to it, exactly, for the layer cuts of
// the printability check and the sliced preview. Both cut and fill in floats,
// whose step 1 km out (1/16 mm) is over half a cell: cut heights land on the
// part's own vertex heights and rows, and chain keys overflow, so that the
// same part reads differently there than at the origin. Moving each axis by
// its bound nearest zero is exact wherever every coordinate lies within a
// factor of two of it (Sterbenz), which holds for any part far out; the cuts
// then see the part as at the origin, and what they report in model
// coordinates is moved back.
#pragma once

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

// Parts nearer than this work where they lie: a float step within it is below
// a micrometre, and their results stay bit for bit as they were.
inline constexpr float kFarFromOriginMillimetres = 1000.0f;

// Per axis, the bound nearest zero when the part lies wholly beyond
// kFarFromOriginMillimetres on that side and subtracting it is exact for every
// coordinate, else 0. Needs valid, finite bounds.
Vec3f ExactShiftTowardsOrigin(const TriangleMesh& mesh);

// The mesh with `shift` taken from every position and from its bounds.
TriangleMesh ShiftedBack(const TriangleMesh& mesh, const Vec3f& shift);

}  // namespace ridgeforge::mesh
