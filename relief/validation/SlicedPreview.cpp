#include "relief/validation/SlicedPreview.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "mesh/ParallelChunks.h"
#include "relief/validation/NearOrigin.h"
#include "text/Format.h"

namespace ridgeforge::mesh {

namespace {

constexpr double kMostSkinCells = 16e6, kMostSkinCellsAlong = 65536.0;

struct PreviewFrame {
    LayerAxes axes;
    float layerHeight = 0.2f, beadWidth = 0.42f, lowestH = 0.0f;
    std::uint64_t layers = 1;
    std::vector<LayerSpan> spans;  // per triangle, the layers that cut it
    // The triangles that some layer cuts, by their first layer, each layer's
    // in triangle order: triangles [starting[L], starting[L + 1]) of byFirst.
    std::vector<std::uint32_t> byFirst;
    std::vector<std::size_t> starting;
    std::vector<Point2> normals;  // unit face normals across the build axis
};

void SortByFirstLayer(PreviewFrame& frame) {
    frame.starting.assign(frame.layers + 2, 0);
    for (const LayerSpan& span : frame.spans) {
        if (span.first < span.last) ++frame.starting[span.first + 2];
    }
    for (std::uint64_t l = 2; l < frame.layers + 2; ++l) frame.starting[l] += frame.starting[l - 1];
    frame.byFirst.resize(frame.starting[frame.layers + 1]);
    for (std::size_t t = 0; t < frame.spans.size(); ++t) {
        const LayerSpan& span = frame.spans[t];
        if (span.first < span.last) frame.byFirst[frame.starting[span.first + 1]++] = static_cast<std::uint32_t>(t);
    }
}

// The triangles each layer cuts, in triangle order, for layers taken from
// the bottom up: the list of the layer before, less the triangles that end
// below this one, merged with those that start since. A triangle as long as
// the part is then held once rather than listed for every layer it crosses
// (a rod 100 mm long at 0.2 mm layers listed each of its sides 500 times).
class LayerSweep {
public:
    // For layers from `firstLayer` up: those that start below it and reach
    // past it are taken in at once.
    LayerSweep(const PreviewFrame& frame, std::uint64_t firstLayer) : frame_(frame), started_(firstLayer) {
        for (std::size_t t = 0; t < frame.spans.size(); ++t) {
            const LayerSpan& span = frame.spans[t];
            if (span.first < firstLayer && span.last > firstLayer) active_.push_back(static_cast<std::uint32_t>(t));
        }
    }

    const std::vector<std::uint32_t>& Layer(std::uint64_t layer) {
        const std::uint64_t from = started_;
        started_ = layer + 1;
        arrived_.assign(frame_.byFirst.begin() + static_cast<std::ptrdiff_t>(frame_.starting[from]),
                        frame_.byFirst.begin() + static_cast<std::ptrdiff_t>(frame_.starting[started_]));
        // Several layers' arrivals when layers are skipped: each layer's are in order, not all together.
        if (started_ - from > 1) std::sort(arrived_.begin(), arrived_.end());
        const auto ended = [&](std::uint32_t t) { return frame_.spans[t].last <= layer; };
        std::erase_if(active_, ended);
        std::erase_if(arrived_, ended);
        merged_.clear();
        std::merge(active_.begin(), active_.end(), arrived_.begin(), arrived_.end(), std::back_inserter(merged_));
        std::swap(active_, merged_);
        return active_;
    }

private:
    const PreviewFrame& frame_;
    std::uint64_t started_;  // layers whose arrivals are in
    std::vector<std::uint32_t> active_, arrived_, merged_;
};

float CutHeight(const PreviewFrame& frame, std::uint64_t layer) {
    return frame.lowestH + (static_cast<float>(layer) + kLayerCutOffset) * frame.layerHeight;
}

void CutLayer(const TriangleMesh& mesh, const PreviewFrame& frame, LayerSweep& sweep, std::uint64_t layer,
              std::vector<Segment2>& segments) {
    segments.clear();
    const float h = CutHeight(frame, layer);
    for (const std::uint32_t t : sweep.Layer(layer)) {
        Vec3f c[3];
        CornersAcross(mesh, frame.axes, t, c);
        Segment2 s;
        if (SliceTriangle(c, h, frame.normals[t], s.start, s.end)) segments.push_back(s);
    }
}

// The raster frame of the skins.
LayerGrid SkinGrid(const TriangleMesh& mesh, const PreviewFrame& frame) {
    LayerGrid grid;
    const float lowU = mesh.boundsMin[frame.axes.u], lowV = mesh.boundsMin[frame.axes.v];
    // Half a bead, coarsened only where that would pass 16 million cells (a
    // part about 840 mm square) or 65,536 along one side (13.7 m): the skins
    // of such a part are seen from far enough not to tell, and a stray point
    // far out cannot size the raster, nor the work on it, past reason.
    const double extentU = static_cast<double>(mesh.boundsMax[frame.axes.u]) - lowU;
    const double extentV = static_cast<double>(mesh.boundsMax[frame.axes.v]) - lowV;
    grid.cell = static_cast<float>(
        std::max({static_cast<double>(std::max(0.05f, frame.beadWidth * 0.5f)),
                  std::sqrt(extentU * extentV / kMostSkinCells), std::max(extentU, extentV) / kMostSkinCellsAlong}));
    grid.originU = lowU - grid.cell;
    grid.originV = lowV - grid.cell;
    grid.columns = static_cast<std::int32_t>(std::ceil((mesh.boundsMax[frame.axes.u] - lowU) / grid.cell)) + 2;
    grid.rows = static_cast<std::int32_t>(std::ceil((mesh.boundsMax[frame.axes.v] - lowV) / grid.cell)) + 2;
    return grid;
}

// Runs of layers for the workers, more than a desktop machine has cores so
// that a run of heavy layers does not hold the rest up; not many more, as
// each run's sweep starts with a pass over every triangle.
constexpr std::size_t kLayerRuns = 16;

// A layer's skin raster as its filled stretches, made on the worker that cut
// the layer so that the skins need not cut it again; kept up to a total of
// 48 MB that a part of ordinary size stays far below (a part 800 mm wide
// passes it after some hundreds of layers, and its further layers are cut
// again).
struct LayerFill {
    bool kept = false;
    std::vector<FilledSpan> spans;
    RasterWindow window;
};
constexpr std::size_t kMostKeptStretches = 4'000'000;

// Fills `fill` from the layer's cuts while the stretches kept so far stay
// within the total.
void KeepLayerFill(const std::vector<Segment2>& segments, LayerGrid& grid, const RowLines& lines,
                   std::atomic<std::size_t>& keptStretches, LayerFill& fill) {
    const std::size_t kept = keptStretches.load(std::memory_order_relaxed);
    if (kept >= kMostKeptStretches) return;
    for (const Segment2& s : segments) AddScanlineCrossings(grid, lines, s.start, s.end);
    fill.kept = FillLayerSpans(grid, fill.spans, fill.window, kMostKeptStretches - kept);
    grid.runs.clear();
    if (!fill.kept) return;
    // Other workers keep theirs meanwhile: the last to pass the total gives its own back.
    const std::size_t size = fill.spans.size();
    if (keptStretches.fetch_add(size, std::memory_order_relaxed) + size > kMostKeptStretches) {
        keptStretches.fetch_sub(size, std::memory_order_relaxed);
        fill = LayerFill{};
    }
}

struct LayerTally {
    std::uint64_t cuts = 0, outlines = 0, openChains = 0, segmentsKept = 0;
};

// One layer's cuts joined and simplified into `chains`.
LayerTally ChainLayer(const std::vector<Segment2>& segments, float tolerance, std::vector<Chain>& chains) {
    LayerTally tally;
    tally.cuts = segments.size();
    ChainSegments(segments, chains);
    for (Chain& chain : chains) {
        ++(chain.closed ? tally.outlines : tally.openChains);
        SimplifyChain(chain, tolerance);
        if (chain.closed && chain.points.size() < 3) chain.points.clear();
        if (!chain.points.empty()) tally.segmentsKept += chain.closed ? chain.points.size() : chain.points.size() - 1;
    }
    return tally;
}

// Runs of cells in each row where `covered(column, row)` holds, each as one
// skin quad; `covered` holds nowhere outside `window`.
template <typename Covered>
void AddSkinRuns(const LayerGrid& grid, const RasterWindow& window, const LayerAxes& axes, float h, bool facingUp,
                 std::uint64_t layer, const Covered& covered, SlicedPreview& preview) {
    for (std::int32_t row = window.rowBegin; row < window.rowEnd; ++row) {
        for (std::int32_t c = window.columnBegin; c < window.columnEnd;) {
            if (!covered(c, row)) {
                ++c;
                continue;
            }
            std::int32_t last = c;
            while (last + 1 < window.columnEnd && covered(last + 1, row)) ++last;
            AddSkinRun(grid, axes, c, last, row, h, facingUp, preview.mesh);
            preview.skinTriangles += 2;
            c = last + 1;
        }
    }
    preview.triangleLayer.resize(preview.mesh.TriangleCount(), static_cast<std::uint32_t>(layer));
}

// Top and bottom skins of the drawn layers: where a drawn layer covers cells
// the drawn layer before did not (facing down), and the reverse (facing up).
void AddSkins(const TriangleMesh& mesh, const PreviewFrame& frame, std::uint64_t step, LayerGrid& grid,
              std::vector<LayerFill>& fills, SlicedPreview& preview) {
    const auto columns = static_cast<std::size_t>(grid.columns);
    std::vector<std::uint8_t> current, before(columns * static_cast<std::size_t>(grid.rows), 0);
    // Where each raster may hold material: a part lying across the diagonal
    // has small sections in a wide frame.
    RasterWindow currentWindow, beforeWindow;
    const auto both = [](const RasterWindow& a, const RasterWindow& b) {
        if (a.Empty()) return b;
        if (b.Empty()) return a;
        return RasterWindow{std::min(a.columnBegin, b.columnBegin), std::max(a.columnEnd, b.columnEnd),
                            std::min(a.rowBegin, b.rowBegin), std::max(a.rowEnd, b.rowEnd)};
    };
    std::vector<Segment2> segments;
    std::uint64_t lastDrawn = 0;
    const RowLines lines(grid);
    LayerSweep sweep(frame, 0);
    for (std::uint64_t layer = 0; layer < frame.layers; layer += step) {
        LayerFill& fill = fills[layer];
        if (fill.kept) {
            PaintLayerSpans(grid, fill.spans, fill.window, current, currentWindow);
            fill = LayerFill{};
        } else {
            CutLayer(mesh, frame, sweep, layer, segments);
            for (const Segment2& s : segments) AddScanlineCrossings(grid, lines, s.start, s.end);
            FillLayerRaster(grid, current, currentWindow);
        }
        const RasterWindow changed = both(currentWindow, beforeWindow);
        const float h = frame.lowestH + static_cast<float>(layer) * frame.layerHeight;
        const auto at = [&](const std::vector<std::uint8_t>& r, std::int32_t c, std::int32_t row) {
            return r[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(c)] != 0;
        };
        AddSkinRuns(
            grid, changed, frame.axes, h, false, layer,
            [&](std::int32_t c, std::int32_t row) { return at(current, c, row) && !at(before, c, row); }, preview);
        AddSkinRuns(
            grid, changed, frame.axes, h, true, layer,
            [&](std::int32_t c, std::int32_t row) { return at(before, c, row) && !at(current, c, row); }, preview);
        std::swap(before, current);
        std::swap(beforeWindow, currentWindow);
        lastDrawn = layer;
    }
    const float top = frame.lowestH + static_cast<float>(frame.layers) * frame.layerHeight;
    AddSkinRuns(
        grid, beforeWindow, frame.axes, top, true, lastDrawn,
        [&](std::int32_t c, std::int32_t row) {
            return before[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(c)] != 0;
        },
        preview);
}

std::string OrdinalSuffix(std::uint64_t k) {
    if (k % 100 >= 11 && k % 100 <= 13) return "th";
    switch (k % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

}  // namespace

SlicedPreview BuildSlicedPreview(const TriangleMesh& mesh, const SlicedPreviewSettings& settings) {
    SlicedPreview preview;
    if (mesh.vertices.empty() || mesh.indices.empty() || !mesh.boundsValid || !IsValidMesh(mesh)) return preview;
    if (!IsFinite(mesh.boundsMin) || !IsFinite(mesh.boundsMax)) return preview;
    // Far out the cuts are made next to the origin, as the print check's
    // are, and the drawing is moved back.
    const Vec3f shift = ExactShiftTowardsOrigin(mesh);
    if (shift != Vec3f{}) {
        preview = BuildSlicedPreview(ShiftedBack(mesh, shift), settings);
        for (Vertex& v : preview.mesh.vertices) v.position = v.position + shift;
        preview.mesh.RecomputeBounds();
        return preview;
    }
    const auto start = std::chrono::steady_clock::now();

    PreviewFrame frame;
    frame.axes = AxesAcross(settings.buildAxis);
    frame.layerHeight = std::max(settings.layerHeightMillimetres, 0.01f);
    frame.beadWidth = std::max(settings.beadWidthMillimetres, 0.05f);
    frame.lowestH = mesh.boundsMin[frame.axes.h];
    const float extentH = mesh.boundsMax[frame.axes.h] - frame.lowestH;
    // Divided in floats as ever, then held in a double: a far stray point
    // makes counts no integer type holds.
    const double layerCount = std::max(1.0, static_cast<double>(std::ceil(extentH / frame.layerHeight)));
    if (!(layerCount <= static_cast<double>(kMostLayers))) {
        preview.refusal = "the part is too tall to preview: " + FormatLargeCount(layerCount) +
                          " layers (the most are " + FormatCount(kMostLayers) +
                          "); a point far from the rest of the part can cause this";
        return preview;
    }
    frame.layers = static_cast<std::uint64_t>(layerCount);
    frame.spans.resize(mesh.TriangleCount());
    frame.normals.resize(mesh.TriangleCount());
    for (std::size_t t = 0; t < frame.normals.size(); ++t) {
        Vec3f c[3];
        CornersAcross(mesh, frame.axes, t, c);
        frame.spans[t] = LayersCutting(std::min({c[0].z, c[1].z, c[2].z}), std::max({c[0].z, c[1].z, c[2].z}),
                                       frame.lowestH, frame.layerHeight, frame.layers);
        const Vec3f n = Normalize(Cross(c[1] - c[0], c[2] - c[0]));
        frame.normals[t] = {n.x, n.y};
    }
    SortByFirstLayer(frame);
    preview.layers = frame.layers;

    std::vector<std::vector<Chain>> chains(frame.layers);
    std::vector<LayerTally> tallies(frame.layers);
    // Layers in runs, each run with a sweep of its own: every layer's chains
    // are its own, and a tall part of long triangles makes millions of cuts.
    const std::size_t run = std::max<std::size_t>(1, (frame.layers + kLayerRuns - 1) / kLayerRuns);
    LayerGrid skinGrid;
    std::vector<LayerFill> fills;
    std::atomic<std::size_t> keptStretches{0};
    if (settings.drawSkins) {
        skinGrid = SkinGrid(mesh, frame);
        fills.resize(frame.layers);
    }
    ForEachChunk(frame.layers, run, [&](std::size_t begin, std::size_t end) {
        LayerSweep sweep(frame, begin);
        std::vector<Segment2> segments;
        LayerGrid grid = skinGrid;
        const RowLines lines(grid);
        for (std::size_t layer = begin; layer < end; ++layer) {
            CutLayer(mesh, frame, sweep, layer, segments);
            if (settings.drawSkins) KeepLayerFill(segments, grid, lines, keptStretches, fills[layer]);
            tallies[layer] = ChainLayer(segments, settings.chainToleranceMillimetres, chains[layer]);
        }
    });
    std::uint64_t total = 0;
    for (const LayerTally& tally : tallies) {
        preview.cutsBeforeSimplifying += tally.cuts;
        preview.outlines += tally.outlines;
        preview.openChains += tally.openChains;
        total += tally.segmentsKept;
    }
    const std::uint64_t budget = std::max<std::uint64_t>(settings.drawBudget, 1000);
    preview.drawStep = std::max<std::uint64_t>(1, (total + budget - 1) / budget);
    const std::uint64_t step = preview.drawStep;

    const float halfSlab = static_cast<float>(step) * 0.5f * frame.layerHeight;
    for (std::uint64_t layer = 0; layer < frame.layers; layer += step) {
        const float middle =
            frame.lowestH + (static_cast<float>(layer) + static_cast<float>(step) * 0.5f) * frame.layerHeight;
        for (const Chain& chain : chains[layer]) {
            AddBeadWall(chain, middle, halfSlab, frame.beadWidth * 0.5f, frame.axes, preview.mesh,
                        preview.beadSegments);
        }
        ++preview.drawnLayers;
        preview.triangleLayer.resize(preview.mesh.TriangleCount(), static_cast<std::uint32_t>(layer));
    }
    if (settings.drawSkins) AddSkins(mesh, frame, step, skinGrid, fills, preview);
    preview.mesh.RecomputeBounds();
    preview.elapsedMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return preview;
}

std::string FormatSlicedPreviewReport(const SlicedPreview& preview) {
    if (!preview.refusal.empty()) return "Sliced preview: not made: " + preview.refusal + "\n";
    std::string text = "Sliced preview: " + std::to_string(preview.layers) + " layers";
    if (preview.drawStep > 1) {
        // English ordinals: 21st, 22nd, 23rd, but 11th, 12th and 13th.
        text += ", every " + std::to_string(preview.drawStep) + OrdinalSuffix(preview.drawStep) + " drawn (" +
                std::to_string(preview.drawnLayers) + ", each as tall as " + std::to_string(preview.drawStep) + ")";
    }
    text += "; " + std::to_string(preview.outlines) + " outlines";
    if (preview.openChains != 0) text += " and " + std::to_string(preview.openChains) + " open chains";
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "%.0f", preview.elapsedMilliseconds);
    text += ", " + std::to_string(preview.beadSegments) + " bead segments (" +
            std::to_string(preview.cutsBeforeSimplifying) + " cuts before simplifying), " +
            std::to_string(preview.skinTriangles) + " skin triangles, " + std::to_string(preview.mesh.TriangleCount()) +
            " triangles in all, " + elapsed + " ms\n";
    return text;
}

}  // namespace ridgeforge::mesh
