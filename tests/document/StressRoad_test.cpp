// The generated parts that stress the mesh algorithms through the commands a
// user gives them: Process by each relief method at the document's defaults,
// Remesh Input Mesh by each method at the size its dialog offers, Simplify
// Input Mesh, Repair and Save STL's check. One table line a run: wall and CPU
// time, the memory the run added at its peak, the result's triangles,
// bodies, open edges, crossing pairs and folded edges counted exactly, and
// the lines the program wrote, so that what a run leaves can be set beside
// what it said, and a part beside a sphere of as many triangles.
//
// Opt-in, one run a process so that the memory figure is the run's own:
// RIDGEFORGE_STRESS_ROAD="shape size offset operation", where the shape is
// one of StressShape's names or the path of an STL file to open, size the
// triangles asked for, offset the distance in mm the part is moved along x
// (1e6 for 1 km; a file is not moved), and operation one of input,
// process-mesh, process-solid, remesh-isotropic, remesh-contour, simplify,
// repair, save-check, or save-mesh and save-solid (Process by that method,
// then Save STL's check on the result). RIDGEFORGE_STRESS_ROAD_TEXTURE names
// the pattern instead of the first. The line is appended to the file named
// by RIDGEFORGE_STRESS_ROAD_OUT (standard output without it), the lines the
// program wrote to RIDGEFORGE_STRESS_ROAD_LINES when set.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/TriangleMesh.h"
#include "relief/repair/FixBuildingBlocks.h"
#include "tests/document/ToolHost.h"
#include "tests/support/SelfIntersections.h"
#include "testing/ReliefStressParts.h"
#include "testing/SliverParts.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"

namespace ridgeforge {
namespace {

// A plate 40 x 40 mm and 3 mm thick on 5 mm cells, each with a round hole
// 3 mm across; `segments` points along each cell side, so the holes grow
// finer with the count and the part stays the same.
mesh::TriangleMesh MakePerforatedPlate(std::uint64_t triangles) {
    const auto k = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, triangles / (64 * 24)));
    return test::stress::ColumnBlock(5.0f, k).Build(std::vector<std::vector<float>>(8, std::vector<float>(8, 3.0f)),
                                                    std::vector<std::vector<bool>>(8, std::vector<bool>(8, true)),
                                                    1.5f);
}

// A 30 x 20 x 15 mm box around a cavity 1 mm in from each face, `n`
// squares a face side on both.
mesh::TriangleMesh HollowCube(std::uint32_t n) {
    mesh::TriangleMesh inner = test::MakeGridBox({1, 1, 1}, {29, 19, 14}, n);
    for (std::size_t t = 0; t < inner.indices.size(); t += 3) std::swap(inner.indices[t + 1], inner.indices[t + 2]);
    return test::stress::Joined(test::MakeGridBox({0, 0, 0}, {30, 20, 15}, n), inner);
}

// `count` plates 30 x 30 x 1 mm, each lying on the one below and shifted
// 2 mm along x: bodies that touch on most of a face.
mesh::TriangleMesh StackedGridPlates(std::uint32_t count, std::uint32_t n) {
    mesh::TriangleMesh m;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = 2.0f * static_cast<float>(i), z = static_cast<float>(i);
        m = test::stress::Joined(m, test::MakeGridBox({x, 0, z}, {x + 30, 30, z + 1}, n));
    }
    return m;
}

// `depth` boxes one inside another 1 mm apart, wound in turn outwards and
// inwards from the outermost: solid, cavity, solid inside it, and so on.
mesh::TriangleMesh NestedBoxes(std::uint32_t depth, std::uint32_t n) {
    mesh::TriangleMesh m;
    for (std::uint32_t i = 0; i < depth; ++i) {
        const float h = 3.0f + static_cast<float>(depth - i);
        mesh::TriangleMesh box = test::MakeGridBox({-h, -h, -h}, {h, h, h}, n);
        if (i % 2 == 1) {
            for (std::size_t t = 0; t < box.indices.size(); t += 3) std::swap(box.indices[t + 1], box.indices[t + 2]);
        }
        m = test::stress::Joined(m, box);
    }
    return m;
}

// `count` cubes 1 mm on a side on a 2 mm grid, each a body of its own.
mesh::TriangleMesh ManyCubes(std::uint32_t count) {
    const auto side = static_cast<std::uint32_t>(std::ceil(std::cbrt(static_cast<double>(count))));
    mesh::TriangleMesh m;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = 2.0f * static_cast<float>(i % side), y = 2.0f * static_cast<float>(i / side % side),
                    z = 2.0f * static_cast<float>(i / side / side);
        test::AppendMesh(m, test::MakeBox({x, y, z}, {x + 1, y + 1, z + 1}));
    }
    return m;
}

mesh::TriangleMesh StressShape(const std::string& name, std::uint64_t triangles) {
    const auto grid = [](std::uint64_t t, std::uint64_t faces) {
        return static_cast<std::uint32_t>(std::max(1.0, std::round(std::sqrt(static_cast<double>(t) / faces))));
    };
    if (name == "sphere") return test::MakeRingSphereOf(triangles, 10.0f);
    // A sphere of another radius, to set beside a part of as much area.
    if (name.rfind("sphere", 0) == 0) return test::MakeRingSphereOf(triangles, std::stof(name.substr(6)));
    // Two fans of half the triangles each: the base and the side of a cone.
    if (name == "fan") return test::MakeCone(10.0f, 24.0f, static_cast<std::uint32_t>(triangles / 2), 1);
    if (name == "copies") return test::MakeCopiedTriangle(static_cast<std::uint32_t>(triangles), 20.0f);
    if (name == "sliverbox") return test::MakeSliverBox(static_cast<std::uint32_t>(triangles / 12));
    if (name == "soup") return test::MakeShrunkSoup(test::MakeRingSphereOf(triangles, 10.0f), 0.01f);
    if (name == "nested") return test::MakeCrowdedPart(test::crowded::kNestedSpheres, static_cast<std::int64_t>(triangles));
    if (name == "zigzag") return test::MakeZigzagRimCone(triangles);
    if (name == "sheet") return test::MakeGridBox({0, 0, 0}, {30, 20, 0.1f}, grid(triangles, 12));
    if (name == "holes") return MakePerforatedPlate(triangles);
    if (name == "logpile") return test::MakeLogPile(grid(triangles, 12));
    if (name == "thinsheet") return test::MakeGridBox({0, 0, 0}, {30, 20, 0.3f}, grid(triangles, 12));
    if (name == "hollow") return HollowCube(grid(triangles, 24));
    if (name == "touching") {
        const std::uint32_t n = grid(triangles, 24);
        return test::stress::Joined(test::MakeGridBox({0, 0, 0}, {20, 20, 20}, n),
                                    test::MakeGridBox({20, 4, 3}, {32, 16, 15}, n));
    }
    if (name == "plates") return StackedGridPlates(6, grid(triangles, 72));
    if (name == "deepnest") return NestedBoxes(8, grid(triangles, 96));
    if (name == "bodies") return ManyCubes(static_cast<std::uint32_t>(triangles / 12));
    if (name == "needles") {
        const auto sides = static_cast<std::uint32_t>(std::max<std::uint64_t>(3, triangles / 8));
        mesh::TriangleMesh rod = test::MakeFanCappedRod(5.0f, 100.0f, sides, {0, 0, 1});
        mesh::TriangleMesh ball = test::Moved(test::MakeRingSphereOf(triangles / 2, 10.0f), {16.0f, 0.0f, 50.0f});
        return test::stress::Joined(rod, ball);
    }
    // Two rods through each other at right angles.
    if (name == "rods") {
        const auto sides = static_cast<std::uint32_t>(std::max<std::uint64_t>(3, triangles / 8));
        return test::stress::Joined(
            test::MakeFanCappedRod(5.0f, 100.0f, sides, {0, 0, 1}),
            test::Moved(test::MakeFanCappedRod(5.0f, 100.0f, sides, {1, 0, 0}), {-50.0f, 0.0f, 50.0f}));
    }
    // A box with every 50th triangle gone: small holes all over.
    if (name == "openbox") {
        mesh::TriangleMesh box = test::MakeGridBox({0, 0, 0}, {30, 20, 15}, grid(triangles, 12));
        std::vector<std::uint32_t> kept;
        for (std::size_t t = 0; t < box.indices.size(); t += 3) {
            if (t / 3 % 50 != 7) kept.insert(kept.end(), box.indices.begin() + t, box.indices.begin() + t + 3);
        }
        box.indices = std::move(kept);
        return box;
    }
    // A box with every 7th triangle turned over.
    if (name == "flipped") {
        mesh::TriangleMesh box = test::MakeGridBox({0, 0, 0}, {30, 20, 15}, grid(triangles, 12));
        for (std::size_t t = 0; t < box.indices.size(); t += 21) std::swap(box.indices[t + 1], box.indices[t + 2]);
        return box;
    }
    // A box with every 9th triangle written twice and a triangle on a
    // repeated corner after every 11th.
    if (name == "dupes") {
        const mesh::TriangleMesh box = test::MakeGridBox({0, 0, 0}, {30, 20, 15}, grid(triangles, 12));
        mesh::TriangleMesh m = box;
        m.indices.clear();
        for (std::size_t t = 0; t < box.indices.size(); t += 3) {
            m.indices.insert(m.indices.end(), box.indices.begin() + t, box.indices.begin() + t + 3);
            if (t / 3 % 9 == 0) m.indices.insert(m.indices.end(), box.indices.begin() + t, box.indices.begin() + t + 3);
            if (t / 3 % 11 == 0)
                m.indices.insert(m.indices.end(), {box.indices[t], box.indices[t], box.indices[t + 1]});
        }
        return m;
    }
    if (name == "crossing") {
        const std::uint32_t n = grid(triangles, 24);
        return test::stress::Joined(test::MakeGridBox({0, 0, 0}, {20, 20, 20}, n),
                                    test::MakeGridBox({8, 7, 6}, {26, 24, 22}, n));
    }
    return {};
}

// Resident and peak resident memory in kB, from the kernel's own figures.
std::pair<long, long> ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long rss = 0, hwm = 0;
    while (status >> key) {
        if (key == "VmRSS:") status >> rss;
        if (key == "VmHWM:") status >> hwm;
    }
    return {rss, hwm};
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The dialog's offered size, by the method asked for, as a user who changes
// only the method and presses OK.
class RoadHost : public test::ToolHost {
public:
    int method = mesh::kRemeshIsotropic;
    bool RunRemeshInputDialog(const mesh::RemeshSettings& start, const mesh::TriangleMesh&, std::uint64_t,
                              mesh::RemeshSettings& chosen) override {
        chosen = start;
        chosen.method = method;
        return true;
    }
};

struct RoadDocument {
    RoadHost host;
    CRidgeforgeDoc doc{&host};
    RoadDocument() { host.document = &doc; }
};

std::string OneLine(std::wstring text) {
    std::replace(text.begin(), text.end(), L'\n', L' ');
    std::replace(text.begin(), text.end(), L'\r', L' ');
    std::replace(text.begin(), text.end(), L'\t', L' ');
    return CStringToUtf8(text);
}

// Triangles on the same three corners as another: their pairs are as many
// as the copies squared, so such a result is not searched for crossings.
std::uint64_t RepeatedTriangles(const mesh::TriangleMesh& m) {
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> seen;
    std::uint64_t repeated = 0;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::uint32_t c[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
        std::sort(c, c + 3);
        repeated += seen.insert({c[0], c[1], c[2]}).second ? 0 : 1;
    }
    return repeated;
}

// Triangles facing away from the summed normals about their corners by the
// export fixes' own rule: the folds Save STL's check would name.
std::uint64_t FoldedTriangles(const mesh::TriangleMesh& m) {
    const mesh::VertexAdjacency adjacency = mesh::BuildVertexAdjacency(m);
    std::uint64_t folded = 0;
    for (std::uint32_t t = 0; t < m.TriangleCount(); ++t) folded += mesh::IsFoldedTriangle(m, adjacency, t) ? 1 : 0;
    return folded;
}

std::string Counts(const mesh::TriangleMesh& m) {
    const mesh::EdgeCounts edges = mesh::EdgeStatistics(m);
    std::ostringstream out;
    out << m.TriangleCount() << '\t' << mesh::CountBodies(m) << '\t' << edges.openBoundaryEdges << '\t'
        << edges.nonManifoldEdges << '\t';
    const std::uint64_t repeated = RepeatedTriangles(m);
    if (repeated > 1000) {
        out << "(" << repeated << " repeated)\t-";
    } else {
        const test::SelfIntersectionCount c = test::CountSelfIntersections(m);
        // The triangles of those pairs and edges, as the check counts triangles.
        const std::vector<std::uint8_t> damaged = test::DamagedTriangles(m);
        out << c.intersectingPairs << '\t' << c.foldedEdges << '\t' << FoldedTriangles(m) << '\t'
            << std::count(damaged.begin(), damaged.end(), std::uint8_t{1});
    }
    return out.str();
}

bool RunUntilApplied(CRidgeforgeDoc& doc) {
    doc.Process();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::minutes(10)) {
        if (doc.PollPipeline()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(StressRoad, OneRun) {
    const char* run = std::getenv("RIDGEFORGE_STRESS_ROAD");
    if (run == nullptr || *run == '\0') GTEST_SKIP() << "RIDGEFORGE_STRESS_ROAD names no run";
    std::istringstream words(run);
    std::string shape, operation;
    std::uint64_t size = 0;
    float offset = 0.0f;
    words >> shape >> size >> offset >> operation;
    RoadDocument d;
    d.host.defaultAnswer = QuestionAnswer::Yes;
    d.host.detailedLog = std::getenv("RIDGEFORGE_STRESS_ROAD_DETAILED") != nullptr;
    // A shape that names a file is a real part, opened as the user opens it.
    mesh::TriangleMesh part;
    if (shape.rfind('/', 0) == 0) {
        ASSERT_TRUE(d.doc.ImportPart(Utf8ToCString(shape))) << shape;
        part = d.doc.partAsLoaded;
    } else {
        part = test::Moved(StressShape(shape, size), {offset, 0.0f, 0.0f});
        ASSERT_FALSE(part.indices.empty()) << shape;
        test::AdoptPart(d.doc, part, L"/parts/stress.stl");
    }
    const char* texture = std::getenv("RIDGEFORGE_STRESS_ROAD_TEXTURE");
    d.doc.ApplyProceduralTexture(
        mesh::procedural::CreateTexture(texture != nullptr ? texture : mesh::procedural::TextureNames().front()), L"");
    const bool save = operation.rfind("save-", 0) == 0 && operation != "save-check";
    if (operation == "process-solid" || operation == "save-solid") {
        d.doc.displacementSettings.method = mesh::DisplacementMethod::Solid;
    }
    if (operation == "process-mesh" || operation == "save-mesh") {
        d.doc.displacementSettings.method = mesh::DisplacementMethod::Mesh;
    }
    // Save STL's check on the part as loaded: with a run to do, it would process first.
    if (operation == "save-check") d.doc.remeshEnabled = d.doc.displacementEnabled = d.doc.simplifyEnabled = false;
    d.doc.OnSettingsChanged();
    d.host.log.clear();
    d.host.info.clear();

    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = ResidentKb().first;
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const mesh::TriangleMesh* result = &d.doc.partAsLoaded;
    std::wstring checkText;
    bool finished = true;
    if (operation == "process-mesh" || operation == "process-solid") {
        finished = RunUntilApplied(d.doc);
        result = &d.doc.ShownMesh();
    } else if (operation == "remesh-isotropic" || operation == "remesh-contour") {
        d.host.method = operation == "remesh-isotropic" ? mesh::kRemeshIsotropic : mesh::kRemeshContour;
        d.doc.OnRemeshInputMesh();
    } else if (operation == "simplify") {
        d.doc.OnSimplifyInputMesh();
    } else if (operation == "repair") {
        d.doc.OnRepair();
    } else if (operation == "save-check" || save) {
        d.doc.OnFileSaveStl();
        if (!d.host.exportChecks.empty()) {
            result = &d.host.exportChecks.back().mesh;
            checkText = d.host.exportChecks.back().report;
        }
    } else {
        ASSERT_EQ(operation, "input");
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = CpuSeconds() - cpu;
    const long peak = ResidentKb().second - before;

    std::ostringstream line;
    line << shape << '\t' << size << '\t' << offset << '\t' << operation << '\t' << part.TriangleCount() << '\t';
    char figures[96];
    std::snprintf(figures, sizeof figures, "%.2f\t%.2f\t%.0f", wall, used, static_cast<double>(peak) / 1024.0);
    line << figures << '\t' << (finished ? Counts(*result) : "no result in 10 min");
    // What Process left, beside what the check made of it.
    if (save) line << "\tprocessed\t" << Counts(d.doc.ShownMesh());
    std::ostringstream lines;
    for (const test::LogLine& l : d.host.log) {
        const char* kind = l.kind == LogKind::Error ? "E" : l.kind == LogKind::Warning ? "W" : "-";
        lines << " | " << kind << ' ' << OneLine(l.text);
    }
    for (const test::InfoMessage& m : d.host.info) lines << " | I " << OneLine(m.text);
    for (const std::string& problem : d.doc.ShownValidationReport().problems) lines << " | V " << problem;
    if (!checkText.empty()) lines << " | CHECK " << OneLine(checkText);
    const char* out = std::getenv("RIDGEFORGE_STRESS_ROAD_OUT");
    if (out != nullptr) {
        std::ofstream(out, std::ios::app) << line.str() << std::endl;
    } else {
        std::cout << line.str() << std::endl;
    }
    if (const char* file = std::getenv("RIDGEFORGE_STRESS_ROAD_LINES")) {
        std::ofstream(file, std::ios::app) << line.str() << lines.str() << std::endl;
    }
}

}  // namespace
}  // namespace ridgeforge
