/*
 * Turns counts and millimetre values into report text; the joined forms build on FormatCount,
 * FormatMillimetres and FormatFixed from NumberText.
 */
#include "text/Format.h"

#include <algorithm>
#include <cmath>

#include "text/NumberText.h"

namespace ridgeforge {

std::string FormatCount(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    // lead is the digit count before the first comma: "1234567" has 7 digits, lead 1, so commas go
    // before indices 1 and 4, giving "1,234,567"; with lead 0, "123456" gets one before index 3.
    const std::size_t lead = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i + 3 - lead) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string_view OneOrMany(std::uint64_t count, std::string_view one, std::string_view many) {
    return count == 1 ? one : many;
}

std::string FormatCountOf(std::uint64_t count, std::string_view one, std::string_view many) {
    std::string text = FormatCount(count);
    text += ' ';
    text += OneOrMany(count, one, many);
    return text;
}

std::string FormatMillimetres(float value) { return FormatFixed(static_cast<double>(value), 2); }

std::string FormatShownFixed(double value, int decimals) {
    std::string text = FormatFixed(value, decimals);
    if (text.empty() || text.front() != '-') return text;
    // Only the sign of a zero goes: "-nan", "-inf" and real negatives keep it.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '0' && text[i] != '.') return text;
    }
    return text.substr(1);
}

std::string FormatWholeMillimetres(double value) {
    const double size = std::fabs(value);
    const std::string sign = value < 0.0 ? "-" : "";
    // Past 2^63 the count's integer holds it no more.
    if (size >= 9.2e18) return sign + FormatFixed(size, 0);
    if (size >= 0.5) return sign + FormatCount(static_cast<std::uint64_t>(std::llround(size)));
    // Written as a negated test so that NaN, which fails every comparison, also prints "0".
    if (!(size >= 1e-9)) return "0";
    // Two significant digits: 0.027 has floor(log10) of -2, so 3 decimals; the clamp keeps 1 to
    // 10.
    const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(size))), 1, 10);
    return sign + FormatFixed(size, decimals);
}

std::string FormatDimensions(float x, float y, float z) {
    return FormatMillimetres(x) + " x " + FormatMillimetres(y) + " x " + FormatMillimetres(z) + " mm";
}

}  // namespace ridgeforge
