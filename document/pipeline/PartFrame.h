// The stages of a run work with the part moved next to the origin.
//
// A float holds a position 1 km out to 1/16 mm, and every tolerance, grid
// and error measure a stage derives from its coordinates then follows where
// the part lies rather than what it is: the same part gave a different result
// at every position. While a PartFrame lives, the cache's meshes, the cage and
// the masks are moved by a shift per axis, and MoveBack (or the destructor,
// on every early return) puts them where they were.
//
// The shift is a multiple of a power of two near the part's size, taken only
// along an axis where the part lies further out than twice its extent, so
// that every coordinate minus the shift is exact (Sterbenz): the source comes
// back bit for bit, and parts that differ by such steps work on the same
// numbers. A part next to the origin is not moved. The cache's writtenShift
// tells the stages where their result will lie: the grid methods go back out
// there where the floats are coarser than their least margin, and the
// simplification judges its damage on the result as it will be written.
#pragma once

#include <initializer_list>
#include <vector>

#include "document/pipeline/PipelineStageCache.h"
#include "mesh/Transform.h"
#include "mesh/Vec3.h"

namespace ridgeforge::mesh {

// The shift that brings a part with these bounds next to the origin (zero
// along the axes it already lies near, and for invalid bounds).
Vec3f PartFrameShift(const BoundingBox& bounds);

// Runs `work` on the mesh moved next to the origin, then moves it back.
template <typename Work>
void WorkNearOrigin(TriangleMesh& mesh, Work&& work) {
    mesh.RecomputeBounds();
    const Vec3f shift = PartFrameShift(MeshBounds(mesh));
    MoveMesh(mesh, -shift);
    work();
    MoveMesh(mesh, shift);
}

// The shift a grid method with cells of this size takes to work where the
// part will be written: `writtenShift` when the floats there are coarser than
// its least margin allows for, else none (near the origin it gives the same
// numbers wherever the part lies).
Vec3f GridShift(const TriangleMesh& mesh, const Vec3f& writtenShift, double cellSize);

// While it lives, the meshes lie moved by the shift, back where the part will
// be written: the grid methods keep their vertices off the cells' faces by
// what rounding there can move them, and their result lands on the floats the
// file will hold. Their grids stand on the part's box, so moving them out
// changes no count.
class WhereWritten {
public:
    WhereWritten(std::initializer_list<TriangleMesh*> meshes, const Vec3f& shift);
    ~WhereWritten();
    WhereWritten(const WhereWritten&) = delete;
    WhereWritten& operator=(const WhereWritten&) = delete;

private:
    std::vector<TriangleMesh*> meshes_;
    Vec3f shift_;
};

class PartFrame {
public:
    explicit PartFrame(PipelineStageCache& cache);
    ~PartFrame() { MoveBack(); }
    PartFrame(const PartFrame&) = delete;
    PartFrame& operator=(const PartFrame&) = delete;

    // Puts the meshes and the settings back; only the first call acts.
    void MoveBack();

private:
    void MoveMeshes(const Vec3f& delta);

    PipelineStageCache& cache_;
    Vec3f shift_;
    PipelineSettings settings_;
    bool moved_ = false;
};

}  // namespace ridgeforge::mesh
