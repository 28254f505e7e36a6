/*
 * Tests DecodeImage and the per-container decoders against small files written on the fly as PNG,
 * JPEG, TIFF, GIF and BMP, and checks that each yields 16-bit RGBA samples, four per pixel. The
 * tests cover container sniffing, stored-format reporting, widening and quantising, equal pixels
 * across layouts and the side and pixel-count limits. They also cover damaged files, agreement
 * with ImageMagick, FIFOs and the caller's stop callback. Each test writes into its own
 * test::TempDir and then compares the returned DecodedImage's failure, format, width, height and
 * rgba fields.
 */
#include "platform/ImageDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/ImageDecoders.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge;
using platform::DecodeImage;
using platform::ImageContainer;
using platform::ImageFailure;
using platform::StoredPixelFormat;

namespace {

// Side limit passed to every decode; the size tests expect 16385 pixels on a side to be refused as
// TooLarge and 16384 to decode.
constexpr std::int32_t kLimit = 16384;

// Fills count × channels samples with (i × 7919) mod 65536 so that neighbours differ across the
// whole 16-bit range, e.g. i = 1 gives 7919 and i = 9 gives 71271 − 65536 = 5735.
std::vector<std::uint16_t> Ramp16(int count, int channels) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(count) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>((i * 7919) & 0xFFFF);
    }
    return samples;
}

// Fills count × channels bytes with i × 37 truncated to 8 bits, e.g. i = 7 gives 259, stored as 3.
std::vector<std::uint8_t> Ramp8(int count, int channels) {
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(count) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint8_t>(i * 37);
    }
    return samples;
}

// An 8-bit run-length BMP whose every row is runs of 128 pixels (palette
// entry row + run, wrapping) closed by an end of line; a grey palette.
bool WriteRle8Bmp(const std::filesystem::path& path, int width, int height) {
    // Run-length body built as (count, palette index) pairs, one row after another.
    std::vector<std::uint8_t> runs;
    for (int y = 0; y < height; ++y) {
        // Splits each row into runs of at most 128 pixels; a 4096-wide row gives 32 runs, and the
        // last run of a narrower row takes what is left.
        for (int x = 0; x < width; x += 128) {
            runs.push_back(static_cast<std::uint8_t>(std::min(128, width - x)));
            // The index is cast to 8 bits and so wraps, e.g. y = 300 at x = 256 gives 302, stored
            // as 46.
            runs.push_back(static_cast<std::uint8_t>(y + x / 128));
        }
        // A zero count followed by 0 is the end-of-line escape that closes each row.
        runs.insert(runs.end(), {0, 0});
    }
    // A zero count followed by 1 is the end-of-bitmap escape.
    runs.insert(runs.end(), {0, 1});
    std::vector<std::uint8_t> file;
    // Appends a 32-bit value little-endian, lowest byte first, as BMP headers store them.
    auto put32 = [&](std::uint32_t v) {
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    };
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 256 four-byte
    // palette entries: 14 + 40 + 1024 = 1078.
    const std::uint32_t dataOffset = 14 + 40 + 256 * 4;
    file.insert(file.end(), {'B', 'M'});
    // Total file size: headers and palette plus the run bytes.
    put32(dataOffset + static_cast<std::uint32_t>(runs.size()));
    put32(0);
    // Offset from the start of the file to the run data.
    put32(dataOffset);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    // A positive height, which in BMP means rows are stored bottom-up.
    put32(static_cast<std::uint32_t>(height));
    file.insert(file.end(), {1, 0, 8, 0});  // one plane, 8 bits
    put32(1);                               // run-length, 8 bits
    // Size of the compressed pixel data, which must match the run bytes appended below.
    put32(static_cast<std::uint32_t>(runs.size()));
    // 2835 pixels per metre on both axes, 256 palette entries used, 0 marked important.
    put32(2835), put32(2835), put32(256), put32(0);
    // Palette entry i is blue, green and red all equal to i with a zero reserved byte, so index i
    // is grey level i.
    for (int i = 0; i < 256; ++i) file.insert(file.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
    file.insert(file.end(), runs.begin(), runs.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // The stream's state after the write is the result, so a failed open or short write returns
    // false.
    return static_cast<bool>(out);
}

}  // namespace

// The container must be chosen by sniffing the file's bytes; the file extension is never
// consulted.
TEST(ImageDecoder, ContainerComesFromTheBytesNotTheName) {
    test::TempDir dir;
    // A PNG named as a JPEG is still a PNG; a text file named as a PNG is nothing.
    ASSERT_TRUE(test::WritePng(dir / "really-png.jpg", 2, 2, 1, 8, {0, 64, 128, 255}));
    const auto png = DecodeImage(dir / "really-png.jpg", kLimit);
    ASSERT_TRUE(png.Ok());
    EXPECT_EQ(png.container, ImageContainer::Png);
    // Plain text under a .png name must not be taken for a PNG.
    std::ofstream(dir / "text.png") << "not an image at all";
    const auto text = DecodeImage(dir / "text.png", kLimit);
    // Unrecognised content is reported as CannotOpen with an Unknown container, the same failure
    // as an unreadable path.
    EXPECT_EQ(text.failure, ImageFailure::CannotOpen);
    EXPECT_EQ(text.container, ImageContainer::Unknown);
    // A missing file, a directory and an empty file must all fail as CannotOpen rather than as a
    // decode error.
    EXPECT_EQ(DecodeImage(dir / "missing.png", kLimit).failure, ImageFailure::CannotOpen);
    EXPECT_EQ(DecodeImage(dir.Path(), kLimit).failure, ImageFailure::CannotOpen);
    std::ofstream(dir / "empty.bmp");
    EXPECT_EQ(DecodeImage(dir / "empty.bmp", kLimit).failure, ImageFailure::CannotOpen);
}

// Checks which stored sample layouts get their own StoredPixelFormat entry and which fall back to
// Other.
TEST(ImageDecoder, StoredFormatsMapToTheirOwnEntryOrOther) {
    test::TempDir dir;
    struct Case {
        std::string name;
        int channels, bits;
        StoredPixelFormat expected;
    };
    // 8-bit colour, grey with alpha at 8 bits: other. 16-bit grey-alpha
    // widens to RGBA.
    const Case pngCases[] = {
        {"g8.png", 1, 8, StoredPixelFormat::Grey8},    {"g16.png", 1, 16, StoredPixelFormat::Grey16},
        {"ga8.png", 2, 8, StoredPixelFormat::Other},   {"ga16.png", 2, 16, StoredPixelFormat::Rgba16},
        {"rgb8.png", 3, 8, StoredPixelFormat::Other},  {"rgb16.png", 3, 16, StoredPixelFormat::Rgb16},
        {"rgba8.png", 4, 8, StoredPixelFormat::Other}, {"rgba16.png", 4, 16, StoredPixelFormat::Rgba16},
    };
    // Each PNG is 5 × 3, so it takes 15 pixels of ramp samples at that case's channel count.
    for (const Case& c : pngCases) {
        ASSERT_TRUE(test::WritePng(dir / c.name, 5, 3, c.channels, c.bits, Ramp16(15, c.channels)));
        const auto image = DecodeImage(dir / c.name, kLimit);
        ASSERT_TRUE(image.Ok()) << c.name << " " << image.detail;
        EXPECT_EQ(image.format, c.expected) << c.name;
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
    }
    // 8-bit samples widen by 257 so that white stays white.
    ASSERT_TRUE(test::WritePng(dir / "rgb8w.png", 1, 1, 3, 8, {255, 0, 128}));
    // A 1 × 1 RGB pixel (255, 0, 128) widens to 255 × 257 = 65535 and 128 × 257 = 32896, and alpha
    // defaults to opaque.
    const auto widened = DecodeImage(dir / "rgb8w.png", kLimit);
    ASSERT_TRUE(widened.Ok());
    EXPECT_EQ(widened.rgba, (std::vector<std::uint16_t>{65535, 0, 128 * 257, 65535}));

    // JPEG goes the same way: grey is Grey8 and colour is Other.
    ASSERT_TRUE(test::WriteJpeg(dir / "g.jpg", 8, 8, 1, Ramp8(64, 1)));
    ASSERT_TRUE(test::WriteJpeg(dir / "c.jpg", 8, 8, 3, Ramp8(64, 3)));
    EXPECT_EQ(DecodeImage(dir / "g.jpg", kLimit).format, StoredPixelFormat::Grey8);
    EXPECT_EQ(DecodeImage(dir / "c.jpg", kLimit).format, StoredPixelFormat::Other);

    // TIFF samples are given as fractions of full scale; every sample here is 0.25.
    const std::vector<double> rgb(4 * 4 * 3, 0.25);
    const std::vector<double> rgba(4 * 4 * 4, 0.25);
    const std::vector<double> grey(4 * 4, 0.25);
    struct TiffCase {
        std::string name;
        test::TiffLayout layout;
        std::vector<double> samples;
        StoredPixelFormat expected;
    };
    // The TiffLayout fields are width, height, channels and bits, then a flag that these cases set
    // only for the 32-bit float files.
    const TiffCase tiffCases[] = {
        {"g8.tif", {4, 4, 1, 8}, grey, StoredPixelFormat::Grey8},
        {"gf.tif", {4, 4, 1, 32, true}, grey, StoredPixelFormat::GreyFloat32},
        {"rgb8.tif", {4, 4, 3, 8}, rgb, StoredPixelFormat::Other},
        {"rgb16.tif", {4, 4, 3, 16}, rgb, StoredPixelFormat::Rgb16},
        {"rgba16.tif", {4, 4, 4, 16}, rgba, StoredPixelFormat::Rgba16},
        {"rgbf.tif", {4, 4, 3, 32, true}, rgb, StoredPixelFormat::RgbFloat32},
        {"rgbaf.tif", {4, 4, 4, 32, true}, rgba, StoredPixelFormat::RgbaFloat32},
    };
    for (const TiffCase& c : tiffCases) {
        ASSERT_TRUE(test::WriteTiff(dir / c.name, c.layout, {c.samples}));
        const auto image = DecodeImage(dir / c.name, kLimit);
        ASSERT_TRUE(image.Ok()) << c.name << " " << image.detail;
        EXPECT_EQ(image.format, c.expected) << c.name;
        // 0.25 is 16384 at 16 bits or as a float, but at 8 bits it is stored as 64 and widened to
        // 16448; the tolerance of 129 admits that quantisation.
        EXPECT_NEAR(image.rgba[0], 0.25 * 65535, 129) << c.name;
    }

    // Two-entry black and white palette; paletted GIF and 24-bit BMP both report Other.
    ASSERT_TRUE(test::WriteGif(dir / "p.gif", 2, 2, {0, 0, 0, 255, 255, 255}, {{0, 1, 1, 0}}));
    ASSERT_TRUE(test::WriteBmp24(dir / "c.bmp", 2, 2, Ramp8(4, 3)));
    EXPECT_EQ(DecodeImage(dir / "p.gif", kLimit).format, StoredPixelFormat::Other);
    EXPECT_EQ(DecodeImage(dir / "c.bmp", kLimit).format, StoredPixelFormat::Other);
}

// Float samples outside 0–1 are clamped and the rest are scaled by 65535 and rounded: −0.5 becomes
// 0, 1.5 becomes 65535, 0.5 gives 32767.5 → 32768, and 0.25 gives 16383.75 → 16384.
TEST(ImageDecoder, FloatTiffIsLimitedAndQuantised) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteTiff(dir / "f.tif", {4, 1, 1, 32, true}, {{-0.5, 0.5, 1.5, 0.25}}));
    const auto image = DecodeImage(dir / "f.tif", kLimit);
    ASSERT_TRUE(image.Ok()) << image.detail;
    // Pixels are four samples apart, so indices 0, 4, 8 and 12 are the first sample of pixels 0 to
    // 3.
    EXPECT_EQ(image.rgba[0], 0);
    EXPECT_EQ(image.rgba[4], 32768);  // 0.5 x 65535 rounded
    EXPECT_EQ(image.rgba[8], 65535);
    EXPECT_EQ(image.rgba[12], 16384);
}

// A grey TIFF may say that its 0 is white: it reads inverted, so the stored
// 0 is the top height, at 8 and 16 bits, in strips and tiles; the usual
// min-is-black file reads as stored. Expected levels: 0.25 is stored as 64
// (8 bits, widened by 257 to 16448) or 16384 (16 bits).
TEST(ImageDecoder, MinIsWhiteGreyTiffReadsInverted) {
    test::TempDir dir;
    struct Case {
        const char* name;
        test::TiffLayout layout;
        StoredPixelFormat format;
        std::vector<std::uint16_t> expected;
    };
    // The eighth layout field is set only in the white cases and the sixth only in white16t; for 8
    // bits, 0.25 is stored as 64 and inverts to 255 − 64 = 191, then 191 × 257 = 49087, while for
    // 16 bits 65535 − 16384 = 49151.
    const Case cases[] = {
        {"white8.tif", {3, 1, 1, 8, false, false, false, true}, StoredPixelFormat::Grey8, {65535, 49087, 0}},
        {"white16.tif", {3, 1, 1, 16, false, false, false, true}, StoredPixelFormat::Grey16, {65535, 49151, 0}},
        {"white16t.tif", {3, 1, 1, 16, false, true, false, true}, StoredPixelFormat::Grey16, {65535, 49151, 0}},
        {"black8.tif", {3, 1, 1, 8}, StoredPixelFormat::Grey8, {0, 16448, 65535}},
        {"black16.tif", {3, 1, 1, 16}, StoredPixelFormat::Grey16, {0, 16384, 65535}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::WriteTiff(dir / c.name, c.layout, {{0.0, 0.25, 1.0}}));
        const auto image = DecodeImage(dir / c.name, kLimit);
        ASSERT_TRUE(image.Ok()) << c.name << " " << image.detail;
        EXPECT_EQ(image.format, c.format) << c.name;
        // Three pixels of four samples each make 12.
        ASSERT_EQ(image.rgba.size(), 12u) << c.name;
        for (std::size_t pixel = 0; pixel < 3; ++pixel) {
            // Grey is copied into red, green and blue, and alpha is opaque.
            for (std::size_t channel = 0; channel < 3; ++channel)
                EXPECT_EQ(image.rgba[pixel * 4 + channel], c.expected[pixel]) << c.name << " pixel " << pixel;
            EXPECT_EQ(image.rgba[pixel * 4 + 3], 65535) << c.name << " pixel " << pixel;
        }
    }
}

TEST(ImageDecoder, LayoutsOfEachContainerGiveTheSamePixels) {
    test::TempDir dir;
    const int w = 37, h = 21;  // not a multiple of tiles, strips or interlace steps
    std::vector<double> samples(w * h * 3);
    for (int i = 0; i < w * h * 3; ++i) {
        // Each sample is (i × 131) mod 65536 over 65535, so the 16-bit layouts store values that
        // differ from neighbour to neighbour.
        samples[i] = ((i * 131) % 65536) / 65535.0;
    }
    // The four TIFFs differ only in the sixth and seventh layout flags, set as the file names say;
    // the strip file is the reference the others must equal exactly.
    ASSERT_TRUE(test::WriteTiff(dir / "strips.tif", {w, h, 3, 16}, {samples}));
    ASSERT_TRUE(test::WriteTiff(dir / "tiles.tif", {w, h, 3, 16, false, true}, {samples}));
    ASSERT_TRUE(test::WriteTiff(dir / "planes.tif", {w, h, 3, 16, false, false, true}, {samples}));
    ASSERT_TRUE(test::WriteTiff(dir / "tiledplanes.tif", {w, h, 3, 16, false, true, true}, {samples}));
    const auto reference = DecodeImage(dir / "strips.tif", kLimit);
    ASSERT_TRUE(reference.Ok()) << reference.detail;
    for (const char* name : {"tiles.tif", "planes.tif", "tiledplanes.tif"}) {
        const auto other = DecodeImage(dir / name, kLimit);
        ASSERT_TRUE(other.Ok()) << name << " " << other.detail;
        EXPECT_EQ(other.rgba, reference.rgba) << name;
    }

    const auto grey = Ramp16(w * h, 1);
    ASSERT_TRUE(test::WritePng(dir / "plain.png", w, h, 1, 16, grey));
    // The same grey ramp is written again with the trailing true flag; both PNGs must decode to
    // identical samples.
    ASSERT_TRUE(test::WritePng(dir / "adam7.png", w, h, 1, 16, grey, true));
    EXPECT_EQ(DecodeImage(dir / "plain.png", kLimit).rgba, DecodeImage(dir / "adam7.png", kLimit).rgba);

    std::vector<std::uint8_t> indices(w * h);
    for (int i = 0; i < w * h; ++i) {
        // Indices cycle through 0–3, i.e. black, red, green and blue in the palette below.
        indices[i] = static_cast<std::uint8_t>(i % 4);
    }
    const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    ASSERT_TRUE(test::WriteGif(dir / "plain.gif", w, h, palette, {indices}));
    ASSERT_TRUE(test::WriteGif(dir / "laced.gif", w, h, palette, {indices}, true));
    // A paletted BMP built from the same indices and palette must equal both GIFs.
    ASSERT_TRUE(test::WriteBmp8(dir / "p.bmp", w, h, indices, palette));
    const auto gif = DecodeImage(dir / "plain.gif", kLimit);
    ASSERT_TRUE(gif.Ok()) << gif.detail;
    EXPECT_EQ(gif.rgba, DecodeImage(dir / "laced.gif", kLimit).rgba);
    EXPECT_EQ(gif.rgba, DecodeImage(dir / "p.bmp", kLimit).rgba);
    EXPECT_EQ(gif.rgba[4 * 1 + 0], 65535);  // pixel 1 is palette entry 1, red

    std::vector<std::uint8_t> rgb(w * h * 3);
    for (int i = 0; i < w * h * 3; ++i) {
        // Colour bytes are i × 13 truncated to 8 bits.
        rgb[i] = static_cast<std::uint8_t>(i * 13);
    }
    ASSERT_TRUE(test::WriteBmp24(dir / "up.bmp", w, h, rgb));
    // Written again with the trailing true flag; both files must decode to the same samples.
    ASSERT_TRUE(test::WriteBmp24(dir / "down.bmp", w, h, rgb, true));
    const auto up = DecodeImage(dir / "up.bmp", kLimit);
    ASSERT_TRUE(up.Ok()) << up.detail;
    EXPECT_EQ(up.rgba, DecodeImage(dir / "down.bmp", kLimit).rgba);
    // The first and last samples must be the input bytes widened by 257, which also pins the
    // input's red-first channel order.
    EXPECT_EQ(up.rgba[0], rgb[0] * 257);
    EXPECT_EQ(up.rgba[(w * h - 1) * 4 + 2], rgb[(w * h - 1) * 3 + 2] * 257);
}

TEST(ImageDecoder, OneBitBmpReadsItsBitsLeftmostFirst) {
    test::TempDir dir;
    // 11 pixels a row spill into a second byte; the rows differ, so a flipped
    // row order shows as well as a reversed bit order.
    const int w = 11, h = 2;
    // One entry per pixel: row 0 is 1 0 1 1 0 0 0 0 0 1 0 and row 1 is 0 1 0 0 0 0 0 0 1 0 1, so
    // the two rows are neither equal nor mirror images.
    const std::vector<std::uint8_t> bits = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1};
    // Two palette colours, (200, 10, 30) for bit 0 and (5, 100, 250) for bit 1.
    const std::vector<std::uint8_t> palette = {200, 10, 30, 5, 100, 250};
    ASSERT_TRUE(test::WriteBmp1(dir / "bits.bmp", w, h, bits, palette));
    const auto image = DecodeImage(dir / "bits.bmp", kLimit);
    ASSERT_TRUE(image.Ok()) << image.detail;
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    for (int i = 0; i < w * h; ++i) {
        // Expected colour is the palette entry named by the pixel's bit, three bytes per entry.
        const std::uint8_t* colour = &palette[bits[i] * 3];
        EXPECT_EQ(image.rgba[i * 4 + 0], colour[0] * 257) << i;
        EXPECT_EQ(image.rgba[i * 4 + 1], colour[1] * 257) << i;
        EXPECT_EQ(image.rgba[i * 4 + 2], colour[2] * 257) << i;
        EXPECT_EQ(image.rgba[i * 4 + 3], 65535) << i;
    }
}

// The first GIF frame is all white and the second all black, and the first TIFF page is full scale
// and the second zero, so a full-scale first sample shows that only the first frame or page was
// used.
TEST(ImageDecoder, OnlyTheFirstFrameIsRead) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteGif(dir / "two.gif", 2, 1, {0, 0, 0, 255, 255, 255}, {{1, 1}, {0, 0}}));
    const auto gif = DecodeImage(dir / "two.gif", kLimit);
    ASSERT_TRUE(gif.Ok()) << gif.detail;
    EXPECT_EQ(gif.rgba[0], 65535);
    ASSERT_TRUE(test::WriteTiff(dir / "two.tif", {2, 1, 1, 16}, {{1.0, 1.0}, {0.0, 0.0}}));
    const auto tiff = DecodeImage(dir / "two.tif", kLimit);
    ASSERT_TRUE(tiff.Ok()) << tiff.detail;
    EXPECT_EQ(tiff.rgba[0], 65535);
}

TEST(ImageDecoder, PixelBudgetIsCheckedFromEveryHeader) {
    test::TempDir dir;
    // A budget of 12 pixels: 4 x 3 is at it and decodes; 13 x 1, 5 x 3 and
    // 3 x 5 are over it by one or more and are refused, with the size kept
    // for the message. The sides are far below the side limit, so only the
    // count can refuse them.
    const platform::ImageLimits budget{kLimit, 12};
    // A refusal must still report the header's width and height but carry no pixels.
    const auto refused = [&](const std::filesystem::path& path, int width, int height) {
        const auto image = DecodeImage(path, budget);
        EXPECT_EQ(image.failure, ImageFailure::TooManyPixels) << path;
        EXPECT_EQ(image.width, width) << path;
        EXPECT_EQ(image.height, height) << path;
        EXPECT_TRUE(image.rgba.empty()) << path;
    };
    const std::vector<std::pair<int, int>> over = {{13, 1}, {5, 3}, {3, 5}};
    for (const auto& [w, h] : over) {
        const std::string stem = std::to_string(w) + "x" + std::to_string(h);
        // Sides are at most 13, so the product cannot overflow an int.
        const auto count = static_cast<std::size_t>(w * h);
        ASSERT_TRUE(test::WritePng(dir / (stem + ".png"), w, h, 1, 8, std::vector<std::uint16_t>(count, 9)));
        refused(dir / (stem + ".png"), w, h);
        ASSERT_TRUE(test::WriteJpeg(dir / (stem + ".jpg"), w, h, 1, std::vector<std::uint8_t>(count, 9)));
        refused(dir / (stem + ".jpg"), w, h);
        ASSERT_TRUE(test::WriteBmp24(dir / (stem + ".bmp"), w, h, std::vector<std::uint8_t>(count * 3, 9)));
        refused(dir / (stem + ".bmp"), w, h);
        ASSERT_TRUE(
            test::WriteGif(dir / (stem + ".gif"), w, h, {0, 0, 0, 9, 9, 9}, {std::vector<std::uint8_t>(count, 1)}));
        refused(dir / (stem + ".gif"), w, h);
        ASSERT_TRUE(test::WriteTiff(dir / (stem + ".tif"), {w, h, 1, 8}, {std::vector<double>(count, 0.5)}));
        refused(dir / (stem + ".tif"), w, h);
    }
    // Files of exactly 4 × 3 = 12 pixels, at the budget, must decode to 12 × 4 = 48 samples in
    // every container.
    ASSERT_TRUE(test::WritePng(dir / "at.png", 4, 3, 1, 8, std::vector<std::uint16_t>(12, 9)));
    ASSERT_TRUE(test::WriteJpeg(dir / "at.jpg", 4, 3, 1, std::vector<std::uint8_t>(12, 9)));
    ASSERT_TRUE(test::WriteBmp24(dir / "at.bmp", 4, 3, std::vector<std::uint8_t>(36, 9)));
    ASSERT_TRUE(test::WriteGif(dir / "at.gif", 4, 3, {0, 0, 0, 9, 9, 9}, {std::vector<std::uint8_t>(12, 1)}));
    ASSERT_TRUE(test::WriteTiff(dir / "at.tif", {4, 3, 1, 8}, {std::vector<double>(12, 0.5)}));
    for (const char* name : {"at.png", "at.jpg", "at.bmp", "at.gif", "at.tif"}) {
        const auto image = DecodeImage(dir / name, budget);
        EXPECT_TRUE(image.Ok()) << name << " " << image.detail;
        EXPECT_EQ(image.rgba.size(), 48u) << name;
    }
}

TEST(ImageDecoder, SizeIsCheckedBeforeAnyPixelIsDecoded) {
    test::TempDir dir;
    // Headers promising one pixel too many, with their pixel data cut off:
    // the size must be refused before the missing pixels are noticed.
    ASSERT_TRUE(test::WritePng(dir / "wide.png", 16385, 1, 1, 8, std::vector<std::uint16_t>(16385, 0)));
    // 45 bytes keep the 8-byte signature, the 25-byte header chunk and 12 bytes more, so a decode
    // that went past the header would fail for a different reason.
    ASSERT_TRUE(test::TruncateFile(dir / "wide.png", 45));  // header chunk and the start of the data
    EXPECT_EQ(DecodeImage(dir / "wide.png", kLimit).failure, ImageFailure::TooLarge);
    ASSERT_TRUE(test::WriteJpeg(dir / "tall.jpg", 1, 16385, 1, std::vector<std::uint8_t>(16385, 0)));
    // The JPEG is left whole and must still be refused as TooLarge.
    EXPECT_EQ(DecodeImage(dir / "tall.jpg", kLimit).failure, ImageFailure::TooLarge);
    ASSERT_TRUE(test::WriteBmp24(dir / "wide.bmp", 16385, 1, std::vector<std::uint8_t>(16385 * 3, 0)));
    // Only 54 bytes remain, while one row of 16385 three-byte pixels alone needs 49155.
    ASSERT_TRUE(test::TruncateFile(dir / "wide.bmp", 54));
    EXPECT_EQ(DecodeImage(dir / "wide.bmp", kLimit).failure, ImageFailure::TooLarge);
    ASSERT_TRUE(test::WriteGif(dir / "wide.gif", 16385, 1, {0, 0, 0, 9, 9, 9}, {std::vector<std::uint8_t>(16385, 0)}));
    EXPECT_EQ(DecodeImage(dir / "wide.gif", kLimit).failure, ImageFailure::TooLarge);
    ASSERT_TRUE(test::WriteTiff(dir / "wide.tif", {16385, 1, 1, 8}, {std::vector<double>(16385, 0.0)}));
    EXPECT_EQ(DecodeImage(dir / "wide.tif", kLimit).failure, ImageFailure::TooLarge);
    // The limit itself is allowed.
    ASSERT_TRUE(test::WritePng(dir / "edge.png", 16384, 1, 1, 8, std::vector<std::uint16_t>(16384, 7)));
    // Exactly 16384 pixels wide is within the limit and decodes.
    EXPECT_TRUE(DecodeImage(dir / "edge.png", kLimit).Ok());
}

TEST(ImageDecoder, DamagedFilesFailWithoutCrashing) {
    test::TempDir dir;
    const int w = 64, h = 64;
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (int i = 0; i < w * h * 3; ++i) {
        // Colour bytes are (i × 7919) >> 3 truncated to 8 bits; the same values feed every writer
        // below.
        rgb[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
    }
    // TIFF takes fractions, so each byte is divided by 255.
    std::vector<double> samples(rgb.begin(), rgb.end());
    for (double& s : samples) {
        s /= 255.0;
    }
    // WritePng takes 16-bit samples, so the bytes are copied into a wider vector and written at 8
    // bits.
    std::vector<std::uint16_t> wide(rgb.begin(), rgb.end());
    std::vector<std::uint8_t> indices(w * h);
    for (int i = 0; i < w * h; ++i) {
        // Indices run 0–250 and repeat.
        indices[i] = static_cast<std::uint8_t>(i % 251);
    }
    // Palette byte i is i truncated to 8 bits.
    std::vector<std::uint8_t> palette(256 * 3);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i);
    }
    ASSERT_TRUE(test::WritePng(dir / "a.png", w, h, 3, 8, wide));
    ASSERT_TRUE(test::WriteJpeg(dir / "a.jpg", w, h, 3, rgb));
    ASSERT_TRUE(test::WriteTiff(dir / "a.tif", {w, h, 3, 16}, {samples}));
    ASSERT_TRUE(test::WriteGif(dir / "a.gif", w, h, palette, {indices}));
    ASSERT_TRUE(test::WriteBmp24(dir / "a.bmp", w, h, rgb));
    for (const char* name : {"a.png", "a.jpg", "a.tif", "a.gif", "a.bmp"}) {
        const std::filesystem::path original = dir / name;
        const auto size = std::filesystem::file_size(original);
        // The undamaged file must decode, so the failures below come from the cut or the scribble
        // alone.
        ASSERT_TRUE(DecodeImage(original, kLimit).Ok()) << name;
        // Cut at several places, from inside the header to just before the end.
        for (std::uint64_t keep : {std::uint64_t{4}, std::uint64_t{20}, size / 3, size / 2, size - 30}) {
            const std::filesystem::path cut = dir / ("cut-" + std::to_string(keep) + "-" + name);
            std::filesystem::copy_file(original, cut);
            // Every cut must fail and leave rgba empty; no partial image may be returned.
            ASSERT_TRUE(test::TruncateFile(cut, keep));
            const auto image = DecodeImage(cut, kLimit);
            EXPECT_FALSE(image.Ok()) << name << " cut to " << keep;
            EXPECT_TRUE(image.rgba.empty());
        }
        // Scribble over the middle of the file (past the headers).
        const std::filesystem::path bad = dir / (std::string("bad-") + name);
        std::filesystem::copy_file(original, bad);
        // Overwrites 64 bytes at the middle of the file with 0xFF.
        ASSERT_TRUE(test::OverwriteBytes(bad, size / 2, 64, 0xFF));
        const auto image = DecodeImage(bad, kLimit);
        // BMP has no redundancy: scribbled pixels are still pixels. Every
        // other format must notice, and none may crash.
        if (std::string(name) != "a.bmp") {
            EXPECT_FALSE(image.Ok()) << name;
        }
    }
}

TEST(ImageDecoder, AgreesWithImageMagickOnOtherLayouts) {
    // The test is skipped when convert cannot be run.
    if (std::system("convert -version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    test::TempDir dir;
    // Layouts our own writers do not make: palettes, run-length BMP, packed
    // 16-bit BMP, bilevel and JPEG-in-TIFF. ImageMagick's own reading of
    // each file is the reference, one 8-bit step allowed for rounding.
    const std::string source = "-size 37x21 gradient:red-blue ";
    // Each pair is an output file name and the convert options that produce it in a particular
    // layout.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"palette.png", source + "-type Palette PNG8:"},
        {"rle8.bmp", source + "-type Palette -compress RLE BMP3:"},
        {"pal4.bmp", source + "-type Palette -depth 4 -compress None BMP3:"},
        {"rgb565.bmp", source + "-define bmp:subtype=RGB565 BMP:"},
        {"bilevel.tif", "-size 37x21 gradient: -depth 1 -compress None "},
        {"ycc.tif", source + "-compress JPEG -define tiff:tile-geometry=16x16 "},
        {"laced.gif", source + "-interlace GIF "},
    };
    for (const auto& [name, options] : files) {
        const std::filesystem::path image = dir / name;
        const std::filesystem::path raw = dir / (name + ".rgb");
        // Writes the file, then has ImageMagick read it back out as raw 16-bit RGB as the
        // reference.
        const std::string make =
            "convert " + options + image.string() + " && convert " + image.string() + " -depth 16 rgb:" + raw.string();
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        const auto decoded = DecodeImage(image, kLimit);
        ASSERT_TRUE(decoded.Ok()) << name << ": " << decoded.detail;
        // None of these layouts has its own StoredPixelFormat entry, so each must report Other.
        EXPECT_EQ(decoded.format, StoredPixelFormat::Other) << name;
        ASSERT_EQ(decoded.width, 37);
        ASSERT_EQ(decoded.height, 21);
        std::ifstream in(raw, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        // Three 16-bit samples per pixel: 37 × 21 × 3 × 2 = 4662 bytes.
        ASSERT_EQ(bytes.size(), 37u * 21u * 3u * 2u) << name;
        int worst = 0;
        for (std::size_t i = 0; i < 37u * 21u * 3u; ++i) {
            // Each reference sample is read high byte first.
            const int reference = (bytes[i * 2] << 8) | bytes[i * 2 + 1];
            // Maps packed RGB index i to the RGBA index, e.g. i = 5 is pixel 1, blue, at 1 × 4 + 2
            // = 6.
            worst = std::max(worst, std::abs(reference - decoded.rgba[i / 3 * 4 + i % 3]));
        }
        // 257 is one 8-bit step after widening to 16 bits.
        EXPECT_LE(worst, 257) << name;
    }
}

// "fifo.png" with nobody writing to it: the image is refused at once, by the
// sniffing open and by each container's own open alike.
TEST(ImageDecoder, AFifoIsRefusedWithoutWaiting) {
    test::TempDir dir("image-fifo");
    const std::filesystem::path fifo = dir / "fifo.png";
    test::MakeFifo(fifo);
    platform::DecodedImage image;
    // The decode must return without a writer opening the FIFO and must report CannotOpen with no
    // pixels.
    EXPECT_TRUE(test::ReturnsWithoutWriter(fifo, [&] { image = DecodeImage(fifo, kLimit); }));
    EXPECT_EQ(image.failure, ImageFailure::CannotOpen);
    EXPECT_TRUE(image.rgba.empty());

    using Decoder = void (*)(const std::filesystem::path&, const platform::ImageLimits&, platform::DecodedImage&);
    // Each container's decoder is called directly, bypassing the sniffing open, with an unlimited
    // pixel budget.
    const Decoder decoders[] = {platform::detail::DecodePng, platform::detail::DecodeJpeg, platform::detail::DecodeTiff,
                                platform::detail::DecodeGif, platform::detail::DecodeBmp};
    for (const Decoder decode : decoders) {
        platform::DecodedImage one;
        // Failure is preset to None, so only the decoder itself can set CannotOpen.
        one.failure = ImageFailure::None;
        EXPECT_TRUE(test::ReturnsWithoutWriter(fifo, [&] {
            decode(fifo, platform::ImageLimits{kLimit, std::numeric_limits<std::uint64_t>::max()}, one);
        }));
        EXPECT_EQ(one.failure, ImageFailure::CannotOpen);
    }
}

// The caller's stop is asked between stretches of at most a million pixels
// (every row or so of a JPEG), so a large picture never decodes for seconds
// unasked; once it says stop the decode ends there, with no pixels.
TEST(ImageDecoder, AStopAskedDuringTheDecodeEndsItThereAndStretchesAreAMillionPixelsAtMost) {
    test::TempDir dir;
    // 4096 × 1024 = 4,194,304 pixels, exactly 4 × 2^20, so kPixels >> 20 is 4.
    constexpr int kWidth = 4096, kHeight = 1024;
    constexpr std::uint64_t kPixels = std::uint64_t{kWidth} * kHeight;
    ASSERT_TRUE(test::WritePng(dir / "plain.png", kWidth, kHeight, 1, 16, Ramp16(kWidth * kHeight, 1)));
    ASSERT_TRUE(test::WritePng(dir / "interlaced.png", kWidth, kHeight, 1, 16, Ramp16(kWidth * kHeight, 1), true));
    ASSERT_TRUE(test::WriteJpeg(dir / "grey.jpg", kWidth, kHeight, 1, Ramp8(kWidth * kHeight, 1)));
    std::vector<double> values(kPixels);
    // TIFF values are i mod 997 over 996, fractions from 0 to 1.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 997) / 996.0;
    test::TiffLayout strips{kWidth, kHeight, 1, 16};
    ASSERT_TRUE(test::WriteTiff(dir / "strips.tif", strips, {values}));
    // Same layout with tiles instead of strips.
    test::TiffLayout tiles = strips;
    tiles.tiled = true;
    ASSERT_TRUE(test::WriteTiff(dir / "tiles.tif", tiles, {values}));
    std::vector<std::uint8_t> palette(256 * 3);
    // Palette entry n has red, green and blue all equal to n, so indices read as grey.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
    ASSERT_TRUE(test::WriteGif(dir / "plain.gif", kWidth, kHeight, palette, {Ramp8(kWidth * kHeight, 1)}));
    ASSERT_TRUE(test::WriteGif(dir / "laced.gif", kWidth, kHeight, palette, {Ramp8(kWidth * kHeight, 1)}, true));
    ASSERT_TRUE(test::WriteBmp24(dir / "colour.bmp", kWidth, kHeight, Ramp8(kWidth * kHeight, 3)));
    ASSERT_TRUE(test::WriteBmp8(dir / "palette.bmp", kWidth, kHeight, Ramp8(kWidth * kHeight, 1), palette));
    ASSERT_TRUE(WriteRle8Bmp(dir / "runs.bmp", kWidth, kHeight));

    // Asks of a whole decode: at least one per million pixels, and per pass
    // of an interlaced PNG (seven passes over the rows). A GIF or BMP asks
    // as its pixels' buffer is sized (eight megabytes between asks, a
    // million pixels here) and again as it decodes them; a run-length BMP's
    // are filled with the first colour and then stored from the runs.
    struct Case {
        const char* file;
        std::uint64_t fewestAsks;
    };
    // Lower bounds on asks: 4 for plain PNG, 28 for interlaced, one per row (1024) for JPEG, 16384
    // for tiles (one per 16 × 16 block), 8 for GIF and plain BMP, and 12 for run-length BMP.
    for (const Case& c :
         {Case{"plain.png", kPixels >> 20}, Case{"interlaced.png", 7 * (kPixels >> 20)}, Case{"grey.jpg", kHeight},
          Case{"strips.tif", kPixels >> 20}, Case{"tiles.tif", kPixels / (16 * 16)},
          Case{"plain.gif", 2 * (kPixels >> 20)}, Case{"laced.gif", 2 * (kPixels >> 20)},
          Case{"colour.bmp", 2 * (kPixels >> 20)}, Case{"palette.bmp", 2 * (kPixels >> 20)},
          Case{"runs.bmp", 3 * (kPixels >> 20)}}) {
        const platform::DecodedImage whole = DecodeImage(dir / c.file, kLimit);
        ASSERT_TRUE(whole.Ok()) << c.file;
        // The context counts the asks; past `stopAt` asks it says stop.
        struct Asks {
            // Mutable because the callback only receives a const pointer yet must count.
            mutable std::uint64_t count = 0;
            std::uint64_t stopAt = 0;
        } asks;
        platform::ImageLimits limits{kLimit, std::numeric_limits<std::uint64_t>::max()};
        limits.stopContext = &asks;
        // Returns true only on the ask whose number equals stopAt; with stopAt 0 the first ask
        // makes count 1, so a full decode is never stopped.
        limits.stopAsked = [](const void* context) {
            const auto* counted = static_cast<const Asks*>(context);
            return ++counted->count == counted->stopAt;
        };
        const platform::DecodedImage asked = DecodeImage(dir / c.file, limits);
        ASSERT_TRUE(asked.Ok()) << c.file;
        // Asking must not change the pixels: the result equals the decode done without a callback.
        EXPECT_TRUE(asked.rgba == whole.rgba) << c.file;
        EXPECT_GE(asks.count, c.fewestAsks) << c.file;

        // Stopped at the second ask: nothing more is decoded or asked.
        asks = Asks{0, 2};
        const platform::DecodedImage stopped = DecodeImage(dir / c.file, limits);
        EXPECT_EQ(stopped.failure, ImageFailure::Stopped) << c.file;
        EXPECT_TRUE(stopped.rgba.empty()) << c.file;
        // Exactly two asks show that the decode asks nothing after being told to stop.
        EXPECT_EQ(asks.count, 2u) << c.file;
    }
}
