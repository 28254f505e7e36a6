// A group's mesh is copied out with its own vertices, and its tree fitted to
// its long triangles as the part's own would be.
#include "mesh/shells/GroupTrees.h"

#include <cstddef>

#include "mesh/CancellableLoop.h"

namespace ridgeforge::mesh {
namespace {

// Splits a part's triangles by group label into trees. Each group holding at least a sixty-fourth
// of the triangles gets its own copied mesh and fitted tree, and the remaining groups share one
// more. Where no group is that large, a single entry borrows the part and its labelled tree.
// MeshOfGroups copies triangles under compact vertex numbers, using vertexAt as its map from the
// part's vertices. LabelMixedTrees then gives the mixed tree's nodes the range of the group labels
// below them.
constexpr std::uint32_t kNone = GroupTree::kMixed;

// A group of at least this share of the triangles has a tree of its own.
constexpr std::uint64_t kOwnTreeShare = 64;

// The triangles of the groups `take` says true for as a mesh of their own.
template <typename Take>
TriangleMesh MeshOfGroups(const TriangleMesh& part, const std::vector<std::uint32_t>& ofTriangle, const Take& take,
                          std::vector<std::uint32_t>& original, std::vector<std::uint32_t>& vertexAt) {
    TriangleMesh m;
    for (std::uint32_t t = 0; t < ofTriangle.size(); ++t) {
        if (!take(ofTriangle[t])) continue;
        original.push_back(t);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = part.indices[3 * std::size_t{t} + k];
            // kNone marks a part vertex not yet copied, so a vertex shared by several triangles is
            // copied once.
            if (vertexAt[v] == kNone) {
                vertexAt[v] = static_cast<std::uint32_t>(m.vertices.size());
                m.vertices.push_back(part.vertices[v]);
            }
            m.indices.push_back(vertexAt[v]);
        }
    }
    for (const std::uint32_t v : m.indices) vertexAt[v] = kNone;
    m.RecomputeBounds();
    return m;
}

}  // namespace

std::vector<GroupTree> TreesOfGroups(const TriangleMesh& part, AabbTree& labelled,
                                     const std::vector<std::uint32_t>& ofTriangle) {
    // Indexed by label, so every label must be below the triangle count.
    std::vector<std::uint64_t> size(part.TriangleCount(), 0);
    for (const std::uint32_t g : ofTriangle) ++size[g];
    // With 6400 triangles, a group of 100 passes (64 × 100 = 6400) and a group of 99 does not.
    const auto large = [&](std::uint32_t g) { return kOwnTreeShare * size[g] >= part.TriangleCount(); };
    std::vector<GroupTree> trees;
    std::vector<std::uint32_t> vertexAt(part.vertices.size(), kNone);
    bool rest = false;
    for (std::uint32_t g = 0; g < size.size(); ++g) {
        // Records whether any non-empty group is too small for a tree of its own.
        rest = rest || (size[g] != 0 && !large(g));
        if (size[g] == 0 || !large(g)) continue;
        GroupTree& own = trees.emplace_back();
        own.only = g;
        own.mesh = MeshOfGroups(part, ofTriangle, [g](std::uint32_t of) { return of == g; }, own.original, vertexAt);
        own.tree.Build(own.mesh, TreeBoxes::kFitted, CurrentCancelContext());
    }
    // With no large group, the part and its labelled tree stand in; original stays empty, so
    // Original(t) is t.
    if (trees.empty()) {
        GroupTree& all = trees.emplace_back();
        all.whole = &part;
        all.wholeTree = &labelled;
    } else if (rest) {
        GroupTree& small = trees.emplace_back();
        small.mesh = MeshOfGroups(part, ofTriangle, [&](std::uint32_t of) { return !large(of); }, small.original, vertexAt);
        small.tree.Build(small.mesh, TreeBoxes::kFitted, CurrentCancelContext());
    }
    LabelMixedTrees(trees, ofTriangle);
    return trees;
}

void LabelMixedTrees(std::vector<GroupTree>& trees, const std::vector<std::uint32_t>& ofTriangle) {
    for (GroupTree& g : trees) {
        // A tree of a single group needs no ranges.
        if (g.only != kNone) continue;
        if (g.wholeTree != nullptr) {
            g.wholeTree->ComputeNodeValueRange(0, ofTriangle);
            continue;
        }
        // The mixed mesh numbers its triangles anew, so each label is read through original.
        std::vector<std::uint32_t> label(g.original.size());
        for (std::size_t t = 0; t < label.size(); ++t) label[t] = ofTriangle[g.original[t]];
        g.tree.ComputeNodeValueRange(0, label);
    }
}

}  // namespace ridgeforge::mesh
