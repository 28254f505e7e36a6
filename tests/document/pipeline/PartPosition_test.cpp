// The same part processed at the origin and far from it: the stages give the
// same result moved, within what float positions there can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/pipeline/PartFrame.h"
#include "document/pipeline/PipelineStages.h"
#include "relief/validation/SelfIntersections.h"
#include "testing/Shapes.h"
#include "tests/document/pipeline/PipelineFixtures.h"

namespace ridgeforge::mesh {
namespace {

// Corners on a 1/16 mm grid: moved by the distances below every coordinate
// stays exact, so each run starts from the very same part.
TriangleMesh OnSixteenths(TriangleMesh mesh) {
    for (Vertex& v : mesh.vertices) {
        v.position = {std::round(v.position.x * 16.0f) / 16.0f, std::round(v.position.y * 16.0f) / 16.0f,
                      std::round(v.position.z * 16.0f) / 16.0f};
    }
    mesh.RecomputeBounds();
    return mesh;
}

TriangleMesh MovedBy(TriangleMesh mesh, const Vec3f& delta) {
    for (Vertex& v : mesh.vertices) v.position += delta;
    mesh.RecomputeBounds();
    return mesh;
}

// In double about `centre`, so the volume's own sum does not lose the part's
// detail to its distance.
double VolumeAbout(const TriangleMesh& mesh, const Vec3f& centre) {
    const Vec3d c = ToDouble(centre);
    double sum = 0.0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const Vec3d a = ToDouble(mesh.vertices[mesh.indices[3 * t]].position) - c;
        const Vec3d b = ToDouble(mesh.vertices[mesh.indices[3 * t + 1]].position) - c;
        const Vec3d d = ToDouble(mesh.vertices[mesh.indices[3 * t + 2]].position) - c;
        sum += a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x);
    }
    return sum / 6.0;
}

// A mesh relief on a contoured remesh around the part, simplified, without
// the print check.
PipelineSettings ContouredRelief(const TriangleMesh& mesh) {
    PipelineSettings s = test::ReliefSettings(mesh, DisplacementMethod::Mesh);
    s.remeshEnabled = true;
    s.remesh.method = kRemeshContour;
    s.simplifyEnabled = true;
    s.printCheckEnabled = false;
    return s;
}

struct Case {
    const char* name;
    TriangleMesh part;
    int remesh;
    DisplacementMethod method;
    float edge = 1.0f;
};

struct Outcome {
    std::uint64_t triangles = 0;
    double volume = 0.0;
    Vec3f low, high;
    // Crossing pairs as the stages left the result, and once moved out.
    std::size_t crossings = 0;
    std::size_t crossingsWhereWritten = 0;
};

Outcome Process(const Case& c, const Vec3f& delta) {
    const TriangleMesh part = MovedBy(c.part, delta);
    PipelineSettings s = test::ReliefSettings(part, c.method);
    s.remeshEnabled = true;
    s.remesh.method = c.remesh;
    s.remesh.targetEdgeMillimetres = c.edge;
    s.simplifyEnabled = true;
    s.printCheckEnabled = false;
    // The weld's tolerance is the cleanup's own matter; without it the
    // cleanup still drops what collapsed and fills holes.
    s.cleanup.weldCollapsedTriangles = false;
    PipelineStageCache cache;
    cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
    cache.TakeSource(part);
    cache.MarkDirty(s);
    const ProgressCallback none;
    // The stages as a run takes them, up to the cleanup.
    PartFrame frame(cache);
    EXPECT_EQ(RunRemeshStage(cache, none), StageOutcome::Done);
    EXPECT_EQ(RunMaskStage(cache, none), StageOutcome::Done);
    EXPECT_EQ(RunDisplacementStage(cache, none), StageOutcome::Done);
    EXPECT_EQ(RunSimplifyStage(cache, none), StageOutcome::Done);
    Outcome out;
    out.crossings = SelfIntersectingTriangles(cache.finalMesh, nullptr).size() / 2;
    frame.MoveBack();
    const TriangleMesh& result = cache.finalMesh;
    out.triangles = result.TriangleCount();
    out.volume = VolumeAbout(result, delta);
    out.low = result.boundsMin - delta;
    out.high = result.boundsMax - delta;
    out.crossingsWhereWritten = SelfIntersectingTriangles(result, nullptr).size() / 2;
    return out;
}

TEST(PartPosition, FarPartGivesTheSameResultMoved) {
    const Case cases[] = {
        {"sphere, isotropic, mesh relief", OnSixteenths(MakeTestSphere(15.0f)), kRemeshIsotropic,
         DisplacementMethod::Mesh},
        {"sphere, contour, mesh relief", OnSixteenths(MakeTestSphere(15.0f)), kRemeshContour, DisplacementMethod::Mesh},
        {"sphere, solid relief", OnSixteenths(MakeTestSphere(15.0f)), kRemeshContour, DisplacementMethod::Solid},
        {"cube, isotropic, mesh relief", MovedBy(MakeTestCube(20.0f), {3.0f, -2.0f, 1.0f}), kRemeshIsotropic,
         DisplacementMethod::Mesh},
        // Its inner ring's cells meet the surface at every angle: moved out
        // after contouring, rounding carried vertices across cell faces.
        {"torus, contour, mesh relief", OnSixteenths(ridgeforge::test::MakeTorus(15.0f, 4.0f, 64, 24)), kRemeshContour,
         DisplacementMethod::Mesh, 0.7f},
        {"cube, solid relief", MovedBy(MakeTestCube(20.0f), {3.0f, -2.0f, 1.0f}), kRemeshContour,
         DisplacementMethod::Solid},
    };
    // 10 m, 300 m and 1 km along x and y, the last also below the origin in z.
    const Vec3f distances[] = {
        {10'000.0f, 10'000.0f, 0.0f}, {300'000.0f, -300'000.0f, 0.0f}, {1'000'000.0f, 1'000'000.0f, -1'000'000.0f}};
    // Half the spacing of floats at the far corner: what moving the result
    // out can shift a coordinate by.
    const float halfSpacing[] = {0x1p-11f, 0x1p-6f, 0x1p-5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome home = Process(c, {});
        ASSERT_GT(home.triangles, 0u);
        EXPECT_EQ(home.crossings, 0u);
        // Every corner moved by at most h changes the volume by at most the
        // surface times h; the surface is below the box's.
        const Vec3f size = home.high - home.low;
        const double boxSurface = 2.0 * (size.x * size.y + size.y * size.z + size.z * size.x);
        for (std::size_t d = 0; d < std::size(distances); ++d) {
            SCOPED_TRACE(d);
            const Outcome far = Process(c, distances[d]);
            if (d == 0 && c.edge >= 1.0f) {
                // 10 m out floats are 1/1024 mm apart, no coarser than the
                // least margin the grids keep, 1/1024 of a cell of 1 mm or
                // more: the very same numbers.
                EXPECT_EQ(far.triangles, home.triangles);
            } else {
                // Further out the grids keep their vertices off the cells'
                // faces by what rounding there moves them, and the
                // simplification keeps the slivers the floats cannot hold:
                // the count follows the rounding, and stays whole.
                EXPECT_GE(far.triangles, home.triangles * 97 / 100);
            }
            EXPECT_NEAR(far.volume, home.volume, boxSurface * halfSpacing[d]);
            EXPECT_EQ(far.crossings, 0u);
            EXPECT_EQ(far.crossingsWhereWritten, 0u);
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(far.low[a], home.low[a], 2.0f * halfSpacing[d]);
                EXPECT_NEAR(far.high[a], home.high[a], 2.0f * halfSpacing[d]);
            }
        }
    }
}

// Contoured next to the origin with the least margin and moved out, a
// torus's vertices crossed their cells' faces by rounding: 36 crossing pairs
// 300 m out. Where floats are that coarse the contouring works where the part
// lies.
TEST(PartPosition, AContouredPartCrossesNothingWhereItIsWritten) {
    const TriangleMesh torus = OnSixteenths(ridgeforge::test::MakeTorus(15.0f, 4.0f, 64, 24));
    for (const float distance : {300'000.0f, 1'000'000.0f}) {
        const TriangleMesh part = MovedBy(torus, {distance, distance, 0.0f});
        PipelineSettings s;
        s.remeshEnabled = true;
        s.remesh.method = kRemeshContour;
        s.remesh.targetEdgeMillimetres = 0.7f;
        s.printCheckEnabled = false;
        s.cleanup.weldCollapsedTriangles = false;
        PipelineStageCache cache;
        cache.TakeSource(part);
        cache.MarkDirty(s);
        ASSERT_TRUE(RunStages(cache, {})) << cache.runState.message;
        EXPECT_GT(cache.finalMesh.TriangleCount(), torus.TriangleCount());
        EXPECT_TRUE(SelfIntersectingTriangles(cache.finalMesh, nullptr).empty()) << distance;
    }
}

// A whole run moves the part for its stages and leaves the source, the
// settings and every stage mesh where the part lies, also when it stops.
TEST(PartPosition, RunLeavesThePartAndItsSettingsWhereTheyWere) {
    const TriangleMesh home = OnSixteenths(MakeTestSphere(15.0f));
    const Vec3f away{10'000.0f, -10'000.0f, 0.0f};
    const TriangleMesh part = MovedBy(home, away);
    const auto settingsFor = [](const TriangleMesh& mesh) {
        PipelineSettings s = ContouredRelief(mesh);
        MaskVolume mask;
        mask.center = mesh.boundsMax;
        mask.size = {4.0f, 4.0f, 4.0f};
        s.masks.push_back(mask);
        return s;
    };
    const auto triangles = [&](const TriangleMesh& mesh, const PipelineSettings& s) {
        PipelineStageCache cache;
        cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
        cache.TakeSource(mesh);
        cache.MarkDirty(s);
        EXPECT_TRUE(RunStages(cache, {})) << cache.runState.message;
        return cache.finalMesh.TriangleCount();
    };
    const PipelineSettings s = settingsFor(part);
    EXPECT_EQ(triangles(part, s), triangles(home, settingsFor(home)));

    PipelineStageCache cache;
    cache.texture = test::ProceduralMap("Bricks", 64, 8.0f);
    cache.TakeSource(part);
    cache.MarkDirty(s);
    ASSERT_TRUE(RunStages(cache, {})) << cache.runState.message;
    const auto samePlace = [&](const TriangleMesh& mesh) {
        EXPECT_LT(mesh.boundsMax.x, part.boundsMax.x + 1.0f);
        EXPECT_GT(mesh.boundsMin.y, part.boundsMin.y - 1.0f);
    };
    const auto sourceKept = [&] {
        ASSERT_EQ(cache.sourceMesh.vertices.size(), part.vertices.size());
        for (std::size_t v = 0; v < part.vertices.size(); ++v) {
            ASSERT_EQ(cache.sourceMesh.vertices[v].position, part.vertices[v].position) << v;
        }
        EXPECT_EQ(cache.sourceMesh.boundsMin, part.boundsMin);
        EXPECT_EQ(cache.settings.projection.cage, s.projection.cage);
        EXPECT_EQ(cache.settings.masks[0].center, s.masks[0].center);
    };
    sourceKept();
    for (const TriangleMesh* mesh :
         {&cache.remeshedMesh, &cache.reliefInputMesh, &cache.displacedMesh, &cache.finalMesh}) {
        samePlace(*mesh);
    }
    EXPECT_FALSE(cache.FirstStageToRun(s).any);

    // A stop in the relief leaves the mesh before it as the result, moved back.
    PipelineSettings stronger = s;
    stronger.displacement.strengthMillimetres = 1.2f;
    cache.MarkDirty(stronger);
    test::ProgressRecorder recorder("Displacing");
    EXPECT_FALSE(RunStages(cache, recorder.Callback()));
    EXPECT_TRUE(cache.runState.stopped);
    sourceKept();
    samePlace(cache.finalMesh);
    EXPECT_GT(cache.finalMesh.boundsMin.x, part.boundsMin.x - 1.0f);
}

// One cache runs a part 300 m out, where the contouring works where the
// part lies, and then the same part at the origin: the second run must work
// where its own part lies, giving what a fresh cache gives it, bit for bit.
TEST(PartPosition, ANearPartAfterAFarOneInTheSameCacheWorksWhereItLies) {
    const TriangleMesh home = OnSixteenths(MakeTestSphere(15.0f));
    const TriangleMesh far = MovedBy(home, {300'000.0f, -300'000.0f, 0.0f});
    const auto run = [&](PipelineStageCache& cache, const TriangleMesh& part) {
        cache.TakeSource(part);
        cache.MarkDirty(ContouredRelief(part));
        EXPECT_TRUE(RunStages(cache, {})) << cache.runState.message;
        EXPECT_EQ(cache.writtenShift, Vec3f{});
        return cache.finalMesh;
    };
    PipelineStageCache fresh;
    fresh.texture = test::ProceduralMap("Bricks", 64, 8.0f);
    const TriangleMesh alone = run(fresh, home);
    ASSERT_GT(alone.TriangleCount(), 0u);
    ASSERT_NE(alone.indices, home.indices);

    PipelineStageCache shared;
    shared.texture = fresh.texture;
    const TriangleMesh farResult = run(shared, far);
    ASSERT_GT(farResult.TriangleCount(), 0u);
    EXPECT_GT(farResult.boundsMin.x, 299'000.0f);
    const TriangleMesh after = run(shared, home);
    EXPECT_EQ(after.indices, alone.indices);
    ASSERT_EQ(after.vertices.size(), alone.vertices.size());
    std::size_t moved = 0;
    for (std::size_t v = 0; v < after.vertices.size(); ++v)
        moved += after.vertices[v].position == alone.vertices[v].position ? 0 : 1;
    EXPECT_EQ(moved, 0u);
}

}  // namespace
}  // namespace ridgeforge::mesh
