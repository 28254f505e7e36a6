// Trees over a part's triangles by group: each group holding a large share
// of the part in a tree of its own, the rest in one tree whose nodes carry
// the range of their groups (or, where no group is that large, the part's
// own tree). A tree's boxes hold the triangles of every group that passes
// through them, so a walk through one tree of two sheets lying closer than
// the reach (a hollow box's walls, a sphere round a sphere) ends in leaves
// that hold faces of both, and meets every face of its own sheet near it as
// well; in a tree of other groups alone it ends in a few boxes near the face.
//
// Needs: the part, one group label per triangle (less than the triangle
// count), and the tree of the whole part to stand in where no group is
// large. Gives: at most 64 trees of single groups and one of the rest, each
// with the part's triangle of each of its own; the facing bounds are left
// for the caller to fill.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/shells/PatchBounds.h"
#include "mesh/TriangleMesh.h"
#include "mesh/Vec3.h"

namespace ridgeforge::mesh {

// Per node of a tree, the least and the greatest of each coordinate of the
// unit normals of the triangles below it, in the frame of its boxes.
struct NormalBounds {
    std::vector<Vec3d> low, high;
};

struct GroupTree {
    static constexpr std::uint32_t kMixed = std::numeric_limits<std::uint32_t>::max();

    const TriangleMesh* whole = nullptr;
    AabbTree* wholeTree = nullptr;
    TriangleMesh mesh;
    AabbTree tree;
    std::vector<std::uint32_t> original;  // per triangle of mesh, the part's
    std::uint32_t only = kMixed;          // the group it holds alone
    NormalBounds normals;
    std::vector<PatchBound> patches;

    const TriangleMesh& Mesh() const { return whole != nullptr ? *whole : mesh; }
    const AabbTree& Tree() const { return wholeTree != nullptr ? *wholeTree : tree; }
    std::uint32_t Original(std::uint32_t t) const { return original.empty() ? t : original[t]; }
};

// Builds the trees; the tree of the rest (or `labelled`) gets the ranges of
// ofTriangle.
std::vector<GroupTree> TreesOfGroups(const TriangleMesh& part, AabbTree& labelled,
                                     const std::vector<std::uint32_t>& ofTriangle);

// The ranges of the mixed tree made anew from new labels of the part's
// triangles, as when groups have joined.
void LabelMixedTrees(std::vector<GroupTree>& trees, const std::vector<std::uint32_t>& ofTriangle);

}  // namespace ridgeforge::mesh
