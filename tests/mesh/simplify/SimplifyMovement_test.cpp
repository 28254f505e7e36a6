// How far Simplify Input Mesh says the surface moved: the figure is shown to
// the user and decides whether the result is applied, so it must be the
// exact largest distance both ways, and finding it must not visit a whole
// fan for every point beside the fan's tip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mesh/RayTests.h"
#include "mesh/simplify/SimplifyMesh.h"
#include "testing/StressParts.h"

using namespace ridgeforge::mesh;

namespace {

// As the Simplify Input Mesh command passes them.
const MeshSimplifyOptions kInputMesh{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};

// The distance from p to the surface of `to`, against every triangle.
double Nearest(const Vec3d& p, const TriangleMesh& to) {
    double nearest = 1e300;
    for (std::size_t t = 0; t < to.TriangleCount(); ++t) {
        const auto corner = [&](std::size_t k) { return ToDouble(to.vertices[to.indices[3 * t + k]].position); };
        nearest = std::min(nearest, LengthSquared(ClosestPointOnTriangle(p, corner(0), corner(1), corner(2)) - p));
    }
    return std::sqrt(nearest);
}

// The largest distance from a corner of `from` to the surface of `to`.
double FarthestCorner(const TriangleMesh& from, const TriangleMesh& to) {
    double farthest = 0.0;
    for (const Vertex& v : from.vertices) farthest = std::max(farthest, Nearest(ToDouble(v.position), to));
    return farthest;
}

// The largest distance from a point of `from` to the surface of `to`, over
// a grid of `steps` steps along each edge of every triangle, in double.
double FarthestPoint(const TriangleMesh& from, const TriangleMesh& to, int steps) {
    double farthest = 0.0;
    for (std::size_t t = 0; t < from.TriangleCount(); ++t) {
        const auto corner = [&](std::size_t k) { return ToDouble(from.vertices[from.indices[3 * t + k]].position); };
        const Vec3d a = corner(0), b = corner(1), c = corner(2);
        for (int i = 0; i <= steps; ++i) {
            for (int j = 0; i + j <= steps; ++j) {
                const double u = static_cast<double>(i) / steps, w = static_cast<double>(j) / steps;
                farthest = std::max(farthest, Nearest(a + (b - a) * u + (c - a) * w, to));
            }
        }
    }
    return farthest;
}

TriangleMesh Moved(TriangleMesh m, const Vec3f& by) {
    for (Vertex& v : m.vertices) v.position = v.position + by;
    m.RecomputeBounds();
    return m;
}

// An open height field over 40 x 30 mm, lopsided, of 2 x 40 x 30 triangles.
TriangleMesh Terrain() {
    TriangleMesh m;
    const int nx = 40, ny = 30;
    for (int j = 0; j <= ny; ++j) {
        for (int i = 0; i <= nx; ++i) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            const float z = 2.0f + 0.8f * std::sin(0.23f * x) * std::cos(0.17f * y) + 0.05f * x + 0.002f * x * y;
            m.vertices.push_back({{x, y, z}, {}});
        }
    }
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(j * (nx + 1) + i); };
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

}  // namespace

// The figure is the largest distance between the surfaces both ways, over
// the triangles: a coarse triangle across a curve has its corners on the
// curve and its middle off it. Worked out here over a fine grid on every
// triangle in double, which is never more than the truth; the figure may
// miss the truth by the tolerance it is measured to, a thousandth of a
// millimetre at these levels.
TEST(SimplifyMovement, LargestMoveIsTheDistanceBetweenTheSurfacesBothWaysNearTheOriginAndFarOut) {
    const struct {
        const char* name;
        TriangleMesh part;
        float level;
    } parts[] = {
        {"open terrain", Terrain(), 0.01f},
        {"open cup", ridgeforge::test::MakeOpenCup(48, 6, 10.0f, 15.0f), 10.0f},
        {"closed sphere", ridgeforge::test::MakeRingSphereOf(1500, 10.0f), 0.1f},
        {"standing needle prism", ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, 60, {0, 0, 1}), 0.01f},
    };
    for (const auto& c : parts) {
        for (const Vec3f& at : {Vec3f{0, 0, 0}, Vec3f{1e6f, -1e6f, 0}}) {
            SCOPED_TRACE(std::string(c.name) + (at.x == 0.0f ? " at the origin" : " 1 km out"));
            const TriangleMesh input = Moved(c.part, at);
            TriangleMesh result = input;
            MeshSimplifyOptions options = kInputMesh;
            options.detailLevel = c.level;
            const SimplifyReport report = SimplifyMesh(result, options, {});
            ASSERT_TRUE(report.measured);
            ASSERT_LT(report.trianglesAfter, report.trianglesBefore);
            const double corners = std::max(FarthestCorner(input, result), FarthestCorner(result, input));
            const double surfaces = std::max(FarthestPoint(input, result, 6), FarthestPoint(result, input, 24));
            EXPECT_GE(report.maxMovedMillimetres, static_cast<float>(corners));
            EXPECT_NEAR(report.maxMovedMillimetres, surfaces, 0.001) << "corners " << corners;
        }
    }
}

// The prism's long faces are strips of needles; standing, its top rim
// collapses into the corners and each face becomes a fan of needles 100 mm
// long whose tips lie beside every moved rim point. Whole boxes of those
// needles hold those points, and the work grew eightfold and more for each
// fourfold size; it must grow about as the part does.
TEST(SimplifyMovement, MeasuringBesideNeedleFansGrowsAsThePart) {
    for (const Vec3f& axis : {Vec3f{0, 0, 1}, Vec3f{1, 0, 0}}) {
        SCOPED_TRACE(axis.z != 0.0f ? "standing" : "lying");
        std::uint64_t work[2] = {};
        for (int i = 0; i < 2; ++i) {
            // 25,000 and 100,000 triangles.
            TriangleMesh part = ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, i == 0 ? 2083 : 8333, axis);
            const SimplifyReport report = SimplifyMesh(part, kInputMesh, {});
            ASSERT_TRUE(report.measured);
            work[i] = report.measureWork;
        }
        EXPECT_GT(work[0], 0u);
        EXPECT_LE(work[1], 6 * work[0]) << work[0] << " then " << work[1];
    }
}

namespace {

// A sphere of 1,500 triangles simplified at 0.1 mm^2, once measured and
// once not.
struct SphereRuns {
    TriangleMesh input, result;
    SimplifyReport whole, bare;
};

SphereRuns SimplifiedSphere() {
    SphereRuns runs;
    runs.input = ridgeforge::test::MakeRingSphereOf(1500, 10.0f);
    MeshSimplifyOptions options = kInputMesh;
    options.detailLevel = 0.1f;
    TriangleMesh measured = runs.input;
    runs.whole = SimplifyMesh(measured, options, {});
    options.measureMovement = false;
    runs.result = runs.input;
    runs.bare = SimplifyMesh(runs.result, options, {});
    return runs;
}

}  // namespace

// The input's tree may be built while the collapses run: the figure and the
// work are then those of a tree built after. One built for another mesh,
// here the part moved 5 mm, would measure against the wrong surface; it is
// not used, and the figure stays that of the part.
TEST(SimplifyMovement, ATreeBuiltAheadMeasuresAsOneBuiltAfterAndOnlyForItsOwnInput) {
    const SphereRuns runs = SimplifiedSphere();
    const TriangleMesh& input = runs.input;
    const TriangleMesh& result = runs.result;
    const SimplifyReport& whole = runs.whole;
    const SimplifyReport& bare = runs.bare;
    ASSERT_TRUE(whole.measured);
    ASSERT_GT(whole.maxMovedMillimetres, 0.0f);
    const TriangleMesh elsewhere = Moved(input, {5.0f, 0.0f, 0.0f});
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "built for the input" : "built for the part moved");
        MovementTreeAhead ahead(own ? input : elsewhere);
        ahead.Start();
        SimplifyReport report = bare;
        ASSERT_TRUE(MeasureSimplifyMovement(input, result, report, {}, &ahead));
        EXPECT_EQ(report.maxMovedMillimetres, whole.maxMovedMillimetres);
        EXPECT_EQ(report.meanMovedMillimetres, whole.meanMovedMillimetres);
        EXPECT_EQ(report.measureWork, whole.measureWork);
    }
}

// The input's tree is built only from when the collapses begin: beside the
// simplifier's set-up its memory would add to the most a run holds at once.
// One never started, or handed to a run stopped in its set-up, holds no
// tree; one handed to a run that reaches its collapses is built, and the
// measure with it gives the figures and work of a tree built after.
TEST(SimplifyMovement, TheTreeAheadIsBuiltOnlyOnceTheCollapsesBegin) {
    const SphereRuns runs = SimplifiedSphere();
    const TriangleMesh& input = runs.input;
    {
        MovementTreeAhead ahead(input);
        EXPECT_TRUE(ahead.Take(input).nodes.empty());
    }
    MeshSimplifyOptions options = kInputMesh;
    options.detailLevel = 0.1f;
    options.measureMovement = false;
    {
        MovementTreeAhead ahead(input);
        TriangleMesh mesh = input;
        const SimplifyReport stopped = SimplifyMesh(
            mesh, options, [](const std::string&, float) { return false; }, &ahead);
        ASSERT_TRUE(stopped.stopped);
        EXPECT_TRUE(ahead.Take(input).nodes.empty());
    }
    MovementTreeAhead ahead(input);
    TriangleMesh mesh = input;
    const SimplifyReport bare = SimplifyMesh(mesh, options, {}, &ahead);
    ASSERT_FALSE(bare.stopped);
    ASSERT_GT(bare.collapses, 0u);
    SimplifyReport report = runs.bare;
    ASSERT_TRUE(MeasureSimplifyMovement(input, runs.result, report, {}, &ahead));
    EXPECT_EQ(report.maxMovedMillimetres, runs.whole.maxMovedMillimetres);
    EXPECT_EQ(report.measureWork, runs.whole.measureWork);
    // Taken by that measure: nothing is left to take.
    EXPECT_TRUE(ahead.Take(input).nodes.empty());
    MovementTreeAhead again(input);
    mesh = input;
    SimplifyMesh(mesh, options, {}, &again);
    EXPECT_FALSE(again.Take(input).nodes.empty());
}

// The measure of a result may run on a thread of its own while the caller
// checks that result: it gives the figures and work of one run after, with
// the input's tree built ahead or without, and never asks the callback from
// its thread; let go unfinished, it stops before the meshes it reads go.
TEST(SimplifyMovement, AMeasureRunAheadGivesTheFiguresOfOneRunAfter) {
    const SphereRuns runs = SimplifiedSphere();
    const TriangleMesh& input = runs.input;
    const TriangleMesh& result = runs.result;
    const SimplifyReport& whole = runs.whole;
    const SimplifyReport& bare = runs.bare;
    ASSERT_TRUE(whole.measured);
    ASSERT_GT(whole.maxMovedMillimetres, 0.0f);
    ASSERT_FALSE(bare.measured);
    const std::thread::id caller = std::this_thread::get_id();
    for (const bool treeAhead : {false, true}) {
        SCOPED_TRACE(treeAhead ? "with the input's tree built ahead" : "alone");
        std::optional<MovementTreeAhead> tree;
        if (treeAhead) tree.emplace(input).Start();
        MovementMeasureAhead ahead(input, result, bare, tree ? &*tree : nullptr);
        int elsewhere = 0;
        const ProgressCallback progress = [&](const std::string&, float) {
            elsewhere += std::this_thread::get_id() == caller ? 0 : 1;
            return true;
        };
        SimplifyReport report = bare;
        ASSERT_TRUE(ahead.Finish(progress, report));
        EXPECT_TRUE(report.measured);
        EXPECT_EQ(report.maxMovedMillimetres, whole.maxMovedMillimetres);
        EXPECT_EQ(report.meanMovedMillimetres, whole.meanMovedMillimetres);
        EXPECT_EQ(report.measureWork, whole.measureWork);
        EXPECT_EQ(elsewhere, 0);
    }
    {
        const TriangleMesh from = input, to = result;
        MovementMeasureAhead unfinished(from, to, bare, nullptr);
    }
}
