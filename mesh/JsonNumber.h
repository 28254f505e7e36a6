// A number a file holds, taken into a typed field. Every reader of numbers in
// a file goes through here: the number is read first as a number of any size
// and in any form, then stored in the field's type. A number past what the
// type holds is kept at the type's nearest end, never dropped for the field's
// default, so that the range the program allows the field can hold it there
// and say so; a whole-number field takes a written fraction rounded half away
// from zero, and an integer written as an exact decimal (2.5e7) as it is.
// `outside` tells the caller that the stored value is not the number read for
// either reason. NaN, which no JSON number is, stays NaN for a float and
// counts as outside for a whole number (stored as 0).
#pragma once

#include <cstdint>

namespace ridgeforge {

float FloatFromNumber(double read, bool& outside);
std::int32_t Int32FromNumber(double read, bool& outside);
std::uint64_t UInt64FromNumber(double read, bool& outside);

// The same without the report, for readers that hold the value themselves.
inline float FloatFromNumber(double read) {
    bool outside = false;
    return FloatFromNumber(read, outside);
}

}  // namespace ridgeforge
