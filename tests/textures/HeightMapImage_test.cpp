#include "textures/HeightMapImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge;
using mesh::HeightMapImage;
using mesh::LoadHeightMapImage;
using mesh::SrgbDecoding;

namespace {

const std::string kNormalWarning =
    "This looks like a normal map (mostly blue, red and green centred). A normal map is the surface's slope, not "
    "its height; it can be converted.";
const std::string kJpegWarning =
    "JPEG is lossy. Its compression adds ripples around edges that become real bumps in the printed surface; PNG "
    "or TIFF keeps the original values.";
const std::string kEightBitWarning =
    "Eight bits per channel gives 256 height steps, which can show as visible terracing in a smooth gradient. A "
    "sixteen-bit image avoids it.";
const std::string kColourWarning = "The image has colour, which was converted to luminance.";

}  // namespace

TEST(HeightMapImage, WarningsFollowTheStoredFormat) {
    test::TempDir dir;
    ASSERT_TRUE(test::WritePng(dir / "grey8.png", 3, 2, 1, 8, {0, 51, 102, 153, 204, 255}));
    const HeightMapImage grey = LoadHeightMapImage(dir / "grey8.png", SrgbDecoding::Never);
    ASSERT_TRUE(grey.ok) << grey.error;
    EXPECT_EQ(grey.container, "PNG");
    EXPECT_FALSE(grey.colour);
    EXPECT_EQ(grey.bitsPerChannel, 8);
    EXPECT_EQ(grey.warnings, std::vector<std::string>{kEightBitWarning});
    ASSERT_EQ(grey.heights.size(), 6u);
    EXPECT_FLOAT_EQ(grey.heights[1], 0.2f);
    EXPECT_FLOAT_EQ(grey.heights[5], 1.0f);
    EXPECT_TRUE(grey.rgb.empty());

    std::vector<std::uint8_t> colour(16 * 16 * 3);
    for (std::size_t i = 0; i < colour.size(); ++i) {
        colour[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 200 : 40);
    }
    const HeightMapImage jpeg =
        LoadHeightMapImage((test::WriteJpeg(dir / "c.jpg", 16, 16, 3, colour), dir / "c.jpg"), SrgbDecoding::Never);
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    EXPECT_EQ(jpeg.container, "JPEG");
    EXPECT_TRUE(jpeg.colour);
    EXPECT_EQ(jpeg.warnings, (std::vector<std::string>{kJpegWarning, kEightBitWarning, kColourWarning}));

    // Grey stored as 24-bit RGB has no colour in its channels.
    std::vector<std::uint8_t> greyRgb(8 * 8 * 3, 128);
    ASSERT_TRUE(test::WriteBmp24(dir / "g.bmp", 8, 8, greyRgb));
    const HeightMapImage bmp = LoadHeightMapImage(dir / "g.bmp", SrgbDecoding::Never);
    ASSERT_TRUE(bmp.ok) << bmp.error;
    EXPECT_FALSE(bmp.colour);
    EXPECT_FALSE(bmp.normalMap);
    EXPECT_EQ(bmp.warnings, (std::vector<std::string>{kEightBitWarning}));
    EXPECT_NEAR(bmp.heights[0], 128.0f / 255.0f, 1e-6f);
    // One pixel off grey, the last one, makes it colour.
    greyRgb.back() = 129;
    ASSERT_TRUE(test::WriteBmp24(dir / "g1.bmp", 8, 8, greyRgb));
    EXPECT_TRUE(LoadHeightMapImage(dir / "g1.bmp", SrgbDecoding::Never).colour);

    // Pure primaries weigh in by their own Rec. 709 factors, so a swapped or
    // dropped channel shows.
    ASSERT_TRUE(test::WritePng(dir / "rgb.png", 4, 1, 3, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 255}));
    const HeightMapImage primaries = LoadHeightMapImage(dir / "rgb.png", SrgbDecoding::Never);
    ASSERT_TRUE(primaries.ok) << primaries.error;
    EXPECT_TRUE(primaries.colour);
    ASSERT_EQ(primaries.heights.size(), 4u);
    EXPECT_NEAR(primaries.heights[0], 0.2126f, 1e-5f);
    EXPECT_NEAR(primaries.heights[1], 0.7152f, 1e-5f);
    EXPECT_NEAR(primaries.heights[2], 0.0722f, 1e-5f);
    EXPECT_NEAR(primaries.heights[3], 0.2848f, 1e-5f);

    // A float TIFF reports 32 bits and needs no warning at all.
    ASSERT_TRUE(test::WriteTiff(dir / "f.tif", {2, 1, 1, 32, true}, {{0.25, 2.0}}));
    const HeightMapImage floats = LoadHeightMapImage(dir / "f.tif", SrgbDecoding::Never);
    ASSERT_TRUE(floats.ok) << floats.error;
    EXPECT_EQ(floats.bitsPerChannel, 32);
    EXPECT_TRUE(floats.warnings.empty());
    EXPECT_NEAR(floats.heights[0], 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(floats.heights[1], 1.0f);
}

// Grey with an alpha channel is grey, at 8 and 16 bits, opaque or not: the
// alpha is no colour, and the heights are the grey values themselves.
TEST(HeightMapImage, GreyWithAlphaIsGreyscale) {
    test::TempDir dir;
    for (const int bits : {8, 16}) {
        const std::uint16_t top = bits == 8 ? 255 : 65535;
        for (const bool opaque : {true, false}) {
            // Grey, alpha pairs; values a fifth, three fifths and all of the range.
            const std::uint16_t alpha = opaque ? top : static_cast<std::uint16_t>(top / 3);
            const std::vector<std::uint16_t> samples = {static_cast<std::uint16_t>(top / 5), alpha,
                                                        static_cast<std::uint16_t>(top / 5 * 3), alpha, top, 0};
            const std::string name = "ga" + std::to_string(bits) + (opaque ? "o" : "t") + ".png";
            ASSERT_TRUE(test::WritePng(dir / name, 3, 1, 2, bits, samples));
            const HeightMapImage image = LoadHeightMapImage(dir / name, SrgbDecoding::Never);
            ASSERT_TRUE(image.ok) << image.error;
            EXPECT_FALSE(image.colour) << name;
            EXPECT_EQ(image.bitsPerChannel, bits) << name;
            const std::vector<std::string> warnings =
                bits == 8 ? std::vector<std::string>{kEightBitWarning} : std::vector<std::string>{};
            EXPECT_EQ(image.warnings, warnings) << name;
            EXPECT_NE(mesh::DescribeHeightMapImage(image).find("Source: greyscale\n"), std::string::npos) << name;
            ASSERT_EQ(image.heights.size(), 3u);
            EXPECT_FLOAT_EQ(image.heights[0], 0.2f) << name;
            EXPECT_FLOAT_EQ(image.heights[1], 0.6f) << name;
            EXPECT_FLOAT_EQ(image.heights[2], 1.0f) << name;
        }
    }
    // RGBA whose channels differ in one pixel stays colour.
    ASSERT_TRUE(test::WritePng(dir / "rgba.png", 2, 1, 4, 16, {100, 100, 100, 65535, 100, 100, 101, 65535}));
    const HeightMapImage rgba = LoadHeightMapImage(dir / "rgba.png", SrgbDecoding::Never);
    ASSERT_TRUE(rgba.ok) << rgba.error;
    EXPECT_TRUE(rgba.colour);
    EXPECT_NE(mesh::DescribeHeightMapImage(rgba).find("Source: colour, converted to luminance\n"), std::string::npos);
}

TEST(HeightMapImage, SixteenBitGreyKeepsEveryLevel) {
    test::TempDir dir;
    std::vector<std::uint16_t> all(65536);
    std::vector<double> levels(65536);
    for (int i = 0; i < 65536; ++i) {
        all[i] = static_cast<std::uint16_t>(i);
        levels[i] = i / 65535.0;
    }
    ASSERT_TRUE(test::WritePng(dir / "all.png", 256, 256, 1, 16, all));
    ASSERT_TRUE(test::WriteTiff(dir / "all.tif", {256, 256, 1, 16}, {levels}));
    for (const char* name : {"all.png", "all.tif"}) {
        const HeightMapImage image = LoadHeightMapImage(dir / name, SrgbDecoding::Never);
        ASSERT_TRUE(image.ok) << name << ": " << image.error;
        EXPECT_EQ(image.bitsPerChannel, 16);
        EXPECT_FALSE(image.colour);
        EXPECT_TRUE(image.warnings.empty());
        for (int i = 1; i < 65536; ++i) {
            ASSERT_LT(image.heights[i - 1], image.heights[i]) << name << " level " << i;
        }
        EXPECT_FLOAT_EQ(image.heights[65535], 1.0f);
        EXPECT_EQ(mesh::DescribeHeightMapImage(image),
                  std::string("Height map: ") + image.container +
                      " 256 x 256 pixels, 16 bits per channel\nSource: greyscale\nValues: taken as linear\n");
    }
}

// A grey TIFF whose 0 is white: the stored 0 is the highest point of the
// relief and the stored maximum the lowest.
TEST(HeightMapImage, MinIsWhiteTiffStandsOnItsHead) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteTiff(dir / "w.tif", {3, 1, 1, 16, false, false, false, true}, {{0.0, 0.25, 1.0}}));
    const HeightMapImage image = LoadHeightMapImage(dir / "w.tif", SrgbDecoding::Never);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_FALSE(image.colour);
    EXPECT_EQ(image.bitsPerChannel, 16);
    ASSERT_EQ(image.heights.size(), 3u);
    EXPECT_FLOAT_EQ(image.heights[0], 1.0f);
    EXPECT_NEAR(image.heights[1], 49151.0f / 65535.0f, 1e-6f);
    EXPECT_FLOAT_EQ(image.heights[2], 0.0f);
}

TEST(HeightMapImage, NormalMapsAreRecognised) {
    test::TempDir dir;
    // Mean (0.5, 0.5, 1.0) with a little wobble in red and green.
    const int w = 32, h = 32;
    std::vector<double> normals(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        normals[i * 3 + 0] = 0.5 + ((i % 2) ? 0.1 : -0.1);
        normals[i * 3 + 1] = 0.5 + ((i / w % 2) ? 0.05 : -0.05);
        normals[i * 3 + 2] = 1.0;
    }
    ASSERT_TRUE(test::WriteTiff(dir / "n.tif", {w, h, 3, 16}, {normals}));
    const HeightMapImage image = LoadHeightMapImage(dir / "n.tif", SrgbDecoding::Never);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_TRUE(image.normalMap);
    EXPECT_EQ(image.bitsPerChannel, 16);
    EXPECT_EQ(image.warnings, (std::vector<std::string>{kNormalWarning, kColourWarning}));
    ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(w * h * 3));
    EXPECT_NEAR(image.rgb[0], 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(image.rgb[2], 1.0f);

    // Decoding from sRGB darkens the heights (and the statistics with them).
    const HeightMapImage decoded = LoadHeightMapImage(dir / "n.tif", SrgbDecoding::Always);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(decoded.decodedFromSrgb);
    EXPECT_LT(decoded.heights[0], image.heights[0]);
    EXPECT_NE(mesh::DescribeHeightMapImage(decoded).find("Values: decoded from sRGB to linear\n"), std::string::npos);
    EXPECT_FALSE(LoadHeightMapImage(dir / "n.tif", SrgbDecoding::LowBitDepth).decodedFromSrgb);

    // Blue that varies too much is a colour picture, not a normal map.
    for (int i = 0; i < w * h; ++i) {
        normals[i * 3 + 2] = (i % 2) ? 1.0 : 0.5;
    }
    ASSERT_TRUE(test::WriteTiff(dir / "v.tif", {w, h, 3, 16}, {normals}));
    const HeightMapImage varied = LoadHeightMapImage(dir / "v.tif", SrgbDecoding::Never);
    ASSERT_TRUE(varied.ok);
    EXPECT_FALSE(varied.normalMap);
    EXPECT_TRUE(varied.rgb.empty());
}

TEST(HeightMapImage, FailuresSayWhatWentWrong) {
    test::TempDir dir;
    const HeightMapImage missing = LoadHeightMapImage(dir / "nothing.png", SrgbDecoding::Never);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.container, "");
    // A file that cannot be opened is told by its cause, as a part's is;
    // only one that opens and is no image of ours leaves the cause to guess.
    EXPECT_EQ(missing.error, "The file could not be opened: No such file or directory.");
    EXPECT_EQ(mesh::DescribeHeightMapImage(missing), "Height map failed to load: " + missing.error + "\n");
    EXPECT_EQ(LoadHeightMapImage(dir.Path(), SrgbDecoding::Never).error, "The file could not be opened: Is a directory.");
    EXPECT_EQ(LoadHeightMapImage("/dev/zero", SrgbDecoding::Never).error,
              "The file could not be opened: it is a device, not a regular file.");
    test::WriteTextFile(dir / "notes.png", "not a picture at all");
    EXPECT_EQ(LoadHeightMapImage(dir / "notes.png", SrgbDecoding::Never).error,
              "The file could not be opened as an image. It may be missing, in a format this program does not read, or "
              "damaged.");

    ASSERT_TRUE(test::WritePng(dir / "wide.png", 16385, 1, 1, 8, std::vector<std::uint16_t>(16385, 0)));
    const HeightMapImage wide = LoadHeightMapImage(dir / "wide.png", SrgbDecoding::Never);
    EXPECT_FALSE(wide.ok);
    EXPECT_EQ(wide.error, "The image is larger than 16384 pixels on a side.");
    EXPECT_TRUE(wide.heights.empty());

    std::vector<std::uint16_t> noise(64 * 64);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<std::uint16_t>(i * 7919);
    }
    ASSERT_TRUE(test::WritePng(dir / "cut.png", 64, 64, 1, 16, noise));
    ASSERT_TRUE(test::TruncateFile(dir / "cut.png", 100));
    const std::string cutShort = "The file is cut short: it ends before the image does.";
    const HeightMapImage cut = LoadHeightMapImage(dir / "cut.png", SrgbDecoding::Never);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.error, cutShort);

    // A JPEG cut in its tables and one cut in its pixels both end too soon;
    // one as long as it was with its pixels overwritten is damaged instead.
    std::vector<std::uint8_t> grey(64 * 64);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 31 % 251);
    ASSERT_TRUE(test::WriteJpeg(dir / "whole.jpg", 64, 64, 1, grey));
    const std::uint64_t bytes = std::filesystem::file_size(dir / "whole.jpg");
    for (const std::uint64_t keep : {std::uint64_t{100}, bytes / 2, bytes - 1}) {
        SCOPED_TRACE(keep);
        std::filesystem::copy_file(dir / "whole.jpg", dir / "cut.jpg", std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(test::TruncateFile(dir / "cut.jpg", keep));
        EXPECT_EQ(LoadHeightMapImage(dir / "cut.jpg", SrgbDecoding::Never).error, cutShort);
    }
    ASSERT_TRUE(test::OverwriteBytes(dir / "whole.jpg", bytes / 2, 64, 0xFF));
    const HeightMapImage damaged = LoadHeightMapImage(dir / "whole.jpg", SrgbDecoding::Never);
    EXPECT_FALSE(damaged.ok);
    EXPECT_NE(damaged.error, cutShort);
}

// A little-endian TIFF of 16 x 16 grey pixels in one uncompressed strip,
// its directory before the pixels, so that a cut can fall in the strip
// alone; `bits` per sample (8 reads, 3 is a layout no reader takes).
std::string HandMadeTiff(int bits) {
    std::string file = "II*";
    file += '\0';
    auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(8, 4);
    const std::uint32_t entries = 8, pixelsAt = 8 + 2 + entries * 12 + 4;
    put(entries, 2);
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        put(value, 4);
    };
    entry(256, 3, 16);                             // width
    entry(257, 3, 16);                             // height
    entry(258, 3, static_cast<std::uint32_t>(bits));  // bits per sample
    entry(259, 3, 1);                              // no compression
    entry(262, 3, 1);                              // black is zero
    entry(273, 4, pixelsAt);                       // the strip's offset
    entry(278, 3, 16);                             // rows in the strip
    entry(279, 4, 256);                            // the strip's bytes
    put(0, 4);                                     // no further directory
    for (int i = 0; i < 256; ++i) file += static_cast<char>(i);
    return file;
}

// Whatever the format, a file that stops before its image does says so,
// and a whole file that fails for another reason says that reason.
TEST(HeightMapImage, ATiffGifOrBmpCutShortSaysSo) {
    test::TempDir dir;
    const std::string cutShort = "The file is cut short: it ends before the image does.";
    auto errorCutAt = [&](const std::filesystem::path& whole, std::uint64_t keep) {
        const std::filesystem::path cut = dir / ("cut" + whole.extension().string());
        std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(test::TruncateFile(cut, keep));
        const HeightMapImage image = LoadHeightMapImage(cut, SrgbDecoding::Never);
        EXPECT_FALSE(image.ok);
        return image.error;
    };

    // Written by libtiff, whose directory follows the pixels: any cut falls
    // in the directory or before it.
    std::vector<double> samples(64 * 64);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i % 97) / 96.0;
    ASSERT_TRUE(test::WriteTiff(dir / "whole.tif", {64, 64, 1, 16}, {samples}));
    const std::uint64_t tiffBytes = std::filesystem::file_size(dir / "whole.tif");
    for (const std::uint64_t keep : {std::uint64_t{6}, std::uint64_t{100}, tiffBytes / 2, tiffBytes - 20})
        EXPECT_EQ(errorCutAt(dir / "whole.tif", keep), cutShort) << "TIFF kept to " << keep << " bytes";

    // The directory first: a cut in the strip, with less than half its bytes
    // there (too few for the size) and with more (the read fails).
    test::WriteTextFile(dir / "first.tif", HandMadeTiff(8));
    const HeightMapImage whole = LoadHeightMapImage(dir / "first.tif", SrgbDecoding::Never);
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_NEAR(whole.heights[17], 17.0 / 255.0, 1e-4);
    const std::uint64_t pixelsAt = 8 + 2 + 8 * 12 + 4;
    for (const std::uint64_t keep : {pixelsAt + 100, pixelsAt + 200, pixelsAt + 255})
        EXPECT_EQ(errorCutAt(dir / "first.tif", keep), cutShort) << "strip kept to " << keep - pixelsAt << " bytes";
    test::WriteTextFile(dir / "odd.tif", HandMadeTiff(3));
    EXPECT_EQ(LoadHeightMapImage(dir / "odd.tif", SrgbDecoding::Never).error,
              "The image could not be converted to a form we can read.");

    // A GIF: cut in its screen description, in its pixels, in the block
    // that ends them; with only the closing byte gone the frame is whole.
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), 3, static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> indices(64 * 64);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    ASSERT_TRUE(test::WriteGif(dir / "whole.gif", 64, 64, palette, {indices}));
    const std::uint64_t gifBytes = std::filesystem::file_size(dir / "whole.gif");
    for (const std::uint64_t keep : {std::uint64_t{10}, gifBytes / 2, gifBytes - 2})
        EXPECT_EQ(errorCutAt(dir / "whole.gif", keep), cutShort) << "GIF kept to " << keep << " bytes";
    std::filesystem::copy_file(dir / "whole.gif", dir / "open.gif");
    ASSERT_TRUE(test::TruncateFile(dir / "open.gif", gifBytes - 1));
    const HeightMapImage unclosed = LoadHeightMapImage(dir / "open.gif", SrgbDecoding::Never);
    EXPECT_TRUE(unclosed.ok) << unclosed.error;

    std::vector<std::uint8_t> rgb(16 * 16 * 3, 128);
    ASSERT_TRUE(test::WriteBmp24(dir / "whole.bmp", 16, 16, rgb));
    EXPECT_EQ(errorCutAt(dir / "whole.bmp", std::filesystem::file_size(dir / "whole.bmp") - 1), cutShort);
}

TEST(HeightMapImage, TheStatisticsTakeTheFirstAndTheLastChunkOfRows) {
    // 168 rows: two chunks of 64 rows and a last one of 40. A normal map
    // throughout is one only when every chunk's sums count; with blue that
    // alternates between 1.0 and 0.5 in 40 rows, at the top or at the
    // bottom, the whole image has too much variation in blue
    // (0.119 x 0.881 / 4 = 0.026 > 0.02).
    test::TempDir dir;
    const int w = 8, h = 168;
    enum class Varied { Nowhere, Top, Bottom };
    for (const Varied where : {Varied::Nowhere, Varied::Top, Varied::Bottom}) {
        SCOPED_TRACE(static_cast<int>(where));
        std::vector<double> normals(w * h * 3);
        for (int i = 0; i < w * h; ++i) {
            const int row = i / w;
            const bool varied = (where == Varied::Top && row < 40) || (where == Varied::Bottom && row >= h - 40);
            normals[i * 3 + 0] = 0.5 + ((i % 2) ? 0.1 : -0.1);
            normals[i * 3 + 1] = 0.5;
            normals[i * 3 + 2] = varied && i % 2 == 1 ? 0.5 : 1.0;
        }
        ASSERT_TRUE(test::WriteTiff(dir / "n.tif", {w, h, 3, 16}, {normals}));
        const HeightMapImage image = LoadHeightMapImage(dir / "n.tif", SrgbDecoding::Never);
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.normalMap, where == Varied::Nowhere);
        ASSERT_EQ(image.heights.size(), static_cast<std::size_t>(w * h));
        // Luminance of the last and the first pixel: red 0.6 and 0.4, green 0.5.
        const double blue = where == Varied::Bottom ? 0.5 : 1.0;
        EXPECT_NEAR(image.heights.back(), 0.2126 * 0.6 + 0.7152 * 0.5 + 0.0722 * blue, 1e-4);
        EXPECT_NEAR(image.heights.front(), 0.2126 * 0.4 + 0.7152 * 0.5 + 0.0722 * 1.0, 1e-4);
    }
}

// A picture of 16384 x 16384 grey packs into some 260 KB and would take
// gigabytes once decoded: its header alone refuses it, and so does one row
// past the budget of 8192 x 8192 pixels (the side limit is not what stops
// either).
TEST(HeightMapImage, AnImageOverThePixelBudgetIsRefusedFromItsHeader) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteUniformGreyPng(dir / "bomb.png", 16384, 16384, 128));
    EXPECT_LT(std::filesystem::file_size(dir / "bomb.png"), 1'000'000u);
    const auto start = std::chrono::steady_clock::now();
    const HeightMapImage bomb = LoadHeightMapImage(dir / "bomb.png", SrgbDecoding::Never);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(bomb.ok);
    EXPECT_TRUE(bomb.heights.empty());
    EXPECT_EQ(bomb.error,
              "The image has 16384 x 16384 pixels. A texture can use at most 8192 x 8192 = 67108864 pixels: even the "
              "finest relief cannot carry more. Scale the image down.");
    // Decoding 268 million pixels takes far longer than reading a header.
    EXPECT_LT(seconds, 0.5);

    ASSERT_TRUE(test::WriteUniformGreyPng(dir / "tall.png", 8192, 8193, 0));
    const HeightMapImage tall = LoadHeightMapImage(dir / "tall.png", SrgbDecoding::Never);
    EXPECT_FALSE(tall.ok);
    EXPECT_EQ(tall.error.rfind("The image has 8192 x 8193 pixels.", 0), 0u) << tall.error;
}
