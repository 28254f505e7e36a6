// How far the isotropic remesher's split passes would grow a part before any
// collapse can take triangles back, counted before the work.
//
// A split pass halves every edge longer than the split limit, so an edge of
// length e ends in 2^ceil(log2(e / limit)) pieces, and a triangle in at least
// as many triangles as its longest edge has pieces. For a well-shaped
// triangle that is far below what its area holds at the wanted edge; a
// sliver holds next to no area and still ends as a strip of that many
// needles, and a fan of slivers as that many strips side by side. Collapsing
// such strips side by side takes as long as making them: the remesh of a box
// written as fans of slivers from its corners ran minutes and gigabytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "mesh/remesh/internal/IsotropicRemesh.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

// Beyond this many times the triangles the area holds (or the part has),
// the split passes are taken for a blow-up rather than a refinement.
constexpr double kMostGrowth = 16.0;
// A remesh that makes fewer pieces than this ends in seconds, however much
// it grows: small parts are not refused.
constexpr double kFewestRefused = 100000.0;

}  // namespace

double SplitPieces(const Vec3f& a, const Vec3f& b, const Vec3f& c, double splitLimit) {
    const double longest = static_cast<double>(std::max({Length(b - a), Length(c - b), Length(a - c)}));
    // Written so that an edge that is not a number counts as one piece.
    return longest > splitLimit ? std::exp2(std::ceil(std::log2(longest / splitLimit))) : 1.0;
}

SplitGrowth MeasureSplitGrowth(const TriangleMesh& mesh, float edgeLength) {
    SplitGrowth growth;
    const double limit = static_cast<double>(MakeIsotropicLimits(edgeLength).split);
    double area = 0.0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Vec3f& a = mesh.vertices[mesh.indices[t]].position;
        const Vec3f& b = mesh.vertices[mesh.indices[t + 1]].position;
        const Vec3f& c = mesh.vertices[mesh.indices[t + 2]].position;
        growth.pieces += SplitPieces(a, b, c, limit);
        area += 0.5 * static_cast<double>(Length(Cross(b - a, c - a)));
    }
    const double wanted = static_cast<double>(edgeLength) * static_cast<double>(edgeLength) * std::sqrt(3.0) / 4.0;
    growth.areaHolds = std::max(area / wanted, static_cast<double>(mesh.indices.size() / 3));
    return growth;
}

bool SplitGrowth::TooFar() const { return pieces > kFewestRefused && pieces > kMostGrowth * areaHolds; }

std::string SplitGrowth::Refusal() const {
    const auto whole = [](double x) { return FormatCount(static_cast<std::uint64_t>(std::min(x, 1e19))); };
    return "the part has fans of long thin triangles that the isotropic remesh would first cut into at least " +
           whole(pieces) + " triangles, " + whole(pieces / areaHolds) + " times the " + whole(areaHolds) +
           " its surface holds at this edge length, and that would take minutes and gigabytes; choose a larger "
           "triangle size, or the contour method";
}

}  // namespace ridgeforge::mesh
