#include "relief/validation/internal/LayerCuts.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/StressParts.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge::mesh;

namespace {

// A box tower 0 to 8 mm up, a fan of `around` slivers about a tip on the bed
// opening to 5 mm at 2 mm up, the first two triangles of the tower twice
// more, a sliver whose lowest corner lies one float step above layer 4's
// cut (its bucket holds it, its cut misses it), and a triangle after it.
TriangleMesh Part(std::uint32_t around) {
    TriangleMesh m = ridgeforge::test::MakeBox({0, 0, 0}, {4, 3, 8});
    const auto tip = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({{12, 4, 0}, {}});
    m.vertices.push_back({{12, 4, 2}, {}});
    for (std::uint32_t j = 0; j < around; ++j) {
        const float a = 6.2831853f * static_cast<float>(j) / static_cast<float>(around);
        m.vertices.push_back({{12 + 5 * std::cos(a), 4 + 5 * std::sin(a), 2}, {}});
    }
    for (std::uint32_t j = 0; j < around; ++j) {
        const std::uint32_t r0 = tip + 2 + j, r1 = tip + 2 + (j + 1) % around;
        m.indices.insert(m.indices.end(), {tip, r1, r0, tip + 1, r0, r1});
    }
    for (int copy = 0; copy < 2; ++copy) {
        for (std::size_t k = 0; k < 6; ++k) m.indices.push_back(m.indices[k]);
    }
    const float above4 = std::nextafter((4.0f + 0.5137f) * 0.2f, 1.0f);
    const auto sliver = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{{6, 1, above4}, {}}, {{7, 1, 3}, {}}, {{6, 2, 3}, {}}});
    m.indices.insert(m.indices.end(), {sliver, sliver + 1, sliver + 2});
    // After it in the same layers, so that the miss is not the layer's last.
    m.vertices.insert(m.vertices.end(), {{{8, 1, 0.5f}, {}}, {{9, 1, 3.5f}, {}}, {{8, 2, 3.5f}, {}}});
    m.indices.insert(m.indices.end(), {sliver + 3, sliver + 4, sliver + 5});
    m.RecomputeBounds();
    return m;
}

// The same triangles on every layer, in the same order, and the same
// counts before each layer (which size the kept segments and contour lines).
void ExpectSameLists(const LayerBuckets& got, const LayerBuckets& expected, std::uint64_t layers) {
    ASSERT_EQ(got.offsets, expected.offsets);
    for (std::uint64_t layer = 0; layer < layers; ++layer) {
        const std::span<const std::uint32_t> a = got.Layer(layer), b = expected.Layer(layer);
        ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "layer " << layer;
    }
}

// Cuts every layer of `m` in batches under `budget` bytes, with segments kept
// and without, and checks what each batch of more than one layer holds once
// cut; at least one layer holds `leastRuns` crossing runs, and some batch
// holds several layers.
void ExpectBatchesWithinBudget(const TriangleMesh& m, std::uint64_t budget, std::uint64_t leastRuns) {
    const LayerAxes axes = AxesAcross(2);
    const float lowest = m.boundsMin.z, layerHeight = 0.2f;
    const auto layers = static_cast<std::uint64_t>(std::ceil((m.boundsMax.z - lowest) / layerHeight));
    std::vector<Point2> normals(m.TriangleCount());
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        Vec3f c[3];
        CornersAcross(m, axes, t, c);
        const Vec3f n = Normalize(Cross(c[1] - c[0], c[2] - c[0]));
        normals[t] = {n.x, n.y};
    }
    LayerGrid frame;
    frame.cell = 0.1f;
    frame.originU = m.boundsMin.x - frame.cell;
    frame.originV = m.boundsMin.y - frame.cell;
    frame.columns = static_cast<std::int32_t>(std::ceil((m.boundsMax.x - m.boundsMin.x) / frame.cell)) + 2;
    frame.rows = static_cast<std::int32_t>(std::ceil((m.boundsMax.y - m.boundsMin.y) / frame.cell)) + 2;
    const TriangleCopies copies = FindTriangleCopies(m);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept segments" : "crossings only");
        const LayerBuckets buckets =
            keep ? BucketTrianglesByLayerInParallel(m, axes, lowest, layerHeight, layers, nullptr)
                 : BucketRowCrossingCuts(m, axes, copies, frame, lowest, layerHeight, layers);
        LayerCutSettings settings;
        settings.axes = axes;
        settings.lowestH = lowest;
        settings.layerHeight = layerHeight;
        settings.keepSegments = keep;
        settings.contourStride = 4;
        settings.batchBytes = budget;
        settings.parallelCuts = 0;  // every batch is cut ahead on the workers
        std::vector<Vec3f, ZeroPageAllocator<Vec3f>> contour;
        LayerCuts cuts(m, buckets, copies, normals, frame, settings, contour);
        std::uint64_t batches = 0, longestBatch = 0, mostRuns = 0;
        for (std::uint64_t first = 0; first < layers;) {
            const std::uint64_t end = cuts.NextBatch(first, layers, nullptr);
            ASSERT_GT(end, first);
            std::uint64_t bytes = 0;
            for (std::uint64_t layer = first; layer < end; ++layer) {
                PreparedLayer& cut = cuts.Layer(layer, nullptr);
                bytes += sizeof(PreparedLayer) + cut.copyCuts.size() * sizeof(PreparedLayer::CopyCut) +
                         cut.runCount * sizeof(CrossingRun) + cut.spans.size() * sizeof(FilledSpan) +
                         cut.segments.size() * sizeof(KeptSegment);
                mostRuns = std::max<std::uint64_t>(mostRuns, cut.runCount);
                std::vector<std::uint8_t> raster;
                RasterWindow window;
                cut.FillRaster(raster, window);  // empties the runs, as the check's fill does
            }
            if (end - first > 1) {
                EXPECT_LE(bytes, budget) << "layers " << first << " to " << end;
            }
            ++batches;
            longestBatch = std::max(longestBatch, end - first);
            first = end;
        }
        cuts.FinishContourLines();
        EXPECT_GE(mostRuns, leastRuns);
        EXPECT_GT(batches, 4u);
        EXPECT_GT(longestBatch, 1u);
    }
}

}  // namespace

// Every layer of a small part cut in batches of a few layers, some light
// (cut as asked) and some heavy (cut on the workers), against each layer cut
// plainly: every triangle of its bucket sliced on its own, in order, each
// copy filling the raster and keeping its segment like any triangle. The
// fan of 6,000 has layers long enough to keep their segments in the batch's
// block, the fan of 600 in each slot's own list.
TEST(LayerCuts, BatchesMatchEachLayerCutPlainly) {
    for (const std::uint32_t around : {600u, 6000u}) {
        SCOPED_TRACE(around);
        const TriangleMesh m = Part(around);
        const LayerAxes axes = AxesAcross(2);
        const float layerHeight = 0.2f;
        const std::uint64_t layers = 40;
        const LayerBuckets buckets = BucketTrianglesByLayer(m, axes, 0.0f, layerHeight, layers);
        const LayerBuckets parallel = BucketTrianglesByLayerInParallel(m, axes, 0.0f, layerHeight, layers, nullptr);
        ExpectSameLists(parallel, buckets, layers);
        EXPECT_FALSE(parallel.starts.empty());  // a handful of groups of layers, each sharing one list

        std::vector<Point2> normals(m.TriangleCount());
        for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
            Vec3f c[3];
            CornersAcross(m, axes, t, c);
            const Vec3f n = Normalize(Cross(c[1] - c[0], c[2] - c[0]));
            normals[t] = {n.x, n.y};
        }
        LayerGrid frame;
        frame.cell = 0.25f;
        frame.originU = -0.5f;
        frame.originV = -1.5f;
        frame.columns = 76;
        frame.rows = 46;
        const TriangleCopies copies = FindTriangleCopies(m);
        ASSERT_EQ(copies.CopiesOf(0), 3u);

        for (std::uint64_t stride : {1u, 3u}) {
            LayerCutSettings settings;
            settings.axes = axes;
            settings.layerHeight = layerHeight;
            settings.keepSegments = true;
            settings.contourStride = stride;
            // A few layers of the fan, more above it.
            settings.batchBytes = around == 600 ? 40000 : 400000;
            settings.parallelCuts = 1500;  // the fan's layers go to the workers
            std::vector<Vec3f, ZeroPageAllocator<Vec3f>> contour;
            LayerCuts cuts(m, buckets, copies, normals, frame, settings, contour);
            std::vector<Vec3f> expectedContour;
            std::uint64_t end = 0;
            for (std::uint64_t layer = 0; layer < layers; ++layer) {
                if (layer >= end) end = cuts.NextBatch(layer, layers, nullptr);
                PreparedLayer& cut = cuts.Layer(layer, nullptr);
                const float h = (static_cast<float>(layer) + 0.5137f) * layerHeight;
                LayerGrid plain = frame;
                std::vector<KeptSegment> segments;
                std::vector<std::pair<std::int32_t, std::int32_t>> cells;
                for (std::uint64_t i = buckets.offsets[layer]; i < buckets.offsets[layer + 1]; ++i) {
                    const std::uint32_t t = buckets.triangles[i];
                    Vec3f c[3];
                    CornersAcross(m, axes, t, c);
                    Point2 p0, p1;
                    if (!SliceTriangle(c, h, normals[t], p0, p1)) continue;
                    AddScanlineCrossings(plain, p0, p1);
                    const auto cell = [&](float at, float origin, std::int32_t count) {
                        const float index = std::floor((at - origin) / frame.cell);
                        return static_cast<std::int32_t>(std::clamp(index, 0.0f, static_cast<float>(count - 1)));
                    };
                    segments.push_back({t, 0.5f * (p0.u + p1.u), 0.5f * (p0.v + p1.v)});
                    cells.emplace_back(cell(segments.back().u, frame.originU, frame.columns),
                                       cell(segments.back().v, frame.originV, frame.rows));
                    if (layer % stride == 0)
                        expectedContour.insert(expectedContour.end(), {{p0.u, p0.v, h}, {p1.u, p1.v, h}});
                }
                // A contour layer reads them off its contour points.
                EXPECT_EQ(cut.cutPoints != nullptr, layer % stride == 0) << layer;
                ASSERT_EQ(cut.SegmentCount(), segments.size()) << layer;
                for (std::size_t k = 0; k < segments.size(); ++k) {
                    const KeptSegment s = cut.Segment(k, axes);
                    EXPECT_EQ(s.triangle, segments[k].triangle) << layer << " " << k;
                    EXPECT_EQ(s.u, segments[k].u) << layer << " " << k;
                    EXPECT_EQ(s.v, segments[k].v) << layer << " " << k;
                    EXPECT_EQ(ClampedColumn(frame, s.u), cells[k].first) << layer << " " << k;
                    EXPECT_EQ(ClampedRow(frame, s.v), cells[k].second) << layer << " " << k;
                }
                std::vector<std::uint8_t> raster, plainRaster;
                RasterWindow window;
                cut.FillRaster(raster, window);
                FillLayerRaster(plain, plainRaster);
                EXPECT_EQ(raster, plainRaster) << layer;
            }
            cuts.FinishContourLines();
            EXPECT_TRUE(std::equal(contour.begin(), contour.end(), expectedContour.begin(), expectedContour.end()))
                << stride;
        }
    }
}

// Parts whose runs of triangles are filled layer by layer (a cylinder's
// sides spanning every layer) and triangle by triangle (its fanned caps, a
// sphere's rings), in several runs, with fewer and more layers than the fill
// has tasks: the same buckets as bucketing triangle by triangle on one thread.
TEST(LayerCuts, ParallelBucketsMatchThePlainOnes) {
    const LayerAxes axes = AxesAcross(2);
    const TriangleMesh parts[] = {
        ridgeforge::test::MakeFanCappedRod(5.0f, 20.0f, 6000, {0, 0, 1}),  // 24,000 triangles: two runs
        ridgeforge::test::MakeFanCappedRod(5.0f, 20.0f, 6000, {1, 0, 1}),  // leaning: the sides span part of it
        ridgeforge::test::MakeRingSphereOf(40000, 10.0f),
        ridgeforge::test::MakeFanCappedRod(5.0f, 20.0f, 200, {0, 0, 1}),  // one run
    };
    for (const TriangleMesh& m : parts) {
        const float low = m.boundsMin.z;
        for (const std::uint64_t layers :
             {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{100}, std::uint64_t{250}}) {
            const float layerHeight = (m.boundsMax.z - low) / static_cast<float>(layers);
            const LayerBuckets plain = BucketTrianglesByLayer(m, axes, low, layerHeight, layers);
            const LayerBuckets parallel = BucketTrianglesByLayerInParallel(m, axes, low, layerHeight, layers, nullptr);
            ASSERT_FALSE(plain.triangles.empty()) << layers;
            SCOPED_TRACE(std::to_string(m.TriangleCount()) + " triangles, " + std::to_string(layers) + " layers");
            ExpectSameLists(parallel, plain, layers);
        }
    }
    // Layers that no side starts or ends in share one list: the upright
    // cylinder's sides span every layer; a rod stood on a wider one changes
    // once, at the step, where the lower sides end and the upper start; a
    // short rod beside a tall one changes where the short one's sides end
    // and nothing starts. A sphere's rings start and end in every layer.
    TriangleMesh stepped = ridgeforge::test::MakeFanCappedRod(5.0f, 10.0f, 300, {0, 0, 1});
    TriangleMesh beside = ridgeforge::test::MakeFanCappedRod(5.0f, 20.0f, 300, {0, 0, 1});
    TriangleMesh upper = ridgeforge::test::MakeFanCappedRod(2.0f, 10.0f, 200, {0, 0, 1});
    const float rodLow = upper.boundsMin.z;
    for (Vertex& v : upper.vertices) v.position.z += 10.0f - rodLow;
    ridgeforge::test::AppendMesh(stepped, upper);
    for (Vertex& v : upper.vertices) v.position += Vec3f{20.0f, 0.0f, -10.0f};
    ridgeforge::test::AppendMesh(beside, upper);
    stepped.RecomputeBounds();
    beside.RecomputeBounds();
    const std::pair<const TriangleMesh*, std::size_t> shared[] = {
        {&parts[0], 12000}, {&stepped, 600 + 400}, {&beside, (600 + 400) + 600}};
    for (const auto& [m, entries] : shared) {
        const LayerBuckets plain = BucketTrianglesByLayer(*m, axes, m->boundsMin.z, 0.2f, 100);
        const LayerBuckets parallel = BucketTrianglesByLayerInParallel(*m, axes, m->boundsMin.z, 0.2f, 100, nullptr);
        ExpectSameLists(parallel, plain, 100);
        EXPECT_EQ(parallel.triangles.size(), entries) << m->TriangleCount();
    }
    const float sphereLow = parts[2].boundsMin.z;
    const LayerBuckets rings = BucketTrianglesByLayerInParallel(parts[2], axes, sphereLow, 0.2f, 100, nullptr);
    EXPECT_TRUE(rings.starts.empty());
    ExpectSameLists(rings, BucketTrianglesByLayer(parts[2], axes, sphereLow, 0.2f, 100), 100);
}

// Parts with flat caps (a box of grid faces whose top and bottom lie on the
// first and last layers, a rod stood on end) and long runs (tens of
// thousands of triangles spanning thousands of layers, so that a run is
// shared out in stretches of layers): every layer's bucket of the parallel
// fill, the first and the last among them, equals the plain fill's.
TEST(LayerCuts, ParallelBucketsOfTallPartsWithFlatCapsMatchThePlainOnes) {
    const LayerAxes axes = AxesAcross(2);
    const TriangleMesh parts[] = {
        ridgeforge::test::MakeGridBox({0, 0, 0}, {3, 4, 600}, 60),              // 21,600 triangles
        ridgeforge::test::MakeFanCappedRod(4.0f, 500.0f, 10000, {0, 0, 1}),     // 40,000 triangles
        ridgeforge::test::MakeFanCappedRod(4.0f, 500.0f, 10000, {0.2f, 0, 1}),  // leaning: spans of all lengths
    };
    for (const TriangleMesh& m : parts) {
        const float low = m.boundsMin.z;
        for (const float layerHeight : {0.2f, 0.25f, 3.0f}) {
            const auto layers = static_cast<std::uint64_t>(std::floor((m.boundsMax.z - low) / layerHeight));
            const LayerBuckets plain = BucketTrianglesByLayer(m, axes, low, layerHeight, layers);
            const LayerBuckets parallel = BucketTrianglesByLayerInParallel(m, axes, low, layerHeight, layers, nullptr);
            SCOPED_TRACE(std::to_string(m.TriangleCount()) + " triangles, " + std::to_string(layers) + " layers");
            ASSERT_FALSE(plain.Layer(layers - 1).empty());
            ExpectSameLists(parallel, plain, layers);
        }
    }
}

// 20,000 slivers each 500 mm tall, their feet spread over 1,000 mm, so that
// every layer starts and ends some and no layers share a list: each spans
// 2,500 of the 7,500 layers of 0.2 mm. The fill looks at the stop at least
// once for every four layers' worth of entries (polls times four average
// layers cover them all), so a stop is seen within a few layers whatever
// the spans; and a stop answered at the first ask ends the fill there,
// asking no more.
TEST(LayerCuts, TheFillOfTallTrianglesLooksAtTheStopEveryFewLayers) {
    const LayerAxes axes = AxesAcross(2);
    TriangleMesh slivers;
    constexpr std::uint32_t kSlivers = 20000;
    for (std::uint32_t i = 0; i < kSlivers; ++i) {
        const float foot = 1000.0f * static_cast<float>(i) / kSlivers, x = 0.001f * static_cast<float>(i);
        const auto first = static_cast<std::uint32_t>(slivers.vertices.size());
        slivers.vertices.insert(slivers.vertices.end(),
                                {{{x, 0, foot}, {}}, {{x + 0.1f, 0, foot}, {}}, {{x, 0.1f, foot + 500.0f}, {}}});
        slivers.indices.insert(slivers.indices.end(), {first, first + 1, first + 2});
    }
    slivers.RecomputeBounds();
    const float low = slivers.boundsMin.z;
    const auto layers = static_cast<std::uint64_t>(std::floor((slivers.boundsMax.z - low) / 0.2f));
    const LayerBuckets plain = BucketTrianglesByLayer(slivers, axes, low, 0.2f, layers);
    const std::uint64_t entries = plain.triangles.size();
    ASSERT_GT(entries, std::uint64_t{2000} * kSlivers);

    int asks = 0;
    bool answer = true;
    const ProgressCallback callback = [&](const std::string&, float) {
        ++asks;
        return answer;
    };
    CancelContext looking;
    looking.callback = &callback;
    const LayerBuckets parallel = BucketTrianglesByLayerInParallel(slivers, axes, low, 0.2f, layers, &looking);
    EXPECT_TRUE(parallel.starts.empty());
    ExpectSameLists(parallel, plain, layers);
    const std::uint64_t polls = looking.counter.load();
    const std::uint64_t perLayer = entries / layers;
    EXPECT_GE(polls * 4 * perLayer, entries) << polls << " polls for " << entries << " entries";

    answer = false;
    asks = 0;
    CancelContext stopping;
    stopping.callback = &callback;
    EXPECT_THROW(BucketTrianglesByLayerInParallel(slivers, axes, low, 0.2f, layers, &stopping), Stopped);
    EXPECT_EQ(asks, 1);
}

// 200 nested boxes 0.02 mm apart stand through every layer of their middle,
// as they are and turned by 30 degrees about the build axis. As they are,
// each layer's cuts make two runs or more a box (each wall across the rows
// one, the walls along them none), hundreds in all, whether the walls come
// from the layer's own list or, without kept segments, from the tree of
// walls standing through many layers; turned, each wall's cut crosses a row
// line in a new column on most of the rows it crosses, a run each: tens of
// thousands a layer from a few cuts. Cut in batches under a budget of a few
// such layers, every batch of more than one layer holds at most the budget
// in slots, crossing runs and kept segments, as counted from what its
// layers hold once cut; the budget still lets several layers share a batch.
TEST(LayerCuts, EachBatchHoldsItsCrossingRunsWithinTheBudget) {
    constexpr std::uint32_t kShells = 200;
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "along the axes");
        TriangleMesh m = ridgeforge::test::MakeNestedShells(kShells, 0.02f);
        if (turned) {
            for (Vertex& vertex : m.vertices) {
                const Vec3f p = vertex.position;
                vertex.position = {0.8660254f * p.x - 0.5f * p.y, 0.5f * p.x + 0.8660254f * p.y, p.z};
            }
            m.RecomputeBounds();
            ExpectBatchesWithinBudget(m, std::uint64_t{4} << 20, 50 * kShells);
        } else {
            ExpectBatchesWithinBudget(m, std::uint64_t{160} << 10, 2 * kShells);
        }
    }
}

namespace {

struct CallerFill {
    std::uint64_t entries = 0;        // stretches of layers filled on the workers, runs of the others
    std::uint64_t filledLayers = 0;   // layers filled on the workers
    std::uint64_t layers = 0;
};

// Cuts `m` up the Z axis in batches as the print check does (its frame, 0.2
// mm layers, 0.105 mm cells, segments kept) and counts what the calling
// thread goes through to set each layer's cells. With `compare` each layer's
// cells are also those of its plain cut: every triangle of its bucket
// sliced on its own and filled from its crossings.
CallerFill FillAsTheCheckDoes(const TriangleMesh& m, bool compare) {
    const LayerAxes axes = AxesAcross(2);
    const float lowest = m.boundsMin.z, layerHeight = 0.2f;
    CallerFill result;
    result.layers = static_cast<std::uint64_t>(std::ceil((m.boundsMax.z - lowest) / layerHeight));
    std::vector<Point2> normals(m.TriangleCount());
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        Vec3f c[3];
        CornersAcross(m, axes, t, c);
        const Vec3f n = Normalize(Cross(c[1] - c[0], c[2] - c[0]));
        normals[t] = {n.x, n.y};
    }
    LayerGrid frame;
    frame.cell = 0.105f;
    frame.originU = m.boundsMin.x - frame.cell;
    frame.originV = m.boundsMin.y - frame.cell;
    frame.columns = static_cast<std::int32_t>(std::ceil((m.boundsMax.x - m.boundsMin.x) / frame.cell)) + 2;
    frame.rows = static_cast<std::int32_t>(std::ceil((m.boundsMax.y - m.boundsMin.y) / frame.cell)) + 2;
    const TriangleCopies copies = FindTriangleCopies(m);
    const LayerBuckets buckets = BucketTrianglesByLayerInParallel(m, axes, lowest, layerHeight, result.layers, nullptr);
    LayerCutSettings settings;
    settings.axes = axes;
    settings.lowestH = lowest;
    settings.layerHeight = layerHeight;
    settings.keepSegments = true;
    settings.contourStride = std::max<std::uint64_t>(1, result.layers / 150);
    std::vector<Vec3f, ZeroPageAllocator<Vec3f>> contour;
    LayerCuts cuts(m, buckets, copies, normals, frame, settings, contour);
    std::vector<std::uint8_t> raster, plainRaster;
    RasterWindow window, plainWindow;
    std::uint64_t end = 0;
    for (std::uint64_t layer = 0; layer < result.layers; ++layer) {
        if (layer >= end) end = cuts.NextBatch(layer, result.layers, nullptr);
        PreparedLayer& cut = cuts.Layer(layer, nullptr);
        result.entries += cut.filled ? cut.spans.size() : cut.runCount;
        result.filledLayers += cut.filled ? 1 : 0;
        cut.FillRaster(raster, window);
        if (!compare) continue;
        const float h = LayerCutHeight(lowest, layerHeight, layer);
        LayerGrid plain = frame;
        for (const std::uint32_t t : buckets.Layer(layer)) {
            Vec3f c[3];
            CornersAcross(m, axes, t, c);
            Point2 p0, p1;
            if (SliceTriangle(c, h, normals[t], p0, p1)) AddScanlineCrossings(plain, p0, p1);
        }
        FillLayerRaster(plain, plainRaster, plainWindow);
        EXPECT_EQ(raster, plainRaster) << layer;
        EXPECT_TRUE(window.columnBegin == plainWindow.columnBegin && window.columnEnd == plainWindow.columnEnd &&
                    window.rowBegin == plainWindow.rowBegin && window.rowEnd == plainWindow.rowEnd)
            << layer;
    }
    cuts.FinishContourLines();
    return result;
}

}  // namespace

// Ring spheres of 960 triangles nested 0.02 mm apart, 6, 24 and 96 of them:
// each sheet's cut makes a run for most rows it crosses, hundreds a row in
// all, every one inside the outermost. Their heavy layers are filled on the
// workers, and the calling thread goes through a stretch a row or so, the
// same cells as each layer's plain cut (compared on the 24); all it goes
// through stays within 4 times what it goes through for a sphere of as many
// triangles, and grows at most 6 times for 4 times the spheres.
TEST(LayerCuts, NestedSpheresAreFilledOnTheWorkers) {
    std::uint64_t before = 0;
    for (const std::uint32_t spheres : {6u, 24u, 96u}) {
        SCOPED_TRACE(std::to_string(spheres) + " spheres");
        const TriangleMesh nested = ridgeforge::test::MakeNestedSpheres(spheres, 16, 0.02f);
        const TriangleMesh sphere = ridgeforge::test::MakeRingSphereOf(nested.TriangleCount(), 10.0f);
        const CallerFill fill = FillAsTheCheckDoes(nested, spheres == 24);
        const CallerFill alone = FillAsTheCheckDoes(sphere, false);
        EXPECT_GT(fill.filledLayers, fill.layers * 9 / 10);
        EXPECT_LE(fill.entries, 4 * alone.entries) << fill.entries << " beside " << alone.entries;
        if (before != 0) {
            EXPECT_LE(fill.entries, 6 * before) << fill.entries << " after " << before;
        }
        before = fill.entries;
    }
}
