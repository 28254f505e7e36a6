// Escape while a large image is decoded as the texture: the decode stops, and
// the texture, its file, the document's state and the Information pane stay
// as they were; the log says so in one line.
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "tests/document/ToolHost.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"
#include "text/PathText.h"

namespace ridgeforge::test {
namespace {

// Escape goes down once the Information pane shows the decode.
class DecodeStoppingHost : public ToolHost {
public:
    bool armed = false;
    CString stopsAt = L"Loading large.png\nDecoding the image. Esc stops it.";
    void ShowInformation(const CString& text, InfoKind kind) override {
        ToolHost::ShowInformation(text, kind);
        if (armed && text == stopsAt) escapeDown = true;
    }
};

std::vector<float> PixelsOf(const mesh::HeightMap& map) {
    return std::vector<float>(map.sourcePixels.begin(), map.sourcePixels.end());
}

// A cube with a small image as its texture, saved, and a line in the pane
// that a stopped load must leave there.
bool OpenCubeWithSmallImage(CRidgeforgeDoc& doc, DecodeStoppingHost& host, TempDir& dir) {
    if (!WriteGreyPattern(dir / "small.png", 7, 3, 1)) return false;
    host.document = &doc;
    doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    doc.OnTestCube();
    if (!doc.LoadHeightMap(WideFromPath(dir / "small.png"))) return false;
    doc.SetModifiedFlag(false);
    doc.ShowInformation(L"Something said before.", InfoKind::Caution);
    return true;
}

TEST(TextureImportStop, EscapeDuringTheDecodeLeavesTheTextureAndDocumentAsTheyWere) {
    TempDir dir;
    ASSERT_TRUE(WriteGreyPattern(dir / "large.png", 2048, 2048, 5));
    DecodeStoppingHost host;
    CRidgeforgeDoc doc(&host);
    ASSERT_TRUE(OpenCubeWithSmallImage(doc, host, dir));
    const std::vector<float> pixels = PixelsOf(doc.texture);
    const std::uint32_t revision = doc.textureRevision;
    const std::size_t undo = doc.undoStack.size();

    // Escape seen by the decode, and Escape pressed after its last look.
    for (const bool late : {false, true}) {
        const std::string when = late ? "late" : "during the decode";
        host.armed = !late;
        host.escapeDown = false;
        host.escapeAfterLastLook = late;
        const std::size_t infoBefore = host.info.size();
        EXPECT_FALSE(doc.LoadHeightMap(WideFromPath(dir / "large.png"))) << when;
        EXPECT_EQ(doc.texture.width, 7) << when;
        EXPECT_EQ(doc.texture.height, 3) << when;
        EXPECT_EQ(PixelsOf(doc.texture), pixels) << when;
        EXPECT_EQ(doc.textureRevision, revision) << when;
        EXPECT_EQ(doc.textureImagePath, WideFromPath(dir / "small.png")) << when;
        EXPECT_EQ(doc.undoStack.size(), undo) << when;
        EXPECT_FALSE(doc.IsModified()) << when;
        EXPECT_EQ(host.log.back().text, L"Loading height map: stopped. The image was not loaded.") << when;
        EXPECT_EQ(host.log.back().kind, LogKind::Warning) << when;
        EXPECT_EQ(host.CountLogged(L"Height map failed to load"), 0) << when;
        if (!late) {
            ASSERT_GT(host.info.size(), infoBefore + 1) << when;
            EXPECT_EQ(host.info[infoBefore].text, L"Loading large.png\nDecoding the image. Esc stops it.") << when;
        }
        EXPECT_EQ(host.info.back().text, L"Something said before.") << when;
        EXPECT_EQ(host.info.back().kind, InfoKind::Caution) << when;
    }

    // Nobody stops it: the large image comes in whole.
    host.armed = false;
    host.escapeDown = false;
    host.escapeAfterLastLook = false;
    ASSERT_TRUE(doc.LoadHeightMap(WideFromPath(dir / "large.png")));
    EXPECT_EQ(doc.texture.width, 2048);
    EXPECT_EQ(doc.textureImagePath, WideFromPath(dir / "large.png"));
    EXPECT_EQ(host.CountLogged(L"Loading height map: stopped."), 2);
}

// A normal map's conversion to heights runs as long as the decode: Escape
// while it runs keeps the texture, as a stopped decode does.
TEST(TextureImportStop, EscapeDuringANormalMapsConversionLeavesTheTextureAsItWas) {
    TempDir dir;
    constexpr int kSide = 1024;
    std::vector<std::uint16_t> normals(static_cast<std::size_t>(kSide) * kSide * 3);
    for (std::size_t i = 0; i < normals.size(); i += 3) {
        const auto wobble = static_cast<std::uint16_t>((i / 3) % 7 * 300);
        normals[i] = static_cast<std::uint16_t>(31000 + wobble);
        normals[i + 1] = static_cast<std::uint16_t>(33000 - wobble);
        normals[i + 2] = 65535;
    }
    ASSERT_TRUE(WritePng(dir / "bumps.png", kSide, kSide, 3, 16, normals));
    DecodeStoppingHost host;
    host.stopsAt = L"Loading bumps.png\nConverting the normal map to heights. Esc stops it.";
    host.defaultAnswer = QuestionAnswer::Yes;
    CRidgeforgeDoc doc(&host);
    ASSERT_TRUE(OpenCubeWithSmallImage(doc, host, dir));
    const std::vector<float> pixels = PixelsOf(doc.texture);
    const std::uint32_t revision = doc.textureRevision;

    host.armed = true;
    EXPECT_FALSE(doc.LoadHeightMap(WideFromPath(dir / "bumps.png")));
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(doc.texture.width, 7);
    EXPECT_EQ(PixelsOf(doc.texture), pixels);
    EXPECT_EQ(doc.textureRevision, revision);
    EXPECT_EQ(doc.textureImagePath, WideFromPath(dir / "small.png"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(host.log.back().text, L"Loading height map: stopped. The image was not loaded.");
    EXPECT_EQ(host.CountLogged(L"Normal map:"), 0);
    EXPECT_EQ(host.info.back().text, L"Something said before.");

    // Not stopped: the converted heights come in, on the grid of powers of two.
    host.armed = false;
    host.escapeDown = false;
    ASSERT_TRUE(doc.LoadHeightMap(WideFromPath(dir / "bumps.png")));
    EXPECT_EQ(doc.texture.width, kSide);
    EXPECT_EQ(host.CountLogged(L"Normal map: height integrated"), 1);
    EXPECT_EQ(host.CountLogged(L"Loading height map: stopped."), 1);
}

}  // namespace
}  // namespace ridgeforge::test
