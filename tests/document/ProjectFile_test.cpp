/*
 * Tests the project file reader and writer together: a full round trip of every setting, defaults
 * and recorded read numbers for missing, mistyped or out-of-range keys, the cap on masks, refusals
 * that leave the caller's record untouched, writes that fail without harming the old file, and
 * stored paths that follow a moved project. Most cases write text into a temporary folder, call
 * ReadProjectJson and inspect both the record's fields and its readNumbers list, which
 * FindReadNumber searches by the address of a field of that same record. Written files are read
 * back as raw bytes to check the text itself. The stored-path cases call ReadStoredPath and
 * WriteStoredPath directly on a JsonReader or JsonWriter, with no project file around them.
 */
#include "document/ProjectFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <limits>
#include <string>

#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

using mesh::Axis;
using mesh::SurfaceSelection;

// Reads the file as raw bytes under the small-file limit, so callers see the byte order mark and
// the exact text the writer produced; a failed read is reported as a test failure.
std::string ReadBytes(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes, platform::kSmallFileBytes));
    return std::string(bytes.begin(), bytes.end());
}

// A project file body around the given members (without the braces' own comma).
std::string ProjectText(const std::string& members) {
    // The smallest body the reader accepts: the application marker plus a part given by test
    // shape. Extra members follow a comma, so ProjectText("\"a\": 1") closes as {..., "a": 1}, and
    // an empty argument adds nothing.
    std::string text = R"({"application": "Ridgeforge project", "part": {"testShape": "cube"})";
    if (!members.empty()) text += ", " + members;
    return text + "}";
}

// Holds what one read returned: whether it succeeded, the error text it set, and the record it
// filled. The record starts at its defaults, so a case can compare it against a default-built
// ProjectFileData.
struct ReadOutcome {
    bool ok = false;
    std::string error;
    ProjectFileData data;
};

// Every call rewrites the same file name in the folder; earlier outcomes stay usable because each
// holds its own record rather than pointing at the file.
ReadOutcome ReadText(const test::TempDir& dir, const std::string& text) {
    const std::filesystem::path path = dir / "read.rgproj";
    test::WriteTextFile(path, text);
    ReadOutcome outcome;
    outcome.ok = ReadProjectJson(path, outcome.data, outcome.error);
    return outcome;
}

// Every field away from its default, with values each reader keeps as they are.
ProjectFileData EverySettingChanged(const test::TempDir& dir) {
    ProjectFileData d;
    // The part's name carries a non-ASCII letter, so the path goes through both the wide and the
    // narrow conversion. The file itself is never created, so the read must fall back on the
    // absolute path that was written.
    d.partPath = WideFromPath(dir / "parts" / PathFromWide(L"Teil \u00e4.stl"));
    d.testShape = "sphere";
    // A rotation with a fractional translation; the translation values are exact in binary
    // floating point, so they compare equal after going through text and back.
    d.orientation = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1.5f, -2.25f, 3.0f}};

    mesh::Projection& p = d.projection;
    p.type = mesh::ProjectionType::Cylinder;
    p.cage = {{1.0f, 2.0f, 3.0f}, {10.0f, 20.0f, 30.0f}, {4.0f, 5.0f, 6.5f}};
    p.box.sideEnabled = {true, false, true, true, false, false};
    // The six sides get different surface choices, in no repeating pattern, so a reader that
    // shifted or reordered the sides would not compare equal.
    p.box.sideSurface = {SurfaceSelection::Outside, SurfaceSelection::Inside,  SurfaceSelection::Both,
                         SurfaceSelection::Inside,  SurfaceSelection::Outside, SurfaceSelection::Both};
    p.box.blended = true;
    p.box.blendSharpness = 7.5f;
    p.plane = {true, Axis::X};
    p.cylinder = {Axis::Y, SurfaceSelection::Outside, 90.0f, false, true, true, false};
    p.sphere = {Axis::X, false};
    // Each layer gets values built from its own index i, so a reader that dropped, swapped or
    // repeated a layer fails the projection comparison.
    for (int i = 0; i < mesh::kSideCount; ++i) {
        p.layer[static_cast<std::size_t>(i)] = {
            {0.5f * static_cast<float>(i), -1.0f}, 15.0f, 1.5f + static_cast<float>(i), i};
    }
    // Away from the default, and inside the -1 to 5 span that the fuzz test expects of any record
    // the reader returns.
    p.activeLayer = 3;

    mesh::MaskVolume first;
    first.shape = mesh::MaskShape::Cylinder;
    first.center = {1, 2, 3};
    first.rotationDegrees = {0, 45, 0};
    first.size = {2, 3, 4};
    first.featherMillimetres = 0.75f;
    // The first mask sets every field, including a disabled state; the second leaves most fields
    // at their defaults, so both a full mask and a near-default mask must survive the trip.
    first.enabled = false;
    first.name = "Cylinder 1";
    mesh::MaskVolume second;
    second.shape = mesh::MaskShape::Sphere;
    second.center = {-4, 0, 9};
    second.name = "Sphere 2";
    d.masks = {first, second};

    d.remesh.method = mesh::kRemeshIsotropic;
    d.remesh.dualContouring = {0.5f, false, true, 2.5f, false};
    d.remesh.targetEdgeMillimetres = 0.35f;
    d.remesh.rounds = 7;
    d.remesh.featureAngleDegrees = 55.0f;
    d.remesh.relaxation = 0.25f;
    d.remesh.projectToOriginal = false;

    mesh::DisplacementSettings& s = d.displacement;
    s.method = mesh::DisplacementMethod::Mesh;
    s.limitToClearance = false;
    s.mitreCreases = false;
    s.preventFolds = false;
    s.maximumTiltDegrees = 60.0f;
    s.wallThresholdMillimetres = 0.8f;
    s.checkThinWalls = false;
    s.holdThinWalls = true;
    s.strengthMillimetres = 0.6f;
    s.midLevel = 0.25f;
    s.midLevelMode = mesh::MidLevelMode::Automatic;
    s.direction = mesh::DisplacementDirection::Inward;
    s.invert = true;
    s.outsideRule = mesh::OutsideRule::All;
    s.base = {true, 1, false, -3.5f, 0.4f};

    mesh::SimplifySettings& m = d.simplify;
    // Positional aggregate: the values follow the member order of SimplifySettings, so reordering
    // its members silently changes which setting each value lands in.
    m = {0.002f, 1e-5f, 2.0f, 0.004f, 12, 9, false, true, false, false, 0.05f};

    d.remeshOn = false;
    d.displacementOn = false;
    d.simplifyOn = false;
    d.occupancyCells = 512;
    d.maximumTriangles = 5'000'000'000ULL;  // beyond the int32 range on purpose
    d.displayTriangles = 123;
    // Positional aggregates as well; each is tied to its struct's member order.
    d.exportCleanup = {false, false, 7.5f, 0.25f};
    d.exportFixes = {false, true, false, true, 12, 0.5f};

    mesh::TextureSettings& t = d.textureSettings;
    t.widthMillimetres = 12.0f;
    t.heightMillimetres = 8.0f;
    t.lockAspect = false;
    t.tiles = false;
    t.wrap = mesh::WrapMode::Mirror;
    t.offsetMillimetres[0] = 1.25f;
    t.offsetMillimetres[1] = -0.5f;
    t.rotationDegrees = 33.0f;
    t.blackLevel = 0.1f;
    t.whiteLevel = 0.9f;
    t.autoLevels = true;
    t.gamma = 1.8f;
    t.outputBlackLevel = 0.2f;
    t.outputWhiteLevel = 0.7f;
    t.invert = true;
    t.blurMillimetres = 0.3f;
    // Free text, with a newline in the parameters, so the writer must escape it and the reader
    // must restore it unchanged.
    t.seamlessMethod = "Cross-fade";
    t.seamlessParameters = "width=0.2\n";

    d.textureImagePath = WideFromPath(dir / "images" / "stone.png");
    d.proceduralPattern = "Knurling";
    d.proceduralParameters = "pitch=1.5\n";
    d.proceduralPreset = "Fine";
    return d;
}

TEST(ProjectFile, EverySettingWrittenReadsBackEqual) {
    test::TempDir dir("project");
    std::filesystem::create_directories(dir / "parts");
    std::filesystem::create_directories(dir / "images");
    const ProjectFileData written = EverySettingChanged(dir);
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "every.rgproj", written, error));
    // The write goes through a temporary sibling file; after a successful write none may remain
    // beside the project.
    EXPECT_FALSE(std::filesystem::exists(dir / "every.rgproj.tmp"));

    ProjectFileData read;
    ASSERT_TRUE(ReadProjectJson(dir / "every.rgproj", read, error)) << error;
    // The group-by-group checks come first so a failure names the group that differs before the
    // whole-record comparison reports it.
    EXPECT_TRUE(read.orientation == written.orientation);
    EXPECT_TRUE(read.projection == written.projection);
    EXPECT_EQ(read.masks, written.masks);
    EXPECT_TRUE(read.remesh == written.remesh);
    EXPECT_TRUE(read.displacement == written.displacement);
    EXPECT_TRUE(read.simplify == written.simplify);
    EXPECT_TRUE(read.exportCleanup == written.exportCleanup);
    EXPECT_TRUE(read.exportFixes == written.exportFixes);
    EXPECT_TRUE(read.textureSettings == written.textureSettings);
    EXPECT_EQ(read.maximumTriangles, 5'000'000'000ULL);
    EXPECT_TRUE(read == written);

    // Subdivide is an old stage: read, never written.
    const std::string text = ReadBytes(dir / "every.rgproj");
    EXPECT_EQ(text.find("subdivide"), std::string::npos);
    // The file must begin with the UTF-8 byte order mark; rfind with a start of 0 only matches a
    // prefix.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    // The on and off switches for the stages are written under their own "stages" object.
    EXPECT_NE(text.find("\"stages\""), std::string::npos);
}

TEST(ProjectFile, DefaultsStayForMissingAndMistypedKeys) {
    test::TempDir dir("project");
    // A body holding only the application and a test shape reads as the default record with that
    // shape, so every other field comes from its default.
    ReadOutcome bare = ReadText(dir, ProjectText(""));
    ASSERT_TRUE(bare.ok) << bare.error;
    ProjectFileData expected;
    expected.testShape = "cube";
    EXPECT_TRUE(bare.data == expected);
    EXPECT_EQ(bare.data.exportFixes.maximumRounds, 40);
    EXPECT_EQ(bare.data.displayTriangles, 4'000'000u);

    // Every member here has the wrong JSON type for its field, and "subdivide" is an old stage
    // that the reader still accepts.
    ReadOutcome mistyped = ReadText(dir, ProjectText(R"("stages": {"remesh": 0, "simplify": false, "subdivide": true},
        "remesh": [1], "projection": "box", "texture": {"procedural": 5, "settings": {"gamma": "2"}},
        "occupancyCells": "512", "maximumTriangles": null, "displayTriangles": [2],
        "maskCount": true, "mask0": {"name": "stray"})"));
    ASSERT_TRUE(mistyped.ok) << mistyped.error;
    // remeshOn stays at its default of true because 0 is a number, not a boolean, while the old
    // subdivide switch is still taken from the file.
    EXPECT_TRUE(mistyped.data.remeshOn);
    EXPECT_FALSE(mistyped.data.simplifyOn);
    EXPECT_TRUE(mistyped.data.subdivideOn);
    // A quoted "512" is no number, so the default of 256 stays; null likewise leaves the default
    // limit of 18 million triangles.
    EXPECT_EQ(mistyped.data.occupancyCells, 256);
    EXPECT_EQ(mistyped.data.maximumTriangles, 18'000'000u);
    EXPECT_EQ(mistyped.data.displayTriangles, 4'000'000u);
    // A count of another kind reads the masks the file holds.
    ASSERT_EQ(mistyped.data.masks.size(), 1u);
    EXPECT_EQ(mistyped.data.masks[0].name, "stray");
    EXPECT_TRUE(mistyped.data.projection == mesh::Projection{});
    EXPECT_EQ(mistyped.data.textureSettings.gamma, 1.0f);
    EXPECT_EQ(mistyped.data.proceduralPattern, "");
    // Each number or vector of another kind is kept, as the file wrote it,
    // for the open to name.
    const std::pair<const void*, const char*> kept[] = {{&mistyped.data.textureSettings.gamma, R"("2")"},
                                                        {&mistyped.data.occupancyCells, R"("512")"},
                                                        {&mistyped.data.maximumTriangles, "null"},
                                                        {&mistyped.data.displayTriangles, "[2]"},
                                                        {&mistyped.data.maskCountOverLimit, "true"}};
    for (const auto& [field, written] : kept) {
        // Entries are found by the address of the field they belong to, so the lookup must use
        // this record's own members.
        const ReadNumber* number = FindReadNumber(mistyped.data, field);
        ASSERT_NE(number, nullptr) << written;
        EXPECT_TRUE(number->mistyped);
        EXPECT_EQ(number->written, written);
    }
    // So is a switch or a text of another kind, with the default it keeps.
    const struct {
        const void* field;
        const char* written;
        const char* kept;
        const char* allowed;
    } switches[] = {{&mistyped.data.remeshOn, "0", "true", "true or false"},
                    {&mistyped.data.proceduralPattern, "5", R"("")", "text"}};
    for (const auto& s : switches) {
        const ReadNumber* number = FindReadNumber(mistyped.data, s.field);
        ASSERT_NE(number, nullptr) << s.written;
        EXPECT_TRUE(number->mistyped);
        EXPECT_EQ(number->written, s.written);
        EXPECT_EQ(number->kept, s.kept);
        EXPECT_EQ(number->allowed, s.allowed);
    }
    // And a whole group of settings of another kind, by the name its line gives it.
    std::vector<std::pair<std::string, std::string>> wholes;
    // Only entries for a whole group of settings carry a non-empty group name; the others describe
    // a single field.
    for (const ReadNumber& number : mistyped.data.readNumbers.numbers) {
        if (!number.whole.empty()) wholes.emplace_back(number.whole, number.written);
    }
    EXPECT_EQ(wholes, (std::vector<std::pair<std::string, std::string>>{{"mapping", R"("box")"},
                                                                       {"remesh settings", "[1]"}}));
    // No stray entries: five fields, two switches and two groups make nine in all.
    EXPECT_EQ(mistyped.data.readNumbers.numbers.size(), std::size(kept) + std::size(switches) + wholes.size());

    // The other side of each limit is taken.
    ReadOutcome limits = ReadText(dir, ProjectText(R"("occupancyCells": 2147483647, "maximumTriangles": 0,
        "displayTriangles": 18446744073709551615)"));
    ASSERT_TRUE(limits.ok);
    EXPECT_EQ(limits.data.occupancyCells, 2147483647);
    EXPECT_EQ(limits.data.maximumTriangles, 0u);
    EXPECT_EQ(limits.data.displayTriangles, 18446744073709551615ULL);
    EXPECT_TRUE(limits.data.readNumbers.numbers.empty());
    // A number past its field's type is no missing key: it is kept at the
    // type's end, with the number as the file gives it for the ranges held
    // on the open to name (an exact decimal is the integer it is).
    ReadOutcome beyond = ReadText(dir, ProjectText(R"("occupancyCells": 4294967296, "maximumTriangles": -1,
        "displayTriangles": 2.0, "maskCount": -3, "mask0": {"name": "stray"})"));
    ASSERT_TRUE(beyond.ok);
    EXPECT_EQ(beyond.data.occupancyCells, 2147483647);
    EXPECT_EQ(beyond.data.maximumTriangles, 0u);
    EXPECT_EQ(beyond.data.displayTriangles, 2u);
    ASSERT_EQ(beyond.data.masks.size(), 1u);
    const ReadNumber* cells = FindReadNumber(beyond.data, &beyond.data.occupancyCells);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->read, 4294967296.0);
    EXPECT_TRUE(cells->outside);
    const ReadNumber* most = FindReadNumber(beyond.data, &beyond.data.maximumTriangles);
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(most->read, -1.0);
    EXPECT_EQ(FindReadNumber(beyond.data, &beyond.data.displayTriangles), nullptr);
    const ReadNumber* count = FindReadNumber(beyond.data, &beyond.data.maskCountOverLimit);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->read, -3.0);
    // Three entries: the cell count, the triangle limit and the mask count.
    EXPECT_EQ(beyond.data.readNumbers.numbers.size(), 3u);
    // A copy of the record finds them at its own fields.
    const ProjectFileData copy = beyond.data;
    ASSERT_NE(FindReadNumber(copy, &copy.occupancyCells), nullptr);
    EXPECT_EQ(FindReadNumber(copy, &beyond.data.occupancyCells), nullptr);
}

// The numbers of a mask are found at that mask, element by element: one
// element past a float's reach is named alone, the others are kept.
TEST(ProjectFile, ANumberOfAMaskIsFoundAtItsOwnElement) {
    test::TempDir dir("project");
    // The second mask has a y of 1e39, beyond the float range, and a feather of -1e300; each is
    // held at the nearest float limit, while x and z are read normally.
    ReadOutcome read = ReadText(dir, ProjectText(R"("maskCount": 2, "mask0": {"center": [1, 2, 3]},
        "mask1": {"center": [10, 1e39, 10], "featherMillimetres": -1e300})"));
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.data.masks.size(), 2u);
    const mesh::MaskVolume& second = read.data.masks[1];
    EXPECT_EQ(second.center.x, 10.0f);
    EXPECT_EQ(second.center.y, std::numeric_limits<float>::max());
    EXPECT_EQ(second.center.z, 10.0f);
    EXPECT_EQ(second.featherMillimetres, -std::numeric_limits<float>::max());
    // Only the two out-of-range values are recorded, and neither belongs to the first mask.
    ASSERT_EQ(read.data.readNumbers.numbers.size(), 2u);
    const ReadNumber* y = FindReadNumber(read.data, &second.center.y);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->mask, 1);
    EXPECT_EQ(y->read, 1e39);
    EXPECT_EQ(FindReadNumber(read.data, &second.center.x), nullptr);
    EXPECT_EQ(FindReadNumber(read.data, &read.data.masks[0].center.y), nullptr);
    ASSERT_NE(FindReadNumber(read.data, &second.featherMillimetres), nullptr);
    // Moved, the record keeps finding them.
    ProjectFileData moved = std::move(read.data);
    ASSERT_NE(FindReadNumber(moved, &moved.masks[1].center.y), nullptr);
}

TEST(ProjectFile, MaskCountIsCappedAndMasksAreTheOnesTheFileHolds) {
    test::TempDir dir("project");
    std::string members = R"("maskCount": 300)";
    // Three hundred masks named m0 to m299, more than the 256 that are kept.
    for (int i = 0; i < 300; ++i)
        members += ", \"mask" + std::to_string(i) + "\": {\"name\": \"m" + std::to_string(i) + "\"}";
    ReadOutcome many = ReadText(dir, ProjectText(members));
    ASSERT_TRUE(many.ok);
    // The first 256 are kept in file order and the rest dropped, so masks[255] is m255.
    ASSERT_EQ(many.data.masks.size(), 256u);
    EXPECT_EQ(many.data.masks[0].name, "m0");
    EXPECT_EQ(many.data.masks[255].name, "m255");

    // A count past the masks the file holds makes none up: the count is kept
    // for the open to name.
    ReadOutcome two =
        ReadText(dir, ProjectText(R"("maskCount": 2, "mask0": {"shape": "sphere", "featherMillimetres": 2})"));
    ASSERT_TRUE(two.ok);
    ASSERT_EQ(two.data.masks.size(), 1u);
    EXPECT_EQ(two.data.masks[0].shape, mesh::MaskShape::Sphere);
    EXPECT_EQ(two.data.masks[0].featherMillimetres, 2.0f);
    EXPECT_EQ(two.data.maskCountOverLimit, 2u);
    ASSERT_NE(FindReadNumber(two.data, &two.data.maskCountOverLimit), nullptr);

    // A member that is not an object is no mask; a count written as an exact
    // decimal is the integer it is; one of another kind reads the masks held.
    ReadOutcome odd = ReadText(dir, ProjectText(R"("maskCount": 1, "mask0": [1, 2])"));
    EXPECT_TRUE(odd.data.masks.empty());
    // A count of 1.0 is an exact integer, so it counts as 1: no over-limit count is stored.
    const ReadOutcome decimal = ReadText(dir, ProjectText(R"("maskCount": 1.0, "mask0": {"name": "one"})"));
    ASSERT_EQ(decimal.data.masks.size(), 1u);
    EXPECT_EQ(decimal.data.masks[0].name, "one");
    EXPECT_EQ(decimal.data.maskCountOverLimit, 0u);
    // A count given as text is of another kind, so the reader takes the masks that are present.
    EXPECT_EQ(ReadText(dir, ProjectText(R"("maskCount": "1", "mask0": {})")).data.masks.size(), 1u);
    // Without a count the masks held are read, and the missing count is
    // marked only where there are masks to count.
    const ReadOutcome uncounted =
        ReadText(dir, ProjectText(R"("mask0": {"name": "one"}, "mask1": {"name": "two"}, "mask3": {})"));
    ASSERT_EQ(uncounted.data.masks.size(), 3u);
    EXPECT_EQ(uncounted.data.masks[1].name, "two");
    EXPECT_TRUE(uncounted.data.maskCountMissing);
    // "mask" has no index, so it is no mask, and no missing count is flagged.
    EXPECT_FALSE(ReadText(dir, ProjectText(R"("mask": {})")).data.maskCountMissing);
}

TEST(ProjectFile, RefusedFilesLeaveTheRecordAsItWas) {
    test::TempDir dir("project");
    // The record starts with non-default values so any partial fill before a refusal would show.
    const auto refused = [&](const std::string& text) {
        const std::filesystem::path path = dir / "bad.rgproj";
        test::WriteTextFile(path, text);
        ProjectFileData data;
        data.testShape = "kept";
        data.occupancyCells = 99;
        std::string error;
        EXPECT_FALSE(ReadProjectJson(path, data, error)) << text;
        EXPECT_EQ(data.testShape, "kept");
        EXPECT_EQ(data.occupancyCells, 99);
        return error;
    };
    // A top-level array is valid JSON but not an object, so it gets the message for a file that is
    // not a project.
    EXPECT_EQ(refused("[]"), "the file is not a project (it could not be read as one)");
    // Truncated JSON and an empty file both give the not-readable message.
    EXPECT_EQ(refused(R"({"application": "Ridgeforge project")"), kProjectNotReadable);
    EXPECT_EQ(refused(""), kProjectNotReadable);
    // A trailing space inside the application value is enough to refuse it.
    EXPECT_EQ(refused(R"({"application": "Ridgeforge project "})"), "the file is not a Ruvolta project");
    // The application check is case-sensitive, the value must be a string, and a missing marker is
    // refused the same way.
    EXPECT_EQ(refused(R"({"application": "ridgeforge project"})"), kProjectOfOtherProgram);
    EXPECT_EQ(refused(R"({"application": ["Ridgeforge project"]})"), kProjectOfOtherProgram);
    EXPECT_EQ(refused(R"({"part": {"testShape": "cube"}})"), kProjectOfOtherProgram);
    // A project with the right marker but no part at all is refused for naming no part.
    EXPECT_EQ(refused(R"({"application": "Ridgeforge project", "occupancyCells": 99})"), "the project names no part");
    // A path of the wrong type together with an empty test shape still counts as naming no part.
    EXPECT_EQ(refused(R"({"application": "Ridgeforge project", "part": {"path": 4, "testShape": ""}})"),
              kProjectNamesNoPart);
}

// A file that cannot be read is said to be missing or too large, not taken
// for a file of another kind; one just under the limit is read and found to
// be no project.
TEST(ProjectFile, UnreadFilesAreRefusedForWhatKeptThemFromBeingRead) {
    test::TempDir dir("project");
    ProjectFileData untouched;
    untouched.testShape = "kept";
    std::string error;
    // A missing file is refused with the system's own error text after a fixed prefix.
    EXPECT_FALSE(ReadProjectJson(dir / "missing.rgproj", untouched, error));
    EXPECT_EQ(error, "the file could not be read: No such file or directory");
    EXPECT_FALSE(ReadProjectJson(dir / "\xd0\xbd\xd0\xb5\xd1\x82 such.rgproj", untouched, error));
    EXPECT_EQ(error, "the file could not be read: No such file or directory");
    // A folder with a project's name cannot be read as a file; only the prefix is checked, since
    // the system's text may vary.
    std::filesystem::create_directories(dir / "folder.rgproj");
    EXPECT_FALSE(ReadProjectJson(dir / "folder.rgproj", untouched, error));
    EXPECT_EQ(error.rfind("the file could not be read: ", 0), 0u) << error;

    // The size limit: 64 shifted left by 20 is 67,108,864 bytes, that is 64 MiB.
    const std::uint64_t limit = std::uint64_t{64} << 20;
    // One byte over the limit is refused by its size alone, before anything is parsed.
    test::MakeSparseFile(dir / "huge.rgproj", limit + 1);
    EXPECT_FALSE(ReadProjectJson(dir / "huge.rgproj", untouched, error));
    EXPECT_EQ(error, "the file is too large to be a project (more than 64 MB)");
    // A file exactly at the limit is read, and since it holds no JSON it is refused as not
    // readable.
    test::MakeSparseFile(dir / "limit.rgproj", limit);
    EXPECT_FALSE(ReadProjectJson(dir / "limit.rgproj", untouched, error));
    EXPECT_EQ(error, kProjectNotReadable);
    EXPECT_EQ(untouched.testShape, "kept");
}

TEST(ProjectFile, FailedWriteLeavesTheOldFileByteIdentical) {
    test::TempDir dir("project");
    const std::filesystem::path path = dir / "keep.rgproj";
    ProjectFileData first;
    first.testShape = "cube";
    std::string error;
    ASSERT_TRUE(WriteProjectJson(path, first, error));
    const std::string before = ReadBytes(path);

    // The disk fills part way: the old file stays whole, nothing is left
    // beside it and the message says why.
    platform::FailSafeWritesAfter(100, ENOSPC);
    ProjectFileData second = first;
    second.occupancyCells = 64;
    error.clear();
    EXPECT_FALSE(WriteProjectJson(path, second, error));
    // The hooks are cleared straight after the call, so the later writes in this test run
    // normally.
    platform::ClearSafeWriteHooks();
    EXPECT_EQ(error, "the file could not be written: No space left on device");
    EXPECT_EQ(ReadBytes(path), before);
    // Only the original file is left in the folder, so the failed temporary file was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    // A write into a folder that does not exist is refused with the system's error text.
    EXPECT_FALSE(WriteProjectJson(dir / "no such folder" / "p.rgproj", second, error));
    EXPECT_EQ(error, "the file could not be written: No such file or directory");

    ASSERT_TRUE(WriteProjectJson(path, second, error));
    ProjectFileData read;
    ASSERT_TRUE(ReadProjectJson(path, read, error));
    EXPECT_EQ(read.occupancyCells, 64);
}

TEST(ProjectFile, StoredPathsFollowAProjectMovedWithItsPart) {
    test::TempDir dir("project");
    std::filesystem::create_directories(dir / "old" / "parts");
    std::filesystem::create_directories(dir / "new" / "parts");
    test::WriteTextFile(dir / "old" / "parts" / "p.stl", "old");
    test::WriteTextFile(dir / "new" / "parts" / "p.stl", "new");
    test::WriteTextFile(dir / "old" / "shared.png", "image");

    ProjectFileData data;
    data.partPath = WideFromPath(dir / "old" / "parts" / "p.stl");
    data.textureImagePath = WideFromPath(dir / "old" / "shared.png");
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "old" / "p.rgproj", data, error));
    const std::string text = ReadBytes(dir / "old" / "p.rgproj");
    // Each stored path also keeps a form relative to the project's folder, written with forward
    // slashes.
    EXPECT_NE(text.find("\"relative\": \"parts/p.stl\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"relative\": \"shared.png\""), std::string::npos);

    // Unmoved: the absolute path (the relative one names the same file).
    ProjectFileData unmoved;
    // Read where it was written, the absolute path is given, since the relative one resolves to
    // the same file.
    ASSERT_TRUE(ReadProjectJson(dir / "old" / "p.rgproj", unmoved, error));
    EXPECT_EQ(PathFromWide(unmoved.partPath), dir / "old" / "parts" / "p.stl");

    // Moved with its part: the part beside it; the image, not moved, by its absolute path.
    std::filesystem::copy_file(dir / "old" / "p.rgproj", dir / "new" / "p.rgproj");
    ProjectFileData moved;
    ASSERT_TRUE(ReadProjectJson(dir / "new" / "p.rgproj", moved, error));
    EXPECT_EQ(PathFromWide(moved.partPath), dir / "new" / "parts" / "p.stl");
    EXPECT_EQ(PathFromWide(moved.textureImagePath), dir / "old" / "shared.png");

    // A part above the project's folder is stored with "..".
    ProjectFileData above;
    above.partPath = WideFromPath(dir / "old" / "parts" / "p.stl");
    // With the project two folders down, the relative path climbs out with two ".." steps.
    ASSERT_TRUE(WriteProjectJson(dir / "new" / "parts" / "deeper.rgproj", above, error));
    EXPECT_NE(ReadBytes(dir / "new" / "parts" / "deeper.rgproj").find("\"relative\": \"../../old/parts/p.stl\""),
              std::string::npos);
}

// A backslash is a letter of a name on this system: the relative link keeps
// it, so the project still finds its part after its folder is moved.
TEST(ProjectFile, BackslashesInNamesSurviveAMove) {
    test::TempDir dir("project");
    std::filesystem::create_directories(dir / "old" / "x\\y");
    std::filesystem::create_directories(dir / "new" / "x\\y");
    test::WriteTextFile(dir / "old" / "x\\y" / "a\\b part.stl", "old");
    test::WriteTextFile(dir / "new" / "x\\y" / "a\\b part.stl", "new");
    ProjectFileData data;
    data.partPath = WideFromPath(dir / "old" / "x\\y" / "a\\b part.stl");
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "old" / "a\\b.rgproj", data, error)) << error;
    // The first three bytes are the byte order mark, skipped before parsing.
    const nlohmann::json written = nlohmann::json::parse(ReadBytes(dir / "old" / "a\\b.rgproj").substr(3));
    // The backslashes stay inside the names and only the joins between names become forward
    // slashes.
    EXPECT_EQ(written["part"]["relative"], "x\\y/a\\b part.stl");

    std::filesystem::rename(dir / "old" / "a\\b.rgproj", dir / "new" / "a\\b.rgproj");
    // With the old folder gone the absolute path finds nothing, so only the relative link can find
    // the moved part.
    std::filesystem::remove_all(dir / "old");
    ProjectFileData moved;
    ASSERT_TRUE(ReadProjectJson(dir / "new" / "a\\b.rgproj", moved, error)) << error;
    EXPECT_EQ(PathFromWide(moved.partPath), dir / "new" / "x\\y" / "a\\b part.stl");
}

// Separators are turned only for a pair written on Windows; an older file
// whose relative link lost its backslashes is read through the letters its
// absolute path kept.
TEST(ProjectFile, StoredPathsOfWindowsAndOfOlderFiles) {
    test::TempDir dir("project");
    std::filesystem::create_directories(dir / "sub");
    test::WriteTextFile(dir / "sub" / "p.stl", "p");
    test::WriteTextFile(dir / "a\\b part.stl", "ab");
    // Builds a part entry with both forms of the path and resolves it against the test folder.
    const auto read = [&](const std::string& absolute, const std::string& relative) {
        const nlohmann::json value = {{"part", {{"path", absolute}, {"relative", relative}}}};
        return ReadStoredPath(JsonReader(std::make_shared<nlohmann::json>(value)), "part", dir.Path());
    };
    // A drive-letter, lower-case drive or UNC absolute path marks a pair written on Windows, so
    // the relative link's backslashes are turned into separators and "sub/p.stl" is found.
    EXPECT_EQ(read("C:\\work\\sub\\p.stl", "sub\\p.stl"), WideFromPath(dir / "sub" / "p.stl"));
    EXPECT_EQ(read("d:/work/sub/p.stl", "sub\\p.stl"), WideFromPath(dir / "sub" / "p.stl"));
    EXPECT_EQ(read("\\\\server\\share\\sub\\p.stl", "sub\\p.stl"), WideFromPath(dir / "sub" / "p.stl"));
    EXPECT_EQ(read("C:\\work\\sub\\p.stl", "sub/p.stl"), WideFromPath(dir / "sub" / "p.stl"));
    // Written here, a backslash is a letter: "sub\p.stl" names no file.
    EXPECT_EQ(read("/gone/sub\\p.stl", "sub\\p.stl"), L"/gone/sub\\p.stl");
    // "1:" is no drive letter, so the pair is not taken as written on Windows and the absolute
    // path is returned unchanged.
    EXPECT_EQ(read("1:\\work\\sub\\p.stl", "sub\\p.stl"), L"1:\\work\\sub\\p.stl");

    // An older link without its backslash is matched against the tail of the absolute path, whose
    // backslash is kept, and finds "a\b part.stl" beside the project.
    EXPECT_EQ(read("/gone/a\\b part.stl", "a/b part.stl"), WideFromPath(dir / "a\\b part.stl"));
    // The tail must start a name and turn into the relative path exactly.
    EXPECT_EQ(read("/gone/xa\\b part.stl", "a/b part.stl"), L"/gone/xa\\b part.stl");
    EXPECT_EQ(read("/gone/a\\c part.stl", "a/b part.stl"), L"/gone/a\\c part.stl");
}

TEST(ProjectFile, StoredPathReaderIgnoresUnusableMembers) {
    test::TempDir dir("project");
    test::WriteTextFile(dir / "here.stl", "x");
    const auto read = [&](const nlohmann::json& value) {
        return ReadStoredPath(JsonReader(std::make_shared<nlohmann::json>(value)), "part", dir.Path());
    };
    using nlohmann::json;
    // A relative path that resolves to an existing file wins over the absolute path.
    EXPECT_EQ(read(json::parse(R"({"part": {"path": "/abs/a.stl", "relative": "here.stl"}})")),
              WideFromPath(dir / "here.stl"));
    // A relative path to no existing file leaves the absolute one.
    EXPECT_EQ(read(json::parse(R"({"part": {"path": "/abs/a.stl", "relative": "gone.stl"}})")), L"/abs/a.stl");
    // An absolute "relative" path is no relative path.
    EXPECT_EQ(read(json::parse(R"({"part": {"path": "/abs/a.stl", "relative": "/etc/hostname"}})")), L"/abs/a.stl");
    // Members of the wrong type, a path holding a NUL, or a part given as a plain string all read
    // as no path.
    EXPECT_EQ(read(json::parse(R"({"part": {"path": 5, "relative": ["here.stl"]}})")), L"");
    EXPECT_EQ(read(json::parse(R"({"part": {"path": "/abs/a\u0000.stl"}})")), L"");
    EXPECT_EQ(read(json::parse(R"({"part": "here.stl"})")), L"");
    // A relative path alone is enough when it resolves to a file.
    EXPECT_EQ(read(json::parse(R"({"part": {"relative": "here.stl"}})")), WideFromPath(dir / "here.stl"));

    JsonWriter writer = JsonWriter::NewDocument();
    // An empty path writes nothing, not even the enclosing objects.
    WriteStoredPath(writer, "texture.image", L"", dir.Path());
    EXPECT_TRUE(writer.Node()->empty());
    // The dotted name nests the entry under "texture" and then "image", and ".." steps are
    // resolved before both forms are stored.
    WriteStoredPath(writer, "texture.image", WideFromPath(dir / "a" / ".." / "here.stl"), dir.Path());
    EXPECT_EQ((*writer.Node())["texture"]["image"]["relative"], "here.stl");
    EXPECT_EQ((*writer.Node())["texture"]["image"]["path"], (dir / "here.stl").string());
}

TEST(ProjectFile, ProjectFileNamesByExtension) {
    EXPECT_TRUE(IsProjectFileName("a.rgproj"));
    // The extension is matched without regard to case, and only the last one counts.
    EXPECT_TRUE(IsProjectFileName("/x/y/Part.RgProj"));
    EXPECT_TRUE(IsProjectFileName("dotted.name.rgproj"));
    EXPECT_FALSE(IsProjectFileName("a.rgproj.bak"));
    EXPECT_FALSE(IsProjectFileName("a.rgprojx"));
    EXPECT_FALSE(IsProjectFileName("a.stl"));
    // A bare "rgproj" without a dot and a path ending in a separator are not project names.
    EXPECT_FALSE(IsProjectFileName("rgproj"));
    EXPECT_FALSE(IsProjectFileName("/x/folder.rgproj/"));
}

}  // namespace
}  // namespace ridgeforge
