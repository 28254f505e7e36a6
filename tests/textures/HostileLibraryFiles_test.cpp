// The library's readers given a FIFO with no writer, or a gigabyte that
// takes no disk space, where a preset, a list or an index belongs: each
// refuses at once and leaves what it was filling as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/support/HostileFiles.h"
#include "tests/textures/LibraryTestSupport.h"
#include "textures/DeletedIndex.h"
#include "textures/GreyBmp.h"
#include "textures/LibraryItems.h"
#include "textures/Presets.h"
#include "textures/SeamSettings.h"
#include "textures/TextureLibrary.h"
#include "textures/procedural/TextureRegistry.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;

// Runs the read against the FIFO and then against the sparse file at the
// same place; both must come back at once.
template <typename Read>
void RefusesBoth(const fs::path& path, Read read) {
    SCOPED_TRACE(path.filename().string());
    test::MakeFifo(path);
    EXPECT_TRUE(test::ReturnsWithoutWriter(path, read)) << "waited on a FIFO";
    fs::remove(path);
    test::MakeSparseFile(path, kGigabyte);
    EXPECT_LT(test::BytesReadBy(read), 1u << 20) << "read a gigabyte";
    fs::remove(path);
}

TEST(HostileLibraryFiles, APresetThatIsNoSmallFileIsRefusedAndTheTextureKept) {
    test::TwoRoots lib;
    const auto texture = mesh::procedural::CreateTexture("Noise");
    ASSERT_NE(texture, nullptr);
    texture->ResetToDefaults();
    ASSERT_TRUE(texture->SetValue("scale", 7.0f));
    fs::create_directories(lib.user / "presets");
    RefusesBoth(lib.user / "presets" / "Big.rgpreset", [&] {
        std::string error;
        EXPECT_FALSE(LoadPreset(lib.user / "presets" / "Big.rgpreset", *texture, &error));
        EXPECT_FALSE(error.empty());
    });
    EXPECT_EQ(texture->GetValue("scale"), 7.0f);
}

TEST(HostileLibraryFiles, ListsAndIndexesThatAreNoSmallFilesReadAsEmpty) {
    test::TwoRoots lib;
    fs::create_directories(lib.user / "custom");
    fs::create_directories(lib.user / "images");
    // A real list first, so that empty below means refused, not unread.
    ASSERT_TRUE(SaveCustomImages(lib.roots, {"a.png"}));
    ASSERT_EQ(LoadCustomImages(lib.roots), std::vector<std::string>{"a.png"});
    fs::remove(lib.user / "custom" / "images.json");

    RefusesBoth(lib.user / "custom" / "images.json", [&] { EXPECT_TRUE(LoadCustomImages(lib.roots).empty()); });
    RefusesBoth(lib.user / "custom" / "seams.json", [&] { EXPECT_TRUE(LoadSeamSettings(lib.roots).empty()); });
    RefusesBoth(lib.user / "images" / "_deleted.index",
                [&] { EXPECT_TRUE(ReadDeletedIndex(lib.roots, "images").empty()); });
    RefusesBoth(lib.user / "thumb.bmp", [&] {
        std::vector<std::uint8_t> grey{1};
        std::int32_t width = 3, height = 3;
        EXPECT_FALSE(ReadGreyBmp(lib.user / "thumb.bmp", grey, width, height));
    });
}

// The seamless methods are read at every image that opens. A file of 20 MiB
// of brackets, or of 8 KiB of ordinary settings past the size of thousands
// of records, is refused by its size before a byte is read; one under it that
// nests past any file of ours is refused before it is parsed. Each says why
// in a sentence that names the file; a file of records reads on.
TEST(HostileLibraryFiles, SeamSettingsThatAreNoListOfOursAreRefusedQuicklyAndSayWhy) {
    test::TwoRoots lib;
    const fs::path seams = lib.user / "custom" / "seams.json";
    ASSERT_TRUE(StoreSeamSettings(lib.roots, "/Tex/Rock.png", {"Mirror", ""}));
    std::string problem = "left over";
    ASSERT_EQ(LoadSeamSettings(lib.roots, &problem).size(), 1u);
    EXPECT_EQ(problem, "");
    const std::string file = "the file \"" + seams.string() + "\" ";

    const struct {
        const char* name;
        std::string text;
        std::uint64_t mostRead;
        std::string why;
    } cases[] = {
        {"20 MiB of brackets", std::string(20u << 20, '['), 0,
         "is too large to be a list of seamless settings (more than 1 MiB)"},
        {"a record past 1 MiB", R"({"images": [{"image": "/a.png", "method": "Mirror", "parameters": ")" +
                                    std::string(1u << 20, 'k') + R"("}]})",
         0, "is too large to be a list of seamless settings (more than 1 MiB)"},
        {"brackets under 1 MiB", std::string((1u << 20) - 1, '['), 1u << 20,
         "is not a list of seamless settings (it could not be read as one)"},
        {"nested 10,001 deep and closed", R"({"images": [)" + std::string(9999, '[') + std::string(9999, ']') + "]}",
         1u << 20, "is not a list of seamless settings (it could not be read as one)"},
        {"no list", R"({"pictures": []})", 1u << 20, "is not a list of seamless settings (it could not be read as one)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteTextFile(seams, c.text);
        const std::uint64_t read = test::BytesReadBy([&] {
            EXPECT_TRUE(LoadSeamSettings(lib.roots, &problem).empty());
            EXPECT_EQ(problem, file + c.why);
            EXPECT_EQ(GetSeamSettingsFor(lib.roots, "/Tex/Rock.png", &problem).method, "Unchanged");
            EXPECT_EQ(problem, file + c.why);
        });
        // Beside the file, the library's own look-ups read a few bytes.
        EXPECT_LE(read, 2 * c.mostRead + 4096);
    }
    // 9,999 deep inside the list is within what a file may nest.
    test::WriteTextFile(seams, R"({"images": [{"image": "/Tex/Rock.png", "method": "Mirror"}, )" +
                                   std::string(9998, '[') + std::string(9998, ']') + "]}");
    EXPECT_EQ(GetSeamSettingsFor(lib.roots, "/Tex/Rock.png", &problem).method, "Mirror");
    EXPECT_EQ(problem, "");
}

// The index of deleted items names factory items only, a short line each,
// and is read again for every item looked up. An index of the size its
// names make hides its item; one of 60 MiB, under the limit of other small
// files, whose first line hides "a.png", must not be read whole at each
// look-up (five would read 300 MiB), and reads as no index.
TEST(HostileLibraryFiles, AnIndexOfDeletedItemsFarPastItsNamesIsNotReadAtEachLookUp) {
    test::TwoRoots lib;
    fs::create_directories(lib.factory / "images");
    fs::create_directories(lib.user / "images");
    for (const char* name : {"a.png", "b.png"}) {
        std::ofstream(lib.factory / "images" / name, std::ios::binary) << "x";
    }
    const fs::path index = lib.user / "images" / "_deleted.index";
    std::string lines = "a.png\r\n";
    std::ofstream(index, std::ios::binary) << lines;
    EXPECT_EQ(ResolveLibraryItem(lib.roots, "images", "a.png"), fs::path());
    EXPECT_EQ(ResolveLibraryItem(lib.roots, "images", "b.png"), lib.factory / "images" / "b.png");

    for (std::uint64_t i = 0; lines.size() < (std::uint64_t{60} << 20); ++i) {
        lines += "gone " + std::to_string(i) + ".png\r\n";
    }
    std::ofstream(index, std::ios::binary | std::ios::trunc) << lines;
    ASSERT_EQ(fs::file_size(index), lines.size());
    ASSERT_LT(lines.size(), platform::kSmallFileBytes);
    const std::uint64_t read = test::BytesReadBy([&] {
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(ResolveLibraryItem(lib.roots, "images", "b.png"), lib.factory / "images" / "b.png");
        }
    });
    EXPECT_LT(read, std::uint64_t{8} << 20);
    EXPECT_TRUE(ReadDeletedIndex(lib.roots, "images").empty());
}

}  // namespace
}  // namespace ridgeforge
