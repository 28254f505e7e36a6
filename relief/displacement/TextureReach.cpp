/*
 * Judges whether a texture can change a part by sampling its displacement heights at probe points
 * spread over the part's triangles. ProbePoints builds a mesh of vertices only, each carrying its
 * face normal, and TextureCanReachPart passes it to SampleDisplacementHeights. The answer is true
 * only when at least two finite offsets differ by more than 1e-6.
 */
#include "relief/displacement/TextureReach.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "relief/displacement/DisplacementSampling.h"

namespace ridgeforge::mesh {
namespace {

constexpr std::size_t kProbes = 4096;

// Points on a barycentric grid of each triangle (every few triangles of a
// large part), each with its face normal.
TriangleMesh ProbePoints(const TriangleMesh& part) {
    TriangleMesh probes;
    const std::size_t triangles = part.TriangleCount();
    // Example: 100 triangles give stride 1 and 40 points wanted per triangle, so rows grows to 8
    // (36 points each, 3600 in all); 10000 triangles give stride 2 and 1 point each. The caller
    // rejects a part with no indices, so the division here never sees zero triangles.
    const std::size_t stride = std::max<std::size_t>(1, triangles / kProbes);
    const std::size_t perTriangle = std::max<std::size_t>(1, kProbes / triangles);
    // s rows give s (s + 1) / 2 points.
    std::size_t rows = 1;
    while ((rows + 1) * (rows + 2) / 2 <= perTriangle) ++rows;
    for (std::size_t t = 0; t < triangles; t += stride) {
        const Vec3f& a = part.vertices[part.indices[3 * t]].position;
        const Vec3f& b = part.vertices[part.indices[3 * t + 1]].position;
        const Vec3f& c = part.vertices[part.indices[3 * t + 2]].position;
        const Vec3f normal = Normalize(Cross(b - a, c - a));
        // A triangle whose normal comes out as the zero vector gives no probes.
        if (normal == Vec3f{}) continue;
        const float step = 1.0f / static_cast<float>(rows + 1);
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; i + j < rows; ++j) {
                // Points sit at cell centres of a grid with spacing 1/(rows+1); since i + j <
                // rows, u + v is at most rows/(rows+1), so every point lies strictly inside the
                // triangle.
                const float u = (static_cast<float>(i) + 0.5f) * step;
                const float v = (static_cast<float>(j) + 0.5f) * step;
                probes.vertices.push_back(Vertex{a + (b - a) * u + (c - a) * v, normal});
            }
        }
    }
    return probes;
}

}  // namespace

bool TextureCanReachPart(const TriangleMesh& part, const Projection& projection, const HeightMap& map,
                         const DisplacementSettings& settings, const TileFrame& frame) {
    if (!IsValidMesh(part) || part.indices.empty() || !HasHeights(map)) return false;
    const std::vector<float> offsets =
        SampleDisplacementHeights(ProbePoints(part), projection, map, settings, nullptr, frame);
    float low = 0.0f, high = 0.0f;
    bool any = false;
    for (const float offset : offsets) {
        if (!std::isfinite(offset)) continue;
        low = any ? std::min(low, offset) : offset;
        high = any ? std::max(high, offset) : offset;
        any = true;
    }
    return any && high - low > 1e-6f;
}

}  // namespace ridgeforge::mesh
