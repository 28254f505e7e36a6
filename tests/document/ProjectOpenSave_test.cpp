#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>

#include "document/DocumentText.h"
#include "document/PlacementSnapshot.h"
#include "document/ProjectFile.h"
#include "document/RidgeforgeDoc.h"
#include "textures/HeightMapImage.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "mesh/TestShapes.h"
#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "testing/Shapes.h"
#include "tests/document/FakeHost.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/NamesAbroad.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
using test::HostedDocument;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteStl(const fs::path& path, const mesh::TriangleMesh& mesh) {
    const std::vector<std::uint8_t> bytes = test::BinaryStl(test::FacetsOf(mesh));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> StlFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".stl") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

CString W(const fs::path& path) { return WideFromPath(path); }

// A count past the masks the file holds makes none up: the open takes the
// masks the file holds and says what the count was held to.
TEST(ProjectOpen, MaskCountsAreHeldToTheMasksTheFileHolds) {
    test::TempDir dir("masks");
    HostedDocument d;
    test::WriteTextFile(dir / "many.rgproj",
                        R"({"application": "Ridgeforge project", "part": {"testShape": "cube"}, "maskCount": 300})");
    ASSERT_TRUE(d.doc.OpenProject(W(dir / "many.rgproj")));
    EXPECT_TRUE(d.doc.maskVolumes.empty());
    EXPECT_TRUE(
        d.host.Logged(L"The project's mask count 300 is outside what the program allows (the masks the "
                      L"project holds, at most 256), so 0 is used."));

    test::WriteTextFile(dir / "two.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube"},
        "maskCount": 2, "mask0": {"shape": "sphere", "name": "Keep off"}})");
    ASSERT_TRUE(d.doc.OpenProject(W(dir / "two.rgproj")));
    ASSERT_EQ(d.doc.maskVolumes.size(), 1u);
    EXPECT_EQ(d.doc.maskVolumes[0].shape, mesh::MaskShape::Sphere);
    EXPECT_EQ(d.doc.maskVolumes[0].name, "Keep off");
    EXPECT_TRUE(
        d.host.Logged(L"The project's mask count 2 is outside what the program allows (the masks the "
                      L"project holds, at most 256), so 1 is used."));
    EXPECT_TRUE(d.host.Logged(L"Project opened: "));
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_TRUE(d.doc.undoStack.empty());
}

TEST(ProjectOpen, FilesThatAreNoProjectOfOursAreRefusedWithoutChange) {
    test::TempDir dir("foreign");
    HostedDocument d;
    d.doc.OnTestCylinder();
    test::WriteTextFile(dir / "blank.rgproj",
                        R"({"application": "Ridgeforge project ", "part": {"testShape": "cube"}})");
    EXPECT_FALSE(d.doc.OpenProject(W(dir / "blank.rgproj")));
    EXPECT_EQ(d.host.log.back().text, L"Project not opened: the file is not a Ruvolta project");
    EXPECT_EQ(d.host.log.back().kind, LogKind::Error);
    EXPECT_EQ(d.host.LastInfo()->text, L"This project could not be opened.\nthe file is not a Ruvolta project");
    test::WriteTextFile(dir / "array.rgproj", "[]");
    EXPECT_FALSE(d.doc.OpenProject(W(dir / "array.rgproj")));
    EXPECT_EQ(d.host.log.back().text, L"Project not opened: the file is not a project (it could not be read as one)");
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem);
    test::WriteTextFile(dir / "pyramid.rgproj",
                        R"({"application": "Ridgeforge project", "part": {"testShape": "pyramid"}})");
    EXPECT_FALSE(d.doc.OpenProject(W(dir / "pyramid.rgproj")));
    EXPECT_EQ(d.doc.testShape, "cylinder");

    // A project that is not there is called missing.
    EXPECT_FALSE(
        d.doc.OpenProject(W(dir / "\xd0\xbd\xd0\xb5\xd1\x82 \xd1\x82\xd0\xb0\xd0\xba\xd0\xbe\xd0\xb3\xd0\xbe.rgproj")));
    EXPECT_EQ(d.host.log.back().text, L"Project not opened: the file could not be read: No such file or directory");
    EXPECT_EQ(d.host.LastInfo()->text,
              L"This project could not be opened.\nthe file could not be read: No such file or directory");
    EXPECT_EQ(d.doc.testShape, "cylinder");
}

TEST(ProjectOpen, OutOfRangeNumbersAreHeldWithALine) {
    test::TempDir dir("ranges");
    HostedDocument d;
    d.doc.OnTestCube();
    d.doc.SetOccupancyCells(128);
    d.doc.maximumTriangles = 5;
    test::WriteTextFile(dir / "p.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube"},
        "occupancyCells": 4294967296, "maximumTriangles": -1, "displayTriangles": 123})");
    ASSERT_TRUE(d.doc.OpenProject(W(dir / "p.rgproj")));
    // Read as the numbers they are, then held to what the program allows, each named.
    EXPECT_EQ(d.doc.occupancyCells, 256);
    EXPECT_EQ(d.doc.maximumTriangles, 100'000u);
    EXPECT_EQ(d.doc.displayTriangles, 100'000u);
    EXPECT_TRUE(
        d.host.Logged(L"The project's test grid (cells across) 4294967296 is outside what the program allows "
                      L"(128, 256 or 512), so 256 is used."));
    EXPECT_TRUE(
        d.host.Logged(L"The project's triangle limit -1 is outside what the program allows (100,000 to "
                      L"200,000,000), so 100,000 is used."));

    // A pattern this program does not make keeps the texture in use.
    d.doc.ApplyProceduralTexture(mesh::procedural::CreateTexture("Dots"), L"");
    test::WriteTextFile(dir / "q.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube"},
        "texture": {"procedural": "Plaid", "proceduralParameters": "size=3"}})");
    ASSERT_TRUE(d.doc.OpenProject(W(dir / "q.rgproj")));
    ASSERT_NE(d.doc.proceduralTexture, nullptr);
    EXPECT_EQ(std::string(d.doc.proceduralTexture->Name()), "Dots");
    EXPECT_TRUE(d.host.Logged(L"The project's procedural texture \"Plaid\" is not one this program makes"));
}

TEST(ProjectOpen, AMovedProjectFindsItsPartBesideIt) {
    test::TempDir dir("moved");
    fs::create_directories(dir / "\xc3\xa4");
    WriteStl(dir / "\xc3\xa4" / "part.stl", test::MakeBox({0, 0, 0}, {10, 10, 10}));
    HostedDocument d;
    ASSERT_TRUE(d.doc.ImportPart(W(dir / "\xc3\xa4" / "part.stl")));
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "\xc3\xa4" / "p.rgproj")));
    // A copy elsewhere with a different part of the same name.
    fs::create_directories(dir / "b");
    fs::copy_file(dir / "\xc3\xa4" / "p.rgproj", dir / "b" / "p.rgproj");
    WriteStl(dir / "b" / "part.stl", test::MakeBox({0, 0, 0}, {30, 10, 10}));
    HostedDocument e;
    ASSERT_TRUE(e.doc.OpenProject(W(dir / "b" / "p.rgproj")));
    EXPECT_EQ(fs::path(CStringToUtf8(e.doc.partName)).lexically_normal(), (dir / "b" / "part.stl").lexically_normal());
    EXPECT_NEAR(e.doc.workingPart.boundsMax.x, 30.0f, 1e-4f);
}

TEST(ProjectOpen, AMissingPartAnsweredNoChangesNothing) {
    test::TempDir dir("missing");
    HostedDocument d;
    d.doc.OnTestCube();
    d.doc.AddMaskVolume(0);
    d.doc.SetModifiedFlag(true);
    const std::string missing = (dir / "gone.stl").string();
    test::WriteTextFile(dir / "p.rgproj",
                        R"({"application": "Ridgeforge project", "part": {"path": ")" + missing + R"("}})");
    d.host.answers = {QuestionAnswer::No};
    EXPECT_FALSE(d.doc.OpenProject(W(dir / "p.rgproj")));
    ASSERT_EQ(d.host.questions.size(), 1u);
    EXPECT_EQ(d.host.questions[0], L"The project's part was not found:\n" + Utf8ToCString(missing) + L"\n\nFind it?");
    EXPECT_EQ(d.host.LastInfo()->text, L"The project's part was not found:\n" + Utf8ToCString(missing));
    EXPECT_EQ(d.doc.testShape, "cube");
    EXPECT_EQ(d.doc.maskVolumes.size(), 1u);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_TRUE(d.doc.projectPath.empty());

    // Yes and then Cancel in the picker: the same, without a message.
    const std::size_t infos = d.host.info.size();
    d.host.answers = {QuestionAnswer::Yes};
    EXPECT_FALSE(d.doc.OpenProject(W(dir / "p.rgproj")));
    EXPECT_EQ(d.host.info.size(), infos);
    ASSERT_EQ(d.host.openRequests.size(), 1u);
    EXPECT_EQ(d.host.openRequests[0].fileName, L"gone.stl");
    EXPECT_EQ(d.host.openRequests[0].defaultExtension, L"stl");
    EXPECT_EQ(d.doc.maskVolumes.size(), 1u);

    // Yes and a file chosen: that part opens.
    WriteStl(dir / "found.stl", test::MakeBox({0, 0, 0}, {5, 6, 7}));
    d.host.answers = {QuestionAnswer::Yes};
    d.host.openChoices = {W(dir / "found.stl")};
    EXPECT_TRUE(d.doc.OpenProject(W(dir / "p.rgproj")));
    EXPECT_EQ(d.doc.partName, W(dir / "found.stl"));
    EXPECT_TRUE(d.doc.maskVolumes.empty());
}

// A folder named in a right-to-left script is isolated in the log's lines,
// each such part on its own and the whole path from the words around it.
TEST(ProjectSave, NamesInRightToLeftScriptsAreIsolatedInTheLog) {
    test::TempDir dir("rtl");
    const std::string hebrew = "\xd7\x97\xd7\x9c\xd7\xa7";  // U+05D7 U+05DC U+05E7
    fs::create_directories(dir / hebrew);
    HostedDocument d;
    d.doc.OnTestCube();
    ASSERT_TRUE(d.doc.SaveProject(W(dir / hebrew / "t.rgproj")));
    const CString fsi(1, wchar_t(0x2068));
    const CString pdi(1, wchar_t(0x2069));
    const CString isolated = CString(1, wchar_t(0x200E)) + fsi + W(dir.Path()) + L"/" + fsi + L"\u05D7\u05DC\u05E7" +
                             pdi + L"/t.rgproj" + pdi;
    EXPECT_EQ(d.host.log.back().text, L"Project saved: " + isolated);
    ASSERT_TRUE(d.doc.OpenProject(W(dir / hebrew / "t.rgproj")));
    EXPECT_TRUE(d.host.Logged(L"Opening project " + isolated));
    EXPECT_EQ(d.host.log.back().text, L"Project opened: " + isolated);
}

TEST(ProjectSave, AnUnchangedTestShapeWritesNoPartAndStaysATestShape) {
    test::TempDir dir("shape");
    HostedDocument d;
    d.doc.OnTestCube();
    d.doc.SetModifiedFlag(true);
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "t.rgproj")));
    EXPECT_TRUE(StlFilesIn(dir.Path()).empty());
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.doc.projectPath, W(dir / "t.rgproj"));
    EXPECT_EQ(d.doc.GetPathName(), W(dir / "t.rgproj"));
    EXPECT_EQ(d.host.log.back().text, L"Project saved: " + W(dir / "t.rgproj"));
    ProjectFileData record;
    std::string error;
    ASSERT_TRUE(ReadProjectJson(dir / "t.rgproj", record, error));
    EXPECT_EQ(record.testShape, "cube");
    EXPECT_TRUE(record.partPath.empty());
}

class ChangedPart : public ::testing::Test {
protected:
    void SetUp() override {
        WriteStl(dir / "source.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
        ASSERT_TRUE(d.doc.ImportPart(W(dir / "source.stl")));
    }
    // What an input-mesh tool does to the part.
    void ChangePart(float top) {
        d.doc.partAsLoaded = test::MakeBox({0, 0, 0}, {10, 20, top});
        d.doc.ReplaceInputMesh();
        d.doc.partChanged = true;
        d.doc.SetModifiedFlag(true);
    }
    test::TempDir dir{"changed"};
    HostedDocument d;
};

TEST_F(ChangedPart, SavesTakeTheNextFreeNameAndKeepEveryEarlierPart) {
    const fs::path project = dir / "P.rgproj";
    ChangePart(31.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(StlFilesIn(dir.Path()), (std::vector<std::string>{"P part.stl", "source.stl"}));
    EXPECT_EQ(d.doc.partName, W(dir / "P part.stl"));
    EXPECT_FALSE(d.doc.partChanged);
    EXPECT_TRUE(d.host.Logged(L"The part was changed after it was opened, so it is saved beside the project: "));
    const std::string first = ReadBytes(dir / "P part.stl");
    ChangePart(32.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(StlFilesIn(dir.Path()), (std::vector<std::string>{"P part 2.stl", "P part.stl", "source.stl"}));
    ChangePart(33.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(StlFilesIn(dir.Path()),
              (std::vector<std::string>{"P part 2.stl", "P part 3.stl", "P part.stl", "source.stl"}));
    EXPECT_EQ(ReadBytes(dir / "P part.stl"), first);
    // The part beside the project is the latest one.
    HostedDocument e;
    ASSERT_TRUE(e.doc.OpenProject(W(project)));
    EXPECT_NEAR(e.doc.workingPart.boundsMax.z, 33.0f, 1e-4f);

    // A file of someone else's where the part would go is kept.
    test::WriteTextFile(dir / "Q part.stl", "foreign");
    ChangePart(34.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "Q.rgproj")));
    EXPECT_EQ(test::ReadTextFile(dir / "Q part.stl"), "foreign");
    EXPECT_TRUE(fs::exists(dir / "Q part 2.stl"));
    EXPECT_EQ(ReadBytes(dir / "P part.stl"), first);
}

TEST_F(ChangedPart, ThePartTheUserOpenedIsNeverTouchedEvenUnderACandidateName) {
    // The user's own "Thing part.stl" (a header of its own), saved as "Thing.rgproj".
    const fs::path project = dir / "Thing.rgproj";
    WriteStl(dir / "Thing part.stl", test::MakeBox({0, 0, 0}, {5, 6, 7}));
    const std::string users = ReadBytes(dir / "Thing part.stl");
    ASSERT_TRUE(d.doc.ImportPart(W(dir / "Thing part.stl")));
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(StlFilesIn(dir.Path()), (std::vector<std::string>{"Thing part.stl", "source.stl"}));

    // Repaired and saved again: the changed part goes beside, the user's file stays.
    ChangePart(31.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(StlFilesIn(dir.Path()), (std::vector<std::string>{"Thing part 2.stl", "Thing part.stl", "source.stl"}));
    ChangePart(32.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(StlFilesIn(dir.Path()),
              (std::vector<std::string>{"Thing part 2.stl", "Thing part 3.stl", "Thing part.stl", "source.stl"}));
    EXPECT_EQ(ReadBytes(dir / "Thing part.stl"), users);
    HostedDocument e;
    ASSERT_TRUE(e.doc.OpenProject(W(project)));
    EXPECT_NEAR(e.doc.workingPart.boundsMax.z, 32.0f, 1e-4f);
}

// Each project file of the folder, and the bytes its part had when it was saved.
using NamedParts = std::map<fs::path, std::string>;

// Every project still names a part that is there and whole.
void ExpectEveryPartThere(const NamedParts& projects, const std::string& after) {
    for (const auto& [project, bytes] : projects) {
        ProjectFileData record;
        std::string error;
        ASSERT_TRUE(ReadProjectJson(project, record, error)) << after << ": " << error;
        const fs::path part = PathFromWide(record.partPath);
        EXPECT_TRUE(fs::exists(part)) << after << ": " << project.filename() << " names " << part;
        EXPECT_EQ(ReadBytes(part), bytes) << after << ": " << project.filename() << " names " << part;
    }
}

TEST_F(ChangedPart, ProjectsSharingAPartNeverLoseItToEachOthersSaves) {
    // Two parts, each changed and saved as a project (P, S), each project
    // then saved under a second name without a change (Q, T), so that two
    // projects name each part. Then each project in turn is changed and saved.
    NamedParts projects;
    const auto saved = [&](HostedDocument& document, const fs::path& project) {
        ASSERT_TRUE(document.doc.SaveProject(W(project)));
        projects[project] = ReadBytes(PathFromWide(document.doc.partName));
    };
    ChangePart(31.0f);
    saved(d, dir / "P.rgproj");
    {
        HostedDocument q;
        ASSERT_TRUE(q.doc.OpenProject(W(dir / "P.rgproj")));
        saved(q, dir / "Q.rgproj");
    }
    EXPECT_EQ(projects[dir / "Q.rgproj"], projects[dir / "P.rgproj"]);
    WriteStl(dir / "other.stl", test::MakeTorus(8.0f, 2.0f, 24, 12));
    HostedDocument s;
    ASSERT_TRUE(s.doc.ImportPart(W(dir / "other.stl")));
    s.doc.partAsLoaded = test::MakeBox({0, 0, 0}, {4, 4, 4});
    s.doc.ReplaceInputMesh();
    s.doc.partChanged = true;
    saved(s, dir / "S.rgproj");
    {
        HostedDocument t;
        ASSERT_TRUE(t.doc.OpenProject(W(dir / "S.rgproj")));
        saved(t, dir / "T.rgproj");
    }
    ExpectEveryPartThere(projects, "after the saves without a change");

    float top = 40.0f;
    for (const char* name : {"P", "Q", "S", "T", "P", "T"}) {
        const fs::path project = dir / (std::string(name) + ".rgproj");
        HostedDocument e;
        ASSERT_TRUE(e.doc.OpenProject(W(project)));
        e.doc.partAsLoaded = test::MakeBox({0, 0, 0}, {10, 20, top += 1.0f});
        e.doc.ReplaceInputMesh();
        e.doc.partChanged = true;
        saved(e, project);
        ExpectEveryPartThere(projects, std::string("after a save of ") + name);
    }
    // Every project opens, with the part of its own last save.
    for (const auto& [project, bytes] : projects) {
        HostedDocument e;
        EXPECT_TRUE(e.doc.OpenProject(W(project))) << project;
        EXPECT_EQ(ReadBytes(PathFromWide(e.doc.partName)), bytes) << project;
    }
}

TEST_F(ChangedPart, LeftoversOfKilledSavesNeverBlockASave) {
    // What killed saves and another instance left: a part nobody names, an
    // empty file, half an STL and a link to nowhere, under the first names.
    WriteStl(dir / "R part.stl", test::MakeBox({0, 0, 0}, {1, 1, 1}));
    test::WriteTextFile(dir / "R part 2.stl", "");
    test::WriteTextFile(dir / "R part 3.stl", "solid half");
    fs::create_symlink("nowhere.stl", dir / "R part 4.stl");
    std::map<std::string, std::string> planted;
    for (const char* name : {"R part.stl", "R part 2.stl", "R part 3.stl"}) planted[name] = ReadBytes(dir / name);
    ChangePart(31.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "R.rgproj")));
    EXPECT_EQ(d.doc.partName, W(dir / "R part 5.stl"));
    for (const auto& [name, bytes] : planted) EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "R part 4.stl")));
    EXPECT_FALSE(fs::exists(dir / "nowhere.stl"));
    HostedDocument e;
    ASSERT_TRUE(e.doc.OpenProject(W(dir / "R.rgproj")));
    EXPECT_NEAR(e.doc.workingPart.boundsMax.z, 31.0f, 1e-4f);
    // The next save goes on past them too.
    ChangePart(32.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "R.rgproj")));
    EXPECT_EQ(d.doc.partName, W(dir / "R part 6.stl"));
}

// The corners of every triangle in order: the part as it is shown.
std::vector<mesh::Vec3f> Corners(const mesh::TriangleMesh& mesh) {
    std::vector<mesh::Vec3f> corners;
    for (const std::uint32_t index : mesh.indices) corners.push_back(mesh.vertices[index].position);
    return corners;
}

// The part file a saved project names.
fs::path NamedPart(const fs::path& project) {
    ProjectFileData record;
    std::string error;
    EXPECT_TRUE(ReadProjectJson(project, record, error)) << error;
    return PathFromWide(record.partPath).lexically_normal();
}

// The change time of a file as the system keeps it, read here and not
// through the stamp under test, so that a stamp that leaves it out cannot
// keep this wait from ending.
std::optional<timespec> ChangeTimeOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return info.st_ctim;
}

// Waits until a file changed now gets another change time than `file` has:
// where the system keeps the change time in ticks of a few milliseconds, a
// rewrite right after the read could otherwise keep it. A clock that does
// not move within a few seconds fails the test rather than hold it up.
void LetTheChangeTimeMove(const fs::path& folder, const fs::path& file) {
    const std::optional<timespec> was = ChangeTimeOf(file);
    ASSERT_TRUE(was.has_value());
    const fs::path probe = folder / "clock probe";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool moved = false;
    while (!moved && std::chrono::steady_clock::now() < deadline) {
        test::WriteTextFile(probe, "tick");
        const std::optional<timespec> now = ChangeTimeOf(probe);
        moved = now && (now->tv_sec != was->tv_sec || now->tv_nsec != was->tv_nsec);
    }
    fs::remove(probe);
    EXPECT_TRUE(moved) << "the file system's change time did not move in 5 s";
}

// Writes `mesh` into `part` again after deleting it, until the file system
// hands the old inode back to the new file (it does so at once on ext4; some
// file systems never do). True when it did.
bool RewriteUnderTheSameInode(const fs::path& part, const mesh::TriangleMesh& mesh) {
    const std::optional<platform::FileStamp> was = platform::StampOfFile(part);
    for (int tries = 0; was && tries < 20; ++tries) {
        fs::remove(part);
        WriteStl(part, mesh);
        const std::optional<platform::FileStamp> now = platform::StampOfFile(part);
        if (now && now->inode == was->inode && now->device == was->device) return true;
    }
    return false;
}

// A part whose file went away after it was read (deleted, moved away, or
// the file behind its link deleted), or whose file now holds another part
// (one moved over it, or rewritten in place, or a link turned to another
// file), is saved beside the project, which then reopens with the part that
// was shown. Each of the file's marks tells on its own: which file it is,
// its size, its time, its change time (a rewrite of the same size with its
// time set back, or a new file under the old inode), whether it can be read.
// A file left as it was, even through a link, is named as it is and nothing
// is written beside it.
TEST(ProjectSave, APartWhoseFileIsGoneOrHoldsAnotherPartIsSavedBesideTheProject) {
    const mesh::TriangleMesh shownPart = test::MakeBox({0, 0, 0}, {10, 20, 30});
    // As many triangles as the shown part: a file of the same size.
    const mesh::TriangleMesh samePartSize = test::MakeBox({0, 0, 0}, {30, 20, 10});
    const mesh::TriangleMesh otherPartSize = test::MakeTorus(8.0f, 2.0f, 24, 12);
    using Change = std::function<void(const fs::path& folder, const fs::path& part)>;
    struct Case {
        const char* name;
        bool throughLink;  // the part is opened as "part.stl", a link to "a.stl"
        Change change;
        const wchar_t* said;  // empty: the file is still the part
        // Said instead when the file system gave the rewritten file a new inode.
        const wchar_t* saidOfANewInode = nullptr;
    };
    bool sameInode = false;
    const auto sameTimeAs = [](const fs::path& from, const fs::path& to) {
        fs::last_write_time(to, fs::last_write_time(from));
    };
    const std::vector<Case> cases = {
        {"untouched", false, [](const fs::path&, const fs::path&) {}, L""},
        {"untouched through a link", true, [](const fs::path&, const fs::path&) {}, L""},
        {"deleted", false, [](const fs::path&, const fs::path& part) { fs::remove(part); }, L"is gone"},
        {"moved away", false,
         [](const fs::path& folder, const fs::path& part) {
             fs::create_directories(folder / "away");
             fs::rename(part, folder / "away" / "part.stl");
         },
         L"is gone"},
        {"the file behind the link deleted", true,
         [](const fs::path& folder, const fs::path&) { fs::remove(folder / "a.stl"); }, L"is gone"},
        {"another file of the same size and time moved over it", false,
         [&](const fs::path& folder, const fs::path& part) {
             WriteStl(folder / "b.stl", samePartSize);
             sameTimeAs(part, folder / "b.stl");
             fs::rename(folder / "b.stl", part);
         },
         L"was replaced by another file"},
        {"the link turned to a file of the same size and time", true,
         [&](const fs::path& folder, const fs::path& part) {
             WriteStl(folder / "b.stl", samePartSize);
             sameTimeAs(folder / "a.stl", folder / "b.stl");
             fs::remove(part);
             fs::create_symlink("b.stl", part);
         },
         L"was replaced by another file"},
        {"rewritten in place, only the time differs", false,
         [&](const fs::path&, const fs::path& part) {
             const fs::file_time_type was = fs::last_write_time(part);
             WriteStl(part, samePartSize);
             fs::last_write_time(part, was + std::chrono::seconds(1));
         },
         L"was changed since it was read"},
        {"rewritten in place, only the size differs", false,
         [&](const fs::path&, const fs::path& part) {
             const fs::file_time_type was = fs::last_write_time(part);
             WriteStl(part, otherPartSize);
             fs::last_write_time(part, was);
         },
         L"was changed since it was read"},
        {"rewritten in place with the same size and its time set back", false,
         [&](const fs::path&, const fs::path& part) {
             const fs::file_time_type was = fs::last_write_time(part);
             WriteStl(part, samePartSize);
             fs::last_write_time(part, was);
         },
         L"was changed since it was read"},
        {"deleted and written again under the same inode with the same size and time", false,
         [&](const fs::path&, const fs::path& part) {
             const fs::file_time_type was = fs::last_write_time(part);
             sameInode = RewriteUnderTheSameInode(part, samePartSize);
             fs::last_write_time(part, was);
         },
         L"was changed since it was read", L"was replaced by another file"},
        {"its reading refused", false,
         [](const fs::path&, const fs::path& part) { platform::RefuseReadingFile(part, EACCES); },
         L"can no longer be read (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("stamp");
        const fs::path part = dir / "part.stl";
        const fs::path project = dir / "p.rgproj";
        const fs::path beside = dir / "p part.stl";
        if (c.throughLink) {
            WriteStl(dir / "a.stl", shownPart);
            fs::create_symlink("a.stl", part);
        } else {
            WriteStl(part, shownPart);
        }
        HostedDocument d;
        ASSERT_TRUE(d.doc.ImportPart(W(part)));
        const std::vector<mesh::Vec3f> shown = Corners(d.doc.partAsLoaded);
        LetTheChangeTimeMove(dir.Path(), part);
        sameInode = true;
        c.change(dir.Path(), part);
        const std::string left = ReadBytes(part);
        const bool saved = d.doc.SaveProject(W(project));
        platform::RefuseReadingFile({}, 0);
        ASSERT_TRUE(saved);
        EXPECT_EQ(d.host.log.back().text, L"Project saved: " + W(project));
        const wchar_t* said = sameInode || c.saidOfANewInode == nullptr ? c.said : c.saidOfANewInode;
        if (*said == L'\0') {
            EXPECT_EQ(NamedPart(project), part.lexically_normal());
            EXPECT_FALSE(fs::exists(beside));
            EXPECT_FALSE(d.host.Logged(L"The part's file"));
            EXPECT_EQ(d.doc.partName, W(part));
        } else {
            EXPECT_EQ(NamedPart(project), beside.lexically_normal());
            const std::vector<test::LogLine> warned = d.host.log;
            const CString line = L"The part's file " + W(part) + L" " + said +
                                 L", so the part that is open is saved beside the project: " + W(beside);
            EXPECT_TRUE(std::any_of(warned.begin(), warned.end(), [&](const test::LogLine& l) {
                return l.text == line && l.kind == LogKind::Warning;
            })) << CStringToUtf8(line);
            EXPECT_EQ(d.doc.partName, W(beside));
            // Whatever is at the old name now is left as it is.
            EXPECT_EQ(ReadBytes(part), left);
        }
        HostedDocument e;
        EXPECT_TRUE(e.doc.OpenProject(W(project)));
        EXPECT_TRUE(e.host.questions.empty());
        EXPECT_EQ(Corners(e.doc.partAsLoaded), shown);
    }
}

// The part beside the project is written under a name no file holds, in
// every script: past another project's part under the first name and a link
// planted at the temporary name, and neither is touched. The next save finds
// the part in that file and writes nothing more.
TEST(ProjectSave, APartWhoseFileIsGoneIsSavedUnderAFreeNameInAnyScript) {
    for (const std::string& stem : test::NamesAbroad()) {
        SCOPED_TRACE(stem);
        test::TempDir dir("gone");
        const fs::path folder = dir / stem;
        fs::create_directories(folder);
        const fs::path part = folder / (stem + ".stl");
        const fs::path project = folder / (stem + ".rgproj");
        WriteStl(part, test::MakeBox({0, 0, 0}, {10, 20, 30}));
        HostedDocument d;
        ASSERT_TRUE(d.doc.ImportPart(W(part)));
        const std::vector<mesh::Vec3f> shown = Corners(d.doc.partAsLoaded);

        const fs::path others = folder / (stem + " part.stl");
        WriteStl(others, test::MakeBox({0, 0, 0}, {1, 2, 3}));
        const std::string othersBytes = ReadBytes(others);
        test::WriteTextFile(folder / "users.txt", "the user's");
        const fs::path beside = folder / (stem + " part 2.stl");
        fs::create_symlink("users.txt", folder / (stem + " part 2.stl.0000002a.part"));
        platform::UseTemporaryNumbers({0x2a, 0x2b});
        fs::remove(part);
        const bool saved = d.doc.SaveProject(W(project));
        platform::ClearSafeWriteHooks();
        ASSERT_TRUE(saved);
        EXPECT_TRUE(d.host.Logged(L"The part's file " + NameInText(W(part)) +
                                  L" is gone, so the part that is open is saved beside the project: " +
                                  NameInText(W(beside))));
        EXPECT_EQ(NamedPart(project), beside.lexically_normal());
        EXPECT_EQ(ReadBytes(others), othersBytes);
        EXPECT_EQ(test::ReadTextFile(folder / "users.txt"), "the user's");

        ASSERT_TRUE(d.doc.SaveProject(W(project)));
        EXPECT_EQ(d.host.CountLogged(L"so the part that is open is saved beside the project"), 1);
        EXPECT_EQ(StlFilesIn(folder),
                  (std::vector<std::string>{beside.filename().string(), others.filename().string()}));
        EXPECT_EQ(NamedPart(project), beside.lexically_normal());

        HostedDocument e;
        EXPECT_TRUE(e.doc.OpenProject(W(project)));
        EXPECT_TRUE(e.host.questions.empty());
        EXPECT_EQ(Corners(e.doc.partAsLoaded), shown);
    }
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Run in a process of its own: a project saved with its changed part, then
// saved again after a change under a file size limit that the part passes,
// and once more under one that only the project file passes. 0 when both are
// refused as too large, with the old project and its part whole and nothing
// else left in the folder; the failures otherwise, named on the error output.
int SaveProjectUnderSizeLimits(const fs::path& dir) {
    WriteStl(dir / "source.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
    HostedDocument d;
    if (!d.doc.ImportPart(W(dir / "source.stl"))) return 100;
    const auto change = [&d](float top) {
        d.doc.partAsLoaded = test::MakeBox({0, 0, 0}, {10, 20, top});
        d.doc.ReplaceInputMesh();
        d.doc.partChanged = true;
        d.doc.SetModifiedFlag(true);
    };
    const fs::path project = dir / "P.rgproj";
    change(31.0f);
    if (!d.doc.SaveProject(W(project))) return 101;
    const std::string projectBytes = ReadBytes(project);
    const std::string partBytes = ReadBytes(dir / "P part.stl");
    const std::vector<std::string> listing = Entries(dir);
    int failures = 0;
    const auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "%s; last log line: %ls\n", what, d.host.log.back().text.c_str());
            ++failures;
        }
    };
    for (const rlim_t bytes : {rlim_t{partBytes.size() - 1}, rlim_t{partBytes.size() + 1}}) {
        if (projectBytes.size() <= bytes) return 102;
        // The soft limit only, so that the second may be the larger.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 103;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 103;
        change(32.0f);
        expect(!d.doc.SaveProject(W(project)), "saved");
        const CString& line = d.host.log.back().text;
        expect(line.rfind(L"Project not saved: ", 0) == 0 && line.find(L"File too large") != CString::npos,
               "the log does not say why");
        expect(ReadBytes(project) == projectBytes && ReadBytes(dir / "P part.stl") == partBytes,
               "the old files changed");
        expect(Entries(dir) == listing, "files were left behind");
        expect(d.doc.partChanged && d.doc.IsModified(), "the document forgot the change");
    }
    return failures;
}

TEST(ProjectSave, AFileSizeLimitRefusesTheSaveOfAProjectAndItsPartAndTheProcessLives) {
    test::TempDir dir("project-fsize");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(SaveProjectUnderSizeLimits(dir.Path())), ::testing::ExitedWithCode(0), "");
}

TEST_F(ChangedPart, ARenameThatFailsAtTheLastStepIsAFailedSaveThatLeavesNothing) {
    const fs::path project = dir / "P.rgproj";
    ChangePart(31.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    const std::string projectBytes = ReadBytes(project);
    const std::vector<std::string> listing = Entries(dir.Path());
    for (const int error : {EXDEV, EACCES, EIO}) {
        ChangePart(32.0f);
        platform::FailSafeWriteRenames(error);
        const bool saved = d.doc.SaveProject(W(project));
        platform::ClearSafeWriteHooks();
        EXPECT_FALSE(saved);
        const CString reason = Utf8ToCString(platform::SystemErrorText(error));
        EXPECT_EQ(d.host.log.back().text,
                  L"Project not saved: " + W(project) +
                      L": the changed part could not be written beside it: The file could not be put in "
                      L"place: " +
                      reason);
        EXPECT_NE(d.host.LastInfo()->text.find(reason), CString::npos);
        EXPECT_EQ(ReadBytes(project), projectBytes);
        EXPECT_EQ(Entries(dir.Path()), listing);
        EXPECT_TRUE(d.doc.partChanged);
        EXPECT_EQ(d.doc.partName, W(dir / "P part.stl"));
    }
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(d.doc.partName, W(dir / "P part 2.stl"));
}

TEST_F(ChangedPart, AFailedProjectWriteKeepsTheOldProjectAndRemovesOnlyItsOwnPart) {
    const fs::path project = dir / "P.rgproj";
    ChangePart(31.0f);
    ASSERT_TRUE(d.doc.SaveProject(W(project)));
    const std::string before = ReadBytes(project);
    const std::string partBefore = ReadBytes(dir / "P part.stl");
    ChangePart(32.0f);
    // The project file is read-only, so it is refused after the part was written.
    fs::permissions(project, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(d.doc.SaveProject(W(project)));
    EXPECT_EQ(d.host.log.back().text,
              L"Project not saved: " + W(project) + L": the file could not be written: the file is read-only");
    EXPECT_EQ(d.host.LastInfo()->text,
              L"The project could not be saved.\nthe file could not be written: the file is read-only");
    EXPECT_EQ(ReadBytes(project), before);
    EXPECT_EQ(ReadBytes(dir / "P part.stl"), partBefore);
    EXPECT_FALSE(fs::exists(dir / "P part 2.stl"));
    EXPECT_TRUE(d.doc.partChanged);
    EXPECT_TRUE(d.doc.IsModified());
}

TEST(ProjectSave, FitPlacementToPartKeepsAFloorForThinParts) {
    HostedDocument d;
    d.doc.LoadTestShape(mesh::MakeTestCube(0.5f), L"c", L"c", L"c");
    EXPECT_NEAR(d.doc.projection.cage.size.x, 0.51f, 1e-6f);
    EXPECT_NEAR(d.doc.projection.cage.size.z, 0.51f, 1e-6f);
    mesh::TriangleMesh flat;
    flat.vertices = {{{0, 0, 0}, {}}, {{10, 0, 0}, {}}, {{10, 20, 0}, {}}, {{0, 20, 0}, {}}};
    flat.indices = {0, 1, 2, 0, 2, 3};
    d.doc.LoadTestShape(flat, L"f", L"f", L"f");
    EXPECT_NEAR(d.doc.projection.cage.size.z, 0.2f, 1e-6f);
    EXPECT_NEAR(d.doc.projection.cage.size.y, 20.4f, 1e-4f);
    // A plane along X turns the cage and swaps its sizes.
    d.doc.projection.type = mesh::ProjectionType::Plane;
    d.doc.projection.plane.axis = mesh::Axis::X;
    d.doc.FitPlacementToPart();
    EXPECT_NEAR(d.doc.projection.cage.size.x, 0.2f, 1e-6f);
    EXPECT_NEAR(d.doc.projection.cage.size.z, 10.2f, 1e-4f);
    EXPECT_FLOAT_EQ(d.doc.projection.cage.rotationDegrees.y, 90.0f);
}

TEST(ProjectSave, SaveModifiedAsksOnlyWithAModifiedPart) {
    test::TempDir dir("modified");
    HostedDocument d;
    d.doc.SetModifiedFlag(true);
    EXPECT_TRUE(d.doc.SaveModified());
    EXPECT_TRUE(d.host.questions.empty());
    d.doc.OnTestCube();
    EXPECT_TRUE(d.doc.SaveModified());  // not modified
    EXPECT_TRUE(d.host.questions.empty());
    d.doc.SetModifiedFlag(true);
    d.host.answers = {QuestionAnswer::Cancel, QuestionAnswer::No, QuestionAnswer::Yes, QuestionAnswer::Yes};
    EXPECT_FALSE(d.doc.SaveModified());
    EXPECT_EQ(d.host.questions.back(),
              L"Save the project before going on?\n\nIt keeps the part, the texture, its placement, the masks and "
              L"every setting.");
    EXPECT_TRUE(d.doc.SaveModified());
    EXPECT_FALSE(d.doc.SaveModified());  // Yes, then the picker was cancelled
    ASSERT_EQ(d.host.saveRequests.size(), 1u);
    EXPECT_EQ(d.host.saveRequests[0].fileName, L"Project.rgproj");
    d.host.saveChoices = {W(dir / "chosen.rgproj")};
    EXPECT_TRUE(d.doc.SaveModified());
    EXPECT_TRUE(fs::exists(dir / "chosen.rgproj"));
    d.doc.SetModifiedFlag(true);
    d.host.answers = {QuestionAnswer::No};
    EXPECT_TRUE(d.doc.SaveModified());
    EXPECT_EQ(d.host.questions.back(), L"Save the changes to chosen.rgproj?");
}

TEST(ProjectSave, SaveAndOpenGiveTheSameDocument) {
    test::TempDir dir("roundtrip");
    HostedDocument d;
    d.doc.OnTestCube();
    auto pattern = mesh::procedural::CreateTexture("Bricks");
    pattern->ParseValues("invert=1\n");
    d.doc.ApplyProceduralTexture(std::move(pattern), L"Garden wall");
    mesh::TextureSettings texture = d.doc.texture.settings;
    texture.widthMillimetres = 10.0f;
    texture.heightMillimetres = 12.5f;
    texture.rotationDegrees = 15.0f;
    texture.gamma = 1.4f;
    texture.blurMillimetres = 0.25f;
    d.doc.ApplyTextureSettings(texture);
    d.doc.AddMaskVolume(0);
    d.doc.AddMaskVolume(2);
    d.doc.projection.type = mesh::ProjectionType::Cylinder;
    d.doc.projection.cylinder.seamDegrees = 90.0f;
    d.doc.projection.cylinder.topCapEnabled = true;
    d.doc.projection.layer[4].zoom = 1.25f;
    d.doc.projection.box.blended = true;
    d.doc.remeshEnabled = false;
    d.doc.displacementEnabled = true;
    d.doc.simplifyEnabled = false;
    d.doc.remeshSettings.targetEdgeMillimetres = 0.35f;
    d.doc.displacementSettings.strengthMillimetres = 0.8f;
    d.doc.simplifySettings.meshDetailError = 0.04f;
    d.doc.maximumTriangles = 123'456'789ull;
    d.doc.displayTriangles = 7'000'000ull;
    d.doc.exportCleanup.maximumHoleMillimetres = 2.0f;
    d.doc.exportFixes.removeCrumbs = false;
    d.doc.exportFixes.maximumRounds = 9;
    d.doc.orientation = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 10}};
    d.doc.ReplaceInputMesh();
    d.doc.SetOccupancyCells(128);
    d.doc.OnSettingsChanged();
    // The open renders at the wanted size; the saved document may lag within its margin.
    d.doc.UpdateProceduralTexture(true);
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "all.rgproj")));

    HostedDocument e;
    ASSERT_TRUE(e.doc.OpenProject(W(dir / "all.rgproj")));
    PlacementSnapshot saved;
    PlacementSnapshot opened;
    d.doc.CaptureSnapshot(saved);
    e.doc.CaptureSnapshot(opened);
    // Displacement on opens with Remesh on; the texture image is rendered anew.
    EXPECT_TRUE(opened.remeshEnabled);
    saved.remeshEnabled = true;
    opened.textureRevision = saved.textureRevision;
    EXPECT_TRUE(SnapshotUnchanged(saved, opened));
    EXPECT_EQ(opened.proceduralName, "Bricks");
    EXPECT_EQ(opened.proceduralParameters, saved.proceduralParameters);
    EXPECT_NE(opened.proceduralParameters.find("invert=1"), std::string::npos);
    EXPECT_EQ(opened.proceduralPresetName, L"Garden wall");
    EXPECT_TRUE(opened.textureSettings == saved.textureSettings);
    EXPECT_TRUE(opened.orientation == saved.orientation);
    EXPECT_EQ(e.doc.testShape, "cube");
    EXPECT_EQ(e.doc.occupancyCells, 128);
    EXPECT_TRUE(e.doc.exportCleanup == d.doc.exportCleanup);
    EXPECT_TRUE(e.doc.exportFixes == d.doc.exportFixes);
    EXPECT_EQ(e.doc.texture.width, d.doc.texture.width);
    EXPECT_EQ(e.doc.texture.height, d.doc.texture.height);
    EXPECT_EQ(e.doc.texture.pixels, d.doc.texture.pixels);
    EXPECT_EQ(e.doc.workingPart.boundsMin, d.doc.workingPart.boundsMin);
    EXPECT_FALSE(e.doc.IsModified());
    EXPECT_TRUE(e.doc.undoStack.empty());
    EXPECT_EQ(e.doc.projectPath, W(dir / "all.rgproj"));
}

}  // namespace
}  // namespace ridgeforge

namespace ridgeforge {
namespace {

// The Information pane's import warnings, one line each, after its heading.
std::vector<std::wstring> ShownImportWarnings(CRidgeforgeDoc& doc) {
    const std::wstring report = doc.MeshInformationReport();
    const std::wstring heading = L"\r\nImport warnings\r\n";
    const std::size_t at = report.find(heading);
    std::vector<std::wstring> lines;
    if (at == std::wstring::npos) return lines;
    for (std::size_t from = at + heading.size(); from < report.size();) {
        const std::size_t end = report.find(L"\r\n", from);
        lines.push_back(report.substr(from + 2, end - from - 2));
        from = end + 2;
    }
    return lines;
}

// An open box (one small triangle missing) beside a small closed one: Repair closes
// the box and keeps both bodies, so the warning of the open edges no longer
// holds and that of the two bodies does. The pane shows that after Repair,
// after the save and after the project is opened again from the part saved
// beside it. An ASCII part with an empty triangle, whose file is gone at the
// save, is saved beside as binary: from then on the pane names the binary
// file with no warning, as its opening does.
TEST(ProjectSave, ThePaneShowsTheImportWarningsTheSavedPartOpensWith) {
    test::TempDir dir("warned");
    mesh::TriangleMesh part = test::MakeGridBox({0, 0, 0}, {10, 20, 30}, 20);
    part.indices.resize(part.indices.size() - 3);
    test::AppendMesh(part, test::MakeBox({40, 0, 0}, {45, 5, 5}));
    WriteStl(dir / "open.stl", part);
    HostedDocument d;
    ASSERT_TRUE(d.doc.ImportPart(W(dir / "open.stl")));
    const std::vector<std::wstring> bodies{L"The file contains 2 disconnected components."};
    ASSERT_EQ(ShownImportWarnings(d.doc),
              (std::vector<std::wstring>{L"The mesh is not closed: 3 open boundary edges.", bodies[0]}));
    ASSERT_TRUE(d.doc.RepairMeshInPlace());
    EXPECT_EQ(ShownImportWarnings(d.doc), bodies);
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "P.rgproj")));
    EXPECT_EQ(ShownImportWarnings(d.doc), bodies);
    HostedDocument e;
    ASSERT_TRUE(e.doc.OpenProject(W(dir / "P.rgproj")));
    EXPECT_EQ(e.doc.partName, W(dir / "P part.stl"));
    EXPECT_EQ(ShownImportWarnings(e.doc), bodies);

    std::vector<test::Facet> facets = test::FacetsOf(test::MakeBox({0, 0, 0}, {10, 20, 30}));
    facets.push_back({mesh::Vec3f{1, 1, 1}, mesh::Vec3f{2, 2, 2}, mesh::Vec3f{3, 3, 3}});
    test::WriteTextFile(dir / "text.stl", test::AsciiStl(facets));
    HostedDocument f;
    ASSERT_TRUE(f.doc.ImportPart(W(dir / "text.stl")));
    ASSERT_EQ(ShownImportWarnings(f.doc),
              (std::vector<std::wstring>{L"Removed 1 degenerate triangle that enclosed no area."}));
    const auto format = [](CRidgeforgeDoc& doc) {
        const std::wstring report = doc.MeshInformationReport();
        const std::size_t at = report.find(L"  Format: ");
        return at == std::wstring::npos ? std::wstring() : report.substr(at, report.find(L"\r\n", at) - at);
    };
    EXPECT_EQ(format(f.doc), L"  Format: ASCII STL");
    fs::remove(dir / "text.stl");
    ASSERT_TRUE(f.doc.SaveProject(W(dir / "T.rgproj")));
    EXPECT_EQ(f.doc.partName, W(dir / "T part.stl"));
    EXPECT_EQ(format(f.doc), L"  Format: Binary STL");
    EXPECT_TRUE(ShownImportWarnings(f.doc).empty());
    HostedDocument g;
    ASSERT_TRUE(g.doc.OpenProject(W(dir / "T.rgproj")));
    EXPECT_EQ(format(g.doc), format(f.doc));
    EXPECT_TRUE(ShownImportWarnings(g.doc).empty());
}

TEST(ProjectOpen, AnOrientationThatIsNoTurnAndAnOccupancyNotOfferedAreIgnored) {
    test::TempDir dir("odd");
    HostedDocument d;
    test::WriteTextFile(dir / "p.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube",
        "orientation": {"rowX": [1000, 0, 0], "rowY": [0, 1, 0], "rowZ": [0, 0, 1], "translation": [0, 0, 0]}},
        "occupancyCells": 1024})");
    ASSERT_TRUE(d.doc.OpenProject(W(dir / "p.rgproj")));
    EXPECT_TRUE(d.doc.orientation == mesh::Transform::Identity());
    EXPECT_NEAR(d.doc.workingPart.boundsMax.x, 10.0f, 1e-5f);
    EXPECT_TRUE(d.host.Logged(L"The project's orientation is not a plain turn of the part"));
    EXPECT_EQ(d.doc.occupancyCells, 256);

    // A real turn is taken.
    test::WriteTextFile(dir / "q.rgproj", R"({"application": "Ridgeforge project", "part": {"testShape": "cube",
        "orientation": {"rowX": [0, -1, 0], "rowY": [1, 0, 0], "rowZ": [0, 0, 1], "translation": [0, 0, 10]}},
        "occupancyCells": 512})");
    ASSERT_TRUE(d.doc.OpenProject(W(dir / "q.rgproj")));
    EXPECT_FLOAT_EQ(d.doc.orientation.rowX.y, -1.0f);
    EXPECT_NEAR(d.doc.workingPart.boundsMin.z, 0.0f, 1e-5f);
    EXPECT_NEAR(d.doc.displacementSettings.base.planeMillimetres, 0.0f, 1e-5f);
    EXPECT_EQ(d.doc.occupancyCells, 512);
}

TEST(ProjectCommands, PickersProposeNamesAndOpenGoesThroughTheApplication) {
    test::TempDir dir("commands");
    HostedDocument d;
    d.doc.OnTestCube();
    d.doc.OnFileSaveProject();  // no project yet: Save As
    ASSERT_EQ(d.host.saveRequests.size(), 1u);
    EXPECT_EQ(d.host.saveRequests[0].fileName, L"Project.rgproj");
    EXPECT_TRUE(d.host.saveRequests[0].initialFolder.empty());
    EXPECT_TRUE(d.host.saveRequests[0].overwritePrompt);
    EXPECT_EQ(d.host.saveRequests[0].filter, L"Ruvolta projects (*.rgproj)|*.rgproj|All files (*.*)|*.*||");

    WriteStl(dir / "bracket.stl", test::MakeBox({0, 0, 0}, {4, 5, 6}));
    ASSERT_TRUE(d.doc.ImportPart(W(dir / "bracket.stl")));
    d.host.saveChoices = {W(dir / "first.rgproj")};
    d.doc.OnFileSaveProjectAs();
    EXPECT_EQ(d.host.saveRequests.back().fileName, L"bracket.rgproj");
    EXPECT_EQ(d.host.saveRequests.back().initialFolder, W(dir.Path()));
    EXPECT_TRUE(fs::exists(dir / "first.rgproj"));
    d.doc.OnFileSaveProjectAs();
    EXPECT_EQ(d.host.saveRequests.back().fileName, L"first.rgproj");
    d.doc.SetModifiedFlag(true);
    d.doc.OnFileSaveProject();  // straight to the file
    EXPECT_FALSE(d.doc.IsModified());

    HostedDocument e;
    e.doc.OnTestSphere();
    e.host.openChoices = {W(dir / "first.rgproj")};
    e.doc.OnFileOpenProject();
    ASSERT_EQ(e.host.openRequests.size(), 1u);
    EXPECT_EQ(e.host.openRequests[0].defaultExtension, L"rgproj");
    EXPECT_TRUE(e.host.openRequests[0].fileMustExist);
    EXPECT_EQ(e.doc.partName, W(dir / "bracket.stl"));
    EXPECT_EQ(e.doc.GetPathName(), W(dir / "first.rgproj"));
    EXPECT_EQ(e.doc.GetTitle(), L"first.rgproj");
}

TEST(ProjectSave, AnImageTextureTravelsByPathWithItsSettings) {
    test::TempDir dir("image");
    HostedDocument d;
    d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    d.doc.OnTestCube();
    std::vector<std::uint16_t> samples(16);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 4000);
    ASSERT_TRUE(test::WritePng(dir / "t.png", 4, 4, 1, 16, samples));
    ASSERT_TRUE(d.doc.LoadHeightMap(W(dir / "t.png")));
    mesh::TextureSettings settings = d.doc.texture.settings;
    settings.invert = true;
    settings.tiles = false;
    d.doc.ApplyTextureSettings(settings);
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "p.rgproj")));

    HostedDocument e;
    e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    ASSERT_TRUE(e.doc.OpenProject(W(dir / "p.rgproj")));
    EXPECT_EQ(e.doc.textureImagePath, W(dir / "t.png"));
    EXPECT_TRUE(e.doc.texture.settings == d.doc.texture.settings);
    EXPECT_EQ(e.doc.texture.pixels, d.doc.texture.pixels);
    EXPECT_TRUE(e.doc.projection == d.doc.projection);

    // Without the image the settings still arrive, with a caution.
    fs::remove(dir / "t.png");
    HostedDocument f;
    ASSERT_TRUE(f.doc.OpenProject(W(dir / "p.rgproj")));
    EXPECT_FALSE(f.doc.HasTexture());
    EXPECT_TRUE(f.doc.texture.settings.invert);
    EXPECT_TRUE(f.host.Logged(L"The project's texture is not at " + W(dir / "t.png") + L"; its settings are kept"));
    ASSERT_NE(f.host.LastInfo(), nullptr);
    EXPECT_EQ(f.host.LastInfo()->kind, InfoKind::Caution);

    // A FIFO in the image's place, with nobody writing to it: the project
    // opens at once, and says the image could not be loaded.
    test::MakeFifo(dir / "t.png");
    HostedDocument g;
    bool opened = false;
    EXPECT_TRUE(test::ReturnsWithoutWriter(dir / "t.png", [&] { opened = g.doc.OpenProject(W(dir / "p.rgproj")); }));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(g.doc.HasTexture());
    EXPECT_TRUE(g.doc.texture.settings.invert);
    EXPECT_FALSE(g.doc.IsModified());
    bool refused = false;
    for (const test::InfoMessage& message : g.host.info) {
        refused = refused || (message.text.rfind(L"This image could not be loaded.\n", 0) == 0 &&
                              message.kind == InfoKind::Problem);
    }
    EXPECT_TRUE(refused);
}

void WriteGreyImage(const fs::path& path, int width, int height, int shift) {
    ASSERT_TRUE(test::WriteGreyPattern(path, width, height, shift));
}

// Another picture of `width` x `height` in a file of `bytes` bytes: the
// first pattern whose PNG comes out at that size.
void WriteGreyImageOfSize(const fs::path& path, int width, int height, std::uintmax_t bytes) {
    for (int shift = 2; shift < 1000; ++shift) {
        WriteGreyImage(path, width, height, shift);
        if (fs::file_size(path) == bytes) return;
    }
    FAIL() << "no picture of " << bytes << " bytes";
}

// The image file a saved project names.
fs::path NamedImage(const fs::path& project) {
    ProjectFileData record;
    std::string error;
    EXPECT_TRUE(ReadProjectJson(project, record, error)) << error;
    return PathFromWide(record.textureImagePath).lexically_normal();
}

// Every file under the folder (links as links) and what it holds.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path relative = fs::relative(entry.path(), folder);
        if (entry.is_symlink()) {
            contents[relative.string()] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            contents[relative.string()] = ReadBytes(entry.path());
        }
    }
    return contents;
}

bool LoggedAs(const test::FakeHost& host, const CString& line, LogKind kind) {
    return std::any_of(host.log.begin(), host.log.end(),
                       [&](const test::LogLine& l) { return l.text == line && l.kind == kind; });
}

// Save Project As onto the part's own STL (after the overwrite was
// confirmed), onto the texture image, or onto a link to either (also through
// a linked folder) would put the project in the file's place: each is refused
// with the reason, no file in the folder changes, the document keeps no
// project name, and the part and the image still open as they were. Saved
// under a name of its own, the project names both files as they stand.
TEST(ProjectSave, AProjectIsNeverWrittenOverItsOwnPartOrImage) {
    test::TempDir dir("own-file");
    const fs::path part = dir / "bracket.stl";
    const fs::path image = dir / "waves.png";
    WriteStl(part, test::MakeBox({0, 0, 0}, {10, 20, 30}));
    WriteGreyImage(image, 7, 4, 1);
    fs::create_symlink("bracket.stl", dir / "linked.rgproj");
    fs::create_symlink("waves.png", dir / "image link.rgproj");
    fs::create_symlink(dir.Path(), dir / "folder link");
    HostedDocument d;
    d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    ASSERT_TRUE(d.doc.ImportPart(W(part)));
    ASSERT_TRUE(d.doc.LoadHeightMap(W(image)));
    const std::vector<mesh::Vec3f> shown = Corners(d.doc.partAsLoaded);
    const std::vector<float> pixels = d.doc.texture.sourcePixels.Values();
    d.doc.SetModifiedFlag(true);
    const std::map<std::string, std::string> before = Contents(dir.Path());

    struct Case {
        fs::path chosen;
        CString said;
    };
    const CString partSaid = L", which the project would replace";
    const std::vector<Case> cases = {
        {part, L"the chosen file " + W(part) + L" is the part's own file" + partSaid},
        {dir / "linked.rgproj",
         L"the chosen file " + W(dir / "linked.rgproj") + L" is a link to the part's own file " + W(part) + partSaid},
        {dir / "folder link" / "bracket.stl",
         L"the chosen file " + W(dir / "folder link" / "bracket.stl") + L" is the part's own file" + partSaid},
        {image, L"the chosen file " + W(image) + L" is the texture image's own file" + partSaid},
        {dir / "image link.rgproj", L"the chosen file " + W(dir / "image link.rgproj") +
                                        L" is a link to the texture image's own file " + W(image) + partSaid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.string());
        d.host.saveChoices = {W(c.chosen)};
        d.doc.OnFileSaveProjectAs();
        EXPECT_TRUE(LoggedAs(d.host, L"Project not saved: " + c.said, LogKind::Error));
        ASSERT_NE(d.host.LastInfo(), nullptr);
        EXPECT_EQ(d.host.LastInfo()->text, L"The project could not be saved.\n" + c.said);
        EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem);
        EXPECT_FALSE(d.host.Logged(L"Project saved"));
        EXPECT_TRUE(d.doc.projectPath.empty());
        EXPECT_TRUE(d.doc.IsModified());
        EXPECT_EQ(d.doc.partName, W(part));
        EXPECT_EQ(d.doc.textureImagePath, W(image));
        EXPECT_EQ(Contents(dir.Path()), before);
    }
    HostedDocument e;
    e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    ASSERT_TRUE(e.doc.ImportPart(W(part)));
    EXPECT_EQ(Corners(e.doc.partAsLoaded), shown);
    ASSERT_TRUE(e.doc.LoadHeightMap(W(image)));
    EXPECT_EQ(e.doc.texture.sourcePixels.Values(), pixels);

    d.host.saveChoices = {W(dir / "bracket.rgproj")};
    d.doc.OnFileSaveProjectAs();
    EXPECT_EQ(d.host.log.back().text, L"Project saved: " + W(dir / "bracket.rgproj"));
    EXPECT_EQ(NamedPart(dir / "bracket.rgproj"), part.lexically_normal());
    EXPECT_EQ(NamedImage(dir / "bracket.rgproj"), image.lexically_normal());
    std::map<std::string, std::string> after = Contents(dir.Path());
    after.erase("bracket.rgproj");
    EXPECT_EQ(after, before);
}

// An image whose file went away after it was loaded, or now holds another
// picture (copied over it, moved over it, rewritten with its size and time
// kept), or can no longer be read, is saved beside the project as a grey PNG
// of the heights in memory, with a line; the project names that file and
// reopens with the texture that was in use, and what is at the old name is
// left as it is. The next save, also after an undo, writes nothing more.
TEST(ProjectSave, AnImageWhoseFileIsGoneOrHoldsAnotherPictureIsSavedBesideTheProject) {
    using Change = std::function<void(const fs::path& folder, const fs::path& image)>;
    struct Case {
        const char* name;
        Change change;
        const wchar_t* said;  // empty: the file is still the image
    };
    const std::vector<Case> cases = {
        {"untouched", [](const fs::path&, const fs::path&) {}, L""},
        {"deleted", [](const fs::path&, const fs::path& image) { fs::remove(image); }, L"is gone"},
        {"another picture copied over it",
         [](const fs::path&, const fs::path& image) { WriteGreyImage(image, 4, 4, 2); },
         L"was changed since it was read"},
        {"another picture moved over it",
         [](const fs::path& folder, const fs::path& image) {
             WriteGreyImage(folder / "grid.png", 4, 4, 2);
             fs::rename(folder / "grid.png", image);
         },
         L"was replaced by another file"},
        {"rewritten with its size and time kept",
         [](const fs::path&, const fs::path& image) {
             const fs::file_time_type was = fs::last_write_time(image);
             WriteGreyImageOfSize(image, 7, 4, fs::file_size(image));
             fs::last_write_time(image, was);
         },
         L"was changed since it was read"},
        {"its reading refused", [](const fs::path&, const fs::path& image) { platform::RefuseReadingFile(image, EACCES); },
         L"can no longer be read (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("image-stamp");
        const fs::path image = dir / "waves.png";
        const fs::path project = dir / "p.rgproj";
        const fs::path beside = dir / "p texture.png";
        WriteStl(dir / "part.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
        WriteGreyImage(image, 7, 4, 1);
        HostedDocument d;
        d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
        ASSERT_TRUE(d.doc.ImportPart(W(dir / "part.stl")));
        ASSERT_TRUE(d.doc.LoadHeightMap(W(image)));
        mesh::TextureSettings settings = d.doc.texture.settings;
        settings.invert = true;
        d.doc.ApplyTextureSettings(settings);
        const std::vector<float> shown = d.doc.texture.sourcePixels.Values();
        LetTheChangeTimeMove(dir.Path(), image);
        c.change(dir.Path(), image);
        const std::map<std::string, std::string> left = Contents(dir.Path());
        const bool saved = d.doc.SaveProject(W(project));
        platform::RefuseReadingFile({}, 0);
        ASSERT_TRUE(saved);
        EXPECT_EQ(d.host.log.back().text, L"Project saved: " + W(project));
        EXPECT_EQ(NamedPart(project), (dir / "part.stl").lexically_normal());
        std::map<std::string, std::string> after = Contents(dir.Path());
        after.erase("p.rgproj");
        if (*c.said == L'\0') {
            EXPECT_EQ(NamedImage(project), image.lexically_normal());
            EXPECT_FALSE(d.host.Logged(L"The texture image's file"));
            EXPECT_EQ(after, left);
        } else {
            EXPECT_EQ(NamedImage(project), beside.lexically_normal());
            EXPECT_TRUE(LoggedAs(d.host,
                                 L"The texture image's file " + W(image) + L" " + c.said +
                                     L", so the image in use is saved beside the project: " + W(beside),
                                 LogKind::Warning));
            EXPECT_EQ(d.doc.textureImagePath, W(beside));
            // Shown by the name of the file the project now names.
            EXPECT_EQ(d.doc.texture.name, "p texture.png");
            // Nothing else was written, and the old name holds what it held.
            after.erase("p texture.png");
            EXPECT_EQ(after, left);
            EXPECT_EQ(mesh::LoadHeightMapImage(beside, mesh::SrgbDecoding::Never).bitsPerChannel, 16);
        }
        HostedDocument e;
        e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
        EXPECT_TRUE(e.doc.OpenProject(W(project)));
        EXPECT_FALSE(e.host.Logged(L"The project's texture is not at"));
        EXPECT_EQ(e.doc.texture.sourceWidth, 7);
        EXPECT_EQ(e.doc.texture.sourceHeight, 4);
        EXPECT_EQ(e.doc.texture.sourcePixels.Values(), shown);
        EXPECT_TRUE(e.doc.texture.settings.invert);

        // Saved again, after an undo of the settings, the image is where the project says.
        d.doc.OnEditUndo();
        EXPECT_FALSE(d.doc.texture.settings.invert);
        EXPECT_EQ(d.doc.texture.name, *c.said == L'\0' ? "waves.png" : "p texture.png");
        EXPECT_EQ(e.doc.texture.name, *c.said == L'\0' ? "waves.png" : "p texture.png");
        std::map<std::string, std::string> once = Contents(dir.Path());
        ASSERT_TRUE(d.doc.SaveProject(W(project)));
        EXPECT_EQ(d.host.CountLogged(L"so the image in use is saved beside the project"), *c.said == L'\0' ? 0 : 1);
        EXPECT_EQ(NamedImage(project), (*c.said == L'\0' ? image : beside).lexically_normal());
        std::map<std::string, std::string> again = Contents(dir.Path());
        again.erase("p.rgproj");
        once.erase("p.rgproj");
        EXPECT_EQ(again, once);
    }
}

// A part and an image whose files are gone are saved beside the project
// under names no file holds, in every script: past a link planted at each
// temporary name, which is neither followed nor kept, and past the files of
// a second project of the same name in the same folder, whose own part and
// image take the next names. Each project reopens with its own part and image.
TEST(ProjectSave, APartAndAnImageWhoseFilesAreGoneAreSavedUnderFreeNamesInAnyScript) {
    for (const std::string& stem : test::NamesAbroad()) {
        SCOPED_TRACE(stem);
        test::TempDir dir("gone-both");
        const fs::path folder = dir / stem;
        fs::create_directories(folder);
        struct Opened {
            HostedDocument d;
            std::vector<mesh::Vec3f> corners;
            std::vector<float> pixels;
        };
        const auto open = [&](Opened& o, const std::string& name, const mesh::TriangleMesh& part, int shift) {
            WriteStl(folder / (name + ".stl"), part);
            WriteGreyImage(folder / (name + ".png"), 5, 3 + shift, shift);
            o.d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
            ASSERT_TRUE(o.d.doc.ImportPart(W(folder / (name + ".stl"))));
            ASSERT_TRUE(o.d.doc.LoadHeightMap(W(folder / (name + ".png"))));
            o.corners = Corners(o.d.doc.partAsLoaded);
            o.pixels = o.d.doc.texture.sourcePixels.Values();
            fs::remove(folder / (name + ".stl"));
            fs::remove(folder / (name + ".png"));
        };
        Opened first;
        Opened second;
        open(first, stem, test::MakeBox({0, 0, 0}, {10, 20, 30}), 1);
        open(second, stem + " other", test::MakeTorus(8.0f, 2.0f, 24, 12), 2);
        test::WriteTextFile(folder / "users.txt", "the user's");
        fs::create_symlink("users.txt", folder / (stem + " part.stl.0000002a.part"));
        fs::create_symlink("users.txt", folder / (stem + " texture.png.0000002c.part"));
        platform::UseTemporaryNumbers({0x2a, 0x2b, 0x2c, 0x2d, 0x2e});
        const fs::path firstProject = folder / (stem + ".rgproj");
        const bool firstSaved = first.d.doc.SaveProject(W(firstProject));
        platform::ClearSafeWriteHooks();
        ASSERT_TRUE(firstSaved);
        // The same stem, the extension in capitals: a project all the same.
        const fs::path secondProject = folder / (stem + ".RGPROJ");
        ASSERT_TRUE(second.d.doc.SaveProject(W(secondProject)));
        EXPECT_EQ(test::ReadTextFile(folder / "users.txt"), "the user's");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / (stem + " part.stl.0000002a.part"))));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / (stem + " texture.png.0000002c.part"))));

        EXPECT_EQ(NamedPart(firstProject), (folder / (stem + " part.stl")).lexically_normal());
        EXPECT_EQ(NamedImage(firstProject), (folder / (stem + " texture.png")).lexically_normal());
        EXPECT_EQ(NamedPart(secondProject), (folder / (stem + " part 2.stl")).lexically_normal());
        EXPECT_EQ(NamedImage(secondProject), (folder / (stem + " texture 2.png")).lexically_normal());
        EXPECT_TRUE(first.d.host.Logged(L"The texture image's file " + NameInText(W(folder / (stem + ".png"))) +
                                        L" is gone, so the image in use is saved beside the project: " +
                                        NameInText(W(folder / (stem + " texture.png")))));
        EXPECT_EQ(first.d.doc.texture.name, Utf8FromPath(fs::path(stem + " texture.png")));
        EXPECT_EQ(second.d.doc.texture.name, Utf8FromPath(fs::path(stem + " texture 2.png")));
        for (const auto& [project, opened] :
             {std::pair<fs::path, Opened*>{firstProject, &first}, std::pair<fs::path, Opened*>{secondProject, &second}}) {
            HostedDocument e;
            e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
            EXPECT_TRUE(e.doc.OpenProject(W(project)));
            EXPECT_TRUE(e.host.questions.empty());
            EXPECT_EQ(Corners(e.doc.partAsLoaded), opened->corners);
            EXPECT_EQ(e.doc.texture.sourcePixels.Values(), opened->pixels);
        }
    }
}

// A project whose name takes every byte a file name may have (here 248
// two-byte letters' worth and ".rgproj"), whose part and image files are
// gone: the names beside it are cut at a whole letter to fit, a second
// project cut alike takes the next ones, and each reopens with its own.
TEST(ProjectSave, AProjectOfTheLongestNameKeepsItsPartAndImageBesideIt) {
    test::TempDir dir("longest");
    std::string stem;
    for (int i = 0; i < 124; ++i) stem += "\xc3\xa4";
    ASSERT_EQ(stem.size() + 7, 255u);
    // " part.stl" (9 bytes) leaves room for 246 bytes: 123 letters;
    // " part 2.stl" (11) for 244: 122; " texture 2.png" (14) for 241: 120
    // letters and not half of one.
    const auto letters = [&](std::size_t count) { return stem.substr(0, 2 * count); };
    const fs::path projects[2] = {dir / (stem + ".rgproj"), dir / (letters(123) + "x.rgproj")};
    std::vector<mesh::Vec3f> corners[2];
    std::vector<float> pixels[2];
    for (int k = 0; k < 2; ++k) {
        HostedDocument d;
        d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
        WriteStl(dir / "p.stl", k == 0 ? test::MakeBox({0, 0, 0}, {10, 20, 30}) : test::MakeTorus(8.0f, 2.0f, 24, 12));
        WriteGreyImage(dir / "t.png", 5, 3 + k, k);
        ASSERT_TRUE(d.doc.ImportPart(W(dir / "p.stl")));
        ASSERT_TRUE(d.doc.LoadHeightMap(W(dir / "t.png")));
        corners[k] = Corners(d.doc.partAsLoaded);
        pixels[k] = d.doc.texture.sourcePixels.Values();
        fs::remove(dir / "p.stl");
        fs::remove(dir / "t.png");
        ASSERT_TRUE(d.doc.SaveProject(W(projects[k]))) << k;
    }
    EXPECT_EQ(NamedPart(projects[0]), (dir / (letters(123) + " part.stl")).lexically_normal());
    EXPECT_EQ(NamedImage(projects[0]), (dir / (letters(121) + " texture.png")).lexically_normal());
    EXPECT_EQ(NamedPart(projects[1]), (dir / (letters(122) + " part 2.stl")).lexically_normal());
    EXPECT_EQ(NamedImage(projects[1]), (dir / (letters(120) + " texture 2.png")).lexically_normal());
    for (int k = 0; k < 2; ++k) {
        HostedDocument e;
        e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
        EXPECT_TRUE(e.doc.OpenProject(W(projects[k]))) << k;
        EXPECT_EQ(Corners(e.doc.partAsLoaded), corners[k]) << k;
        EXPECT_EQ(e.doc.texture.sourcePixels.Values(), pixels[k]) << k;
    }
}

// Run in a process of its own, as an ordinary user (the administrator reads
// any file): a part whose read permission is taken away after it was opened
// is saved beside the project, which reopens with it; the file itself is left
// as it is. Then the image's file is deleted and the project is saved into a
// folder that may not be written: the save is refused with the system's
// reason, and nothing changes there. 0 when all held; the failures otherwise,
// named on the error output.
int SaveWithALockedPartAndAReadOnlyFolder(const fs::path& dir) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
    int failures = 0;
    const auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", what);
            ++failures;
        }
    };
    const fs::path part = dir / "part.stl";
    WriteStl(part, test::MakeBox({0, 0, 0}, {10, 20, 30}));
    WriteGreyImage(dir / "waves.png", 6, 5, 1);
    HostedDocument d;
    d.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    if (!d.doc.ImportPart(W(part)) || !d.doc.LoadHeightMap(W(dir / "waves.png"))) return 101;
    const std::vector<mesh::Vec3f> shown = Corners(d.doc.partAsLoaded);
    const std::string bytes = ReadBytes(part);
    if (::chmod(part.c_str(), 0) != 0) return 102;
    const bool saved = d.doc.SaveProject(W(dir / "p.rgproj"));
    expect(saved, "the project was not saved");
    expect(LoggedAs(d.host,
                    L"The part's file " + W(part) +
                        L" can no longer be read (Permission denied), so the part that is open is saved beside the "
                        L"project: " +
                        W(dir / "p part.stl"),
                    LogKind::Warning),
           "no line says why the part is saved beside the project");
    expect(NamedPart(dir / "p.rgproj") == (dir / "p part.stl").lexically_normal(), "the project names another file");
    ::chmod(part.c_str(), 0644);
    expect(ReadBytes(part) == bytes, "the part's file changed");
    HostedDocument e;
    e.doc.SetUserDataRoots({LibraryRoot{dir / "user", true}});
    expect(e.doc.OpenProject(W(dir / "p.rgproj")) && Corners(e.doc.partAsLoaded) == shown,
           "the project does not reopen with the part");

    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    test::WriteTextFile(locked / "p.rgproj", "the old project");
    if (::chmod(locked.c_str(), 0555) != 0) return 103;
    fs::remove(dir / "waves.png");
    expect(!d.doc.SaveProject(W(locked / "p.rgproj")), "the project was saved into a read-only folder");
    expect(LoggedAs(d.host,
                    L"Project not saved: " + W(locked / "p.rgproj") + L": the texture image's file " +
                        W(dir / "waves.png") +
                        L" is gone, and the image could not be written beside the project: Permission denied",
                    LogKind::Error),
           "the log does not say why the project was not saved");
    expect(d.host.LastInfo() != nullptr &&
               d.host.LastInfo()->text == L"The project could not be saved: the texture image's file is gone, and "
                                          L"the image could not be written beside the project.\nPermission denied",
           "the Information pane does not say why");
    expect(Entries(locked) == std::vector<std::string>{"p.rgproj"} &&
               test::ReadTextFile(locked / "p.rgproj") == "the old project",
           "the read-only folder changed");
    expect(d.doc.projectPath == W(dir / "p.rgproj") && d.doc.textureImagePath == W(dir / "waves.png"),
           "the document took the failed save's names");
    ::chmod(locked.c_str(), 0755);
    return failures;
}

TEST(ProjectSave, APartThatCanNoLongerBeReadIsSavedBesideAndAReadOnlyFolderRefusesTheSave) {
    test::TempDir dir("locked-part");
    // Anyone may work in it: the child gives up the administrator's rights.
    ::chmod(dir.Path().c_str(), 0777);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(SaveWithALockedPartAndAReadOnlyFolder(dir.Path())), ::testing::ExitedWithCode(0), "");
}

// The log lines of the open that speak of the project's values.
std::vector<std::string> ProjectLines(const test::FakeHost& host) {
    std::vector<std::string> lines;
    for (const test::LogLine& line : host.log) {
        if (line.text.starts_with(L"The project's ")) lines.push_back(CStringToUtf8(line.text));
    }
    return lines;
}

// Noise takes "scale" (Cells per tile) in whole numbers 1 to 256, 6 by
// default. Every line of its text the open does not take is named with why,
// and with the value used for a key it has; a key given twice is named once
// with the last value; saved again, the project holds what the lines said
// and opens without a word.
TEST(ProjectOpen, ParameterLinesNotTakenAreNamedWithTheValueUsed) {
    test::TempDir dir("parameter-lines");
    const std::string noise = "The project's parameter text of Noise has the line ";
    const struct {
        const char* text;
        float scale;
        std::vector<std::string> lines;
    } cases[] = {
        {"garbage text", 6.0f, {noise + "\"garbage text\", which is no key=value line, so it is dropped."}},
        {"garbage text\nscale=9\n", 9.0f, {noise + "\"garbage text\", which is no key=value line, so it is dropped."}},
        {"scale=abc\n",
         6.0f,
         {noise + "\"scale=abc\", which gives no number, so it is dropped; Cells per tile 6 is used."}},
        {"scale=abc\nscale=12\r\n\n",
         12.0f,
         {noise + "\"scale=abc\", which gives no number, so it is dropped; Cells per tile 12 is used."}},
        {"colour=3\nscale=4\nscale=300\n",
         256.0f,
         {noise + "\"colour=3\", which names no parameter of Noise, so it is dropped.",
          "The project's Cells per tile of Noise is written twice; only the last, 300, is read.",
          "The project's Cells per tile of Noise 300 is outside what the program allows (whole numbers 1 to 256), so "
          "256 is used."}},
        {"scale=7\n\n", 7.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ProjectFileData p;
        p.testShape = "cube";
        p.proceduralPattern = "Noise";
        p.proceduralParameters = c.text;
        std::string error;
        ASSERT_TRUE(WriteProjectJson(dir / "p.rgproj", p, error)) << error;
        HostedDocument d;
        ASSERT_TRUE(d.doc.OpenProject(W(dir / "p.rgproj")));
        ASSERT_NE(d.doc.proceduralTexture, nullptr);
        EXPECT_EQ(d.doc.proceduralTexture->GetValue("scale"), c.scale);
        EXPECT_EQ(ProjectLines(d.host), c.lines);

        ASSERT_TRUE(d.doc.SaveProject(W(dir / "again.rgproj")));
        ProjectFileData saved;
        ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", saved, error)) << error;
        EXPECT_NE(saved.proceduralParameters.find("scale=" + std::to_string(static_cast<int>(c.scale)) + "\n"),
                  std::string::npos)
            << saved.proceduralParameters;
        HostedDocument again;
        ASSERT_TRUE(again.doc.OpenProject(W(dir / "again.rgproj")));
        EXPECT_TRUE(ProjectLines(again.host).empty()) << ProjectLines(again.host).front();
    }
}

// A procedural pattern is seamless as it is made: a seamless method and its
// text the project gives for it are named as they go.
TEST(ProjectOpen, SeamlessSettingsAPatternDoesNotUseAreNamed) {
    test::TempDir dir("pattern-seams");
    ProjectFileData p;
    p.testShape = "cube";
    p.proceduralPattern = "Noise";
    p.proceduralParameters = "scale=7\n";
    p.textureSettings.seamlessMethod = "Mirror";
    p.textureSettings.seamlessParameters = "zzz";
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "p.rgproj", p, error)) << error;
    HostedDocument d;
    ASSERT_TRUE(d.doc.OpenProject(W(dir / "p.rgproj")));
    const std::string why = " is not used by a procedural texture, which is seamless as it is made; ";
    EXPECT_EQ(ProjectLines(d.host),
              (std::vector<std::string>{"The project's seamless method \"Mirror\"" + why + "\"Unchanged\" is used.",
                                        "The project's seamless parameter text \"zzz\"" + why + "it is dropped."}));
    ASSERT_TRUE(d.doc.SaveProject(W(dir / "again.rgproj")));
    ProjectFileData saved;
    ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", saved, error)) << error;
    EXPECT_EQ(saved.textureSettings.seamlessMethod, "Unchanged");
    EXPECT_EQ(saved.textureSettings.seamlessParameters, "");
    EXPECT_EQ(saved.proceduralParameters.find("scale=7\n") == std::string::npos, false);
}

// The side chosen for editing, -1 (none) to 5, opens chosen and is saved as
// it stands; one past that is named with the -1 used.
TEST(ProjectOpen, TheSideChosenForEditingIsKeptOrNamed) {
    test::TempDir dir("chosen-side");
    for (std::int32_t side = -2; side <= 6; ++side) {
        SCOPED_TRACE(side);
        ProjectFileData p;
        p.testShape = "cube";
        p.projection.activeLayer = side;
        std::string error;
        ASSERT_TRUE(WriteProjectJson(dir / "p.rgproj", p, error)) << error;
        HostedDocument d;
        ASSERT_TRUE(d.doc.OpenProject(W(dir / "p.rgproj")));
        const bool named = side < -1 || side > 5;
        EXPECT_EQ(d.doc.projection.activeLayer, named ? -1 : side);
        const std::vector<std::string> lines = ProjectLines(d.host);
        if (named) {
            EXPECT_EQ(lines, std::vector<std::string>{"The project's side chosen for editing " + std::to_string(side) +
                                                      " is outside what the program allows (whole numbers -1 to 5), "
                                                      "so -1 is used."});
        } else {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        ASSERT_TRUE(d.doc.SaveProject(W(dir / "again.rgproj")));
        ProjectFileData saved;
        ASSERT_TRUE(ReadProjectJson(dir / "again.rgproj", saved, error)) << error;
        EXPECT_EQ(saved.projection.activeLayer, named ? -1 : side);
    }
}

}  // namespace
}  // namespace ridgeforge
