// One ray each way along the normal from the middle of every face. A ray
// counts only when the first face it meets belongs to another piece and
// faces back within 25 degrees, as the far side of a wall or gap does; a
// piece that merely passes through another meets it at a slant, or from
// behind. The ray starts a step off its face that is at least two float
// steps of the part's largest coordinate, so that a part far from the
// origin leaves its own face as one near it does. The distance is then
// taken again in double, from the face's middle to the plane of the face
// hit, so that it carries no rounding of the cast 1 km out.
#include "mesh/ShellWalls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/Connectivity.h"

namespace ridgeforge::mesh {
namespace {

constexpr float kFacingBack = -0.9f;  // cos 155 degrees

Vec3d Corner(const TriangleMesh& part, std::uint32_t t, int k) {
    return ToDouble(part.vertices[part.indices[3 * std::size_t{t} + k]].position);
}

float RayStep(const TriangleMesh& part) {
    float largest = 0.0f;
    for (const Vertex& v : part.vertices) {
        largest = std::max({largest, std::fabs(v.position.x), std::fabs(v.position.y), std::fabs(v.position.z)});
    }
    return std::max(0.0001f, 2.0f * (std::nextafter(largest, 3.4e38f) - largest));
}

// The wall across from face t along `direction`, or `reach` when none.
float WallAlong(const TriangleMesh& part, const AabbTree& tree, const Components& pieces, std::uint32_t t,
                const Vec3f& middle, const Vec3f& normal, const Vec3f& direction, float step, float reach) {
    const RayHit hit = tree.Raycast({middle + direction * step, direction}, part, reach);
    if (!hit.hit || hit.triangle < 0) return reach;
    const auto other = static_cast<std::uint32_t>(hit.triangle);
    if (pieces.ofTriangle[other] == pieces.ofTriangle[t]) return reach;
    if (!(Dot(hit.normal, normal) <= kFacingBack)) return reach;
    const Vec3d from = (Corner(part, t, 0) + Corner(part, t, 1) + Corner(part, t, 2)) / 3.0;
    const Vec3d a = Corner(part, other, 0);
    const Vec3d across = Cross(Corner(part, other, 1) - a, Corner(part, other, 2) - a);
    const double along = Dot(ToDouble(direction), across);
    if (!(std::fabs(along) > 0.0)) return reach;
    const double distance = Dot(a - from, across) / along;
    return distance >= 0.0 && distance < reach ? static_cast<float>(distance) : reach;
}

}  // namespace

ShellWall MeasureThinnestShellWall(const TriangleMesh& part, const AabbTree& tree, double reach) {
    ShellWall wall;
    if (!IsValidMesh(part) || part.TriangleCount() == 0 || !(reach > 0.0)) return wall;
    const Components pieces = FindComponents(part, JoinThrough::SharedEdges);
    if (pieces.Count() < 2) return wall;
    const float step = RayStep(part);
    const auto limit = static_cast<float>(std::min(reach, 1e30));
    const std::size_t chunks = (part.TriangleCount() + 4095) / 4096;
    std::vector<float> thinnest(chunks, limit);
    std::vector<std::uint64_t> rays(chunks, 0);
    ParallelForChunks<4096>(part.TriangleCount(), [&](std::uint64_t begin, std::uint64_t end, std::uint64_t chunk) {
        float least = limit;
        std::uint64_t cast = 0;
        for (std::uint64_t t = begin; t < end; ++t) {
            const Vec3f& a = part.vertices[part.indices[3 * t]].position;
            const Vec3f& b = part.vertices[part.indices[3 * t + 1]].position;
            const Vec3f& c = part.vertices[part.indices[3 * t + 2]].position;
            const Vec3f normal = Normalize(Cross(b - a, c - a));
            if (normal == Vec3f{}) continue;
            const Vec3f middle = (a + b + c) * (1.0f / 3.0f);
            const auto face = static_cast<std::uint32_t>(t);
            least = std::min(least, WallAlong(part, tree, pieces, face, middle, normal, -normal, step, least));
            least = std::min(least, WallAlong(part, tree, pieces, face, middle, normal, normal, step, least));
            cast += 2;
        }
        thinnest[chunk] = least;
        rays[chunk] = cast;
    });
    for (const std::uint64_t cast : rays) wall.raysCast += cast;
    const float least = *std::min_element(thinnest.begin(), thinnest.end());
    if (least < limit) {
        wall.found = true;
        wall.thickness = least;
    }
    return wall;
}

}  // namespace ridgeforge::mesh
