// The entry point of every remesh. Method 0 remeshes isotropically towards
// the target edge length in rounds of split, collapse, flip and tangential
// relaxation, keeping features, borders and non-manifold edges, and keeping
// the surface on the input surface; any other method is remeshing by contour.
// Where the isotropic splitting would first cut fans of slivers into many
// times the triangles the area holds, the flat fans are merged without moving
// the surface before the rounds (the merges count as collapses); a part that
// would still grow that far is refused before the work, with the reason.
// Needles (one side within the split limit, two beyond it) are cut at once
// into strips of the pieces their long sides end in (the cut corners count
// as splits), where halving would cut each into pieces to the power 1.58.
//
// Needs: a mesh that satisfies the validity rule and has triangles; anything
// else leaves it untouched with a report of the "before" fields. `known`, when
// given, holds what the caller counted of the mesh's index list (KnownCounts.h);
// `countResult` asks the contour remesher for its result's counts.
// Returns: the report; a stop leaves the partly remeshed (valid) mesh in place
// and marks the report cancelled.
#pragma once

#include "mesh/Progress.h"
#include "mesh/remesh/KnownCounts.h"
#include "mesh/remesh/RemeshReport.h"
#include "mesh/remesh/RemeshSettings.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

RemeshReport Remesh(TriangleMesh& mesh, const RemeshSettings& settings, const ProgressCallback& progress,
                    const KnownCounts* known = nullptr, bool countResult = false);

}  // namespace ridgeforge::mesh
