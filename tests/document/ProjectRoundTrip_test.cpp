// A project saved and opened again gives back the placement the user left:
// a part laid on a face wherever it lies, and a texture laid as one tile
// over a part of any size, each to the bit and without a line saying a value
// of the project was changed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/RidgeforgeDoc.h"
#include "testing/Shapes.h"
#include "textures/procedural/TextureRegistry.h"
#include "tests/document/FakeHost.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"
#include "text/PathText.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
using test::HostedDocument;

CString W(const fs::path& path) { return WideFromPath(path); }

void WriteStl(const fs::path& path, const mesh::TriangleMesh& mesh) {
    const std::vector<std::uint8_t> bytes = test::BinaryStl(test::FacetsOf(mesh), "part");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The corners of every triangle, in order, as bytes.
std::vector<std::array<float, 9>> Corners(const mesh::TriangleMesh& m) {
    std::vector<std::array<float, 9>> corners;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::array<float, 9> triangle{};
        for (std::size_t c = 0; c < 3; ++c) {
            const mesh::Vec3f& p = m.vertices[m.indices[t + c]].position;
            triangle[c * 3] = p.x;
            triangle[c * 3 + 1] = p.y;
            triangle[c * 3 + 2] = p.z;
        }
        corners.push_back(triangle);
    }
    return corners;
}

bool SameCorners(const mesh::TriangleMesh& a, const mesh::TriangleMesh& b) {
    const auto ca = Corners(a);
    const auto cb = Corners(b);
    return ca.size() == cb.size() && std::memcmp(ca.data(), cb.data(), ca.size() * sizeof(ca[0])) == 0;
}

bool SameTransform(const mesh::Transform& a, const mesh::Transform& b) {
    return std::memcmp(&a.rowX, &b.rowX, sizeof a.rowX) == 0 && std::memcmp(&a.rowY, &b.rowY, sizeof a.rowY) == 0 &&
           std::memcmp(&a.rowZ, &b.rowZ, sizeof a.rowZ) == 0 &&
           std::memcmp(&a.translation, &b.translation, sizeof a.translation) == 0;
}

// The lines of the open that say a value of the project was not taken as saved.
std::vector<std::string> Changes(const test::FakeHost& host) {
    std::vector<std::string> lines;
    for (const test::LogLine& line : host.log) {
        if (line.kind == LogKind::Warning) lines.push_back(Utf8FromWide(line.text));
    }
    return lines;
}

// Lay on Face turns the part about its own centre, so the further out the
// part lies, the larger the translation: a 40 x 30 x 20 mm box 1 km out along
// X and Y, laid on its side, has one of 2 km along Y. Each face of the box,
// near the origin and 1 km out, is laid on the bed, saved and opened again.
// An orientation that moves the part itself more than a kilometre (a shift
// alone, or a turn about the origin of a part far out) is still refused.
TEST(ProjectRoundTrip, APartLaidOnAFaceFarOutOpensLaidAsItWas) {
    test::TempDir dir("laid");
    for (const float far : {0.0f, 1.0e6f}) {
        WriteStl(dir / "box.stl", test::MakeBox({far, far, 0}, {far + 40, far + 30, 20}));
        HostedDocument d;
        ASSERT_TRUE(d.doc.ImportPart(W(dir / "box.stl")));
        d.doc.BuildComponents();
        ASSERT_EQ(d.doc.components.size(), 6u);
        for (std::int32_t face = 0; face < 6; ++face) {
            SCOPED_TRACE(std::to_string(far) + " mm out, face " + std::to_string(face));
            ASSERT_TRUE(d.doc.LayOnFace(face));
            ASSERT_TRUE(d.doc.SaveProject(W(dir / "laid.rgproj")));
            HostedDocument e;
            ASSERT_TRUE(e.doc.OpenProject(W(dir / "laid.rgproj")));
            EXPECT_TRUE(SameTransform(e.doc.orientation, d.doc.orientation));
            EXPECT_TRUE(SameCorners(e.doc.workingPart, d.doc.workingPart));
            EXPECT_EQ(e.doc.MeshInformationReport(), d.doc.MeshInformationReport());
            EXPECT_TRUE(e.doc.projection == d.doc.projection);
            EXPECT_TRUE(Changes(e.host).empty()) << Changes(e.host).front();
        }
    }

    // The test cube centred on the origin, shifted 1 km and a hair more; and
    // a cube 1 km out turned half round about the origin, which moves it 2 km.
    WriteStl(dir / "far.stl", test::MakeBox({1.0e6f - 10, -10, -10}, {1.0e6f + 10, 10, 10}));
    const struct {
        const char* shape;
        const char* orientation;
        bool taken;
    } cases[] = {
        {R"("testShape": "cube")", R"([1, 0, 0], "rowY": [0, 1, 0], "rowZ": [0, 0, 1], "translation": [0, 1000000, 0])",
         true},
        {R"("testShape": "cube")",
         R"([1, 0, 0], "rowY": [0, 1, 0], "rowZ": [0, 0, 1], "translation": [0, 1000000.125, 0])", false},
        {R"("path": "far.stl")", R"([-1, 0, 0], "rowY": [0, -1, 0], "rowZ": [0, 0, 1], "translation": [0, 0, 0])",
         false},
        {R"("path": "far.stl")",
         R"([-1, 0, 0], "rowY": [0, -1, 0], "rowZ": [0, 0, 1], "translation": [2000000, 0, 0])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string path = Utf8FromPath(dir / "far.stl");
        std::string shape = c.shape;
        if (shape.find("far.stl") != std::string::npos) shape = R"("path": ")" + path + "\"";
        test::WriteTextFile(dir / "moved.rgproj", R"({"application": "Ridgeforge project", "part": {)" + shape +
                                                      R"(, "orientation": {"rowX": )" + c.orientation + "}}}");
        HostedDocument d;
        ASSERT_TRUE(d.doc.OpenProject(W(dir / "moved.rgproj")));
        EXPECT_EQ(d.doc.orientation == mesh::Transform::Identity(), !c.taken);
        EXPECT_EQ(d.host.Logged(L"The project's orientation is not a plain turn of the part"), !c.taken);
    }
}

// A texture that does not repeat is laid as one tile over the part: its zoom
// is the part's span over the texture's width, 40.8 for 0.5 mm over the 20 mm
// cube (20.4 mm with its margin), 0.0204 for 1000 mm, and 33.66 for a pattern
// that does not repeat, 30 mm wide, over a 990 mm plate; switched to repeat
// again, or made narrower, the texture keeps that zoom. Each opens again as
// saved.
TEST(ProjectRoundTrip, AOneTileTextureKeepsItsZoomOverAPartOfAnySize) {
    test::TempDir dir("onetile");
    ASSERT_TRUE(test::WritePng(dir / "t.png", 7, 4, 1, 16, std::vector<std::uint16_t>(28, 30000)));
    WriteStl(dir / "plate.stl", test::MakeBox({0, 0, 0}, {990, 500, 4}));
    const struct {
        float width;
        bool plate;
        bool tilesAgain;
        float zoom;
    } cases[] = {{0.5f, false, false, 40.8f}, {1000.0f, false, false, 0.0204f}, {0.5f, false, true, 40.8f},
                 {1000.0f, false, true, 0.0204f}, {0.0f, true, false, 33.66f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.plate ? " on the plate" : " on the cube") +
                     (c.tilesAgain ? ", repeating again" : ""));
        HostedDocument d;
        if (c.plate) {
            ASSERT_TRUE(d.doc.ImportPart(W(dir / "plate.stl")));
            d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Penrose"), L"");
            ASSERT_FALSE(d.doc.texture.settings.tiles);
            ASSERT_EQ(d.doc.texture.settings.widthMillimetres, 30.0f);
            // Narrower afterwards, the tile keeps its zoom and renders small.
            mesh::TextureSettings settings = d.doc.texture.settings;
            settings.widthMillimetres = settings.heightMillimetres = 1.0f;
            d.doc.ApplyTextureSettings(settings);
        } else {
            d.doc.OnTestCube();
            ASSERT_TRUE(d.doc.LoadHeightMap(W(dir / "t.png")));
            mesh::TextureSettings settings = d.doc.texture.settings;
            settings.tiles = false;
            settings.widthMillimetres = c.width;
            d.doc.ApplyTextureSettings(settings);
            if (c.tilesAgain) {
                settings.tiles = true;
                d.doc.ApplyTextureSettings(settings);
            }
        }
        EXPECT_NEAR(d.doc.projection.layer[0].zoom, c.zoom, c.zoom * 1e-5f);
        ASSERT_TRUE(d.doc.SaveProject(W(dir / "p.rgproj")));
        HostedDocument e;
        ASSERT_TRUE(e.doc.OpenProject(W(dir / "p.rgproj")));
        EXPECT_TRUE(e.doc.projection == d.doc.projection);
        EXPECT_EQ(e.doc.MeshInformationReport(), d.doc.MeshInformationReport());
        EXPECT_TRUE(Changes(e.host).empty()) << Changes(e.host).front();
    }
}

}  // namespace
}  // namespace ridgeforge
