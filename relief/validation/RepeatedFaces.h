// Faces written more than once: triangles on the same three corners (by
// position), as a body exported twice over itself leaves them. A face's
// triangles wound one way outnumbering those wound the other stand for one
// face, wound the way of the more; as many wound each way lie on their own
// reverse and are left as they are. The sheet orientation of the validation
// and the repair's measure of a part read a part through its faces so that
// copies of a body neither double its volume nor break it into loose
// triangles, as removing the copies (Repair's tidying) would not.
//
// Needs: a mesh that satisfies the validity rule.
// Gives: per triangle, the triangle that stands for its face: itself when
// the face has no other copy or is balanced, else the first of its face's
// triangles wound the way of the more. `anyRepeated` says whether any
// triangle stands for another; `FacesOnly` is the mesh of the triangles that
// stand for themselves, in their order, on the same vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct RepeatedFaces {
    std::vector<std::uint32_t> faceOf;
    bool anyRepeated = false;
};

RepeatedFaces FindRepeatedFaces(const TriangleMesh& mesh);

TriangleMesh FacesOnly(const TriangleMesh& mesh, const RepeatedFaces& faces);

// The part's signed volume with each face written more than once taken
// once (FacesOnly), about the middle of its box as MeshVolume takes it: a
// body written twice over itself encloses its volume once, not twice.
double VolumeOfFacesOnce(const TriangleMesh& mesh);

// Whether triangle a runs its corners the same way round as triangle b,
// which lies on the same corners.
bool SameWinding(const TriangleMesh& mesh, std::uint32_t a, std::uint32_t b);

}  // namespace ridgeforge::mesh
