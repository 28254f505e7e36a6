// The export check's rounds. The read-back replaces the mesh with what a
// slicer would see (welded float corners, no degenerate facets), so each
// later round cleans and fixes exactly what would be written.
#include "document/ExportCheckWorker.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>

#include "mesh/CancellableLoop.h"
#include "relief/validation/KeptMesh.h"
#include "relief/repair/FruitlessCollapses.h"
#include "relief/repair/Repair.h"
#include "relief/validation/KnownCrossings.h"
#include "text/Format.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

// The same counts under which the cleanup's own text says "nothing to clean up".
bool CleanupDidNothing(const mesh::ExportCleanupReport& r) {
    return r.verticesMerged == 0 && r.collapsedTrianglesDropped == 0 && r.fillTriangles == 0 &&
           r.collapsesRefused == 0 && r.zeroAreaTrianglesLeft == 0 && r.holesLeftOpen == 0 && r.sheetsLeftOpen == 0;
}

bool AnyFix(const mesh::ExportFixOptions& f) {
    return f.splitNonManifoldEdges || f.unfoldTriangles || f.resolveSelfIntersections || f.removeCrumbs;
}

std::wstring ReadBackLine(const mesh::SlicerReadBackReport& r, bool fixedAgain, bool nothingLeft) {
    // A slicer refuses a file with nothing in it as surely as a broken one.
    if (nothingLeft) return L"Read back as a slicer reads it: no triangles are left.\r\n";
    if (r.overSharedEdges == 0 && r.openEdges == 0 && r.facetsWithNoArea == 0) {
        return L"Read back as a slicer reads it: " +
               WideFromUtf8(FormatCountOf(r.trianglesReadBack, "triangle", "triangles")) +
               L", nothing a slicer would refuse.\r\n";
    }
    return WideFromUtf8("Read back as a slicer reads it: " +
                        FormatCountOf(r.overSharedEdges, "non-manifold edge", "non-manifold edges") + ", " +
                        FormatCountOf(r.openEdges, "open edge", "open edges") + ", " +
                        FormatCountOf(r.facetsWithNoArea, "facet", "facets") + " with no area" +
                        (fixedAgain ? " - fixed again." : ".") + "\r\n");
}

// What a round of the real steps found, kept with the mesh it began with: a
// later round beginning with that very mesh would do the same work to the
// same ends (the steps read nothing but the mesh and the inputs), leaving the
// mesh as it stands, so it takes these findings instead. A part the fixes
// cannot change (crossings no bounded move parts, open edges no fill closes)
// then pays for one round, not three. The mesh is compared bit for bit,
// corner numbering and normals included: all the real steps of a round read.
struct RoundFindings {
    mesh::KeptMesh began;
    bool crossingRan = false;
    std::uint64_t crossingLeft = 0;
    mesh::SlicerReadBackReport readBack;
};

// Whether another round follows a round's findings, noting the crossings
// left for the next one to fall below; a clean read-back goes round again
// only while the crossing count still falls.
bool NextRound(const mesh::SlicerReadBackReport& readBack, bool crossingRan, std::uint64_t crossingLeft, int round,
               std::uint64_t& previousCrossing, std::wstring& report) {
    const bool clean = readBack.overSharedEdges == 0 && readBack.openEdges == 0 && readBack.facetsWithNoArea == 0;
    if (clean) {
        if (!crossingRan || crossingLeft == 0 || crossingLeft >= previousCrossing) return false;
        if (round < kExportCheckRounds) {
            report += WideFromUtf8(FormatCountOf(crossingLeft, "triangle still passes", "triangles still pass") +
                                   " through others - fixed again.\r\n");
        }
    }
    if (crossingRan) previousCrossing = crossingLeft;
    return true;
}

// Every line break as CR LF, whatever the texts it was built from used.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        lf += text[i];
    }
    std::wstring out;
    out.reserve(lf.size() + lf.size() / 16);
    for (const wchar_t c : lf) {
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

ExportCheckResult Stopped() {
    ExportCheckResult result;
    result.stopped = true;
    return result;
}

void Say(const ExportStageCallback& stage, const std::wstring& text) {
    if (stage) stage(text);
}

}  // namespace

ExportCheckResult RunExportCheck(mesh::TriangleMesh mesh, const ExportCheckInputs& inputs,
                                 const ExportStageCallback& stage, const ExportCheckFunction& check,
                                 const std::atomic<bool>& stop, const ExportCheckSteps& steps) {
    const auto start = std::chrono::steady_clock::now();
    // The fixes and the check function both search the whole mesh for
    // crossings; when nothing changed it in between, the second search is
    // answered from the first.
    const mesh::KnownCrossingsScope knownCrossings;
    // A round's collapse attempts that did not help are not made again by
    // the next round when they would read the very same input.
    const mesh::FruitlessCollapsesScope fruitlessCollapses;
    ExportCheckResult result;
    const bool fixesOn = AnyFix(inputs.fixes);
    std::uint64_t previousCrossing = std::numeric_limits<std::uint64_t>::max();
    const mesh::FixStageCallback fixStage = [&](const char* name) { Say(stage, WideFromUtf8(name) + L"..."); };
    // A round of the fixes takes seconds on millions of triangles; they and
    // their searches ask this context, which answers from the stop flag.
    const mesh::ProgressCallback goOn = [&stop](const std::string&, float) { return !stop.load(); };
    mesh::CancelContext cancel;
    cancel.callback = &goOn;
    cancel.stageName = "Fixing the mesh";
    std::wstring& report = result.report;

    // Injected steps may find something else on each call, so only the real
    // ones are taken as repeating.
    const bool realSteps = !steps.cleanup && !steps.fixes && !steps.readBack;
    std::optional<RoundFindings> last;
    for (int round = 1; round <= kExportCheckRounds; ++round) {
        if (stop.load()) return Stopped();
        Say(stage, round == 1 ? L"Cleaning up the mesh..." : L"Fixing what the reading found...");
        if (last && last->began.SameAs(mesh)) {
            report += ReadBackLine(last->readBack, fixesOn && round < kExportCheckRounds, mesh.indices.empty());
            if (!NextRound(last->readBack, last->crossingRan, last->crossingLeft, round, previousCrossing, report))
                break;
            continue;
        }
        if (realSteps && fixesOn && round < kExportCheckRounds) {
            last.emplace();
            last->began.Keep(mesh, mesh::KeptMesh::kNormals);
        } else {
            last.reset();
        }
        const mesh::ExportCleanupReport cleanup =
            steps.cleanup ? steps.cleanup(mesh, inputs.weldToleranceMillimetres, inputs.cleanup)
                          : mesh::CleanupForExport(mesh, inputs.weldToleranceMillimetres, inputs.cleanup);
        mesh.RecomputeBounds();
        if (round == 1) {
            report = CleanupDidNothing(cleanup)
                         ? std::wstring(L"Cleanup: nothing to do.\r\n\r\n")
                         : L"Cleanup:\r\n" + WideFromUtf8(mesh::FormatExportCleanupReport(cleanup)) + L"\r\n";
            result.cleanup = cleanup;
        }

        bool crossingRan = false;
        std::uint64_t crossingLeft = 0;
        if (fixesOn) {
            mesh::ExportFixReport fixes;
            try {
                fixes = steps.fixes ? steps.fixes(mesh, inputs.fixes, fixStage, inputs.bodyCount)
                                    : mesh::FixMeshForExport(mesh, inputs.fixes, fixStage, inputs.bodyCount, &cancel);
            } catch (mesh::Stopped&) {
                return Stopped();
            }
            crossingRan = fixes.selfIntersectionsRan;
            crossingLeft = fixes.selfIntersectingLeft;
            if (round == 1) {
                report += L"Fixes:\r\n" + WideFromUtf8(mesh::FormatExportFixReport(fixes)) + L"\r\n";
                result.fixes = std::move(fixes);
            }
        }

        if (stop.load()) return Stopped();
        Say(stage, L"Reading the file back as a slicer will...");
        const mesh::SlicerReadBackReport readBack =
            steps.readBack ? steps.readBack(mesh) : mesh::CheckSlicerReadBack(mesh);
        report += ReadBackLine(readBack, fixesOn && round < kExportCheckRounds, mesh.indices.empty());
        if (!fixesOn) break;
        if (last) {
            last->crossingRan = crossingRan;
            last->crossingLeft = crossingLeft;
            last->readBack = readBack;
        }
        if (!NextRound(readBack, crossingRan, crossingLeft, round, previousCrossing, report)) break;
    }
    report += L"\r\n";

    if (stop.load()) return Stopped();
    Say(stage, L"Checking the file: edges, crossings, how it prints...");
    if (check) {
        std::wstring checkText;
        result.checksPassed = check(mesh, checkText);
        report += checkText;
    }
    report = WithCrLf(report);
    result.mesh = std::move(mesh);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace ridgeforge
