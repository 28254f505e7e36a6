// A sparse grid of the cells each triangle passes through (a uniform grid
// of triangle lists, as ray tracers and collision tests have long used).
// A triangle is halved across its longest edge until every piece is no
// longer than a cell side, and listed in every cell the (slightly widened)
// box of a piece meets: a superset of the cells it crosses, never a cell
// more than a side away from it. The lists are sorted into one array by
// cell, found through an open-addressing table. A query reads the lists of
// the cells within its limit, drops the triangles seen twice and measures
// the rest exactly, so its work follows the surface that lies near the point,
// not the size of the triangles.
#include "mesh/remesh/SurfaceCells.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <execution>
#include <limits>

#include "mesh/ParallelChunks.h"

namespace ridgeforge::mesh {
namespace {

constexpr int kKeyBits = 21;
constexpr std::int64_t kMostCellsPerAxis = (std::int64_t{1} << kKeyBits) - 1;
constexpr std::size_t kChunk = 4096;
// Rounding of the corners and of the cuts moves a piece by far less than
// this share of a side; boxes and queries both widen by it.
constexpr double kPadShare = 1e-3;

struct Entry {
    std::uint64_t key;
    std::uint32_t triangle;
    bool operator<(const Entry& other) const {
        return key < other.key || (key == other.key && triangle < other.triangle);
    }
};

std::uint64_t KeyOf(std::int64_t x, std::int64_t y, std::int64_t z) {
    return static_cast<std::uint64_t>(x) | (static_cast<std::uint64_t>(y) << kKeyBits) |
           (static_cast<std::uint64_t>(z) << (2 * kKeyBits));
}

std::uint64_t Spread(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

void SortDistinct(std::vector<std::uint64_t>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

struct Piece {
    Vec3d p[3];
};

// Lists in `keys`, distinct and ascending, the cells that the boxes of the
// triangle's pieces no longer than `side` meet (`cellsOfBox` adds those of
// one box); false when they are more than `most`. A large triangle lists
// each cell from several pieces: the list is made distinct whenever it has
// doubled, so that it stays within twice its cells.
template <class CellsOfBox>
bool ListCells(const Piece& whole, double side, std::uint64_t most, const CellsOfBox& cellsOfBox,
               std::vector<std::uint64_t>& keys, std::vector<Piece>& pieces) {
    keys.clear();
    pieces.assign(1, whole);
    std::size_t compactAt = 4096;
    while (!pieces.empty()) {
        if (keys.size() >= compactAt) {
            SortDistinct(keys);
            if (keys.size() > most) return false;
            compactAt = std::max(compactAt, 2 * keys.size());
        }
        const Piece piece = pieces.back();
        pieces.pop_back();
        int longest = 0;  // the edge from corner longest to the next
        for (int k = 1; k < 3; ++k) {
            if (LengthSquared(piece.p[(k + 1) % 3] - piece.p[k]) >
                LengthSquared(piece.p[(longest + 1) % 3] - piece.p[longest]))
                longest = k;
        }
        const Vec3d& a = piece.p[longest];
        const Vec3d& b = piece.p[(longest + 1) % 3];
        if (LengthSquared(b - a) > side * side) {
            const Vec3d middle = (a + b) * 0.5;
            Piece first = piece, second = piece;
            first.p[(longest + 1) % 3] = middle;
            second.p[longest] = middle;
            pieces.push_back(first);
            pieces.push_back(second);
            continue;
        }
        Vec3d low, high;
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min({piece.p[0][k], piece.p[1][k], piece.p[2][k]});
            high[k] = std::max({piece.p[0][k], piece.p[1][k], piece.p[2][k]});
        }
        cellsOfBox(low, high, keys);
    }
    SortDistinct(keys);
    return keys.size() <= most;
}

}  // namespace

std::int64_t SurfaceCells::CellOf(double x, int axis) const {
    const double at = std::floor((x - origin_[axis]) / side_);
    return static_cast<std::int64_t>(std::clamp(at, 0.0, static_cast<double>(cells_[axis] - 1)));
}

std::int64_t SurfaceCells::Find(std::uint64_t key) const {
    for (std::uint64_t slot = Spread(key) & slotMask_;; slot = (slot + 1) & slotMask_) {
        const std::uint32_t held = slots_[slot];
        if (held == 0) return -1;
        if (keys_[held - 1] == key) return held - 1;
    }
}

bool SurfaceCells::Build(const TriangleMesh& mesh, float side, std::uint64_t mostEntries) {
    *this = SurfaceCells{};
    mostEntries = std::min<std::uint64_t>(mostEntries, std::numeric_limits<std::uint32_t>::max() - 1u);
    if (!(side > 0.0f) || !std::isfinite(side) || mesh.vertices.empty() || !IsValidMesh(mesh)) return false;
    Vec3d low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity()};
    Vec3d high = Vec3d{} - low;
    for (const Vertex& v : mesh.vertices) {
        if (!IsFinite(v.position)) return false;
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], double{v.position[k]});
            high[k] = std::max(high[k], double{v.position[k]});
        }
    }
    side_ = side;
    for (int k = 0; k < 3; ++k) {
        // A cell's room on each side, so that widened boxes stay inside.
        origin_[k] = low[k] - side_;
        const double cells = std::ceil((high[k] - low[k]) / side_) + 3.0;
        if (!(cells <= static_cast<double>(kMostCellsPerAxis))) return (*this = SurfaceCells{}), false;
        cells_[k] = static_cast<std::int64_t>(cells);
    }
    const double pad = kPadShare * side_;
    const auto cellsOfBox = [this, pad](const Vec3d& boxLow, const Vec3d& boxHigh, std::vector<std::uint64_t>& keys) {
        std::int64_t from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            from[k] = CellOf(boxLow[k] - pad, k);
            to[k] = CellOf(boxHigh[k] + pad, k);
        }
        for (std::int64_t z = from[2]; z <= to[2]; ++z) {
            for (std::int64_t y = from[1]; y <= to[1]; ++y) {
                for (std::int64_t x = from[0]; x <= to[0]; ++x) keys.push_back(KeyOf(x, y, z));
            }
        }
    };

    const std::size_t count = mesh.TriangleCount();
    std::vector<std::vector<Entry>> found((count + kChunk - 1) / kChunk);
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> over{false};
    ForEachChunk(count, kChunk, [&](std::size_t begin, std::size_t end) {
        std::vector<Entry>& mine = found[begin / kChunk];
        std::vector<std::uint64_t> keys;
        std::vector<Piece> pieces;
        for (std::size_t t = begin; t < end && !over.load(std::memory_order_relaxed); ++t) {
            Piece whole;
            for (int k = 0; k < 3; ++k) whole.p[k] = ToDouble(mesh.vertices[mesh.indices[3 * t + k]].position);
            const bool listed = ListCells(whole, side_, mostEntries, cellsOfBox, keys, pieces);
            if (!listed || total.fetch_add(keys.size(), std::memory_order_relaxed) + keys.size() > mostEntries) {
                over.store(true, std::memory_order_relaxed);
                break;
            }
            for (const std::uint64_t key : keys) mine.push_back({key, static_cast<std::uint32_t>(t)});
        }
    });
    if (over.load()) return (*this = SurfaceCells{}), false;

    std::vector<Entry> entries;
    entries.reserve(total.load());
    for (std::vector<Entry>& mine : found) {
        entries.insert(entries.end(), mine.begin(), mine.end());
        std::vector<Entry>().swap(mine);
    }
    std::sort(std::execution::par, entries.begin(), entries.end());
    triangles_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        triangles_[i] = entries[i].triangle;
        if (i == 0 || entries[i].key != entries[i - 1].key) {
            keys_.push_back(entries[i].key);
            first_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    first_.push_back(static_cast<std::uint32_t>(entries.size()));
    std::size_t slots = 16;
    while (slots < 2 * keys_.size()) slots *= 2;
    slots_.assign(slots, 0u);
    slotMask_ = slots - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        std::uint64_t slot = Spread(keys_[i]) & slotMask_;
        while (slots_[slot] != 0) slot = (slot + 1) & slotMask_;
        slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
    return true;
}

ClosestHit SurfaceCells::ClosestPoint(const TriangleMesh& mesh, const Vec3f& point, const TriangleSkipPredicate& skip,
                                      float maxDistance) const {
    ClosestHit result;
    if (keys_.empty() || !(maxDistance > 0.0f) || !IsFinite(point)) return result;
    const double reach = std::min(double{maxDistance}, side_);
    double best = reach * reach;
    const Vec3d p = ToDouble(point);
    const double pad = kPadShare * side_;
    std::int64_t from[3], to[3];
    for (int k = 0; k < 3; ++k) {
        // A point beyond the grid by more than the limit has no triangle near.
        const double low = origin_[k], high = origin_[k] + side_ * static_cast<double>(cells_[k]);
        if (p[k] + reach + pad < low || p[k] - reach - pad > high) return result;
        from[k] = CellOf(p[k] - reach - pad, k);
        to[k] = CellOf(p[k] + reach + pad, k);
    }
    thread_local std::vector<std::uint32_t> near;
    near.clear();
    for (std::int64_t z = from[2]; z <= to[2]; ++z) {
        for (std::int64_t y = from[1]; y <= to[1]; ++y) {
            for (std::int64_t x = from[0]; x <= to[0]; ++x) {
                // A corner cell of the block may lie wholly beyond the limit.
                const std::int64_t cell[3] = {x, y, z};
                double gap = 0.0;
                for (int k = 0; k < 3; ++k) {
                    const double lo = origin_[k] + side_ * static_cast<double>(cell[k]) - pad;
                    const double d = std::max({lo - p[k], p[k] - (lo + side_ + 2.0 * pad), 0.0});
                    gap += d * d;
                }
                if (gap >= best) continue;
                ++result.nodesVisited;
                const std::int64_t at = Find(KeyOf(x, y, z));
                if (at < 0) continue;
                near.insert(near.end(), triangles_.begin() + first_[static_cast<std::size_t>(at)],
                            triangles_.begin() + first_[static_cast<std::size_t>(at) + 1]);
            }
        }
    }
    result.trianglesMeasured = static_cast<std::uint32_t>(near.size());
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (const std::uint32_t t : near) {
        if (skip && skip(t)) continue;
        TakeIfNearer(mesh, t, p, best, result);
    }
    if (result.found) result.distance = static_cast<float>(std::sqrt(best));
    return result;
}

}  // namespace ridgeforge::mesh
