// The contour grid cell and the quick triangle estimate of a remesh, and the
// refusal of a part too small for the triangles asked for.
//
// The estimate divides the part's surface area by the area of one new
// triangle: an equilateral triangle of the target edge for the isotropic
// remesher, and cell^2 / 2.16 for contouring (about 2.16 triangles per square
// cell of surface, measured on contoured parts).
//
// Contouring makes one quad for every grid edge the surface crosses, and a
// surface crosses the edges along each axis in proportion to its area seen
// along that axis. A face square to an axis is seen once, but a sloping one
// is seen along two or three axes: a sphere crosses 1.5 times the edges its
// area suggests, a face sloping equally to all three axes 1.73 times. So the
// contour estimate sums, per triangle, the areas of its three projections on
// the axis planes, which equals the area for a part of axis-aligned faces
// and never counts a sloping surface short.
#include <algorithm>
#include <cmath>

#include "mesh/remesh/RemeshSettings.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

// Fewer triangle sizes than this across the part's longest side, and the
// remesh and the solid relief keep only a lump of it or nothing: a sphere
// 0.78 across (a part drawn in metres) kept 6 to 10 triangles or none. Parts
// 2 to 4 across are still made, as they always were, with the size line
// telling what they lost (spheres 2.5 and 3 across kept 14 to 42 triangles
// and lost a fifth to a third of their volume); 4 across kept 60 to 72
// triangles and its size, so the size advised gives four.
constexpr float kFewestTrianglesAcross = 2.0f;
constexpr float kAdvisedTrianglesAcross = 4.0f;

// A length in two significant digits, rounded down when `down`, so that a
// size advised as the largest that passes does pass.
std::string TwoDigits(float value, bool down) {
    if (!(value > 0.0f) || !std::isfinite(value)) return FormatShownFixed(value, 2);
    const int decimals = std::max(0, 1 - static_cast<int>(std::floor(std::log10(value))));
    const double step = std::pow(10.0, -decimals);
    const double shown = down ? std::floor(value / step) * step : value;
    return FormatShownFixed(shown, decimals);
}

}  // namespace

float ContourCellSize(const BoundingBox& bounds, const RemeshSettings& settings, bool* raised) {
    if (raised != nullptr) *raised = false;
    // std::max would keep a NaN target; the comparison below turns it into the minimum.
    float cell = settings.targetEdgeMillimetres > kMinimumCellMillimetres ? settings.targetEdgeMillimetres
                                                                          : kMinimumCellMillimetres;
    if (bounds.valid) {
        const Vec3f size = bounds.max - bounds.min;
        const float longest = std::max({size.x, size.y, size.z});
        const float finest = longest / static_cast<float>(kMaxCellsPerAxis);
        if (finest > cell) {
            cell = finest;
            if (raised != nullptr) *raised = true;
        }
    }
    return cell;
}

RemeshEstimate EstimateRemesh(const TriangleMesh& mesh, const RemeshSettings& settings) {
    RemeshEstimate estimate;
    estimate.triangles = mesh.indices.size() / 3;
    if (!IsValidMesh(mesh)) return estimate;

    double area = 0.0;
    double seenArea = 0.0;  // the sum of the three axis projections
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vec3f& a = mesh.vertices[mesh.indices[i]].position;
        const Vec3f& b = mesh.vertices[mesh.indices[i + 1]].position;
        const Vec3f& c = mesh.vertices[mesh.indices[i + 2]].position;
        const Vec3f n = Cross(b - a, c - a);
        area += 0.5 * static_cast<double>(Length(n));
        seenArea += 0.5 * (std::fabs(static_cast<double>(n.x)) + std::fabs(static_cast<double>(n.y)) +
                           std::fabs(static_cast<double>(n.z)));
        ++estimate.measuredTriangles;
    }
    estimate.areaSquareMillimetres = area;

    double perTriangle = 0.0;
    double covered = area;
    if (settings.method == kRemeshIsotropic) {
        // Written so that a NaN target is taken as the minimum, as the remeshers take it.
        const double edge = settings.targetEdgeMillimetres > kMinimumCellMillimetres
                                ? static_cast<double>(settings.targetEdgeMillimetres)
                                : static_cast<double>(kMinimumCellMillimetres);
        perTriangle = std::sqrt(3.0) / 4.0 * edge * edge;
    } else {
        bool raised = false;
        const float cell = std::max(ContourCellSize(MeshBounds(mesh), settings, &raised), kMinimumCellMillimetres);
        if (raised) estimate.raisedCellMillimetres = cell;
        perTriangle = static_cast<double>(cell) * static_cast<double>(cell) / 2.16;
        covered = seenArea;
    }
    const double expected = covered / perTriangle;
    // Not a number either where the part's corners lie farther apart than a
    // float holds, and its edges measure infinity: no limit takes that.
    if (!(expected < 1.8e19)) {
        estimate.expectedTriangles = ~std::uint64_t{0};  // beyond any limit; the cast would be undefined
    } else if (expected > 0.0) {
        estimate.expectedTriangles = static_cast<std::uint64_t>(expected);
    }
    estimate.expectedTotal = estimate.triangles - estimate.measuredTriangles + estimate.expectedTriangles;
    return estimate;
}

std::string PartTooSmallForTriangles(const TriangleMesh& part, const RemeshSettings& settings) {
    const BoundingBox bounds = MeshBounds(part);
    if (!bounds.valid) return {};
    const Vec3f size = bounds.max - bounds.min;
    const float across = std::max({size.x, size.y, size.z});
    const float triangle = ContourCellSize(bounds, settings);
    if (!(across < kFewestTrianglesAcross * triangle)) return {};
    return "The part is only " + TwoDigits(across, false) + " mm across, less than " +
           FormatShownFixed(kFewestTrianglesAcross, 0) + " triangles of the " + TwoDigits(triangle, false) +
           " mm asked for: made again at that size, it would keep only a handful of triangles. An STL file "
           "carries no unit and is read in millimetres, so a part drawn in metres or inches opens this small. "
           "Scale it to millimetres in the program that made it and open it again, or choose a triangle size "
           "of " + TwoDigits(across / kAdvisedTrianglesAcross, true) + " mm or less. Nothing was changed.";
}

}  // namespace ridgeforge::mesh
