// Where an edge runs more than two triangle sides, each side is paired with
// the side its body continues into: turning about the edge from the side's
// triangle towards its body's inside (against its normal), the first
// triangle met that runs the edge the other way. A triangle lying on the
// first one (a face two bodies share) is met last, as it faces the other
// body. Triangles are grouped through edges of two sides and through those
// pairs; each group gets its own corners, and the shells of the copy are
// counted as any part's are.
#include "mesh/shells/WeldedBodies.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "mesh/Connectivity.h"

namespace ridgeforge::mesh {
namespace {

// Turns under this (radians) are taken as none: a face lying on another.
constexpr double kSameAngle = 1e-6;

struct EdgeFin {
    std::uint32_t triangle = 0;
    // +1 where the side runs from the edge's smaller corner to its larger.
    int direction = 0;
    double angle = 0.0;
};

// The angle about the edge (small to large) of the triangle's third corner.
double FinAngle(const TriangleMesh& mesh, std::uint32_t small, std::uint32_t large, std::uint32_t third) {
    const Vec3d a = ToDouble(mesh.vertices[small].position);
    const Vec3d axis = ToDouble(mesh.vertices[large].position) - a;
    const Vec3d fin = ToDouble(mesh.vertices[third].position) - a;
    // A frame across the axis, from the coordinate axis it leans on least.
    const Vec3d pick = std::fabs(axis.x) <= std::fabs(axis.y) && std::fabs(axis.x) <= std::fabs(axis.z)
                           ? Vec3d{1, 0, 0}
                           : (std::fabs(axis.y) <= std::fabs(axis.z) ? Vec3d{0, 1, 0} : Vec3d{0, 0, 1});
    const Vec3d u = Cross(axis, pick);
    const Vec3d v = Cross(axis, u);
    return std::atan2(Dot(fin, v), Dot(fin, u));
}

// The turn from `from` to `to` in the sense given (+1 or -1), in (0, 2 pi];
// none at all counts as a whole turn.
double Turn(double from, double to, int sense) {
    constexpr double kWhole = 2.0 * std::numbers::pi;
    double turn = std::fmod(sense > 0 ? to - from : from - to, kWhole);
    if (turn < 0.0) turn += kWhole;
    return turn < kSameAngle || turn > kWhole - kSameAngle ? kWhole : turn;
}

// Joins each fin of one edge to the fin its body continues into.
void PairFins(const std::vector<EdgeFin>& fins, UnionFind& groups, WeldedBodiesWork& work) {
    for (const EdgeFin& fin : fins) {
        // The normal turns the fin the way its side runs; the body lies the other way.
        const int sense = -fin.direction;
        const EdgeFin* best = nullptr;
        double bestTurn = 0.0;
        for (const EdgeFin& other : fins) {
            if (other.direction == fin.direction) continue;
            ++work.candidatesWeighed;
            const double turn = Turn(fin.angle, other.angle, sense);
            if (best == nullptr || turn < bestTurn) {
                best = &other;
                bestTurn = turn;
            }
        }
        ++work.sidesPaired;
        if (best != nullptr) groups.Join(fin.triangle, best->triangle);
    }
}

// The copy with each group of triangles on corners of its own.
TriangleMesh TakenApart(const TriangleMesh& mesh, UnionFind& groups) {
    const std::size_t triangles = mesh.indices.size() / 3;
    std::vector<std::uint64_t> keys(mesh.indices.size());
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint64_t group = groups.Find(static_cast<std::uint32_t>(t));
        for (int k = 0; k < 3; ++k) keys[3 * t + k] = group << 32 | mesh.indices[3 * t + k];
    }
    std::vector<std::uint64_t> corners = keys;
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    TriangleMesh apart;
    apart.vertices.reserve(corners.size());
    for (const std::uint64_t key : corners) apart.vertices.push_back(mesh.vertices[key & 0xffffffffu]);
    apart.indices.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        apart.indices[i] =
            static_cast<std::uint32_t>(std::lower_bound(corners.begin(), corners.end(), keys[i]) - corners.begin());
    }
    apart.RecomputeBounds();
    return apart;
}

}  // namespace

ShellCount CountWeldedBodies(const TriangleMesh& mesh, WeldedBodiesWork* work) {
    WeldedBodiesWork done;
    const TriangleCorners corners(mesh);
    const VertexRows<EdgeSide> sides = BuildEdgeSides(corners);
    if (sides.offsets.empty() || mesh.indices.size() % 3 != 0) return {};
    UnionFind groups(mesh.indices.size() / 3);
    std::vector<EdgeFin> fins;
    for (std::size_t v = 0; v + 1 < sides.offsets.size(); ++v) {
        const std::uint32_t end = sides.offsets[v + 1];
        for (std::uint32_t first = sides.offsets[v]; first < end;) {
            std::uint32_t last = first + 1;
            while (last < end && sides.entries[last].larger == sides.entries[first].larger) ++last;
            if (last - first == 2) {
                groups.Join(sides.entries[first].side / 3, sides.entries[first + 1].side / 3);
            } else if (last - first > 2) {
                fins.clear();
                for (std::uint32_t s = first; s < last; ++s) {
                    const std::uint32_t side = sides.entries[s].side;
                    const std::uint32_t t = side / 3, k = side % 3;
                    const std::uint32_t from = mesh.indices[3 * t + k];
                    const std::uint32_t third = mesh.indices[3 * t + (k + 2) % 3];
                    const auto small = static_cast<std::uint32_t>(v);
                    fins.push_back({t, from == small ? 1 : -1, FinAngle(mesh, small, sides.entries[s].larger, third)});
                }
                PairFins(fins, groups, done);
            }
            first = last;
        }
    }
    if (work != nullptr) *work = done;
    // No edge of more than two sides: nothing was welded, and the part's
    // own shells are its bodies (an open part's too).
    if (done.sidesPaired == 0) return CountShells(mesh);
    return CountShells(TakenApart(mesh, groups));
}

}  // namespace ridgeforge::mesh
