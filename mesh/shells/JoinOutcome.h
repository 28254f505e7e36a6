// Whether the pieces a stage meant to join (those that cross, touch or lie
// closer than a print keeps apart) became one, judged from the closed shells
// counted on the part and on the stage's result: a finer cell may keep them
// apart, and a line that says they were joined must not say so then.
//
// Needs: the shell counts before and after, the pieces the stage's plan
// joins and the pieces it means the part to be after. Gives: the bodies
// before and after, the most bodies the join leaves, and whether the result
// holds no more; the line of text that says what was joined, empty when no
// body count fell.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/shells/ShellCount.h"

namespace ridgeforge::mesh {

// Closed shells that are not the wall of a cavity.
std::uint64_t BodiesOf(const ShellCount& count);

struct JoinOutcome {
    std::uint64_t piecesPlanned = 0;
    std::uint64_t bodiesBefore = 0;
    std::uint64_t bodiesAfter = 0;
    // The most bodies the part is with the planned pieces joined: its pieces
    // with each group counted once (a piece that is a cavity's wall or an
    // open sheet counts, so this errs towards more).
    std::uint64_t bodiesMeant = 0;
    // Every planned piece ran into its group: no more bodies than meant.
    bool whole = false;
    bool Joined() const { return bodiesAfter < bodiesBefore && piecesPlanned != 0; }
    // Pieces meant to print as one body came out apart.
    bool LeftApart() const { return piecesPlanned != 0 && bodiesAfter > bodiesMeant; }
};

JoinOutcome JudgeJoin(const ShellCount& part, const ShellCount& result, std::uint64_t piecesPlanned,
                      std::uint64_t piecesAfterJoin);

// "2 pieces joined where they cross, touch or lie under 0.10 mm apart", or,
// where only some ran together, "4 bodies joined into 2 where ..."; empty
// when nothing was joined.
std::string FormatJoin(const JoinOutcome& join);

}  // namespace ridgeforge::mesh
