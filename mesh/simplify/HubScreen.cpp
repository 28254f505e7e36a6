// A trial collapse with one end at the hub of a fan and the other among a
// few triangles, judged from the short end where that settles it, before
// the hub's thousands of triangles are read.
//
// The topology test counts the triangles on the edge and the neighbours the
// two ends share; both counts read the same from either end, and whether a
// neighbour of the short end is a neighbour of the hub is read from that
// neighbour's own short row. Where it too is a hub, the answer is kept: an
// edge between two vertices comes or goes only in a collapse with one of
// them at an end. The shape test then reads the short end's triangles in
// the order the full test would meet them: a triangle that tips settles the
// trial as the full test would, whichever end is short, since around keep
// only tipping can refuse (a held keep holds each of its triangles already).
// Where the hub moves, its triangles beside the short end's are read next,
// from their other corners' short rows: a fan's first to flatten or turn
// over. A trial none of these settle is tested in full.
//
// Where the hub itself would move, to a point on its fan's outline, the
// triangles that flatten may lie anywhere along it: a fan closing a face
// whose sides are straight rows of points (a strip of needles beside it)
// flattens along the whole side the point lies on, first where its triangles
// are longest, far from the trial. Each point of that side is tried in turn,
// and each trial would read the whole fan to find the same far triangles. So
// the triangles that tipped in the full tests at a hub are kept, and a later
// trial at the hub, whose topology the short end passed and whose keep is
// not held (so that only tipping can refuse it), tries them first: one that
// tips refuses the trial as the full test would.
#include <algorithm>

#include "mesh/simplify/internal/MeshSimplifier.h"

namespace ridgeforge::mesh {
namespace {

// A row no longer than this is read in full; past it, the end is a hub.
constexpr std::uint32_t kShortRow = 64;
// A trial is screened from an end whose row is short, or holds at most this
// share of the other's: as the collapses along a strip of needles take its
// points into a corner, points beside it gather hundreds of needles while
// the corner gathers thousands, and each trial between them would read both.
constexpr std::uint32_t kShortShare = 8;
// Witnesses kept per hub.
constexpr std::size_t kWitnesses = 8;

}  // namespace

bool MeshSimplifier::Adjacent(std::uint32_t u, std::uint32_t v) {
    const auto holds = [this](std::uint32_t from, std::uint32_t other) {
        const VertexState& around = vertices_[from];
        report_.collapseWork += around.incidenceCount;
        for (std::uint32_t i = 0; i < around.incidenceCount; ++i) {
            const TriangleState& tri = triangles_[incidence_[around.incidenceOffset + i]];
            if (tri.live && (tri.corners[0] == other || tri.corners[1] == other || tri.corners[2] == other)) {
                return true;
            }
        }
        return false;
    };
    if (Listed(u) <= kShortRow) return holds(u, v);
    const std::uint64_t key = (static_cast<std::uint64_t>(std::min(u, v)) << 32) | std::max(u, v);
    const std::uint64_t now = report_.collapses;
    if (const auto known = hubAdjacency_.find(key);
        known != hubAdjacency_.end() && endedAt_[u] <= known->second.at && endedAt_[v] <= known->second.at) {
        return known->second.adjacent;
    }
    const bool adjacent = vertices_[u].incidenceCount <= vertices_[v].incidenceCount ? holds(u, v) : holds(v, u);
    // Bounded: answers about surfaces long gone are dropped together.
    if (hubAdjacency_.size() >= 65536) hubAdjacency_.clear();
    hubAdjacency_[key] = {adjacent, now};
    return adjacent;
}

MeshSimplifier::Screened MeshSimplifier::ScreenFromShortEnd(std::uint32_t keep, std::uint32_t remove,
                                                            const Vec3d& target) {
    const bool keepShort = Listed(keep) <= Listed(remove);
    const std::uint32_t shortEnd = keepShort ? keep : remove, hub = keepShort ? remove : keep;
    if (Listed(hub) <= kShortRow || Listed(shortEnd) > std::max(kShortRow, Listed(hub) / kShortShare)) {
        return Screened::kUndecided;
    }
    const VertexState& around = vertices_[shortEnd];
    report_.collapseWork += around.incidenceCount;
    // The triangles on the edge, counted by corner from either end: a
    // triangle's corners at keep times its corners at remove.
    std::uint32_t shared = 0;
    for (std::uint32_t i = 0; i < around.incidenceCount; ++i) {
        const TriangleState& tri = triangles_[incidence_[around.incidenceOffset + i]];
        if (!tri.live) continue;
        for (const std::uint32_t c : tri.corners) shared += c == hub ? 1 : 0;
    }
    // Each row lists a live triangle once for each corner it has there.
    const std::uint64_t ring = std::uint64_t{vertices_[keep].liveTriangles} + vertices_[remove].liveTriangles;
    if (shared != 2 || ring < 7) return Screened::kPinches;
    const std::uint32_t mark = NextMark();
    std::uint32_t common = 0;
    for (std::uint32_t i = 0; i < around.incidenceCount; ++i) {
        const TriangleState& tri = triangles_[incidence_[around.incidenceOffset + i]];
        if (!tri.live) continue;
        for (const std::uint32_t c : tri.corners) {
            if (c == keep || c == remove || vertices_[c].mark == mark) continue;
            vertices_[c].mark = mark;
            if (Adjacent(c, hub) && ++common > 2) return Screened::kPinches;
        }
    }
    if (common != 2) return Screened::kPinches;

    const bool keepHeld = vertices_[keep].held != 0;
    for (std::uint32_t i = 0; i < around.incidenceCount; ++i) {
        const TriangleState& tri = triangles_[incidence_[around.incidenceOffset + i]];
        if (!tri.live) continue;
        Vec3d after, before;
        switch (FateOf(tri.corners, keep, remove, target, keepHeld, after, before)) {
            case TriangleFate::kGoes:
            case TriangleFate::kStays:
                break;
            case TriangleFate::kTips:
                return Screened::kTips;
            case TriangleFate::kHeld:
                // Keep's triangles come first and may tip before this one.
                return keepShort ? Screened::kHeld : Screened::kTopologyPasses;
        }
    }
    // The hub's triangles beside the short end's, found from their other
    // corners' short rows: where the hub moves, these are the ones that
    // flatten or turn over first. Around keep only tipping refuses, so one
    // that tips settles the trial; around remove, unless keep is held.
    if (keepShort && keepHeld) return Screened::kTopologyPasses;
    const std::uint32_t beside = NextMark();
    for (std::uint32_t i = 0; i < around.incidenceCount; ++i) {
        const TriangleState& tri = triangles_[incidence_[around.incidenceOffset + i]];
        if (!tri.live) continue;
        for (const std::uint32_t c : tri.corners) {
            if (c == keep || c == remove || vertices_[c].mark == beside) continue;
            vertices_[c].mark = beside;
            const VertexState& next = vertices_[c];
            if (Listed(c) > kShortRow) continue;
            report_.collapseWork += next.incidenceCount;
            for (std::uint32_t j = 0; j < next.incidenceCount; ++j) {
                const TriangleState& other = triangles_[incidence_[next.incidenceOffset + j]];
                bool hasHub = false, hasShort = false;
                for (const std::uint32_t d : other.corners) {
                    hasHub = hasHub || d == hub;
                    hasShort = hasShort || d == shortEnd;
                }
                if (!other.live || !hasHub || hasShort) continue;
                Vec3d after, before;
                if (FateOf(other.corners, keep, remove, target, keepHeld, after, before) == TriangleFate::kTips) {
                    return Screened::kTips;
                }
            }
        }
    }
    return Screened::kTopologyPasses;
}

void MeshSimplifier::KeepWitness(std::uint32_t keep, std::uint32_t remove, std::uint32_t triangle) {
    const bool keepLonger = Listed(keep) >= Listed(remove);
    const std::uint32_t hub = keepLonger ? keep : remove;
    if (Listed(hub) <= kShortRow) return;
    std::vector<std::uint32_t>& witnesses = tipWitnesses_[hub];
    if (std::find(witnesses.begin(), witnesses.end(), triangle) != witnesses.end()) return;
    if (witnesses.size() >= kWitnesses) witnesses.erase(witnesses.begin());
    witnesses.push_back(triangle);
}

bool MeshSimplifier::WitnessTips(std::uint32_t keep, std::uint32_t remove, const Vec3d& target) {
    if (vertices_[keep].held) return false;
    const bool keepLonger = Listed(keep) >= Listed(remove);
    const auto found = tipWitnesses_.find(keepLonger ? keep : remove);
    if (found == tipWitnesses_.end()) return false;
    report_.collapseWork += found->second.size();
    for (const std::uint32_t t : found->second) {
        const TriangleState& tri = triangles_[t];
        if (!tri.live) continue;
        bool hasEnd = false;
        for (const std::uint32_t c : tri.corners) hasEnd = hasEnd || c == keep || c == remove;
        if (!hasEnd) continue;
        Vec3d after, before;
        if (FateOf(tri.corners, keep, remove, target, false, after, before) == TriangleFate::kTips) return true;
    }
    return false;
}

}  // namespace ridgeforge::mesh
