// The closed shells of a mesh and how many of them bound a cavity, so that a
// run can tell when its result filled a cavity or joined shells the part
// kept apart.
//
// Needs: any mesh; one that breaks the validity rule counts as empty.
// Returns: the counts, and the line of text that says what changed.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct ShellCount {
    // Pieces joined through edges in which every edge is used by exactly two
    // of the piece's triangles.
    std::uint64_t closedShells = 0;
    // Closed shells that enclose a negative volume and lie inside another
    // closed shell: wound inwards, the wall of a cavity. One wound inwards
    // that no shell holds is a body wound inside out, and counts as a shell
    // only.
    std::uint64_t cavities = 0;
};

// The work of the count: rays cast from cavities' corners and the
// triangles they were tested against.
struct ShellCountWork {
    std::uint64_t rays = 0;
    std::uint64_t trianglesTested = 0;
};

// The volumes are summed in double about the centre of the mesh's box, so
// that the same part anywhere counts the same. With `work`, the work done is
// put there.
ShellCount CountShells(const TriangleMesh& mesh, ShellCountWork* work = nullptr);

// True when the result has fewer cavities or fewer bodies (closed shells
// that are not a cavity's wall) than the part: a cavity filled or bodies
// run together. An open part closed, or a shell added, loses nothing of the
// part and is not counted here. Pieces that cross, touch or lie closer than
// a print can keep apart print as one body: joining `piecesJoined` of them
// is said where they are joined, and leaves up to one fewer body for each
// after the first without that being a loss. A cavity a join fills is lost
// all the same.
bool ShellsLost(const ShellCount& part, const ShellCount& result, std::uint64_t piecesJoined = 0);

// E.g. "2 closed shells, 1 of them a cavity, became 1 closed shell and no
// cavity".
std::string FormatShellChange(const ShellCount& part, const ShellCount& result);

}  // namespace ridgeforge::mesh
