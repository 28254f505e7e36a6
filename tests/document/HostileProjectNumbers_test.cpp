// Every number, switch and name a saved project holds, put one at a time to
// the values a damaged or hostile file gives (the ends of the double, past
// them, minus zero, integers past 64 bits, negative counts, text, null,
// arrays and objects where numbers go): each open must either refuse the file
// or give a document whose next save writes only what the program allows,
// so that opening that save again corrects nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/RidgeforgeDoc.h"
#include "testing/Shapes.h"
#include "tests/document/FakeHost.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestImages.h"
#include "text/PathText.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
using test::HostedDocument;

CString W(const fs::path& path) { return WideFromPath(path); }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointers of every leaf that is a number or a switch.
void CollectLeaves(const nlohmann::json& value, const nlohmann::json::json_pointer& at,
                   std::vector<nlohmann::json::json_pointer>& leaves) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) CollectLeaves(it.value(), at / it.key(), leaves);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) CollectLeaves(value[i], at / i, leaves);
    } else if (value.is_number() || value.is_boolean()) {
        leaves.push_back(at);
    }
}

// A document with every group of settings away from its defaults: an image
// texture (quicker to load again than a pattern to render), masks, a turned
// part, a cylinder mapping.
void SaveRichProject(const fs::path& folder, const fs::path& path) {
    ASSERT_TRUE(test::WritePng(folder / "waves.png", 7, 4, 1, 16, std::vector<std::uint16_t>(28, 30000)));
    HostedDocument d;
    d.doc.OnTestCube();
    ASSERT_TRUE(d.doc.LoadHeightMap(W(folder / "waves.png")));
    mesh::TextureSettings texture = d.doc.texture.settings;
    texture.widthMillimetres = 10.0f;
    texture.rotationDegrees = 15.0f;
    d.doc.ApplyTextureSettings(texture);
    d.doc.AddMaskVolume(0);
    d.doc.AddMaskVolume(2);
    d.doc.projection.type = mesh::ProjectionType::Cylinder;
    d.doc.orientation = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 10}};
    d.doc.ReplaceInputMesh();
    d.doc.OnSettingsChanged();
    ASSERT_TRUE(d.doc.SaveProject(W(path)));
}

// The file's lines that say a value was held or replaced.
std::vector<CString> Corrections(const test::FakeHost& host) {
    std::vector<CString> lines;
    for (const test::LogLine& line : host.log) {
        if (line.text.find(L"The project's") != CString::npos) lines.push_back(line.text);
    }
    return lines;
}

TEST(HostileProjectNumbers, EveryValueAtItsExtremesIsRefusedOrHeldToWhatASaveWritesBack) {
    test::TempDir dir("hostile-numbers");
    const fs::path base = dir / "base.rgproj";
    SaveRichProject(dir.Path(), base);
    const nlohmann::json original = nlohmann::json::parse(ReadText(base));
    std::vector<nlohmann::json::json_pointer> leaves;
    CollectLeaves(original, nlohmann::json::json_pointer(), leaves);
    ASSERT_GT(leaves.size(), 50u);

    const std::vector<std::string> hostile = {
        "1e308",      "-1e999",  "-0",   "4.9e-324", "18446744073709551616", "-9223372036854775809", "-1",
        "2147483648", "\"NaN\"", "null", "[]",
    };
    const std::string marker = "\"@hostile@\"";
    int opened = 0;
    // Each place takes two of the values in turn, so every value reaches a
    // dozen places of each kind without the whole product (every value
    // everywhere also passes; it takes minutes under the sanitizers).
    for (std::size_t place = 0; place < leaves.size(); ++place) {
        const nlohmann::json::json_pointer& leaf = leaves[place];
        for (const std::size_t pick : {place % hostile.size(), (place + 5) % hostile.size()}) {
            const std::string& value = hostile[pick];
            nlohmann::json changed = original;
            changed[leaf] = "@hostile@";
            std::string text = changed.dump(1);
            text.replace(text.find(marker), marker.size(), value);
            const fs::path file = dir / "hostile.rgproj";
            test::WriteTextFile(file, text);
            const std::string what = leaf.to_string() + " = " + value;

            HostedDocument d;
            if (!d.doc.OpenProject(W(file))) {
                ASSERT_NE(d.host.LastInfo(), nullptr) << what;
                EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem) << what;
                continue;
            }
            ++opened;
            const fs::path again = dir / "again.rgproj";
            fs::remove(again);
            ASSERT_TRUE(d.doc.SaveProject(W(again))) << what;
            const nlohmann::json saved = nlohmann::json::parse(ReadText(again));
            std::vector<nlohmann::json::json_pointer> savedLeaves;
            CollectLeaves(saved, nlohmann::json::json_pointer(), savedLeaves);
            for (const nlohmann::json::json_pointer& each : leaves) {
                // A value written as null is one no number holds: a NaN or an infinity kept.
                if (saved.contains(each)) {
                    EXPECT_FALSE(saved[each].is_null()) << what << " saved " << each.to_string() << " as null";
                    if (saved[each].is_number_float()) {
                        EXPECT_TRUE(std::isfinite(saved[each].get<double>())) << what;
                    }
                }
            }
            HostedDocument e;
            ASSERT_TRUE(e.doc.OpenProject(W(again))) << what;
            const std::vector<CString> corrections = Corrections(e.host);
            EXPECT_TRUE(corrections.empty()) << what << ": its save, opened again, logs "
                                             << Utf8FromWide(corrections.empty() ? L"" : corrections.front());
        }
    }
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace ridgeforge
