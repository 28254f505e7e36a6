// Remeshing by dual contouring: the part's surface is replaced by a closed
// surface of about one grid cell per triangle, moved back onto the original
// surface, and cleared of pieces the part did not have. A wall or gap between
// the part's shells thinner than two cells makes the cell finer, so that a
// hollow part stays hollow; one that would need more triangles or cells than
// a remesh may make is refused before any contouring.
//
// Needs a mesh that satisfies the validity rule and has triangles, most of
// whose edges (corners compared by position) two triangles share; anything
// else, a stop through the progress callback, or a contouring that yields no
// closed surface leaves the mesh exactly as it was. The report says which.
// The checks before contouring read what `known` holds (KnownCounts.h)
// rather than count it again. With `countResult`, the result's index list is
// counted beside the projection and handed on in the report's
// `resultCounts`, for a caller whose checks read them.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/Progress.h"
#include "mesh/Crumbs.h"  // CountComponents and DropCrumbs, which the contouring uses
#include "mesh/remesh/KnownCounts.h"
#include "mesh/remesh/RemeshReport.h"
#include "mesh/remesh/RemeshSettings.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

RemeshReport RemeshByContour(TriangleMesh& mesh, const RemeshSettings& settings, const ProgressCallback& progress,
                             const KnownCounts* known = nullptr, bool countResult = false);

// Why a part whose triangles mostly share no edge (corners compared by
// position) cannot be contoured, or empty when most edges are shared. Adds
// the positions it hashed, the corners it welded and the sides it counted to
// `report`; a part whose index list is known to leave no edge open costs none.
std::string UnjoinedRefusal(const TriangleMesh& mesh, const KnownCounts* known, RemeshReport& report);

// The edges of the index list, those one triangle alone uses, and whether
// the list is one closed shell (one piece through edges, each edge used by
// two triangles), for a stage that has a mesh to measure to hand them on;
// not known (edgesKnown false) for an invalid mesh or one where a triangle
// names a vertex twice. The pieces through vertices are left unknown.
KnownCounts CountIndexEdges(const TriangleMesh& mesh);

}  // namespace ridgeforge::mesh
