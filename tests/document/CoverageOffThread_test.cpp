// Where the texture goes on a large part is made off the window's thread: a
// change returns before the weights are made, the idle poll takes them in
// while they are still of the part and settings shown, and a newer change or
// another part discards the older work.
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "document/CoverageJob.h"
#include "document/RidgeforgeDoc.h"
#include "mesh/CancellableLoop.h"
#include "tests/document/ToolHost.h"
#include "tests/support/StlFiles.h"
#include "tests/support/TestSupport.h"
#include "testing/StressParts.h"

namespace ridgeforge::test {
namespace {

bool SameCoverage(const mesh::TextureCoverage& a, const mesh::TextureCoverage& b) {
    return a.cornerWeights == b.cornerWeights && a.vertexWeights == b.vertexWeights &&
           a.texturedFaces == b.texturedFaces && a.faceMask == b.faceMask;
}

// Idle passes until one takes a coverage in; false when none did.
bool IdleUntilTaken(CRidgeforgeDoc& doc) {
    for (int pass = 0; pass < 60'000; ++pass) {
        // No run goes: the poll must not answer as if one ended.
        EXPECT_FALSE(doc.PollPipeline());
        if (!doc.CoveragePending()) return doc.shownCoverage.valid;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The weights for the settings as they stand, made here on this thread.
mesh::TextureCoverage MadeHere(CRidgeforgeDoc& doc) { return doc.ComputeTextureCoverage(doc.workingPart); }

TEST(CoverageOffThread, AChangeReturnsFirstAndOnlyTheNewestCoverageOfTheShownPartIsTakenIn) {
    TempDir dir("coverage-off-thread");
    WriteBinaryStl(dir / "large.stl", MakeRingSphereOf(160'000, 20.0f));
    WriteBinaryStl(dir / "small.stl", MakeRingSphereOf(2'000, 5.0f));
    ToolDocument d;
    CRidgeforgeDoc& doc = d.doc;
    ASSERT_TRUE(doc.ImportPart((dir / "large.stl").wstring()));
    ASSERT_TRUE(IdleUntilTaken(doc));
    const mesh::TextureCoverage opened = doc.ShownTextureCoverage();
    ASSERT_TRUE(opened.MatchesMesh(doc.workingPart));
    EXPECT_TRUE(SameCoverage(opened, MadeHere(doc)));

    // Side +x off: the change returns with the weights still to come, and
    // meanwhile the view paints the ones made before.
    doc.Edit([](DocumentEdit& edit) { edit.projection.box.sideEnabled[0] = false; });
    EXPECT_FALSE(doc.shownCoverage.valid);
    EXPECT_TRUE(doc.CoveragePending());
    EXPECT_TRUE(SameCoverage(doc.ShownTextureCoverageSoFar(), opened));
    ASSERT_TRUE(IdleUntilTaken(doc));
    const mesh::TextureCoverage sideOff = doc.ShownTextureCoverage();
    EXPECT_TRUE(SameCoverage(sideOff, MadeHere(doc)));
    EXPECT_FALSE(SameCoverage(sideOff, opened));

    // Two changes in a row: only the second one's weights arrive.
    doc.Edit([](DocumentEdit& edit) { edit.projection.box.sideEnabled[1] = false; });
    doc.Edit([](DocumentEdit& edit) { edit.projection.box.sideEnabled[0] = true; });
    ASSERT_TRUE(IdleUntilTaken(doc));
    EXPECT_FALSE(doc.CoveragePending());
    const mesh::TextureCoverage newest = doc.ShownTextureCoverage();
    EXPECT_TRUE(SameCoverage(newest, MadeHere(doc)));
    EXPECT_FALSE(SameCoverage(newest, sideOff));
    EXPECT_FALSE(SameCoverage(newest, opened));

    // Asked for outright while it is made (Save STL, the reports): it waits
    // for it rather than answering with the older one.
    doc.Edit([](DocumentEdit& edit) { edit.projection.box.sideEnabled[1] = true; });
    ASSERT_TRUE(doc.CoveragePending());
    EXPECT_TRUE(SameCoverage(doc.ShownTextureCoverage(), opened));
    EXPECT_FALSE(doc.PollPipeline());

    // Another part while the weights are made: nothing of the old part is
    // taken in over it.
    doc.Edit([](DocumentEdit& edit) { edit.projection.box.sideEnabled[2] = false; });
    ASSERT_TRUE(doc.CoveragePending());
    ASSERT_TRUE(doc.ImportPart((dir / "small.stl").wstring()));
    EXPECT_FALSE(doc.CoveragePending());
    EXPECT_FALSE(doc.PollPipeline());
    EXPECT_TRUE(doc.ShownTextureCoverage().MatchesMesh(doc.workingPart));
    EXPECT_TRUE(SameCoverage(doc.ShownTextureCoverage(), MadeHere(doc)));
}

TEST(CoverageOffThread, WhatTheWorkThrowsIsAFailureLineNotTheProgramsEnd) {
    std::string failure = "left from before";
    const mesh::TextureCoverage none;
    EXPECT_TRUE(GuardedCoverage([&none] { return none; }, failure).has_value());
    EXPECT_TRUE(failure.empty());

    EXPECT_FALSE(GuardedCoverage([]() -> mesh::TextureCoverage { throw mesh::Stopped(); }, failure));
    EXPECT_TRUE(failure.empty()) << "a stop is no failure";

    EXPECT_FALSE(GuardedCoverage([]() -> mesh::TextureCoverage { throw std::bad_alloc(); }, failure));
    EXPECT_NE(failure.find("memory"), std::string::npos);

    EXPECT_FALSE(
        GuardedCoverage([]() -> mesh::TextureCoverage { throw std::length_error("vector too long"); }, failure));
    EXPECT_NE(failure.find("vector too long"), std::string::npos);

    EXPECT_FALSE(GuardedCoverage([]() -> mesh::TextureCoverage { throw 7; }, failure));
    EXPECT_FALSE(failure.empty());
}

}  // namespace
}  // namespace ridgeforge::test
