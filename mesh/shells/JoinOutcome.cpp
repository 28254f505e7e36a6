// Pieces joined in groups leave one body a group, so the plan's count of
// pieces after the join bounds the bodies the result may hold; a result
// with more left some apart, and its fall is told as the bodies it left.
#include "mesh/shells/JoinOutcome.h"

#include "mesh/shells/ShellWalls.h"
#include "text/Format.h"

namespace ridgeforge::mesh {

std::uint64_t BodiesOf(const ShellCount& count) {
    return count.closedShells > count.cavities ? count.closedShells - count.cavities : 0;
}

JoinOutcome JudgeJoin(const ShellCount& part, const ShellCount& result, std::uint64_t piecesPlanned,
                      std::uint64_t piecesAfterJoin) {
    JoinOutcome join;
    join.piecesPlanned = piecesPlanned;
    join.bodiesBefore = BodiesOf(part);
    join.bodiesAfter = BodiesOf(result);
    join.bodiesMeant = piecesPlanned != 0 ? piecesAfterJoin : join.bodiesBefore;
    join.whole = join.Joined() && !join.LeftApart();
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
