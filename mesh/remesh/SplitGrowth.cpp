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
//
// Creases, open borders and non-manifold edges are split too, but their
// corners never go: a crease cut into p pieces keeps p triangles on each of
// its sides whatever the area between. Rods 0.03 mm thick, or a rim whose
// points zigzag by 0.015 mm into creases, so hold many times the triangles
// their area holds at a 0.2 mm edge, and take as long to make.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "mesh/Connectivity.h"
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
// Creases kept closer than the edge length hold two triangles a piece of
// their length whatever the area between, and every pass works on them: a
// rod thinner than the edge can have no coarser mesh at that edge. Past this
// many kept triangles and a few times the area, the run takes as long as a
// part of that many for a part whose surface holds far fewer: each kept
// triangle costs what a sphere's does, so half a million is already some
// seven times a 10 mm sphere at 0.2 mm, and skew rods of 6,000 triangles
// would hold 1.7 million. Real parts keep at most about their area's count.
constexpr double kMostKeptGrowth = 4.0;
constexpr double kMostKept = 500000.0;

double EdgePieces(double length, double splitLimit) {
    // Written so that an edge that is not a number counts as one piece.
    return length > splitLimit ? std::exp2(std::ceil(std::log2(length / splitLimit))) : 1.0;
}

Vec3f FaceUnitNormal(const TriangleMesh& mesh, std::uint32_t t) {
    const Vec3f& a = mesh.vertices[mesh.indices[3 * t]].position;
    return Normalize(Cross(mesh.vertices[mesh.indices[3 * t + 1]].position - a,
                           mesh.vertices[mesh.indices[3 * t + 2]].position - a));
}

double SideLength(const TriangleMesh& mesh, std::uint32_t side) {
    const std::uint32_t t = side / 3, k = side % 3;
    return static_cast<double>(Length(mesh.vertices[mesh.indices[3 * t + (k + 1) % 3]].position -
                                      mesh.vertices[mesh.indices[3 * t + k]].position));
}

// Whether the side is a long one of a needle: one side of its triangle
// within the split limit, the two others beyond it.
bool NeedleLongSide(const TriangleMesh& mesh, std::uint32_t side, double splitLimit) {
    const std::uint32_t first = side - side % 3;
    int whole = 0;
    for (std::uint32_t k = 0; k < 3; ++k) whole += !(SideLength(mesh, first + k) > splitLimit);
    return whole == 1 && SideLength(mesh, side) > splitLimit;
}

// The triangles along the edges whose corners stay: each piece of such an
// edge with one triangle on each of its sides. A crease or border whose
// every side is a needle's long side is cut into NeedleSidePieces, as the
// needle cut before the split passes does; a crease or border of any other
// triangle ends in the halving's power of two.
double KeptTriangles(const TriangleMesh& mesh, double splitLimit, float featureCosine) {
    const VertexRows<EdgeSide> rows = BuildEdgeSides(TriangleCorners(mesh));
    double kept = 0.0;
    for (std::uint32_t v = 0; v + 1 < rows.offsets.size(); ++v) {
        std::uint32_t i = rows.offsets[v];
        while (i < rows.offsets[v + 1]) {
            std::uint32_t j = i + 1;
            while (j < rows.offsets[v + 1] && rows.entries[j].larger == rows.entries[i].larger) ++j;
            const std::uint32_t sides = j - i;
            bool stays = sides != 2;
            if (!stays) {
                const Vec3f n0 = FaceUnitNormal(mesh, rows.entries[i].side / 3);
                const Vec3f n1 = FaceUnitNormal(mesh, rows.entries[i + 1].side / 3);
                stays = !(n0 == Vec3f{}) && !(n1 == Vec3f{}) && Dot(n0, n1) < featureCosine;
            }
            if (stays) {
                const double length = SideLength(mesh, rows.entries[i].side);
                bool needles = sides <= 2;
                for (std::uint32_t k = i; k < j && needles; ++k)
                    needles = NeedleLongSide(mesh, rows.entries[k].side, splitLimit);
                const double pieces = needles ? NeedleSidePieces(length, splitLimit) : EdgePieces(length, splitLimit);
                kept += pieces * static_cast<double>(sides);
            }
            i = j;
        }
    }
    return kept;
}

}  // namespace

double NeedleSidePieces(double length, double splitLimit) {
    if (!(length > splitLimit)) return 1.0;
    // Pieces of at most the wanted edge length (three quarters of the split
    // limit): pieces at the limit itself leave the collapses no room, as
    // every collapse along the strip makes an edge a little longer than one
    // piece. Never more than the halving's, whose pieces may lie between
    // the two.
    return std::min(std::ceil(length / (splitLimit * 0.75)), EdgePieces(length, splitLimit));
}

double SplitPieces(const Vec3f& a, const Vec3f& b, const Vec3f& c, double splitLimit) {
    return EdgePieces(static_cast<double>(std::max({Length(b - a), Length(c - b), Length(a - c)})), splitLimit);
}

SplitGrowth MeasureSplitGrowth(const TriangleMesh& mesh, float edgeLength, float featureCosine) {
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
    growth.kept = KeptTriangles(mesh, limit, featureCosine);
    return growth;
}

float LargerEdgeThatPasses(const TriangleMesh& mesh, float edgeLength, float featureCosine, double kept) {
    // The kept pieces fall about as the edge grows, and a tenth more than
    // that share brings them under the count; but the fans' pieces fall
    // slower than the area, so that edge may be refused for them instead,
    // and thin rods pass only at a few millimetres. Up to eight sizes, each
    // half as large again, are measured, each a pass over the part.
    if (!(kept > kMostKept)) return 0.0f;
    double larger = std::ceil(static_cast<double>(edgeLength) * kept / kMostKept * 1.1 * 20.0) / 20.0;
    for (int attempt = 0; attempt < 8; ++attempt, larger = std::ceil(larger * 1.5 * 20.0) / 20.0) {
        if (!MeasureSplitGrowth(mesh, static_cast<float>(larger), featureCosine).TooFar())
            return static_cast<float>(larger);
    }
    return 0.0f;
}

bool SplitGrowth::TooFar() const {
    // The kept triangles are judged by their count alone, not by how far
    // they pass the area: they fall with the edge length, but the area's
    // count falls faster, so a growth rule would refuse a thin rod at a
    // larger edge that it let through at a smaller one.
    return (pieces > kFewestRefused && pieces > kMostGrowth * areaHolds) ||
           (kept > kMostKept && kept > kMostKeptGrowth * areaHolds);
}

std::string SplitGrowth::Refusal() const {
    const auto whole = [](double x) { return FormatCount(static_cast<std::uint64_t>(std::min(x, 1e19))); };
    // The fans' growth first: it comes first in the work, and a soup's
    // triangles are all borders as well.
    if (!(pieces > kFewestRefused && pieces > kMostGrowth * areaHolds)) {
        // The contour method is no help to the thinnest rods: a grid cell
        // wider than the rod makes of it lumps that cross.
        const std::string advice = advisedEdge > 0.0f
                                       ? "choose a triangle size of " + FormatMillimetres(advisedEdge) + " mm"
                                       : "choose the contour method";
        return "the part has creases or open borders closer together than this edge length, which the isotropic "
               "remesh keeps: its result would hold about " +
               whole(kept) + " triangles, " + whole(kept / areaHolds) + " times the " + whole(areaHolds) +
               " its surface holds at this edge length, and that would take minutes and gigabytes; " + advice;
    }
    return "the part has fans of long thin triangles that the isotropic remesh would first cut into at least " +
           whole(pieces) + " triangles, " + whole(pieces / areaHolds) + " times the " + whole(areaHolds) +
           " its surface holds at this edge length, and that would take minutes and gigabytes; choose a larger "
           "triangle size, or the contour method";
}

}  // namespace ridgeforge::mesh
