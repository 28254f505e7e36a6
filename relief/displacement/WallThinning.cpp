// Comparing the walls before and after a vertex-moving relief.
#include "relief/displacement/WallThinning.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "relief/displacement/Clearance.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

// InwardMoves and the clearance lookups index both meshes and the weights by the same vertex
// number, so every count must agree.
bool MeshesMatch(const TriangleMesh& before, const TriangleMesh& displaced, const std::vector<float>& weights) {
    return !displaced.vertices.empty() && !displaced.indices.empty() &&
           before.vertices.size() == displaced.vertices.size() && before.indices.size() == displaced.indices.size() &&
           weights.size() == displaced.vertices.size() && IsValidMesh(before) && IsValidMesh(displaced);
}

// How far each vertex moved against its normal before the relief.
std::vector<float> InwardMoves(const TriangleMesh& before, const TriangleMesh& displaced) {
    std::vector<float> inward(before.vertices.size(), 0.0f);
    for (std::size_t v = 0; v < inward.size(); ++v) {
        const Vec3f n = Normalize(before.vertices[v].normal);
        // Positive when the vertex moved against its original normal; an outward move gives a
        // negative value and never becomes a candidate.
        inward[v] = -Dot(displaced.vertices[v].position - before.vertices[v].position, n);
    }
    return inward;
}

}  // namespace

WallThinningReport MeasureWallThinning(const TriangleMesh& before, const TriangleMesh& displaced,
                                       const std::vector<float>& weights, const DisplacementReport& report,
                                       float wallLineWidthMillimetres, float wallThresholdMillimetres,
                                       float wallMinimumMoveMillimetres, CancelContext* cancel) {
    const auto start = std::chrono::steady_clock::now();
    WallThinningReport out;
    if (!MeshesMatch(before, displaced, weights)) {
        out.reason = "the meshes do not match";
        return out;
    }
    // The clearance must hold one value per displaced vertex, because candidates are filtered by
    // report.clearance[v].
    if (!report.surfaceTree || report.surfaceTree->nodes.empty() ||
        report.clearance.size() != displaced.vertices.size()) {
        out.reason = "the displacement kept no clearance: one smooth region, or the clearance limit off";
        return out;
    }
    // An explicit threshold wins; otherwise the line width is used, with 0.05 mm as the floor. For
    // example, 0 and 0.4 give 0.4, and 0 and 0.02 give 0.05.
    out.threshold =
        wallThresholdMillimetres > 0.0f ? wallThresholdMillimetres : std::max(0.05f, wallLineWidthMillimetres);
    const std::vector<float> inward = InwardMoves(before, displaced);
    float largest = 0.0f;
    for (const float d : inward) largest = std::max(largest, d);
    std::vector<std::uint32_t> candidates;
    for (std::size_t v = 0; v < inward.size(); ++v) {
        // A vertex is a candidate only if it is weighted, moved inward by at least the minimum,
        // and has a finite clearance.
        if (weights[v] > 0.0f && inward[v] >= wallMinimumMoveMillimetres && std::isfinite(report.clearance[v])) {
            candidates.push_back(static_cast<std::uint32_t>(v));
        }
    }
    out.measured = true;
    out.candidates = candidates.size();
    if (!candidates.empty()) {
        std::vector<ClearanceResult> results;
        // The search reaches 2 × largest inward move + threshold; for example, 0.3 and 0.4 give
        // 1.0 mm. results[i] is read as the answer for candidates[i].
        MeasureClearance(before, *report.surfaceTree, candidates, inward, 2.0f * largest + out.threshold, results,
                         cancel);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const ClearanceResult& r = results[i];
            // A NaN remaining fails the comparison and is skipped. Walls already under the
            // threshold before the move are counted but not listed as thinned.
            if (!r.found || !(r.remaining < out.threshold)) continue;
            if (r.distance < out.threshold) {
                ++out.placesAlreadyUnder;
                continue;
            }
            ++out.placesThinned;
            const Vec3f& p = displaced.vertices[candidates[i]].position;
            out.places.push_back({p.x, p.y, p.z, std::max(0.0f, r.remaining), r.distance});
        }
    }
    if (!out.places.empty()) {
        // Sorting puts the thinnest place first; the stable sort keeps vertex order among ties.
        // thinnestBefore takes the minimum over every place before the list is cut to
        // kListedThinPlaces.
        std::stable_sort(out.places.begin(), out.places.end(),
                         [](const ThinnedPlace& a, const ThinnedPlace& b) { return a.now < b.now; });
        out.thinnestNow = out.places.front().now;
        out.thinnestBefore = out.places.front().was;
        for (const ThinnedPlace& place : out.places) out.thinnestBefore = std::min(out.thinnestBefore, place.was);
        if (out.places.size() > kListedThinPlaces) out.places.resize(kListedThinPlaces);
    }
    out.milliseconds =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
        1e6;
    return out;
}

// Branches are checked in a fixed order: not measured, then thinned places, then places that were
// already under, then none.
std::string FormatWallSummary(const WallThinningReport& r) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(4);
    if (!r.measured) {
        out << "walls not measured: " << r.reason;
    } else if (r.placesThinned > 0) {
        out << r.placesThinned << OneOrMany(r.placesThinned, " place", " places")
            << " where the relief thinned a wall below " << r.threshold << " mm (thinnest " << r.thinnestNow
            << " mm, was " << r.thinnestBefore << ")";
    } else if (r.placesAlreadyUnder > 0) {
        out << "no wall thinned by the relief; " << r.placesAlreadyUnder
            << OneOrMany(r.placesAlreadyUnder, " place was under ", " places were under ") << r.threshold
            << " mm already";
    } else {
        out << "no wall thinned below " << r.threshold << " mm";
    }
    return out.str();
}

std::string FormatWallReport(const WallThinningReport& r) {
    std::ostringstream out;
    if (!r.measured) {
        out << "Walls: not measured (" << r.reason << ")\n";
        return out.str();
    }
    // Adds the candidate count and the measuring time to the summary.
    out << "Walls after the relief: " << FormatWallSummary(r) << " (" << r.candidates
        << OneOrMany(r.candidates, " vertex", " vertices") << " moved inward with a surface within reach, "
        << std::fixed << std::setprecision(0) << r.milliseconds << " ms)\n";
    return out.str();
}

}  // namespace ridgeforge::mesh
