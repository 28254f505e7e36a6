// Whether the pieces a stage meant to join (those that cross, touch or lie
// closer than a print keeps apart) became one, judged from the closed shells
// counted on the part and on the stage's result: a finer cell may keep them
// apart, and a line that says they were joined must not say so then.
//
// Needs: the shell counts before and after, and the pieces the stage's plan
// joins. Gives: the bodies before and after, and whether all those pieces
// ran together (bodies fell by at least one fewer than the pieces); the line
// of text that says what was joined, empty when no body count fell.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/ShellCount.h"

namespace ridgeforge::mesh {

// Closed shells that are not the wall of a cavity.
std::uint64_t BodiesOf(const ShellCount& count);

struct JoinOutcome {
    std::uint64_t piecesPlanned = 0;
    std::uint64_t bodiesBefore = 0;
    std::uint64_t bodiesAfter = 0;
    // Every planned piece ran into another: the bodies fell by at least
    // piecesPlanned - 1.
    bool whole = false;
    bool Joined() const { return bodiesAfter < bodiesBefore && piecesPlanned != 0; }
};

JoinOutcome JudgeJoin(const ShellCount& part, const ShellCount& result, std::uint64_t piecesPlanned);

// "2 pieces joined where they cross, touch or lie under 0.10 mm apart", or,
// where only some ran together, "4 bodies joined into 2 where ..."; empty
// when nothing was joined.
std::string FormatJoin(const JoinOutcome& join);

}  // namespace ridgeforge::mesh
