// Tiny image files whose headers claim 8192 x 8192 pixels, the most a texture
// may have: each decoder must see that the file cannot hold so many pixels
// and refuse before it allocates them. Allocations above 256 MB fail here, so
// a decoder that allocates first reports running out of memory instead. Real
// pictures of that kind that compress as far as their format allows still
// load within the same limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ImageDecoder.h"
#include "tests/support/AllocationLimit.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using namespace ridgeforge;
using platform::DecodeImage;
using platform::ImageFailure;

namespace {

namespace fs = std::filesystem;

constexpr platform::ImageLimits kTextureLimits{16384, 8192ull * 8192ull};
constexpr std::size_t kAllocationLimit = std::size_t{256} << 20;

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutBig16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void PutBig32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    PutBig16(b, at, v >> 16);
    PutBig16(b, at + 2, v & 0xFFFF);
}
void PutLittle16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLittle32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    PutLittle16(b, at, v & 0xFFFF);
    PutLittle16(b, at + 2, v >> 16);
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// An 8 x 8 grey PNG whose header (with a checksum that matches) says 8192 x 8192.
void WriteLyingPng(const fs::path& path) {
    ASSERT_TRUE(test::WritePng(path, 8, 8, 1, 8, std::vector<std::uint16_t>(64, 100)));
    std::vector<std::uint8_t> b = ReadBytes(path);
    PutBig32(b, 16, 8192);
    PutBig32(b, 20, 8192);
    PutBig32(b, 29, Crc32(b.data() + 12, 17));
    WriteBytes(path, b);
}

// An 8 x 8 grey JPEG whose frame header says 8192 x 8192.
void WriteLyingJpeg(const fs::path& path) {
    ASSERT_TRUE(test::WriteJpeg(path, 8, 8, 1, std::vector<std::uint8_t>(64, 100)));
    std::vector<std::uint8_t> b = ReadBytes(path);
    std::size_t at = 2;
    while (at + 9 < b.size() && !(b[at] == 0xFF && b[at + 1] == 0xC0)) ++at;
    ASSERT_LT(at + 9, b.size());
    PutBig16(b, at + 5, 8192);
    PutBig16(b, at + 7, 8192);
    WriteBytes(path, b);
}

// An 8 x 8 GIF whose screen and image descriptor say 8192 x 8192.
void WriteLyingGif(const fs::path& path) {
    ASSERT_TRUE(test::WriteGif(path, 8, 8, {0, 0, 0, 9, 9, 9}, {std::vector<std::uint8_t>(64, 1)}));
    std::vector<std::uint8_t> b = ReadBytes(path);
    PutLittle16(b, 6, 8192);
    PutLittle16(b, 8, 8192);
    std::size_t at = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0u);
    while (at < b.size() && b[at] == 0x21) {  // extensions: label, then sub-blocks
        at += 2;
        while (at < b.size() && b[at] != 0) at += b[at] + 1u;
        ++at;
    }
    ASSERT_LT(at + 9, b.size());
    ASSERT_EQ(b[at], 0x2C);
    PutLittle16(b, at + 5, 8192);
    PutLittle16(b, at + 7, 8192);
    WriteBytes(path, b);
}

// One field of a TIFF directory: its tag, its type and its one value.
struct TiffEntry {
    std::uint16_t tag, type;
    std::uint32_t value;
};

// The bytes a TIFF directory of `count` one-value fields ends at, where data may follow.
constexpr std::uint32_t TiffDataAt(std::uint32_t count) { return 8 + 2 + count * 12 + 4; }

// A little-endian TIFF of the one directory `entries` (in tag order), and
// `data` after it.
std::vector<std::uint8_t> LittleTiff(const std::vector<TiffEntry>& entries, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> b(TiffDataAt(static_cast<std::uint32_t>(entries.size())), 0);
    b[0] = 'I', b[1] = 'I';
    PutLittle16(b, 2, 42);
    PutLittle32(b, 4, 8);
    PutLittle16(b, 8, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = 10 + i * 12;
        PutLittle16(b, at, entries[i].tag);
        PutLittle16(b, at + 2, entries[i].type);
        PutLittle32(b, at + 4, 1);
        PutLittle32(b, at + 8, entries[i].value);
    }
    PutLittle32(b, 10 + entries.size() * 12, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A little-endian TIFF of 8-bit grey claiming 8192 x 8192 in one strip,
// whose byte count says 64 and whose 64 bytes follow the directory.
void WriteLyingTiff(const fs::path& path, std::uint16_t compression) {
    const std::uint32_t dataAt = TiffDataAt(9);
    const std::vector<TiffEntry> entries = {
        {256, 4, 8192},   {257, 4, 8192}, {258, 3, 8},    {259, 3, compression}, {262, 3, 1},
        {273, 4, dataAt}, {277, 3, 1},    {278, 4, 8192}, {279, 4, 64},
    };
    WriteBytes(path, LittleTiff(entries, std::vector<std::uint8_t>(64, 0x55)));
}

// A little-endian TIFF of 16-bit grey, `width` x `height` in one tile of
// `tileWidth` x `tileHeight`, stored: its `bytes` bytes follow the directory,
// sample i of the tile's rows being i % 65536.
void WriteTiledTiff(const fs::path& path, std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                    std::uint32_t tileHeight, std::uint32_t bytes) {
    const std::uint32_t dataAt = TiffDataAt(10);
    const std::vector<TiffEntry> entries = {
        {256, 4, width}, {257, 4, height},    {258, 3, 16},         {259, 3, 1},      {262, 3, 1},
        {277, 3, 1},     {322, 4, tileWidth}, {323, 4, tileHeight}, {324, 4, dataAt}, {325, 4, bytes},
    };
    std::vector<std::uint8_t> data(bytes, 0);
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) PutLittle16(data, i, (i / 2) % 65536);
    WriteBytes(path, LittleTiff(entries, data));
}

// Runs the decoder with allocations over the limit failing.
platform::DecodedImage DecodeWithinLimit(const fs::path& path) {
    test::largestAllowedAllocation = kAllocationLimit;
    platform::DecodedImage image = DecodeImage(path, kTextureLimits);
    test::largestAllowedAllocation = std::numeric_limits<std::size_t>::max();
    return image;
}

}  // namespace

TEST(LyingImageHeaders, ATinyFileClaimingTheLargestTextureIsRefusedBeforeItsPixelsAreAllocated) {
    test::TempDir dir("lying-headers");
    WriteLyingPng(dir / "lie.png");
    WriteLyingJpeg(dir / "lie.jpg");
    WriteLyingGif(dir / "lie.gif");
    WriteLyingTiff(dir / "stored.tif", 1);
    WriteLyingTiff(dir / "deflate.tif", 8);
    WriteLyingTiff(dir / "lzw.tif", 5);
    WriteLyingTiff(dir / "packbits.tif", 32773);
    ASSERT_TRUE(test::WriteBmp24(dir / "lie.bmp", 8, 8, std::vector<std::uint8_t>(192, 100)));
    {
        std::vector<std::uint8_t> b = ReadBytes(dir / "lie.bmp");
        PutLittle32(b, 18, 8192);
        PutLittle32(b, 22, 8192);
        WriteBytes(dir / "lie.bmp", b);
    }
    for (const char* name :
         {"lie.png", "lie.jpg", "lie.gif", "stored.tif", "deflate.tif", "lzw.tif", "packbits.tif", "lie.bmp"}) {
        const platform::DecodedImage image = DecodeWithinLimit(dir / name);
        EXPECT_EQ(image.failure, ImageFailure::PixelsUnreadable) << name << ": " << image.detail;
        EXPECT_EQ(image.width, 8192) << name;
        EXPECT_TRUE(image.rgba.empty()) << name;
    }
}

TEST(LyingImageHeaders, LargePicturesCompressedAsFarAsTheirFormatGoesStillLoad) {
    test::TempDir dir("honest-headers");
    const int side = 4096;
    const std::size_t count = std::size_t{side} * side;
    // One tone everywhere: the most each format compresses a picture of this size.
    ASSERT_TRUE(test::WriteUniformGreyPng(dir / "flat.png", side, side, 77));
    ASSERT_TRUE(test::WriteJpeg(dir / "flat.jpg", side, side, 1, std::vector<std::uint8_t>(count, 77), 50));
    ASSERT_TRUE(
        test::WriteGif(dir / "flat.gif", side, side, {0, 0, 0, 77, 77, 77}, {std::vector<std::uint8_t>(count, 1)}));
    ASSERT_TRUE(test::WriteTiff(dir / "flat.tif", {side, side, 1, 8}, {std::vector<double>(count, 77.0 / 255.0)}));
    for (const char* name : {"flat.png", "flat.jpg", "flat.gif", "flat.tif"}) {
        const platform::DecodedImage image = DecodeWithinLimit(dir / name);
        ASSERT_TRUE(image.Ok()) << name << ": " << image.detail << " (" << fs::file_size(dir / name) << " bytes)";
        EXPECT_EQ(image.rgba.size(), count * 4) << name;
        EXPECT_NEAR(image.rgba[count * 4 - 4], 77 * 257, 3 * 257) << name;
    }
}

TEST(LyingImageHeaders, AnHonestHeaderWithoutMemoryForItsPixelsIsCalledOutOfMemory) {
    test::TempDir dir("honest-no-memory");
    // A 24-bit BMP of 8192 x 8192 whose pixel rows are all there (as a hole
    // in the file that reads as zeros): its 512 MB of pixels are over the limit.
    ASSERT_TRUE(test::WriteBmp24(dir / "large.bmp", 8, 8, std::vector<std::uint8_t>(192, 100)));
    std::vector<std::uint8_t> b = ReadBytes(dir / "large.bmp");
    PutLittle32(b, 18, 8192);
    PutLittle32(b, 22, 8192);
    b.resize(54);
    WriteBytes(dir / "large.bmp", b);
    fs::resize_file(dir / "large.bmp", 54 + std::uint64_t{8192} * 8192 * 3);
    const platform::DecodedImage image = DecodeWithinLimit(dir / "large.bmp");
    EXPECT_EQ(image.failure, ImageFailure::OutOfMemory) << image.detail;
    EXPECT_TRUE(image.rgba.empty());
}

// A 16 x 16 image whose one tile the header makes 32,768 pixels a side: its
// buffer alone would be 2 GiB, asked for before a pixel is read (and, where
// memory allows it, filled: 2 GB for a file of 650 bytes). A tile may need
// what the image decodes to, or 64 MiB. An image smaller than its tiles, as
// encoders write them, still loads, its pixels read from the tile's rows.
TEST(LyingImageHeaders, AnImageWhoseTilesAreFarLargerThanItIsRefusedBeforeTheyAreAllocated) {
    test::TempDir dir("giant-tiles");
    WriteTiledTiff(dir / "giant.tif", 16, 16, 32768, 32768, 512);
    test::largestAskedAllocation = 0;
    const platform::DecodedImage giant = DecodeWithinLimit(dir / "giant.tif");
    EXPECT_EQ(giant.failure, ImageFailure::PixelsUnreadable) << giant.detail;
    EXPECT_LE(test::largestAskedAllocation.load(), std::size_t{64} << 20);

    // 40 x 24 in a tile of 1024 x 1024 (2 MiB), far above the image's 7.5 KiB.
    WriteTiledTiff(dir / "small.tif", 40, 24, 1024, 1024, 1024u * 1024u * 2u);
    const platform::DecodedImage small = DecodeWithinLimit(dir / "small.tif");
    ASSERT_TRUE(small.Ok()) << small.detail;
    ASSERT_EQ(small.rgba.size(), 40u * 24u * 4u);
    // Pixel (x, y) is sample y * 1024 + x of the tile.
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{39u, 0u}, std::pair{5u, 1u}, std::pair{39u, 23u}}) {
        EXPECT_EQ(small.rgba[(y * 40 + x) * 4], y * 1024 + x) << x << "," << y;
    }
}
