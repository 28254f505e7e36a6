// How finely a float holds positions at a given distance from the origin.
//
// A float has 24 significant bits, so the gap between neighbouring values
// grows with the magnitude: about 2 um at 20 mm, 0.03 mm at 300 m, 1 mm at
// 10 km. Rounding can split one computed position into two that far apart
// per coordinate, and no detail finer than it survives being stored.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "mesh/Vec3.h"

namespace ridgeforge::mesh {

// The gap from |magnitude| to the next float up; infinity for a value that
// is not finite or has no finite float above it.
inline float FloatSpacing(float magnitude) {
    const float m = std::fabs(magnitude);
    if (!std::isfinite(m)) return std::numeric_limits<float>::infinity();
    return std::nextafter(m, std::numeric_limits<float>::infinity()) - m;
}

// Whether two positions can be one point written twice and rounded apart:
// in each coordinate no more than one float step apart, the step of the
// larger of the two values there. Each axis is judged by its own values: far
// out along x a step of x spans several corners of a fine row that differ in
// a coordinate nearer zero, where floats are fine, and those are corners,
// however near.
inline bool WithinOneFloatStep(const Vec3f& a, const Vec3f& b) {
    for (int axis = 0; axis < 3; ++axis) {
        const float step = FloatSpacing(std::max(std::fabs(a[axis]), std::fabs(b[axis])));
        if (!(std::fabs(a[axis] - b[axis]) <= step)) return false;
    }
    return true;
}

// The largest absolute value among the six coordinates of a box.
inline float LargestAbsoluteCoordinate(const Vec3f& low, const Vec3f& high) {
    return std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(low.z), std::fabs(high.x), std::fabs(high.y),
                     std::fabs(high.z)});
}

// Equal bit for bit, so that -0 and +0, or two NaNs, never pass for each
// other: what a memory of an earlier mesh compares positions by.
inline bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

inline bool SameBits(const Vec3f& a, const Vec3f& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

}  // namespace ridgeforge::mesh
