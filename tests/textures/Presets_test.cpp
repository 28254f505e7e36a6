#include "textures/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mesh/Json.h"
#include "textures/procedural/TextureRegistry.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"
#include "textures/GreyBmp.h"

using namespace ridgeforge;
using mesh::procedural::CreateTexture;
using mesh::procedural::ProceduralTexture;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<ProceduralTexture> Texture(const char* name) {
    std::unique_ptr<ProceduralTexture> texture = CreateTexture(name);
    if (texture) texture->ResetToDefaults();
    return texture;
}

std::string LoadError(const fs::path& path, ProceduralTexture& texture) {
    std::string error;
    if (LoadPreset(path, texture, &error)) return "loaded";
    return error;
}

}  // namespace

TEST(Presets, NamesAndCategories) {
    EXPECT_EQ(PresetBaseName("Dark oak.RGPreset"), "Dark oak");
    EXPECT_EQ(PresetBaseName("a/b.rgpreset "), "a_b");
    EXPECT_EQ(PresetBaseName("x..rgpreset"), "x");
    EXPECT_EQ(PresetBaseName(".rgpreset"), ".rgpreset");
    EXPECT_EQ(PresetBaseName("?.rgpreset"), "_");  // the first pass made "_" a character of its own
    EXPECT_EQ(PresetCategory("Wood Rings"), "procedural\\Wood Rings");
    EXPECT_EQ(PresetCategory("A/B"), "procedural\\A_B");
}

TEST(Presets, SavedPresetRestoresEveryValueAndListsWithItsThumbnail) {
    test::TempDir dir;
    const std::vector<LibraryRoot> roots{{dir / "program", false}, {dir / "user", true}};
    auto wood = Texture("Wood");
    ASSERT_TRUE(wood);
    const auto& table = wood->Parameters();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& d = table[i];
        wood->SetValue(d.key, d.kind == mesh::procedural::ParameterKind::Float ? d.minimum + (d.maximum - d.minimum) / 3
                                                                               : d.maximum);
    }
    const std::vector<float> saved = wood->values;

    fs::path path;
    std::string error;
    ASSERT_TRUE(SavePreset(roots, *wood, "Dark: oak", &path, &error)) << error;
    EXPECT_EQ(path, dir / "user/procedural/Wood/Dark_ oak.rgpreset");
    const fs::path thumbnail = dir / "user/procedural/Wood/Dark_ oak.bmp";
    EXPECT_EQ(fs::file_size(thumbnail), 43254u);

    std::vector<std::uint8_t> grey;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(ReadGreyBmp(thumbnail, grey, width, height));
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 120);
    // Each byte is the rendered height clamped to 0..1, times 255, rounded.
    const std::vector<float> heights = wood->RenderHeightMap(120, 120);
    ASSERT_EQ(grey.size(), heights.size());
    int between = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const double h = std::clamp(static_cast<double>(heights[i]), 0.0, 1.0);
        ASSERT_EQ(grey[i], static_cast<std::uint8_t>(std::floor(h * 255.0 + 0.5))) << i << ": " << heights[i];
        between += grey[i] > 0 && grey[i] < 255;
    }
    EXPECT_GT(between, 1000);  // enough grey levels for the rounding to matter

    auto loaded = Texture("Wood");
    ASSERT_TRUE(LoadPreset(path, *loaded, &error)) << error;
    EXPECT_EQ(loaded->values, saved);

    // Saving again under another case replaces the file rather than adding a twin.
    ASSERT_TRUE(SavePreset(roots, *wood, "DARK: OAK", &path, &error)) << error;
    EXPECT_EQ(path, dir / "user/procedural/Wood/Dark_ oak.rgpreset");

    test::WriteTextFile(dir / "program/procedural/Wood/Beech.rgpreset", "{}");
    test::WriteTextFile(dir / "program/procedural/Wood/Ash.rgpreset", "{}");
    test::WriteTextFile(dir / "program/procedural/Wood/Ash.bmp", "");
    const std::vector<PresetEntry> presets = ListPresets(roots, "Wood");
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].name, "Ash");
    EXPECT_EQ(presets[0].origin, ItemOrigin::Factory);
    EXPECT_EQ(presets[0].thumbnailPath, dir / "program/procedural/Wood/Ash.bmp");
    EXPECT_FALSE(presets[0].userCopy);
    EXPECT_TRUE(presets[1].thumbnailPath.empty());
    EXPECT_EQ(presets[2].name, "Dark_ oak");
    EXPECT_EQ(presets[2].origin, ItemOrigin::User);
    EXPECT_TRUE(presets[2].userCopy);
    EXPECT_EQ(presets[2].thumbnailPath, thumbnail);

    // A thumbnail that cannot be written is reported, and the preset stays saved.
    fs::create_directories(dir / "user/procedural/Wood/Blocked.bmp");
    EXPECT_FALSE(SavePreset(roots, *wood, "Blocked", nullptr, &error));
    EXPECT_EQ(error, "saved, but the thumbnail could not be written: Is a directory");
    EXPECT_TRUE(fs::is_regular_file(dir / "user/procedural/Wood/Blocked.rgpreset"));

    // No user root: nowhere to save, and nothing is written.
    EXPECT_FALSE(SavePreset({{dir / "program", false}}, *wood, "x", nullptr, &error));
    EXPECT_EQ(error, "there is nowhere to save presets");
}

TEST(Presets, LoadChecksFormatVersionAndTexture) {
    test::TempDir dir;
    auto noise = Texture("Noise");
    ASSERT_TRUE(noise);
    noise->SetValue("scale", 40.0f);
    const std::vector<float> before = noise->values;

    test::WriteTextFile(dir / "wood.rgpreset",
                        R"({"format": "Ridgeforge preset", "version": 2, "texture": "Wood", "parameters": {}})");
    EXPECT_EQ(LoadError(dir / "wood.rgpreset", *noise), "a preset for Wood, not Noise");
    test::WriteTextFile(dir / "none.rgpreset", R"({"format": "Ridgeforge preset"})");
    EXPECT_EQ(LoadError(dir / "none.rgpreset", *noise), "a preset for no texture, not Noise");
    test::WriteTextFile(dir / "v3.rgpreset", R"({"format": "Ridgeforge preset", "version": 3, "texture": "Noise"})");
    EXPECT_EQ(LoadError(dir / "v3.rgpreset", *noise), "a preset from a newer Ruvolta");
    test::WriteTextFile(dir / "huge.rgpreset",
                        R"({"format": "Ridgeforge preset", "version": 18446744073709551615, "texture": "Noise"})");
    EXPECT_EQ(LoadError(dir / "huge.rgpreset", *noise), "a preset from a newer Ruvolta");
    // One past 64 bits is still an integer in the file, and a later version.
    for (const char* past : {"18446744073709551616", "99999999999999999999", "1e300"}) {
        test::WriteTextFile(dir / "past.rgpreset", std::string(R"({"format": "Ridgeforge preset", "version": )") +
                                                       past + R"(, "texture": "Noise"})");
        EXPECT_EQ(LoadError(dir / "past.rgpreset", *noise), "a preset from a newer Ruvolta") << past;
    }
    test::WriteTextFile(dir / "other.rgpreset", R"({"format": "Something else", "texture": "Noise"})");
    EXPECT_EQ(LoadError(dir / "other.rgpreset", *noise), "not a Ruvolta preset");
    test::WriteTextFile(dir / "array.rgpreset", "[1, 2]");
    EXPECT_EQ(LoadError(dir / "array.rgpreset", *noise), "not a Ruvolta preset");
    EXPECT_EQ(LoadError(dir / "missing.rgpreset", *noise), "could not open the preset");
    EXPECT_EQ(noise->values, before);  // every refusal left the values alone

    // A fractional version counts as none; missing parameters leave the defaults;
    // a toggle stored as a number is not a toggle.
    test::WriteTextFile(dir / "v25.rgpreset", R"({"format": "Ridgeforge preset", "version": 2.5, "texture": "Noise",
                                        "parameters": {"invert": 1, "detail": 5}})");
    EXPECT_EQ(LoadError(dir / "v25.rgpreset", *noise), "loaded");
    test::WriteTextFile(dir / "big.rgpreset",
                        R"({"format": "Ridgeforge preset", "version": 1.8e19, "texture": "Noise"})");
    EXPECT_EQ(LoadError(dir / "big.rgpreset", *noise), "loaded");  // a float below 2^64
    EXPECT_EQ(LoadError(dir / "v25.rgpreset", *noise), "loaded");
    EXPECT_EQ(noise->GetValue("invert"), 0.0f);
    EXPECT_EQ(noise->GetValue("detail"), 5.0f);
    EXPECT_EQ(noise->GetValue("scale"), 6.0f);
    test::WriteTextFile(dir / "bare.rgpreset", R"({"format": "Ridgeforge preset", "texture": "Noise"})");
    noise->SetValue("detail", 1.0f);
    EXPECT_EQ(LoadError(dir / "bare.rgpreset", *noise), "loaded");
    EXPECT_EQ(noise->GetValue("detail"), 3.0f);
}

TEST(Presets, OlderTextFormIsStillRead) {
    test::TempDir dir;
    auto noise = Texture("Noise");
    ASSERT_TRUE(noise);
    test::WriteTextFile(dir / "old.rgpreset",
                        "Ridgeforge preset 1\r\nnote=x\r\ntexture=Noise\r\nscale=12\r\ninvert=1\r\n");
    EXPECT_EQ(LoadError(dir / "old.rgpreset", *noise), "loaded");
    EXPECT_EQ(noise->GetValue("scale"), 12.0f);
    EXPECT_EQ(noise->GetValue("invert"), 1.0f);

    test::WriteTextFile(dir / "wood.rgpreset", "Ridgeforge preset 1\ntexture=Wood\nscale=3\n");
    EXPECT_EQ(LoadError(dir / "wood.rgpreset", *noise), "a preset for Wood, not Noise");
    test::WriteTextFile(dir / "untitled.rgpreset", "Ridgeforge preset 1\nscale=3\n");
    EXPECT_EQ(LoadError(dir / "untitled.rgpreset", *noise), "a preset for no texture, not Noise");
    test::WriteTextFile(dir / "v2.rgpreset", "Ridgeforge preset 2\ntexture=Noise\n");
    EXPECT_EQ(LoadError(dir / "v2.rgpreset", *noise), "not a Ruvolta preset");
    EXPECT_EQ(noise->GetValue("scale"), 12.0f);
}

TEST(GreyBmp, WritesPaddedRowsAndReadsBothOrientations) {
    test::TempDir dir;
    const std::vector<std::uint8_t> grey{10, 20, 30, 40, 50, 60, 70, 80, 90};
    ASSERT_TRUE(WriteGreyBmp(dir / "3.bmp", grey, 3));
    EXPECT_EQ(fs::file_size(dir / "3.bmp"), 54u + 3u * 12u);
    EXPECT_EQ(GreyBmpRowSize(3), 12);
    EXPECT_EQ(GreyBmpRowSize(4), 12);
    EXPECT_EQ(GreyBmpRowSize(120), 360);
    EXPECT_FALSE(WriteGreyBmp(dir / "bad.bmp", grey, 2));
    EXPECT_FALSE(WriteGreyBmp(dir / "bad.bmp", {}, 0));

    std::vector<std::uint8_t> read;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(ReadGreyBmp(dir / "3.bmp", read, width, height));
    EXPECT_EQ(read, grey);

    // Colour BMPs give their green channel, top row first, stored either way up.
    const std::vector<std::uint8_t> rgb{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const bool topDown : {true, false}) {
        ASSERT_TRUE(test::WriteBmp24(dir / "colour.bmp", 2, 2, rgb, topDown));
        ASSERT_TRUE(ReadGreyBmp(dir / "colour.bmp", read, width, height));
        EXPECT_EQ(read, (std::vector<std::uint8_t>{2, 5, 8, 11}));
        EXPECT_EQ(height, 2);
    }
}

TEST(GreyBmp, DamagedOrForeignFilesAreRefused) {
    test::TempDir dir;
    const std::vector<std::uint8_t> grey(16 * 16, 128);
    const fs::path good = dir / "good.bmp";
    ASSERT_TRUE(WriteGreyBmp(good, grey, 16));
    std::vector<std::uint8_t> read;
    std::int32_t width = 0;
    std::int32_t height = 0;

    struct Damage {
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    const Damage damages[] = {
        {10, {0xF0, 0xFF, 0xFF, 0xFF}},  // data offset that wraps a 32-bit sum
        {10, {0x00, 0x00, 0x00, 0x00}},  // pixels inside the header
        {22, {0x01, 0x10, 0x00, 0x00}},  // height 4097
        {22, {0xFF, 0xEF, 0xFF, 0xFF}},  // height -4097
        {22, {0x00, 0x00, 0x00, 0x80}},  // height -2^31, whose magnitude does not fit 32 bits
        {22, {0x00, 0x00, 0x00, 0x00}},  // height 0
        {18, {0x01, 0x10, 0x00, 0x00}},  // width 4097
        {28, {32, 0}},                   // 32 bits per pixel
        {30, {1, 0, 0, 0}},              // compressed
        {0, {'X'}},                      // not a BMP
    };
    for (const Damage& damage : damages) {
        const fs::path bad = dir / "bad.bmp";
        fs::copy_file(good, bad, fs::copy_options::overwrite_existing);
        {
            std::fstream file(bad, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(damage.offset));
            file.write(reinterpret_cast<const char*>(damage.bytes.data()),
                       static_cast<std::streamsize>(damage.bytes.size()));
        }
        EXPECT_FALSE(ReadGreyBmp(bad, read, width, height)) << "damage at " << damage.offset;
        EXPECT_TRUE(read.empty());
    }

    // One byte short of the last row, or a header alone.
    fs::copy_file(good, dir / "short.bmp");
    ASSERT_TRUE(test::TruncateFile(dir / "short.bmp", fs::file_size(good) - 1));
    EXPECT_FALSE(ReadGreyBmp(dir / "short.bmp", read, width, height));
    ASSERT_TRUE(test::TruncateFile(dir / "short.bmp", 53));
    EXPECT_FALSE(ReadGreyBmp(dir / "short.bmp", read, width, height));
    EXPECT_FALSE(ReadGreyBmp(dir / "missing.bmp", read, width, height));
}

// A preset's number past a float's reach is held to the end of its range
// like one just inside it, never taken for the default.
// (Checked among the extremes below: 1e300 gives 32 rows and 0.45 mortar.)
//
// A preset's numbers at the extremes a file can hold: each value past its
// parameter's range is held to it and named with what was read and what is
// used; values inside the range are taken without a word.
TEST(Presets, ValuesPastTheirRangesAreHeldAndNamed) {
    test::TempDir dir;
    auto bricks = Texture("Bricks");
    ASSERT_TRUE(bricks);
    const std::string rowsLine = "The preset's Rows per tile of Bricks ";
    const std::string mortarLine = "The preset's Mortar width of Bricks ";
    // Rows per tile takes whole numbers 1 to 32 (default 8), the mortar 0 to 0.45 (default 0.1).
    const struct {
        const char* text;
        float rows;
        float mortar;
        bool mortarNamed;
    } cases[] = {
        {"2147483647", 32.0f, 0.45f, true}, {"-2147483648", 1.0f, 0.0f, true}, {"3.4e38", 32.0f, 0.45f, true},
        {"-3.4e38", 1.0f, 0.0f, true},      {"1e-40", 1.0f, 1e-40f, false},    {"-1", 1.0f, 0.0f, true},
        {"0", 1.0f, 0.0f, false},           {"1e300", 32.0f, 0.45f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::WriteTextFile(dir / "p.rgpreset", std::string(R"({"format": "Ridgeforge preset", "texture": "Bricks",
            "parameters": {"rows": )") + c.text + R"(, "mortar": )" +
                                                    c.text + R"(, "bricks": 5}})");
        std::vector<std::string> held = {"left from before"};
        ASSERT_TRUE(LoadPreset(dir / "p.rgpreset", *bricks, nullptr, &held));
        EXPECT_EQ(bricks->GetValue("rows"), c.rows);
        EXPECT_EQ(bricks->GetValue("mortar"), c.mortar);
        EXPECT_EQ(bricks->GetValue("bricks"), 5.0f);
        ASSERT_EQ(held.size(), c.mortarNamed ? 2u : 1u);
        EXPECT_EQ(held[0].rfind(rowsLine, 0), 0u) << held[0];
        EXPECT_NE(held[0].find(" is outside what the program allows (whole numbers 1 to 32), so "), std::string::npos)
            << held[0];
        if (c.mortarNamed) {
            EXPECT_EQ(held[1].rfind(mortarLine, 0), 0u) << held[1];
        }
    }
    test::WriteTextFile(dir / "p.rgpreset", R"({"format": "Ridgeforge preset", "texture": "Bricks",
            "parameters": {"rows": 100, "seed": 12}})");
    std::vector<std::string> held;
    ASSERT_TRUE(LoadPreset(dir / "p.rgpreset", *bricks, nullptr, &held));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0],
              "The preset's Rows per tile of Bricks 100 is outside what the program allows (whole numbers 1 to 32), so "
              "32 is used.");

    // A value of another kind keeps the value the set holds, with its line.
    test::WriteTextFile(dir / "p.rgpreset", R"({"format": "Ridgeforge preset", "texture": "Bricks",
            "parameters": {"rows": "12", "mortar": null}})");
    ASSERT_TRUE(LoadPreset(dir / "p.rgpreset", *bricks, nullptr, &held));
    EXPECT_EQ(bricks->GetValue("rows"), 8.0f);
    EXPECT_EQ(bricks->GetValue("mortar"), 0.1f);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0],
              "The preset's Rows per tile of Bricks \"12\" is outside what the program allows (whole numbers 1 to "
              "32), so 8 is used.");
    EXPECT_EQ(held[1],
              "The preset's Mortar width of Bricks null is outside what the program allows (0 to 0.45), so 0.1 is "
              "used.");

    // The older text form can also say nan, which takes the default.
    test::WriteTextFile(dir / "old.rgpreset", "Ridgeforge preset 1\ntexture=Bricks\nrows=nan\nmortar=0.2\nseed=-5\n");
    ASSERT_TRUE(LoadPreset(dir / "old.rgpreset", *bricks, nullptr, &held));
    EXPECT_EQ(bricks->GetValue("rows"), 8.0f);
    EXPECT_EQ(bricks->GetValue("mortar"), 0.2f);
    EXPECT_EQ(bricks->GetValue("seed"), 0.0f);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0],
              "The preset's Rows per tile of Bricks nan is outside what the program allows (whole numbers 1 "
              "to 32), so 8 is used.");
    EXPECT_EQ(held[1].rfind("The preset's Seed of Bricks -5 ", 0), 0u) << held[1];

    // A refused preset names nothing.
    test::WriteTextFile(dir / "wood.rgpreset", "Ridgeforge preset 1\ntexture=Wood\nrows=100\n");
    EXPECT_FALSE(LoadPreset(dir / "wood.rgpreset", *bricks, nullptr, &held));
    EXPECT_TRUE(held.empty());
}

// Every number of every pattern's preset at the extremes a file can hold, all
// at once: each is held to its end of the range with a line of its own, and
// the pattern then renders to its end with heights a map can hold. A range
// that let a count run away would never finish here.
TEST(Presets, EveryParameterOfEveryPatternAtItsExtremesIsHeldAndRenders) {
    test::TempDir dir;
    for (const std::string& name : mesh::procedural::TextureNames()) {
        auto texture = CreateTexture(name);
        ASSERT_TRUE(texture) << name;
        for (const char* read : {"2147483647", "-2147483648", "3.4e38", "-3.4e38"}) {
            SCOPED_TRACE(name + " at " + read);
            const bool high = read[0] != '-';
            std::string members;
            std::size_t numbers = 0;
            for (const auto& d : texture->Parameters()) {
                if (d.kind == mesh::procedural::ParameterKind::Toggle) continue;
                members += (members.empty() ? "\"" : ", \"") + d.key + "\": " + read;
                ++numbers;
            }
            test::WriteTextFile(dir / "p.rgpreset", R"({"format": "Ridgeforge preset", "version": 2, "texture": ")" +
                                                        name + R"(", "parameters": {)" + members + "}}");
            std::vector<std::string> held;
            ASSERT_TRUE(LoadPreset(dir / "p.rgpreset", *texture, nullptr, &held));
            EXPECT_EQ(held.size(), numbers);
            for (const auto& d : texture->Parameters()) {
                if (d.kind == mesh::procedural::ParameterKind::Toggle) continue;
                EXPECT_EQ(texture->GetValue(d.key), high ? d.maximum : d.minimum) << d.key;
            }
            const std::vector<float> heights = texture->RenderHeightMap(64, 64);
            ASSERT_EQ(heights.size(), 64u * 64u);
            EXPECT_TRUE(std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); }));
        }
    }
}

namespace {

// A number as a preset writes it, and how its line names it.
struct PresetNumber {
    const char* text;
    double read;
    const char* named;
};

constexpr PresetNumber kPresetNumbers[] = {
    {"1e39", 1e39, "1e+39"},
    {"-1e39", -1e39, "-1e+39"},
    {"1e300", 1e300, "1e+300"},
    {"-1e300", -1e300, "-1e+300"},
    {"2147483648", 2147483648.0, "2.147484e+09"},
    {"4294967296", 4294967296.0, "4.294967e+09"},
    {"18446744073709551616", 18446744073709551616.0, "1.844674e+19"},
    // No double holds these: named as the file wrote them.
    {"-9223372036854775809", -9223372036854775808.0, "-9223372036854775809"},
    {"1e400", 1.7976931348623157e308, "1e400"},
    {"-1e400", -1.7976931348623157e308, "-1e400"},
    {"2e8", 2e8, "2e+08"},
    {"2.5e7", 2.5e7, "2.5e+07"},
    {"2.5", 2.5, "2.5"},
    {"-0.0", -0.0, "-0"},
    {"1e-300", 1e-300, "1e-300"},
};

// Seven significant digits, as "%.7g" writes them.
std::string Seven(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

}  // namespace

// Every number of every pattern's preset at numbers past a float, past 32 and
// 64 bits, a decimal for a whole number and the forms of 0: each is held to
// its range (a whole number rounded half away from 0) with a line of its own
// that names it as the file gives it, and the preset saved again loads with
// the same values and without a line.
TEST(Presets, EveryParameterAtEveryNumberAFileCanHoldIsHeldWithItsLine) {
    using mesh::procedural::ParameterKind;
    test::TempDir dir;
    std::size_t checked = 0;
    for (const std::string& name : mesh::procedural::TextureNames()) {
        auto texture = CreateTexture(name);
        ASSERT_TRUE(texture) << name;
        for (const PresetNumber& number : kPresetNumbers) {
            SCOPED_TRACE(name + " at " + number.text);
            std::string members;
            for (const auto& d : texture->Parameters()) {
                if (d.kind == ParameterKind::Toggle) continue;
                members += (members.empty() ? "\"" : ", \"") + d.key + "\": " + number.text;
            }
            test::WriteTextFile(dir / "p.rgpreset", R"({"format": "Ridgeforge preset", "version": 2, "texture": ")" +
                                                        name + R"(", "parameters": {)" + members + "}}");
            std::vector<std::string> held;
            ASSERT_TRUE(LoadPreset(dir / "p.rgpreset", *texture, nullptr, &held));
            std::vector<std::string> expectedLines;
            for (const auto& d : texture->Parameters()) {
                if (d.kind == ParameterKind::Toggle) continue;
                // Past a float's reach, the largest float of its sign.
                const float stored = std::fabs(number.read) > 3.5e38 ? std::copysign(std::numeric_limits<float>::max(),
                                                                                     static_cast<float>(number.read))
                                                                     : static_cast<float>(number.read);
                float used = std::clamp(stored, d.minimum, d.maximum);
                if (d.kind != ParameterKind::Float) used = std::round(used);
                EXPECT_EQ(texture->GetValue(d.key), used) << d.key;
                const bool named = d.kind == ParameterKind::Float ? used != stored : used != number.read;
                if (!named) continue;
                const std::string span = Seven(d.minimum) + " to " + Seven(d.maximum);
                const std::string allowed = d.kind == ParameterKind::Float     ? span
                                            : d.kind == ParameterKind::Integer ? "whole numbers " + span
                                                                               : "choices " + span;
                expectedLines.push_back("The preset's " + d.label + " of " + name + " " + number.named +
                                        " is outside what the program allows (" + allowed + "), so " + Seven(used) +
                                        " is used.");
                ++checked;
            }
            EXPECT_EQ(held, expectedLines);

            // Saved again as a preset keeps it, it loads as it was left and says nothing.
            const std::vector<float> values = texture->values;
            const JsonWriter writer = JsonWriter::NewDocument();
            writer.SetString("format", "Ridgeforge preset");
            writer.SetInt("version", 2);
            writer.SetString("texture", name);
            texture->ToJson(writer.Object("parameters"));
            ASSERT_TRUE(SaveJsonFile(writer, dir / "again.rgpreset"));
            ASSERT_TRUE(LoadPreset(dir / "again.rgpreset", *texture, nullptr, &held));
            EXPECT_TRUE(held.empty()) << held.front();
            EXPECT_EQ(texture->values, values);
        }
    }
    // Every pattern has a number its range changes at 1e39.
    EXPECT_GT(checked, mesh::procedural::TextureNames().size() * 10);

    // The older text form reads its numbers the same way.
    auto bricks = Texture("Bricks");
    ASSERT_TRUE(bricks);
    test::WriteTextFile(dir / "old.rgpreset",
                        "Ridgeforge preset 1\ntexture=Bricks\nrows=1e39\nmortar=-1e300\nseed=2.5\n");
    std::vector<std::string> held;
    ASSERT_TRUE(LoadPreset(dir / "old.rgpreset", *bricks, nullptr, &held));
    EXPECT_EQ(bricks->GetValue("rows"), 32.0f);
    EXPECT_EQ(bricks->GetValue("mortar"), 0.0f);
    EXPECT_EQ(bricks->GetValue("seed"), 3.0f);
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0],
              "The preset's Rows per tile of Bricks 1e+39 is outside what the program allows (whole numbers 1 to 32), "
              "so 32 is used.");
    EXPECT_EQ(held[2],
              "The preset's Seed of Bricks 2.5 is outside what the program allows (whole numbers 0 to 999), so 3 is "
              "used.");
}
