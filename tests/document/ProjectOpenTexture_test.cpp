// A project's image on the roads where it cannot be had: opened in a
// document that already holds a texture, the texture of what was open
// before must not stay under the project's placement, where a save would
// name it as the project's; saved onto a full disk, the image written in
// its file's place must take nothing else with it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <string>
#include <vector>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "document/RidgeforgeDoc.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "testing/Shapes.h"
#include "tests/document/FakeHost.h"
#include "tests/support/NamesAbroad.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
using test::HostedDocument;

CString W(const fs::path& path) { return WideFromPath(path); }

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteGreyImage(const fs::path& path, int width, int height, int shift) {
    ASSERT_TRUE(test::WriteGreyPattern(path, width, height, shift));
}

fs::path NamedImage(const fs::path& project) {
    ProjectFileData record;
    std::string error;
    EXPECT_TRUE(ReadProjectJson(project, record, error)) << error;
    return PathFromWide(record.textureImagePath);
}

std::string NamedPattern(const fs::path& project) {
    ProjectFileData record;
    std::string error;
    EXPECT_TRUE(ReadProjectJson(project, record, error)) << error;
    return record.proceduralPattern;
}

bool InfoStartsWith(const test::FakeHost& host, const CString& start, InfoKind kind) {
    for (const test::InfoMessage& message : host.info) {
        if (message.text.rfind(start, 0) == 0 && message.kind == kind) return true;
    }
    return false;
}

// The project "p.rgproj" names its own 5 x 3 image "q.png" with the texture
// inverted; each case then takes that image away or spoils it, and the
// project is opened in a document holding another picture (7 x 4, not
// inverted) or a procedural pattern. The project opens without a texture,
// with its own settings and the reason; saved again, it names neither the
// picture nor the pattern that was open before but its own image, with a
// line, and the files it named before are as they were. With the image back,
// the project saved again opens with it, as the first did, and no line.
TEST(ProjectOpenTexture, AnImageThatCannotBeHadLeavesNoTextureOfTheDocumentBefore) {
    struct Spoil {
        const char* name;
        std::function<void(const fs::path& image)> spoil;
        const wchar_t* info;  // how the Information pane begins
        InfoKind kind;
    };
    const std::vector<Spoil> spoils = {
        {"deleted", [](const fs::path& image) { fs::remove(image); }, L"The project's texture was not found:\n",
         InfoKind::Caution},
        {"cut short",
         [](const fs::path& image) {
             const std::string bytes = ReadBytes(image);
             std::ofstream out(image, std::ios::binary | std::ios::trunc);
             out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
         },
         L"This image could not be loaded.\n", InfoKind::Problem},
        {"a folder in its place",
         [](const fs::path& image) {
             fs::remove(image);
             fs::create_directory(image);
         },
         L"This image could not be loaded.\n", InfoKind::Problem},
    };
    for (const bool pattern : {false, true}) {
        for (const Spoil& s : spoils) {
            SCOPED_TRACE(std::string(s.name) + (pattern ? ", a pattern open before" : ", a picture open before"));
            test::TempDir dir("project-open-texture");
            test::WriteBinaryStl(dir / "part.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
            test::WriteBinaryStl(dir / "other.stl", test::MakeBox({0, 0, 0}, {40, 10, 10}));
            WriteGreyImage(dir / "q.png", 5, 3, 1);
            WriteGreyImage(dir / "before.png", 7, 4, 2);
            {
                HostedDocument p;
                p.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
                ASSERT_TRUE(p.doc.ImportPart(W(dir / "part.stl")));
                ASSERT_TRUE(p.doc.LoadHeightMap(W(dir / "q.png")));
                mesh::TextureSettings settings = p.doc.texture.settings;
                settings.invert = true;
                p.doc.ApplyTextureSettings(settings);
                ASSERT_TRUE(p.doc.SaveProject(W(dir / "p.rgproj")));
            }
            s.spoil(dir / "q.png");
            const std::string project = ReadBytes(dir / "p.rgproj");
            const std::string before = ReadBytes(dir / "before.png");

            HostedDocument d;
            d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
            ASSERT_TRUE(d.doc.ImportPart(W(dir / "other.stl")));
            const std::string patternName = mesh::procedural::TextureNames().front();
            if (pattern) {
                d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(patternName), L"");
            } else {
                ASSERT_TRUE(d.doc.LoadHeightMap(W(dir / "before.png")));
            }
            ASSERT_TRUE(d.doc.HasTexture());
            ASSERT_FALSE(d.doc.texture.settings.invert);

            EXPECT_TRUE(d.doc.OpenProject(W(dir / "p.rgproj")));
            EXPECT_TRUE(InfoStartsWith(d.host, s.info, s.kind));
            EXPECT_FALSE(d.doc.HasTexture());
            EXPECT_EQ(d.doc.proceduralTexture, nullptr);
            EXPECT_TRUE(d.doc.textureImagePath.empty()) << CStringToUtf8(d.doc.textureImagePath);
            EXPECT_TRUE(d.doc.texture.settings.invert);
            EXPECT_EQ(ReadBytes(dir / "p.rgproj"), project);

            ASSERT_TRUE(d.doc.SaveProject(W(dir / "again.rgproj")));
            EXPECT_EQ(NamedImage(dir / "again.rgproj"), (dir / "q.png").lexically_normal());
            EXPECT_EQ(NamedPattern(dir / "again.rgproj"), "");
            EXPECT_TRUE(d.host.Logged(L"The project's texture " + NameInText(W((dir / "q.png").lexically_normal())) +
                                      L" could not be loaded when the project was opened, so the project still "
                                      L"names it, with its settings, for when the image is there again."));
            EXPECT_EQ(ReadBytes(dir / "before.png"), before);
            EXPECT_EQ(ReadBytes(dir / "p.rgproj"), project);

            fs::remove_all(dir / "q.png");
            WriteGreyImage(dir / "q.png", 5, 3, 1);
            HostedDocument e;
            e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
            EXPECT_TRUE(e.doc.OpenProject(W(dir / "again.rgproj")));
            EXPECT_EQ(e.doc.texture.sourceWidth, 5);
            EXPECT_EQ(e.doc.texture.sourceHeight, 3);
            EXPECT_TRUE(e.doc.texture.settings.invert);
            EXPECT_EQ(e.doc.textureImagePath, W((dir / "q.png").lexically_normal()));
            EXPECT_FALSE(e.host.Logged(L"is outside what the program allows"));
            EXPECT_FALSE(e.host.Logged(L"is of the wrong type"));
            ProjectFileData first;
            ProjectFileData again;
            std::string error;
            ASSERT_TRUE(ReadProjectJson(dir / "p.rgproj", first, error));
            ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", again, error));
            EXPECT_TRUE(first == again);
        }
    }
}

// A project whose image is gone, opened and saved into another folder, in
// every script: the new project names the image where it was; once another picture is loaded, a save names that one, and after
// an undo back to no texture the project's image again. With the image
// back, the project opens with it; a new document names it no more.
TEST(ProjectOpenTexture, AProjectOpenedWithoutItsImageNamesItUntilAnotherIsChosenInAnyScript) {
    for (const std::string& stem : test::NamesAbroad()) {
        SCOPED_TRACE(stem);
        test::TempDir dir("project-image-kept");
        const fs::path folder = dir / stem;
        const fs::path image = folder / (stem + ".png");
        fs::create_directories(folder / "later");
        test::WriteBinaryStl(folder / "part.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
        WriteGreyImage(image, 6, 2, 1);
        WriteGreyImage(dir / "other.png", 3, 3, 2);
        {
            HostedDocument p;
            p.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
            ASSERT_TRUE(p.doc.ImportPart(W(folder / "part.stl")));
            ASSERT_TRUE(p.doc.LoadHeightMap(W(image)));
            mesh::TextureSettings settings = p.doc.texture.settings;
            settings.widthMillimetres = 12.5f;
            settings.gamma = 1.5f;
            p.doc.ApplyTextureSettings(settings);
            ASSERT_TRUE(p.doc.SaveProject(W(folder / (stem + ".rgproj"))));
        }
        const std::string pixels = ReadBytes(image);
        fs::remove(image);

        HostedDocument d;
        d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
        ASSERT_TRUE(d.doc.OpenProject(W(folder / (stem + ".rgproj"))));
        ASSERT_FALSE(d.doc.HasTexture());
        const fs::path later = folder / "later" / "p.rgproj";
        ASSERT_TRUE(d.doc.SaveProject(W(later)));
        EXPECT_EQ(NamedImage(later), image.lexically_normal());

        ASSERT_TRUE(d.doc.LoadHeightMap(W(dir / "other.png")));
        ASSERT_TRUE(d.doc.SaveProject(W(later)));
        EXPECT_EQ(NamedImage(later), (dir / "other.png").lexically_normal());
        d.doc.OnEditUndo();
        ASSERT_FALSE(d.doc.HasTexture());
        ASSERT_TRUE(d.doc.SaveProject(W(later)));
        EXPECT_EQ(NamedImage(later), image.lexically_normal());

        {
            std::ofstream out(image, std::ios::binary);
            out << pixels;
        }
        HostedDocument e;
        e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
        EXPECT_TRUE(e.doc.OpenProject(W(later)));
        EXPECT_EQ(e.doc.texture.sourceWidth, 6);
        EXPECT_EQ(e.doc.texture.settings.widthMillimetres, 12.5f);
        EXPECT_EQ(e.doc.texture.settings.gamma, 1.5f);
        EXPECT_EQ(e.doc.texture.name, Utf8FromPath(image.filename()));

        // A new document is no longer the project's.
        fs::remove(image);
        ASSERT_TRUE(d.doc.OnNewDocument());
        ASSERT_TRUE(d.doc.ImportPart(W(folder / "part.stl")));
        ASSERT_TRUE(d.doc.SaveProject(W(folder / "fresh.rgproj")));
        EXPECT_EQ(NamedImage(folder / "fresh.rgproj"), fs::path());
    }
}

// Every file under the folder and what it holds.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) contents[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    }
    return contents;
}

// A project on a small disk whose part and image are gone elsewhere: the
// part fits beside it, the image's 16-bit PNG does not. The save is refused
// with the disk's reason, the part it wrote goes again, the project on disk
// and the document still name the files they named, and nothing is left on
// the disk. With room made, the save writes both and says so.
TEST(ProjectOpenTexture, AFullDiskRefusesTheSaveOfAPartAndAnImageAndLeavesNothingBehind) {
    test::TempDir dir("project-full-disk");
    const test::SmallDisk disk(dir / "disk", 256);
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    test::WriteBinaryStl(dir / "part.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
    // Noise, which a PNG cannot pack below 2 bytes a pixel: 512 KiB.
    std::vector<std::uint16_t> samples(512 * 512);
    std::uint32_t state = 12345;
    for (std::uint16_t& sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<std::uint16_t>(state >> 16);
    }
    ASSERT_TRUE(test::WritePng(dir / "noise.png", 512, 512, 1, 16, samples));
    HostedDocument d;
    d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    ASSERT_TRUE(d.doc.ImportPart(W(dir / "part.stl")));
    ASSERT_TRUE(d.doc.LoadHeightMap(W(dir / "noise.png")));
    const fs::path project = disk / "p.rgproj";
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    fs::remove(dir / "part.stl");
    fs::remove(dir / "noise.png");
    const std::map<std::string, std::string> before = Contents(disk.Path());

    EXPECT_FALSE(d.doc.SaveProject(W(project)));
    EXPECT_TRUE(
        d.host.Logged(L"Project not saved: " + W(project) + L": the texture image's file " + W(dir / "noise.png") +
                      L" is gone, and the image could not be written beside the project: No space left on device"));
    EXPECT_EQ(Contents(disk.Path()), before);
    EXPECT_EQ(NamedImage(project), dir / "noise.png");
    EXPECT_EQ(d.doc.textureImagePath, W(dir / "noise.png"));
    EXPECT_EQ(d.doc.partName, W(dir / "part.stl"));

    // Room again (the project's own disk grows no larger): a folder beside.
    const fs::path roomy = dir / "roomy" / "p.rgproj";
    fs::create_directories(roomy.parent_path());
    ASSERT_TRUE(d.doc.SaveProject(W(roomy)));
    EXPECT_EQ(NamedImage(roomy), dir / "roomy" / "p texture.png");
    EXPECT_EQ(d.doc.partName, W(dir / "roomy" / "p part.stl"));
    EXPECT_EQ(d.host.log.back().text, L"Project saved: " + W(roomy));
}

}  // namespace
}  // namespace ridgeforge
