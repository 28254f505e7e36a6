#include "textures/HeightMapPng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"
#include "textures/HeightMapImage.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
using mesh::HeightMapImage;
using mesh::LoadHeightMapImage;
using mesh::SaveHeightsAsPng;
using mesh::SrgbDecoding;

HeightMapImage Load(const fs::path& path) { return LoadHeightMapImage(path, SrgbDecoding::Never); }

// The heights an image gives are saved as a PNG that gives the very same
// heights back: a 16-bit grey image at 16 bits, an 8-bit one at 8 bits (its
// levels and the loader's word on them kept), a colour image's luminance
// within half a 16-bit level. The picture is 5 x 3, so a swapped side or a
// row read backwards shows.
TEST(HeightMapPng, TheHeightsOfAnImageComeBackAsTheyWere) {
    test::TempDir dir("heights-png");
    std::vector<std::uint16_t> grey16(15);
    std::vector<std::uint16_t> grey8(15);
    std::vector<std::uint16_t> colour(45);
    for (std::size_t i = 0; i < 15; ++i) {
        grey16[i] = static_cast<std::uint16_t>(i * 4321 + 7);
        grey8[i] = static_cast<std::uint16_t>(i * 17 + 3);
        colour[3 * i] = static_cast<std::uint16_t>(i * 1000);
        colour[3 * i + 1] = static_cast<std::uint16_t>(65535 - i * 3000);
        colour[3 * i + 2] = static_cast<std::uint16_t>(i * 97);
    }
    ASSERT_TRUE(test::WritePng(dir / "grey16.png", 5, 3, 1, 16, grey16));
    ASSERT_TRUE(test::WritePng(dir / "grey8.png", 5, 3, 1, 8, grey8));
    ASSERT_TRUE(test::WritePng(dir / "colour.png", 5, 3, 3, 16, colour));
    struct Case {
        const char* name;
        int bits;
        float tolerance;
    };
    for (const Case& c : {Case{"grey16", 16, 0.0f}, Case{"grey8", 8, 0.0f}, Case{"colour", 16, 0.5f / 65535.0f}}) {
        SCOPED_TRACE(c.name);
        const HeightMapImage read = Load(dir / (std::string(c.name) + ".png"));
        ASSERT_TRUE(read.ok) << read.error;
        const fs::path saved = dir / (std::string(c.name) + " saved.png");
        std::string reason;
        ASSERT_TRUE(SaveHeightsAsPng(saved, read.width, read.height, read.heights, reason)) << reason;
        const HeightMapImage back = Load(saved);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.width, 5);
        EXPECT_EQ(back.height, 3);
        EXPECT_EQ(back.bitsPerChannel, c.bits);
        EXPECT_FALSE(back.colour);
        ASSERT_EQ(back.heights.size(), read.heights.size());
        for (std::size_t i = 0; i < read.heights.size(); ++i) {
            if (c.tolerance == 0.0f) {
                EXPECT_EQ(back.heights[i], read.heights[i]) << i;
            } else {
                EXPECT_NEAR(back.heights[i], read.heights[i], c.tolerance) << i;
            }
        }
        if (c.bits == 8) {
            EXPECT_EQ(back.warnings, read.warnings);
        }
    }
}

// One height between the 8-bit levels makes the whole image 16-bit; heights
// outside 0..1 are clamped and one that is no number is 0; a size that does
// not match the heights is refused and nothing is written.
TEST(HeightMapPng, HeightsOffTheLevelsAndOutOfRangeAreWrittenAsTheyCanBe) {
    test::TempDir dir("heights-png-edges");
    const float level = static_cast<float>(128 * 257) * mesh::kHeightPerLevel16;
    const std::vector<float> heights = {level, 0.5f, -0.25f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    std::string reason;
    ASSERT_TRUE(SaveHeightsAsPng(dir / "mixed.png", 3, 2, heights, reason)) << reason;
    const HeightMapImage back = Load(dir / "mixed.png");
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.bitsPerChannel, 16);
    ASSERT_EQ(back.heights.size(), 6u);
    EXPECT_EQ(back.heights[0], level);
    EXPECT_EQ(back.heights[1], static_cast<float>(32768) * mesh::kHeightPerLevel16);  // 0.5 rounds up
    EXPECT_EQ(back.heights[2], 0.0f);
    EXPECT_EQ(back.heights[3], static_cast<float>(65535) * mesh::kHeightPerLevel16);
    EXPECT_EQ(back.heights[4], 0.0f);
    EXPECT_EQ(back.heights[5], static_cast<float>(65535) * mesh::kHeightPerLevel16);

    EXPECT_FALSE(SaveHeightsAsPng(dir / "wrong.png", 4, 2, heights, reason));
    EXPECT_EQ(reason, "the image could not be encoded");
    EXPECT_FALSE(SaveHeightsAsPng(dir / "empty.png", 0, 0, {}, reason));
    EXPECT_FALSE(fs::exists(dir / "wrong.png"));
    EXPECT_FALSE(fs::exists(dir / "empty.png"));
}

}  // namespace
}  // namespace ridgeforge
