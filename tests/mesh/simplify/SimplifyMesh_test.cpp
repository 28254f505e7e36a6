#include "mesh/simplify/SimplifyMesh.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mesh/simplify/internal/CollapseHeap.h"
#include "testing/Shapes.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge::mesh;
using ridgeforge::test::IsClosedOrientedManifold;
using ridgeforge::test::MakeGridBox;
using ridgeforge::test::MakeTorus;

namespace {

MeshSimplifyOptions NoBed(float level) {
    MeshSimplifyOptions o;
    o.detailLevel = level;
    o.bedAxis = -1;
    return o;
}

bool SameBytes(const TriangleMesh& a, const TriangleMesh& b) {
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0 &&
           a.boundsValid == b.boundsValid && a.boundsMin == b.boundsMin && a.boundsMax == b.boundsMax;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(SimplifyMesh, TetrahedronRefusesEveryCollapseAsPinch) {
    TriangleMesh m;
    for (const Vec3f p : {Vec3f{0, 0, 0}, Vec3f{10, 0, 0}, Vec3f{0, 10, 0}, Vec3f{0, 0, 10}})
        m.vertices.push_back({p, {}});
    m.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    m.RecomputeBounds();
    const TriangleMesh before = m;
    const SimplifyReport r = SimplifyMesh(m, NoBed(1e6f), {});
    EXPECT_EQ(r.collapses, 0u);
    EXPECT_GT(r.refusedPinch, 0u);
    EXPECT_EQ(r.refusedTip + r.refusedOther, 0u);
    EXPECT_EQ(r.trianglesAfter, 4u);
    // Compaction numbers vertices by first use; through the map it is the input.
    EXPECT_EQ(r.sourceVertex, (std::vector<std::uint32_t>{0, 2, 1, 3}));
    std::vector<std::uint32_t> mapped;
    for (const std::uint32_t i : m.indices) mapped.push_back(r.sourceVertex[i]);
    EXPECT_EQ(mapped, before.indices);
}

TEST(SimplifyMesh, StopRestoresTheInputExactly) {
    TriangleMesh m = MakeTorus(20, 5, 40, 20);
    const TriangleMesh before = m;
    int calls = 0;
    const SimplifyReport r = SimplifyMesh(m, NoBed(0.5f), [&](const std::string& stage, float) {
        ++calls;
        EXPECT_EQ(stage, "Simplifying the mesh");
        return false;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(SameBytes(m, before));
    EXPECT_EQ(r.trianglesAfter, r.trianglesBefore);
    EXPECT_TRUE(r.sourceVertex.empty());
    EXPECT_FALSE(r.measured);
    EXPECT_EQ(r.seconds, 0.0);
    EXPECT_TRUE(EndsWith(FormatSimplifyReport(r), " - stopped, the mesh is as it was"));
}

TEST(SimplifyMesh, AStopWhileMeasuringHowFarTheSurfaceMovedRestoresTheInput) {
    const TriangleMesh input = MakeTorus(20, 5, 40, 20);
    // At the measurement's own ask.
    TriangleMesh m = input;
    std::vector<std::string> stages;
    SimplifyReport r = SimplifyMesh(m, NoBed(0.5f), [&](const std::string& stage, float) {
        stages.push_back(stage);
        return stage != "Measuring how far the surface moved";
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(stages.back(), "Measuring how far the surface moved");
    EXPECT_TRUE(SameBytes(m, input));
    EXPECT_FALSE(r.measured);
    EXPECT_EQ(r.trianglesAfter, r.trianglesBefore);
    EXPECT_TRUE(r.sourceTriangle.empty());

    // Within the queries: a chunk of them asks as well, so the second ask
    // under the measurement's text can stop it.
    m = input;
    int measuringCalls = 0;
    r = SimplifyMesh(m, NoBed(0.5f), [&](const std::string& stage, float) {
        if (stage != "Measuring how far the surface moved") return true;
        return ++measuringCalls == 1;
    });
    EXPECT_EQ(measuringCalls, 2);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(SameBytes(m, input));

    // Left alone, the same run measures.
    m = input;
    r = SimplifyMesh(m, NoBed(0.5f), [](const std::string&, float) { return true; });
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.measured);
    EXPECT_LT(r.trianglesAfter, r.trianglesBefore);
}

TEST(SimplifyMesh, InvalidOrEmptyInputIsLeftUntouched) {
    TriangleMesh bad = MakeTorus(20, 5, 12, 8);
    bad.indices[7] = static_cast<std::uint32_t>(bad.vertices.size()) + 5;
    const TriangleMesh before = bad;
    SimplifyReport r = SimplifyMesh(bad, NoBed(10.0f), {});
    EXPECT_TRUE(SameBytes(bad, before));
    EXPECT_EQ(r.trianglesAfter, r.trianglesBefore);
    EXPECT_EQ(r.verticesAfter, r.verticesBefore);
    EXPECT_EQ(r.collapses, 0u);

    TriangleMesh torus = MakeTorus(20, 5, 12, 8);
    for (const float level : {0.0f, -1.0f, std::nanf("")}) {
        r = SimplifyMesh(torus, NoBed(level), {});
        EXPECT_EQ(r.trianglesAfter, r.trianglesBefore);
        EXPECT_EQ(torus.indices.size(), 12u * 8u * 6u);
    }
    TriangleMesh empty;
    r = SimplifyMesh(empty, NoBed(1.0f), {});
    EXPECT_EQ(r.trianglesBefore, 0u);
    EXPECT_EQ(FormatSimplifyReport(r), "Mesh simplify (Extra low): 0 to 0 triangles, 0.0 s");
}

TEST(SimplifyMesh, ClosedShapesStayClosedManifoldWithinTheDetailLevel) {
    for (const float level : {0.001f, 0.01f, 0.1f}) {
        TriangleMesh m = MakeTorus(20, 6, 90, 36);
        const double area = m.SurfaceArea();
        std::uint64_t progressCalls = 0;
        const SimplifyReport r = SimplifyMesh(m, NoBed(level), [&](const std::string&, float f) {
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
            ++progressCalls;
            return true;
        });
        SCOPED_TRACE(FormatSimplifyReport(r));
        EXPECT_FALSE(r.stopped);
        EXPECT_GT(r.collapses, 0u);
        EXPECT_LT(r.trianglesAfter, r.trianglesBefore);
        EXPECT_TRUE(IsClosedOrientedManifold(m));
        EXPECT_TRUE(IsValidMesh(m));
        EXPECT_EQ(r.trianglesAfter, m.TriangleCount());
        EXPECT_LE(r.largestCollapseCost, level);
        ASSERT_TRUE(r.measured);
        // The quadric bounds the squared distance to every plane the vertex
        // gathered; the surface between them can move little more than that.
        EXPECT_LE(r.maxMovedMillimetres, 2.0f * std::sqrt(level));
        EXPECT_LE(r.meanMovedMillimetres, r.maxMovedMillimetres);
        EXPECT_NEAR(m.SurfaceArea(), area, area * 0.02);
        ASSERT_EQ(r.sourceVertex.size(), m.vertices.size());
        ASSERT_EQ(r.sourceTriangle.size(), m.TriangleCount());
        EXPECT_TRUE(std::is_sorted(r.sourceTriangle.begin(), r.sourceTriangle.end()));
        EXPECT_GE(progressCalls, 1u);
    }
}

TEST(SimplifyMesh, BedVerticesAndHeldTrianglesStay) {
    TriangleMesh m = MakeGridBox({0, 0, 0}, {20, 20, 4}, 10);
    const TriangleMesh before = m;
    std::vector<std::uint8_t> held(m.TriangleCount(), 0);
    // Hold one triangle of the top face.
    std::size_t heldTriangle = 0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        if (m.FaceNormal(t).z > 0.9f) {
            heldTriangle = t;
            break;
        }
    }
    held[heldTriangle] = 1;
    MeshSimplifyOptions o;
    o.detailLevel = 0.01f;
    o.heldTriangles = &held;
    const SimplifyReport r = SimplifyMesh(m, o, {});
    SCOPED_TRACE(FormatSimplifyReport(r));
    EXPECT_EQ(r.verticesHeldOnBed, 121u);
    EXPECT_GT(r.collapses, 0u);
    EXPECT_TRUE(IsClosedOrientedManifold(m));
    std::uint64_t onBed = 0;
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        const Vec3f& was = before.vertices[r.sourceVertex[i]].position;
        if (was.z == 0.0f) {
            ++onBed;
            EXPECT_EQ(m.vertices[i].position, was);
        }
    }
    EXPECT_EQ(onBed, 121u);  // every bed vertex survives where it was
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        // No triangle lies flat on the bed unless it did before.
        bool flat = true;
        for (int k = 0; k < 3; ++k) flat = flat && m.vertices[m.indices[3 * t + k]].position.z == 0.0f;
        if (flat) {
            const std::size_t source = r.sourceTriangle[t];
            for (int k = 0; k < 3; ++k) EXPECT_EQ(before.vertices[before.indices[3 * source + k]].position.z, 0.0f);
        }
    }
    const auto it = std::find(r.sourceTriangle.begin(), r.sourceTriangle.end(), heldTriangle);
    ASSERT_NE(it, r.sourceTriangle.end());
    const std::size_t t = static_cast<std::size_t>(it - r.sourceTriangle.begin());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.vertices[m.indices[3 * t + k]].position,
                  before.vertices[before.indices[3 * heldTriangle + k]].position);
    }
}

TEST(SimplifyMesh, TargetCountAndEdgeLengthLimitTheCollapses) {
    // A 40 mm box of 8 x 8 squares a face: 768 triangles, edges of 5 mm and
    // diagonals of 7.07 mm, and every collapse on a face costs nothing.
    const TriangleMesh box = MakeGridBox({0, 0, 0}, {40, 40, 40}, 8);
    ASSERT_EQ(box.TriangleCount(), 768u);
    const auto run = [&](std::uint64_t target, float maxEdge) {
        TriangleMesh m = box;
        MeshSimplifyOptions o = NoBed(0.01f);
        o.measureMovement = false;
        o.targetTriangles = target;
        o.maxEdgeLength = maxEdge;
        const SimplifyReport r = SimplifyMesh(m, o, {});
        EXPECT_TRUE(IsClosedOrientedManifold(m));
        EXPECT_EQ(r.trianglesAfter, m.TriangleCount());
        return r;
    };

    // Each collapse takes two triangles: the run stops on reaching the target,
    // or the first count below it.
    const SimplifyReport free = run(0, 0.0f);
    EXPECT_LT(free.trianglesAfter, 400u);
    EXPECT_EQ(run(500, 0.0f).trianglesAfter, 500u);
    EXPECT_EQ(run(500, 0.0f).collapses, 134u);
    EXPECT_EQ(run(501, 0.0f).trianglesAfter, 500u);

    // Edges longer than the limit are never offered; one exactly as long is.
    const SimplifyReport shorter = run(0, 4.99f);
    EXPECT_EQ(shorter.collapses, 0u);
    EXPECT_EQ(shorter.trianglesAfter, 768u);
    const SimplifyReport exact = run(0, 5.0f);
    EXPECT_GT(exact.collapses, 0u);
    EXPECT_LT(exact.collapses, free.collapses);
}

TEST(SimplifyMesh, CollapsePointStaysNearTheEdge) {
    // A steep frustum: base 20 x 20 on the bed, top 4 x 4 at z = 40. Each side
    // is a fan of 100 slivers from its base edge to the two top corners, so at
    // a top corner the side planes, which meet at the apex of the pyramid
    // (z = 50, 10 mm above the top), far outweigh the top plane: the quadric
    // of a top edge has its optimum near that apex, more than twice the
    // edge's length away. Such a point is refused; the collapse goes to an end
    // or the midpoint, or to a point no farther from the midpoint than the
    // edge is long, so the top stays below 40 + 4 x sqrt 2 (the longest top
    // edge is the diagonal).
    const int n = 100;
    TriangleMesh m;
    const float sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) m.vertices.push_back({{2 * sx[i], 2 * sy[i], 40}, {}});
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < n; ++k) {
            const float f = static_cast<float>(k) / n;
            m.vertices.push_back(
                {{10 * (sx[i] + (sx[(i + 1) % 4] - sx[i]) * f), 10 * (sy[i] + (sy[(i + 1) % 4] - sy[i]) * f), 0}, {}});
        }
    }
    const auto base = [&](int i) { return static_cast<std::uint32_t>(4 + i % (4 * n)); };
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (int k = 0; k < n; ++k) {
            const std::uint32_t top = k < n / 2 ? i : (i + 1) % 4;
            m.indices.insert(m.indices.end(),
                             {base(static_cast<int>(i) * n + k), base(static_cast<int>(i) * n + k + 1), top});
        }
        m.indices.insert(m.indices.end(), {base(static_cast<int>(i) * n + n / 2), (i + 1) % 4, i});
    }
    m.indices.insert(m.indices.end(), {0, 1, 2, 0, 2, 3});
    for (int k = 1; k + 1 < 4 * n; ++k) m.indices.insert(m.indices.end(), {base(0), base(k + 1), base(k)});
    m.RecomputeBounds();
    ASSERT_GT(m.SignedVolume(), 0.0f);
    ASSERT_TRUE(IsClosedOrientedManifold(m));

    MeshSimplifyOptions o;
    o.detailLevel = 1000.0f;
    // The base fan's collinear slivers already touch each other (71,202
    // pairs); the two collapses once taken here added 399 crossing pairs more,
    // so none need be taken, and whatever is taken stays near its edge and
    // adds no crossing.
    const std::uint64_t before = ridgeforge::test::CountSelfIntersections(m).intersectingPairs;
    SimplifyMesh(m, o, {});
    EXPECT_TRUE(IsClosedOrientedManifold(m));
    EXPECT_LE(m.boundsMax.z, 40.0f + 4.0f * std::sqrt(2.0f));
    EXPECT_LE(ridgeforge::test::CountSelfIntersections(m).intersectingPairs, before);
}

TEST(SimplifyMesh, DetailLevelNamesAndReportText) {
    EXPECT_EQ(DetailLevelName(0.1f), "Medium");
    EXPECT_EQ(DetailLevelName(0.0999f), "Medium");
    EXPECT_EQ(DetailLevelName(0.001f), "Extra high");
    EXPECT_EQ(DetailLevelName(0.0101f), "");
    EXPECT_EQ(DetailLevelName(0.2f), "");

    SimplifyReport r;
    r.detailLevel = 0.1f;
    r.trianglesBefore = 800;
    r.trianglesAfter = 164;
    r.measured = true;
    r.maxMovedMillimetres = 0.082f;
    r.meanMovedMillimetres = 0.011f;
    r.seconds = 0.4;
    r.verticesHeldOnBed = 81;
    r.refusedTip = 37;
    r.refusedPinch = 5;
    EXPECT_EQ(FormatSimplifyReport(r),
              "Mesh simplify (Medium): 800 to 164 triangles (20.5% kept), surface moved at most 0.082 mm, "
              "0.011 mm on average, 0.4 s; 81 vertices held on the bed; refused 37 merges that would tip a "
              "triangle, 5 that would pinch the surface");
    r.detailLevel = 0.2f;
    r.measured = false;
    r.verticesHeldOnBed = r.refusedTip = r.refusedPinch = 0;
    EXPECT_EQ(FormatSimplifyReport(r), "Mesh simplify: 800 to 164 triangles (20.5% kept), 0.4 s");
}

TEST(SimplifyMesh, PeriodicCallsCanStopAndTheRunStaysClosed) {
    // Enough collapses for the periodic progress call and housekeeping. The
    // setting up also asks (at fraction 0) once a tenth of a second has
    // passed, which a slow or busy machine reaches, and the measurement
    // asks at fraction 1: the periodic calls are those in between.
    const TriangleMesh input = MakeTorus(30, 8, 160, 128);
    TriangleMesh m = input;
    std::vector<float> fractions;
    SimplifyReport r = SimplifyMesh(m, NoBed(0.05f), [&](const std::string&, float f) {
        fractions.push_back(f);
        return true;
    });
    ASSERT_GE(fractions.size(), 2u);
    EXPECT_EQ(fractions.front(), 0.0f);
    EXPECT_TRUE(std::any_of(fractions.begin(), fractions.end(), [](float f) { return f > 0.0f && f < 1.0f; }));
    EXPECT_TRUE(IsClosedOrientedManifold(m));
    EXPECT_GT(r.collapses, 16384u);

    TriangleMesh stopped = input;
    r = SimplifyMesh(stopped, NoBed(0.05f), [&](const std::string&, float f) { return !(f > 0.0f && f < 1.0f); });
    EXPECT_TRUE(r.stopped);
    EXPECT_GT(r.collapses, 0u);
    EXPECT_TRUE(SameBytes(stopped, input));
}

TEST(SimplifyMesh, AStopIsSeenWithinATenthOfASecondOfTrials) {
    // Far fewer trials than a housekeeping round: only the clock can bring
    // the second call. The first call outlasts the poll period, so the
    // second comes within the first few trials.
    // The setting up asks too (at fraction 0), so the stop is given at the
    // first ask from a trial, whose fraction is above 0.
    const TriangleMesh input = MakeTorus(30, 8, 40, 24);
    TriangleMesh m = input;
    int calls = 0;
    bool trialAsked = false;
    const SimplifyReport r = SimplifyMesh(m, NoBed(0.05f), [&](const std::string&, float fraction) {
        if (++calls == 1) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        trialAsked = fraction > 0.0f;
        return !trialAsked;
    });
    EXPECT_TRUE(trialAsked);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(SameBytes(m, input));

    // Left alone, the same part collapses well under a round's trials and
    // asks at the start and, with nothing slow, perhaps once more.
    TriangleMesh whole = input;
    int wholeCalls = 0;
    const SimplifyReport done = SimplifyMesh(whole, NoBed(0.05f), [&](const std::string&, float) {
        ++wholeCalls;
        return true;
    });
    EXPECT_FALSE(done.stopped);
    EXPECT_GT(done.collapses, 100u);
    EXPECT_LT(done.collapses + done.refusedPinch + done.refusedTip + done.refusedOther, 16384u);
    EXPECT_GE(wholeCalls, 1);
}

TEST(CollapseHeap, PopsCheapestFirstAndPurgeKeepsTheRest) {
    CollapseHeap heap;
    std::uint32_t seed = 12345;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        heap.Push({static_cast<float>(seed >> 8) / 65536.0f, i, i + 1});
    }
    heap.Purge([](const CollapseCandidate& c) { return c.a % 3 == 0; });
    EXPECT_EQ(heap.Size(), 2000u - 667u);
    float last = -1.0f;
    while (!heap.Empty()) {
        const float top = heap.Top().cost;
        const CollapseCandidate c = heap.Pop();
        EXPECT_EQ(c.cost, top);
        EXPECT_GE(c.cost, last);
        EXPECT_NE(c.a % 3, 0u);
        last = c.cost;
    }
}

namespace {

// FNV-1a over the bytes of the result and of its source maps.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    }
    template <typename T>
    void AddAll(const std::vector<T>& values) {
        Add(values.data(), values.size() * sizeof(T));
    }
};

std::uint64_t ResultHash(const TriangleMesh& m, const SimplifyReport& r) {
    Fnv f;
    f.AddAll(m.vertices);
    f.AddAll(m.indices);
    f.AddAll(r.sourceVertex);
    f.AddAll(r.sourceTriangle);
    f.Add(&r.largestCollapseCost, sizeof r.largestCollapseCost);
    return f.h;
}

}  // namespace

TEST(SimplifyMesh, ResultsAreTheSameAsBeforeTheQueueAndLoopWereTuned) {
    // Which of two equal-cost collapses goes first decides the result, and
    // these shapes are full of equal costs. The hashes were recorded before
    // the collapse loop was reworked for speed; any change to the order in
    // which edges are offered, popped or refused shows here.
    struct Case {
        const char* name;
        TriangleMesh mesh;
        MeshSimplifyOptions options;
        std::vector<std::uint8_t> held;
        std::uint64_t hash;
        std::uint64_t collapses;
    };
    std::vector<Case> cases(3);
    cases[0].name = "torus to a tenth";
    cases[0].mesh = MakeTorus(40, 12, 300, 150);
    cases[0].options.detailLevel = 1.0f;
    cases[0].options.targetTriangles = 9000;
    cases[0].options.measureMovement = false;
    cases[0].hash = 0x1755c4beac030040ull;
    cases[0].collapses = 40500;
    cases[1].name = "box of flat faces";
    cases[1].mesh = MakeGridBox({0, 0, 0}, {30, 20, 10}, 24);
    cases[1].options.measureMovement = false;
    cases[1].hash = 0x582031fb02dff45dull;
    cases[1].collapses = 2829;
    cases[2].name = "held triangles, tight angle, short edges, bed on x";
    cases[2].mesh = MakeTorus(25, 9, 120, 70);
    cases[2].held.assign(cases[2].mesh.TriangleCount(), 0);
    for (std::size_t t = 0; t < cases[2].held.size(); t += 7) cases[2].held[t] = 1;
    cases[2].options.detailLevel = 0.05f;
    cases[2].options.angleDegrees = 30.0f;
    cases[2].options.maxEdgeLength = 2.5f;
    cases[2].options.bedAxis = 0;
    cases[2].options.measureMovement = false;
    cases[2].hash = 0x53538f0dbaea7089ull;
    cases[2].collapses = 2602;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.held.empty()) c.options.heldTriangles = &c.held;
        const SimplifyReport r = SimplifyMesh(c.mesh, c.options, {});
        EXPECT_EQ(ResultHash(c.mesh, r), c.hash);
        EXPECT_EQ(r.collapses, c.collapses);
    }
}

TEST(SimplifyMesh, CornersWithThousandsOfTrianglesGiveTheResultsOfTestingEveryTriangle) {
    // The hub of a fan is read by every collapse along its rim; its normal
    // sum is kept, its triangles are skipped while they stand far from
    // folded, the pairs of its fan are found by their shared corner, and a
    // repeated edge's refusal is remembered. The hashes were recorded with
    // the simplifier that summed and compared everything each trial.
    struct Case {
        const char* name;
        TriangleMesh mesh;
        std::uint64_t hash;
        std::uint64_t collapses;
    };
    const Case cases[] = {
        {"cylinder closed by fans of 1,200", ridgeforge::test::MakeFanCappedRod(10.0f, 20.0f, 1200, {0, 0, 1}),
         0x152e5aa8ae96066aull, 1169},
        {"the same, leaning", ridgeforge::test::MakeFanCappedRod(10.0f, 20.0f, 1200, {1, 2, 3}), 0x9cd3013c7713cf7aull,
         2329},
        {"cone of 2,000 with three rings", ridgeforge::test::MakeCone(10.0f, 24.0f, 2000, 3), 0xd5323bab94622865ull,
         4000},
        {"400 copies of one triangle", ridgeforge::test::MakeCopiedTriangle(400, 20.0f), 0xccc182ebd9650339ull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleMesh mesh = c.mesh;
        MeshSimplifyOptions options;
        options.detailLevel = 0.1f;
        options.measureMovement = false;
        const SimplifyReport r = SimplifyMesh(mesh, options, {});
        EXPECT_EQ(ResultHash(mesh, r), c.hash);
        EXPECT_EQ(r.collapses, c.collapses);
    }
    // Each copy offers two edges, (0, 1) and (1, 2), and each offer is
    // refused as a pinch, counted as often as offered.
    TriangleMesh copies = ridgeforge::test::MakeCopiedTriangle(400, 20.0f);
    const SimplifyReport r = SimplifyMesh(copies, MeshSimplifyOptions{}, {});
    EXPECT_EQ(r.refusedPinch, 800u);
    EXPECT_EQ(r.refusedTip + r.refusedOther, 0u);
    EXPECT_EQ(copies.TriangleCount(), 400u);
}

TEST(SimplifyMesh, AFlapNearlyFoldedAtAHubHoldsEveryCollapseBesideIt) {
    // The flap's normal stands about 107 degrees from the top's, and the sum
    // at its corners is nearly all the top's 400 triangles: turned 107.7
    // degrees it faces away from that sum by more than the 0.29 a collapse
    // may leave and less than the 0.3 that counts as folded already, so
    // every collapse along the edge, whose fan reaches w, is refused as a
    // tip. Turned 107.0 degrees it stands clear and the edge collapses, but
    // for one collapse that the planes holding the open border cost too much. The
    // hub's triangles may be skipped only where they stand clear.
    struct Case {
        float beta;
        std::uint64_t hash;
        std::uint64_t collapses;
        std::uint64_t triangles;
    };
    for (const Case& c :
         {Case{107.7f, 0xf00e07690cf0d280ull, 0, 1201}, Case{107.0f, 0x1bb4ad6856ea35eaull, 398, 405}}) {
        SCOPED_TRACE(c.beta);
        TriangleMesh mesh = ridgeforge::test::MakeFlappedFan(400, c.beta);
        std::vector<std::uint8_t> held(mesh.TriangleCount(), 0);
        held.back() = 1;  // the flap, so that w stays where it is
        MeshSimplifyOptions options = NoBed(0.1f);
        options.measureMovement = false;
        options.heldTriangles = &held;
        const SimplifyReport r = SimplifyMesh(mesh, options, {});
        EXPECT_EQ(r.collapses, c.collapses);
        EXPECT_EQ(mesh.TriangleCount(), c.triangles);
        EXPECT_EQ(ResultHash(mesh, r), c.hash);
    }
}

TEST(SimplifyMesh, OpenBordersAreNotPinchedAndFannedCornersCostTheirShare) {
    // Segments per far edge: the cube has 12 x segments triangles, its
    // corners and the points along its edges (8 + 12 x (segments - 1)
    // vertices) all lie on an open border: one face of each cube edge has
    // points along it, the other a single long edge, so 12 x (segments + 1)
    // edges are open.
    const auto cube = [](std::uint32_t segments) { return ridgeforge::test::MakeCornerFannedCube(20.0f, segments); };
    const TriangleMesh small = cube(100);
    ASSERT_EQ(small.TriangleCount(), 1200u);
    ASSERT_EQ(small.vertices.size(), 8u + 12u * 99u);
    EXPECT_EQ(EdgeStatistics(small).openBoundaryEdges, 12u * 101u);

    // A collapse joining two border vertices across the surface pinches it,
    // and a sliver's rim vertex merged into the fan's corner takes both its
    // triangles with it; with every vertex on a border no collapse is sound.
    const MeshSimplifyOptions asTheCommand{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
    std::uint64_t work[2] = {0, 0};
    for (const std::uint32_t segments : {50u, 200u}) {
        SCOPED_TRACE(segments);
        TriangleMesh mesh = cube(segments);
        const auto before = ridgeforge::test::CountWithinBodies(mesh);
        const SimplifyReport r = SimplifyMesh(mesh, asTheCommand, {});
        EXPECT_EQ(r.collapses, 0u);
        EXPECT_EQ(r.trianglesAfter, 12u * segments);
        EXPECT_EQ(r.maxMovedMillimetres, 0.0f);
        const auto after = ridgeforge::test::CountWithinBodies(mesh);
        EXPECT_LE(after.intersectingPairs, before.intersectingPairs);
        EXPECT_LE(after.foldedEdges, before.foldedEdges);
        work[segments == 50u ? 0 : 1] = r.collapseWork;
    }
    // Four times the triangles: about four times the work, not sixteen.
    EXPECT_GT(work[0], 0u);
    EXPECT_LE(work[1], 5 * work[0]);
}

namespace {

// A closed slab `size` mm square and 2 mm thick whose top is two fans of
// `segments` slivers each, from two opposite corners to points along the
// other diagonal; plain walls and bottom. 2 x segments + 10 triangles. The
// stress parts' slab is the same shape, but the hashes below were recorded
// on this one's order of vertices and triangles.
TriangleMesh OpposedFanSlab(float size, std::uint32_t segments) {
    namespace stress = ridgeforge::test::stress;
    TriangleMesh m;
    const std::uint32_t low = stress::AddVertex(m, 0, 0, 2), high = stress::AddVertex(m, size, size, 2);
    std::vector<std::uint32_t> diagonal;
    for (std::uint32_t i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        diagonal.push_back(stress::AddVertex(m, size * (1.0f - t), size * t, 2));
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
        m.indices.insert(m.indices.end(), {low, diagonal[i], diagonal[i + 1]});
        m.indices.insert(m.indices.end(), {high, diagonal[i + 1], diagonal[i]});
    }
    const std::uint32_t outline[4] = {low, diagonal.front(), high, diagonal.back()};
    std::uint32_t bottom[4];
    for (int k = 0; k < 4; ++k) {
        const Vec3f p = m.vertices[outline[k]].position;
        bottom[k] = stress::AddVertex(m, p.x, p.y, 0);
    }
    for (int k = 0; k < 4; ++k) stress::AddQuad(m, bottom[k], bottom[(k + 1) % 4], outline[(k + 1) % 4], outline[k]);
    stress::AddQuad(m, bottom[0], bottom[3], bottom[2], bottom[1]);
    return stress::Finish(m);
}

// Whether every vertex lies on a corner of the box from lo to hi.
bool AllOnBoxCorners(const TriangleMesh& m, Vec3f lo, Vec3f hi) {
    return std::all_of(m.vertices.begin(), m.vertices.end(), [&](const Vertex& v) {
        for (int k = 0; k < 3; ++k) {
            if (std::abs(v.position[k] - lo[k]) > 1e-5f && std::abs(v.position[k] - hi[k]) > 1e-5f) return false;
        }
        return true;
    });
}

}  // namespace

TEST(SimplifyMesh, ATrialAtTheHubOfAFanCostsWhatItsShortEndHolds) {
    // Two shapes whose every trial once read a fan of thousands: a slab
    // whose top is two fans meeting on its diagonal (each point on the
    // diagonal offered to both hubs, each offer refused as a tip) and a
    // prism of needles closed by fans (each rim point offered to the hub
    // that would move onto it). Each size is four times the last; the
    // trials' reading then grows about fourfold, where it grew with the
    // square. The results are those of reading every hub in full: the
    // hashes were recorded with that simplifier.
    const MeshSimplifyOptions asTheCommand{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
    const MeshSimplifyOptions noBedSteep{0.1f, 0, -1, 40.0f, true, nullptr, 0.0f};
    struct Case {
        const char* name;
        std::uint32_t segments[2];
        std::uint64_t hashes[2];
    };
    std::uint64_t work[2] = {0, 0};

    // The flat top goes down to two triangles on the slab's corners; the
    // box's walls and bottom stay: 12 triangles, each collapse two fewer.
    for (const std::uint32_t segments : {500u, 2000u}) {
        SCOPED_TRACE(segments);
        TriangleMesh mesh = OpposedFanSlab(20.0f, segments);
        const SimplifyReport r = SimplifyMesh(mesh, asTheCommand, {});
        EXPECT_EQ(r.trianglesAfter, 12u);
        EXPECT_EQ(r.collapses, segments - 1);
        EXPECT_EQ(mesh.vertices.size(), 8u);
        EXPECT_TRUE(AllOnBoxCorners(mesh, {0, 0, 0}, {20, 20, 2}));
        EXPECT_EQ(ResultHash(mesh, r), segments == 500u ? 0x90cf621e0a267834ull : 0xc66ea4f1f5b8422eull);
        work[segments == 500u ? 0 : 1] = r.collapseWork;
    }
    EXPECT_GT(work[0], 0u);
    EXPECT_LE(work[1], 4 * work[0]) << "slab " << work[0] << " " << work[1];

    // On the bed, the bottom's 4 x segments + 1 points are held, with its
    // fan; the top goes down to its four corners, two triangles, and each
    // long face keeps one needle on each bottom edge and one on its top edge.
    for (const std::uint32_t segments : {100u, 400u}) {
        SCOPED_TRACE(segments);
        const TriangleMesh part = ridgeforge::test::MakeNeedlePrism(40.0f, 4.0f, segments);
        ASSERT_EQ(part.TriangleCount(), 16u * segments);
        TriangleMesh mesh = part;
        const SimplifyReport r = SimplifyMesh(mesh, asTheCommand, {});
        EXPECT_EQ(r.trianglesAfter, 8u * segments + 6u);
        std::size_t bottom = 0, top = 0;
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
            const Vec3f p = mesh.vertices[v].position;
            if (p.z == 0.0f) {
                ++bottom;
                EXPECT_EQ(p, part.vertices[r.sourceVertex[v]].position);
            } else {
                ++top;
                EXPECT_NEAR(std::abs(p.x), 2.0f, 1e-5f);
                EXPECT_NEAR(std::abs(p.y), 2.0f, 1e-5f);
                EXPECT_NEAR(p.z, 40.0f, 1e-5f);
            }
        }
        EXPECT_EQ(bottom, 4u * segments + 1u);
        EXPECT_EQ(top, 4u);
        EXPECT_EQ(ResultHash(mesh, r), segments == 100u ? 0xacb609642f7f7d98ull : 0x96a52f70553e9961ull);
        work[segments == 100u ? 0 : 1] = r.collapseWork;

        // Off the bed and with a steeper limit both ends go: a box of 12.
        mesh = part;
        const SimplifyReport free = SimplifyMesh(mesh, noBedSteep, {});
        EXPECT_EQ(free.trianglesAfter, 12u);
        EXPECT_TRUE(AllOnBoxCorners(mesh, {-2, -2, 0}, {2, 2, 40}));
        EXPECT_EQ(ResultHash(mesh, free), segments == 100u ? 0x2bb28b3ffd227885ull : 0x0a61cc8e91ab9543ull);
    }
    EXPECT_LE(work[1], 6 * work[0]) << "prism " << work[0] << " " << work[1];

    // Held triangles at both hubs' rims, the bed on x and a wide limit: a
    // held keep leaves the short end's held refusals to the full test.
    const auto heldEvery7 = [](const TriangleMesh& mesh) {
        std::vector<std::uint8_t> held(mesh.TriangleCount(), 0);
        for (std::size_t t = 0; t < held.size(); t += 7) held[t] = 1;
        return held;
    };
    struct HeldCase {
        const char* name;
        TriangleMesh mesh;
        std::uint64_t hash;
    };
    for (const HeldCase& c :
         {HeldCase{"slab", OpposedFanSlab(20.0f, 500), 0x47710160abda775dull},
          HeldCase{"prism", ridgeforge::test::MakeNeedlePrism(40.0f, 4.0f, 100), 0x52774f6478485fe6ull}}) {
        SCOPED_TRACE(c.name);
        TriangleMesh mesh = c.mesh;
        const std::vector<std::uint8_t> held = heldEvery7(mesh);
        const SimplifyReport r = SimplifyMesh(mesh, MeshSimplifyOptions{0.1f, 0, 0, 120.0f, true, &held, 0.0f}, {});
        EXPECT_GT(r.refusedOther, 0u);
        EXPECT_EQ(ResultHash(mesh, r), c.hash);
    }
}

TEST(SimplifyMesh, AHubWhoseRimHasCollapsedIsReadForItsLiveTriangles) {
    // The standing needle prism of 100,000 triangles: its top fan's rim
    // collapses into its corners, so that the hub's row of 25,000 entries
    // comes to name ever fewer live triangles, while the hub's fold margins
    // are worked out again and again as the needles beside it move the sums.
    // Reading the dead entries at each of those, and each rim point's sum
    // once for each of its two fan triangles, cost 7.7 times the work of a
    // sphere of the same count; dropping the dead entries at the first read
    // and summing each point once, 6.4 times. The result is the one recorded
    // since a hub of thousands keeps its place: four triangles more than
    // where the hub could move.
    const MeshSimplifyOptions asTheCommand{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
    TriangleMesh sphere = ridgeforge::test::MakeRingSphereOf(100000u, 10.0f);
    const std::uint64_t sphereWork = SimplifyMesh(sphere, asTheCommand, {}).collapseWork;
    ASSERT_GT(sphereWork, 0u);
    TriangleMesh prism = ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, 8333, {0, 0, 1});
    const SimplifyReport r = SimplifyMesh(prism, asTheCommand, {});
    EXPECT_EQ(r.trianglesAfter, 50022u);
    EXPECT_EQ(r.collapses, 24987u);
    EXPECT_EQ(ResultHash(prism, r), 0xc116dd78167deae2ull);
    EXPECT_LE(r.collapseWork, 7 * sphereWork) << r.collapseWork << " against " << sphereWork;
}

TEST(SimplifyMesh, ATrialThatWouldMoveAHubOntoAStraightSideCostsWhatItsShortEndHolds) {
    // A triangular prism 100 mm long whose long faces are strips of needles
    // and whose ends are fans from their centres, standing on an end and
    // lying on a side. Each point along a fan's side is tried with the hub
    // moving onto it, and the fan flattens along the whole side, first far
    // from the trial: the work grows about as the part does (at most 6 times
    // per 4 times the triangles, where reading the fan at each trial gave
    // 6.3 standing and 8.3 lying), and the results are those of reading it,
    // recorded before, but for the standing 4,000, whose fans of more than
    // 4,096 triangles keep their hubs in place: two triangles more. A collapse beside a fan or a strip costs what its
    // short end holds, so the work stays within 14 times that on a sphere
    // of the same count, whose collapses have a dozen triangles each (where
    // lowering every fold margin of a fan whenever a strip's long triangles
    // moved its rim, and reading two corners that had gathered needles in
    // full, cost 19 to 26 times).
    const MeshSimplifyOptions asTheCommand{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
    std::uint64_t sphereWork[2] = {0, 0};
    for (int size = 0; size < 2; ++size) {
        TriangleMesh sphere = ridgeforge::test::MakeRingSphereOf(size == 0 ? 12000u : 48000u, 10.0f);
        sphereWork[size] = SimplifyMesh(sphere, asTheCommand, {}).collapseWork;
        ASSERT_GT(sphereWork[size], 0u);
    }
    struct Case {
        const char* name;
        Vec3f axis;
        std::uint64_t after[2];
        std::uint64_t hashes[2];
    };
    for (const Case& c : {Case{"standing", {0, 0, 1}, {6010, 24018}, {0x9e90c9f7bb9f078dull, 0x6b03ca2f21c160eaull}},
                          Case{"lying", {1, 0, 0}, {8, 8}, {0xd09794732fdb65d4ull, 0xe4ef982be2e6db4bull}}}) {
        std::uint64_t work[2] = {0, 0};
        for (int size = 0; size < 2; ++size) {
            const std::uint32_t segments = size == 0 ? 1000u : 4000u;
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(segments));
            TriangleMesh mesh = ridgeforge::test::MakeNeedleTrianglePrism(100.0f, 10.0f, segments, c.axis);
            ASSERT_EQ(mesh.TriangleCount(), 12u * segments);
            const SimplifyReport r = SimplifyMesh(mesh, asTheCommand, {});
            EXPECT_EQ(r.trianglesAfter, c.after[size]);
            EXPECT_EQ(ResultHash(mesh, r), c.hashes[size]);
            work[size] = r.collapseWork;
            EXPECT_LE(work[size], 14 * sphereWork[size]) << work[size] << " against " << sphereWork[size];
        }
        EXPECT_GT(work[0], 0u);
        EXPECT_LE(work[1], 6 * work[0]) << c.name << " " << work[0] << " " << work[1];
    }
}

TEST(SimplifyMesh, TheHubsOfATwistedPrismsEndFansAreNotReadAgainForEachRimTrial) {
    // A prism of needles whose ends are fans from their centres: a quarter
    // of the triangles around each hub. Each collapse along a rim offers the
    // rim point to the hub that would move onto it, and each such trial read
    // the whole fan to find it tipping far along the rim: the work grew 5.0
    // times from 16,000 to 64,000 triangles and 6.3 times from 64,000 to
    // 256,000, more at each step. A hub of thousands now keeps its place, and
    // four times the triangles take about four times the work (4.2 and 4.6).
    const MeshSimplifyOptions asTheCommand{0.01f, 0, 2, 78.0f, true, nullptr, 0.0f};
    std::uint64_t work[2] = {0, 0};
    for (const std::uint64_t triangles : {16000u, 64000u}) {
        SCOPED_TRACE(triangles);
        TriangleMesh mesh = ridgeforge::test::MakeTwistedPrism(triangles);
        const SimplifyReport r = SimplifyMesh(mesh, asTheCommand, {});
        EXPECT_LT(r.trianglesAfter, triangles);
        EXPECT_TRUE(IsClosedOrientedManifold(mesh));
        work[triangles == 16000u ? 0 : 1] = r.collapseWork;
    }
    EXPECT_GT(work[0], 0u);
    EXPECT_LE(work[1], 46 * work[0] / 10) << work[0] << " " << work[1];
}
