// A grey PNG made in memory from its samples, for the caller to save whole
// (through platform/SafeWrite.h). 8 or 16 bits a sample, strongest
// compression, and nothing that varies between runs (no time stamp), so the
// same samples always give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace ridgeforge::platform {

// `samples` holds width x height values, row-major, top row first, each
// below 2^bitDepth. False (and `file` empty) for a bit depth other than 8 or
// 16, a size below 1 or past what PNG holds, a sample count that does not
// match, or a lack of memory.
bool EncodeGreyPng(std::int32_t width, std::int32_t height, int bitDepth, const std::vector<std::uint16_t>& samples,
                   std::vector<std::uint8_t>& file);

}  // namespace ridgeforge::platform
