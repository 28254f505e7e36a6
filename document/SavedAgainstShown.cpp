// A loss is more than a percent of the triangles gone, the volume more than a
// percent off, or a dimension more than a percent plus two float spacings off
// (the spacing at the part's largest coordinate bounds how far rounding moves
// a box side).
#include "document/SavedAgainstShown.h"

#include <algorithm>
#include <cmath>

#include "mesh/FloatSpacing.h"
#include "mesh/MeshMeasures.h"
#include "text/Format.h"
#include "text/NumberText.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

constexpr double kShareLost = 0.01;

std::wstring Wide(const std::string& text) { return WideFromUtf8(text); }

void Join(std::wstring& text, const std::wstring& clause) {
    if (!text.empty()) text += L"; ";
    text += clause;
}

bool DimensionsDiffer(const ResultMeasure& shown, const ResultMeasure& saved) {
    const double rounding = 2.0 * mesh::FloatSpacing(std::max(shown.largestCoordinate, saved.largestCoordinate));
    for (int axis = 0; axis < 3; ++axis) {
        const double a = shown.dimensions[axis], b = saved.dimensions[axis];
        if (!(std::fabs(a - b) <= kShareLost * a + rounding)) return true;
    }
    return false;
}

}  // namespace

ResultMeasure MeasureResult(const mesh::TriangleMesh& mesh) {
    ResultMeasure m;
    m.triangles = mesh.TriangleCount();
    if (mesh.vertices.empty()) return m;
    mesh::Vec3f low = mesh.vertices.front().position, high = low;
    for (const mesh::Vertex& v : mesh.vertices) {
        low = mesh::Min(low, v.position);
        high = mesh::Max(high, v.position);
    }
    m.dimensions = high - low;
    m.largestCoordinate = mesh::LargestAbsoluteCoordinate(low, high);
    // About the centre of the box measured here, as the read-back of the
    // file takes it about its own: an open part's figure then does not grow
    // with its distance from the origin.
    m.volume = std::fabs(mesh::MeshVolume(mesh, (mesh::ToDouble(low) + mesh::ToDouble(high)) * 0.5));
    return m;
}

std::wstring LossesAgainstShown(const ResultMeasure& shown, const ResultMeasure& saved) {
    std::wstring losses;
    if (shown.triangles == 0) return losses;
    const std::uint64_t lost = saved.triangles < shown.triangles ? shown.triangles - saved.triangles : 0;
    if (static_cast<double>(lost) > kShareLost * static_cast<double>(shown.triangles)) {
        Join(losses, Wide(FormatCountOf(saved.triangles, "triangle", "triangles")) + L" of the " +
                         Wide(FormatCount(shown.triangles)) + L" shown");
    }
    if (!(std::fabs(saved.volume - shown.volume) <= kShareLost * shown.volume)) {
        Join(losses, Wide(FormatGeneral(saved.volume, 6)) + L" cubic mm of the " +
                         Wide(FormatGeneral(shown.volume, 6)) + L" shown");
    }
    if (DimensionsDiffer(shown, saved)) {
        const mesh::Vec3f a = shown.dimensions, b = saved.dimensions;
        Join(losses,
             Wide(FormatDimensions(b.x, b.y, b.z)) + L" of the " + Wide(FormatDimensions(a.x, a.y, a.z)) + L" shown");
    }
    return losses;
}

}  // namespace ridgeforge
