// Remesh Input Mesh, isotropic, on a part of needles 1 km from the origin:
// the same remesh as of the same corners at the origin, though the part's
// needles are a few float steps wide out there.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "document/RidgeforgeDoc.h"
#include "mesh/Transform.h"
#include "testing/SliverParts.h"
#include "tests/document/ToolHost.h"

namespace ridgeforge {
namespace {

TEST(RemeshSliversFar, ATwistedPrismOfNeedles1KmOutIsRemeshedAsAtTheOrigin) {
    // 375 sides 0.17 mm wide and 40 mm long; 1 km out a float steps 0.06 mm.
    std::uint64_t counts[2] = {0, 0};
    for (int far = 0; far < 2; ++far) {
        SCOPED_TRACE(far ? "1 km out" : "at the origin");
        test::ToolDocument d;
        mesh::TriangleMesh part = test::MakeTwistedPrism(1500);
        // Both hold the corners a float holds 1 km out; the move back is exact.
        mesh::MoveMesh(part, {1e6f, -1e6f, 1e6f});
        if (!far) mesh::MoveMesh(part, {-1e6f, 1e6f, -1e6f});
        test::AdoptPart(d.doc, std::move(part), L"/parts/twisted.stl");
        mesh::RemeshSettings isotropic = d.doc.remeshSettings;
        isotropic.method = mesh::kRemeshIsotropic;
        ASSERT_TRUE(d.doc.RemeshInputMesh(isotropic));
        counts[far] = d.doc.partAsLoaded.TriangleCount();
        // About its area's 181,000 triangles at 0.2 mm.
        EXPECT_GT(counts[far], 150000u);
        EXPECT_LT(counts[far], 230000u);
    }
    EXPECT_NEAR(static_cast<double>(counts[1]), static_cast<double>(counts[0]), 0.01 * static_cast<double>(counts[0]));
}

}  // namespace
}  // namespace ridgeforge
