// What a caller has already counted of a part's index list, handed to the
// remesh with the part so that its checks need not count it again: the
// import welds a part and its check counts the edges and pieces, and a
// Process run on that part reads them instead of counting them anew.
//
// The counts depend on the indices alone, so they hold while the vertices
// move (a turn, a shift towards the origin) and are dropped with the part
// whenever its index list changes. They are handed over only for a part in
// which no triangle names one vertex twice and every vertex is used.
#pragma once

#include <cstdint>

namespace ridgeforge::mesh {

struct KnownCounts {
    bool edgesKnown = false;
    std::uint64_t edges = 0;
    // Edges that one triangle side alone runs.
    std::uint64_t openEdges = 0;
    // Pieces joined through shared vertices; 0 when not known.
    std::uint64_t pieces = 0;
    // The list is one piece joined through edges, each edge used by exactly
    // two triangles: one closed shell and no cavity (false when not known).
    bool oneClosedShell = false;
};

}  // namespace ridgeforge::mesh
