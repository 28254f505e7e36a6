// Escape during the read of a large part: the read and its check stop, and
// the document keeps the part, its name, stamp, report, undo state, pane and
// saved state it had; the log says so in one line.
#include <gtest/gtest.h>

#include <string>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "document/RidgeforgeDoc.h"
#include "tests/document/ToolHost.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestSupport.h"
#include "testing/StressParts.h"

namespace ridgeforge::test {
namespace {

// Escape goes down once the Information pane shows the read at `stopAt`
// (any step when empty).
class StoppingHost : public ToolHost {
public:
    CString stopAt;
    bool armed = false;
    void ShowInformation(const CString& text, InfoKind kind) override {
        ToolHost::ShowInformation(text, kind);
        if (armed && text.find(L"Opening large.stl\n" + stopAt) == 0) escapeDown = true;
    }
};

struct DocumentState {
    mesh::TriangleMesh part;
    mesh::TriangleMesh working;
    CString name;
    std::optional<platform::FileStamp> stamp;
    std::string report;
    std::size_t undo = 0;
    std::size_t redo = 0;
    bool modified = false;
    std::uint32_t serial = 0;
    std::uint64_t validatedTriangles = 0;

    explicit DocumentState(const CRidgeforgeDoc& doc)
        : part(doc.partAsLoaded),
          working(doc.workingPart),
          name(doc.partName),
          stamp(doc.partFileStamp),
          report(mesh::FormatImportReport(doc.importReport)),
          undo(doc.undoStack.size()),
          redo(doc.redoStack.size()),
          modified(doc.IsModified()),
          serial(doc.meshSerial),
          validatedTriangles(doc.partValidation.triangleCount) {}
};

void ExpectSame(const DocumentState& before, const CRidgeforgeDoc& doc, const std::string& when) {
    const DocumentState now(doc);
    EXPECT_TRUE(SameBytes(before.part, now.part)) << when;
    EXPECT_TRUE(SameBytes(before.working, now.working)) << when;
    EXPECT_EQ(before.name, now.name) << when;
    EXPECT_EQ(before.stamp, now.stamp) << when;
    EXPECT_EQ(before.report, now.report) << when;
    EXPECT_EQ(before.undo, now.undo) << when;
    EXPECT_EQ(before.redo, now.redo) << when;
    EXPECT_EQ(before.modified, now.modified) << when;
    EXPECT_EQ(before.serial, now.serial) << when;
    EXPECT_EQ(before.validatedTriangles, now.validatedTriangles) << when;
}

TEST(PartImportStop, EscapeDuringTheReadOrTheCheckLeavesTheDocumentAsItWas) {
    TempDir dir("import-stop");
    WriteBinaryStl(dir / "small.stl", MakeRingSphereOf(2000, 5.0f));
    WriteBinaryStl(dir / "large.stl", MakeRingSphereOf(300'000, 20.0f));
    StoppingHost host;
    CRidgeforgeDoc doc(&host);
    host.document = &doc;

    // With no part yet, a stopped read opens none.
    host.armed = true;
    EXPECT_FALSE(doc.ImportPart((dir / "large.stl").wstring()));
    EXPECT_FALSE(doc.HasPart());
    EXPECT_EQ(host.log.back().text, L"Import STL: stopped. No part was opened.");

    host.armed = false;
    host.escapeDown = false;
    ASSERT_TRUE(doc.ImportPart((dir / "small.stl").wstring()));
    // An undo step and a change not saved, and a message in the pane.
    doc.Edit([](DocumentEdit& edit) { edit.displacementSettings.strengthMillimetres = 0.7f; });
    doc.SetModifiedFlag(true);
    doc.ShowInformation(L"Something said before.", InfoKind::Caution);
    const DocumentState before(doc);
    ASSERT_GE(before.undo, 1u);

    // At the first look, in the mesh check, while the part is handed over
    // (its outward faces, seconds at millions of triangles), and after the
    // read's last look.
    struct Case {
        CString stopAt;
        bool afterLastLook;
    };
    for (const Case& c : {Case{L"", false}, Case{L"Checking the mesh", false},
                          Case{L"Finding the outward faces", false}, Case{L"", true}}) {
        const std::string when = "stop at '" + CStringToUtf8(c.stopAt) + "'" + (c.afterLastLook ? " late" : "");
        host.stopAt = c.stopAt;
        host.armed = !c.afterLastLook;
        host.escapeDown = false;
        host.escapeAfterLastLook = c.afterLastLook;
        const std::size_t infoBefore = host.info.size();
        EXPECT_FALSE(doc.ImportPart((dir / "large.stl").wstring())) << when;
        ExpectSame(before, doc, when);
        EXPECT_EQ(host.log.back().text, L"Import STL: stopped. The part is as it was.") << when;
        EXPECT_EQ(host.log.back().kind, LogKind::Warning) << when;
        // The pane showed the read and says again what it said before.
        if (!c.afterLastLook) {
            ASSERT_GT(host.info.size(), infoBefore + 1) << when;
            EXPECT_EQ(host.info[infoBefore].text.find(L"Opening large.stl\n"), 0u) << when;
            EXPECT_NE(host.info[host.info.size() - 2].text.find(L". Esc stops it."), CString::npos) << when;
        }
        EXPECT_EQ(host.info.back().text, L"Something said before.") << when;
        EXPECT_EQ(host.info.back().kind, InfoKind::Caution) << when;
    }

    // A project whose part is the large file opens no part of itself either.
    ProjectFileData record;
    record.partPath = (dir / "large.stl").wstring();
    record.displacement.strengthMillimetres = 1.3f;
    std::string error;
    ASSERT_TRUE(WriteProjectJson(dir / "large.rgproj", record, error)) << error;
    host.stopAt.clear();
    host.armed = true;
    host.escapeAfterLastLook = false;
    host.escapeDown = false;
    EXPECT_FALSE(doc.OnOpenDocument((dir / "large.rgproj").wstring()));
    ExpectSame(before, doc, "project");
    EXPECT_EQ(doc.displacementSettings.strengthMillimetres, 0.7f);
    EXPECT_TRUE(doc.projectPath.empty());
    EXPECT_TRUE(doc.openStopped);
    EXPECT_EQ(host.log.back().text, L"Import STL: stopped. The part is as it was.");

    // Nobody stops it: the large part comes in whole, and its steps were shown.
    host.armed = false;
    host.escapeDown = false;
    host.escapeAfterLastLook = false;
    const std::size_t infoBefore = host.info.size();
    ASSERT_TRUE(doc.OnOpenDocument((dir / "large.stl").wstring()));
    EXPECT_EQ(doc.partAsLoaded.TriangleCount(), MakeRingSphereOf(300'000, 20.0f).TriangleCount());
    EXPECT_EQ(doc.partName, (dir / "large.stl").wstring());
    bool checkShown = false;
    for (std::size_t i = infoBefore; i < host.info.size(); ++i)
        checkShown = checkShown || host.info[i].text == L"Opening large.stl\nChecking the mesh. Esc stops it.";
    EXPECT_TRUE(checkShown);
    EXPECT_EQ(host.CountLogged(L"Import STL: stopped."), 6);
    EXPECT_FALSE(doc.openStopped);
    // The hand-over left no seconds of work to the window's thread: the
    // outward faces came made, and the part published until a run is the
    // pipeline's own copy, not one more.
    EXPECT_TRUE(doc.printCheckCache.valid);
    EXPECT_EQ(doc.printCheckCache.outwardFlags.size(), doc.workingPart.TriangleCount());
    EXPECT_EQ(doc.pipeline.PublishedMesh().vertices.data(), doc.pipeline.Cache().finalMesh.vertices.data());
    EXPECT_TRUE(SameBytes(doc.pipeline.PublishedMesh(), doc.workingPart));
}

}  // namespace
}  // namespace ridgeforge::test
