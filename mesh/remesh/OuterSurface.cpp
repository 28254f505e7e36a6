// The lines are taken a row at a time, side by side, and along a row one
// line at a time: the triangles whose shadows on the grid's plane may hold
// one of the row's lines are listed with the row, each with the columns
// the row's cut through it spans, those whose columns reach the line are
// crossed with it (a point-in-triangle test in that plane), lowest along
// the line first, and the line's crossings, so met nearly in order, are
// sorted along it, entering before leaving at one place, so that two faces
// that touch back to back read as inside; the count of bodies the line is
// in is followed from one crossing to the next, and a way out followed by
// a way in closer than the gap is inside too.
// Only one line's crossings are held at a time by each worker. The lines
// sit at odd fractions of the spacing, off a part's round-numbered edges
// and corners.
#include "mesh/remesh/OuterSurface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/shells/ShellWalls.h"

namespace ridgeforge::mesh {
namespace {

constexpr double kMostLines = 1 << 20;

struct Crossing {
    double at;       // along the axis
    int inward;      // +1 entering the part, -1 leaving it
};

struct LineGrid {
    int axis, u, v;
    double lowU, lowV, spacing;
    std::int64_t countU, countV;
};

LineGrid PlaceLines(const TriangleMesh& part, int axis, double spacing) {
    LineGrid grid{axis, (axis + 1) % 3, (axis + 2) % 3, 0.0, 0.0, spacing, 0, 0};
    Vec3d low{3e38, 3e38, 3e38}, high{-3e38, -3e38, -3e38};
    for (const Vertex& vertex : part.vertices) {
        low = Min(low, ToDouble(vertex.position));
        high = Max(high, ToDouble(vertex.position));
    }
    const double sizeU = high[grid.u] - low[grid.u], sizeV = high[grid.v] - low[grid.v];
    grid.spacing = std::max(spacing, std::sqrt(sizeU * sizeV / kMostLines));
    grid.lowU = low[grid.u] + 0.3183 * grid.spacing;
    grid.lowV = low[grid.v] + 0.2718 * grid.spacing;
    grid.countU = static_cast<std::int64_t>(std::floor((high[grid.u] - grid.lowU) / grid.spacing)) + 1;
    grid.countV = static_cast<std::int64_t>(std::floor((high[grid.v] - grid.lowV) / grid.spacing)) + 1;
    return grid;
}

// The lines a triangle's shadow may hold: columns i and rows j, both
// ends in; none when the triangle stands along the lines.
struct Span {
    std::int64_t firstI = 0, lastI = -1, firstJ = 0, lastJ = -1;
};

Span SpanOf(const TriangleMesh& part, std::uint64_t t, const LineGrid& g) {
    Vec3d p[3];
    for (int k = 0; k < 3; ++k) p[k] = ToDouble(part.vertices[part.indices[3 * t + k]].position);
    const Vec3d normal = Cross(p[1] - p[0], p[2] - p[0]);
    if (!(normal[g.axis] != 0.0)) return {};
    const double lowU = std::min({p[0][g.u], p[1][g.u], p[2][g.u]}), highU = std::max({p[0][g.u], p[1][g.u], p[2][g.u]});
    const double lowV = std::min({p[0][g.v], p[1][g.v], p[2][g.v]}), highV = std::max({p[0][g.v], p[1][g.v], p[2][g.v]});
    const auto first = [&g](double at, double low) { return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil((at - low) / g.spacing))); };
    const auto last = [&g](double at, double low, std::int64_t count) {
        return std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(std::floor((at - low) / g.spacing)));
    };
    return {first(lowU, g.lowU), last(highU, g.lowU, g.countU), first(lowV, g.lowV), last(highV, g.lowV, g.countV)};
}

// A triangle as the lines of one axis see it, held while a row's lines
// pass under it: its corners, twice its signed area in the grid's plane,
// whether a line through it enters the part or leaves, the last column it
// reaches, and its lowest point along the lines, by which the triangles
// met are kept so that a line's crossings come nearly in order. The
// corners stay in single precision, as the part holds them, so that a
// line's triangles stream through the cache in a line each.
struct Shadow {
    Vec3f p[3];
    float low;
    int inward;
    std::int64_t lastI;
    double area;
};

Shadow ShadowOf(const TriangleMesh& part, std::uint32_t t, const LineGrid& g, std::int64_t lastI) {
    Shadow s{};
    for (int k = 0; k < 3; ++k) s.p[k] = part.vertices[part.indices[3 * std::size_t{t} + k]].position;
    s.area = Cross(ToDouble(s.p[1]) - ToDouble(s.p[0]), ToDouble(s.p[2]) - ToDouble(s.p[0]))[g.axis];
    s.inward = s.area > 0.0 ? -1 : 1;
    s.low = std::min({s.p[0][g.axis], s.p[1][g.axis], s.p[2][g.axis]});
    s.lastI = lastI;
    return s;
}

// Lower along the lines first, and at one place the way in first.
bool LowerAlong(const Shadow& a, const Shadow& b) { return std::tie(a.low, b.inward) < std::tie(b.low, a.inward); }

// The crossing of a triangle with line (i, j), appended to `out` when the
// line passes through it.
void CrossTriangle(const Shadow& s, const LineGrid& g, std::int64_t i, std::int64_t j, std::vector<Crossing>& out) {
    const Vec3d p[3] = {ToDouble(s.p[0]), ToDouble(s.p[1]), ToDouble(s.p[2])};
    const double u = g.lowU + static_cast<double>(i) * g.spacing;
    const double v = g.lowV + static_cast<double>(j) * g.spacing;
    // Twice the signed areas of the point's three sub-triangles, in the
    // plane, of the triangle's winding.
    double w[3];
    for (int k = 0; k < 3; ++k) {
        const Vec3d& a = p[(k + 1) % 3];
        const Vec3d& b = p[(k + 2) % 3];
        w[k] = (a[g.u] - u) * (b[g.v] - v) - (b[g.u] - u) * (a[g.v] - v);
    }
    const bool inside = s.area > 0.0 ? (w[0] >= 0.0 && w[1] >= 0.0 && w[2] >= 0.0)
                                      : (w[0] <= 0.0 && w[1] <= 0.0 && w[2] <= 0.0);
    if (!inside) return;
    const double at = (w[0] * p[0][g.axis] + w[1] * p[1][g.axis] + w[2] * p[2][g.axis]) / s.area;
    out.push_back({at, s.inward});
}

// What the lines of some rows found, summed in the order of the lines.
struct Tally {
    std::uint64_t crossings = 0, outside = 0, mostHeld = 0, tested = 0, moved = 0;
    bool inOrder = true;
    double length = 0.0;
};

bool Before(const Crossing& a, const Crossing& b) { return std::tie(a.at, b.inward) < std::tie(b.at, a.inward); }

// Sorts a line's crossings along it, entering before leaving at one place.
// They come nearly in order, so each is slid back past the few ahead of
// it; when they are far out of order (more moves than a few per crossing)
// a full sort takes over. Returns the crossings moved.
std::uint64_t OrderAlong(std::vector<Crossing>& line) {
    const std::uint64_t budget = 4 * line.size() + 16;
    std::uint64_t moved = 0;
    for (std::size_t k = 1; k < line.size(); ++k) {
        const Crossing held = line[k];
        std::size_t m = k;
        for (; m > 0 && Before(held, line[m - 1]) && moved <= budget; --m, ++moved) line[m] = line[m - 1];
        line[m] = held;
        if (moved > budget) {
            std::sort(line.begin(), line.end(), Before);
            return moved + line.size() * static_cast<std::uint64_t>(std::bit_width(line.size()));
        }
    }
    return moved;
}

// Follows one line's crossings, sorted along it, into `tally`.
void FollowLine(std::vector<Crossing>& line, double gap, Tally& tally) {
    tally.moved += OrderAlong(line);
    tally.crossings += line.size();
    tally.mostHeld = std::max<std::uint64_t>(tally.mostHeld, line.size());
    int inside = 0;
    bool leftOutside = false;  // the crossing before was a way out
    for (std::size_t k = 0; k < line.size(); ++k) {
        const bool closeBehind = k > 0 && line[k].at - line[k - 1].at < gap;
        if (k > 0 && (inside > 0 || (leftOutside && closeBehind))) tally.length += line[k].at - line[k - 1].at;
        const int next = inside + line[k].inward;
        if (next < 0) tally.inOrder = false;
        const bool out = (inside == 0 && next == 1) || (inside == 1 && next == 0);
        if (inside == 0 && next == 1 && leftOutside && closeBehind) {
            --tally.outside;  // the way out before, and this way in, lie inside
        } else if (out) {
            ++tally.outside;
        }
        leftOutside = inside == 1 && next == 0;
        inside = next;
    }
    tally.inOrder = tally.inOrder && inside == 0;
}

// The triangles whose shadows may hold a line of each row, as runs of one
// list (row j's from start[j] to start[j + 1]), each run by first column.
struct Rows {
    std::vector<Span> spans;
    std::vector<std::uint64_t> start;
    std::vector<std::uint32_t> triangles;
};

Rows SortIntoRows(const TriangleMesh& part, const LineGrid& grid) {
    Rows rows;
    const std::uint64_t count = part.TriangleCount();
    rows.spans.resize(count);
    ParallelForChunks<4096>(count, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t) {
        for (std::uint64_t t = begin; t < end; ++t) rows.spans[t] = SpanOf(part, t, grid);
    });
    rows.start.assign(static_cast<std::size_t>(grid.countV) + 1, 0);
    for (const Span& s : rows.spans) {
        if (s.firstI > s.lastI) continue;
        for (std::int64_t j = s.firstJ; j <= s.lastJ; ++j) ++rows.start[static_cast<std::size_t>(j) + 1];
    }
    for (std::size_t j = 1; j < rows.start.size(); ++j) rows.start[j] += rows.start[j - 1];
    rows.triangles.resize(rows.start.back());
    std::vector<std::uint64_t> filled(rows.start.begin(), rows.start.end() - 1);
    for (std::uint64_t t = 0; t < count; ++t) {
        const Span& s = rows.spans[t];
        if (s.firstI > s.lastI) continue;
        for (std::int64_t j = s.firstJ; j <= s.lastJ; ++j) {
            rows.triangles[filled[static_cast<std::size_t>(j)]++] = static_cast<std::uint32_t>(t);
        }
    }
    return rows;
}

// The columns of row j whose lines may pass through triangle t: those the
// row's cut through it spans, one more each side for rounding (the
// point-in-triangle test decides), within its shadow's; none when the cut
// misses them.
struct RowEntry {
    std::int64_t firstI, lastI;
    std::uint32_t triangle;
};

RowEntry CutByRow(const TriangleMesh& part, std::uint32_t t, const LineGrid& g, std::int64_t j, const Span& whole) {
    const double v = g.lowV + static_cast<double>(j) * g.spacing;
    double low = 3e38, high = -3e38;
    for (int k = 0; k < 3; ++k) {
        const Vec3d a = ToDouble(part.vertices[part.indices[3 * std::size_t{t} + k]].position);
        const Vec3d b = ToDouble(part.vertices[part.indices[3 * std::size_t{t} + (k + 1) % 3]].position);
        if ((a[g.v] - v) * (b[g.v] - v) > 0.0 || a[g.v] == b[g.v]) continue;
        const double u = a[g.u] + (v - a[g.v]) * (b[g.u] - a[g.u]) / (b[g.v] - a[g.v]);
        low = std::min(low, u);
        high = std::max(high, u);
    }
    if (low > high) return {whole.firstI, whole.lastI, t};
    const auto first = static_cast<std::int64_t>(std::ceil((low - g.lowU) / g.spacing)) - 1;
    const auto last = static_cast<std::int64_t>(std::floor((high - g.lowU) / g.spacing)) + 1;
    return {std::max(first, whole.firstI), std::min(last, whole.lastI), t};
}

// Row j's lines one at a time: the triangles whose cut by the row reaches
// the line are kept, lowest along the lines first, as the line moves along
// the row, and only the line's crossings are held.
void FollowRow(const TriangleMesh& part, const LineGrid& grid, const Rows& rows, std::int64_t j, double gap,
               std::vector<Shadow>& active, std::vector<Crossing>& line, Tally& tally) {
    std::vector<RowEntry> row;
    for (std::uint64_t k = rows.start[static_cast<std::size_t>(j)]; k < rows.start[static_cast<std::size_t>(j) + 1]; ++k) {
        const std::uint32_t t = rows.triangles[k];
        const RowEntry entry = CutByRow(part, t, grid, j, rows.spans[t]);
        if (entry.firstI <= entry.lastI) row.push_back(entry);
    }
    std::sort(row.begin(), row.end(), [](const RowEntry& a, const RowEntry& b) { return a.firstI < b.firstI; });
    active.clear();
    std::size_t next = 0;
    for (std::int64_t i = 0; i < grid.countU && (next < row.size() || !active.empty()); ++i) {
        if (active.empty()) i = std::max(i, row[next].firstI);
        std::erase_if(active, [i](const Shadow& s) { return s.lastI < i; });
        const auto kept = static_cast<std::ptrdiff_t>(active.size());
        for (; next < row.size() && row[next].firstI <= i; ++next) {
            active.push_back(ShadowOf(part, row[next].triangle, grid, row[next].lastI));
        }
        if (active.begin() + kept != active.end()) {
            std::sort(active.begin() + kept, active.end(), LowerAlong);
            std::inplace_merge(active.begin(), active.begin() + kept, active.end(), LowerAlong);
        }
        line.clear();
        for (const Shadow& s : active) CrossTriangle(s, grid, i, j, line);
        tally.tested += active.size();
        if (!line.empty()) FollowLine(line, gap, tally);
    }
}

// Returns the length of line inside a body, gaps under `gap` counted in.
double CountAlongLines(const TriangleMesh& part, const LineGrid& grid, double gap, OuterCrossings& count) {
    constexpr std::uint64_t kRowsPerChunk = 4;
    const Rows rows = SortIntoRows(part, grid);
    const auto rowCount = static_cast<std::uint64_t>(grid.countV);
    std::vector<Tally> tallies((rowCount + kRowsPerChunk - 1) / kRowsPerChunk);
    ParallelForChunks<kRowsPerChunk>(rowCount, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t chunk) {
        std::vector<Shadow> active;
        std::vector<Crossing> line;
        for (std::uint64_t j = begin; j < end; ++j) {
            FollowRow(part, grid, rows, static_cast<std::int64_t>(j), gap, active, line, tallies[chunk]);
        }
    });
    double length = 0.0;
    for (const Tally& tally : tallies) {
        count.crossings += tally.crossings;
        count.outside += tally.outside;
        count.mostHeld = std::max(count.mostHeld, tally.mostHeld);
        count.tested += tally.tested;
        count.moved += tally.moved;
        count.inOrder = count.inOrder && tally.inOrder;
        length += tally.length;
    }
    return length;
}

// The axis along which the part's box casts its largest shadow.
int WidestShadowAxis(const TriangleMesh& part) {
    Vec3d low{3e38, 3e38, 3e38}, high{-3e38, -3e38, -3e38};
    for (const Vertex& vertex : part.vertices) {
        low = Min(low, ToDouble(vertex.position));
        high = Max(high, ToDouble(vertex.position));
    }
    const Vec3d size = high - low;
    const double shadow[3] = {size.y * size.z, size.z * size.x, size.x * size.y};
    return static_cast<int>(std::max_element(shadow, shadow + 3) - shadow);
}

}  // namespace

OuterCrossings CountOuterCrossings(const TriangleMesh& part, double spacing, double gap) {
    OuterCrossings count;
    if (!IsValidMesh(part) || part.indices.empty() || !(spacing > 0.0)) return count;
    const int widest = WidestShadowAxis(part);
    for (int axis = 0; axis < 3; ++axis) {
        const LineGrid grid = PlaceLines(part, axis, spacing);
        const double length = CountAlongLines(part, grid, gap, count);
        if (axis == widest) count.insideVolume = length * grid.spacing * grid.spacing;
    }
    return count;
}

bool FacesAllOutside(const TriangleMesh& part, double spacing) {
    if (!IsValidMesh(part) || part.indices.empty()) return false;
    const OuterCrossings count = CountOuterCrossings(part, spacing, 0.0);
    return count.inOrder && count.outside == count.crossings;
}

double OutsideAreaShare(const TriangleMesh& part) { return MeasureJoinedFigures(part).outsideShare; }

JoinedFigures MeasureJoinedFigures(const TriangleMesh& part) {
    JoinedFigures figures;
    if (!IsValidMesh(part) || part.indices.empty()) return figures;
    Vec3d low{3e38, 3e38, 3e38}, high{-3e38, -3e38, -3e38};
    for (const Vertex& vertex : part.vertices) {
        low = Min(low, ToDouble(vertex.position));
        high = Max(high, ToDouble(vertex.position));
    }
    const double longest = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    const OuterCrossings count = CountOuterCrossings(part, longest / 256.0, kThinnestPrintableGap);
    if (count.crossings == 0) return figures;
    figures.outsideShare = static_cast<double>(count.outside) / static_cast<double>(count.crossings);
    figures.measured = count.inOrder;
    if (figures.measured) figures.volume = count.insideVolume;
    return figures;
}

}  // namespace ridgeforge::mesh
