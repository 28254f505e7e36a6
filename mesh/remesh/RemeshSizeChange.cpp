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

#include "mesh/ParallelChunks.h"
#include "text/Format.h"
#include "text/NumberText.h"

namespace ridgeforge::mesh {
namespace {

// More than this share off the part's figure is said; outside [1/kRefusedRatio,
// kRefusedRatio] times it, the result is not the part any more.
constexpr double kChangedShare = 0.1;
constexpr double kRefusedRatio = 2.0;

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

// Whether the share that `ratio` is off 1 reads as a whole percent, rounded
// as the text rounds it.
bool ShowsAsAPercent(double ratio) { return std::llround(std::fabs(ratio - 1.0) * 100.0) != 0; }

// std::fmin and std::fmax as the library gives them (a NaN gives way to the
// other value; of two equal values, the second), written out: the compiler
// leaves those two as calls, and the box takes six a corner.
double Lower(double a, double b) { return a < b || std::isnan(b) ? a : b; }
double Higher(double a, double b) { return a > b || std::isnan(b) ? a : b; }

bool VolumeJudged(const RemeshSizeChange& c) {
    return c.part.closed && c.result.closed && c.part.volumeCubicMillimetres > 0.0;
}

}  // namespace

SurfaceFigures MeasureSurfaceFigures(const TriangleMesh& mesh, const KnownCounts* known) {
    SurfaceFigures figures;
    if (!IsValidMesh(mesh) || mesh.indices.empty()) return figures;
    // Each chunk keeps its own box and sums, joined in chunk order, so the
    // figures do not depend on the threads.
    constexpr std::size_t kChunk = 16384;
    const std::size_t triangles = mesh.indices.size() / 3;
    const std::size_t chunks = (triangles + kChunk - 1) / kChunk;
    struct Part {
        Vec3d low, high;
        double area = 0.0, volume = 0.0;
    };
    std::vector<Part> parts(chunks);
    const auto at = [&mesh](std::size_t corner) { return ToDouble(mesh.vertices[mesh.indices[corner]].position); };
    ForEachChunk(triangles, kChunk, [&](std::size_t begin, std::size_t end) {
        Part& part = parts[begin / kChunk];
        part.low = part.high = at(3 * begin);
        for (std::size_t i = 3 * begin; i < 3 * end; ++i) {
            const Vec3d p = at(i);
            for (int a = 0; a < 3; ++a) {
                part.low[a] = Lower(part.low[a], p[a]);
                part.high[a] = Higher(part.high[a], p[a]);
            }
        }
    });
    Vec3d low = parts.front().low, high = parts.front().high;
    for (const Part& part : parts) {
        for (int a = 0; a < 3; ++a) low[a] = Lower(low[a], part.low[a]), high[a] = Higher(high[a], part.high[a]);
    }
    const Vec3d centre = (low + high) * 0.5;
    ForEachChunk(triangles, kChunk, [&](std::size_t begin, std::size_t end) {
        Part& part = parts[begin / kChunk];
        for (std::size_t t = 3 * begin; t < 3 * end; t += 3) {
            const Vec3d a = at(t) - centre, b = at(t + 1) - centre, c = at(t + 2) - centre;
            part.area += 0.5 * Length(Cross(b - a, c - a));
            part.volume += Dot(a, Cross(b, c));
        }
    });
    double area = 0.0, volume = 0.0;
    for (const Part& part : parts) area += part.area, volume += part.volume;
    figures.areaSquareMillimetres = area;
    figures.closed =
        known != nullptr && known->edgesKnown ? known->openEdges == 0 : EdgeStatistics(mesh).openBoundaryEdges == 0;
    if (figures.closed) figures.volumeCubicMillimetres = volume / 6.0;
    return figures;
}

void JoinFigures(SurfaceFigures& part, const JoinedFigures& joined) {
    part.outsideAreaSquareMillimetres = part.areaSquareMillimetres * joined.outsideShare;
    if (joined.measured && part.closed) part.volumeCubicMillimetres = joined.volume;
}

RemeshSizeChange JudgeRemeshSize(const SurfaceFigures& part, const SurfaceFigures& result) {
    RemeshSizeChange change{part, result, RemeshSizeVerdict::kKept};
    if (!(part.areaSquareMillimetres > 0.0)) return change;
    // The faces where bodies touch or cross are no surface of the joined part.
    const double kept = part.outsideAreaSquareMillimetres > 0.0 ? part.outsideAreaSquareMillimetres
                                                                : part.areaSquareMillimetres;
    const double area = result.areaSquareMillimetres / kept;
    bool refused = !(area >= 1.0 / kRefusedRatio && area <= kRefusedRatio);
    // An open part closed by the remesh encloses what it did not; but where
    // the closing adds less area than reads as 1 %, it shut seams or pinholes
    // of an almost closed part, which changes nothing of its size.
    bool changed = std::fabs(area - 1.0) > kChangedShare || (!part.closed && result.closed && ShowsAsAPercent(area));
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
    const double area = part.outsideAreaSquareMillimetres > 0.0 ? part.outsideAreaSquareMillimetres
                                                                : part.areaSquareMillimetres;
    return text + "area " + FigureText(area) + " to " +
           FigureText(result.areaSquareMillimetres) + " square mm " +
           ShareText(area, result.areaSquareMillimetres);
}

}  // namespace ridgeforge::mesh
