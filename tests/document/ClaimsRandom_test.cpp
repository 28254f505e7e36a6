// Random sequences of the document's commands over parts that stress it (a
// sphere, an open tray, a hollow box, a box pierced by a loose sliver, two
// boxes through each other, a soup), each sequence from a fixed start of the
// random numbers. After every step what the document says is held against
// what is measured afresh: "Up to date" only for inputs a finished run took
// in, the verdict against a new validation of the mesh shown, the Information
// pane's counts and the log's counts against the mesh, a saved file's count
// against its bytes, and a project opened again against the part and settings
// it was saved with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "document/DocumentEdit.h"
#include "mesh/StlImport.h"
#include "relief/validation/ValidateMesh.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "testing/TouchingBodies.h"
#include "tests/document/ClaimsSequence.h"
#include "tests/support/TestSupport.h"
#include "text/Format.h"
#include "text/PathText.h"

namespace ridgeforge {
namespace {

using mesh::TriangleMesh;
using test::Row;

struct Part {
    const wchar_t* name;
    TriangleMesh mesh;
};

std::vector<Part> Parts() {
    return {{L"Sphere", test::MakeRingSphereOf(600, 8.0f)},
            {L"Tray", test::MakeOpenTray()},
            {L"Hollow box", test::MakeHollowBox()},
            {L"Crossed box", test::OpenCrossedBox()},
            {L"Overlapping boxes", test::MakeOverlappingBoxes()},
            {L"Soup", test::MakeShrunkSoup(test::MakeGridBox({0, 0, 0}, {12, 10, 8}, 2), 0.002f)}};
}

// What a run's result depends on, as far as the sequences change it.
struct Inputs {
    TriangleMesh part;
    bool remesh = false, relief = false, simplify = false;
    float edge = 0.0f, strength = 0.0f;
    std::string textureName;
    std::vector<float> pixels;
    std::vector<mesh::MaskVolume> masks;
};

Inputs Read(const CRidgeforgeDoc& doc) {
    Inputs in;
    in.part = doc.workingPart;
    in.remesh = doc.remeshEnabled;
    in.relief = doc.displacementEnabled;
    in.simplify = doc.simplifyEnabled;
    in.edge = doc.remeshSettings.targetEdgeMillimetres;
    in.strength = doc.displacementSettings.strengthMillimetres;
    if (doc.HasTexture()) {
        in.textureName = doc.texture.name;
        in.pixels = doc.texture.pixels;
    }
    in.masks = doc.maskVolumes;
    return in;
}

bool Same(const Inputs& a, const Inputs& b) {
    return test::SameMesh(a.part, b.part) && a.remesh == b.remesh && a.relief == b.relief && a.simplify == b.simplify &&
           a.edge == b.edge && a.strength == b.strength && a.textureName == b.textureName && a.pixels == b.pixels &&
           a.masks == b.masks;
}

// The same inputs as far as a result goes: without the relief, the texture,
// its depth and the masks make no difference to it.
bool SameForResult(const Inputs& a, const Inputs& b) {
    if (a.relief || b.relief) return Same(a, b);
    return test::SameMesh(a.part, b.part) && a.remesh == b.remesh && a.simplify == b.simplify && a.edge == b.edge;
}

std::string Differences(const Inputs& a, const Inputs& b) {
    std::string text;
    if (!test::SameMesh(a.part, b.part)) text += " part";
    if (a.remesh != b.remesh || a.relief != b.relief || a.simplify != b.simplify) text += " switches";
    if (a.edge != b.edge) text += " edge";
    if (a.strength != b.strength) text += " strength";
    if (a.textureName != b.textureName) text += " texture name";
    if (a.pixels != b.pixels) text += " texture pixels";
    if (a.masks != b.masks) text += " masks";
    return text.empty() ? " none" : text;
}

// The last of the lines that starts with `start`, without it; empty when none.
CString LastAfter(const std::vector<test::LogLine>& lines, const CString& start) {
    CString found;
    for (const test::LogLine& line : lines) {
        std::size_t at = 0;
        while (at < line.text.size()) {
            std::size_t end = line.text.find(L'\n', at);
            if (end == CString::npos) end = line.text.size();
            const CString piece = line.text.substr(at, end - at);
            if (piece.rfind(start, 0) == 0) found = piece.substr(start.size());
            at = end + 1;
        }
    }
    return found;
}

// The sentences under the Information pane's verdict.
std::vector<std::string> VerdictSentences(const CString& verdict) {
    std::vector<std::string> sentences;
    const std::string text = CStringToUtf8(verdict);
    for (std::size_t at = text.find("\r\n  - "); at != std::string::npos; at = text.find("\r\n  - ", at + 1)) {
        const std::size_t from = at + 6;
        const std::size_t end = text.find("\r\n", from);
        sentences.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    }
    return sentences;
}

std::uint64_t BinaryStlTriangles(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char count[4] = {};
    file.seekg(80);
    file.read(reinterpret_cast<char*>(count), 4);
    return count[0] | (count[1] << 8) | (count[2] << 16) | (std::uint64_t{count[3]} << 24);
}

// Two small parts for the join: two 10 mm cubes 0.05 mm apart, which the
// contour remesh and the solid relief run into one body, and two cubes held
// by a 0.3 mm bar, which a relief deeper than the bar is thick cuts in two.
std::vector<Part> JoinParts() {
    TriangleMesh necked = test::stress::Joined(
        test::stress::Joined(test::MakeGridBox({0, 0, 0}, {6, 6, 6}, 2), test::MakeGridBox({9, 0, 0}, {15, 6, 6}, 2)),
        test::MakeGridBox({6, 2.85f, 2.85f}, {9, 3.15f, 3.15f}, 1));
    return {{L"Cubes", test::MakeCubePair(0.05f)}, {L"Necked", std::move(necked)}};
}

// The commands of the join's walk: the stress walk's, the switches of the
// relief's method, of the remesh and of the relief, and a mask added,
// changed or removed.
constexpr int kJoinCommands = 22;

class Battery {
public:
    explicit Battery(std::uint32_t start, std::vector<Part> parts = Parts(), int commands = 16)
        : random_(start), parts_(std::move(parts)), commands_(commands) {}

    void Run(int steps) {
        Open(0);
        for (int step = 0; step < steps; ++step) {
            const int command = static_cast<int>(random_() % static_cast<std::uint32_t>(commands_));
            const int clears = r_.host.logClears;
            const std::string name = "step " + std::to_string(step) + ": " + Do(command);
            // A run empties the log: all of it is the step's.
            if (r_.host.logClears != clears) r_.logMark = 0;
            if (r_.SaidStarting(L"Processed: ")) runs_.push_back(Read(r_.doc));
            Hold(name);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

private:
    std::string Do(int command) {
        r_.Mark();
        before_ = r_.doc.workingPart;
        switch (command) {
            case 0:
                return Open(random_() % parts_.size());
            case 1: {
                const std::vector<std::string> names = mesh::procedural::TextureNames();
                const std::string texture = names[random_() % std::min<std::size_t>(names.size(), 4)];
                r_.Texture(texture.c_str());
                return "texture " + texture;
            }
            case 2: {
                const float strength = 0.3f + 0.2f * static_cast<float>(random_() % 3);
                r_.doc.Edit([strength](DocumentEdit& e) { e.displacementSettings.strengthMillimetres = strength; });
                return "strength " + std::to_string(strength);
            }
            case 3: {
                const float edge = random_() % 2 == 0 ? 1.5f : 2.0f;
                r_.doc.Edit([edge](DocumentEdit& e) { e.remeshSettings.targetEdgeMillimetres = edge; });
                return "edge " + std::to_string(edge);
            }
            case 4:
                r_.doc.Edit([](DocumentEdit& e) { e.simplifyEnabled = !e.simplifyEnabled; });
                return "simplify switched";
            case 5:
            case 6:
                r_.ProcessToEnd();
                return "Process";
            case 7: {
                static const char* const steps[] = {"Contouring", "Displacing", "Simplifying the mesh",
                                                    "Checking the mesh", "Checking that it prints"};
                const char* at = steps[random_() % 5];
                return std::string("Process stopped at ") + at + (ProcessAndStopAt(at) ? "" : " (not reached)");
            }
            case 8:
                r_.doc.OnEditUndo();
                return "Undo";
            case 9:
                r_.doc.OnEditRedo();
                return "Redo";
            case 10:
                r_.doc.OnRepair();
                return "Repair";
            case 11:
                if (random_() % 2 == 0) {
                    r_.doc.OnSimplifyInputMesh();
                    HoldToolBodies(L"Simplify Input Mesh");
                    return "Simplify Input Mesh";
                }
                r_.host.remeshChoice = r_.doc.remeshSettings;
                // The join's walk also remeshes finer than the necked part's
                // bar keeps.
                r_.host.remeshChoice->targetEdgeMillimetres =
                    commands_ == kJoinCommands && random_() % 2 == 0 ? 1.5f : 2.0f;
                r_.doc.OnRemeshInputMesh();
                HoldToolBodies(L"Remesh Input Mesh");
                return "Remesh Input Mesh at " + std::to_string(r_.host.remeshChoice->targetEdgeMillimetres);
            case 12:
                r_.doc.OnValidate();
                return "Validate";
            case 13:
                return SaveStl();
            case 14:
                return random_() % 2 == 0 || !saved_ ? SaveProject() : OpenProject();
            case 16:
                r_.doc.Edit([](DocumentEdit& e) {
                    e.displacementSettings.method = e.displacementSettings.method == mesh::DisplacementMethod::Solid
                                                        ? mesh::DisplacementMethod::Mesh
                                                        : mesh::DisplacementMethod::Solid;
                });
                return "relief method switched";
            case 17:
                r_.doc.Edit([](DocumentEdit& e) { e.remeshEnabled = !e.remeshEnabled; });
                return "remesh switched";
            case 18:
                r_.doc.Edit([](DocumentEdit& e) { e.displacementEnabled = !e.displacementEnabled; });
                return "relief switched";
            case 19: {
                const auto shape = static_cast<std::uint32_t>(random_() % 3);
                return "mask added: " + std::to_string(r_.doc.AddMaskVolume(shape)) + " of shape " +
                       std::to_string(shape);
            }
            case 20:
                return ChangeMask();
            case 21: {
                if (r_.doc.maskVolumes.empty()) return "mask removed: none";
                const auto index = static_cast<std::int32_t>(random_() % r_.doc.maskVolumes.size());
                r_.doc.DeleteMaskVolume(index);
                return "mask removed: " + std::to_string(index);
            }
            default: {
                r_.doc.BuildComponents();
                if (r_.doc.components.empty()) return "Lay on Face: no face";
                const auto face = static_cast<std::int32_t>(random_() % r_.doc.components.size());
                r_.doc.LayOnFace(face);
                return "Lay on Face " + std::to_string(face);
            }
        }
    }

    // A mask moved over the neck or over a cube, grown over the whole part,
    // or switched off or on.
    std::string ChangeMask() {
        if (r_.doc.maskVolumes.empty()) return "mask changed: none";
        const auto index = static_cast<std::int32_t>(random_() % r_.doc.maskVolumes.size());
        mesh::MaskVolume volume = r_.doc.maskVolumes[static_cast<std::size_t>(index)];
        const mesh::TriangleMesh& part = r_.doc.workingPart;
        const mesh::Vec3f middle = (part.boundsMin + part.boundsMax) * 0.5f;
        std::string what;
        switch (random_() % 4) {
            case 0:
                volume.center = middle;
                volume.size = {3.0f, 3.0f, 3.0f};
                what = "over the middle";
                break;
            case 1:
                volume.center = part.boundsMin + mesh::Vec3f{3.0f, 3.0f, 3.0f};
                volume.size = {7.0f, 7.0f, 7.0f};
                what = "over a corner's cube";
                break;
            case 2:
                volume.center = middle;
                volume.size = (part.boundsMax - part.boundsMin) + mesh::Vec3f{2.0f, 2.0f, 2.0f};
                what = "over the whole part";
                break;
            default:
                volume.enabled = !volume.enabled;
                what = volume.enabled ? "switched on" : "switched off";
                break;
        }
        r_.doc.UpdateMaskVolume(index, volume);
        return "mask changed: " + std::to_string(index) + " " + what;
    }

    std::string Open(std::size_t which) {
        const Part& part = parts_[which];
        r_.doc.LoadTestShape(part.mesh, part.name, part.name, part.name);
        r_.host.defaultAnswer = QuestionAnswer::Yes;
        test::SetUpReliefSettings(r_, random_() % 2 == 0);
        r_.doc.Edit([](DocumentEdit& e) { e.remeshSettings.targetEdgeMillimetres = 1.5f; });
        runs_.clear();
        return "open " + CStringToUtf8(part.name);
    }

    // Process, stopped when the run reports `step`; a run that ends without
    // reaching it is taken in as it ended. Whether the stop was given.
    bool ProcessAndStopAt(const std::string& step) {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false, released = false;
        const mesh::AsyncPipeline* pipeline = &r_.doc.pipeline;
        r_.doc.pipeline.SetProgressWatcher([&](const std::string& text) {
            std::unique_lock<std::mutex> lock(mutex);
            if (text != step || reached) return;
            reached = true;
            changed.notify_all();
            while (!released && !pipeline->StopAsked()) changed.wait_for(lock, std::chrono::milliseconds(1));
        });
        r_.Process();
        bool stopped = false;
        if (r_.doc.processDecision == L"started: Process") {
            for (;;) {
                std::unique_lock<std::mutex> lock(mutex);
                if (reached) break;
                if (r_.doc.pipeline.WorkerFinished()) break;
                changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            if (reached) {
                r_.doc.StopProcessing();
                stopped = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                released = true;
                changed.notify_all();
            }
            EXPECT_TRUE(test::PollUntilApplied(r_.doc));
        }
        r_.doc.pipeline.SetProgressWatcher({});
        return stopped;
    }

    std::string SaveStl() {
        const std::filesystem::path path = folder_ / "saved.stl";
        std::filesystem::remove(path);
        r_.host.saveChoices.push_back(WideFromPath(path));
        r_.doc.OnFileSaveStl();
        r_.host.saveChoices.clear();
        const CString written = LastAfter(r_.Said(), L"Triangles written: ");
        if (std::filesystem::exists(path) && !written.empty()) {
            EXPECT_EQ(CStringToUtf8(written), FormatCount(BinaryStlTriangles(path))) << "the log's count of the file";
            HoldSavedFile(path);
        }
        return "Save STL";
    }

    // The file holds the bodies the check counted on it, and what the view
    // shows where the check changed nothing.
    void HoldSavedFile(const std::filesystem::path& path) {
        const mesh::StlImportResult file = mesh::LoadStlFile(path, mesh::StlImportOptions{});
        const std::size_t bodies = test::BodyCount(file.mesh);
        const CString holds = LastAfter(r_.Said(), L"the file holds ");
        for (const test::LogLine& line : r_.Said()) {
            const std::size_t at = line.text.find(L"the file holds ");
            if (at != CString::npos) {
                EXPECT_EQ(test::CountAfter(line.text.substr(at), L"the file holds "), static_cast<long long>(bodies))
                    << CStringToUtf8(line.text);
            }
        }
        if (!r_.SaidStarting(L"Fixed") && !r_.SaidStarting(L"Repaired")) {
            EXPECT_EQ(file.mesh.TriangleCount(), r_.doc.ShownMesh().TriangleCount())
                << "the file is not what the view shows\n" << test::Transcript(r_);
        }
    }

    std::string SaveProject() {
        const std::filesystem::path path = folder_ / "saved.rgproj";
        if (!r_.doc.SaveProject(WideFromPath(path))) return "Save Project refused";
        saved_ = true;
        savedInputs_ = Read(r_.doc);
        EXPECT_FALSE(r_.doc.IsModified()) << "the project was saved, yet the title marks changes";
        return "Save Project";
    }

    std::string OpenProject() {
        const std::filesystem::path path = folder_ / "saved.rgproj";
        if (!r_.doc.OpenProject(WideFromPath(path))) return "Open Project refused";
        runs_.clear();
        const Inputs now = Read(r_.doc);
        EXPECT_EQ(now.part.TriangleCount(), savedInputs_.part.TriangleCount()) << "the project's part";
        EXPECT_NEAR(test::EnclosedVolume(now.part), test::EnclosedVolume(savedInputs_.part),
                    1e-4 * std::fabs(test::EnclosedVolume(savedInputs_.part)) + 1e-6);
        EXPECT_EQ(now.remesh, savedInputs_.remesh);
        EXPECT_EQ(now.relief, savedInputs_.relief);
        EXPECT_EQ(now.simplify, savedInputs_.simplify);
        EXPECT_EQ(now.edge, savedInputs_.edge);
        EXPECT_EQ(now.strength, savedInputs_.strength);
        EXPECT_EQ(now.textureName, savedInputs_.textureName);
        EXPECT_TRUE(now.masks == savedInputs_.masks) << "the project's masks";
        EXPECT_FALSE(r_.doc.IsModified()) << "the project was just opened, yet the title marks changes";
        // The part read back from the project's file is what a save now keeps.
        savedInputs_ = now;
        return "Open Project";
    }

    void Hold(const std::string& step) {
        SCOPED_TRACE(step);
        CRidgeforgeDoc& doc = r_.doc;
        ASSERT_FALSE(doc.pipeline.IsRunning());
        if (!doc.HasPart()) return;
        doc.LogResultOutOfDate();
        const TriangleMesh& shown = doc.ShownMesh();
        const CString footer = doc.ProcessStatusText();
        if (footer == L"Up to date") {
            bool ran = false;
            for (const Inputs& run : runs_) ran = ran || SameForResult(run, Read(doc));
            EXPECT_TRUE(ran) << "up to date with inputs no finished run took in; against the last run: "
                             << (runs_.empty() ? "no run" : Differences(runs_.back(), Read(doc))) << "\n"
                             << test::Transcript(r_);
            EXPECT_TRUE(test::SameMesh(shown, doc.pipeline.PublishedMesh())) << "up to date, another mesh shown";
        }
        if (r_.SaidStarting(L"Stopped")) {
            EXPECT_NE(footer, L"Up to date");
            EXPECT_TRUE(test::SameMesh(shown, doc.workingPart)) << "a stop said the part is as it was";
        }
        HoldVerdict(shown);
        test::HoldVerdictOn(doc, shown);
        HoldJoin(shown);
        // What a save of the project now would keep differs from what was saved.
        if (saved_ && !Same(savedInputs_, Read(doc))) {
            EXPECT_TRUE(doc.IsModified()) << "changed since the save:" << Differences(savedInputs_, Read(doc));
        }
        const CString report = doc.MeshInformationReport();
        EXPECT_EQ(test::CountAfter(report, L"Bodies: "), static_cast<long long>(test::BodyCount(shown)));
        EXPECT_NE(report.find(L"  " + FormatCountOfWide(shown.TriangleCount(), "triangle", "triangles") + L"\r\n"),
                  CString::npos)
            << CStringToUtf8(report);
        if (const test::LogLine* line = r_.Processed(); line != nullptr && footer == L"Up to date") {
            EXPECT_EQ(
                line->text.rfind(L"Processed: " + FormatCountOfWide(shown.TriangleCount(), "triangle", "triangles"), 0),
                0u)
                << CStringToUtf8(line->text);
        }
        // A tool that changed the part logs the validation of the part it left.
        if (!test::SameMesh(before_, doc.workingPart) && !r_.Said().empty()) {
            const CString logged = LastAfter(r_.Said(), L"Triangles: ");
            if (!logged.empty()) {
                EXPECT_EQ(CStringToUtf8(logged), FormatCount(doc.workingPart.TriangleCount()));
            }
        }
    }

    // A tool that left more bodies than a part of closed bodies alone had
    // says so with the counts; one that left fewer tells a join or the
    // shells it lost.
    void HoldToolBodies(const CString& tool) {
        if (commands_ != kJoinCommands) return;
        const std::size_t before = test::BodyCount(before_), after = test::BodyCount(r_.doc.workingPart);
        if (after == before) return;
        CString split, fewer;
        for (const test::LogLine& line : r_.Said()) {
            if (line.text.find(tool + L" split the part: ") != CString::npos) split = line.text;
            if (line.text.find(L"pieces joined") != CString::npos ||
                line.text.find(L" joined into ") != CString::npos ||
                line.text.find(tool + L" changed the part's closed shells") != CString::npos) {
                fewer = line.text;
            }
        }
        if (after > before) {
            EXPECT_EQ(test::CountAfter(split, L"split the part: "), static_cast<long long>(before))
                << "a split by the tool untold\n"
                << test::Transcript(r_);
            EXPECT_EQ(test::CountAfter(split, L"went into it and "), static_cast<long long>(after))
                << test::Transcript(r_);
        } else {
            EXPECT_FALSE(fewer.empty()) << "bodies the tool ran together untold\n" << test::Transcript(r_);
            EXPECT_TRUE(split.empty()) << test::Transcript(r_);
        }
    }

    // The lines of the run shown that tell bodies joined, left apart or split
    // off, against the bodies of the part and of the result counted here.
    void HoldJoin(const TriangleMesh& shown) {
        CRidgeforgeDoc& doc = r_.doc;
        // A loose sheet or a cavity's wall is no body, which the count here
        // takes for one: only parts of closed bodies alone are held.
        if (commands_ != kJoinCommands || &shown == &doc.workingPart || r_.Processed() == nullptr) return;
        const std::size_t before = test::BodyCount(doc.workingPart), after = test::BodyCount(shown);
        CString joined, apart, split;
        for (const test::LogLine& line : r_.host.log) {
            // Save STL's check counts on its file, which HoldSavedFile holds.
            if (line.text.find(L"the file holds") != CString::npos) continue;
            if (line.text.find(L"oined ") != CString::npos && line.text.find(L"pieces") != CString::npos) joined = line.text;
            if (line.text.find(L"stayed apart: ") != CString::npos) apart = line.text;
            if (line.text.find(L" split the part: ") != CString::npos) split = line.text;
        }
        const std::string said = CStringToUtf8(joined + L" | " + apart + L" | " + split) + "\n" + test::Transcript(r_);
        if (!split.empty()) {
            EXPECT_EQ(test::CountAfter(split, L"went into it and "), static_cast<long long>(after)) << said;
        }
        if (!apart.empty()) {
            EXPECT_EQ(test::CountAfter(apart, L"the result holds "), static_cast<long long>(after)) << said;
        }
        if (!joined.empty() && split.empty()) {
            EXPECT_LT(after, before) << "a join told, no fewer bodies: " << said;
        }
        if (joined.empty() && split.empty()) {
            EXPECT_GE(after, before) << "bodies joined untold: " << said;
        }
        if (split.empty()) {
            EXPECT_LE(after, before) << "bodies split off untold: " << said;
        }
    }

    // The verdict against a validation made now: the part's in full, with
    // the crossing search, as import and the tools make it; a result's as
    // the run makes it (crossings are mended when it is saved).
    void HoldVerdict(const TriangleMesh& shown) {
        CRidgeforgeDoc& doc = r_.doc;
        const CString verdict = test::Section(doc.MeshInformationReport(), L"Verdict");
        const std::vector<std::string> said = VerdictSentences(verdict);
        if (&shown == &doc.workingPart) {
            const mesh::ValidationReport fresh =
                mesh::ValidateMesh(shown, mesh::ValidationOptions{0.001f, true, false, 40'000'000});
            EXPECT_EQ(said, fresh.problems) << "the part's verdict:\n" << CStringToUtf8(verdict);
            EXPECT_EQ(verdict.rfind(L"Verdict\r\n  " + Utf8ToCString(mesh::ValidationVerdictText(fresh)), 0), 0u)
                << CStringToUtf8(verdict);
            return;
        }
        const mesh::ValidationReport fresh =
            mesh::ValidateMesh(shown, mesh::ValidationOptions{0.001f, false, true, 40'000'000});
        for (const std::string& sentence : fresh.problems) {
            EXPECT_NE(std::find(said.begin(), said.end(), sentence), said.end())
                << "the result's verdict misses \"" << sentence << "\":\n"
                << CStringToUtf8(verdict);
        }
    }

    std::mt19937 random_;
    std::vector<Part> parts_;
    int commands_;
    Row r_;
    test::TempDir folder_;
    TriangleMesh before_;
    std::vector<Inputs> runs_;
    bool saved_ = false;
    Inputs savedInputs_;
};

// One test for each start of the random numbers, so that the sequences run
// side by side.
class ClaimsRandom : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ClaimsRandom, SequencesOfCommandsOverStressParts) {
    SCOPED_TRACE("random start " + std::to_string(GetParam()));
    Battery battery(GetParam());
    battery.Run(80);
}

// Short sequences over the two parts a join is about, many of them: the
// lines of joins and splits, the saved file and the title's mark of changes
// after each command.
class ClaimsJoinRandom : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ClaimsJoinRandom, ShortSequencesOverPartsTheJoinJoinsAndTheReliefSplits) {
    for (std::uint32_t sequence = 0; sequence < 25; ++sequence) {
        const std::uint32_t start = GetParam() * 1000 + sequence;
        SCOPED_TRACE("random start " + std::to_string(start));
        std::vector<Part> parts = JoinParts();
        if (start % 2 == 1) std::swap(parts[0], parts[1]);
        Battery battery(start, std::move(parts), kJoinCommands);
        battery.Run(6 + static_cast<int>(start % 5));
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ClaimsJoinRandom, ::testing::Range(1u, 9u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& param) {
                             return "Start" + std::to_string(param.param);
                         });

// The walk's shortest way to a split no join and no relief told: the necked
// part's three pieces remeshed into one body, then Process, whose finer
// cells lose the 0.3 mm bar: the result holds the two cubes apart, and the
// run says so and names it to the verdict.
TEST(ClaimsJoinSequence, ABodyTheRunSplitsIsToldWhereNeitherAJoinNorTheReliefTellsIt) {
    test::Row r;
    r.doc.LoadTestShape(JoinParts()[1].mesh, L"Necked", L"Necked", L"Necked");
    r.host.defaultAnswer = QuestionAnswer::Yes;
    test::SetUpReliefSettings(r, true);
    r.doc.Edit([](DocumentEdit& e) { e.remeshSettings.targetEdgeMillimetres = 1.5f; });
    r.host.remeshChoice = r.doc.remeshSettings;
    r.host.remeshChoice->targetEdgeMillimetres = 2.0f;
    r.doc.OnRemeshInputMesh();
    ASSERT_EQ(test::BodyCount(r.doc.workingPart), 1u);
    ASSERT_TRUE(r.ProcessToEnd());
    ASSERT_EQ(test::BodyCount(r.doc.ShownMesh()), 2u);
    std::size_t told = 0;
    for (const test::LogLine& line : r.host.log) {
        told += line.text.find(L"split the part: 1 body went into it and 2 bodies came out") != CString::npos ? 1 : 0;
    }
    EXPECT_EQ(told, 1u) << test::Transcript(r);
    EXPECT_NE(test::Section(r.doc.MeshInformationReport(), L"Verdict").find(L"split the part into more bodies"),
              CString::npos)
        << CStringToUtf8(r.doc.MeshInformationReport());
}

INSTANTIATE_TEST_SUITE_P(Starts, ClaimsRandom, ::testing::Values(11u, 23u, 37u, 41u, 53u, 67u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& param) {
                             return "Start" + std::to_string(param.param);
                         });

// How many of the log's lines hold `text`.
std::size_t LinesHolding(const test::Row& r, const CString& text) {
    std::size_t told = 0;
    for (const test::LogLine& line : r.host.log) told += line.text.find(text) != CString::npos ? 1 : 0;
    return told;
}

// A part of boxes held by bars made one body by Remesh Input Mesh at 2 mm,
// whose cells keep a 0.3 mm bar; finer cells lose it. By default the
// necked part.
void OpenNeckedAsOneBody(test::Row& r, const TriangleMesh& part = JoinParts()[1].mesh) {
    r.doc.LoadTestShape(part, L"Necked", L"Necked", L"Necked");
    r.host.defaultAnswer = QuestionAnswer::Yes;
    test::SetUpReliefSettings(r, false);
    r.host.remeshChoice = r.doc.remeshSettings;
    r.host.remeshChoice->targetEdgeMillimetres = 2.0f;
    r.doc.OnRemeshInputMesh();
    ASSERT_EQ(test::BodyCount(r.doc.workingPart), 1u);
}

// Without the relief the run's cautions were never worked out: a remesh alone
// that lost the bar left 2 bodies beside a verdict with nothing to say. At
// 2 mm the same run keeps the one body, and says nothing of a split.
TEST(ClaimsJoinSequence, ARemeshWithoutTheReliefThatSplitsThePartIsToldInTheLogThePaneAndTheVerdict) {
    for (const float edge : {2.0f, 1.5f}) {
        SCOPED_TRACE("edge " + std::to_string(edge));
        test::Row r;
        OpenNeckedAsOneBody(r);
        if (::testing::Test::HasFatalFailure()) return;
        r.doc.Edit([edge](DocumentEdit& e) {
            e.displacementEnabled = false;
            e.remeshSettings.targetEdgeMillimetres = edge;
        });
        ASSERT_TRUE(r.ProcessToEnd());
        const std::size_t bodies = test::BodyCount(r.doc.ShownMesh());
        ASSERT_EQ(bodies, edge == 2.0f ? 1u : 2u);
        const CString line = L"The run split the part: 1 body went into it and 2 bodies came out";
        EXPECT_EQ(LinesHolding(r, line), bodies == 2 ? 1u : 0u) << test::Transcript(r);
        EXPECT_EQ(LinesHolding(r, L"split"), bodies == 2 ? 1u : 0u) << test::Transcript(r);
        const test::InfoMessage* shown = r.Shown();
        EXPECT_EQ(shown != nullptr && shown->text.find(line) != CString::npos, bodies == 2) << test::Transcript(r);
        const CString verdict = test::Section(r.doc.MeshInformationReport(), L"Verdict");
        EXPECT_EQ(verdict.find(L"The run split the part into more bodies.") != CString::npos, bodies == 2)
            << CStringToUtf8(verdict);
        EXPECT_EQ(verdict.find(L"no problems") == CString::npos, bodies == 2) << CStringToUtf8(verdict);
    }
}

// Three cubes in a row: the remesh loses the 0.3 mm bar between the first
// two, and the relief cuts the 1.5 mm bar between the last two, which the
// remesh keeps. Each split is told with the bodies that went into the stage
// and came out of it, the remesh's first: only the relief's was told, as
// if it had made both.
TEST(ClaimsJoinSequence, WhereTheRemeshAndTheReliefBothSplitThePartEachIsToldWithItsOwnCounts) {
    TriangleMesh part = test::stress::Joined(JoinParts()[1].mesh, test::MakeGridBox({18, 0, 0}, {24, 6, 6}, 2));
    part = test::stress::Joined(part, test::MakeGridBox({15, 2.25f, 2.25f}, {18, 3.75f, 3.75f}, 1));
    test::Row r;
    OpenNeckedAsOneBody(r, part);
    if (::testing::Test::HasFatalFailure()) return;
    r.doc.Edit([](DocumentEdit& e) { e.remeshSettings.targetEdgeMillimetres = 1.5f; });
    ASSERT_TRUE(r.ProcessToEnd());
    ASSERT_EQ(test::BodyCount(r.doc.ShownMesh()), 3u);
    const CString remesh = L"The remesh split the part: 1 body went into it and 2 bodies came out";
    const CString relief = L"The relief split the part: 2 bodies went into it and 3 bodies came out";
    EXPECT_EQ(LinesHolding(r, remesh), 1u) << test::Transcript(r);
    EXPECT_EQ(LinesHolding(r, relief), 1u) << test::Transcript(r);
    EXPECT_EQ(LinesHolding(r, L"split the part"), 2u) << test::Transcript(r);
    const test::InfoMessage* shown = r.Shown();
    ASSERT_NE(shown, nullptr) << test::Transcript(r);
    EXPECT_LT(shown->text.find(remesh), shown->text.find(relief)) << test::Transcript(r);
    EXPECT_NE(shown->text.find(relief), CString::npos) << test::Transcript(r);
    const CString verdict = test::Section(r.doc.MeshInformationReport(), L"Verdict");
    EXPECT_NE(verdict.find(L"The remesh split the part into more bodies."), CString::npos) << CStringToUtf8(verdict);
    EXPECT_NE(verdict.find(L"The relief split the part"), CString::npos) << CStringToUtf8(verdict);
}

// Remesh Input Mesh told a body lost but not one gained: the part of one
// body remeshed at 1.5 mm came apart in silence. The three pieces the 2 mm
// remesh joined into one are a join, told as one, and no split.
TEST(ClaimsJoinSequence, RemeshInputMeshTellsTheBodiesItSplitThePartInto) {
    test::Row r;
    OpenNeckedAsOneBody(r);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(LinesHolding(r, L"split"), 0u) << test::Transcript(r);
    EXPECT_EQ(LinesHolding(r, L"3 pieces joined"), 1u) << test::Transcript(r);
    r.host.log.clear();
    r.host.remeshChoice->targetEdgeMillimetres = 1.5f;
    r.doc.OnRemeshInputMesh();
    ASSERT_EQ(test::BodyCount(r.doc.workingPart), 2u);
    const CString line = L"Remesh Input Mesh split the part: 1 body went into it and 2 bodies came out";
    EXPECT_EQ(LinesHolding(r, line), 1u) << test::Transcript(r);
    const test::InfoMessage* shown = r.Shown();
    ASSERT_NE(shown, nullptr) << test::Transcript(r);
    EXPECT_NE(shown->text.find(line), CString::npos) << test::Transcript(r);
    EXPECT_EQ(shown->kind, InfoKind::Caution);
}

// Found by the walk: the necked part processed with the remesh at 1.5 mm
// (its three pieces joined, and the bar lost: 3 bodies became 2), then with
// the remesh and the relief off. That run leaves the part as it is, 3
// bodies, yet told the earlier run's join again in the log and the pane.
TEST(ClaimsJoinSequence, ARunThatLeavesThePartAsItIsTellsNoJoinOfAnEarlierRun) {
    test::Row r;
    r.doc.LoadTestShape(JoinParts()[1].mesh, L"Necked", L"Necked", L"Necked");
    r.host.defaultAnswer = QuestionAnswer::Yes;
    test::SetUpReliefSettings(r, false);
    r.doc.Edit([](DocumentEdit& e) { e.remeshSettings.targetEdgeMillimetres = 1.5f; });
    ASSERT_TRUE(r.ProcessToEnd());
    ASSERT_EQ(LinesHolding(r, L"3 bodies became 2"), 1u) << test::Transcript(r);
    r.doc.Edit([](DocumentEdit& e) {
        e.remeshEnabled = false;
        e.displacementEnabled = false;
    });
    r.host.log.clear();
    ASSERT_TRUE(r.ProcessToEnd());
    ASSERT_EQ(test::BodyCount(r.doc.ShownMesh()), 3u);
    EXPECT_EQ(LinesHolding(r, L"oined"), 0u) << test::Transcript(r);
    EXPECT_EQ(LinesHolding(r, L"split"), 0u) << test::Transcript(r);
    const test::InfoMessage* shown = r.Shown();
    EXPECT_TRUE(shown == nullptr || shown->text.find(L"oined") == CString::npos) << test::Transcript(r);
    const CString verdict = test::Section(r.doc.MeshInformationReport(), L"Verdict");
    EXPECT_EQ(verdict.find(L"apart"), CString::npos) << CStringToUtf8(verdict);
}

}  // namespace
}  // namespace ridgeforge
