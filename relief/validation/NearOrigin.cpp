// Moving a far part next to the origin: per axis the bound nearest zero is
// taken from every coordinate when Sterbenz's lemma makes that exact (every
// coordinate within a factor of two of the bound, on its side of zero).
#include "relief/validation/NearOrigin.h"

namespace ridgeforge::mesh {

namespace {

float AxisShift(float low, float high) {
    if (low >= kFarFromOriginMillimetres && high <= 2.0f * low) return low;
    if (high <= -kFarFromOriginMillimetres && low >= 2.0f * high) return high;
    return 0.0f;
}

}  // namespace

Vec3f ExactShiftTowardsOrigin(const TriangleMesh& mesh) {
    return {AxisShift(mesh.boundsMin.x, mesh.boundsMax.x), AxisShift(mesh.boundsMin.y, mesh.boundsMax.y),
            AxisShift(mesh.boundsMin.z, mesh.boundsMax.z)};
}

TriangleMesh ShiftedBack(const TriangleMesh& mesh, const Vec3f& shift) {
    TriangleMesh near = mesh;
    for (Vertex& v : near.vertices) v.position = v.position - shift;
    near.boundsMin = mesh.boundsMin - shift;
    near.boundsMax = mesh.boundsMax - shift;
    return near;
}

}  // namespace ridgeforge::mesh
