// A join told from the bodies counted before and after it: pieces kept apart
// are no join, a join of every piece planned says how many, a smaller fall
// says the bodies it left; a join excuses bodies run together, never a
// cavity filled.
#include "mesh/JoinOutcome.h"

#include <gtest/gtest.h>

namespace ridgeforge::mesh {
namespace {

TEST(JoinOutcome, TellsAJoinOnlyWhereTheBodiesFell) {
    struct Case {
        const char* name;
        ShellCount before, after;
        std::uint64_t planned;
        bool joined, whole;
        const char* text;
    };
    const char* where = " where they cross, touch or lie under 0.10 mm apart";
    const Case cases[] = {
        {"two cubes kept apart", {2, 0}, {2, 0}, 2, false, false, ""},
        {"two cubes joined", {2, 0}, {1, 0}, 2, true, true, "2 pieces joined"},
        {"nothing planned", {2, 0}, {1, 0}, 0, false, false, ""},
        // A hollow box whose cavity the contour filled: one body before
        // and after, so nothing joined though two pieces were meant to.
        {"cavity filled", {2, 1}, {1, 0}, 2, false, false, ""},
        {"cavity shredded", {2, 1}, {1065, 0}, 2, false, false, ""},
        // Two slabs run together around a sealed gap.
        {"slabs sealing a cavity", {2, 0}, {2, 1}, 2, true, true, "2 pieces joined"},
        // Two pairs: four bodies to two, two fewer than the four pieces.
        {"two pairs", {4, 0}, {2, 0}, 4, true, false, "4 bodies joined into 2"},
        {"18 pieces into one", {18, 0}, {1, 0}, 18, true, true, "18 pieces joined"},
        {"18 pieces, 3 left apart", {18, 0}, {4, 0}, 18, true, false, "18 bodies joined into 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JoinOutcome join = JudgeJoin(c.before, c.after, c.planned);
        EXPECT_EQ(join.Joined(), c.joined);
        EXPECT_EQ(join.whole, c.whole);
        EXPECT_EQ(FormatJoin(join), c.joined ? std::string(c.text) + where : std::string());
    }
}

TEST(JoinOutcome, AJoinExcusesBodiesRunTogetherButNoCavity) {
    // Two cubes joined: one body fewer, no loss where two pieces were joined.
    EXPECT_FALSE(ShellsLost({2, 0}, {1, 0}, 2));
    EXPECT_TRUE(ShellsLost({2, 0}, {1, 0}, 0));
    // Three bodies to one where two were joined: one body lost.
    EXPECT_TRUE(ShellsLost({3, 0}, {1, 0}, 2));
    // A hollow box joined with its cavity: the cavity is lost all the same,
    // whether the result is one body or many.
    EXPECT_TRUE(ShellsLost({2, 1}, {1, 0}, 2));
    EXPECT_TRUE(ShellsLost({2, 1}, {1065, 0}, 2));
    // Bodies and cavities both kept; an extra body loses nothing here.
    EXPECT_FALSE(ShellsLost({2, 1}, {2, 1}, 0));
    EXPECT_FALSE(ShellsLost({1, 0}, {8, 0}, 0));
    EXPECT_EQ(BodiesOf({4, 2}), 2u);
}

}  // namespace
}  // namespace ridgeforge::mesh
