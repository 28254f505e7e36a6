// Texture samples of one point for the four mappings.
#include "relief/mapping/ProjectToTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "relief/mapping/CageFrame.h"

namespace ridgeforge::mesh {
namespace {

// The point and normal in cage coordinates.
struct LocalPoint {
    // Point relative to the cage centre, expressed along the cage's own axes.
    Vec3f q;
    // Normal in the same axes, normalized once in ProjectToTexture so each mapping can read its
    // components directly as cosines against the cage axes.
    Vec3f m;
};

// Even sides face the positive end of their axis and odd sides the negative end, so side 3 ("ny")
// gives -1.
float SideSign(int side) { return side % 2 == 0 ? 1.0f : -1.0f; }

// Unchecked against the three slots: box mappings append at most one sample per axis, the cylinder
// at most wall plus one cap, and the plane one.
void Append(ProjectionSamples& s, float u, float v, float weight, int side) {
    s.samples[s.count] = {u, v, weight, side};
    ++s.count;
}

// Any weight that is not NaN is above this floor, so the first such sample wins unless a later one
// is strictly larger.
constexpr float kAnyWeight = -std::numeric_limits<float>::infinity();

// Index of the largest weight above `floor` among the samples, the first on
// ties; -1 when there is none.
int LargestSample(const ProjectionSamples& s, float floor) {
    // The floor only gates the first candidate; after that a sample must beat the current best
    // strictly, which keeps the first on ties and never picks a NaN weight.
    int best = -1;
    for (int i = 0; i < s.count; ++i) {
        if (s.samples[i].weight > (best < 0 ? floor : s.samples[best].weight)) best = i;
    }
    return best;
}

// Side of the sample LargestSample picks, or -1 when none clears the floor.
int DominantSide(const ProjectionSamples& s, float floor) {
    const int best = LargestSample(s, floor);
    return best < 0 ? -1 : s.samples[best].side;
}

// Side coordinates of a box or sphere side.
SideUv BoxOrSphereUv(const Projection& p, int side, const Vec3f& q) {
    // Sphere sides measure two angles from the side's normal and multiply them by r, half the
    // cage's largest extent, giving arc lengths in millimetres; a point straight along the normal
    // lands at (r times the azimuth, 0).
    if (p.type == ProjectionType::Sphere) {
        const BoxSideFrameData f = BoxSideFrame(side, AxisIndex(p.sphere.axis));
        const float r = 0.5f * std::max({p.cage.size.x, p.cage.size.y, p.cage.size.z});
        const float n = Dot(q, f.normal);
        return {r * (std::atan2(Dot(q, f.uAxis), n) + f.azimuthRadians), r * std::atan2(Dot(q, f.vAxis), n)};
    }
    // Box sides take the two cage coordinates other than the side's axis (side / 2); the first is
    // negated on negative sides, so side 1 ("nx") gives (-q.y, q.z).
    const float g = SideSign(side);
    switch (side / 2) {
        case 0:
            return {g * q.y, q.z};
        case 1:
            return {g * q.x, q.z};
        default:
            return {g * q.x, q.y};
    }
}

ProjectionSamples BoxOrSphereSamples(const Projection& p, const LocalPoint& at) {
    ProjectionSamples s;
    const Vec3f& m = at.m;
    if (!p.box.blended) {
        // Ties go to x, then y, so a normal of (0.6, 0.6, 0.5) picks axis 0.
        const float ax = std::fabs(m.x), ay = std::fabs(m.y), az = std::fabs(m.z);
        const int axis = (ax >= ay && ax >= az) ? 0 : (ay >= ax && ay >= az) ? 1 : 2;
        // For m = (0.2, -0.9, 0.1): axis 1, negative, so side 3.
        const int side = axis * 2 + (m[axis] >= 0.0f ? 0 : 1);
        // The sign matches the side, so this is |m[axis]|; it is 0 only for a zero normal and NaN
        // for a NaN one, and both fail the test below.
        const float facing = std::max(0.0f, SideSign(side) * m[axis]);
        // A disabled side leaves the point uncovered, with no fallback to the next strongest axis.
        if (!p.box.sideEnabled[side] || !(facing > 0.0f)) return s;
        const SideUv uv = BoxOrSphereUv(p, side, at.q);
        Append(s, uv.u, uv.v, 1.0f, side);
        s.coverage = 1.0f;
        s.dominantSide = side;
        return s;
    }
    // A sharpness below 0.1 (or NaN) would flatten the blend into an even mix.
    const float sharpness = p.box.blendSharpness > 0.1f ? p.box.blendSharpness : 0.1f;
    // Sum of the weights that are kept and appended.
    float total = 0.0f;
    // Sum over all three axes, disabled sides included, so coverage is the enabled share: m =
    // (0.6, 0.8, 0) at sharpness 4 gives 0.1296 and 0.4096, and with px disabled coverage is
    // 0.4096 / 0.5392, about 0.76.
    float all = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // Only one side of each axis pair can receive a sample, the one the normal points towards.
        const int side = axis * 2 + (m[axis] >= 0.0f ? 0 : 1);
        const float w = std::pow(std::fabs(m[axis]), sharpness);
        all += w;
        if (!p.box.sideEnabled[side] || !(w > 0.0f)) continue;
        const SideUv uv = BoxOrSphereUv(p, side, at.q);
        Append(s, uv.u, uv.v, w, side);
        total += w;
    }
    // No enabled side with weight: empty result, coverage 0.
    if (s.count == 0) return s;
    s.dominantSide = DominantSide(s, kAnyWeight);
    // Weights now sum to 1; coverage carries how much of the point they stand for.
    for (int i = 0; i < s.count; ++i) s.samples[i].weight /= total;
    s.coverage = all > 0.0f ? total / all : 0.0f;
    return s;
}

// The wall angle from the seam, in [0, 2 pi).
float WallAngle(float angle) {
    // A huge or infinite seam would make the stepping below endless.
    if (!(std::fabs(angle) < 1e6f)) angle = std::fmod(angle, kTwoPi);
    while (angle < 0.0f) angle += kTwoPi;
    while (angle >= kTwoPi) angle -= kTwoPi;
    return angle;
}

// Wall sample on side 0 and at most one cap on side 4 or 5, matching the layers the cylinder uses.
ProjectionSamples CylinderSamples(const Projection& p, const LocalPoint& at) {
    ProjectionSamples s;
    const int k = AxisIndex(p.cylinder.axis);
    // c1 and c2 are the two coordinates across the axis in cyclic order, h the height along it.
    const float c1 = at.q[(k + 1) % 3], c2 = at.q[(k + 2) % 3], h = at.q[k];
    const float n1 = at.m[(k + 1) % 3], n2 = at.m[(k + 2) % 3], mk = at.m[k];
    const float length = std::sqrt(c1 * c1 + c2 * c2);
    // The wall projects from outside onto faces that look away from the
    // axis; inner surfaces (a bore, the inside of a tube) look towards it,
    // so for them the wall projects from within.
    const float towards = p.cylinder.surface == SurfaceSelection::Inside ? -1.0f : 1.0f;
    // Cosine between the normal and the outward radial direction, flipped for inside selection; a
    // point on the axis has no radial direction and gets no wall sample.
    const float facing =
        length > 0.0f ? std::max(0.0f, towards * ((c1 / length) * n1 + (c2 / length) * n2)) : 0.0f;
    if (p.cylinder.sideEnabled && facing > 0.0f) {
        // The angle from the seam, wrapped, times the radius gives arc length: with the seam at
        // 180 degrees a point at angle 0 gives -pi, wrapped to pi, so u is pi times the radius.
        const float angle = WallAngle(std::atan2(c2, c1) - DegreesToRadians(p.cylinder.seamDegrees));
        Append(s, CylinderRadius(p) * angle, h, facing, 0);
    }
    // A normal with no axial part picks the bottom cap here, but the |mk| > 0 test then drops it.
    const bool top = mk > 0.0f;
    const bool capOn = top ? p.cylinder.topCapEnabled : p.cylinder.bottomCapEnabled;
    // The cap's weight is |mk|; the bottom cap mirrors c1.
    if (capOn && std::fabs(mk) > 0.0f) Append(s, top ? c1 : -c1, c2, std::fabs(mk), top ? 4 : 5);
    if (s.count == 0) return s;
    float total = 0.0f;
    for (int i = 0; i < s.count; ++i) total += s.samples[i].weight;
    // Wall and cap weights can sum past 1 (a normal at 45 degrees gives about 0.71 + 0.71), which
    // is capped, or below it when a part is disabled.
    s.coverage = std::min(total, 1.0f);
    s.dominantSide = DominantSide(s, kAnyWeight);
    for (int i = 0; i < s.count; ++i) s.samples[i].weight /= total;
    return s;
}

// Projects along cage z only, inside the cage's x-y footprint; the height along z is not checked.
ProjectionSamples PlaneSamples(const Projection& p, const LocalPoint& at) {
    ProjectionSamples s;
    // One-sided planes take only normals with positive z; two-sided ones take either sign.
    const float facing = p.plane.twoSided ? std::fabs(at.m.z) : at.m.z;
    const Vec3f& size = p.cage.size;
    if (facing > 0.0f && std::fabs(at.q.x) <= size.x * 0.5f && std::fabs(at.q.y) <= size.y * 0.5f) {
        Append(s, at.q.x, at.q.y, 1.0f, 4);
        s.coverage = 1.0f;
        s.dominantSide = 4;
    }
    return s;
}

// The cylinder uses one selection for all its samples, caps included.
SurfaceSelection SelectionFor(const Projection& p, int side) {
    switch (p.type) {
        case ProjectionType::Cylinder:
            return p.cylinder.surface;
        case ProjectionType::Box:
        case ProjectionType::Sphere:
            // Sides outside 0..5 fall back to Both.
            return side >= 0 && side < kSideCount ? p.box.sideSurface[side] : SurfaceSelection::Both;
        default:
            return SurfaceSelection::Both;
    }
}

// Keeps the samples whose side is set to texture this kind of face.
ProjectionSamples FilterByFace(const Projection& p, const ProjectionSamples& in, std::uint8_t faceByte) {
    // Empty record: coverage 0 and dominant side -1 unless samples are kept.
    ProjectionSamples out;
    float kept = 0.0f;
    for (int i = 0; i < in.count; ++i) {
        const ProjectionSample& sample = in.samples[i];
        // Bit `side` of the face byte, so byte 0b010001 marks sides 0 and 4 as outside; sides
        // outside 0..7 count as outside and the shift never passes the byte.
        const bool outside = sample.side < 0 || sample.side > 7 || (faceByte >> sample.side) & 1u;
        const SurfaceSelection selection = SelectionFor(p, sample.side);
        const bool keep = selection == SurfaceSelection::Both || (selection == SurfaceSelection::Outside && outside) ||
                          (selection == SurfaceSelection::Inside && !outside);
        if (!keep) continue;
        out.samples[out.count++] = sample;
        kept += sample.weight;
    }
    if (out.count == 0) return {};
    // The incoming weights sum to 1, so keeping a sample of weight 0.3 out of a coverage of 1
    // gives coverage 0.3, and that sample's weight becomes 1 below.
    out.coverage = kept * in.coverage;
    // Guards the division when every kept weight is zero.
    if (kept > 0.0f) {
        for (int i = 0; i < out.count; ++i) out.samples[i].weight /= kept;
    }
    // Floor 0 here, so zero or NaN weights give no dominant side.
    out.dominantSide = DominantSide(out, 0.0f);
    return out;
}

}  // namespace

// Shared entry for every mapping: builds the cage-local point, asks the mapping for samples,
// optionally filters them by face, then applies each sample's layer transform.
ProjectionSamples ProjectToTexture(const Projection& projection, const Vec3f& point, const Vec3f& normal,
                                   std::optional<std::uint8_t> faceByte) {
    const RotationAxes r = RotationFromDegrees(projection.cage.rotationDegrees);
    // The point is shifted by the cage centre before turning; the normal is only turned, and its
    // length does not matter since it is normalized.
    const LocalPoint at{r.ToLocal(point - projection.cage.center), Normalize(r.ToLocal(normal))};
    ProjectionSamples s;
    switch (projection.type) {
        case ProjectionType::Plane:
            s = PlaneSamples(projection, at);
            break;
        case ProjectionType::Cylinder:
            s = CylinderSamples(projection, at);
            break;
        case ProjectionType::Box:
        case ProjectionType::Sphere:
            s = BoxOrSphereSamples(projection, at);
            break;
        // An unknown mapping type returns empty samples and skips the layer step.
        default:
            return s;
    }
    // Filtering reads only sides and weights, so it runs on side coordinates before the layer
    // transform.
    if (faceByte && s.count > 0) s = FilterByFace(projection, s, *faceByte);
    // Side coordinates become texture coordinates of each sample's own layer.
    for (int i = 0; i < s.count; ++i) {
        ProjectionSample& sample = s.samples[i];
        const SideUv uv = SideTileUv(projection, sample.side, sample.u, sample.v);
        sample.u = uv.u;
        sample.v = uv.v;
    }
    return s;
}

// For a side whose layer has origin (2, 0), rotation 0 and zoom 2, the point (10, 4) maps to (4,
// 2).
SideUv SideTileUv(const Projection& projection, int side, float u, float v) {
    // The default layer is the identity: origin 0, no rotation, zoom 1.
    const ProjectionLayer layer = side >= 0 && side < kSideCount ? projection.layer[side] : ProjectionLayer{};
    float x = u - layer.originMillimetres[0];
    float y = v - layer.originMillimetres[1];
    // Turns by minus the angle: at 90 degrees (1, 0) becomes (0, -1).
    if (layer.rotationDegrees != 0.0f) {
        const float t = DegreesToRadians(layer.rotationDegrees);
        const float c = std::cos(t), s = std::sin(t);
        const float turnedX = c * x + s * y;
        y = c * y - s * x;
        x = turnedX;
    }
    // A zoom not above 0, or NaN, counts as 1.
    const float zoom = layer.zoom > 0.0f ? layer.zoom : 1.0f;
    return {x / zoom, y / zoom};
}

// Returns the coordinates, not the position, of the sample LargestSample picks with no floor.
SideUv LargestWeightIndex(const ProjectionSamples& samples) {
    const int best = LargestSample(samples, kAnyWeight);
    if (best < 0) return {};
    return {samples.samples[best].u, samples.samples[best].v};
}

}  // namespace ridgeforge::mesh
