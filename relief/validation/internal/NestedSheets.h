// Chains of closed sheets each lying inside the one before, for the
// self-intersection search: stacks of near-coincident curved shells (a part
// hollowed many times over, or layers 0.02 mm apart) whose triangles each
// straddle many sheets in any frame, so that boxes alone hand on every
// sheet near a triangle.
//
// A sheet inside the one before it that does not meet it lies, with all it
// encloses, in that one's inside; so a sheet two or more links down a chain
// cannot meet the sheet above, once each link in between is known to meet
// nothing. The search tests each link in full and cuts the chain where it
// found a link (or a sheet of it) meeting anything (CutChains).
//
// Needs: a mesh that satisfies the validity rule; optionally a mask, one
// byte per triangle, under which a link counts only when every triangle of
// one of its two sheets is marked (so that the search tests all its pairs).
// Gives: per triangle its chain and its place along it (0 outermost), or
// kNoChain for a triangle of an open sheet, of a sheet with a corner that is
// not finite, or of a chain shorter than three sheets (where nothing would
// be left out). With a cancellation context a stop throws `Stopped`.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

inline constexpr std::uint32_t kNoChain = std::numeric_limits<std::uint32_t>::max();

struct SheetLayer {
    std::uint32_t chain = kNoChain;
    std::uint32_t rank = 0;
};

// Two triangles that cannot meet because their sheets lie two or more links
// apart along one chain.
inline bool LayersApart(const SheetLayer& a, const SheetLayer& b) {
    return a.chain == b.chain && a.chain != kNoChain && (a.rank > b.rank + 1 || b.rank > a.rank + 1);
}

struct SheetChains {
    std::vector<SheetLayer> layerOfTriangle;
    // Per sheet: its triangles' layer, and the sheet of each triangle.
    std::vector<SheetLayer> layerOfSheet;
    std::vector<std::uint32_t> sheetOfTriangle;
    // Per sheet: the next sheet down its chain, or kNoChain.
    std::vector<std::uint32_t> below;
    bool Any() const;
};

SheetChains FindSheetChains(const TriangleMesh& mesh, const std::uint8_t* mask, CancelContext* cancel);

// Cuts every link that a found pair (hits: pairs of triangle indices) lies
// across, and both links of a sheet that meets itself, and gives each piece
// its own chain. True when anything was cut.
bool CutChains(SheetChains& chains, const std::vector<std::uint32_t>& hits);

}  // namespace ridgeforge::mesh
