// Whether every face of a closed part lies on its outside, as lines on a
// grid along the three axes see it: taken in order along a line, with the
// sign its face's normal gives (entering or leaving), each crossing must
// take the line from outside the part to inside it or back. A face between
// two bodies that touch, or inside another body, leaves the line inside,
// and a remesh of the solid drops it.
//
// Needs: a valid part, the lines' spacing (mm; raised on a large part so
// that no axis has more than about a million lines). Gives: false when a
// line meets a face that is not outside, or a line that does not end
// outside; only what the lines meet is judged. A cancellable parallel loop
// (throws `Stopped`).
#pragma once

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

bool FacesAllOutside(const TriangleMesh& part, double spacing);

}  // namespace ridgeforge::mesh
