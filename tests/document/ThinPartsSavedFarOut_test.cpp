// The thin parts of tests/support/ThinParts.h near the origin and 5 km out,
// saved: the pipeline's cleanup stage and the document's Save STL keep both
// sides of every wall and sheet pair, so what is saved far out is what is
// saved near the origin.
#include <gtest/gtest.h>

#include <string>

#include "document/RidgeforgeDoc.h"
#include "document/pipeline/PipelineStages.h"
#include "mesh/Connectivity.h"
#include "tests/document/ToolHost.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/ThinParts.h"

namespace ridgeforge {
namespace {

using test::ThinShape;

const float kNearAndFar[] = {0.0f, 5e6f};

// The saved part against the shape: its triangles, area and volume as built,
// none of them crossing or folded.
void ExpectAsBuilt(const mesh::TriangleMesh& saved, const ThinShape& shape) {
    EXPECT_EQ(saved.TriangleCount(), shape.triangles);
    EXPECT_NEAR(test::Area(saved), shape.area, 1e-3);
    if (shape.volume > 0.0) {
        EXPECT_NEAR(test::Volume(saved), shape.volume, 1e-3);
    }
    EXPECT_EQ(mesh::EdgeStatistics(saved).openBoundaryEdges, shape.openEdges);
    const test::SelfIntersectionCount damage = test::CountSelfIntersections(saved);
    EXPECT_EQ(damage.intersectingPairs, 0u);
    EXPECT_EQ(damage.foldedEdges, 0u);
}

TEST(ThinPartsSavedFarOut, TheCleanupStageWeldsNoWallOrSheetPairShut) {
    for (const ThinShape& shape : test::ThinShapes()) {
        for (const float at : kNearAndFar) {
            SCOPED_TRACE(shape.name + " at " + std::to_string(at));
            mesh::PipelineStageCache cache;
            cache.finalMesh = test::MeshOf(shape.facets(test::ThinPartPlace(at)));
            cache.settings.cleanup = mesh::ExportCleanupOptions{true, true, 5.0f, 0.5f};
            mesh::RunCleanupStage(cache);
            // Nothing is short enough to weld: the thinnest side edge is 0.5 mm.
            EXPECT_EQ(cache.runState.cleanupReport.verticesMerged, 0u);
            EXPECT_EQ(cache.runState.cleanupReport.collapsedTrianglesDropped, 0u);
            ExpectAsBuilt(cache.finalMesh, shape);
        }
    }
}

TEST(ThinPartsSavedFarOut, SaveStlKeepsEveryWallAndSheetPair) {
    for (const ThinShape& shape : test::ThinShapes()) {
        for (const float at : kNearAndFar) {
            SCOPED_TRACE(shape.name + " at " + std::to_string(at));
            test::ToolDocument d;
            test::AdoptPart(d.doc, test::MeshOf(shape.facets(test::ThinPartPlace(at))), L"/parts/thin.stl");
            d.doc.remeshEnabled = d.doc.displacementEnabled = d.doc.simplifyEnabled = false;
            d.doc.OnSettingsChanged();
            CRidgeforgeDoc::ExportPlan plan;
            d.doc.PrepareExport(plan);
            ASSERT_EQ(d.host.exportRequests.size(), 1u);
            // The part is saved where it lies.
            EXPECT_GE(d.host.exportRequests[0].mesh->boundsMin.x, at);
            EXPECT_LT(d.host.exportRequests[0].weldTolerance, shape.wall);
            ASSERT_EQ(d.host.exportChecks.size(), 1u);
            ExpectAsBuilt(d.host.exportChecks[0].mesh, shape);
        }
    }
}

}  // namespace
}  // namespace ridgeforge
