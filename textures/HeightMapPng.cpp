// One pass tells whether every height is an 8-bit level (exactly the float
// the loader makes of one); the samples are then the levels rounded from
// the heights, which for a height read from a file are the file's levels.
#include "textures/HeightMapPng.h"

#include <cmath>
#include <new>

#include "platform/PngEncode.h"
#include "platform/SafeWrite.h"
#include "textures/HeightMapImage.h"

namespace ridgeforge::mesh {
namespace {

double Clamped(float height) { return std::isfinite(height) ? std::fmin(std::fmax(height, 0.0f), 1.0f) : 0.0; }

bool AllEightBitLevels(const std::vector<float>& heights) {
    for (const float h : heights) {
        const long level = std::lround(Clamped(h) * 255.0);
        if (static_cast<float>(level * 257) * kHeightPerLevel16 != h) return false;
    }
    return true;
}

}  // namespace

bool SaveHeightsAsPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                      const std::vector<float>& heights, std::string& reason, platform::LinkAtTarget links) {
    const bool eightBits = AllEightBitLevels(heights);
    const double top = eightBits ? 255.0 : 65535.0;
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> file;
    bool encoded = false;
    try {
        samples.resize(heights.size());
        for (std::size_t i = 0; i < heights.size(); ++i) {
            samples[i] = static_cast<std::uint16_t>(std::lround(Clamped(heights[i]) * top));
        }
        encoded = platform::EncodeGreyPng(width, height, eightBits ? 8 : 16, samples, file);
    } catch (const std::bad_alloc&) {
        encoded = false;
    }
    if (!encoded) {
        reason = "the image could not be encoded";
        return false;
    }
    const platform::SafeWriteResult saved = platform::WriteFileSafely(path, file.data(), file.size(), {}, links);
    if (!saved.ok) reason = saved.reason;
    return saved.ok;
}

}  // namespace ridgeforge::mesh
