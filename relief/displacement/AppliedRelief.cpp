/*
 * Measures how deep a relief applied to a mesh is. MovedReliefDepth and MovesAreEven compare two
 * meshes with the same faces, taking each corner's move along its face's unit normal.
 * ContouredReliefDepth instead finds each new vertex's nearest point on the old mesh through the
 * tree and signs that distance by the face normal. Both depths are the spread that Spread gathers,
 * which always reaches zero.
 */
#include "relief/displacement/AppliedRelief.h"

#include <algorithm>
#include <vector>

#include "mesh/CancellableLoop.h"

namespace ridgeforge::mesh {
namespace {

// Below this a contoured point stands on the part: the contour's own error.
constexpr float kContourNoise = 1e-4f;

// Low and high start at zero, so moves of 0.3 and 0.5 give a depth of 0.5, not 0.2.
struct Spread {
    float low = 0.0f, high = 0.0f;
    bool any = false;

    void Take(float depth) {
        // A depth that is not a number never widens the spread.
        low = std::min(low, depth);
        high = std::max(high, depth);
        any = true;
    }
    void Join(const Spread& other) {
        low = std::min(low, other.low);
        high = std::max(high, other.high);
        any = any || other.any;
    }
    std::optional<float> Result() const { return any ? std::optional<float>(high - low) : std::nullopt; }
};

// Edges whose cross product is no longer than 1e-12 give the zero vector, which callers skip as no
// normal.
Vec3f UnitFaceNormal(const TriangleMesh& mesh, std::size_t t) {
    const Vec3f& a = mesh.vertices[mesh.indices[3 * t]].position;
    const Vec3f n =
        Cross(mesh.vertices[mesh.indices[3 * t + 1]].position - a, mesh.vertices[mesh.indices[3 * t + 2]].position - a);
    const float length = Length(n);
    return length > 1e-12f ? n / length : Vec3f{};
}

// Calls take(depth, moved) for every corner of every face with a normal:
// the corner's move along that face's normal, and whether it moved at all.
// False when the meshes do not fit.
template <typename Take>
bool ForEachCornerMove(const TriangleMesh& before, const TriangleMesh& after, Take&& take) {
    // Equal index lists make triangle t the same face in both meshes; a vertex shared by several
    // faces is taken once per face, each time along that face's normal.
    if (!IsValidMesh(before) || before.vertices.size() != after.vertices.size() || before.indices != after.indices) {
        return false;
    }
    for (std::size_t t = 0; t < before.TriangleCount(); ++t) {
        const Vec3f n = UnitFaceNormal(before, t);
        if (n == Vec3f{}) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = before.indices[3 * t + k];
            const Vec3f move = after.vertices[v].position - before.vertices[v].position;
            take(Dot(move, n), move != Vec3f{});
        }
    }
    return true;
}

}  // namespace

std::optional<float> MovedReliefDepth(const TriangleMesh& before, const TriangleMesh& after) {
    Spread spread;
    const bool fit = ForEachCornerMove(before, after, [&](float depth, bool moved) {
        if (moved) spread.Take(depth);
    });
    // Empty when the meshes do not fit or no corner moved.
    return fit ? spread.Result() : std::nullopt;
}

bool MovesAreEven(const TriangleMesh& before, const TriangleMesh& after) {
    // The range starts at the first depth and counts unmoved corners too, so 0.2 and 0.2008 give
    // true, 0 and 0.2 false, and no usable face gives false.
    float low = 0.0f, high = 0.0f;
    bool any = false;
    const bool fit = ForEachCornerMove(before, after, [&](float depth, bool) {
        low = any ? std::min(low, depth) : depth;
        high = any ? std::max(high, depth) : depth;
        any = true;
    });
    return fit && any && high - low <= 1e-3f;
}

std::optional<float> ContouredReliefDepth(const TriangleMesh& before, const AabbTree& tree, const TriangleMesh& after) {
    if (!IsValidMesh(before) || before.indices.empty() || after.vertices.empty()) return std::nullopt;
    constexpr std::uint64_t kChunk = 4096;
    // One Spread per 4096-vertex chunk, indexed by chunk number c, so no two threads write the
    // same one; they are joined after the loop.
    std::vector<Spread> spreads((after.vertices.size() + kChunk - 1) / kChunk);
    ParallelForChunks<kChunk>(after.vertices.size(), [&](std::uint64_t begin, std::uint64_t end, std::uint64_t c) {
        Spread& spread = spreads[c];
        for (std::uint64_t v = begin; v < end; ++v) {
            const Vec3f& p = after.vertices[v].position;
            const ClosestHit hit = tree.ClosestPoint(before, p);
            // The negated test also skips a distance that is not a number.
            if (!hit.found || hit.triangle < 0 || !(hit.distance > kContourNoise)) continue;
            const Vec3f n = UnitFaceNormal(before, static_cast<std::size_t>(hit.triangle));
            spread.Take(Dot(p - hit.point, n) < 0.0f ? -hit.distance : hit.distance);
        }
    });
    Spread all;
    for (const Spread& spread : spreads) all.Join(spread);
    return all.Result();
}

}  // namespace ridgeforge::mesh
