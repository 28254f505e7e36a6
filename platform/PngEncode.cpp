// libpng reports errors by a long jump: everything it touches between the
// setjmp and the end lives in plain memory owned outside, so that no object
// with a destructor is skipped. Rows are packed one at a time (PNG is
// big-endian for 16-bit samples).
#include "platform/PngEncode.h"

#include <png.h>

#include <cstddef>
#include <new>

namespace ridgeforge::platform {
namespace {

// Where the bytes go; a lack of memory is noted and the rest dropped (no
// long jump may leave a catch block).
struct Sink {
    std::vector<std::uint8_t>* file = nullptr;
    bool failed = false;
};

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->failed) return;
    try {
        sink->file->insert(sink->file->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
    }
}

void FlushNothing(png_structp) {}

void PackRow(const std::uint16_t* samples, std::size_t count, int bitDepth, std::uint8_t* row) {
    for (std::size_t x = 0; x < count; ++x) {
        if (bitDepth == 8) {
            row[x] = static_cast<std::uint8_t>(samples[x]);
        } else {
            row[2 * x] = static_cast<std::uint8_t>(samples[x] >> 8);
            row[2 * x + 1] = static_cast<std::uint8_t>(samples[x] & 0xFF);
        }
    }
}

bool WriteRows(std::int32_t width, std::int32_t height, int bitDepth, const std::vector<std::uint16_t>& samples,
               std::vector<std::uint8_t>& row, Sink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, AppendPngBytes, FlushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto rowLength = static_cast<std::size_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        PackRow(samples.data() + static_cast<std::size_t>(y) * rowLength, rowLength, bitDepth, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return !sink.failed;
}

}  // namespace

bool EncodeGreyPng(std::int32_t width, std::int32_t height, int bitDepth, const std::vector<std::uint16_t>& samples,
                   std::vector<std::uint8_t>& file) {
    file.clear();
    // PNG holds sides up to 2^31 - 1; an int32 cannot pass that.
    if ((bitDepth != 8 && bitDepth != 16) || width < 1 || height < 1) return false;
    if (samples.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)) return false;
    std::vector<std::uint8_t> row;
    try {
        row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(bitDepth / 8));
    } catch (const std::bad_alloc&) {
        return false;
    }
    Sink sink{&file, false};
    if (!WriteRows(width, height, bitDepth, samples, row, sink)) {
        file.clear();
        return false;
    }
    return true;
}

}  // namespace ridgeforge::platform
