// The distance is the box centre's; the spacing is that of the box's largest
// coordinate, the coarsest any corner of the part is held to. A part centred
// near the origin that still reaches coarse floats is too large, not too far.
#include "document/FarFromOrigin.h"

#include <cmath>

#include "mesh/FloatSpacing.h"
#include "text/NumberText.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

// Triangles keep their shape while the spacing is at most this share of their size.
constexpr float kSpacingShareOfTriangle = 0.1f;

// Three digits, in the unit that keeps them below 1000 once rounded (999.995 m is "1 km").
std::wstring Length(double millimetres) {
    if (millimetres >= 999.5e3) return WideFromUtf8(FormatGeneral(millimetres / 1e6, 3)) + L" km";
    if (millimetres >= 999.5) return WideFromUtf8(FormatGeneral(millimetres / 1e3, 3)) + L" m";
    return WideFromUtf8(FormatGeneral(millimetres, 3)) + L" mm";
}

}  // namespace

std::optional<std::wstring> FarFromOriginWarning(const mesh::Vec3f& low, const mesh::Vec3f& high,
                                                 float triangleMillimetres) {
    const float spacing = mesh::FloatSpacing(mesh::LargestAbsoluteCoordinate(low, high));
    if (!std::isfinite(spacing) || !(triangleMillimetres > 0.0f) || !std::isfinite(triangleMillimetres)) {
        return std::nullopt;
    }
    if (spacing <= kSpacingShareOfTriangle * triangleMillimetres) return std::nullopt;
    const double x = (double(low.x) + double(high.x)) / 2, y = (double(low.y) + double(high.y)) / 2,
                 z = (double(low.z) + double(high.z)) / 2;
    const double distance = std::sqrt(x * x + y * y + z * z);
    // A part whose own size reaches where floats are coarse, its centre near
    // the origin, is not helped by moving it.
    const float reach = mesh::LargestAbsoluteCoordinate(low, high);
    if (distance < 0.5 * static_cast<double>(reach)) {
        return L"The part reaches " + Length(reach) + L" from the origin, where positions are held only in steps of " +
               WideFromUtf8(FormatGeneral(spacing, 3)) + L" mm: too coarse for triangles of " +
               WideFromUtf8(FormatGeneral(triangleMillimetres, 3)) +
               L" mm, whose relief is lost there. Choose larger triangles, or scale the part down in the program "
               L"that made it.";
    }
    return L"The part lies " + Length(distance) + L" from the origin, where positions are held only in steps of " +
           WideFromUtf8(FormatGeneral(spacing, 3)) + L" mm: too coarse for triangles of " +
           WideFromUtf8(FormatGeneral(triangleMillimetres, 3)) +
           L" mm, whose relief is lost there. Move the part near the origin in the program that made it, and "
           L"open it again.";
}

}  // namespace ridgeforge
