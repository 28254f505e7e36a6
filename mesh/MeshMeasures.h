// Surface area and signed volume in double with compensated summation, so
// that before/after comparisons are exact enough for a 1e-7 relative check.
// The volume is taken about the centre of the mesh's box: a closed part reads
// the same wherever it lies, and an open one does not change when it only
// moves.
//
// Needs: any mesh; one that breaks the validity rule measures 0. The volume
// is taken about the origin when the bounds are not valid, or about a point
// the caller names (the centre of a box it measured itself).
// Returns: square and cubic millimetres; the volume negative for a part wound
// inwards.
#pragma once

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

double MeshArea(const TriangleMesh& mesh);
double MeshVolume(const TriangleMesh& mesh);
double MeshVolume(const TriangleMesh& mesh, const Vec3d& about);

}  // namespace ridgeforge::mesh
