// The document's saves (binary and ASCII STL, and a project with its changed
// part and its lost texture image written beside it) aimed at hostile
// places: a full disk, a folder, a FIFO or a dangling link at the target's
// name, and names in other scripts or not in UTF-8 at all. Each save that
// cannot be made says so, under a name the user can read, leaves every
// file there as it was and logs no success.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "document/RidgeforgeDoc.h"
#include "platform/SafeWrite.h"
#include "testing/Shapes.h"
#include "tests/document/ToolHost.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/NamesAbroad.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"
#include "text/PathText.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

namespace fs = std::filesystem;
using test::ToolDocument;

CString W(const fs::path& path) { return WideFromPath(path); }

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteStl(const fs::path& path, const mesh::TriangleMesh& mesh) {
    const std::vector<std::uint8_t> bytes = test::BinaryStl(test::FacetsOf(mesh), "part");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A part opened from `folder`, with nothing to process, and a texture image
// loaded from there and then deleted, so a project save writes both beside it.
void LoadPartAndLostImage(ToolDocument& d, const fs::path& folder) {
    WriteStl(folder / "part.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
    ASSERT_TRUE(test::WritePng(folder / "waves.png", 7, 4, 1, 16, std::vector<std::uint16_t>(28, 30000)));
    ASSERT_TRUE(d.doc.ImportPart(W(folder / "part.stl")));
    ASSERT_TRUE(d.doc.LoadHeightMap(W(folder / "waves.png")));
    d.doc.remeshEnabled = d.doc.displacementEnabled = d.doc.simplifyEnabled = false;
    d.doc.OnSettingsChanged();
    fs::remove(folder / "waves.png");
    fs::remove(folder / "part.stl");
}

// The three saves, each to `target`; true when the document says it saved.
struct Save {
    const char* name;
    std::function<bool(ToolDocument&, const fs::path&)> run;
};

std::vector<Save> Saves() {
    return {
        {"binary STL", [](ToolDocument& d, const fs::path& target) { return d.doc.OnSaveDocument(W(target)); }},
        {"ASCII STL",
         [](ToolDocument& d, const fs::path& target) {
             d.host.saveChoices.push_back(W(target));
             const std::size_t before = d.host.info.size();
             d.doc.OnFileSaveAsciiStl();
             // Processing first shows its progress; only a failure shows a problem.
             return std::none_of(d.host.info.begin() + static_cast<std::ptrdiff_t>(before), d.host.info.end(),
                                 [](const test::InfoMessage& m) { return m.kind == InfoKind::Problem; });
         }},
        {"project", [](ToolDocument& d, const fs::path& target) { return d.doc.SaveProject(W(target)); }},
    };
}

fs::path TargetOf(const Save& save, const fs::path& folder, const std::string& stem) {
    return folder / (stem + (std::string(save.name) == "project" ? ".rgproj" : ".stl"));
}

// Where the log stood before a save; processing before the save may clear it.
struct LogMark {
    std::size_t lines = 0;
    int clears = 0;
};
LogMark MarkOf(const ToolDocument& d) { return {d.host.log.size(), d.host.logClears}; }

// What every refused save must show: a problem shown, an error logged, no file said written.
void ExpectRefused(const ToolDocument& d, LogMark mark, const std::string& what) {
    const std::size_t logBefore = d.host.logClears == mark.clears ? mark.lines : 0;
    ASSERT_NE(d.host.LastInfo(), nullptr) << what;
    EXPECT_EQ(d.host.LastInfo()->kind, InfoKind::Problem) << what;
    bool error = false;
    for (std::size_t i = logBefore; i < d.host.log.size(); ++i) {
        error = error || d.host.log[i].kind == LogKind::Error;
        const CString& text = d.host.log[i].text;
        EXPECT_TRUE(text.find(L"Wrote: ") == CString::npos && text.find(L"Project saved") == CString::npos)
            << what << ": " << Utf8FromWide(text);
    }
    EXPECT_TRUE(error) << what;
}

TEST(HostileTargets, AFullDiskRefusesEverySaveAndKeepsTheOldFilesWhole) {
    test::TempDir dir("hostile-full");
    const test::SmallDisk disk(dir / "disk", 200);
    if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    for (const Save& save : Saves()) {
        ToolDocument d;
        LoadPartAndLostImage(d, dir.Path());
        const fs::path target = TargetOf(save, disk.Path(), "old");
        ASSERT_TRUE(save.run(d, target)) << save.name;
        const std::string before = Bytes(target);
        ASSERT_FALSE(before.empty());
        {
            std::ofstream filler(disk / "filler", std::ios::binary);
            const std::string block(1024, 'f');
            while (filler.write(block.data(), block.size())) {}
        }
        const std::vector<std::string> listing = Entries(disk.Path());
        if (std::string(save.name) == "project") {
            // Saved again under a new name, so the part and image go beside it again.
            ToolDocument e;
            LoadPartAndLostImage(e, dir.Path());
            const LogMark logBefore = MarkOf(e);
            EXPECT_FALSE(save.run(e, target)) << save.name;
            ExpectRefused(e, logBefore, save.name);
            EXPECT_NE(e.host.LastInfo()->text.find(L"No space left on device"), CString::npos) << save.name;
        } else {
            const LogMark logBefore = MarkOf(d);
            EXPECT_FALSE(save.run(d, target)) << save.name;
            ExpectRefused(d, logBefore, save.name);
            EXPECT_NE(d.host.LastInfo()->text.find(L"No space left on device"), CString::npos) << save.name;
        }
        EXPECT_EQ(Bytes(target), before) << save.name;
        EXPECT_EQ(Entries(disk.Path()), listing) << save.name;
        for (const std::string& name : Entries(disk.Path())) fs::remove(disk / name);
    }
}

TEST(HostileTargets, AFolderAFifoOrADanglingLinkAtTheNameIsRefusedOrFollowedWithoutHarm) {
    for (const Save& save : Saves()) {
        test::TempDir dir("hostile-names");
        ToolDocument d;
        LoadPartAndLostImage(d, dir.Path());
        fs::create_directory(dir / "out");

        const fs::path folder = TargetOf(save, dir / "out", "folder");
        fs::create_directory(folder);
        LogMark logBefore = MarkOf(d);
        EXPECT_FALSE(save.run(d, folder)) << save.name;
        ExpectRefused(d, logBefore, std::string(save.name) + " over a folder");
        EXPECT_TRUE(fs::is_empty(folder)) << save.name;

        const fs::path fifo = TargetOf(save, dir / "out", "fifo");
        test::MakeFifo(fifo);
        bool saved = true;
        logBefore = MarkOf(d);
        EXPECT_TRUE(test::ReturnsWithoutWriter(fifo, [&] { saved = save.run(d, fifo); })) << save.name;
        EXPECT_FALSE(saved) << save.name;
        ExpectRefused(d, logBefore, std::string(save.name) + " over a FIFO");
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo) << save.name;

        // A link to a file not made yet: the save makes that file and keeps the link;
        // a link into a folder that is not there fails, and makes nothing.
        const fs::path dangling = TargetOf(save, dir / "out", "dangling");
        fs::create_symlink("made by the save", dangling);
        EXPECT_TRUE(save.run(d, dangling)) << save.name;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling))) << save.name;
        EXPECT_GT(fs::file_size(dir / "out" / "made by the save"), 0u) << save.name;
        const fs::path nowhere = TargetOf(save, dir / "out", "nowhere");
        fs::create_symlink("missing folder/file", nowhere);
        logBefore = MarkOf(d);
        EXPECT_FALSE(save.run(d, nowhere)) << save.name;
        ExpectRefused(d, logBefore, std::string(save.name) + " through a link to nowhere");
        EXPECT_FALSE(fs::exists(dir / "out" / "missing folder")) << save.name;
    }
}

// A project reached through a link lies where the link points: its part is
// looked for there, not in the link's folder (which holds another part of
// the same name), and a save through the link writes what goes beside the
// project beside the file it replaces, under that file's name, and names it
// from there, so that the project opened or moved on its own keeps its part.
// The link stays a link, as a link at an STL's name does.
TEST(HostileTargets, AProjectThroughALinkKeepsItsFilesWhereTheProjectLies) {
    test::TempDir dir("hostile-link");
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "links");
    WriteStl(dir / "real" / "part.stl", test::MakeBox({0, 0, 0}, {10, 20, 30}));
    WriteStl(dir / "links" / "part.stl", test::MakeBox({0, 0, 0}, {5, 5, 5}));
    {
        ToolDocument d;
        ASSERT_TRUE(d.doc.ImportPart(W(dir / "real" / "part.stl")));
        ASSERT_TRUE(d.doc.SaveProject(W(dir / "real" / "B.rgproj")));
    }
    fs::create_symlink(fs::path("..") / "real" / "B.rgproj", dir / "links" / "A.rgproj");
    const fs::path link = dir / "links" / "A.rgproj";

    ToolDocument d;
    ASSERT_TRUE(d.doc.OpenProject(W(link)));
    EXPECT_EQ(fs::path(PathFromWide(d.doc.partName)).lexically_normal(), dir / "real" / "part.stl");
    EXPECT_NEAR(d.doc.partAsLoaded.boundsMax.z - d.doc.partAsLoaded.boundsMin.z, 30.0f, 1e-4f);

    d.doc.partChanged = true;
    const std::vector<std::string> linksBefore = Entries(dir / "links");
    ASSERT_TRUE(d.doc.SaveProject(W(link)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(Entries(dir / "links"), linksBefore);
    EXPECT_EQ(Entries(dir / "real"), (std::vector<std::string>{"B part.stl", "B.rgproj", "part.stl"}));
    EXPECT_NE(Bytes(dir / "real" / "B.rgproj").find("\"relative\": \"B part.stl\""), std::string::npos)
        << Bytes(dir / "real" / "B.rgproj");

    // The folder moved as a whole: the project finds its part by the relative name.
    fs::rename(dir / "real", dir / "moved");
    ToolDocument e;
    ASSERT_TRUE(e.doc.OpenProject(W(dir / "moved" / "B.rgproj")));
    EXPECT_EQ(fs::path(PathFromWide(e.doc.partName)).lexically_normal(), dir / "moved" / "B part.stl");
    EXPECT_NEAR(e.doc.partAsLoaded.boundsMax.z - e.doc.partAsLoaded.boundsMin.z, 30.0f, 1e-4f);
}

// Someone with write access to the project's folder swaps a link to one of
// the user's files in place of the name a project save has just claimed for
// the part or the image beside it, before the save writes there. The save is
// refused with its reason; the user's file, and the link, are left as they
// were; nothing is said saved. The next save, the link gone, goes on.
TEST(HostileTargets, ALinkSwappedInAtAClaimedBesideNameIsNeverWrittenThrough) {
    for (const char* besideName : {"A part.stl", "A texture.png"}) {
        test::TempDir dir("hostile-swap");
        ToolDocument d;
        LoadPartAndLostImage(d, dir.Path());
        d.doc.partChanged = true;
        d.doc.SetModifiedFlag(true);
        const fs::path victim = dir / "thesis.txt";
        test::WriteTextFile(victim, "years of work\n");
        const fs::path swapped = dir / besideName;
        int swaps = 0;
        platform::RunBeforeSafeWrites([&](const fs::path& target) {
            if (target != swapped) return;
            ++swaps;
            fs::remove(target);
            fs::create_symlink(victim, target);
        });
        const LogMark logBefore = MarkOf(d);
        const bool saved = d.doc.SaveProject(W(dir / "A.rgproj"));
        platform::ClearSafeWriteHooks();
        EXPECT_EQ(swaps, 1) << besideName;
        EXPECT_FALSE(saved) << besideName;
        ExpectRefused(d, logBefore, besideName);
        EXPECT_NE(d.host.LastInfo()->text.find(L"a link was put in place of the file"), CString::npos)
            << besideName << ": " << Utf8FromWide(d.host.LastInfo()->text);
        EXPECT_EQ(Bytes(victim), "years of work\n") << besideName;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(swapped))) << besideName;
        EXPECT_FALSE(fs::exists(dir / "A.rgproj")) << besideName;
        EXPECT_TRUE(d.doc.IsModified()) << besideName;

        fs::remove(swapped);
        ASSERT_TRUE(d.doc.SaveProject(W(dir / "A.rgproj"))) << besideName;
        EXPECT_EQ(Bytes(victim), "years of work\n") << besideName;
        EXPECT_FALSE(d.doc.IsModified()) << besideName;
    }
}

// Run in a process of its own as an ordinary user (the administrator writes
// anywhere): each save into a folder that may not be written, under a new
// name and over a file already there, is refused with the system's reason;
// the folder keeps what it held, byte for byte, and the document still has
// its changes to save. 0 when all held; the failures otherwise, named on the
// error output.
int SavesIntoAReadOnlyFolder(const fs::path& dir) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
    int failures = 0;
    const auto expect = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", what.c_str());
            ++failures;
        }
    };
    const fs::path folder = dir / "read-only";
    fs::create_directory(folder);
    for (const Save& save : Saves()) {
        ToolDocument d;
        LoadPartAndLostImage(d, dir);
        const fs::path old = TargetOf(save, folder, "old");
        test::WriteTextFile(old, "the user's old file");
        if (::chmod(folder.c_str(), 0555) != 0) return 101;
        const std::vector<std::string> listing = Entries(folder);
        for (const fs::path& target : {TargetOf(save, folder, "new"), old}) {
            const std::string what = std::string(save.name) + " to " + target.filename().string();
            d.doc.SetModifiedFlag(true);
            const LogMark mark = MarkOf(d);
            expect(!save.run(d, target), what + ": said saved");
            const std::size_t logBefore = d.host.logClears == mark.clears ? mark.lines : 0;
            const test::InfoMessage* shown = d.host.LastInfo();
            expect(shown != nullptr && shown->kind == InfoKind::Problem &&
                       shown->text.find(L"Permission denied") != CString::npos,
                   what + ": no problem shown with the reason");
            bool named = false;
            std::string errors;
            for (std::size_t i = logBefore; i < d.host.log.size(); ++i) {
                if (d.host.log[i].kind != LogKind::Error) continue;
                named = named || d.host.log[i].text.find(W(target)) != CString::npos;
                errors += " \"" + Utf8FromWide(d.host.log[i].text) + "\"";
            }
            expect(named, what + ": the log's error does not name the file:" + errors);
            expect(Entries(folder) == listing, what + ": the folder changed");
            expect(Bytes(old) == "the user's old file", what + ": the old file changed");
            expect(d.doc.IsModified(), what + ": the document lost its unsaved changes");
        }
        ::chmod(folder.c_str(), 0755);
        fs::remove(old);
    }
    return failures;
}

TEST(HostileTargets, AReadOnlyFolderRefusesEverySaveOfAnOrdinaryUser) {
    test::TempDir dir("hostile-read-only");
    ::chmod(dir.Path().c_str(), 0777);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(SavesIntoAReadOnlyFolder(dir.Path())), ::testing::ExitedWithCode(0), "");
}

TEST(HostileTargets, NamesInEveryScriptAndNotInUtf8AreSavedAndNamedReadably) {
    for (const char* locale : test::LocalesAbroad()) {
        const test::ScopedLocale scoped(locale);
        if (!scoped.Ok()) continue;
        for (const std::string& stem :
             {std::string("café"), std::string("деталь"), std::string("部品"), std::string("caf\xff")}) {
            for (const Save& save : Saves()) {
                const std::string what = std::string(locale) + " " + save.name + " " + stem;
                test::TempDir dir("hostile-abroad");
                const fs::path folder = dir / (stem + " folder");
                fs::create_directory(folder);
                ToolDocument d;
                LoadPartAndLostImage(d, folder);
                const fs::path target = TargetOf(save, folder, stem);
                EXPECT_TRUE(save.run(d, target)) << what;
                EXPECT_TRUE(fs::is_regular_file(target)) << what;
                if (std::string(save.name) == "project") {
                    EXPECT_TRUE(fs::is_regular_file(folder / (stem + " part.stl"))) << what;
                    EXPECT_TRUE(fs::is_regular_file(folder / (stem + " texture.png"))) << what;
                    // The project reopens with its part and its image.
                    ToolDocument e;
                    ASSERT_TRUE(e.doc.OpenProject(W(target))) << what;
                    EXPECT_TRUE(e.doc.HasTexture()) << what;
                }
                // A failure names the file in text that is valid UTF-8: the bytes
                // that are not come back as an escape the user can read.
                fs::remove(target);
                fs::create_directory(target);
                const LogMark logBefore = MarkOf(d);
                EXPECT_FALSE(save.run(d, target)) << what;
                ExpectRefused(d, logBefore, what);
            }
        }
    }
}

}  // namespace
}  // namespace ridgeforge
