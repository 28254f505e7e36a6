// Picks the decoder by the file's first bytes, so a PNG named ".jpg" still
// loads and a text file named ".png" is refused cleanly.
#include "platform/ImageDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/ImageDecoders.h"

namespace ridgeforge::platform {

namespace detail {

bool CheckImageSize(std::uint64_t width, std::uint64_t height, const ImageLimits& limits, DecodedImage& image) {
    if (width == 0 || height == 0) {
        image.failure = ImageFailure::NoSize;
        return false;
    }
    if (width > static_cast<std::uint64_t>(limits.maxSide) || height > static_cast<std::uint64_t>(limits.maxSide)) {
        image.failure = ImageFailure::TooLarge;
        return false;
    }
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    // Both sides are at most 2^31 here, so the product fits in 64 bits.
    if (width * height > limits.maxPixels) {
        image.failure = ImageFailure::TooManyPixels;
        return false;
    }
    return true;
}

std::uint64_t DescriptorLength(int fd) {
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool CheckFileHoldsPixels(std::uint64_t available, std::uint64_t rawBytes, std::uint64_t maxRatio,
                          DecodedImage& image) {
    // Rounded up, so that even the smallest image needs a byte.
    const std::uint64_t least = maxRatio == 0 ? rawBytes : rawBytes / maxRatio + (rawBytes % maxRatio != 0);
    if (available >= least) {
        return true;
    }
    image.failure = ImageFailure::PixelsUnreadable;
    image.detail = "the file is too short for the size its header gives";
    // A download or copy that stopped short reads like this, and so does a
    // header that lies: either way the file ends before the image does.
    image.endsEarly = true;
    return false;
}

bool AllocatePixels(DecodedImage& image, const ImageLimits& limits) {
    const std::uint64_t count = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) * 4u;
    try {
        return SizeAsking(image.rgba, static_cast<std::size_t>(count), limits, image);
    } catch (const std::bad_alloc&) {
        image.failure = ImageFailure::OutOfMemory;
        image.detail = "out of memory";
        return false;
    }
}

std::uint32_t RowsBetweenStopAsks(std::uint64_t width) {
    constexpr std::uint64_t kPixelsBetweenAsks = std::uint64_t{1} << 20;
    return static_cast<std::uint32_t>(
        std::max<std::uint64_t>(1, kPixelsBetweenAsks / std::max<std::uint64_t>(1, width)));
}

bool StopAsked(const ImageLimits& limits, DecodedImage& image) {
    if (limits.stopAsked == nullptr || !limits.stopAsked(limits.stopContext)) return false;
    image.failure = ImageFailure::Stopped;
    image.detail = "stopped";
    return true;
}

}  // namespace detail

ImageContainer SniffImageContainer(const std::uint8_t* bytes, std::size_t size) {
    auto startsWith = [&](const char* magic, std::size_t length) {
        return size >= length && std::memcmp(bytes, magic, length) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1a\n", 8)) {
        return ImageContainer::Png;
    }
    if (startsWith("\xff\xd8\xff", 3)) {
        return ImageContainer::Jpeg;
    }
    // Classic and big TIFF, both byte orders.
    if (startsWith("II*\0", 4) || startsWith("MM\0*", 4) || startsWith("II+\0", 4) || startsWith("MM\0+", 4)) {
        return ImageContainer::Tiff;
    }
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) {
        return ImageContainer::Gif;
    }
    if (startsWith("BM", 2)) {
        return ImageContainer::Bmp;
    }
    return ImageContainer::Unknown;
}

DecodedImage DecodeImage(const std::filesystem::path& path, std::int32_t maxSide) {
    return DecodeImage(path, ImageLimits{maxSide, std::numeric_limits<std::uint64_t>::max()});
}

DecodedImage DecodeImage(const std::filesystem::path& path, const ImageLimits& limits) {
    DecodedImage image;
    std::uint8_t magic[8] = {};
    std::size_t got = 0;
    // A FIFO or a device is refused here, without waiting for a writer.
    if (std::FILE* file = OpenRegularFileStream(path, &image.openError)) {
        got = std::fread(magic, 1, sizeof magic, file);
        std::fclose(file);
    } else {
        image.failure = ImageFailure::CannotOpen;
        image.detail = "the file could not be opened";
        return image;
    }
    image.container = SniffImageContainer(magic, got);
    // A damaged header can claim strips, tiles or tables of any size; running
    // out of memory for one is a failed load, not a crash.
    try {
        switch (image.container) {
            case ImageContainer::Png:
                detail::DecodePng(path, limits, image);
                break;
            case ImageContainer::Jpeg:
                detail::DecodeJpeg(path, limits, image);
                break;
            case ImageContainer::Tiff:
                detail::DecodeTiff(path, limits, image);
                break;
            case ImageContainer::Gif:
                detail::DecodeGif(path, limits, image);
                break;
            case ImageContainer::Bmp:
                detail::DecodeBmp(path, limits, image);
                break;
            case ImageContainer::Unknown:
                image.failure = ImageFailure::CannotOpen;
                image.detail = "not an image format we read";
                break;
        }
    } catch (const std::bad_alloc&) {
        image.failure = ImageFailure::OutOfMemory;
        image.detail = "out of memory";
    }
    if (!image.Ok()) {
        image.rgba = {};
    }
    return image;
}

}  // namespace ridgeforge::platform
