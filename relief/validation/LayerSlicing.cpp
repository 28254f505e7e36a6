#include "relief/validation/LayerSlicing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "text/Format.h"

namespace ridgeforge::mesh {

LayerAxes AxesAcross(int buildAxis) {
    const int h = std::clamp(buildAxis, 0, 2);
    return {(h + 1) % 3, (h + 2) % 3, h};
}

namespace {

// Floats in their order as whole numbers (the sign and magnitude bits turned
// into two's complement), and back: the floats between two heights are
// then a range of numbers that a search can halve.
std::int64_t OrderedFloat(float f) {
    const auto bits = std::bit_cast<std::int32_t>(f);
    return bits >= 0 ? bits : std::int64_t{std::numeric_limits<std::int32_t>::min()} - bits;
}

float FloatOrdered(std::int64_t ordered) {
    const std::int64_t bits = ordered >= 0 ? ordered : std::int64_t{std::numeric_limits<std::int32_t>::min()} - ordered;
    return std::bit_cast<float>(static_cast<std::int32_t>(bits));
}

}  // namespace

// Each row's height is searched for from where the row's line should lie,
// in steps of floats that double till they pass it and then halve: it lies
// a few floats away, but near zero floats are so fine that it is many. The
// search stays between -infinity (row 0) and +infinity (the last row).
RowLineGaps::RowLineGaps(const LayerGrid& grid)
    : RowLines(grid),
      inverseF_(1.0f / grid.cell),
      lastGap_(static_cast<float>(std::max(grid.rows, 0))),
      lowestAt_(static_cast<std::size_t>(std::max(grid.rows, 0)) + 2) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const std::int64_t least = OrderedFloat(-kInfinity), most = OrderedFloat(kInfinity);
    lowestAt_.front() = -kInfinity;
    lowestAt_.back() = kInfinity;
    for (std::int32_t k = 1; k <= std::max(grid.rows, 0); ++k) {
        const auto reaches = [&](std::int64_t v) { return RowAt(FloatOrdered(v)) >= k; };
        // low never reaches the row, high does.
        std::int64_t low = OrderedFloat(originV_ + (static_cast<float>(k) - 0.5f) * cell_), high = low;
        if (reaches(high)) {
            low = std::max(least, high - 1);
            for (std::int64_t step = 2; reaches(low); step *= 2) {
                high = low;
                low = std::max(least, high - step);
            }
        } else {
            high = std::min(most, low + 1);
            for (std::int64_t step = 2; !reaches(high); step *= 2) {
                low = high;
                high = std::min(most, low + step);
            }
        }
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (reaches(middle) ? high : low) = middle;
        }
        lowestAt_[static_cast<std::size_t>(k)] = FloatOrdered(high);
    }
}

std::int32_t ClampedColumn(const LayerGrid& frame, float u) {
    const double c = std::floor((u - frame.originU) / frame.cell);
    return static_cast<std::int32_t>(std::clamp(c, 0.0, static_cast<double>(frame.columns - 1)));
}

std::int32_t ClampedRow(const LayerGrid& frame, float v) {
    const double r = std::floor((v - frame.originV) / frame.cell);
    return static_cast<std::int32_t>(std::clamp(r, 0.0, static_cast<double>(frame.rows - 1)));
}

void FillLayerRaster(LayerGrid& grid, std::vector<std::uint8_t>& raster) {
    RasterWindow window;
    raster.clear();
    FillLayerRaster(grid, raster, window);
}

namespace {

// A run starting (count 1) or ending (count -1) in a column at a row.
struct RunEvent {
    std::int32_t column = 0, winding = 0, count = 0;
};

// The sweep's room, kept by each thread from layer to layer. Between fills
// every winding, count and bit is zero again: each run's end undoes its
// start.
struct RunSweep {
    std::vector<std::int32_t> winding, count;  // per column, of the runs through the row
    std::vector<std::uint64_t> columns;        // a bit per column with a run through the row
    std::vector<std::uint64_t> words;          // a bit per word of `columns` that has one set
    std::vector<std::size_t> firstEvent;       // per row from the lowest run's, into `events`
    std::vector<RunEvent> events;

    void Size(std::size_t columnCount) {
        if (winding.size() >= columnCount) return;
        winding.assign(columnCount, 0);
        count.assign(columnCount, 0);
        columns.assign((columnCount + 63) / 64, 0);
        words.assign((columns.size() + 63) / 64, 0);
    }

    // Beyond this the room goes back after the fill: a frame a few rows
    // high and millions of columns wide, or a layer of millions of cuts,
    // is not kept for a thread's lifetime.
    void Trim() {
        constexpr std::size_t kKeptColumns = std::size_t{1} << 16, kKeptEvents = std::size_t{1} << 20;
        if (winding.size() > kKeptColumns) *this = RunSweep{};
        if (events.capacity() > kKeptEvents) events = {};
        if (firstEvent.capacity() > kKeptColumns) firstEvent = {};
    }

    void Apply(const RunEvent& e) {
        const auto c = static_cast<std::size_t>(e.column);
        winding[c] += e.winding;
        count[c] += e.count;
    }
    void Mark(std::int32_t column) {
        const auto c = static_cast<std::size_t>(column);
        const std::size_t word = c / 64;
        const std::uint64_t bit = std::uint64_t{1} << (c % 64);
        columns[word] = count[c] != 0 ? columns[word] | bit : columns[word] & ~bit;
        const std::uint64_t wordBit = std::uint64_t{1} << (word % 64);
        words[word / 64] = columns[word] != 0 ? words[word / 64] | wordBit : words[word / 64] & ~wordBit;
    }

    // Calls visit(column, winding) for each column with a run through the
    // row, left to right.
    template <typename Visitor>
    void Visit(const Visitor& visit) const {
        for (std::size_t s = 0; s < words.size(); ++s) {
            for (std::uint64_t w = words[s]; w != 0; w &= w - 1) {
                const std::size_t word = s * 64 + static_cast<std::size_t>(std::countr_zero(w));
                for (std::uint64_t b = columns[word]; b != 0; b &= b - 1) {
                    const std::size_t c = word * 64 + static_cast<std::size_t>(std::countr_zero(b));
                    visit(c, winding[c]);
                }
            }
        }
    }
};

// The runs' starts and ends sorted by row (a counting sort over the rows
// they span), from `lowest`.
void SortEvents(const std::vector<CrossingRun>& runs, std::int32_t lowest, std::int32_t highest, RunSweep& sweep) {
    const auto rows = static_cast<std::size_t>(highest - lowest) + 1;
    sweep.firstEvent.assign(rows + 1, 0);
    for (const CrossingRun& run : runs) {
        ++sweep.firstEvent[static_cast<std::size_t>(run.rowBegin - lowest) + 1];
        ++sweep.firstEvent[static_cast<std::size_t>(run.rowEnd - lowest) + 1];
    }
    for (std::size_t r = 0; r < rows; ++r) sweep.firstEvent[r + 1] += sweep.firstEvent[r];
    sweep.events.resize(2 * runs.size());
    std::vector<std::size_t>& next = sweep.firstEvent;  // each row's next place, moved back after
    for (const CrossingRun& run : runs) {
        sweep.events[next[static_cast<std::size_t>(run.rowBegin - lowest)]++] = {run.column, run.winding, 1};
        sweep.events[next[static_cast<std::size_t>(run.rowEnd - lowest)]++] = {run.column, -run.winding, -1};
    }
    for (std::size_t r = rows; r > 0; --r) next[r] = next[r - 1];
    next[0] = 0;
}

}  // namespace

namespace {

// Each thread's sweep room, whatever the fill's output.
RunSweep& ThreadSweep() {
    thread_local RunSweep sweep;
    return sweep;
}

// A layer with at least a run for every this many cells of the rows its
// runs span is swept through a table of those cells, within this many.
constexpr std::size_t kCellsPerRunForTable = 4;
constexpr std::size_t kMostTableCells = std::size_t{1} << 20;

// Each row's changes of winding and of runs through it per column, read a
// row at a time into the sums through the row. A run changes two cells, and
// a row costs its columns: sheets nested a hair apart make runs by the
// hundred a row, whose sorting by row and merging column by column cost
// several times a pass along the row. Between fills every entry is zero
// again: each row's changes are cleared as they are read, and each run's
// end undoes its start in the sums.
struct RunTable {
    std::vector<std::int32_t> winding, count;  // (rows + 1) x width changes
    std::vector<std::int32_t> rowWinding, rowCount;

    void Size(std::size_t cells, std::size_t width) {
        if (winding.size() < cells) winding.resize(cells, 0), count.resize(cells, 0);
        if (rowWinding.size() < width) rowWinding.resize(width, 0), rowCount.resize(width, 0);
    }
    void Trim() {
        constexpr std::size_t kKeptCells = std::size_t{1} << 18;
        if (winding.size() > kKeptCells) *this = RunTable{};
    }
};

RunTable& ThreadTable() {
    thread_local RunTable table;
    return table;
}

// The sweep through the table: a cell is inside where the windings of the
// columns up to it do not cancel and some column right of it has a run
// through the row, as the merged sweep has it.
template <typename Paint>
void SweepTable(const LayerGrid& grid, std::int32_t lowest, std::int32_t highest, std::size_t width,
                const Paint& paint) {
    RunTable& table = ThreadTable();
    const auto rows = static_cast<std::size_t>(highest - lowest) + 1;
    table.Size(rows * width, width);
    for (const CrossingRun& run : grid.runs) {
        const auto c = static_cast<std::size_t>(run.column);
        const std::size_t begin = static_cast<std::size_t>(run.rowBegin - lowest) * width + c;
        const std::size_t end = static_cast<std::size_t>(run.rowEnd - lowest) * width + c;
        table.winding[begin] += run.winding;
        table.winding[end] -= run.winding;
        ++table.count[begin];
        --table.count[end];
    }
    std::int32_t* const winding = table.rowWinding.data();
    std::int32_t* const count = table.rowCount.data();
    for (std::size_t at = 0; at < rows; ++at) {
        std::int32_t* const changes = table.winding.data() + at * width;
        std::int32_t* const runs = table.count.data() + at * width;
        std::size_t last = 0;  // one past the last column with a run through the row
        for (std::size_t c = 0; c < width; ++c) {
            winding[c] += changes[c];
            count[c] += runs[c];
            changes[c] = runs[c] = 0;
            if (count[c] != 0) last = c + 1;
        }
        if (at + 1 == rows || last == 0) continue;  // every run ended, or none through the row
        const auto r = static_cast<std::int32_t>(at) + lowest;
        std::int32_t sum = 0;
        std::size_t from = 0;
        bool inside = false;
        for (std::size_t c = 0; c + 1 < last; ++c) {
            sum += winding[c];
            if ((sum != 0) == inside) continue;
            if (inside) paint(r, from, c);
            inside = !inside;
            from = c;
        }
        if (inside) paint(r, from, last - 1);
    }
}

// Calls paint(row, from, to) for each stretch of a row the non-zero rule
// fills, rows in order and each left to right, and sets `window` to their
// bounds; the runs stay as they are.
template <typename Paint>
void SweepRuns(const LayerGrid& grid, std::size_t columns, RasterWindow& window, const Paint& paint) {
    window = RasterWindow{static_cast<std::int32_t>(columns), 0, grid.rows, 0};
    std::int32_t lowest = grid.rows, highest = 0;
    for (const CrossingRun& run : grid.runs) {
        lowest = std::min(lowest, run.rowBegin);
        highest = std::max(highest, run.rowEnd);
    }
    const std::size_t tableCells = (static_cast<std::size_t>(highest - lowest) + 1) * (columns + 1);
    if (tableCells <= kMostTableCells && grid.runs.size() * kCellsPerRunForTable >= tableCells) {
        SweepTable(grid, lowest, highest, columns + 1, [&](std::int32_t r, std::size_t from, std::size_t to) {
            paint(r, from, to);
            window.columnBegin = std::min(window.columnBegin, static_cast<std::int32_t>(from));
            window.columnEnd = std::max(window.columnEnd, static_cast<std::int32_t>(to));
            window.rowBegin = std::min(window.rowBegin, r);
            window.rowEnd = std::max(window.rowEnd, r + 1);
        });
        ThreadTable().Trim();
        if (window.Empty()) window = RasterWindow{};
        return;
    }
    RunSweep& sweep = ThreadSweep();
    sweep.Size(columns + 1);
    SortEvents(grid.runs, lowest, highest, sweep);
    for (std::int32_t r = lowest;; ++r) {
        const std::size_t at = static_cast<std::size_t>(r - lowest);
        const auto first = sweep.events.begin() + sweep.firstEvent[at];
        const auto last = sweep.events.begin() + sweep.firstEvent[at + 1];
        for (auto e = first; e != last; ++e) sweep.Apply(*e);
        for (auto e = first; e != last; ++e) sweep.Mark(e->column);
        if (r == highest) break;  // every run ended: the room is clear again
        // Between two columns with crossings, the cells from the first are
        // inside when the windings up to it do not cancel.
        std::int32_t winding = 0;
        std::size_t from = 0;
        sweep.Visit([&](std::size_t column, std::int32_t w) {
            if (winding != 0) {
                paint(r, from, column);
                window.columnBegin = std::min(window.columnBegin, static_cast<std::int32_t>(from));
                window.columnEnd = std::max(window.columnEnd, static_cast<std::int32_t>(column));
                window.rowBegin = std::min(window.rowBegin, r);
                window.rowEnd = std::max(window.rowEnd, r + 1);
            }
            winding += w;
            from = column;
        });
    }
    sweep.Trim();
    if (window.Empty()) window = RasterWindow{};
}

// Sizes a raster of another size and clears it whole, else clears the
// window of what it holds; the window is then empty.
template <typename Raster>
void ClearRaster(const LayerGrid& grid, Raster& raster, RasterWindow& window) {
    const std::size_t columns = static_cast<std::size_t>(std::max(0, grid.columns));
    const std::size_t size = columns * static_cast<std::size_t>(std::max(0, grid.rows));
    if (raster.size() != size) {
        raster.assign(size, 0);
    } else if (!window.Empty()) {
        for (std::int32_t r = window.rowBegin; r < window.rowEnd; ++r) {
            std::uint8_t* cells = raster.data() + static_cast<std::size_t>(r) * columns;
            std::fill(cells + window.columnBegin, cells + window.columnEnd, std::uint8_t{0});
        }
    }
    window = RasterWindow{};
}

}  // namespace

template <typename Raster>
void FillLayerRaster(LayerGrid& grid, Raster& raster, RasterWindow& window) {
    ClearRaster(grid, raster, window);
    const std::size_t columns = static_cast<std::size_t>(std::max(0, grid.columns));
    if (grid.runs.empty() || raster.empty()) {
        grid.runs.clear();
        return;
    }
    std::uint8_t* const cells = raster.data();
    SweepRuns(grid, columns, window, [cells, columns](std::int32_t r, std::size_t from, std::size_t to) {
        std::uint8_t* row = cells + static_cast<std::size_t>(r) * columns;
        std::fill(row + from, row + to, std::uint8_t{1});
    });
    grid.runs.clear();
}
template void FillLayerRaster(LayerGrid&, std::vector<std::uint8_t>&, RasterWindow&);
template void FillLayerRaster(LayerGrid&, ScratchVector<std::uint8_t>&, RasterWindow&);

bool FillLayerSpans(LayerGrid& grid, std::vector<FilledSpan>& spans, RasterWindow& window, std::size_t most) {
    spans.clear();
    window = RasterWindow{};
    const std::size_t columns = static_cast<std::size_t>(std::max(0, grid.columns));
    if (grid.runs.empty() || columns == 0 || grid.rows <= 0) {
        grid.runs.clear();
        return true;
    }
    // The sweep goes on to its end past too many stretches, as every run's
    // end clears the room for the next fill.
    bool tooMany = false;
    SweepRuns(grid, columns, window, [&](std::int32_t r, std::size_t from, std::size_t to) {
        const auto begin = static_cast<std::int32_t>(from), end = static_cast<std::int32_t>(to);
        if (!spans.empty() && spans.back().row == r && spans.back().end == begin) {
            spans.back().end = end;
        } else if (spans.size() < most) {
            spans.push_back({r, begin, end});
        } else {
            tooMany = true;
        }
    });
    if (tooMany) {
        spans.clear();
        window = RasterWindow{};
        return false;
    }
    grid.runs.clear();
    return true;
}

template <typename Raster>
void PaintLayerSpans(const LayerGrid& frame, std::span<const FilledSpan> spans, const RasterWindow& filled,
                     Raster& raster, RasterWindow& window) {
    ClearRaster(frame, raster, window);
    const std::size_t columns = static_cast<std::size_t>(std::max(0, frame.columns));
    for (const FilledSpan& s : spans) {
        std::uint8_t* row = raster.data() + static_cast<std::size_t>(s.row) * columns;
        std::fill(row + s.begin, row + s.end, std::uint8_t{1});
    }
    window = filled;
}
template void PaintLayerSpans(const LayerGrid&, std::span<const FilledSpan>, const RasterWindow&,
                              std::vector<std::uint8_t>&, RasterWindow&);
template void PaintLayerSpans(const LayerGrid&, std::span<const FilledSpan>, const RasterWindow&,
                              ScratchVector<std::uint8_t>&, RasterWindow&);

LayerSpan LayersCutting(float low, float high, float lowestH, float layerHeight, std::uint64_t layers) {
    const auto layerAt = [&](float h) {
        const double l = std::ceil(static_cast<double>((h - lowestH) / layerHeight - kLayerCutOffset));
        return static_cast<std::uint64_t>(std::clamp(l, 0.0, static_cast<double>(layers)));
    };
    return {layerAt(low), layerAt(high)};
}

LayerBuckets BucketTrianglesByLayer(const TriangleMesh& mesh, const LayerAxes& axes, float lowestH, float layerHeight,
                                    std::uint64_t layers, CancelContext* cancel) {
    LayerBuckets buckets;
    const std::size_t triangles = mesh.TriangleCount();
    std::vector<LayerSpan> spans(triangles);
    buckets.offsets.assign(layers + 1, 0);
    // A triangle counts once per layer it spans: the passes poll every few
    // triangles, since a few tall ones can be most of the work.
    constexpr std::size_t kPollEvery = 1024;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (t % kPollEvery == 0) ThrowIfStopped(cancel);
        Vec3f c[3];
        CornersAcross(mesh, axes, t, c);
        const float low = std::min({c[0].z, c[1].z, c[2].z}), high = std::max({c[0].z, c[1].z, c[2].z});
        spans[t] = LayersCutting(low, high, lowestH, layerHeight, layers);
        for (std::uint64_t l = spans[t].first; l < spans[t].last; ++l) ++buckets.offsets[l + 1];
    }
    for (std::uint64_t l = 0; l < layers; ++l) buckets.offsets[l + 1] += buckets.offsets[l];
    buckets.triangles.resize(buckets.offsets[layers]);
    std::vector<std::uint64_t> next(buckets.offsets.begin(), buckets.offsets.end() - 1);
    for (std::size_t t = 0; t < triangles; ++t) {
        if (t % kPollEvery == 0) ThrowIfStopped(cancel);
        for (std::uint64_t l = spans[t].first; l < spans[t].last; ++l) {
            buckets.triangles[next[l]++] = static_cast<std::uint32_t>(t);
        }
    }
    return buckets;
}

std::string FormatLargeCount(double count) {
    constexpr std::uint64_t kBound = 18'000'000'000'000'000'000ull;
    if (!(count < static_cast<double>(kBound))) return "more than " + FormatCount(kBound);
    return FormatCount(count > 0.0 ? static_cast<std::uint64_t>(count) : 0);
}

}  // namespace ridgeforge::mesh
