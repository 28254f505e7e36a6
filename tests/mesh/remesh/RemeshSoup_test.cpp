// Remeshing a part whose triangles share no edge: contouring refuses it
// before any work, since grid lines slip through the gaps between its
// triangles; the isotropic remesher makes about what it makes of the welded
// part.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mesh/remesh/Remesh.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"

namespace ridgeforge::mesh {
namespace {

RemeshSettings Contour(float cell) {
    RemeshSettings settings;
    settings.method = kRemeshContour;
    settings.targetEdgeMillimetres = cell;
    return settings;
}

bool SameBytes(const TriangleMesh& a, const TriangleMesh& b) {
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0;
}

std::string Refusal(const std::string& open, const std::string& edges) {
    return "the part's triangles share few of their edges (" + open + " of its " + edges +
           " edges are open): their corners are too far apart to weld, and contouring would read a surface through "
           "every gap between them; mend the part in the modelling tool";
}

TEST(RemeshSoup, ContouringRefusesASoupBeforeReadingIt) {
    // A sphere of 16 rings, 4 x 16 x 15 = 960 triangles, and a torus of
    // 2 x 60 x 40 = 4,800, each triangle on corners of its own pulled 20 %
    // in: three open edges per triangle, none shared.
    const struct {
        TriangleMesh soup;
        const char* open;
    } soups[] = {{test::MakeShrunkSoup(test::MakeRingSphere(5.0f, 16), 0.2f), "2,880"},
                 {test::MakeShrunkSoup(test::MakeTorus(6.0f, 2.0f, 60, 40), 0.2f), "14,400"}};
    for (const auto& [soup, open] : soups) {
        SCOPED_TRACE(open);
        TriangleMesh part = soup;
        const RemeshReport report = Remesh(part, Contour(0.25f), {});
        EXPECT_EQ(report.failure, Refusal(open, open));
        EXPECT_FALSE(report.cancelled);
        // No stage ran: not a crossing was read.
        EXPECT_TRUE(report.stages.empty());
        EXPECT_EQ(report.trianglesAfter, 0u);
        EXPECT_TRUE(SameBytes(part, soup));
    }

    // The welded sphere written facet by facet, corners repeated exactly, is
    // the sphere: it contours.
    TriangleMesh facets = test::MakeShrunkSoup(test::MakeRingSphere(5.0f, 16), 0.0f);
    const RemeshReport whole = Remesh(facets, Contour(0.25f), {});
    EXPECT_TRUE(whole.failure.empty()) << whole.failure;
    EXPECT_GT(whole.trianglesAfter, 10'000u);
}

TEST(RemeshSoup, MoreThanHalfTheEdgesOpenIsASoup) {
    // A box has 18 edges, all shared; each loose triangle beside it adds 3
    // open ones. Six make half the edges open, seven more than half.
    for (const int loose : {6, 7}) {
        SCOPED_TRACE(loose);
        TriangleMesh part = test::MakeBox({0, 0, 0}, {10, 10, 10});
        for (int i = 0; i < loose; ++i) {
            const float x = 20.0f + 3.0f * static_cast<float>(i);
            test::AddLooseTriangle(part, {x, 0, 0}, {x + 2, 0, 0}, {x, 2, 1});
        }
        part.RecomputeBounds();
        const RemeshReport report = Remesh(part, Contour(1.0f), {});
        if (loose == 6) {
            EXPECT_EQ(report.failure.find("share few"), std::string::npos) << report.failure;
            EXPECT_FALSE(report.stages.empty());
        } else {
            EXPECT_EQ(report.failure, Refusal("21", "39"));
        }
    }
}

TEST(RemeshSoup, IsotropicallyASoupComesOutNearTheWeldedPartsSize) {
    // 6,240 triangles, as the sphere the issue was found on.
    const TriangleMesh welded = test::MakeRingSphere(10.0f, 40);
    ASSERT_EQ(welded.TriangleCount(), 6240u);
    RemeshSettings isotropic;
    isotropic.method = kRemeshIsotropic;
    isotropic.targetEdgeMillimetres = 0.5f;
    TriangleMesh sphere = welded;
    const RemeshReport fromSphere = Remesh(sphere, isotropic, {});
    TriangleMesh soup = test::MakeShrunkSoup(welded, 0.2f);
    const RemeshReport fromSoup = Remesh(soup, isotropic, {});
    // No soup triangle can collapse, every corner lying on an open edge, but
    // it has 64 % of the sphere's area to cover.
    EXPECT_EQ(fromSoup.collapses, 0u);
    EXPECT_GT(fromSoup.trianglesAfter, fromSphere.trianglesAfter / 2);
    EXPECT_LT(fromSoup.trianglesAfter, fromSphere.trianglesAfter * 2);
    // Split within their own planes, the soup's triangles still stand apart.
    const test::SelfIntersectionCount damage = test::CountSelfIntersections(soup);
    EXPECT_EQ(damage.intersectingPairs, 0u);
    EXPECT_EQ(damage.foldedEdges, 0u);
}

}  // namespace
}  // namespace ridgeforge::mesh
