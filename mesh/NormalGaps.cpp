// Narrowest gap along the normals: a ray each way from every triangle's
// centre, cut short at the reach asked for, so that a part with no gap that
// narrow costs little more than building the tree.
#include "mesh/NormalGaps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/FloatSpacing.h"
#include "mesh/ParallelChunks.h"

namespace ridgeforge::mesh {

namespace {

constexpr float kNone = std::numeric_limits<float>::infinity();
// A face passed over because it shares a corner is followed by at most this
// many more along the same ray; a fan of them round one corner is no gap.
constexpr int kLooksThrough = 4;

// The part moved so that the middle of its box is the origin: differences of
// nearby floats are exact, and floats near the origin are fine.
TriangleMesh AboutItsMiddle(const TriangleMesh& mesh) {
    Vec3f low = mesh.vertices.front().position, high = low;
    for (const Vertex& v : mesh.vertices) {
        low = Min(low, v.position);
        high = Max(high, v.position);
    }
    const Vec3d middle = (ToDouble(low) + ToDouble(high)) * 0.5;
    TriangleMesh moved;
    moved.indices = mesh.indices;
    moved.vertices.resize(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        moved.vertices[v].position = ToFloat(ToDouble(mesh.vertices[v].position) - middle);
    }
    return moved;
}

// By position, so that a part not yet welded is looked at as welded.
bool SharesACorner(const TriangleMesh& mesh, std::size_t a, std::size_t b) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (mesh.vertices[mesh.indices[3 * a + i]].position == mesh.vertices[mesh.indices[3 * b + j]].position) {
                return true;
            }
        }
    }
    return false;
}

// The gap from triangle t's centre along `direction` (a unit vector) to the
// first face that shares no corner with t, or infinity within `reach`.
float GapAlong(const AabbTree& tree, const TriangleMesh& mesh, std::size_t t, const Vec3f& centre,
               const Vec3f& direction, float reach, float touching) {
    float travelled = 0.0f;
    Vec3f from = centre;
    for (int look = 0; look <= kLooksThrough && travelled < reach; ++look) {
        const RayHit hit = tree.Raycast({from, direction}, mesh, reach - travelled);
        if (!hit.hit) return kNone;
        travelled += hit.distance;
        if (!SharesACorner(mesh, t, static_cast<std::size_t>(hit.triangle))) {
            return travelled > touching && travelled < reach ? travelled : kNone;
        }
        from = centre + direction * (travelled + touching);
    }
    return kNone;
}

}  // namespace

float NarrowestNormalGap(const TriangleMesh& mesh, float reach, const std::vector<std::uint8_t>* from) {
    if (!(reach > 0.0f) || mesh.indices.size() < 3 || mesh.vertices.empty() || !IsValidMesh(mesh)) return kNone;
    const bool some = from != nullptr && from->size() == mesh.TriangleCount();
    const TriangleMesh moved = AboutItsMiddle(mesh);
    AabbTree tree;
    // Fitted boxes, so that a ray beside a fan of slivers does not fall into all of them.
    tree.Build(moved, TreeBoxes::kFitted);
    // What rounding in the cast itself can make of a face lying on the centre.
    float extent = 0.0f;
    for (const Vertex& v : moved.vertices) extent = std::max({extent, std::fabs(v.position.x),
                                                              std::fabs(v.position.y), std::fabs(v.position.z)});
    const float touching = 8.0f * FloatSpacing(extent);
    const std::size_t triangles = moved.TriangleCount();
    std::vector<float> narrowest((triangles + kParallelChunk - 1) / kParallelChunk, kNone);
    ForEachChunk(triangles, kParallelChunk, [&](std::size_t begin, std::size_t end) {
        float least = kNone;
        for (std::size_t t = begin; t < end; ++t) {
            if (some && (*from)[t] == 0) continue;
            const Vec3f normal = moved.FaceNormal(t);
            if (!(LengthSquared(normal) > 0.5f)) continue;
            const Vec3f centre = (moved.vertices[moved.indices[3 * t]].position +
                                  moved.vertices[moved.indices[3 * t + 1]].position +
                                  moved.vertices[moved.indices[3 * t + 2]].position) /
                                 3.0f;
            for (const float side : {1.0f, -1.0f}) {
                least = std::min(least, GapAlong(tree, moved, t, centre, normal * side, std::min(reach, least),
                                                 touching));
            }
        }
        narrowest[begin / kParallelChunk] = least;
    });
    return *std::min_element(narrowest.begin(), narrowest.end());
}

}  // namespace ridgeforge::mesh
