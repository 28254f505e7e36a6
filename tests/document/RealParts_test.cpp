// Real parts through the road a new user takes: open the STL, pick the first
// procedural pattern, press Process at the default settings by each relief
// method, and keep what Save STL's check says of the result. One table line
// a part and method goes to the file named by RIDGEFORGE_REAL_PARTS_OUT
// (standard output without it), so that two builds' tables can be compared
// with diff: a part that processed on one must not be refused, damaged or
// much slower on the other.
//
// Opt-in, since the parts are not the project's: the folder of STL files is
// named by RIDGEFORGE_REAL_PARTS (every *.stl in it, case aside), and
// RIDGEFORGE_REAL_PARTS_CROSSINGS=1 also counts the result's crossing pairs
// and folded edges exactly (slow on large results).
// RIDGEFORGE_REAL_PARTS_SIZE sets the triangle size in mm instead of the
// default, and RIDGEFORGE_REAL_PARTS_METHOD=mesh or solid runs one method.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "document/RidgeforgeDoc.h"
#include "mesh/MeshMeasures.h"
#include "mesh/shells/ShellCount.h"
#include "tests/document/ToolHost.h"
#include "tests/support/SelfIntersections.h"
#include "text/PathText.h"
#include "document/DocumentText.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> PartsIn(const fs::path& folder) {
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && extension == ".stl") parts.push_back(entry.path());
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The first warning or error the run logged, on one line, or "-".
std::string FirstTrouble(const test::ToolHost& host) {
    for (const test::LogLine& line : host.log) {
        if (line.kind != LogKind::Warning && line.kind != LogKind::Error) continue;
        std::string text = CStringToUtf8(line.text);
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '\t', ' ');
        return (line.kind == LogKind::Error ? "E: " : "W: ") + text.substr(0, 240);
    }
    return "-";
}

bool Refused(const test::ToolHost& host) {
    for (const test::LogLine& line : host.log) {
        if (line.kind == LogKind::Error) return true;
    }
    return false;
}

std::string RunOne(const fs::path& part, mesh::DisplacementMethod method, bool crossings, float size) {
    test::ToolDocument d;
    char head[512];
    const bool solid = method == mesh::DisplacementMethod::Solid;
    std::snprintf(head, sizeof head, "%s\t%s", part.filename().string().c_str(), solid ? "solid" : "mesh");
    if (!d.doc.ImportPart(WideFromPath(part))) return std::string(head) + "\tnot opened\t" + FirstTrouble(d.host);
    const std::size_t inTriangles = d.doc.partAsLoaded.TriangleCount();
    d.doc.displacementSettings.method = method;
    if (size > 0.0f) d.doc.remeshSettings.targetEdgeMillimetres = size;
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture(mesh::procedural::TextureNames().front()), L"");
    d.doc.OnSettingsChanged();
    d.host.log.clear();
    const auto start = std::chrono::steady_clock::now();
    d.doc.Process();
    bool applied = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::minutes(15)) {
        if ((applied = d.doc.PollPipeline())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[1024];
    if (!applied || Refused(d.host)) {
        std::snprintf(line, sizeof line, "%s\t%zu\t%s\t%.1f s\t%s", head, inTriangles,
                      applied ? "refused" : "no result in 15 min", seconds, FirstTrouble(d.host).c_str());
        return line;
    }
    const mesh::TriangleMesh& shown = d.doc.ShownMesh();
    const double volume = mesh::MeshVolume(shown);
    std::string counts;
    if (crossings) {
        const test::SelfIntersectionCount c = test::CountSelfIntersections(shown);
        counts = "\tcrossings " + std::to_string(c.intersectingPairs) + " folds " + std::to_string(c.foldedEdges);
    }
    const mesh::ShellCount shells = mesh::CountShells(shown);
    std::snprintf(line, sizeof line, "%s\t%zu\tprocessed\t%.1f s\t%zu triangles\tvolume %.6g\tshells %llu cavities %llu%s\t%s",
                  head, inTriangles, seconds, shown.TriangleCount(), volume,
                  static_cast<unsigned long long>(shells.closedShells), static_cast<unsigned long long>(shells.cavities),
                  counts.c_str(), FirstTrouble(d.host).c_str());
    return line;
}

TEST(RealParts, EachPartProcessesByBothMethods) {
    const char* folder = std::getenv("RIDGEFORGE_REAL_PARTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "RIDGEFORGE_REAL_PARTS names no folder of STL files";
    const char* out = std::getenv("RIDGEFORGE_REAL_PARTS_OUT");
    const char* crossings = std::getenv("RIDGEFORGE_REAL_PARTS_CROSSINGS");
    const char* size = std::getenv("RIDGEFORGE_REAL_PARTS_SIZE");
    const float triangle = size != nullptr ? std::strtof(size, nullptr) : 0.0f;
    const char* only = std::getenv("RIDGEFORGE_REAL_PARTS_METHOD");
    const std::string method = only != nullptr ? only : "";
    std::ofstream file;
    if (out != nullptr) file.open(out);
    std::ostream& table = out != nullptr ? static_cast<std::ostream&>(file) : std::cout;
    for (const fs::path& part : PartsIn(folder)) {
        for (mesh::DisplacementMethod m : {mesh::DisplacementMethod::Mesh, mesh::DisplacementMethod::Solid}) {
            if (method == (m == mesh::DisplacementMethod::Mesh ? "solid" : "mesh")) continue;
            table << RunOne(part, m, crossings != nullptr && std::string(crossings) == "1", triangle) << std::endl;
        }
    }
}

}  // namespace
}  // namespace ridgeforge
