// Each triangle is crossed with the lines its shadow on the grid's plane
// holds (a point-in-triangle test in that plane), the crossings are sorted
// along each line, entering before leaving at one place, so that two faces
// that touch back to back read as inside, and the count of bodies the line
// is in is followed from one crossing to the next; a way out followed by a
// way in closer than the gap is inside too. The lines sit at odd
// fractions of the spacing, off a part's round-numbered edges and corners.
#include "mesh/remesh/OuterSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/ShellWalls.h"

namespace ridgeforge::mesh {
namespace {

constexpr double kMostLines = 1 << 20;

struct Crossing {
    std::uint64_t line;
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

// The crossings of triangle t with the lines, appended to `out`.
void CrossTriangle(const TriangleMesh& part, std::uint64_t t, const LineGrid& g, std::vector<Crossing>& out) {
    Vec3d p[3];
    for (int k = 0; k < 3; ++k) p[k] = ToDouble(part.vertices[part.indices[3 * t + k]].position);
    const Vec3d normal = Cross(p[1] - p[0], p[2] - p[0]);
    if (!(normal[g.axis] != 0.0)) return;
    const int inward = normal[g.axis] > 0.0 ? -1 : 1;
    const double lowU = std::min({p[0][g.u], p[1][g.u], p[2][g.u]}), highU = std::max({p[0][g.u], p[1][g.u], p[2][g.u]});
    const double lowV = std::min({p[0][g.v], p[1][g.v], p[2][g.v]}), highV = std::max({p[0][g.v], p[1][g.v], p[2][g.v]});
    const auto first = [&g](double at, double low) { return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil((at - low) / g.spacing))); };
    const auto last = [&g](double at, double low, std::int64_t count) {
        return std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(std::floor((at - low) / g.spacing)));
    };
    const double area = normal[g.axis];
    for (std::int64_t i = first(lowU, g.lowU); i <= last(highU, g.lowU, g.countU); ++i) {
        const double u = g.lowU + static_cast<double>(i) * g.spacing;
        for (std::int64_t j = first(lowV, g.lowV); j <= last(highV, g.lowV, g.countV); ++j) {
            const double v = g.lowV + static_cast<double>(j) * g.spacing;
            // Twice the signed areas of the point's three sub-triangles, in
            // the plane, of the triangle's winding.
            double w[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3d& a = p[(k + 1) % 3];
                const Vec3d& b = p[(k + 2) % 3];
                w[k] = (a[g.u] - u) * (b[g.v] - v) - (b[g.u] - u) * (a[g.v] - v);
            }
            const bool inside = area > 0.0 ? (w[0] >= 0.0 && w[1] >= 0.0 && w[2] >= 0.0)
                                            : (w[0] <= 0.0 && w[1] <= 0.0 && w[2] <= 0.0);
            if (!inside) continue;
            const double at = (w[0] * p[0][g.axis] + w[1] * p[1][g.axis] + w[2] * p[2][g.axis]) / area;
            out.push_back({static_cast<std::uint64_t>(j * g.countU + i), at, inward});
        }
    }
}

// Returns the length of line inside a body, gaps under `gap` counted in.
double CountAlongLines(const TriangleMesh& part, const LineGrid& grid, double gap, OuterCrossings& count) {
    constexpr std::uint64_t kChunk = 4096;
    const std::uint64_t triangles = part.TriangleCount();
    std::vector<std::vector<Crossing>> found((triangles + kChunk - 1) / kChunk);
    ParallelForChunks<kChunk>(triangles, [&](std::uint64_t begin, std::uint64_t end, std::uint64_t chunk) {
        for (std::uint64_t t = begin; t < end; ++t) CrossTriangle(part, t, grid, found[chunk]);
    });
    std::vector<Crossing> all;
    for (std::vector<Crossing>& list : found) {
        all.insert(all.end(), list.begin(), list.end());
        std::vector<Crossing>().swap(list);
    }
    std::sort(all.begin(), all.end(), [](const Crossing& a, const Crossing& b) {
        return std::tie(a.line, a.at, b.inward) < std::tie(b.line, b.at, a.inward);
    });
    count.crossings += all.size();
    int inside = 0;
    bool leftOutside = false;  // the crossing before was a way out
    double length = 0.0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (inside > 0 || (leftOutside && all[k].at - all[k - 1].at < gap)) {
            if (k > 0 && all[k].line == all[k - 1].line) length += all[k].at - all[k - 1].at;
        }
        if (k > 0 && all[k].line != all[k - 1].line) {
            count.inOrder = count.inOrder && inside == 0;
            inside = 0;
            leftOutside = false;
        }
        const int next = inside + all[k].inward;
        if (next < 0) count.inOrder = false;
        const bool out = (inside == 0 && next == 1) || (inside == 1 && next == 0);
        if (inside == 0 && next == 1 && leftOutside && all[k].at - all[k - 1].at < gap) {
            --count.outside;  // the way out before, and this way in, lie inside
        } else if (out) {
            ++count.outside;
        }
        leftOutside = inside == 1 && next == 0;
        inside = next;
    }
    count.inOrder = count.inOrder && inside == 0;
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
