// Internals shared by the per-container decoders of ImageDecoder.cpp. Each
// decoder fills a DecodedImage: container and stored format as soon as they
// are known, then the size (checked with CheckImageSize before anything is
// allocated or decoded), then the pixels as 16-bit R, G, B, A.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ImageDecoder.h"

namespace ridgeforge::platform::detail {

// Sets the size, or the failure for a zero size, a side above the limit or
// more pixels than the budget (the size is then set too, for the message).
bool CheckImageSize(std::uint64_t width, std::uint64_t height, const ImageLimits& limits, DecodedImage& image);
// The file's size in bytes, from its descriptor (0 when unknown).
std::uint64_t DescriptorLength(int fd);
// Compressed data cannot hold more than `maxRatio` times its own bytes, so a
// header whose size needs `rawBytes` of samples in a file of `available`
// bytes that cannot hold them fails as unreadable pixels before the
// pixels are allocated: a tiny damaged file must not cost a gigabyte.
bool CheckFileHoldsPixels(std::uint64_t available, std::uint64_t rawBytes, std::uint64_t maxRatio, DecodedImage& image);
// Sizes the pixel buffer (width x height x 4, 64-bit products), asking the
// caller's stop as SizeAsking does; false when memory runs out or the caller
// stopped it.
bool AllocatePixels(DecodedImage& image, const ImageLimits& limits);

void DecodePng(const std::filesystem::path& path, const ImageLimits& limits, DecodedImage& image);
void DecodeJpeg(const std::filesystem::path& path, const ImageLimits& limits, DecodedImage& image);
void DecodeTiff(const std::filesystem::path& path, const ImageLimits& limits, DecodedImage& image);
void DecodeGif(const std::filesystem::path& path, const ImageLimits& limits, DecodedImage& image);
void DecodeBmp(const std::filesystem::path& path, const ImageLimits& limits, DecodedImage& image);

// The rows a decoder reads between two asks of ImageLimits::stopAsked: a
// million pixels, at least one row.
std::uint32_t RowsBetweenStopAsks(std::uint64_t width);
// Whether the caller asks the decode to stop; sets the failure when it does.
bool StopAsked(const ImageLimits& limits, DecodedImage& image);

// Sizes `items` to `count` zeroed entries eight megabytes at a time, asking
// the caller's stop between the stretches: zeroing the half gigabyte of the
// largest image's pixels takes seconds on a loaded machine. False when
// stopped (the failure set); running out of memory throws.
template <typename T>
bool SizeAsking(std::vector<T>& items, std::size_t count, const ImageLimits& limits, DecodedImage& image) {
    const std::size_t stretch = std::max<std::size_t>(1, (std::size_t{8} << 20) / sizeof(T));
    items.clear();
    items.reserve(count);
    while (items.size() < count) {
        if (StopAsked(limits, image)) return false;
        items.resize(std::min(count, items.size() + stretch));
    }
    return true;
}

// 8-bit sample to 16 bits, so that 255 becomes 65535 exactly.
inline std::uint16_t Widen8(std::uint8_t value) { return static_cast<std::uint16_t>(value * 257u); }

}  // namespace ridgeforge::platform::detail
