// Opening a project in a document that already holds a texture: the
// project's own image, when it cannot be had, must not leave the texture of
// what was open before under the project's placement, where a save would
// name it as the project's.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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

// A 16-bit grey picture whose pixels all differ, shifted by `seed`.
void WriteGreyImage(const fs::path& path, int width, int height, int seed) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 997 + seed * 31 + 5);
    ASSERT_TRUE(test::WritePng(path, width, height, 1, 16, samples));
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
// picture nor the pattern that was open before, and the files it named
// before are as they were.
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
            EXPECT_EQ(NamedImage(dir / "again.rgproj"), fs::path());
            EXPECT_EQ(NamedPattern(dir / "again.rgproj"), "");
            EXPECT_EQ(ReadBytes(dir / "before.png"), before);
            EXPECT_EQ(ReadBytes(dir / "p.rgproj"), project);
        }
    }
}

}  // namespace
}  // namespace ridgeforge
