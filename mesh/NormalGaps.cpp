// Narrowest gap along the normals: a ray each way from every triangle's
// centre, cut short at the reach asked for, so that a part with no gap that
// narrow costs little more than building the tree.
#include "mesh/NormalGaps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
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
// nearby floats are exact, and floats near the origin are fine. `largest`:
// the largest coordinate where the part was.
TriangleMesh AboutItsMiddle(const TriangleMesh& mesh, float& largest) {
    Vec3f low = mesh.vertices.front().position, high = low;
    for (const Vertex& v : mesh.vertices) {
        low = Min(low, v.position);
        high = Max(high, v.position);
    }
    largest = LargestAbsoluteCoordinate(low, high);
    const Vec3d middle = (ToDouble(low) + ToDouble(high)) * 0.5;
    TriangleMesh moved;
    moved.indices = mesh.indices;
    moved.vertices.resize(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        moved.vertices[v].position = ToFloat(ToDouble(mesh.vertices[v].position) - middle);
    }
    return moved;
}

// By position, so that a part not yet welded is looked at as welded. Far
// from the origin the copies of one corner can lie a float step apart (each
// written rounded on its own), and such copies are one corner, as the weld
// makes them: within `split` of each other. A wall there can be as thin as a
// step, and its other side has corners that near too: a face met no further
// from the centre than `split` (`at`) is never taken as a neighbour by
// nearness alone.
bool SharesACorner(const TriangleMesh& mesh, std::size_t a, std::size_t b, float split, float at) {
    bool near = false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const Vec3f& p = mesh.vertices[mesh.indices[3 * a + i]].position;
            const Vec3f& q = mesh.vertices[mesh.indices[3 * b + j]].position;
            if (p == q) return true;
            near = near || LengthSquared(p - q) <= split * split;
        }
    }
    return near && at > split;
}

// The trees the casts go through. The one fitted to the centres answers
// them in few boxes; it finds the same nearest distance as the one fitted
// plainly, but where faces tie for it the plain tree's order chooses among
// them, and the choice (whether the face met shares a corner) decides the
// gap. So a tie of both kinds is cast again through the plain tree, built
// only then.
struct GapTrees {
    const TriangleMesh& mesh;
    float split;  // the distance within which corners are one (SharesACorner)
    AabbTree centres;
    AabbTree plain;
    std::once_flag plainBuilt;
    std::atomic<std::uint64_t> casts{0}, boxes{0};

    const AabbTree& Plain() {
        // Without cut slivers both builds are the same tree.
        if (centres.triangleOrder.size() == centres.meshTriangles) return centres;
        std::call_once(plainBuilt, [this] { plain.Build(mesh, TreeBoxes::kFitted); });
        return plain;
    }
};

// The nearest hit through the tree fitted to the centres, and whether faces
// that do and do not share a corner with t both lie at its distance.
struct NearestCast {
    RayHit hit;
    bool mixedTie = false;
};

// `travelled`: how far the ray's origin lies from the centre.
NearestCast CastNearest(const AabbTree& tree, const TriangleMesh& mesh, std::size_t t, const Ray& ray,
                        float maxDistance, float split, float travelled) {
    NearestCast result;
    float best = maxDistance < 3.4e38f ? maxDistance : 3.4e38f;  // as the tree's own cast limits it
    bool sharing = false, other = false;  // the kinds met at distance best
    const Ray boxRay = tree.turned ? Ray{tree.InFrame(ray.origin), tree.InFrame(ray.direction)} : ray;
    std::array<std::uint32_t, 128> stack;
    std::size_t size = 0;
    stack[size++] = 0;
    while (size > 0) {
        const AabbNode& node = tree.nodes[stack[--size]];
        ++result.hit.boxesVisited;
        float entry = 0.0f;
        if (!RayIntersectsBox(boxRay, node.min, node.max, best, entry) || entry > best) continue;
        if (node.triangleCount == 0) {
            if (size + 2 <= stack.size()) {
                stack[size++] = static_cast<std::uint32_t>(&node - tree.nodes.data()) + 1;
                stack[size++] = node.secondChild;
            }
            continue;
        }
        for (std::uint32_t i = node.firstTriangle; i < node.firstTriangle + node.triangleCount; ++i) {
            const std::uint32_t u = tree.triangleOrder[i];
            const std::size_t base = 3 * std::size_t{u};
            const RayHit hit = IntersectRayTriangle(ray, mesh.vertices[mesh.indices[base]].position,
                                                    mesh.vertices[mesh.indices[base + 1]].position,
                                                    mesh.vertices[mesh.indices[base + 2]].position);
            if (!hit.hit || hit.distance > best || (hit.distance == best && !result.hit.hit)) continue;
            const bool shares = SharesACorner(mesh, t, u, split, travelled + hit.distance);
            if (hit.distance < best) {
                best = hit.distance;
                result.hit = RayHit{hit.hit, hit.distance, hit.point, hit.normal, static_cast<std::int32_t>(u),
                                    result.hit.boxesVisited};
                sharing = other = false;
            }
            (shares ? sharing : other) = true;
        }
    }
    result.mixedTie = sharing && other;
    return result;
}

// The gap from triangle t's centre along `direction` (a unit vector) to the
// first face that shares no corner with t, or infinity within `reach`.
float GapAlong(GapTrees& trees, std::size_t t, const Vec3f& centre, const Vec3f& direction, float reach,
               float touching) {
    const TriangleMesh& mesh = trees.mesh;
    float travelled = 0.0f;
    Vec3f from = centre;
    for (int look = 0; look <= kLooksThrough && travelled < reach; ++look) {
        const Ray ray{from, direction};
        NearestCast cast = CastNearest(trees.centres, mesh, t, ray, reach - travelled, trees.split, travelled);
        trees.casts.fetch_add(1, std::memory_order_relaxed);
        trees.boxes.fetch_add(cast.hit.boxesVisited, std::memory_order_relaxed);
        if (cast.mixedTie) cast.hit = trees.Plain().Raycast(ray, mesh, reach - travelled);
        const RayHit& hit = cast.hit;
        if (!hit.hit) return kNone;
        travelled += hit.distance;
        if (!SharesACorner(mesh, t, static_cast<std::size_t>(hit.triangle), trees.split, travelled)) {
            return travelled > touching && travelled < reach ? travelled : kNone;
        }
        from = centre + direction * (travelled + touching);
    }
    return kNone;
}

}  // namespace

float NarrowestNormalGap(const TriangleMesh& mesh, float reach, const std::vector<std::uint8_t>* from,
                         NormalGapWork* work) {
    if (!(reach > 0.0f) || mesh.indices.size() < 3 || mesh.vertices.empty() || !IsValidMesh(mesh)) return kNone;
    const bool some = from != nullptr && from->size() == mesh.TriangleCount();
    float largest = 0.0f;
    const TriangleMesh moved = AboutItsMiddle(mesh, largest);
    // One spacing in each of the three coordinates is sqrt(3) spacings: the
    // split that rounding makes of one corner, as the weld takes it.
    const float split = 1.75f * FloatSpacing(largest);
    GapTrees trees{moved, std::isfinite(split) ? split : 0.0f, {}, {}, {}, {}, {}};
    // Fitted boxes, so that a ray beside a fan of slivers does not fall into all of them.
    trees.centres.Build(moved, TreeBoxes::kFittedToCentres);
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
                least = std::min(least, GapAlong(trees, t, centre, normal * side, std::min(reach, least),
                                                 touching));
            }
        }
        narrowest[begin / kParallelChunk] = least;
    });
    if (work != nullptr) *work = {trees.casts.load(), trees.boxes.load()};
    return *std::min_element(narrowest.begin(), narrowest.end());
}

}  // namespace ridgeforge::mesh
