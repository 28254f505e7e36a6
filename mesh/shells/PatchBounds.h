// Per node of a tree, how the triangles below it lie: a mean normal, how far
// any of their normals strays from it, and how far their corners and their
// planes lie from the node's middle along it. A patch of a smooth sheet
// gives a thin slab and a narrow spread, whatever way the sheet runs against
// the axes of the node's box, so that a test against it holds where the box
// alone, tilted across the sheet, holds nothing.
//
// Needs: the tree built from the mesh. Gives: one bound per node, in the
// frame of the tree's boxes, each over the whole triangles below the node
// (a triangle cut across leaves counts whole in each).
#pragma once

#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/TriangleMesh.h"
#include "mesh/Vec3.h"

namespace ridgeforge::mesh {

struct PatchBound {
    Vec3d middle;         // a point all the others are taken from
    Vec3d normal;         // a unit vector
    double stray = 2.0;   // no triangle's unit normal lies farther from normal
    double radius = 0.0;  // no corner lies farther from middle
    // normal . (corner - middle), over the corners.
    double cornerLow = 0.0, cornerHigh = 0.0;
    // n . (corner - middle) for each triangle's own unit normal n and a
    // corner of it: where middle lies against the triangles' planes.
    double planeLow = 0.0, planeHigh = 0.0;
};

std::vector<PatchBound> BoundPatches(const TriangleMesh& mesh, const AabbTree& tree);

}  // namespace ridgeforge::mesh
