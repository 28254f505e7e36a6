// A join told from the bodies counted before and after it: pieces kept apart
// are no join, a join that left no more bodies than the plan's groups says
// how many pieces, one that left more says the bodies it left and that some
// lie apart; a join excuses bodies run together, never a
// cavity filled.
#include "mesh/shells/JoinOutcome.h"

#include <gtest/gtest.h>

namespace ridgeforge::mesh {
namespace {

TEST(JoinOutcome, TellsAJoinOnlyWhereTheBodiesFell) {
    struct Case {
        const char* name;
        ShellCount before, after;
        std::uint64_t planned, meant;
        bool joined, whole, leftApart;
        const char* text;
    };
    const char* where = " where they cross, touch or lie under 0.10 mm apart";
    const Case cases[] = {
        {"two cubes kept apart", {2, 0}, {2, 0}, 2, 1, false, false, true, ""},
        {"two cubes joined", {2, 0}, {1, 0}, 2, 1, true, true, false, "2 pieces joined"},
        {"nothing planned", {2, 0}, {1, 0}, 0, 0, false, false, false, ""},
        // Plates far apart, never meant to join: two bodies stay two.
        {"plates far apart", {2, 0}, {2, 0}, 0, 0, false, false, false, ""},
        // A hollow box whose cavity the contour filled: one body before
        // and after, so nothing joined though two pieces were meant to.
        {"cavity filled", {2, 1}, {1, 0}, 2, 1, false, false, false, ""},
        {"cavity shredded", {2, 1}, {1065, 0}, 2, 1, false, false, true, ""},
        // Two slabs run together around a sealed gap.
        {"slabs sealing a cavity", {2, 0}, {2, 1}, 2, 1, true, true, false, "2 pieces joined"},
        // Two pairs, each meant to be one body: four bodies to two is every
        // piece joined; to three, one pair was left apart.
        {"two pairs", {4, 0}, {2, 0}, 4, 2, true, true, false, "4 pieces joined"},
        {"two pairs, one apart", {4, 0}, {3, 0}, 4, 2, true, false, true, "4 bodies joined into 3"},
        // Two touching cubes beside a third far off: two bodies are meant.
        {"a pair and a lone cube", {3, 0}, {2, 0}, 2, 2, true, true, false, "2 pieces joined"},
        {"18 pieces into one", {18, 0}, {1, 0}, 18, 1, true, true, false, "18 pieces joined"},
        {"18 pieces, 3 left apart", {18, 0}, {4, 0}, 18, 1, true, false, true, "18 bodies joined into 4"},
        // Open pieces count among the 18 pieces of 14 bodies, all meant as
        // one; eight bodies came out.
        {"14 bodies of 18 pieces into 8", {14, 0}, {8, 0}, 18, 1, true, false, true, "14 bodies joined into 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JoinOutcome join = JudgeJoin(c.before, c.after, c.planned, c.meant);
        EXPECT_EQ(join.Joined(), c.joined);
        EXPECT_EQ(join.whole, c.whole);
        EXPECT_EQ(join.LeftApart(), c.leftApart);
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
