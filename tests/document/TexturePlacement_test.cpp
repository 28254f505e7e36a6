/*
 * Tests of how the document controls its texture, places mask volumes and texture layers, and
 * undoes and redoes those edits. Each test builds a HostedDocument, which pairs a document with a
 * fake host that records the log, the Information pane, questions and dialogs. It then opens a
 * test part, applies a procedural pattern or loads an image, and checks the document's fields, the
 * host's records and the undo and redo stacks. Drags have a required order: dragStartLayers holds
 * the layers a drag measures from. BeginPlacementEdit or BeginLayerDrag comes before the drag, and
 * DropUnchangedSnapshot after it decides whether the step stays. The DraggedCube and UndoneCube
 * fixtures open the test cube in SetUp so each test starts from the same part.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "document/RidgeforgeDoc.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "testing/Shapes.h"
#include "textures/Presets.h"
#include "textures/SeamSettings.h"
#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "tests/document/FakeHost.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

using test::HostedDocument;

// Gives every projection layer the same zoom, so the render size the test expects does not depend
// on which layer carries the zoom.
void SetAllZooms(CRidgeforgeDoc& doc, float zoom) {
    for (mesh::ProjectionLayer& layer : doc.projection.layer) layer.zoom = zoom;
}

// The default 30 x 30 mm tile renders at 32 pixels per mm, and each side is then kept between 256
// and 4096 pixels.
TEST(TextureControl, RenderSizeFollowsTheTileSizeAndZoomWithinLimits) {
    HostedDocument d;
    d.doc.OnTestCube();
    using Size = std::pair<std::int32_t, std::int32_t>;
    // 30 mm x 32 pixels per mm = 960 pixels on each side.
    EXPECT_EQ(d.doc.ProceduralRenderSize(), Size(960, 960));
    d.doc.texture.settings.widthMillimetres = 5.0f;
    d.doc.texture.settings.heightMillimetres = 200.0f;
    // 5 mm x 32 = 160 is raised to the 256 floor, and 200 mm x 32 = 6400 is cut to the 4096
    // ceiling.
    EXPECT_EQ(d.doc.ProceduralRenderSize(), Size(256, 4096));
    d.doc.texture.settings.widthMillimetres = 30.0f;
    d.doc.texture.settings.heightMillimetres = 10.0f;
    SetAllZooms(d.doc, 0.0f);
    // A zoom of 0 gives the same size as zoom 1 here: 30 x 32 = 960 and 10 x 32 = 320.
    EXPECT_EQ(d.doc.ProceduralRenderSize(), Size(960, 320));
    SetAllZooms(d.doc, 2.0f);
    // Zoom 2 doubles both sides: 1920 x 640.
    EXPECT_EQ(d.doc.ProceduralRenderSize(), Size(1920, 640));
    d.doc.texture.settings.widthMillimetres = -4.0f;
    // A negative width still yields the 256 floor, not a zero or negative size.
    EXPECT_EQ(d.doc.ProceduralRenderSize().first, 256);
}

// A render is replaced only when the wanted size reaches one and a half times the size it has now.
TEST(TextureControl, AProceduralRenderIsKeptUntilTheWantedSizeIsHalfAsLargeAgain) {
    HostedDocument d;
    d.doc.OnTestCube();
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Stripes"), L"");
    ASSERT_EQ(d.doc.texture.width, 960);
    EXPECT_EQ(d.doc.texture.name, "Stripes (procedural)");
    ASSERT_TRUE(d.doc.texture.neutralHeight.has_value());
    EXPECT_TRUE(d.host.Logged(L"  rendered at 960 x 960 pixels for 30.0 x 30.0 mm at zoom 1.00 (32 pixels per mm)"));
    // textureHandOvers counts how often a texture is passed on, so an unchanged count shows no new
    // render was made.
    const std::uint32_t handOvers = d.doc.textureHandOvers;
    // 1400 / 32 mm asks for 1400 pixels, which is under 1.5 x 960 = 1440, so the 960 render is
    // kept.
    d.doc.texture.settings.widthMillimetres = 1400.0f / 32.0f;
    d.doc.UpdateProceduralTexture(false);
    EXPECT_EQ(d.doc.texture.width, 960);
    EXPECT_EQ(d.doc.textureHandOvers, handOvers);
    // Exactly 1440 pixels reaches the threshold, so the pattern is rendered again at that width.
    d.doc.texture.settings.widthMillimetres = 1440.0f / 32.0f;
    d.doc.UpdateProceduralTexture(false);
    EXPECT_EQ(d.doc.texture.width, 1440);
    // The height stays 960 because the tile's height is still 30 mm.
    EXPECT_EQ(d.doc.texture.height, 960);
    EXPECT_EQ(d.doc.textureHandOvers, handOvers + 1);
}

// A 10 x 40 x 20 mm box: the pattern's single tile must be zoomed and shifted to cover the box's
// largest side.
TEST(TextureControl, APatternThatDoesNotRepeatIsLaidAsOneTileOverThePart) {
    HostedDocument d;
    d.doc.LoadTestShape(test::MakeBox({0, 0, 0}, {10, 40, 20}), L"Box", L"Box", L"Box");
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Penrose"), L"");
    EXPECT_FALSE(d.doc.texture.settings.tiles);
    EXPECT_EQ(d.doc.texture.settings.wrap, mesh::WrapMode::Clamp);
    // The largest side of the cage is 40.8 mm; a 30 mm tile zooms to cover it.
    const float span = 40.8f;
    // Zoom is 40.8 / 30 = 1.36, and the origin sits at half the span, -20.4 mm, so the one tile is
    // centred on the part.
    for (const mesh::ProjectionLayer& layer : d.doc.projection.layer) {
        EXPECT_NEAR(layer.zoom, span / 30.0f, 1e-3f);
        EXPECT_NEAR(layer.originMillimetres[0], -span / 2.0f, 1e-3f);
    }
    EXPECT_TRUE(d.host.Logged(L"this pattern does not repeat"));
    // The pipeline settings carry a clipped tile frame, so nothing outside the single tile is
    // textured.
    EXPECT_TRUE(d.doc.BuildPipelineSettings().tileFrame.clip);
}

// Moves the first parameter to an end of its range it is not at.
void EditFirstValue(mesh::procedural::ProceduralTexture& texture) {
    const mesh::procedural::ParameterDefinition& first = texture.Parameters().front();
    const float now = texture.GetValue(first.key);
    // Sets the minimum unless the value is already there, and the maximum otherwise, so the value
    // moves whenever the range has two distinct ends.
    texture.SetValue(first.key, now != first.minimum ? first.minimum : first.maximum);
}

// Every factory preset of every pattern, loaded as the dialog loads one and
// left as it is, is that preset by name; with one value edited it is none.
// Through the document, each Knurl preset chosen in the pattern's dialog is
// named as a preset chosen from the library is; edited in the settings
// dialog it is edited settings, and chosen again there it is named again.
TEST(TextureControl, APresetChosenInTheDialogAndLeftAsItIsKeepsItsName) {
    // PresetHeldBy and ListPresets search both the shipped library and this temporary user root.
    test::TempDir user;
    const std::vector<LibraryRoot> roots = {{RIDGEFORGE_LIBRARY_DIR, false}, {user.Path(), true}};
    const std::vector<std::string> names = mesh::procedural::TextureNames();
    std::size_t presetsSeen = 0;
    for (const std::string& name : names) {
        for (const PresetEntry& preset : ListPresets(roots, name)) {
            SCOPED_TRACE(name + " / " + preset.name);
            ++presetsSeen;
            auto texture = mesh::procedural::CreateTexture(name);
            ASSERT_TRUE(texture != nullptr && LoadPreset(preset.presetPath, *texture));
            // The name is found by matching the texture's current values against the presets, so
            // an unedited load must match its own preset.
            EXPECT_EQ(PresetHeldBy(roots, *texture), preset.name);
            EditFirstValue(*texture);
            EXPECT_EQ(PresetHeldBy(roots, *texture), "");
        }
    }
    // A lower bound on the presets seen, so the loop cannot pass by finding no presets at all.
    EXPECT_GE(presetsSeen, 60u);

    HostedDocument d;
    d.doc.SetUserDataRoots(roots);
    d.doc.OnTestCube();
    // A small tile keeps each render to 256 pixels a side.
    d.doc.texture.settings.widthMillimetres = d.doc.texture.settings.heightMillimetres = 5.0f;
    // Knurl's position in TextureNames is the index OnProceduralPattern takes.
    const auto knurl = std::find(names.begin(), names.end(), "Knurl");
    ASSERT_NE(knurl, names.end());
    const std::vector<PresetEntry> presets = ListPresets(roots, "Knurl");
    ASSERT_GE(presets.size(), 4u);
    for (const PresetEntry& preset : presets) {
        SCOPED_TRACE(preset.name);
        bool edit = false;
        // Stands in for the pattern dialog: it loads the preset into the texture it is handed,
        // edits it if asked, and returns true as if confirmed. It returns false if the preset
        // cannot be loaded.
        d.host.proceduralDialog = [&](mesh::procedural::ProceduralTexture& texture) {
            if (!LoadPreset(preset.presetPath, texture)) return false;
            if (edit) EditFirstValue(texture);
            return true;
        };
        // Another pattern first, so that the dialog's values are always a change.
        d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Stripes"), L"");
        // Opens the dialog for Knurl, and the preset the dialog loaded names the texture.
        d.doc.OnProceduralPattern(static_cast<std::size_t>(knurl - names.begin()));
        EXPECT_EQ(d.doc.proceduralPresetName, WideFromUtf8(preset.name));
        edit = true;
        // The edited value matches no preset, so the name is cleared.
        d.doc.OnProceduralSettings();
        EXPECT_EQ(d.doc.proceduralPresetName, L"");
        edit = false;
        // The same preset loaded again without an edit matches by value, so its name comes back.
        d.doc.OnProceduralSettings();
        EXPECT_EQ(d.doc.proceduralPresetName, WideFromUtf8(preset.name));
    }
}

TEST(TextureControl, AnImageFromDiskReplacesTheTextureAndABadOneChangesNothing) {
    test::TempDir dir("texture");
    HostedDocument d;
    d.doc.SetUserDataRoots({LibraryRoot{dir.Path() / "user", true}});
    d.doc.OnTestCube();
    // Applied with a preset name, so the test can see that loading an image clears it.
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Dots"), L"Preset");
    std::vector<std::uint16_t> samples(6 * 4);
    // 24 samples from 0 to 46000 in steps of 2000, all within 16 bits.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 2000);
    ASSERT_TRUE(test::WritePng(dir / "grey.png", 6, 4, 1, 16, samples));
    const std::uint32_t revision = d.doc.textureRevision;
    const CString path = WideFromPath(dir / "grey.png");
    ASSERT_TRUE(d.doc.LoadHeightMap(path));
    EXPECT_EQ(d.doc.texture.width, 6);
    EXPECT_EQ(d.doc.texture.height, 4);
    EXPECT_EQ(d.doc.texture.name, "grey.png");
    EXPECT_EQ(d.doc.textureImagePath, path);
    EXPECT_EQ(d.doc.proceduralTexture, nullptr);
    EXPECT_TRUE(d.doc.proceduralPresetName.empty());
    EXPECT_FALSE(d.doc.texture.neutralHeight.has_value());
    // One successful load raises the texture revision by exactly one.
    EXPECT_EQ(d.doc.textureRevision, revision + 1);
    // The revision handed to the pipeline is the one now shown, so the pipeline works on the
    // loaded image.
    EXPECT_EQ(d.doc.pipelineTextureRevision, static_cast<std::int32_t>(d.doc.shownTextureRevision));

    // A file that has an image's name but not an image's contents.
    test::WriteTextFile(dir / "broken.png", "not an image");
    const std::size_t infos = d.host.info.size();
    EXPECT_FALSE(d.doc.LoadHeightMap(WideFromPath(dir / "broken.png")));
    // The pane may have shown the decode while it ran; the failure replaces it.
    ASSERT_GE(d.host.info.size(), infos + 1);
    ASSERT_LE(d.host.info.size(), infos + 2);
    // Only when two entries were added is the first one the decode notice.
    if (d.host.info.size() == infos + 2) {
        EXPECT_EQ(d.host.info[infos].text, L"Loading broken.png\nDecoding the image. Esc stops it.");
    }
    // rfind with position 0 checks that the text starts with this prefix.
    EXPECT_EQ(d.host.info.back().text.rfind(L"This image could not be loaded.\n", 0), 0u);
    // A failed load leaves the image path and revision of the last good image.
    EXPECT_EQ(d.doc.textureImagePath, path);
    EXPECT_EQ(d.doc.textureRevision, revision + 1);

    // A seamless method chosen for the image is remembered for it.
    mesh::TextureSettings settings = d.doc.texture.settings;
    settings.seamlessMethod = "Mirror";
    // Choosing Mirror sets the wrap mode and also stores the choice under this image's path in the
    // user root.
    d.doc.ApplyTextureSettings(settings);
    EXPECT_EQ(d.doc.texture.settings.wrap, mesh::WrapMode::Mirror);
    // The stored choice is keyed by the image path in UTF-8.
    EXPECT_EQ(GetSeamSettingsFor(d.doc.UserDataRoots(), CStringToUtf8(path)).method, "Mirror");
    ASSERT_TRUE(d.doc.LoadHeightMap(path));
    // Loading the same image again reapplies the stored choice and logs where it came from.
    EXPECT_TRUE(d.host.Logged(L"Seams: Mirror, as chosen for this image before."));
    EXPECT_FALSE(d.host.Logged(L"The seamless methods remembered for images could not be read"));

    // A file of them that cannot be read says so; the image opens as it is.
    const std::filesystem::path seams = dir / "user" / "custom" / "seams.json";
    // Kept so the file can be put back after it has been spoiled.
    const std::string remembered = test::ReadTextFile(seams);
    // A thousand '[' characters cannot be parsed as the list of seamless settings.
    test::WriteTextFile(seams, std::string(1000, '['));
    ASSERT_TRUE(d.doc.LoadHeightMap(path));
    // With the file unreadable, the image opens with its seam method left as Unchanged.
    EXPECT_EQ(d.doc.texture.settings.seamlessMethod, "Unchanged");
    EXPECT_TRUE(d.host.Logged(L"The seamless methods remembered for images could not be read, so this image opens as "
                              L"it is: the file \"" +
                              WideFromPath(seams) +
                              L"\" is not a list of seamless settings (it could not be read as one)"));
    // The file is restored, so the remembered Mirror applies again.
    test::WriteTextFile(seams, remembered);
    ASSERT_TRUE(d.doc.LoadHeightMap(path));
    EXPECT_EQ(d.doc.texture.settings.seamlessMethod, "Mirror");

    // A choice that cannot be saved is used all the same, and the log says
    // it will be gone next time, and why; the one saved before stays.
    settings = d.doc.texture.settings;
    settings.seamlessMethod = "Cross-fade";
    // Makes safe writes fail at the rename step with EIO. The hook is cleared straight after this
    // one apply so later writes are not made to fail.
    platform::FailSafeWriteRenames(EIO);
    d.doc.ApplyTextureSettings(settings);
    platform::ClearSafeWriteHooks();
    EXPECT_EQ(d.doc.texture.settings.seamlessMethod, "Cross-fade");
    // The log line ends with the system's own text for EIO.
    EXPECT_EQ(d.host.log.back().text, L"The image's seamless setting could not be saved for next time: " +
                                          Utf8ToCString(platform::SystemErrorText(EIO)));
    EXPECT_EQ(d.host.log.back().kind, LogKind::Error);
    // The failed save leaves the earlier stored choice of Mirror in place.
    EXPECT_EQ(GetSeamSettingsFor(d.doc.UserDataRoots(), CStringToUtf8(path)).method, "Mirror");
}

// An image over the pixel budget is refused with the budget's words and the
// document keeps its texture; a texture that loads is shared, not copied, by
// the undo step that records it and by what the pipeline was handed.
TEST(TextureControl, AnImageBombIsRefusedAndTheTextureIsSharedNotCopied) {
    test::TempDir dir("bomb");
    HostedDocument d;
    d.doc.SetUserDataRoots({LibraryRoot{dir.Path() / "user", true}});
    d.doc.OnTestCube();
    std::vector<std::uint16_t> samples(5 * 3);
    // 15 samples from 0 to 238 in steps of 17, all within 8 bits.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 17);
    ASSERT_TRUE(test::WritePng(dir / "small.png", 5, 3, 1, 8, samples));
    ASSERT_TRUE(d.doc.LoadHeightMap(WideFromPath(dir / "small.png")));
    ASSERT_NE(d.doc.currentSnapshot.texture, nullptr);
    // SharesWith checks that the undo snapshot and the document use one pixel store rather than
    // two copies.
    EXPECT_TRUE(d.doc.currentSnapshot.texture->pixels.SharesWith(d.doc.texture.pixels));
    EXPECT_TRUE(d.doc.currentSnapshot.texture->sourcePixels.SharesWith(d.doc.texture.sourcePixels));

    // 16384 x 16384 = 268435456 pixels, four times the 8192 x 8192 = 67108864 budget.
    ASSERT_TRUE(test::WriteUniformGreyPng(dir / "bomb.png", 16384, 16384, 200));
    const std::uint32_t revision = d.doc.textureRevision;
    const std::size_t undoDepth = d.doc.undoStack.size();
    EXPECT_FALSE(d.doc.LoadHeightMap(WideFromPath(dir / "bomb.png")));
    ASSERT_NE(d.host.LastInfo(), nullptr);
    EXPECT_EQ(d.host.LastInfo()->text,
              L"This image could not be loaded.\nThe image has 16384 x 16384 pixels. A texture can use at most 8192 x "
              L"8192 = 67108864 pixels: even the finest relief cannot carry more. Scale the image down.");
    // The refused image leaves size, name, revision and undo depth as they were.
    EXPECT_EQ(d.doc.texture.width, 5);
    EXPECT_EQ(d.doc.texture.height, 3);
    EXPECT_EQ(d.doc.texture.name, "small.png");
    EXPECT_EQ(d.doc.textureRevision, revision);
    EXPECT_EQ(d.doc.undoStack.size(), undoDepth);
}

// The next box number is one past the highest number found on a box's name, and names that carry
// no number count for nothing.
TEST(Placement, NewBoxesAreNumberedPastTheHighestOfTheirShape) {
    HostedDocument d;
    EXPECT_EQ(d.doc.AddMaskVolume(0), -1);  // no part
    d.doc.OnTestCube();
    EXPECT_EQ(d.doc.AddMaskVolume(0), 0);
    EXPECT_EQ(d.doc.maskVolumes[0].name, "Box 1");
    mesh::MaskVolume renamed = d.doc.maskVolumes[0];
    renamed.name = "Box 7";
    d.doc.UpdateMaskVolume(0, renamed);
    // Shape 1 is counted on its own, so it becomes Cylinder 1.
    d.doc.AddMaskVolume(1);  // another shape does not count
    d.doc.AddMaskVolume(0);
    // Renamed to Box 7, the highest is 7, so the new box is Box 8 and becomes the active mask.
    EXPECT_EQ(d.doc.maskVolumes[2].name, "Box 8");
    EXPECT_EQ(d.doc.activeMask, 2);
    EXPECT_EQ(d.doc.maskVolumes[1].name, "Cylinder 1");

    HostedDocument e;
    e.doc.OnTestCube();
    e.doc.AddMaskVolume(0);
    e.doc.AddMaskVolume(0);
    mesh::MaskVolume v = e.doc.maskVolumes[0];
    // Neither "Box" nor "Box seven" ends in a number, so the next box is Box 1.
    v.name = "Box";
    e.doc.UpdateMaskVolume(0, v);
    v = e.doc.maskVolumes[1];
    v.name = "Box seven";
    e.doc.UpdateMaskVolume(1, v);
    e.doc.AddMaskVolume(0);
    EXPECT_EQ(e.doc.maskVolumes[2].name, "Box 1");
    // A number too large to hold does not wrap round: the next name is 2147483648, one past the
    // largest 32-bit signed value.
    v.name = "Box 99999999999999999999";
    e.doc.UpdateMaskVolume(1, v);
    e.doc.AddMaskVolume(0);
    EXPECT_EQ(e.doc.maskVolumes[3].name, "Box 2147483648");
}

TEST(Placement, DuplicateAndDeleteMaskVolumes) {
    HostedDocument d;
    d.doc.OnTestCube();
    // Shape 2 is a sphere, so the mask is named Sphere 1.
    d.doc.AddMaskVolume(2);
    mesh::MaskVolume v = d.doc.maskVolumes[0];
    v.center = {1.0f, 2.0f, 3.0f};
    v.size = {10.0f, 4.0f, 6.0f};
    d.doc.UpdateMaskVolume(0, v);
    // The copy's centre moves from 1 to 12 along x, past the 10 mm width of the original, while y
    // stays 2.
    EXPECT_EQ(d.doc.DuplicateMaskVolume(0), 1);
    EXPECT_FLOAT_EQ(d.doc.maskVolumes[1].center.x, 12.0f);
    EXPECT_FLOAT_EQ(d.doc.maskVolumes[1].center.y, 2.0f);
    EXPECT_EQ(d.doc.maskVolumes[1].name, "Sphere 1 copy");
    // Only indices 0 and 1 exist, so 2 and -1 both return -1 and add nothing.
    EXPECT_EQ(d.doc.DuplicateMaskVolume(2), -1);
    EXPECT_EQ(d.doc.DuplicateMaskVolume(-1), -1);
    // An index out of range deletes nothing.
    d.doc.DeleteMaskVolume(5);
    EXPECT_EQ(d.doc.maskVolumes.size(), 2u);
    // Deleting index 0 makes the remaining mask, now at 0, active. Deleting the last one leaves no
    // active mask, which is -1.
    d.doc.DeleteMaskVolume(0);
    EXPECT_EQ(d.doc.activeMask, 0);
    d.doc.DeleteMaskVolume(0);
    EXPECT_EQ(d.doc.activeMask, -1);
    EXPECT_TRUE(d.doc.maskVolumes.empty());
}

// A fixture whose drags start from the cube's own layers: SetUp copies them into dragStartLayers
// before any test drags.
class DraggedCube : public ::testing::Test {
protected:
    void SetUp() override {
        d.doc.OnTestCube();
        d.doc.dragStartLayers = d.doc.projection.layer;
    }
    HostedDocument d;
};

// A drag that ends where it began is dropped by DropUnchangedSnapshot, leaving the undo depth as
// it was.
TEST_F(DraggedCube, ADragThatEndsWhereItBeganLeavesNoEntry) {
    d.doc.AddMaskVolume(0);
    const std::size_t depth = d.doc.undoStack.size();
    d.doc.dragStartLayers = d.doc.projection.layer;
    // Records the state before the drag, so DropUnchangedSnapshot has something to compare
    // against.
    d.doc.BeginPlacementEdit();
    d.doc.DragTextureLayers(0, {5.0f, 0.0f, 0.0f, 1.0f});
    d.doc.DragTextureLayers(0, {0.0f, 0.0f, 0.0f, 1.0f});
    d.doc.DropUnchangedSnapshot();
    EXPECT_EQ(d.doc.undoStack.size(), depth);

    d.doc.BeginPlacementEdit();
    // The four values are x, y, rotation in degrees and the wanted zoom, here 5 mm, -2 mm, 10
    // degrees and zoom 1.
    d.doc.DragTextureLayers(0, {5.0f, -2.0f, 10.0f, 1.0f});
    d.doc.DragTextureLayers(0, {6.0f, -2.0f, 10.0f, 1.0f});
    d.doc.DropUnchangedSnapshot();
    EXPECT_EQ(d.doc.undoStack.size(), depth + 1);
    // Every layer in use moved; the bed side is off and kept still.
    EXPECT_FLOAT_EQ(d.doc.projection.layer[3].originMillimetres[0], 6.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[3].rotationDegrees, 10.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[5].originMillimetres[0], 0.0f);
    // One undo takes back the drag alone; the mask added before it stays.
    d.doc.OnEditUndo();
    EXPECT_FLOAT_EQ(d.doc.projection.layer[3].originMillimetres[0], 0.0f);
    EXPECT_EQ(d.doc.maskVolumes.size(), 1u);
}

TEST_F(DraggedCube, AMaskEditAfterADragThatDidNotMoveLeavesOneStepAndTheSavedMarkTrue) {
    d.doc.AddMaskVolume(0);
    const mesh::MaskVolume original = d.doc.maskVolumes[0];
    // Marks the current step as the saved one, which IsModified compares against.
    d.doc.MarkSavedState();
    const std::size_t depth = d.doc.undoStack.size();

    // Pressed on a handle, let go where it was: nothing happened.
    d.doc.BeginPlacementEdit();
    // An update to the same values records no step and leaves the document unmodified.
    d.doc.UpdateMaskVolume(0, original);
    EXPECT_EQ(d.doc.undoStack.size(), depth);
    EXPECT_FALSE(d.doc.IsModified());

    // Pressed, then moved: one step, which takes the mask back and the mark off.
    d.doc.BeginPlacementEdit();
    mesh::MaskVolume moved = original;
    moved.center.x += 3.0f;
    d.doc.UpdateMaskVolume(0, moved);
    EXPECT_EQ(d.doc.undoStack.size(), depth + 1);
    EXPECT_TRUE(d.doc.IsModified());
    // Undo returns to the saved step, so the document reads as unmodified again; Redo moves off
    // it.
    d.doc.OnEditUndo();
    EXPECT_TRUE(d.doc.maskVolumes[0] == original);
    EXPECT_EQ(d.doc.undoStack.size(), depth);
    EXPECT_FALSE(d.doc.IsModified());
    d.doc.OnEditRedo();
    EXPECT_FLOAT_EQ(d.doc.maskVolumes[0].center.x, original.center.x + 3.0f);
    EXPECT_TRUE(d.doc.IsModified());
}

// The fourth value is the wanted zoom, kept between 0.05 and 20: 100 gives 20 and 0.001 gives
// 0.05. With no layer active, every layer in use changes.
TEST_F(DraggedCube, ZoomStopsAtItsLimitsAndAnActiveLayerMovesAlone) {
    d.doc.DragTextureLayers(1, {0.0f, 0.0f, 0.0f, 100.0f});
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].zoom, 20.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[4].zoom, 20.0f);
    d.doc.DragTextureLayers(1, {0.0f, 0.0f, 0.0f, 0.001f});
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].zoom, 0.05f);
    d.doc.projection.activeLayer = 2;
    // The start is refreshed so this drag measures from the clamped zooms.
    d.doc.dragStartLayers = d.doc.projection.layer;
    d.doc.DragTextureLayers(2, {1.0f, 1.0f, 0.0f, 0.1f});
    // With layer 2 active, only it moves and takes zoom 0.1; layer 0 keeps 0.05 and origin 0.
    EXPECT_FLOAT_EQ(d.doc.projection.layer[2].zoom, 0.1f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].zoom, 0.05f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].originMillimetres[0], 0.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[2].originMillimetres[0], 1.0f);
    // Layers run from 0 to 5, so index 6 changes nothing.
    d.doc.DragTextureLayers(6, {9.0f, 9.0f, 9.0f, 9.0f});  // no such layer
    EXPECT_FLOAT_EQ(d.doc.projection.layer[2].originMillimetres[0], 1.0f);
}

// A texture laid as one tile, 0.5 mm wide over the 20 mm cube (20.4 mm with
// its margin), has a zoom of 40.8, past the drag's range; 1000 mm wide, 0.0204.
// Moving or turning it keeps that zoom; zooming takes it towards the range
// and stops at the range's end or where it began.
TEST_F(DraggedCube, ALayerLaidAsOneTilePastTheZoomRangeKeepsItsZoomUntilZoomed) {
    // 7 x 4 = 28 samples of one grey value.
    std::vector<std::uint16_t> samples(28, 30000);
    test::TempDir dir("onetile");
    ASSERT_TRUE(test::WritePng(dir / "t.png", 7, 4, 1, 16, samples));
    ASSERT_TRUE(d.doc.LoadHeightMap(WideFromPath(dir / "t.png")));
    // Worked cases: 40.8 x 0.25 = 10.2 is in range. 40.8 x 2 = 81.6 lies further out, so the zoom
    // stays at 40.8. 40.8 x 0.001 = 0.0408 falls below the floor and becomes 0.05. 0.0204 x 2 =
    // 0.0408 is closer to the range, so it is kept. 0.0204 x 0.5 lies further out and stays
    // 0.0204. 0.0204 x 1e4 = 204 is cut to 20.
    const struct {
        float width;
        float zoom;
        float ratio;   // of the zoom drag
        float zoomed;  // what it gives
    } cases[] = {{0.5f, 40.8f, 0.25f, 10.2f}, {0.5f, 40.8f, 2.0f, 40.8f}, {0.5f, 40.8f, 0.001f, 0.05f},
                 {1000.0f, 0.0204f, 2.0f, 0.0408f}, {1000.0f, 0.0204f, 0.5f, 0.0204f}, {1000.0f, 0.0204f, 1e4f, 20.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " mm, zoomed by " + std::to_string(c.ratio));
        // Tiling on and then off again makes each case lay its single tile afresh, whatever zoom
        // the previous case's drag left.
        mesh::TextureSettings settings = d.doc.texture.settings;
        settings.tiles = true;
        d.doc.ApplyTextureSettings(settings);
        settings.tiles = false;
        settings.widthMillimetres = c.width;
        d.doc.ApplyTextureSettings(settings);
        // The zoom is 20.4 mm divided by the tile width: 20.4 / 0.5 = 40.8 and 20.4 / 1000 =
        // 0.0204.
        ASSERT_NEAR(d.doc.projection.layer[0].zoom, c.zoom, c.zoom * 1e-5f);
        const float zoom = d.doc.projection.layer[0].zoom;
        d.doc.dragStartLayers = d.doc.projection.layer;
        // Asking for the zoom it already has moves and turns the layer without pulling the zoom
        // into range.
        d.doc.DragTextureLayers(0, {5.0f, -2.0f, 10.0f, zoom});
        EXPECT_EQ(d.doc.projection.layer[0].zoom, zoom);
        EXPECT_EQ(d.doc.projection.layer[4].zoom, zoom);
        // No layer is active, so layer 4 moves with layer 0.
        EXPECT_FLOAT_EQ(d.doc.projection.layer[4].originMillimetres[0], 5.0f);
        d.doc.DragTextureLayers(0, {5.0f, -2.0f, 10.0f, zoom * c.ratio});
        EXPECT_NEAR(d.doc.projection.layer[0].zoom, c.zoomed, c.zoomed * 1e-5f);
        EXPECT_NEAR(d.doc.projection.layer[4].zoom, c.zoomed, c.zoomed * 1e-5f);
    }
}

TEST_F(DraggedCube, UndoThenANewEditEmptiesRedo) {
    // Without a Begin call, each drag here records its own step, so two steps result.
    d.doc.DragTextureLayers(0, {3.0f, 0.0f, 0.0f, 1.0f});
    d.doc.DragTextureLayers(0, {4.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_EQ(d.doc.undoStack.size(), 2u);
    d.doc.OnEditUndo();
    EXPECT_EQ(d.doc.redoStack.size(), 1u);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].originMillimetres[0], 3.0f);
    CommandState state;
    // The update handler reports through CommandState.enabled whether Redo is offered.
    d.doc.OnUpdateEditRedo(state);
    EXPECT_TRUE(state.enabled);
    // A new edit after an undo empties redo: the undo depth stays 2, with one step undone and one
    // step added.
    d.doc.SetSurfaceForAllSides(static_cast<std::uint32_t>(mesh::SurfaceSelection::Outside));
    EXPECT_TRUE(d.doc.redoStack.empty());
    EXPECT_EQ(d.doc.undoStack.size(), 2u);
    d.doc.OnUpdateEditRedo(state);
    EXPECT_FALSE(state.enabled);
    // The same surface again is no edit.
    d.doc.SetSurfaceForAllSides(static_cast<std::uint32_t>(mesh::SurfaceSelection::Outside));
    EXPECT_EQ(d.doc.undoStack.size(), 2u);
}

TEST_F(DraggedCube, AMaskEditSurvivesUndoThenRedo) {
    d.doc.AddMaskVolume(0);
    mesh::MaskVolume edited = d.doc.maskVolumes[0];
    edited.featherMillimetres = 2.5f;
    edited.center.y = -4.0f;
    d.doc.UpdateMaskVolume(0, edited);
    // Two steps: adding the mask and then editing it.
    ASSERT_EQ(d.doc.undoStack.size(), 2u);
    d.doc.OnEditUndo();
    ASSERT_EQ(d.doc.maskVolumes.size(), 1u);
    EXPECT_FLOAT_EQ(d.doc.maskVolumes[0].featherMillimetres, 0.0f);
    d.doc.OnEditRedo();
    ASSERT_EQ(d.doc.maskVolumes.size(), 1u);
    EXPECT_FLOAT_EQ(d.doc.maskVolumes[0].featherMillimetres, 2.5f);
    EXPECT_FLOAT_EQ(d.doc.maskVolumes[0].center.y, -4.0f);
    d.doc.OnEditUndo();
    // Undoing the add as well removes the mask and clears the active index to -1.
    d.doc.OnEditUndo();
    EXPECT_TRUE(d.doc.maskVolumes.empty());
    EXPECT_EQ(d.doc.activeMask, -1);
}

TEST_F(DraggedCube, UndoBringsTheTextureAndItsSettingsBackButNeverCrossesAPart) {
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Weave"), L"");
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Knurl"), L"");
    ASSERT_EQ(std::string(d.doc.proceduralTexture->Name()), "Knurl");
    // Undo brings back the Weave pattern object and its texture name together.
    d.doc.OnEditUndo();
    ASSERT_NE(d.doc.proceduralTexture, nullptr);
    EXPECT_EQ(std::string(d.doc.proceduralTexture->Name()), "Weave");
    EXPECT_EQ(d.doc.texture.name, "Weave (procedural)");
    // The step undone to is not a saved state, so the document stays modified.
    EXPECT_TRUE(d.doc.IsModified());
    // Opening another part empties Undo but keeps the current texture.
    d.doc.OnTestSphere();
    CommandState state;
    d.doc.OnUpdateEditUndo(state);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(std::string(d.doc.proceduralTexture->Name()), "Weave");
}

// The views upload the texture only on a full refresh, so an Undo or Redo
// that brings another texture back must send one; a placement step alone
// must not make the views rebuild everything.
TEST_F(DraggedCube, UndoAndRedoOfATextureRefreshTheViewsFully) {
    // A view that records every update hint, to see whether a full refresh was sent.
    struct LastHint : DocumentView {
        std::vector<ViewUpdateHint> hints;
        void OnUpdate(DocumentView*, ViewUpdateHint hint) override { hints.push_back(hint); }
        bool SawFullRefresh() const {
            return std::find(hints.begin(), hints.end(), ViewUpdateHint::FullRefresh) != hints.end();
        }
    } view;
    // Removed again at the end, before this local view is destroyed.
    d.doc.AddView(&view);
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Cells"), L"");
    const std::size_t textureEntries = d.doc.undoStack.size();
    ASSERT_GE(textureEntries, 1u);
    // Changing the projection type, then OnSettingsChanged, records exactly one step after the
    // texture's steps.
    d.doc.projection.type = mesh::ProjectionType::Cylinder;
    d.doc.OnSettingsChanged();
    ASSERT_EQ(d.doc.undoStack.size(), textureEntries + 1);

    view.hints.clear();
    d.doc.OnEditUndo();  // the mapping only
    EXPECT_TRUE(d.doc.HasTexture());
    EXPECT_FALSE(view.SawFullRefresh());
    view.hints.clear();
    while (!d.doc.undoStack.empty()) d.doc.OnEditUndo();  // the texture goes
    EXPECT_FALSE(d.doc.HasTexture());
    EXPECT_TRUE(view.SawFullRefresh());
    view.hints.clear();
    while (!d.doc.HasTexture() && !d.doc.redoStack.empty()) d.doc.OnEditRedo();  // and comes back
    EXPECT_TRUE(d.doc.HasTexture());
    EXPECT_TRUE(view.SawFullRefresh());
    d.doc.RemoveView(&view);
}

}  // namespace
}  // namespace ridgeforge

namespace ridgeforge {
namespace {

TEST(TextureControl, SwitchingAutoLevelsOffDropsOnlyTheLevelsItWorkedOut) {
    test::TempDir dir("levels");
    test::HostedDocument d;
    d.doc.SetUserDataRoots({LibraryRoot{dir.Path() / "user", true}});
    d.doc.OnTestCube();
    std::vector<std::uint16_t> samples(10 * 10);
    // Samples from 20000 to 39800 of 65535, about 0.31 to 0.61, which the auto levels work out as
    // the black and white levels.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(20000 + i * 200);
    ASSERT_TRUE(test::WritePng(dir / "narrow.png", 10, 10, 1, 16, samples));
    mesh::TextureSettings automatic = d.doc.texture.settings;
    automatic.autoLevels = true;
    // Auto levels are switched on before the load, so the levels are worked out from this image.
    d.doc.ApplyTextureSettings(automatic);
    ASSERT_TRUE(d.doc.LoadHeightMap(WideFromPath(dir / "narrow.png")));
    const float black = d.doc.texture.settings.blackLevel;
    const float white = d.doc.texture.settings.whiteLevel;
    ASSERT_GT(black, 0.25f);
    ASSERT_LT(white, 0.65f);
    EXPECT_TRUE(d.host.Logged(L"Auto levels: black "));

    mesh::TextureSettings off = d.doc.texture.settings;
    off.autoLevels = false;
    // Switching off drops the worked-out levels back to 0 and 1.
    d.doc.ApplyTextureSettings(off);
    EXPECT_FLOAT_EQ(d.doc.texture.settings.blackLevel, 0.0f);
    EXPECT_FLOAT_EQ(d.doc.texture.settings.whiteLevel, 1.0f);

    d.doc.ApplyTextureSettings(automatic);
    mesh::TextureSettings moved = d.doc.texture.settings;
    moved.autoLevels = false;
    moved.blackLevel = 0.3f;
    // A black level moved by hand with auto switched off is kept, and white keeps the value auto
    // gave.
    d.doc.ApplyTextureSettings(moved);
    EXPECT_FLOAT_EQ(d.doc.texture.settings.blackLevel, 0.3f);
    EXPECT_FLOAT_EQ(d.doc.texture.settings.whiteLevel, moved.whiteLevel);
}

}  // namespace
}  // namespace ridgeforge

namespace ridgeforge {
namespace {

// A fixture on the test cube, with a helper that asks the Redo command's update handler whether
// Redo is offered.
class UndoneCube : public ::testing::Test {
protected:
    void SetUp() override { d.doc.OnTestCube(); }
    bool RedoOffered() const {
        CommandState state;
        d.doc.OnUpdateEditRedo(state);
        return state.enabled;
    }
    HostedDocument d;
};

TEST_F(UndoneCube, ADragAfterAnUndoTakesRedoAway) {
    // Each Edit call applies its change to a DocumentEdit and records one undo step.
    d.doc.Edit([](DocumentEdit& edit) { edit.projection.layer[0].zoom = 2.0f; });
    d.doc.Edit([](DocumentEdit& edit) { edit.projection.layer[0].rotationDegrees = 30.0f; });
    d.doc.OnEditUndo();
    ASSERT_TRUE(RedoOffered());
    ASSERT_FLOAT_EQ(d.doc.projection.layer[0].rotationDegrees, 0.0f);

    // The drag moves every layer in use 4 mm along x.
    d.doc.BeginLayerDrag();
    d.doc.DragTextureLayers(0, {2.0f, 0.0f, 0.0f, 2.0f});
    d.doc.DragTextureLayers(0, {4.0f, 0.0f, 0.0f, 2.0f});
    // The drag moved, so it stays as a step, and the redo of the rotation is lost.
    d.doc.DropUnchangedSnapshot();
    EXPECT_FALSE(RedoOffered());
    EXPECT_TRUE(d.doc.redoStack.empty());
    // With redo empty, this changes nothing: the rotation stays 0 and x stays 4.
    d.doc.OnEditRedo();  // nothing to bring back
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].rotationDegrees, 0.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].originMillimetres[0], 4.0f);

    // Undo takes the drag back to the zoom alone, then to the start.
    d.doc.OnEditUndo();
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].originMillimetres[0], 0.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].zoom, 2.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].rotationDegrees, 0.0f);
    EXPECT_TRUE(RedoOffered());
    // The second undo goes back before the zoom edit, to zoom 1.
    d.doc.OnEditUndo();
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].zoom, 1.0f);

    // A drag that ends where it began is no edit: Redo stays.
    d.doc.OnEditRedo();
    ASSERT_TRUE(RedoOffered());
    d.doc.BeginLayerDrag();
    d.doc.DragTextureLayers(0, {3.0f, 0.0f, 0.0f, 2.0f});
    d.doc.DragTextureLayers(0, {0.0f, 0.0f, 0.0f, 2.0f});
    // The drag returned to x 0, so the drop discards it and the redo is kept.
    d.doc.DropUnchangedSnapshot();
    EXPECT_FLOAT_EQ(d.doc.projection.layer[0].originMillimetres[0], 0.0f);
}

TEST_F(UndoneCube, AfterAnUndoNoLayerIsChosenAndADragMovesEveryLayerInUse) {
    d.doc.SelectLayer(3);
    d.doc.Edit([](DocumentEdit& edit) { edit.projection.layer[3].zoom = 2.0f; });
    d.doc.OnEditUndo();
    // After an undo no layer is active, even though layer 3 was selected before.
    EXPECT_EQ(d.doc.projection.activeLayer, -1);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[3].zoom, 1.0f);
    d.doc.BeginLayerDrag();
    d.doc.DragTextureLayers(3, {5.0f, 0.0f, 0.0f, 1.0f});
    d.doc.DropUnchangedSnapshot();
    // Sides 0 to 4 are in use; the bed side 5 is off and stays.
    for (int side = 0; side < 5; ++side) EXPECT_FLOAT_EQ(d.doc.projection.layer[side].originMillimetres[0], 5.0f);
    EXPECT_FLOAT_EQ(d.doc.projection.layer[5].originMillimetres[0], 0.0f);
}

// Two coverages are the same only if their corner weights, vertex weights, textured faces and face
// mask all match.
bool SameCoverage(const mesh::TextureCoverage& a, const mesh::TextureCoverage& b) {
    return a.cornerWeights == b.cornerWeights && a.vertexWeights == b.vertexWeights &&
           a.texturedFaces == b.texturedFaces && a.faceMask == b.faceMask;
}

TEST_F(UndoneCube, SwitchingABoxSideOffShowsTheCoverageWithThatSideAtWeightZero) {
    const mesh::TextureCoverage allSides = d.doc.ShownTextureCoverage();
    ASSERT_TRUE(allSides.MatchesMesh(d.doc.workingPart));
    // The shown coverage on the untouched part equals one computed fresh.
    ASSERT_TRUE(SameCoverage(allSides, d.doc.ComputeTextureCoverage(d.doc.workingPart)));

    // Side 0 is the box's +x side.
    d.doc.Edit([](DocumentEdit& edit) { edit.projection.box.sideEnabled[0] = false; });
    const mesh::TextureCoverage pxOff = d.doc.ShownTextureCoverage();
    // Computed afresh, without the cache: the corners side +x reached lose
    // their weight, and no corner gains any.
    EXPECT_TRUE(SameCoverage(pxOff, d.doc.ComputeTextureCoverage(d.doc.workingPart)));
    ASSERT_EQ(pxOff.cornerWeights.size(), allSides.cornerWeights.size());
    std::size_t lost = 0;
    for (std::size_t c = 0; c < pxOff.cornerWeights.size(); ++c) {
        EXPECT_LE(pxOff.cornerWeights[c], allSides.cornerWeights[c]);
        // Counts corners that had weight with every side on and have none with +x off; at least
        // one must be found.
        lost += pxOff.cornerWeights[c] == 0.0f && allSides.cornerWeights[c] > 0.0f;
    }
    EXPECT_GT(lost, 0u);

    // Undo brings the side back, and Redo takes it away again.
    d.doc.OnEditUndo();
    ASSERT_TRUE(d.doc.projection.box.sideEnabled[0]);
    EXPECT_TRUE(SameCoverage(d.doc.ShownTextureCoverage(), allSides));
    d.doc.OnEditRedo();
    ASSERT_FALSE(d.doc.projection.box.sideEnabled[0]);
    EXPECT_TRUE(SameCoverage(d.doc.ShownTextureCoverage(), pxOff));
}

}  // namespace
}  // namespace ridgeforge

namespace ridgeforge {
namespace {

TEST_F(UndoneCube, AfterAResultTheShownCoverageFollowsASideSwitchedOffAndItsUndo) {
    // Remeshing alone, at 4 mm edges, with displacement and simplifying off, gives a result mesh
    // distinct from the part.
    d.doc.remeshEnabled = true;
    d.doc.remeshSettings.targetEdgeMillimetres = 4.0f;
    d.doc.displacementEnabled = false;
    d.doc.simplifyEnabled = false;
    d.doc.OnSettingsChanged();
    d.doc.Process();
    ASSERT_EQ(d.doc.processDecision, L"started: Process");
    // Waits until the background result is applied to the document.
    ASSERT_TRUE(test::PollUntilApplied(d.doc));
    const mesh::TriangleMesh* result = &d.doc.ShownMesh();
    // The shown mesh is now the result, not the working part.
    ASSERT_NE(result, &d.doc.workingPart);
    const mesh::TextureCoverage before = d.doc.ShownTextureCoverage();
    ASSERT_TRUE(before.MatchesMesh(*result));

    // Switching a side off makes the result out of date, so the working part is shown again.
    d.doc.Edit([](DocumentEdit& edit) { edit.projection.box.sideEnabled[0] = false; });
    const mesh::TriangleMesh& shown = d.doc.ShownMesh();
    const mesh::TextureCoverage pxOff = d.doc.ShownTextureCoverage();
    ASSERT_TRUE(pxOff.MatchesMesh(shown));
    // The result is out of date: the part is shown with the coverage the
    // side switched off gives.
    EXPECT_EQ(&shown, &d.doc.workingPart);
    EXPECT_TRUE(SameCoverage(pxOff, d.doc.ComputeTextureCoverage(shown)));

    // Undo makes the result current again, with its own coverage.
    d.doc.OnEditUndo();
    ASSERT_TRUE(d.doc.projection.box.sideEnabled[0]);
    // The same address as before: undo shows the earlier result object again, with its own
    // coverage.
    EXPECT_EQ(&d.doc.ShownMesh(), result);
    EXPECT_TRUE(SameCoverage(d.doc.ShownTextureCoverage(), before));
}

}  // namespace
}  // namespace ridgeforge
