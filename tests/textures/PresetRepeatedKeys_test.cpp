// A preset in the older text form that gives a key twice: the texture takes
// the last value, and the lines about values held to their ranges name that
// value, not the first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "textures/Presets.h"
#include "textures/procedural/TextureRegistry.h"

namespace ridgeforge {
namespace {

// Bricks: rows per tile takes whole numbers 1 to 32, the mortar 0 to 0.45.
TEST(PresetRepeatedKeys, TheHeldValuesAreTheLastOfEachKey) {
    test::TempDir dir;
    std::unique_ptr<mesh::procedural::ProceduralTexture> bricks = mesh::procedural::CreateTexture("Bricks");
    ASSERT_TRUE(bricks);
    // Rows out of range first and then in range; the mortar the other way.
    test::WriteTextFile(dir / "twice.rgpreset",
                        "Ridgeforge preset 1\ntexture=Bricks\nrows=100\nmortar=0.2\nrows=3\nmortar=5\n");
    std::vector<std::string> held;
    ASSERT_TRUE(LoadPreset(dir / "twice.rgpreset", *bricks, nullptr, &held));
    EXPECT_EQ(bricks->GetValue("rows"), 3.0f);
    EXPECT_EQ(bricks->GetValue("mortar"), 0.45f);
    EXPECT_EQ(held, std::vector<std::string>{"The preset's Mortar width of Bricks 5 is outside what the program "
                                             "allows (0 to 0.45), so 0.45 is used."});

    // Three times, the last out of range below.
    test::WriteTextFile(dir / "thrice.rgpreset", "Ridgeforge preset 1\ntexture=Bricks\nrows=4\nrows=40\nrows=-7\n");
    ASSERT_TRUE(LoadPreset(dir / "thrice.rgpreset", *bricks, nullptr, &held));
    EXPECT_EQ(bricks->GetValue("rows"), 1.0f);
    EXPECT_EQ(held, std::vector<std::string>{"The preset's Rows per tile of Bricks -7 is outside what the program "
                                             "allows (whole numbers 1 to 32), so 1 is used."});
}

}  // namespace
}  // namespace ridgeforge
