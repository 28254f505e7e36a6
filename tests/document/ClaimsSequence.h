// The claims of a sequence of steps: after every step with no run going, the
// verdict, the Topology lines, the footer, the step dots and the log's last
// state line speak of the mesh shown; during a run, the mesh shown before it
// stays. With the part and the held starts the sequences use. Shared by the
// claims tests' files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "document/DocumentEdit.h"
#include "document/FlowStep.h"
#include "testing/Shapes.h"
#include "tests/document/ClaimsRow.h"
#include "tests/document/RunHold.h"

namespace ridgeforge::test {

// Remesh, a Dots relief of 0.6 mm and Simplify as asked, on the part loaded.
inline void SetUpReliefSettings(Row& r, bool simplify) {
    r.doc.remeshEnabled = true;
    r.doc.remeshSettings.targetEdgeMillimetres = 1.0f;
    r.doc.displacementEnabled = true;
    r.doc.displacementSettings.strengthMillimetres = 0.6f;
    r.doc.simplifyEnabled = simplify;
    r.Texture("Dots");
    r.doc.OnSettingsChanged();
}

// A box with a loose sliver that pierces its top by a tenth of a millimetre
// near one edge: open (the sliver's three edges) and crossing itself as
// loaded; the remesh makes one closed surface of it.
inline mesh::TriangleMesh OpenCrossedBox() {
    TriangleMesh part = test::MakeBox({0, 0, 0}, {20, 16, 12});
    test::AddLooseTriangle(part, {0.5f, 1, 6}, {2, 1, 6}, {1.2f, 1.2f, 12.1f});
    part.RecomputeBounds();
    part.RecomputeNormals();
    return part;
}

struct EdgeUse {
    std::size_t open = 0;
    std::size_t nonManifold = 0;
};

// Edges by the corner numbers they join, as the Topology lines count them.
inline EdgeUse CountEdgeUse(const TriangleMesh& m) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = m.indices[t + k], b = m.indices[t + (k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    EdgeUse use;
    for (const auto& [edge, count] : uses) {
        use.open += count == 1 ? 1 : 0;
        use.nonManifold += count > 2 ? 1 : 0;
    }
    return use;
}

// The text of the Information report's section that starts with `heading`.
inline CString Section(const CString& report, const CString& heading) {
    const std::size_t at = report.find(heading + L"\r\n");
    if (at == CString::npos) return CString();
    const std::size_t end = report.find(L"\r\n\r\n", at);
    return report.substr(at, end == CString::npos ? CString::npos : end - at);
}

// The verdict and the Topology lines describe `shown`.
inline void HoldVerdictOn(CRidgeforgeDoc& doc, const TriangleMesh& shown) {
    const EdgeUse use = CountEdgeUse(shown);
    const CString report = doc.MeshInformationReport();
    const CString verdict = Section(report, L"Verdict");
    const CString topology = Section(report, L"Topology");
    EXPECT_EQ(CountAfter(topology, L"Open boundary edges: "), static_cast<long long>(use.open));
    EXPECT_EQ(CountAfter(topology, L"Non-manifold edges: "), static_cast<long long>(use.nonManifold));
    EXPECT_EQ(topology.find(L"The mesh is closed.") != CString::npos, use.open == 0 && use.nonManifold == 0);
    if (use.open > 0) {
        EXPECT_NE(verdict.find(FormatCountOfWide(use.open, "edge is", "edges are") + L" open"), CString::npos)
            << "the verdict misses the shown mesh's open edges:\n"
            << CStringToUtf8(verdict);
    } else {
        EXPECT_EQ(verdict.find(L" open: the mesh"), CString::npos) << "open edges in the verdict of a closed mesh:\n"
                                                                   << CStringToUtf8(verdict) << "\n"
                                                                   << CStringToUtf8(topology);
    }
    EXPECT_EQ(verdict.find(L"shared by more than two") != CString::npos, use.nonManifold > 0) << CStringToUtf8(verdict);
}

inline bool StartsWith(const CString& text, const wchar_t* start) { return text.rfind(start, 0) == 0; }

// The last log line that says where the result stands.
inline const LogLine* LastStateLine(const Row& r) {
    const LogLine* found = nullptr;
    for (const test::LogLine& line : r.host.log) {
        if (StartsWith(line.text, L"Processed: ") || StartsWith(line.text, L"Stopped") ||
            StartsWith(line.text, L"Refused: ") || StartsWith(line.text, L"The result is out of date") ||
            StartsWith(line.text, L"The result is up to date"))
            found = &line;
    }
    return found;
}

// After a step with no run going: what every part of the window says.
inline void HoldShownClaims(Row& r, const std::string& step) {
    SCOPED_TRACE(step);
    CRidgeforgeDoc& doc = r.doc;
    ASSERT_FALSE(doc.pipeline.IsRunning());
    doc.LogResultOutOfDate();  // the workflow pane's timer
    const TriangleMesh& shown = doc.ShownMesh();
    HoldVerdictOn(doc, shown);

    const CString footer = doc.ProcessStatusText();
    const bool mapping = doc.IsStepOutOfDate(FlowStep::Mapping);
    const bool texture = doc.IsStepOutOfDate(FlowStep::Texture);
    const bool relief = doc.IsStepOutOfDate(FlowStep::Relief);
    const bool simplify = doc.IsStepOutOfDate(FlowStep::Simplify);
    const std::string dots = std::string("dots: mapping ") + (mapping ? "amber" : "green") + ", texture " +
                             (texture ? "amber" : "green") + ", relief " + (relief ? "amber" : "green") +
                             ", simplify " + (simplify ? "amber" : "green") + "; footer " + CStringToUtf8(footer);
    if (footer == L"Up to date") {
        EXPECT_TRUE(SameMesh(shown, doc.pipeline.PublishedMesh())) << "up to date, yet another mesh is shown";
        EXPECT_FALSE(mapping || texture || relief || simplify) << dots;
    }
    if (StartsWith(footer, L"Needs: ")) {
        EXPECT_EQ(footer.find(L"relief") != CString::npos, relief) << dots;
        EXPECT_EQ(footer.find(L"simplify") != CString::npos, simplify) << dots;
        // The texture and the mapping reach the part through the relief.
        if (doc.displacementEnabled && (mapping || texture)) {
            EXPECT_TRUE(relief) << dots;
        }
    }
    if (const LogLine* line = LastStateLine(r)) {
        const bool saysCurrent =
            StartsWith(line->text, L"Processed: ") || StartsWith(line->text, L"The result is up to date");
        EXPECT_EQ(saysCurrent, footer == L"Up to date") << "the log's last word is \"" << CStringToUtf8(line->text)
                                                        << "\" beside the footer's \"" << CStringToUtf8(footer) << "\"";
    }
    HoldClaims(r, step);
}

// While a run goes on: the mesh shown before it stays, and the verdict and
// the Topology lines are still that mesh's.
inline void HoldRunningClaims(Row& r, const TriangleMesh& shownBefore, const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(r.doc.pipeline.IsRunning());
    EXPECT_EQ(r.doc.ProcessStatusText(), L"Processing");
    const TriangleMesh& shown = r.doc.ShownMesh();
    EXPECT_TRUE(SameMesh(shown, shownBefore)) << "the view switched meshes during the run";
    HoldVerdictOn(r.doc, shown);
}

inline void SetUpCrossedPart(Row& r, bool simplify) {
    r.lo = {0, 0, 0};
    r.hi = {20, 16, 12};
    r.doc.LoadTestShape(OpenCrossedBox(), L"Crossed", L"Crossed", L"Crossed");
    r.host.defaultAnswer = QuestionAnswer::Yes;
    SetUpReliefSettings(r, simplify);
}

// Starts Process and holds the run at `step`; the hold must be let go.
inline bool StartHeld(Row& r, test::RunHold& hold, const std::string& step) {
    hold.Install(r.doc.pipeline, step);
    r.Process();
    return r.doc.processDecision == L"started: Process" && hold.WaitReached();
}

inline bool FinishHeld(Row& r, test::RunHold& hold) {
    hold.Release();
    const bool applied = test::PollUntilApplied(r.doc);
    r.doc.pipeline.SetProgressWatcher({});
    return applied;
}

inline void SetSide(Row& r, int side, bool on) {
    r.doc.Edit(
        [side, on](DocumentEdit& edit) { edit.projection.box.sideEnabled[static_cast<std::size_t>(side)] = on; });
}

}  // namespace ridgeforge::test
