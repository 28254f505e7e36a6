// Closed shells and cavities: a shell wound inwards is a cavity only inside
// another closed shell; one that nothing holds, or that lies in the hole of a
// ring whose box holds its own, is a body wound inside out. The same at 1 km.
#include "mesh/shells/ShellCount.h"

#include <gtest/gtest.h>

#include <utility>

#include "testing/Shapes.h"
#include "testing/StressParts.h"

namespace ridgeforge::mesh {
namespace {

using test::AppendMesh;
using test::MakeBox;

TriangleMesh Inward(TriangleMesh m) {
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) std::swap(m.indices[3 * t + 1], m.indices[3 * t + 2]);
    return m;
}

TriangleMesh Joined(TriangleMesh a, const TriangleMesh& b) {
    AppendMesh(a, b);
    a.RecomputeBounds();
    return a;
}

TEST(ShellCount, AShellWoundInwardsIsACavityOnlyInsideAnother) {
    struct Case {
        const char* name;
        TriangleMesh part;
        std::uint64_t shells, cavities;
    };
    const TriangleMesh torus = test::MakeTorus(10.0f, 3.0f, 48, 24);
    const Case cases[] = {
        {"hollow box", Joined(MakeBox({0, 0, 0}, {10, 10, 10}), Inward(MakeBox({2, 2, 2}, {8, 8, 8}))), 2, 1},
        {"lone box inside out", Inward(MakeBox({0, 0, 0}, {10, 10, 10})), 1, 0},
        {"box beside a box inside out", Joined(MakeBox({0, 0, 0}, {10, 10, 10}), Inward(MakeBox({20, 0, 0}, {25, 5, 5}))),
         2, 0},
        // The ring's box holds the small box in its hole, but the ring does not.
        {"box inside out in a ring's hole", Joined(torus, Inward(MakeBox({-1, -1, -1}, {1, 1, 1}))), 2, 0},
        {"cavity in a ring's tube", Joined(torus, Inward(MakeBox({9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}))), 2, 1},
        // A body in a cavity, holding a cavity of its own.
        {"island in a cavity",
         Joined(Joined(MakeBox({0, 0, 0}, {30, 30, 30}), Inward(MakeBox({2, 2, 2}, {28, 28, 28}))),
                Joined(MakeBox({10, 10, 10}, {20, 20, 20}), Inward(MakeBox({12, 12, 12}, {18, 18, 18})))),
         4, 2},
        {"hollow sphere", test::MakeHollowSphere(20.0f, 2.0f, 16), 2, 1},
        {"sphere inside out", Inward(test::MakeRingSphere(20.0f, 16)), 1, 0},
    };
    for (const Case& c : cases) {
        for (const float out : {0.0f, 1e6f}) {
            SCOPED_TRACE(std::string(c.name) + (out > 0.0f ? " at 1 km" : ""));
            const ShellCount count = CountShells(test::Moved(c.part, {out, -out, out}));
            EXPECT_EQ(count.closedShells, c.shells);
            EXPECT_EQ(count.cavities, c.cavities);
        }
    }
    // Turned the right way round, a lone body has lost no cavity and says so.
    const ShellCount inverted = CountShells(Inward(MakeBox({0, 0, 0}, {10, 10, 10})));
    const ShellCount turned = CountShells(MakeBox({0, 0, 0}, {10, 10, 10}));
    EXPECT_FALSE(ShellsLost(inverted, turned));
    EXPECT_EQ(FormatShellChange(inverted, turned), "1 closed shell and no cavity, became 1 closed shell and no cavity");
}

// Cubes nested 64 and 256 deep, 0.1 mm apart, wound in turn: every shell
// wound inwards is a cavity, told by a ray (another where one runs through
// an edge, at most three) against the 12 triangles of the first shell found
// holding it. A ray through every shell round it crossed them all.
TEST(ShellCount, TellsEachCavityOfDeepNestingByARayAgainstOneShell) {
    for (const std::uint32_t shells : {64u, 256u}) {
        SCOPED_TRACE(shells);
        const TriangleMesh part = test::MakeNestedCubesInTurn(shells, 0.1f);
        ShellCountWork work;
        const ShellCount count = CountShells(part, &work);
        EXPECT_EQ(count.closedShells, shells);
        EXPECT_EQ(count.cavities, shells / 2);
        EXPECT_GE(work.rays, shells / 2);
        EXPECT_LE(work.rays, 3 * (shells / 2));
        EXPECT_LE(work.trianglesTested, 12 * work.rays);
    }
}

}  // namespace
}  // namespace ridgeforge::mesh
