// Build of the sparse field: size and placement, column crossings, and the
// choice of the bricks to store. Voxel values are filled in VoxelValues.cpp,
// nearest triangles found in NearestTriangles.cpp.
#include "relief/displacement/SparseDistanceGrid.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "mesh/CancellableLoop.h"
#include "relief/displacement/SparseGridBuild.h"
#include "platform/Memory.h"

namespace ridgeforge::mesh {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change to the wall clock during a build cannot make a step's
// time negative or wrong.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using ColumnHit = std::pair<std::uint32_t, float>;

// Crossings of the vertical lines through the voxel columns with one triangle.
void CrossTriangle(const TriangleMesh& part, std::size_t t, const SparseDistanceGrid& grid,
                   std::vector<ColumnHit>& out) {
    const Vec3d p[3] = {ToDouble(part.vertices[part.indices[3 * t]].position),
                        ToDouble(part.vertices[part.indices[3 * t + 1]].position),
                        ToDouble(part.vertices[part.indices[3 * t + 2]].position)};
    // Twice the signed area of the triangle seen from above. Zero means the triangle stands
    // vertical and no column passes through its inside.
    const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (area == 0.0 || std::isnan(area)) return;
    // Multiplying each edge function by this sign makes the inside positive for either winding.
    const double sign = area > 0.0 ? 1.0 : -1.0;
    const double cell = grid.cellSize;
    // Gives the columns whose position along one axis lies in the triangle's box: the ceiling of
    // the low end and the floor of the high end, clamped to the grid. For example, with origin 0,
    // cell 1 and x from 2.3 to 5.7, the columns run from 3 to 5.
    const auto range = [&](int axis, std::int64_t count, std::int64_t& first, std::int64_t& last) {
        const double lo = std::min({p[0][axis], p[1][axis], p[2][axis]});
        const double hi = std::max({p[0][axis], p[1][axis], p[2][axis]});
        first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil((lo - grid.origin[axis]) / cell)));
        last =
            std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(std::floor((hi - grid.origin[axis]) / cell)));
    };
    std::int64_t i0, i1, j0, j1;
    range(0, grid.nx, i0, i1);
    range(1, grid.ny, j0, j1);
    const double absArea = area * sign;
    // A huge triangle over a fine grid crosses many columns: a stop is seen
    // within it, not only between chunks of triangles.
    const bool huge = j1 - j0 > 64;
    for (std::int64_t j = j0; j <= j1; ++j) {
        if (huge && PollCancel()) throw Stopped{};
        const double y = grid.origin[1] + static_cast<double>(j) * cell;
        // Only the columns near where the line y meets the triangle: a long
        // triangle lying across x and y would otherwise test every column of
        // its box. One column of slack each side keeps every column the edge
        // test below accepts.
        double xLow = std::numeric_limits<double>::max(), xHigh = -xLow;
        for (int e = 0; e < 3; ++e) {
            const Vec3d& a = p[e];
            const Vec3d& b = p[(e + 1) % 3];
            // An edge wholly above or wholly below the line y cannot meet it.
            if ((a.y < y && b.y < y) || (a.y > y && b.y > y)) continue;
            // A horizontal edge lying on the line gives both of its ends as the span. Any other
            // edge gives its one crossing point.
            const double x = a.y == b.y ? a.x : a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
            xLow = std::min({xLow, x, a.y == b.y ? b.x : x});
            xHigh = std::max({xHigh, x, a.y == b.y ? b.x : x});
        }
        // No edge reached this row, so the triangle has no column in it.
        if (xLow > xHigh) continue;
        // Widens the span by one column on each side and keeps it within the triangle's box, i0 to
        // i1.
        const std::int64_t iFirst = std::max(
            i0, static_cast<std::int64_t>(std::max(std::floor((xLow - grid.origin[0]) / cell) - 1.0, static_cast<double>(i0))));
        const std::int64_t iLast = std::min(
            i1, static_cast<std::int64_t>(std::min(std::ceil((xHigh - grid.origin[0]) / cell) + 1.0, static_cast<double>(i1))));
        for (std::int64_t i = iFirst; i <= iLast; ++i) {
            const double x = grid.origin[0] + static_cast<double>(i) * cell;
            // Edge function opposite each corner, positive inside.
            double w[3];
            for (int e = 0; e < 3; ++e) {
                const Vec3d& a = p[(e + 1) % 3];
                const Vec3d& b = p[(e + 2) % 3];
                w[e] = sign * ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x));
            }
            // A weight of zero is accepted, so a column lying exactly on an edge counts for each
            // triangle that takes it. The fractional offsets of the origin keep columns off such
            // edges.
            if (w[0] < 0.0 || w[1] < 0.0 || w[2] < 0.0) continue;
            // The three weights sum to absArea, so dividing by it gives the barycentric mix of the
            // corners' heights.
            const double z = (w[0] * p[0].z + w[1] * p[1].z + w[2] * p[2].z) / absArea;
            out.emplace_back(static_cast<std::uint32_t>(j * grid.nx + i), static_cast<float>(z));
        }
    }
}

// Step 4: every column's crossings, sorted. False when their number would not
// fit the 32-bit column offsets.
bool BuildColumns(const TriangleMesh& part, SparseDistanceGrid& grid, SparseDistanceGridStats& stats) {
    const std::uint64_t triangles = part.indices.size() / 3;
    constexpr std::uint64_t kTriangleChunk = 4096;
    // One hit list per chunk of 4096 triangles, picked by chunk index. Threads therefore fill
    // separate vectors with no lock.
    std::vector<std::vector<ColumnHit>> hits((triangles + kTriangleChunk - 1) / kTriangleChunk);
    ParallelForChunks<kTriangleChunk>(triangles, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t chunk) {
        for (std::uint64_t t = begin; t < end; ++t) CrossTriangle(part, t, grid, hits[chunk]);
    });
    const std::uint64_t columns = static_cast<std::uint64_t>(grid.nx * grid.ny);
    std::uint64_t total = 0;
    for (const auto& list : hits) total += list.size();
    // The offsets hold 32-bit values, so a total over 2^32 − 1 cannot be indexed, and Build
    // refuses the grid.
    if (total > 0xFFFFFFFFull) return false;
    // A counting sort: entry c + 1 first counts column c's crossings.
    grid.columnOffsets.assign(columns + 1, 0);
    // The serial passes over the crossings poll every million of them.
    const auto poll = [](std::size_t k) {
        // Fires when the low 20 bits of k are zero, that is, once every 1,048,576 crossings within
        // each list.
        if ((k & 0xFFFFFu) == 0) ThrowIfStopped(CurrentCancelContext());
    };
    for (const auto& list : hits) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            poll(k);
            ++grid.columnOffsets[list[k].first + 1];
        }
    }
    // The prefix sum turns counts into ranges: column c runs from offsets[c] to offsets[c + 1].
    // For example, counts 2, 0, 3 give offsets 0, 2, 2, 5.
    for (std::uint64_t c = 0; c < columns; ++c) grid.columnOffsets[c + 1] += grid.columnOffsets[c];
    grid.columnCrossings.resize(total);
    {
        // Each column's write cursor starts at its offset and moves on one place per crossing
        // placed.
        std::vector<std::uint32_t> next(grid.columnOffsets.begin(), grid.columnOffsets.end() - 1);
        for (const auto& list : hits) {
            for (std::size_t k = 0; k < list.size(); ++k) {
                poll(k);
                grid.columnCrossings[next[list[k].first]++] = list[k].second;
            }
        }
    }
    // The per-chunk lists are freed before the sort, so the crossings are not held twice while the
    // columns are sorted.
    hits.clear();
    std::atomic<std::uint64_t> odd{0};
    ParallelForChunks<1024>(columns, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t) {
        std::uint64_t chunkOdd = 0;
        for (std::uint64_t c = begin; c < end; ++c) {
            float* first = grid.columnCrossings.data() + grid.columnOffsets[c];
            float* last = grid.columnCrossings.data() + grid.columnOffsets[c + 1];
            // Sorted columns let CrossingsBelow binary-search them. A column with an odd count
            // ends up inside the part, and such columns are tallied in stats.oddColumns.
            std::sort(first, last);
            chunkOdd += static_cast<std::uint64_t>(last - first) & 1u;
        }
        // Each chunk adds its tally once, which keeps the atomic out of the inner loop.
        odd.fetch_add(chunkOdd);
    });
    stats.oddColumns = odd.load();
    return true;
}

// Step 5: the bricks that hold a voxel within band + cell, along each axis,
// of the surface, in slot order. A triangle longer than a brick is cut, by
// halving its longest edge, into pieces no longer than a brick, and each
// piece marks the bricks about its own box: the marked bricks follow the
// surface, so a part of a few long triangles lying across the grid marks
// about as many as it would standing along an axis.
constexpr std::uint64_t kCandidateChunk = 64;

struct Piece {
    Vec3d at[3];
};

// Marks every brick holding a voxel inside the piece's box grown by reach.
void MarkAroundBox(const Piece& piece, const SparseDistanceGrid& grid, double reach,
                   std::vector<std::uint8_t>& marked) {
    const std::int64_t counts[3] = {grid.nx, grid.ny, grid.nz};
    const std::int64_t bricks[3] = {grid.bx, grid.by, grid.bz};
    std::int64_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const double low = std::min({piece.at[0][a], piece.at[1][a], piece.at[2][a]});
        const double high = std::max({piece.at[0][a], piece.at[1][a], piece.at[2][a]});
        // The ceiling and floor keep only voxels lying inside the box widened by reach on each
        // side.
        const double l = std::ceil((low - reach - grid.origin[a]) / grid.cellSize);
        const double h = std::floor((high + reach - grid.origin[a]) / grid.cellSize);
        const double last = static_cast<double>(counts[a] - 1);
        // Written as negated comparisons, so a box that is NaN, or wholly off the grid on this
        // axis, marks nothing.
        if (!(l <= last) || !(h >= 0.0) || !(l <= h)) return;
        // Shifting by 3 turns a voxel index into a brick index, since a brick spans 8 voxels per
        // axis, 512 in all.
        lo[a] = static_cast<std::int64_t>(std::clamp(l, 0.0, last)) >> 3;
        hi[a] = std::min(static_cast<std::int64_t>(std::clamp(h, 0.0, last)) >> 3, bricks[a] - 1);
    }
    for (std::int64_t k = lo[2]; k <= hi[2]; ++k) {
        for (std::int64_t j = lo[1]; j <= hi[1]; ++j) {
            for (std::int64_t i = lo[0]; i <= hi[0]; ++i) {
                // Neighbouring pieces mark mostly the same bricks: a read
                // spares the shared line a write.
                std::atomic_ref<std::uint8_t> slot(marked[static_cast<std::size_t>((k * grid.by + j) * grid.bx + i)]);
                if (slot.load(std::memory_order_relaxed) == 0) slot.store(1, std::memory_order_relaxed);
            }
        }
    }
}

// The pieces of one triangle, each no longer than `longest` (a triangle that
// is not finite stays whole: its box marks nothing).
void MarkAroundTriangle(Piece whole, const SparseDistanceGrid& grid, double reach, double longest,
                        std::vector<Piece>& stack, std::vector<std::uint8_t>& marked) {
    // One stack is reused for every triangle of a chunk, which saves an allocation per triangle.
    stack.assign(1, whole);
    // A huge triangle over a fine grid is many pieces: a stop is seen
    // within it, not only between chunks of triangles.
    std::uint64_t pieces = 0;
    while (!stack.empty()) {
        // Polls for a stop once every 4096 pieces.
        if ((++pieces & 4095u) == 0 && PollCancel()) throw Stopped{};
        const Piece piece = stack.back();
        stack.pop_back();
        int edge = 0;
        double length = -1.0;
        for (int e = 0; e < 3; ++e) {
            const double l = Length(piece.at[(e + 1) % 3] - piece.at[e]);
            if (l > length) {
                length = l;
                edge = e;
            }
        }
        // A NaN length also fails the comparison, so a non-finite piece goes whole to
        // MarkAroundBox, whose NaN box marks nothing.
        if (!(length > longest) || !std::isfinite(length)) {
            MarkAroundBox(piece, grid, reach, marked);
            continue;
        }
        const Vec3d& from = piece.at[edge];
        const Vec3d& to = piece.at[(edge + 1) % 3];
        const Vec3d& apex = piece.at[(edge + 2) % 3];
        // Halving the longest edge shrinks the pieces until every edge is at most `longest`. For
        // example, a piece 20 cells long against 8-cell bricks is split until all its pieces are 8
        // cells or less.
        const Vec3d middle = (from + to) * 0.5;
        stack.push_back({{from, middle, apex}});
        stack.push_back({{middle, to, apex}});
    }
}

std::vector<std::int64_t> CandidateBricks(const TriangleMesh& part, const SparseDistanceGrid& grid, double band) {
    // One cell beyond the band ensures that every voxel within the band has its brick marked.
    const double reach = band + grid.cellSize;
    const double brickEdge = 8.0 * grid.cellSize;
    // One byte per brick slot of the whole lattice, including bricks that stay empty.
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(grid.bx * grid.by * grid.bz), 0);
    ParallelForChunks<kCandidateChunk>(
        part.indices.size() / 3, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t) {
            std::vector<Piece> stack;
            for (std::uint64_t t = begin; t < end; ++t) {
                Piece whole;
                for (int k = 0; k < 3; ++k) whole.at[k] = ToDouble(part.vertices[part.indices[3 * t + k]].position);
                MarkAroundTriangle(whole, grid, reach, brickEdge, stack, marked);
            }
        });
    // Scanning the slots in order gives the candidates in ascending order.
    std::vector<std::int64_t> slots;
    for (std::size_t s = 0; s < marked.size(); ++s) {
        if (marked[s] != 0) slots.push_back(static_cast<std::int64_t>(s));
    }
    return slots;
}

// Step 6: the candidates with surface within reach of their centre.
std::vector<std::int64_t> KeptBricks(const TriangleMesh& part, const AabbTree& tree, const SparseDistanceGrid& grid,
                                     const std::vector<std::int64_t>& candidates, double band) {
    // Half the diagonal of the 7 cells spanned by a brick's voxel centres, about 6.06 cells, added
    // to the band. Any brick with a voxel within the band of the surface then has its centre
    // within reach.
    const float reach = static_cast<float>(band + std::sqrt(3.0) / 2.0 * 7.0 * grid.cellSize);
    std::vector<std::uint8_t> keep(candidates.size(), 0);
    ParallelForChunks<64>(candidates.size(), [&](std::uint64_t begin, std::uint64_t end, std::uint64_t) {
        for (std::uint64_t c = begin; c < end; ++c) {
            const std::int64_t slot = candidates[c];
            // Decodes the slot with x fastest, then y, then z. This is the inverse of (k·by +
            // j)·bx + i used when marking.
            const std::int64_t at[3] = {slot % grid.bx, slot / grid.bx % grid.by, slot / (grid.bx * grid.by)};
            Vec3d centre;
            for (int a = 0; a < 3; ++a) {
                // 3.5 cells from the brick's first voxel is the midpoint of its voxels 0 to 7.
                centre[a] = grid.origin[a] + (8.0 * static_cast<double>(at[a]) + 3.5) * grid.cellSize;
            }
            // The query is limited to reach, so found means some surface lies within reach of the
            // centre.
            keep[c] = tree.ClosestPoint(part, ToFloat(centre), nullptr, 0, {}, reach).found ? 1 : 0;
        }
    });
    std::vector<std::int64_t> kept;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (keep[c] != 0) kept.push_back(candidates[c]);
    }
    return kept;
}

}  // namespace

namespace sparse {

double StoredBrickBytes(std::uint64_t bricks, std::int32_t mode) {
    double bytes = static_cast<double>(bricks) * kBrickBytes;
    // Mode 1 adds 16 bytes for each of a brick's 512 voxels. For example, 1000 bricks add
    // 8,192,000 bytes.
    if (mode == 1) bytes += static_cast<double>(bricks) * 512.0 * 8.0 * 2.0;
    return bytes;
}

double StoredBrickLimit() {
    const std::uint64_t installed = platform::PhysicalMemoryBytes();
    // The smaller of the fixed limit and the installed memory. A reading of 0 means the memory is
    // unknown, and the fixed limit is used.
    return installed == 0 ? kSparseGridByteLimit : std::min(kSparseGridByteLimit, static_cast<double>(installed));
}

bool StoredBricksFit(std::uint64_t bricks, std::int32_t mode) { return StoredBrickBytes(bricks, mode) <= StoredBrickLimit(); }

std::uint64_t CandidateBrickCount(const TriangleMesh& part, const SparseDistanceGrid& grid, double band) {
    return CandidateBricks(part, grid, band).size();
}

bool PlaceGrid(const TriangleMesh& part, double largestHeight, float cutPlaneZ, double cellSize,
               std::uint64_t voxelLimit, SparseDistanceGrid& grid, double& estimatedBytes) {
    // Step 1: band and margin.
    const double band = largestHeight + 2.0 * cellSize;
    // The margin leaves two more cells beyond the band on every side of the part's box.
    const double margin = band + 2.0 * cellSize;
    // 3e38 is near the float maximum, so any float vertex replaces these starting bounds.
    Vec3d low{3e38, 3e38, 3e38};
    Vec3d high{-3e38, -3e38, -3e38};
    for (const Vertex& v : part.vertices) {
        low = Min(low, ToDouble(v.position));
        high = Max(high, ToDouble(v.position));
    }
    // Step 2: size, refused before anything is allocated.
    double counts[3];
    // Counts the voxels needed to span the box plus both margins. For example, an extent of 10 mm
    // with a margin of 3 mm and a 1 mm cell gives ceil(16) + 1 = 17.
    for (int a = 0; a < 3; ++a) counts[a] = std::ceil((high[a] + margin - (low[a] - margin)) / cellSize) + 1.0;
    const auto bricksAlong = [](double n) { return std::ceil(n / 8.0); };
    estimatedBytes =
        bricksAlong(counts[0]) * bricksAlong(counts[1]) * bricksAlong(counts[2]) * 5.0 + counts[0] * counts[1] * 4.0;
    const double voxels = counts[0] * counts[1] * counts[2];
    // The negated comparison also refuses a NaN voxel count. The grid is left untouched, since
    // nothing has been assigned yet.
    if (!std::isfinite(estimatedBytes) || estimatedBytes > kSparseGridByteLimit ||
        !(voxels <= static_cast<double>(voxelLimit))) {
        return false;
    }
    // Step 3: placement; the odd fractions keep columns off the part's own
    // edges and vertices, and the cut plane falls between two layers.
    grid.cellSize = cellSize;
    grid.bandValue = static_cast<float>(band);
    grid.nx = static_cast<std::int64_t>(counts[0]);
    grid.ny = static_cast<std::int64_t>(counts[1]);
    grid.nz = static_cast<std::int64_t>(counts[2]);
    const double lowZ = low.z - margin;
    grid.origin[0] = low.x - margin + 0.3183 * cellSize;
    grid.origin[1] = low.y - margin + 0.2718 * cellSize;
    // Puts the cut plane half a cell above a layer. For example, with a cut of 0, lowZ of −3.2 and
    // a 1 mm cell, the origin is −3.5, and the layers at −0.5 and 0.5 straddle the cut.
    grid.origin[2] = cutPlaneZ - (std::floor((cutPlaneZ - lowZ) / cellSize) + 0.5) * cellSize;
    // Rounded up, so the last brick along an axis may be only partly inside the lattice.
    grid.bx = (grid.nx + 7) / 8;
    grid.by = (grid.ny + 7) / 8;
    grid.bz = (grid.nz + 7) / 8;
    return true;
}

std::vector<std::int64_t> ChooseBricks(const TriangleMesh& part, const AabbTree& tree, const SparseDistanceGrid& grid,
                                       double band, std::uint64_t* candidateCount) {
    const std::vector<std::int64_t> candidates = CandidateBricks(part, grid, band);
    // The number of candidates is reported before the reach test trims them.
    if (candidateCount != nullptr) *candidateCount = candidates.size();
    return KeptBricks(part, tree, grid, candidates, band);
}

Vec3d VoxelPosition(const SparseDistanceGrid& grid, std::int64_t i, std::int64_t j, std::int64_t k) {
    return {grid.origin[0] + static_cast<double>(i) * grid.cellSize,
            grid.origin[1] + static_cast<double>(j) * grid.cellSize,
            grid.origin[2] + static_cast<double>(k) * grid.cellSize};
}

std::vector<TriangleCorners> CornerTable(const TriangleMesh& part) {
    std::vector<TriangleCorners> table;
    AssignAsking(table, part.indices.size() / 3, TriangleCorners{}, CurrentCancelContext());
    ParallelForChunks<16384>(table.size(), [&](std::uint64_t begin, std::uint64_t end, std::uint64_t) {
        for (std::uint64_t t = begin; t < end; ++t) {
            for (int k = 0; k < 3; ++k) table[t].at[k] = part.vertices[part.indices[3 * t + k]].position;
        }
    });
    return table;
}

}  // namespace sparse

std::uint64_t SparseDistanceGrid::CrossingsBelow(std::int64_t i, std::int64_t j, float z) const {
    const std::size_t column = static_cast<std::size_t>(j * nx + i);
    // Also catches an index beyond the table, or a grid whose columns were never built. Either
    // case counts as no crossings.
    if (column + 1 >= columnOffsets.size()) return 0;
    const float* first = columnCrossings.data() + columnOffsets[column];
    const float* last = columnCrossings.data() + columnOffsets[column + 1];
    // lower_bound on the sorted column counts the crossings strictly below z.
    return static_cast<std::uint64_t>(std::lower_bound(first, last, z) - first);
}

float SparseDistanceGrid::Sample(std::int64_t i, std::int64_t j, std::int64_t k) const {
    const std::int64_t index = VoxelIndex(i, j, k);
    // Only stored voxels hold a computed value. Elsewhere the parity of the column decides the
    // sign.
    if (index >= 0) return values[static_cast<std::size_t>(index)];
    const float z = static_cast<float>(origin[2] + static_cast<double>(k) * cellSize);
    // An odd count means inside. For example, crossings at 1.0 and 4.0 with z = 2.5 leave one
    // below, so the sample is −bandValue.
    return (CrossingsBelow(i, j, z) & 1u) != 0 ? -bandValue : bandValue;
}

void SparseDistanceGrid::Gradient(std::int64_t i, std::int64_t j, std::int64_t k, double gradient[3]) const {
    const std::int64_t at[3] = {i, j, k};
    const std::int64_t counts[3] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a) {
        // A central difference inside the grid and a one-sided one at its border. Dividing by the
        // real step gives 2 cells or 1 cell, and an axis of a single voxel gets 0.
        const std::int64_t previous = std::max<std::int64_t>(at[a] - 1, 0);
        const std::int64_t next = std::min(at[a] + 1, counts[a] - 1);
        if (next == previous) {
            gradient[a] = 0.0;
            continue;
        }
        std::int64_t p[3] = {i, j, k};
        std::int64_t n[3] = {i, j, k};
        p[a] = previous;
        n[a] = next;
        gradient[a] = (static_cast<double>(Sample(n[0], n[1], n[2])) - Sample(p[0], p[1], p[2])) /
                      (static_cast<double>(next - previous) * cellSize);
    }
}

bool SparseDistanceGrid::Build(const TriangleMesh& part, const AabbTree& tree, const std::vector<float>& heights,
                               float cutPlaneZ, double cellSize, SparseDistanceGrid& grid,
                               SparseDistanceGridStats& stats, std::uint64_t voxelLimit, std::int32_t mode,
                               bool check, ChosenGridBricks chosen) {
    // Reset first, so any return of false leaves an empty grid and zeroed stats.
    grid = SparseDistanceGrid{};
    stats = SparseDistanceGridStats{};
    if (!IsValidMesh(part) || part.indices.empty() || heights.size() != part.vertices.size() || !(cellSize > 0.0)) {
        return false;
    }
    const auto startColumns = Clock::now();
    double largest = 0.0;
    // The largest absolute height sets both the band and the margin of the placement.
    for (const float h : heights) largest = std::max(largest, static_cast<double>(std::fabs(h)));
    const double band = largest + 2.0 * cellSize;
    if (!sparse::PlaceGrid(part, largest, cutPlaneZ, cellSize, voxelLimit, grid, stats.estimatedBytes)) {
        grid = SparseDistanceGrid{};
        stats.refused = true;
        return false;
    }

    // Refused when the crossings overflow the 32-bit offsets.
    if (!BuildColumns(part, grid, stats)) {
        stats.refused = true;
        return false;
    }
    stats.columnsSeconds = SecondsSince(startColumns);

    const auto startBricks = Clock::now();
    sparse::StoredBricks bricks;
    // Bricks chosen earlier, with their candidate count, are taken as they are. Per the estimate's
    // header they must come from the same part, largest height, cut and cell.
    if (chosen.slots != nullptr) {
        bricks.slots = *chosen.slots;
        stats.candidateBricks = chosen.candidates;
    } else {
        bricks.slots = sparse::ChooseBricks(part, tree, grid, band, &stats.candidateBricks);
    }
    // The second memory gate, weighed once the number of stored bricks is known.
    if (!sparse::StoredBricksFit(bricks.slots.size(), mode)) {
        stats.refused = true;
        return false;
    }
    // The tables below run to hundreds of megabytes on a part of millions of
    // triangles: they are filled a stretch at a time, asking between.
    CancelContext* const context = CurrentCancelContext();
    // −1 marks a slot with no stored brick. A stored brick's entry is its place in slots, which
    // also sets where its 512 values and flags start.
    AssignAsking(grid.brickTable, static_cast<std::size_t>(grid.bx * grid.by * grid.bz), -1, context);
    for (std::size_t b = 0; b < bricks.slots.size(); ++b) {
        grid.brickTable[static_cast<std::size_t>(bricks.slots[b])] = static_cast<std::int32_t>(b);
    }
    AssignAsking(grid.values, bricks.slots.size() * 512, 0.0f, context);
    AssignAsking(grid.reliefFlags, bricks.slots.size() * 512, std::uint8_t{0}, context);
    stats.bricksSeconds = SecondsSince(startBricks);

    const std::vector<sparse::TriangleCorners> corners = sparse::CornerTable(part);
    std::vector<std::uint64_t> seeds;
    // Nearest triangles are found only in mode 1, and the check runs only in that mode too.
    if (mode == 1) seeds = sparse::FindNearestTriangles(corners, grid, bricks, stats);
    const auto startValues = Clock::now();
    sparse::FillVoxelValues(part, corners, tree, heights, cutPlaneZ, grid, bricks, seeds, check && mode == 1, stats);
    stats.valuesSeconds = SecondsSince(startValues);
    return true;
}

}  // namespace ridgeforge::mesh
