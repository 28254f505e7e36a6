// Numbers into field types. The float limit is the one below which a double
// still rounds to a finite float (the largest float plus half its last unit),
// so the largest float's own shortest text, 3.4028235e38, which lies just
// above the float itself, reads back unchanged. Integer limits are compared in
// double, where 2^31 and 2^64 are exact.
#include "mesh/JsonNumber.h"

#include <cmath>
#include <limits>

namespace ridgeforge {
namespace {

constexpr double kFloatRoundingLimit = 0x1.ffffffp+127;
constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

}  // namespace

float FloatFromNumber(double read, bool& outside) {
    outside = false;
    if (std::isnan(read)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(read) >= kFloatRoundingLimit) {
        outside = true;
        return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(read));
    }
    return static_cast<float>(read);
}

std::int32_t Int32FromNumber(double read, bool& outside) {
    if (std::isnan(read)) {
        outside = true;
        return 0;
    }
    const double whole = std::round(read);
    outside = whole != read;
    if (whole >= kTwoTo31) {
        outside = true;
        return std::numeric_limits<std::int32_t>::max();
    }
    if (whole < -kTwoTo31) {
        outside = true;
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(whole);
}

std::uint64_t UInt64FromNumber(double read, bool& outside) {
    if (std::isnan(read)) {
        outside = true;
        return 0;
    }
    const double whole = std::round(read);
    outside = whole != read;
    if (whole >= kTwoTo64) {
        outside = true;
        return std::numeric_limits<std::uint64_t>::max();
    }
    if (whole < 0.0) {
        outside = true;
        return 0;
    }
    // -0.5 rounds to -0, which is 0 and stored as 0 (outside for the fraction).
    return static_cast<std::uint64_t>(whole);
}

}  // namespace ridgeforge
