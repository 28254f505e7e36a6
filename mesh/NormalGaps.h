// The narrowest gap of a part along its triangles' normals: how near another
// face lies in front of or behind each face, which a weld must not reach.
//
// From each triangle's centre a ray is cast along its normal both ways
// through a bounding-box tree of the part taken about the middle of its box,
// so that a part far from the origin is measured as finely as near it. A
// face that shares a corner with the triangle is looked through (the next
// face along the ray counts), and a face met no further than the ray's own
// rounding lies on the triangle (a face found twice), not across a gap.
//
// Needs: any mesh; an invalid one, or one without triangles, has no gap.
// With `from` of one byte per triangle, only the marked triangles cast.
// Returns the narrowest gap shorter than `reach` millimetres, or infinity;
// with `work`, also the casts made and the tree boxes they tested.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct NormalGapWork {
    std::uint64_t casts = 0;
    std::uint64_t boxes = 0;
};

float NarrowestNormalGap(const TriangleMesh& mesh, float reach, const std::vector<std::uint8_t>* from = nullptr,
                         NormalGapWork* work = nullptr);

}  // namespace ridgeforge::mesh
