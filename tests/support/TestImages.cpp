/*
 * Writes small test images as PNG, JPEG, TIFF and GIF through libpng, libjpeg, libtiff and giflib,
 * and builds BMP files byte by byte in memory before writing them whole. Each writer takes
 * row-major, channel-interleaved samples with the top row first, reorders or repacks them as the
 * format needs, and reports success only when every library call and the final close succeeded.
 * The BMP writers share BmpHeaders and the little-endian PutLe16 and PutLe32 helpers. TruncateFile
 * and OverwriteBytes damage an existing file in place, so that loaders can be tried on broken
 * input.
 */
#include "tests/support/TestImages.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace ridgeforge::test {

namespace {

// Encodes into a file the caller opened and will close. libpng reports errors by a longjmp back to
// the setjmp below, which frees the write structs and returns false.
bool WritePngRows(std::FILE* file, int width, int height, int channels, int bitDepth,
                  const std::vector<std::uint16_t>& samples, bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // One output row, sized width x channels x bytes per sample, and built before the setjmp so
    // that it already exists in this frame when a longjmp lands there.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * channels * (bitDepth / 8));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Indexed by the channel count, 1 to 4, which WritePng checks; for example 3 gives RGB. Entry
    // 0 is never used.
    static const int kTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                  PNG_COLOR_TYPE_RGB_ALPHA};
    png_init_io(png, file);
    // zlib's fastest level, since these files only need to decode correctly.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, bitDepth, kTypes[channels],
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // With Adam7 interlacing libpng takes each pass's pixels from full rows, so every row is
    // handed over once per pass (7 passes); without it there is a single pass.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            const std::size_t base = static_cast<std::size_t>(y) * width * channels;
            for (std::size_t i = 0; i < static_cast<std::size_t>(width) * channels; ++i) {
                const std::uint16_t v = samples[base + i];
                if (bitDepth == 16) {
                    // Each 16-bit sample is stored high byte first, so 0x1234 becomes 0x12 then
                    // 0x34.
                    row[i * 2] = static_cast<png_byte>(v >> 8);  // PNG is big-endian
                    row[i * 2 + 1] = static_cast<png_byte>(v & 0xFF);
                } else {
                    // At 8 bits only the low byte of each sample is kept.
                    row[i] = static_cast<png_byte>(v);
                }
            }
            png_write_row(png, row.data());
        }
    }
    // Finishes the stream with the closing chunk; the file stays open for the caller.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Appends the low 16 bits, low byte first: 0x0102 gives 02 01. PutLe32 writes the low half before
// the high half, so 0x11223344 gives 44 33 22 11.
void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// Success needs every byte written and the close to succeed; fclose runs even after a short write,
// so the file is never left open.
bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Builds the 14-byte file header and the 40-byte info header. Pixel data starts after both and
// after 4 bytes per palette entry: 8-bit with 256 entries starts at 14 + 40 + 1024 = 1078.
std::vector<std::uint8_t> BmpHeaders(int width, int height, int bitCount, std::uint32_t paletteEntries,
                                     std::uint32_t dataSize) {
    std::vector<std::uint8_t> out;
    const std::uint32_t offset = 14 + 40 + paletteEntries * 4;
    out.push_back('B');
    out.push_back('M');
    // Size of the whole file: headers, palette and pixel data.
    PutLe32(out, offset + dataSize);
    PutLe32(out, 0);
    PutLe32(out, offset);
    PutLe32(out, 40);
    PutLe32(out, static_cast<std::uint32_t>(width));
    // A negative height, passed through this cast as its two's complement, marks rows stored
    // top-down.
    PutLe32(out, static_cast<std::uint32_t>(height));
    PutLe16(out, 1);
    PutLe16(out, static_cast<std::uint32_t>(bitCount));
    // Compression 0 means uncompressed rows.
    PutLe32(out, 0);
    PutLe32(out, dataSize);
    // 2835 pixels per metre horizontally and vertically, about 72 per inch.
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    // Palette entries in use; the 0 that follows means every colour is important.
    PutLe32(out, paletteEntries);
    PutLe32(out, 0);
    return out;
}

}  // namespace

// Fills only one row and writes it height times, so the picture's pixels are never all held at
// once. The setjmp is armed only when both structs exist; a longjmp clears ok and falls through to
// the shared cleanup, so the file is closed on every path.
bool WriteUniformGreyPng(const std::filesystem::path& path, int width, int height, std::uint8_t value) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(width), value);
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png))) {
        ok = false;
    } else if (ok) {
        png_init_io(png, file);
        // The strongest level, so that identical rows shrink to very little.
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

bool WritePng(const std::filesystem::path& path, int width, int height, int channels, int bitDepth,
              const std::vector<std::uint16_t>& samples, bool interlaced) {
    // Checking the channel range keeps the kTypes lookup in bounds, and the size check ensures
    // every row read in WritePngRows exists.
    if (channels < 1 || channels > 4 || samples.size() != static_cast<std::size_t>(width) * height * channels) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool ok = WritePngRows(file, width, height, channels, bitDepth, samples, interlaced);
    return std::fclose(file) == 0 && ok;
}

// No setjmp is used here: on a fatal error, the default error handler installed by jpeg_std_error
// ends the program instead of returning.
bool WriteJpeg(const std::filesystem::path& path, int width, int height, int channels,
               const std::vector<std::uint8_t>& samples, int quality) {
    if ((channels != 1 && channels != 3) || samples.size() != static_cast<std::size_t>(width) * height * channels) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before this call.
    jpeg_set_defaults(&info);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances by one row with each jpeg_write_scanlines call, so each pass points
    // the row at the next line of samples.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + static_cast<std::size_t>(info.next_scanline) * width * channels);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Sets the full tag set for every page, because TIFFWriteDirectory closes a page and starts a new
// directory. Pixels are then written by tile or by scanline, once per plane.
bool WriteTiff(const std::filesystem::path& path, const TiffLayout& layout,
               const std::vector<std::vector<double>>& pages) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) {
        return false;
    }
    // Bytes per sample: 8 bits give 1, 16 give 2 and 32 give 4.
    const std::size_t bytes = static_cast<std::size_t>(layout.bits / 8);
    // Separate planes mean one plane per channel holding 1 sample per pixel; contiguous means one
    // plane holding every channel. RGB planar gives 3 planes of 1 sample.
    const int planes = layout.planar ? layout.channels : 1;
    const int perPixel = layout.planar ? 1 : layout.channels;
    bool ok = true;
    for (const std::vector<double>& samples : pages) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.channels);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.isFloat ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
        const int greyKind = layout.minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.channels >= 3 ? PHOTOMETRIC_RGB : greyKind);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // The fourth sample is marked as unassociated alpha.
        if (layout.channels == 4) {
            const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (layout.tiled) {
            // 16 x 16 tiles, the smallest size libtiff accepts, since tile sides must be multiples
            // of 16.
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        } else {
            // 4 rows per strip, so even a small picture spans several strips.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
        }
        // Floats are stored as given in host byte order. Integers map 0..1 onto the full range and
        // round: at 16 bits 0.5 gives lround(32767.5) = 32768, and at 8 bits 127.5 gives 128.
        auto encode = [&](double value, std::uint8_t* out) {
            if (layout.isFloat) {
                const float f = static_cast<float>(value);
                std::memcpy(out, &f, 4);
            } else if (layout.bits == 16) {
                const auto v = static_cast<std::uint16_t>(std::lround(value * 65535.0));
                std::memcpy(out, &v, 2);
            } else {
                *out = static_cast<std::uint8_t>(std::lround(value * 255.0));
            }
        };
        // Reads the caller's interleaved layout whatever the file's planar setting.
        auto sampleAt = [&](int x, int y, int c) {
            return samples[(static_cast<std::size_t>(y) * layout.width + x) * layout.channels + c];
        };
        for (int plane = 0; plane < planes; ++plane) {
            if (layout.tiled) {
                // Made once per plane and not cleared between tiles, so the padding of an edge
                // tile past the picture keeps bytes from an earlier tile.
                std::vector<std::uint8_t> tile(16 * 16 * perPixel * bytes, 0);
                for (int ty = 0; ty < layout.height; ty += 16) {
                    for (int tx = 0; tx < layout.width; tx += 16) {
                        // The bounds clip edge tiles: at width 20 the tile at tx = 16 fills only x
                        // = 0..3.
                        for (int y = 0; y < 16 && ty + y < layout.height; ++y) {
                            for (int x = 0; x < 16 && tx + x < layout.width; ++x) {
                                for (int c = 0; c < perPixel; ++c) {
                                    encode(sampleAt(tx + x, ty + y, layout.planar ? plane : c),
                                           &tile[((y * 16 + x) * perPixel + c) * bytes]);
                                }
                            }
                        }
                        // TIFFWriteTile returns -1 on failure; once ok is false, the && skips
                        // every later write.
                        ok = ok && TIFFWriteTile(tiff, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) >= 0;
                    }
                }
            } else {
                std::vector<std::uint8_t> line(static_cast<std::size_t>(layout.width) * perPixel * bytes);
                for (int y = 0; y < layout.height; ++y) {
                    for (int x = 0; x < layout.width; ++x) {
                        for (int c = 0; c < perPixel; ++c) {
                            encode(sampleAt(x, y, layout.planar ? plane : c), &line[(x * perPixel + c) * bytes]);
                        }
                    }
                    // With separate planes every row of plane 0 is written before plane 1, the
                    // order libtiff needs for scanline writes.
                    ok = ok && TIFFWriteScanline(tiff, line.data(), y, static_cast<std::uint16_t>(plane)) >= 0;
                }
            }
        }
        // Ends this page, so the next page's tags begin a new directory.
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ok;
}

bool WriteGif(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& palette,
              const std::vector<std::vector<std::uint8_t>>& frames, bool interlaced) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) {
        return false;
    }
    // Three bytes per colour. GifMakeMapObject returns null unless the count is a power of two,
    // which then makes ok false.
    const int entries = static_cast<int>(palette.size() / 3);
    std::vector<GifColorType> colours(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    }
    ColorMapObject* map = GifMakeMapObject(entries, colours.data());
    // Colour resolution 8 and background index 0.
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR;
    for (const std::vector<std::uint8_t>& frame : frames) {
        // Each frame covers the whole screen from 0,0 and has no local colour map.
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) != GIF_ERROR;
        if (interlaced) {
            // Interlaced rows go in four passes: every 8th from row 0, every 8th from 4, every 4th
            // from 2, then every 2nd from 1. Height 8 sends 0, 4, 2, 6, 1, 3, 5, 7.
            static const int kStart[4] = {0, 4, 2, 1};
            static const int kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = kStart[pass]; y < height; y += kStep[pass]) {
                    ok =
                        ok && EGifPutLine(gif, const_cast<GifPixelType*>(frame.data() + y * width), width) != GIF_ERROR;
                }
            }
        } else {
            for (int y = 0; y < height; ++y) {
                ok = ok && EGifPutLine(gif, const_cast<GifPixelType*>(frame.data() + y * width), width) != GIF_ERROR;
            }
        }
    }
    // The file is closed even after a failed step; the result needs both the close and every
    // earlier step to succeed.
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) != GIF_ERROR && ok;
}

bool WriteBmp24(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                bool topDown) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, padded to 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out = BmpHeaders(width, topDown ? -height : height, 24, 0, stride * height);
    for (int row = 0; row < height; ++row) {
        // Bottom-up files store the picture's last row first.
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // BMP stores each pixel as blue, green, red.
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        out.resize(out.size() + (stride - width * 3), 0);
    }
    return WriteBytes(path, out);
}

bool WriteBmp8(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& indices,
               const std::vector<std::uint8_t>& palette) {
    // One byte per index, padded to 4: width 5 gives a stride of 8.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    const auto entries = static_cast<std::uint32_t>(palette.size() / 3);
    std::vector<std::uint8_t> out = BmpHeaders(width, height, 8, entries, stride * height);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Palette entries are stored as blue, green, red and a zero byte.
        out.insert(out.end(), {palette[i * 3 + 2], palette[i * 3 + 1], palette[i * 3], 0});
    }
    for (int y = height - 1; y >= 0; --y) {
        out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(y) * width,
                   indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * width);
        out.resize(out.size() + (stride - width), 0);
    }
    return WriteBytes(path, out);
}

bool WriteBmp1(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& bits,
               const std::vector<std::uint8_t>& palette) {
    // One bit per pixel, with rows rounded up to 32 bits: width 33 takes 64 bits, a stride of 8
    // bytes.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 31) / 32 * 4;
    std::vector<std::uint8_t> out = BmpHeaders(width, height, 1, 2, stride * height);
    // Exactly two palette triplets are read.
    for (std::uint32_t i = 0; i < 2; ++i)
        out.insert(out.end(), {palette[i * 3 + 2], palette[i * 3 + 1], palette[i * 3], 0});
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            // Pixel x sets bit 7 - x % 8 of byte x / 8: x = 9 sets mask 0x40 in byte 1.
            if (bits[static_cast<std::size_t>(y) * width + x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return WriteBytes(path, out);
}

bool TruncateFile(const std::filesystem::path& path, std::uint64_t size) {
    std::error_code error;
    // The error_code overload reports failure instead of throwing; a size past the end extends the
    // file with zeros.
    std::filesystem::resize_file(path, size, error);
    return !error;
}

bool OverwriteBytes(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t count, std::uint8_t value) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file) {
        return false;
    }
    // The offset is cast to long for fseek, and bytes are then written one at a time, stopping at
    // the first failure.
    bool ok = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
    for (std::uint64_t i = 0; ok && i < count; ++i) {
        ok = std::fputc(value, file) != EOF;
    }
    return std::fclose(file) == 0 && ok;
}

bool WriteGreyPattern(const std::filesystem::path& path, int width, int height, int shift) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Because 997 is odd, i x 997 differs for every i below 65536 after truncation to 16 bits, so
    // pictures of up to 65536 pixels have no two equal pixels. Shift adds 31 per step: shift 0
    // starts 5, 1002, 1999.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 997 + shift * 31 + 5);
    return WritePng(path, width, height, 1, 16, samples);
}

}  // namespace ridgeforge::test
