#include "document/pipeline/PartFrame.h"

#include <algorithm>
#include <cmath>

#include "mesh/remesh/CellVertexPlacement.h"

namespace ridgeforge::mesh {
namespace {

// The shift along one axis: zero unless the part lies beyond twice its extent
// from the origin, then its middle rounded to a power of two not above half
// its extent, kept only when every coordinate from half the shift to twice it
// (room for the relief on either side) subtracts exactly.
float AxisShift(double low, double high) {
    const double sign = low > 0.0 ? 1.0 : -1.0;
    const double near = sign > 0.0 ? low : -high;
    const double far = sign > 0.0 ? high : -low;
    const double extent = far - near;
    if (!(near > 0.0) || !(far <= 2.0 * near) || !std::isfinite(far)) return 0.0f;
    double step = 1.0;
    if (extent > 0.0) step = std::exp2(std::floor(std::log2(extent / 2.0)));
    const auto shift = static_cast<float>(std::round((near + far) / 2.0 / step) * step);
    if (!(shift / 2.0 <= near && far <= 2.0 * shift)) return 0.0f;
    return static_cast<float>(sign) * shift;
}

void MoveSettings(PipelineSettings& settings, const Vec3f& delta) {
    settings.projection.cage.center += delta;
    for (MaskVolume& mask : settings.masks) mask.center += delta;
}

}  // namespace

Vec3f PartFrameShift(const BoundingBox& bounds) {
    if (!bounds.valid) return {};
    return {AxisShift(bounds.min.x, bounds.max.x), AxisShift(bounds.min.y, bounds.max.y),
            AxisShift(bounds.min.z, bounds.max.z)};
}

Vec3f GridShift(const TriangleMesh& mesh, const Vec3f& writtenShift, double cellSize) {
    if (writtenShift == Vec3f{} || !mesh.boundsValid) return {};
    double largest = 0.0;
    for (int a = 0; a < 3; ++a) {
        largest = std::max({largest, std::fabs(double(mesh.boundsMin[a]) + writtenShift[a]),
                            std::fabs(double(mesh.boundsMax[a]) + writtenShift[a])});
    }
    // The grid reaches two cells past the box.
    largest += 2.0 * cellSize;
    return CellFaceMargin(largest, cellSize) > CellFaceMargin(0.0, cellSize) ? writtenShift : Vec3f{};
}

WhereWritten::WhereWritten(std::initializer_list<TriangleMesh*> meshes, const Vec3f& shift)
    : meshes_(meshes), shift_(shift) {
    for (TriangleMesh* mesh : meshes_) MoveMesh(*mesh, shift_);
}

WhereWritten::~WhereWritten() {
    for (TriangleMesh* mesh : meshes_) MoveMesh(*mesh, -shift_);
}

PartFrame::PartFrame(PipelineStageCache& cache) : cache_(cache) {
    TriangleMesh& source = cache_.sourceMesh;
    source.RecomputeBounds();
    shift_ = PartFrameShift(MeshBounds(source));
    if (shift_ == Vec3f{}) return;
    // The settings come back as they were, not moved there and back: the
    // next run compares them exactly.
    settings_ = cache_.settings;
    MoveSettings(cache_.settings, -shift_);
    MoveMeshes(-shift_);
    cache_.writtenShift = shift_;
    moved_ = true;
}

void PartFrame::MoveBack() {
    if (!moved_) return;
    moved_ = false;
    cache_.writtenShift = {};
    MoveMeshes(shift_);
    cache_.settings = std::move(settings_);
}

void PartFrame::MoveMeshes(const Vec3f& delta) {
    for (TriangleMesh* mesh : {&cache_.sourceMesh, &cache_.remeshedMesh, &cache_.reliefInputMesh, &cache_.displacedMesh,
                               &cache_.finalMesh}) {
        MoveMesh(*mesh, delta);
    }
}

}  // namespace ridgeforge::mesh
