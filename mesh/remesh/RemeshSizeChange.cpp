// The size of a remeshed part against the part: areas and volumes summed in
// double from corners taken relative to the box's centre (so that a part far
// from the origin measures as it does near it), the volume by the divergence
// theorem, which only means what the part holds when its surface is closed.
// A remesh keeps the surface where it was; a cell coarser than the part's
// features, or a contouring that closes an open part, does not, and the
// figures say so.
#include "mesh/remesh/RemeshSizeChange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "text/Format.h"
#include "text/NumberText.h"

namespace ridgeforge::mesh {
namespace {

// More than this share off the part's figure is said; outside [1/kRefusedRatio,
// kRefusedRatio] times it, the result is not the part any more.
constexpr double kChangedShare = 0.1;
constexpr double kRefusedRatio = 2.0;

bool HasOpenEdge(const TriangleMesh& mesh) {
    const std::vector<SortedEdge> edges = BuildSortedEdgeKeys(mesh);
    for (std::size_t e = 0; e < edges.size();) {
        std::size_t next = e + 1;
        while (next < edges.size() && edges[next].first == edges[e].first) ++next;
        if (next - e == 1) return true;
        e = next;
    }
    return false;
}

// Cubic or square millimetres: whole numbers grouped by three from 100 up,
// three significant digits below, however small the part.
std::string FigureText(double value) {
    const double size = std::fabs(value);
    const std::string sign = value < 0.0 ? "-" : "";
    if (size >= 99.5) return sign + FormatCount(static_cast<std::uint64_t>(std::llround(size)));
    if (size == 0.0) return "0";
    const int decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(size))), 0, 15);
    return sign + FormatFixed(size, decimals);
}

// "(+14 %)", "(-97 %)", "(0 %)".
std::string ShareText(double before, double after) {
    const long long percent = std::llround((after - before) / before * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "(%s%lld %%)", percent > 0 ? "+" : "", percent);
    return text;
}

bool VolumeJudged(const RemeshSizeChange& c) {
    return c.part.closed && c.result.closed && c.part.volumeCubicMillimetres > 0.0;
}

}  // namespace

SurfaceFigures MeasureSurfaceFigures(const TriangleMesh& mesh) {
    SurfaceFigures figures;
    if (!IsValidMesh(mesh) || mesh.indices.empty()) return figures;
    Vec3d low = ToDouble(mesh.vertices[mesh.indices[0]].position), high = low;
    for (const std::uint32_t i : mesh.indices) {
        const Vec3d p = ToDouble(mesh.vertices[i].position);
        for (int a = 0; a < 3; ++a) low[a] = std::fmin(low[a], p[a]), high[a] = std::fmax(high[a], p[a]);
    }
    const Vec3d centre = (low + high) * 0.5;
    double area = 0.0, volume = 0.0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vec3d a = ToDouble(mesh.vertices[mesh.indices[t]].position) - centre;
        const Vec3d b = ToDouble(mesh.vertices[mesh.indices[t + 1]].position) - centre;
        const Vec3d c = ToDouble(mesh.vertices[mesh.indices[t + 2]].position) - centre;
        area += 0.5 * Length(Cross(b - a, c - a));
        volume += Dot(a, Cross(b, c));
    }
    figures.areaSquareMillimetres = area;
    figures.closed = !HasOpenEdge(mesh);
    if (figures.closed) figures.volumeCubicMillimetres = volume / 6.0;
    return figures;
}

RemeshSizeChange JudgeRemeshSize(const SurfaceFigures& part, const SurfaceFigures& result) {
    RemeshSizeChange change{part, result, RemeshSizeVerdict::kKept};
    if (!(part.areaSquareMillimetres > 0.0)) return change;
    const double area = result.areaSquareMillimetres / part.areaSquareMillimetres;
    bool refused = !(area >= 1.0 / kRefusedRatio && area <= kRefusedRatio);
    bool changed = std::fabs(area - 1.0) > kChangedShare || (!part.closed && result.closed);
    if (VolumeJudged(change)) {
        const double volume = result.volumeCubicMillimetres / part.volumeCubicMillimetres;
        refused = refused || !(volume >= 1.0 / kRefusedRatio && volume <= kRefusedRatio);
        changed = changed || std::fabs(volume - 1.0) > kChangedShare;
    }
    change.verdict = refused ? RemeshSizeVerdict::kRefused
                             : (changed ? RemeshSizeVerdict::kChanged : RemeshSizeVerdict::kKept);
    return change;
}

std::string FormatRemeshSizeChange(const RemeshSizeChange& change) {
    if (change.verdict == RemeshSizeVerdict::kKept) return {};
    const SurfaceFigures& part = change.part;
    const SurfaceFigures& result = change.result;
    std::string text;
    if (VolumeJudged(change)) {
        text = "volume " + FigureText(part.volumeCubicMillimetres) + " to " +
               FigureText(result.volumeCubicMillimetres) + " cubic mm " +
               ShareText(part.volumeCubicMillimetres, result.volumeCubicMillimetres) + ", ";
    } else if (!part.closed && result.closed) {
        text = "the part is open and the result closed, enclosing " + FigureText(result.volumeCubicMillimetres) +
               " cubic mm; ";
    }
    return text + "area " + FigureText(part.areaSquareMillimetres) + " to " +
           FigureText(result.areaSquareMillimetres) + " square mm " +
           ShareText(part.areaSquareMillimetres, result.areaSquareMillimetres);
}

}  // namespace ridgeforge::mesh
