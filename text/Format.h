// Number formats shared by every report: counts grouped by three with commas,
// millimetres with two decimals, and three sizes joined by " x ". Every report
// writes its numbers through these and text/NumberText.h, which never consult
// the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ridgeforge {

// 1234567 gives "1,234,567"; no mark below 1000.
std::string FormatCount(std::uint64_t value);
// The singular word for exactly one, the plural for every other count, zero
// included: "1 body encloses", "0 bodies enclose", "2 bodies enclose".
std::string_view OneOrMany(std::uint64_t count, std::string_view one, std::string_view many);
// The count as FormatCount writes it, then its noun in the number the count
// takes: "1 triangle", "0 triangles", "1,234 triangles".
std::string FormatCountOf(std::uint64_t count, std::string_view one, std::string_view many);
// The value as "%.2f" prints it in the C locale, whatever the process locale.
std::string FormatMillimetres(float value);
// A figure for a person to read: as FormatFixed, except that a value that
// rounds to zero at these decimals is written without a sign, so -0.0004 at
// three decimals gives "0.000", not "-0.000".
std::string FormatShownFixed(double value, int decimals);
// Whole cubic or square millimetres grouped by three ("-1,234"), with a
// sign only where the whole is not 0. A value that rounds to no whole one
// but is more than a billionth is written in two significant digits
// ("0.027"), so that a small part's volume is not told as nothing.
std::string FormatWholeMillimetres(double value);
// "12.00 x 3.50 x 7.25 mm".
std::string FormatDimensions(float x, float y, float z);

}  // namespace ridgeforge
