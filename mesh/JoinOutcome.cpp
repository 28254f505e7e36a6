// Pieces joined in groups leave one body a group; the count of groups is the
// plan's, unknown here, so only a fall of piecesPlanned - 1 bodies (the one
// group the plan usually is) is told as every piece joined, and a smaller
// fall is told as the bodies it left.
#include "mesh/JoinOutcome.h"

#include "mesh/ShellWalls.h"
#include "text/Format.h"

namespace ridgeforge::mesh {

std::uint64_t BodiesOf(const ShellCount& count) {
    return count.closedShells > count.cavities ? count.closedShells - count.cavities : 0;
}

JoinOutcome JudgeJoin(const ShellCount& part, const ShellCount& result, std::uint64_t piecesPlanned) {
    JoinOutcome join;
    join.piecesPlanned = piecesPlanned;
    join.bodiesBefore = BodiesOf(part);
    join.bodiesAfter = BodiesOf(result);
    join.whole = join.Joined() && join.bodiesBefore - join.bodiesAfter + 1 >= piecesPlanned;
    return join;
}

std::string FormatJoin(const JoinOutcome& join) {
    if (!join.Joined()) return {};
    const std::string where = " where they cross, touch or lie under " +
                              FormatMillimetres(static_cast<float>(kThinnestPrintableGap)) + " mm apart";
    if (join.whole) return FormatCount(join.piecesPlanned) + " pieces joined" + where;
    return FormatCountOf(join.bodiesBefore, "body", "bodies") + " joined into " + FormatCount(join.bodiesAfter) + where;
}

}  // namespace ridgeforge::mesh
