// Save STL's fixes on a processed part never hand back more crossing surface
// than they were given, nor more folded surface but for fewer crossings. Two boxes sharing part of a face,
// 1 km out, through the solid relief: the joined result holds a few
// crossings and folds where positions are held in steps of 0.0625 mm, and
// relaxing the folds there once put twice as many pairs of triangles
// through each other and five times as many triangles folded over.
#include <gtest/gtest.h>

#include <cstdint>

#include "document/RidgeforgeDoc.h"
#include "mesh/Connectivity.h"
#include "relief/repair/FixBuildingBlocks.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/document/ToolHost.h"
#include "tests/support/SelfIntersections.h"

namespace ridgeforge {
namespace {

std::uint64_t FoldedTriangles(const mesh::TriangleMesh& m) {
    const mesh::VertexAdjacency adjacency = mesh::BuildVertexAdjacency(m);
    std::uint64_t folded = 0;
    for (std::uint32_t t = 0; t < m.TriangleCount(); ++t) folded += mesh::IsFoldedTriangle(m, adjacency, t) ? 1 : 0;
    return folded;
}

TEST(FixesLeaveNoWorse, TwoBoxesSharingAFaceFarOutThroughTheSolidRelief) {
    test::ToolDocument d;
    d.host.defaultAnswer = QuestionAnswer::Yes;
    const mesh::TriangleMesh part = test::stress::Joined(test::MakeGridBox({1e6f, 0, 0}, {1e6f + 20, 20, 20}, 4),
                                                         test::MakeGridBox({1e6f + 20, 4, 3}, {1e6f + 32, 16, 15}, 4));
    test::AdoptPart(d.doc, part, L"/parts/touching.stl");
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    d.doc.displacementSettings.method = mesh::DisplacementMethod::Solid;
    d.doc.OnSettingsChanged();
    d.doc.Process();
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    const mesh::TriangleMesh processed = d.doc.ShownMesh();
    const test::SelfIntersectionCount found = test::CountSelfIntersections(processed);
    const std::uint64_t foldedFound = FoldedTriangles(processed);
    // The case: the result the fixes are given has damage to mend.
    ASSERT_GT(found.intersectingPairs, 0u);
    ASSERT_GT(foldedFound, 0u);

    d.doc.OnFileSaveStl();
    ASSERT_FALSE(d.host.exportChecks.empty());
    const ExportCheckResult& check = d.host.exportChecks.back();
    const mesh::TriangleMesh& saved = check.mesh;
    // More folds are a fair price only for fewer crossings: a fold harms a
    // print only where it also crosses.
    const std::uint64_t pairsLeft = test::CountSelfIntersections(saved).intersectingPairs;
    EXPECT_LE(pairsLeft, found.intersectingPairs);
    if (FoldedTriangles(saved) > foldedFound) {
        EXPECT_LT(pairsLeft, found.intersectingPairs);
    }
    EXPECT_EQ(mesh::CountBodies(saved), mesh::CountBodies(processed));
    EXPECT_EQ(mesh::EdgeStatistics(saved).openBoundaryEdges, 0u);
    EXPECT_LE(check.fixes.furthestMoveMillimetres, d.doc.exportFixes.maximumMoveMillimetres);
    // The fixes' fold line says no more are left than were found.
    EXPECT_LE(check.fixes.foldedLeft, check.fixes.foldedFound);
    EXPECT_LE(check.fixes.selfIntersectingLeft, check.fixes.selfIntersectingFound);
}

}  // namespace
}  // namespace ridgeforge
