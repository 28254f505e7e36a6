// The commands that change the part as loaded: Repair, Repair with Windows,
// Simplify Input Mesh and Remesh Input Mesh.
//
// They run their work on a thread of their own over a copy, while the host
// keeps the windows painting and watches Escape (DocumentHost::WaitForJob);
// only after the join does the copy replace the part, so a stop or a failure
// leaves the part exactly as it was.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "document/DocumentText.h"
#include "document/RidgeforgeDoc.h"
#include "document/internal/DocumentInternals.h"
#include "document/pipeline/PartFrame.h"
#include "mesh/Connectivity.h"
#include "mesh/shells/JoinOutcome.h"
#include "mesh/shells/ShellCount.h"
#include "mesh/shells/ShellWalls.h"
#include "mesh/shells/WeldedBodies.h"
#include "mesh/remesh/Remesh.h"
#include "mesh/remesh/RemeshSizeChange.h"
#include "relief/repair/Repair.h"
#include "relief/repair/SimplifyWithoutDamage.h"
#include "relief/repair/WindowsRepair.h"
#include "mesh/simplify/SimplifyMesh.h"
#include "relief/validation/ValidateMesh.h"
#include "text/Format.h"

namespace ridgeforge {

namespace {

// A changed part is validated with the self-intersection search on.
mesh::ValidationOptions ToolValidation() { return mesh::ValidationOptions{0.001f, true, false, 40'000'000}; }

// The job's progress callback: go on while nobody asked to stop.
mesh::ProgressCallback StopFlagProgress(const std::atomic<bool>& stop) {
    return [&stop](const std::string&, float) { return !stop.load(); };
}

// Each line of a report on a log line of the caller's kind; the prefix goes
// before the first.
void LogLines(CRidgeforgeDoc& doc, const CString& prefix, const std::string& utf8, LogKind kind) {
    const CString text = Utf8ToCString(utf8);
    CString lead = prefix;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        doc.Log(lead + text.substr(start, end - start), kind);
        lead.clear();
        start = end + 1;
    }
}

// Where Simplify Input Mesh works on the part: its middle, rounded along each
// axis to a power of two not above half its extent, moved to the origin. The
// same part anywhere then lies at the same coordinates while it is
// simplified, so collapses of equal cost come in the same order and the
// result is the same; far out it is the shift Process takes (PartFrameShift).
mesh::Vec3f SimplifyFrameShift(const mesh::BoundingBox& bounds) {
    if (!bounds.valid) return {};
    const mesh::Vec3f far = mesh::PartFrameShift(bounds);
    mesh::Vec3f shift;
    for (int a = 0; a < 3; ++a) {
        const double low = bounds.min[a], high = bounds.max[a];
        const double extent = high - low;
        const double step = extent > 0.0 ? std::exp2(std::floor(std::log2(extent / 2.0))) : 1.0;
        const double middle = std::round((low + high) / 2.0 / step) * step;
        shift[a] = far[a] != 0.0f || !std::isfinite(middle) ? far[a] : static_cast<float>(middle);
    }
    return shift;
}

// Moves the simplified part back by the shift it was simplified at; a vertex
// that kept its place takes its position from the part as it was, which the
// move there and back may have rounded.
void MoveBackFromSimplifyFrame(mesh::TriangleMesh& result, const std::vector<mesh::Vec3f>& original,
                               const std::vector<std::uint32_t>& sourceVertex, const mesh::Vec3f& shift) {
    const bool mapped = sourceVertex.size() == result.vertices.size();
    for (std::size_t v = 0; v < result.vertices.size(); ++v) {
        mesh::Vec3f& at = result.vertices[v].position;
        const std::uint32_t source = mapped ? sourceVertex[v] : 0xFFFFFFFFu;
        if (source < original.size() && at == original[source] - shift) {
            at = original[source];
        } else {
            at += shift;
        }
    }
    result.RecomputeBounds();
}

// What a tool did to the part's closed shells and cavities, or nothing when it
// kept them. A cavity filled or shells run together is part of the part
// gone, which its size may not show (a small cavity is a sliver of the
// volume); a cavity turned to face in or out changes what the part encloses.
// A shell gained by closing an open part or parting two touching solids is
// told by the tool's own counts of open edges and bodies. Bodies a join ran
// together (`piecesJoined` of them) are told by the join's own line.
CString ShellChangeLine(const CString& tool, const mesh::ShellCount& before, const mesh::ShellCount& after,
                        std::uint64_t piecesJoined = 0) {
    if (!mesh::ShellsLost(before, after, piecesJoined) && before.cavities == after.cavities) return {};
    return tool + L" changed the part's closed shells: " + Utf8ToCString(mesh::FormatShellChange(before, after)) + L".";
}

// The shell change and, where the tool left more bodies than a part of
// closed bodies alone had (`piecesBefore` pieces through edges), the split:
// a neck finer than the triangles comes apart and then prints as loose
// pieces. An open sheet closed into a body is no split.
CString BodiesChangeLines(const CString& tool, const mesh::ShellCount& before, std::uint64_t piecesBefore,
                          const mesh::ShellCount& after, std::uint64_t piecesJoined = 0) {
    // A cavity left outside the body is told as the shells it changed.
    const CString lines = ShellChangeLine(tool, before, after, piecesJoined);
    const std::uint64_t had = mesh::BodiesOf(before), has = mesh::BodiesOf(after);
    if (!lines.empty() || had == 0 || has <= had || before.closedShells < piecesBefore) return lines;
    return tool + L" split the part: " + FormatCountOfWide(had, "body", "bodies") + L" went into it and " +
           FormatCountOfWide(has, "body", "bodies") +
           L" came out; a piece left loose prints apart from the rest or not at all.";
}

// The contour makes the union of the part's bodies, and a face two bodies
// share, or one inside another, is no surface of it: where the join was
// told, and where the plan saw no pieces to join (the opening welds bodies
// that share corners into one piece) yet some of the part's area lies off
// the union's outside, the union's figures are the size the result keeps.
// They take most of the run to measure, so only where the part's own would
// not keep the result.
void JudgeAsUnion(const mesh::TriangleMesh& input, const mesh::RemeshReport& report, mesh::SurfaceFigures& part,
                  const mesh::SurfaceFigures& result) {
    const bool told = report.join.Joined();
    if (!told &&
        (report.piecesJoined != 0 || mesh::JudgeRemeshSize(part, result).verdict == mesh::RemeshSizeVerdict::kKept))
        return;
    const mesh::JoinedFigures joined = mesh::MeasureJoinedFigures(input);
    if (!told && !(joined.outsideShare < 1.0)) return;
    mesh::JoinFigures(part, joined);
}

// Bodies the opening welded where they touch, which no plan counts apart,
// run together: the part's bodies counted with their shared faces taken
// apart, against the result's. Counted only where the result holds more
// bodies than the part's closed shells, as a welded part has fewer.
bool WeldedBodiesJoined(const mesh::TriangleMesh& input, const mesh::RemeshReport& report,
                        const mesh::ShellCount& before, const mesh::ShellCount& after) {
    const std::uint64_t bodies = mesh::BodiesOf(after);
    return !report.join.Joined() && report.piecesJoined == 0 && bodies > mesh::BodiesOf(before) &&
           mesh::BodiesOf(mesh::CountWeldedBodies(input)) > bodies;
}

// Bodies the plan could not count apart, joined: told from the result's bodies.
CString WeldedBodiesJoinedLine(const mesh::ShellCount& after) {
    const std::uint64_t bodies = mesh::BodiesOf(after);
    return L"Remesh Input Mesh: joined the part's bodies that cross, touch or lie under " +
           Utf8ToCString(FormatMillimetres(static_cast<float>(mesh::kThinnestPrintableGap))) +
           L" mm apart: they print as " +
           (bodies == 1 ? CString(L"one body") : FormatCountOfWide(bodies, "body", "bodies")) + L".";
}

}  // namespace

void CRidgeforgeDoc::WarnIfTooFarForTriangles(float triangleMillimetres) {
    if (const auto warning = TooFarForTriangles(triangleMillimetres)) Log(*warning, LogKind::Warning);
}

bool CRidgeforgeDoc::ReportDamagedResult(const CString& tool, const mesh::ValidationReport& result) {
    CString found;
    if (result.degenerateTriangles > 0)
        found = FormatCountOfWide(result.degenerateTriangles, "triangle", "triangles") + L" with no area";
    if (result.selfIntersectingTriangles > 0) {
        if (!found.empty()) found += L" and ";
        found +=
            FormatCountOfWide(result.selfIntersectingTriangles, "triangle", "triangles") + L" passing through others";
    }
    if (found.empty()) return false;
    Log(tool + L": the result has " + found + L". Open the file again to get the original back.", LogKind::Warning);
    ShowInformation(tool + L" left " + found + L" in the part.\nOpen the file again to get the original back.",
                    InfoKind::Caution);
    return true;
}

bool CRidgeforgeDoc::RunWithProgress(const std::function<void(const std::atomic<bool>&)>& job,
                                     const std::function<void(const std::atomic<bool>&)>& onTick) {
    std::atomic<bool> stop{false};
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    // A job that throws ends its thread through the promise rather than
    // terminating the program; the exception is raised again here.
    std::thread worker;
    try {
        worker = std::thread([&job, &stop, &finished] {
            try {
                job(stop);
                finished.set_value();
            } catch (...) {
                finished.set_exception(std::current_exception());
            }
        });
    } catch (const std::system_error&) {
        // No thread could start (no memory for its stack under an
        // address-space limit, or none left): the job runs here, and the
        // window waits for it without its ticks.
        job(stop);
        return stop.load();
    }
    DocumentHost* host = Host();
    if (host == nullptr) {
        done.wait();
    } else {
        document_internal::WaitCursor wait(host);
        std::function<void()> tick;
        if (onTick) tick = [&onTick, &stop] { onTick(stop); };
        host->WaitForJob([&done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, tick,
                         stop);
    }
    worker.join();
    done.get();
    return stop.load();
}

void CRidgeforgeDoc::AdoptChangedPart(mesh::TriangleMesh changed) {
    // The file's warnings (open edges, bodies, duplicates) told of the part
    // as read, which the tool replaced; what is shown now is what the part
    // gives when the project is opened again from the file saved beside it.
    const std::optional<mesh::StlImportReport> asSaved = document_internal::ReportAsSaved(changed, importReport.file);
    mesh::TriangleMesh previous = std::move(partAsLoaded);
    partAsLoaded = std::move(changed);
    try {
        ReplaceInputMesh();
    } catch (const std::bad_alloc&) {
        // Back to the part as it was; the changed one is let go first, so the
        // rebuild needs no more memory than the document held before.
        partAsLoaded = std::move(previous);
        ReplaceInputMesh();
        throw;
    }
    previous = mesh::TriangleMesh{};
    if (asSaved) importReport.warnings = asSaved->warnings;
    partChanged = true;
    // The tools are not undone (opening the file again brings the part
    // back), so the placement history starts again: an Undo would put back
    // a cage fitted to the part before the tool, around the one after it.
    StartPlacementHistory();
    changedBeyondHistory = true;
    SetModifiedFlag(true);
    // The part object stays the same and may keep its index count.
    meshInfoCache.valid = false;
    // The rebuild validated the new working part, the mesh shown, as the tools do.
    LogText(mesh::FormatValidationReport(partValidation));
    UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
}

bool CRidgeforgeDoc::RunToolJob(const CString& name, const std::function<void(const std::atomic<bool>&)>& job,
                                bool* stopAsked) {
    try {
        const bool stopped = RunWithProgress(job);
        if (stopAsked != nullptr) *stopAsked = stopped;
        return true;
    } catch (const std::bad_alloc&) {
        ClearInformationPane();
        ReportOutOfMemory(L"finish " + name, L"The part is as it was.");
        return false;
    } catch (const std::exception& error) {
        ClearInformationPane();
        Log(name + L" failed: " + Utf8ToCString(error.what()) + L". The part is as it was.", LogKind::Error);
        ShowInformation(name + L" could not finish.\n" + Utf8ToCString(error.what()), InfoKind::Problem);
        return false;
    }
}

namespace {

CString WholeMillimetres(double value) { return Utf8ToCString(FormatWholeMillimetres(value)); }

// Why a repair that would have lost part of the part was not applied, and what is left.
CString RefusedRepairText(const mesh::RepairReport& report) {
    const CString volumeBefore = WholeMillimetres(report.volumeBefore);
    const CString volumeAfter = WholeMillimetres(report.volumeAfter);
    CString text;
    if (report.refusedInsideOut) {
        text = L"Repair would have turned this part inside out (" + volumeAfter + L" cubic mm where it encloses " +
               volumeBefore + L"), so nothing was changed.";
    } else if (report.refusedLosingVolume) {
        text = L"Repair would have left this part enclosing " + volumeAfter + L" cubic mm where it encloses " +
               volumeBefore + L", so nothing was changed.";
    } else {
        text = L"Repair would have left this part only " + WholeMillimetres(report.areaAfter) + L" of its " +
               WholeMillimetres(report.areaBefore) + L" square mm of surface, so nothing was changed.";
    }
    text += L"\nIts " + FormatCountOfWide(report.openAfter, "open edge", "open edges") + L" and " +
            FormatCountOfWide(report.nonManifoldAfter, "non-manifold edge", "non-manifold edges") +
            L" are left for the modelling tool.";
    if (report.bodiesRemoved > 0) {
        text += L"\nIt would have removed " + FormatCountOfWide(report.bodiesRemoved, "body", "bodies") +
                L" as too small to print.";
    }
    return text;
}

}  // namespace

void CRidgeforgeDoc::OnRepair() {
    GuardMemory(L"repair the part", L"The part is as it was.", [this] {
        RepairCommand();
        return true;
    });
}

void CRidgeforgeDoc::RepairCommand() {
    if (!HasPart()) return;
    // The part as loaded is what Repair changes: after a Process the shown
    // report describes the relief, not this part.
    if (partValidation.problems.empty() && partValidation.componentCount < 2) {
        ShowInformation(L"Validation found nothing to repair.", InfoKind::Good);
        return;
    }
    if (Host() == nullptr) return;
    const CString question =
        L"Repair the part as loaded?\n\nRepair welds corners, removes empty, duplicate and double-skinned "
        L"triangles, turns wrongly wound ones, splits non-manifold edges where two solids touch, closes small gaps "
        L"where triangles are missing (holes in the design are kept) and removes crumbs too small to print. It "
        L"does not move the surface, so triangles passing through others are left for Save STL.\n\nIt replaces "
        L"the part as loaded; open the file again to get the original back.";
    if (Host()->AskQuestion(question, QuestionButtons::YesNo, QuestionIcon::Question) != QuestionAnswer::Yes) return;
    if (RepairMeshInPlace()) Host()->ShowOutputPane();
}

bool CRidgeforgeDoc::RepairMeshInPlace() {
    if (!HasPart()) return false;
    document_internal::WaitCursor wait(Host());
    mesh::TriangleMesh copy = partAsLoaded;
    ShowInformation(L"Repairing the part.", InfoKind::Good);
    mesh::RepairReport report;
    mesh::ShellCount shellsBefore, shellsAfter;
    // No callback: a repair runs to its end.
    if (!RunToolJob(L"Repair", [&copy, &report, &shellsBefore, &shellsAfter](const std::atomic<bool>&) {
            shellsBefore = mesh::CountShells(copy);
            report = mesh::RepairMesh(copy, {});
            if (report.changed) shellsAfter = mesh::CountShells(copy);
        })) {
        return false;
    }
    ClearInformationPane();
    LogText(mesh::FormatRepairSummary(report));
    if (report.refusedAsEmpty) {
        ShowInformation(L"Repair would have removed every triangle of this part, so nothing was changed.",
                        InfoKind::Problem);
        return false;
    }
    if (report.refusedDoubleSkinned > 0) {
        ShowInformation(
            L"Repair cannot tell whether " +
                FormatCountOfWide(report.refusedDoubleSkinned, "face", "faces") +
                L" written in both windings close a body or part two bodies, so nothing was changed.",
            InfoKind::Problem);
        return false;
    }
    // What stays wrong with a part given back as it was, and why Repair leaves it.
    const CString lone =
        report.loneTriangles == 0 ? CString() : L"\n" + Utf8ToCString(mesh::FormatLoneTriangles(report));
    if (report.refusedInsideOut || report.refusedLosingVolume || report.refusedLosingArea) {
        ShowInformation(RefusedRepairText(report) + lone, InfoKind::Problem);
        return false;
    }
    // A part of several bodies, each sound (a hollow part: a shell and its
    // cavity), is asked about but has nothing to mend.
    if (!report.changed && report.openAfter == 0 && report.nonManifoldAfter == 0 && partValidation.problems.empty()) {
        ShowInformation(L"Nothing was changed: every body of this part is closed and faces the right way.",
                        InfoKind::Good);
        return false;
    }
    if (!report.changed) {
        ShowInformation(
            L"Nothing was changed. What is wrong with this part is not something Repair mends: large holes are not "
            L"filled, and triangles passing through others are mended when the part is saved." +
                lone,
            report.loneTriangles == 0 ? InfoKind::Good : InfoKind::Caution);
        return false;
    }
    // Counted on the part before and after, as the welds and splits can make
    // more triangles meet where they cross.
    const std::uint64_t crossingBefore = partValidation.selfIntersectingTriangles;
    AdoptChangedPart(std::move(copy));

    CString text = FormatText(
        "Repaired: open edges %llu to %llu, non-manifold edges %llu to %llu, bodies %llu to %llu.",
        static_cast<unsigned long long>(report.openBefore), static_cast<unsigned long long>(report.openAfter),
        static_cast<unsigned long long>(report.nonManifoldBefore),
        static_cast<unsigned long long>(report.nonManifoldAfter), static_cast<unsigned long long>(report.bodiesBefore),
        static_cast<unsigned long long>(report.bodiesAfter));
    if (report.openAfter > 0) {
        if (report.holesLeftOpen > 0) {
            text += L"\n" + FormatCountOfWide(report.openAfter, "open edge is", "open edges are") + L" left: " +
                    FormatCountOfWide(report.holesLeftOpen, "hole", "holes") +
                    FormatText(" up to %.1f mm across, too large to close by guessing.",
                               static_cast<double>(report.largestOpenHoleMillimetres));
        } else {
            text += L"\n" + FormatCountOfWide(report.openAfter, "open edge is", "open edges are") + L" left.";
        }
        text += lone;
    }
    if (report.nonManifoldAfter > 0) {
        text += L"\n" + FormatCountOfWide(report.nonManifoldAfter, "non-manifold edge is", "non-manifold edges are") +
                L" left, which no split could part.";
    }
    const std::uint64_t crossingAfter = partValidation.selfIntersectingTriangles;
    // Only a rise is told by its figures: a weld that ends crossings at
    // corners which merely touched is no news to the user.
    if (crossingAfter > crossingBefore) {
        const CString crossing = FormatText("Triangles passing through others: %llu to %llu.",
                                            static_cast<unsigned long long>(crossingBefore),
                                            static_cast<unsigned long long>(crossingAfter));
        Log(crossing, LogKind::Warning);
        text += L"\n" + crossing + L" Repair does not move the surface; Save STL mends those.";
    } else if (crossingAfter > 0) {
        text += L"\n" + FormatCountOfWide(crossingAfter, "triangle passes", "triangles pass") +
                L" through others: Repair does not move the surface; Save STL mends those.";
    }
    const CString shells = ShellChangeLine(L"Repair", shellsBefore, shellsAfter);
    if (!shells.empty()) {
        Log(shells, LogKind::Warning);
        text += L"\n" + shells;
    }
    // A shell closed, split where two solids touched or turned to face the
    // right way is Repair's own work; a shell lost is not.
    const bool left =
        report.openAfter > 0 || report.nonManifoldAfter > 0 || mesh::ShellsLost(shellsBefore, shellsAfter);
    ShowInformation(text, left ? InfoKind::Caution : InfoKind::Good);
    return true;
}

void CRidgeforgeDoc::OnRepairWithWindows() {
    GuardMemory(L"repair the part", L"The part is as it was.", [this] {
        RepairWithWindowsCommand();
        return true;
    });
}

void CRidgeforgeDoc::RepairWithWindowsCommand() {
    if (!HasPart() || Host() == nullptr) return;
    const CString question =
        L"Fix the mesh with the Windows repair service?\n\nWindows repair closes the surface and eliminates "
        L"non-manifold edges, but it does not fix self-intersections, so it is better suited to broken STLs than "
        L"to a textured relief.\n\nIt replaces the part as loaded, and on a large part it can take a minute or more "
        L"(Esc stops it).";
    if (Host()->AskQuestion(question, QuestionButtons::YesNo, QuestionIcon::Question) != QuestionAnswer::Yes) return;
    if (FixMeshWithWindows()) Host()->ShowOutputPane();
}

void CRidgeforgeDoc::OnUpdateRepairWithWindows(CommandState& state) const {
    state.enabled = HasPart() && mesh::IsWindowsRepairAvailable();
}

bool CRidgeforgeDoc::FixMeshWithWindows() {
    if (!HasPart()) return false;
    if (!mesh::IsWindowsRepairAvailable()) {
        ShowInformation(Utf8ToCString(mesh::kWindowsRepairUnavailable), InfoKind::Problem);
        return false;
    }
    const mesh::TriangleMesh copy = partAsLoaded;
    Log(L"Repair with Windows: " + FormatCountOfWide(copy.TriangleCount(), "triangle", "triangles") +
            L" to the Windows repair service. Esc stops it.",
        LogKind::Auto);
    ShowInformation(L"Fixing the mesh with the Windows repair service. Esc stops it.", InfoKind::Good);
    mesh::WindowsRepairResult result;
    const bool ran = RunToolJob(L"Repair with Windows", [&copy, &result](const std::atomic<bool>& stop) {
        result = mesh::RepairMeshWithWindows(copy, &stop);
    });
    // A failed job has cleared the progress line and said why.
    if (!ran) return false;
    ClearInformationPane();
    if (result.cancelled) {
        Log(L"Repair with Windows: stopped. The part is as it was.", LogKind::Warning);
        return false;
    }
    if (!result.succeeded) {
        const CString message = Utf8ToCString(result.message);
        Log(L"Repair with Windows failed: " + message, LogKind::Error);
        ShowInformation(L"The Windows repair service could not fix this mesh.\n" + message, InfoKind::Problem);
        return false;
    }
    const mesh::ValidationReport before = mesh::ValidateMesh(copy, ToolValidation());
    const mesh::ValidationReport after = mesh::ValidateMesh(result.mesh, ToolValidation());
    Log(FormatText("Repair with Windows: done in %.1f s. Triangles ", result.seconds) +
            FormatWithThousands(copy.TriangleCount()) + L" to " + FormatWithThousands(result.mesh.TriangleCount()) +
            FormatText("; open edges %llu to %llu; non-manifold edges %llu to %llu; triangles passing through others "
                       "%llu to %llu; volume %.2f to %.2f cubic mm.",
                       static_cast<unsigned long long>(before.edges.openBoundaryEdges),
                       static_cast<unsigned long long>(after.edges.openBoundaryEdges),
                       static_cast<unsigned long long>(before.edges.nonManifoldEdges),
                       static_cast<unsigned long long>(after.edges.nonManifoldEdges),
                       static_cast<unsigned long long>(before.selfIntersectingTriangles),
                       static_cast<unsigned long long>(after.selfIntersectingTriangles),
                       static_cast<double>(before.signedVolume), static_cast<double>(after.signedVolume)),
        LogKind::Good);
    const CString shells =
        ShellChangeLine(L"Repair with Windows", mesh::CountShells(copy), mesh::CountShells(result.mesh));
    AdoptChangedPart(std::move(result.mesh));
    if (!shells.empty()) {
        Log(shells, LogKind::Warning);
        ShowInformation(shells + L"\nOpen the file again to get the original back.", InfoKind::Caution);
    }
    return true;
}

void CRidgeforgeDoc::OnSimplifyInputMesh() {
    GuardMemory(L"simplify the part", L"The part is as it was.", [this] {
        SimplifyInputMeshCommand();
        return true;
    });
}

void CRidgeforgeDoc::SimplifyInputMeshCommand() {
    if (!HasPart() || Host() == nullptr) return;
    const float level = simplifySettings.meshDetailError;
    const std::string name = mesh::DetailLevelName(level);
    const CString levelText = name.empty() ? FormatText("%g", static_cast<double>(level))
                                           : FormatText("%s (%g)", name.c_str(), static_cast<double>(level));
    const CString question = L"Simplify the loaded part?\n\nIt has " +
                             FormatCountOfWide(partAsLoaded.TriangleCount(), "triangle", "triangles") +
                             L". Its whole surface is simplified at detail level " + levelText +
                             L", the level set in Simplify Settings; the face on the bed stays as it is.\n\nThe "
                             L"simplified part replaces the part as loaded; open the file again to get the original "
                             L"back.";
    if (Host()->AskQuestion(question, QuestionButtons::YesNo, QuestionIcon::Question) != QuestionAnswer::Yes) return;
    if (SimplifyInputMesh()) Host()->ShowOutputPane();
}

bool CRidgeforgeDoc::SimplifyInputMesh() {
    if (!HasPart()) return false;
    // Simplified as it stands on the bed, so the bed face is recognised.
    mesh::TriangleMesh copy = partAsLoaded;
    const bool placed = !orientation.IsIdentity();
    if (placed) mesh::ApplyTransform(copy, orientation);
    const mesh::MeshSimplifyOptions options{simplifySettings.meshDetailError, 0, 2, 78.0f, true, nullptr, 0.0f};
    const std::uint64_t before = copy.TriangleCount();
    Log(L"Simplify Input Mesh: " + FormatCountOfWide(before, "triangle", "triangles") +
            FormatText(" at detail level %g. Esc stops it.", static_cast<double>(simplifySettings.meshDetailError)),
        LogKind::Auto);
    // Without a remesh Process warns for the part's own triangles, which are
    // what a simplify moves.
    WarnIfTooFarForTriangles(mesh::MedianEdgeLength(workingPart));
    ShowInformation(L"Simplifying the loaded part. Esc stops it.", InfoKind::Good);
    mesh::SimplifyReport report;
    mesh::ValidationReport result;
    mesh::ShellCount shellsBefore, shellsAfter;
    std::uint64_t piecesBefore = 0;
    bool stopAsked = false;
    const bool ran = RunToolJob(
        L"Simplify Input Mesh",
        [&copy, &report, &result, &options, &shellsBefore, &shellsAfter, &piecesBefore](const std::atomic<bool>& stop) {
            shellsBefore = mesh::CountShells(copy);
            piecesBefore = mesh::CountEdgesAndPieces(copy).edgePieces;
            // At the part's middle, near the origin: the same part anywhere
            // gives the same result, and the damage is judged as it will lie.
            copy.RecomputeBounds();
            const mesh::Vec3f shift = SimplifyFrameShift(mesh::MeshBounds(copy));
            std::vector<mesh::Vec3f> original(copy.vertices.size());
            for (std::size_t v = 0; v < original.size(); ++v) original[v] = copy.vertices[v].position;
            mesh::MoveMesh(copy, -shift);
            report = mesh::SimplifyMeshWithoutNewDamage(copy, options, StopFlagProgress(stop), shift);
            if (report.stopped) {
                mesh::MoveMesh(copy, shift);
            } else {
                MoveBackFromSimplifyFrame(copy, original, report.sourceVertex, shift);
            }
            if (!report.stopped && !stop.load()) {
                result = mesh::ValidateMesh(copy, ToolValidation());
                shellsAfter = mesh::CountShells(copy);
            }
        },
        &stopAsked);
    // A failed job has cleared the progress line and said why.
    if (!ran) return false;
    ClearInformationPane();
    if (report.stopped || stopAsked) {
        Log(L"Simplify Input Mesh: stopped. The part is as it was.", LogKind::Warning);
        return false;
    }
    // A result with triangles of no area or crossing others is no success.
    const bool damaged = result.degenerateTriangles > 0 || result.selfIntersectingTriangles > 0;
    const CString shells = BodiesChangeLines(L"Simplify Input Mesh", shellsBefore, piecesBefore, shellsAfter);
    // The level is a squared distance: its root is how far the surface may
    // move. A result that moved further (an open part folded over its
    // border, say) lost part of the surface, and is not applied.
    const double allowed = std::sqrt(static_cast<double>(options.detailLevel));
    const bool tooFar = report.measured && static_cast<double>(report.maxMovedMillimetres) > allowed;
    Log(L"Simplify Input Mesh: " + Utf8ToCString(mesh::FormatSimplifyReport(report)),
        damaged || tooFar || !shells.empty() ? LogKind::Warning : LogKind::Good);
    if (tooFar) {
        Log(FormatText("Simplify Input Mesh: the result moved the surface up to %.3f mm, more than the %.3f mm that "
                       "detail level %g allows, so it was not applied. The part is as it was.",
                       static_cast<double>(report.maxMovedMillimetres), allowed,
                       static_cast<double>(options.detailLevel)),
            LogKind::Warning);
        ShowInformation(
            L"The simplified part was not applied: its surface moved further than the detail level "
            L"allows.\nThe part is as it was.",
            InfoKind::Caution);
        return false;
    }
    if (copy.TriangleCount() >= before) {
        ShowInformation(L"Nothing to simplify at this detail level: no merge was cheap enough.", InfoKind::Good);
        return false;
    }
    if (placed) mesh::ApplyTransform(copy, orientation.Inverse());
    AdoptChangedPart(std::move(copy));
    const bool damageShown = ReportDamagedResult(L"Simplify Input Mesh", result);
    if (!shells.empty()) {
        Log(shells, LogKind::Warning);
        // The pane keeps the damage where there is any; the log has both.
        if (!damageShown)
            ShowInformation(shells + L"\nOpen the file again to get the original back.", InfoKind::Caution);
    }
    return true;
}

void CRidgeforgeDoc::OnRemeshInputMesh() {
    GuardMemory(L"remesh the part", L"The part is as it was.", [this] {
        RemeshInputMeshCommand();
        return true;
    });
}

void CRidgeforgeDoc::RemeshInputMeshCommand() {
    if (!HasPart() || Host() == nullptr) return;
    mesh::RemeshSettings chosen = remeshSettings;
    if (!Host()->RunRemeshInputDialog(remeshSettings, partAsLoaded, maximumTriangles, chosen)) return;
    const bool methodChanged = remeshSettings.method != chosen.method;
    remeshSettings.method = chosen.method;
    if (RemeshInputMesh(chosen)) {
        Host()->ShowOutputPane();
    } else if (methodChanged) {
        OnSettingsChanged();
    }
}

bool CRidgeforgeDoc::RemeshInputMesh(const mesh::RemeshSettings& settings) {
    if (!HasPart()) return false;
    mesh::TriangleMesh copy = partAsLoaded;
    const bool placed = !orientation.IsIdentity();
    if (placed) mesh::ApplyTransform(copy, orientation);
    // As Process refuses it: a part drawn in metres would become a lump.
    if (const std::string small = mesh::PartTooSmallForTriangles(copy, settings); !small.empty()) {
        const CString text = L"Remesh Input Mesh: refused. " + Utf8ToCString(small);
        Log(text, LogKind::Error);
        ShowInformation(text, InfoKind::Problem);
        return false;
    }
    // The limit Process keeps: a remesh far past it would run until memory ran out.
    if (maximumTriangles != 0) {
        const std::uint64_t estimate = mesh::EstimateRemesh(copy, settings).expectedTotal;
        if (estimate > maximumTriangles) {
            const CString text = L"Remesh Input Mesh: about " + FormatWithThousands(estimate) +
                                 L" triangles, which is over the limit. Nothing was changed; use a larger triangle "
                                 L"size.";
            Log(text, LogKind::Error);
            ShowInformation(text, InfoKind::Problem);
            return false;
        }
    }
    Log(L"Remesh Input Mesh: " + FormatCountOfWide(copy.TriangleCount(), "triangle", "triangles") +
            FormatText(" at %g mm. Esc stops it.", static_cast<double>(settings.targetEdgeMillimetres)),
        LogKind::Auto);
    WarnIfTooFarForTriangles(settings.targetEdgeMillimetres);
    ShowInformation(L"Remeshing the loaded part. Esc stops it.", InfoKind::Good);
    mesh::RemeshReport report;
    mesh::ValidationReport result;
    mesh::SurfaceFigures partFigures, resultFigures;
    mesh::ShellCount shellsBefore, shellsAfter;
    std::uint64_t piecesBefore = 0;
    bool weldedJoined = false;
    bool stopAsked = false;
    const bool ran = RunToolJob(
        L"Remesh Input Mesh",
        [&copy, &report, &result, &settings, &partFigures, &resultFigures, &shellsBefore, &shellsAfter, &piecesBefore,
         &weldedJoined](const std::atomic<bool>& stop) {
            partFigures = mesh::MeasureSurfaceFigures(copy);
            shellsBefore = mesh::CountShells(copy);
            piecesBefore = mesh::CountEdgesAndPieces(copy).edgePieces;
            // The contour joins bodies that touch or cross, and with them
            // their faces inside one another: what they hold together is
            // measured on the part as it was.
            const bool contour = settings.method != mesh::kRemeshIsotropic;
            const mesh::TriangleMesh input = contour ? copy : mesh::TriangleMesh{};
            // Isotropically near the origin, as Process remeshes. The contour's
            // grid stands on the part's box and keeps its vertices clear of
            // what rounding moves them by where the part lies: it works there.
            const auto remesh = [&] { report = mesh::Remesh(copy, settings, StopFlagProgress(stop)); };
            if (settings.method == mesh::kRemeshIsotropic) {
                mesh::WorkNearOrigin(copy, remesh);
            } else {
                remesh();
            }
            // Judged where the part lies: far out, moving it back rounds
            // the new triangles onto floats too coarse for them.
            if (!report.cancelled && report.failure.empty() && !stop.load()) {
                resultFigures = mesh::MeasureSurfaceFigures(copy);
                // A cell fine enough for their gap keeps the pieces apart:
                // the result's bodies say whether they were joined.
                shellsAfter = mesh::CountShells(copy);
                report.join =
                    mesh::JudgeJoin(shellsBefore, shellsAfter, report.piecesJoined, report.piecesAfterJoin);
                if (contour) {
                    JudgeAsUnion(input, report, partFigures, resultFigures);
                    weldedJoined = WeldedBodiesJoined(input, report, shellsBefore, shellsAfter);
                }
                // A result that is not kept needs no search for crossings.
                if (mesh::JudgeRemeshSize(partFigures, resultFigures).verdict != mesh::RemeshSizeVerdict::kRefused) {
                    result = mesh::ValidateMesh(copy, ToolValidation());
                }
            }
        },
        &stopAsked);
    // A failed job has cleared the progress line and said why.
    if (!ran) return false;
    ClearInformationPane();
    if (report.cancelled || stopAsked) {
        Log(L"Remesh Input Mesh: stopped. The part is as it was.", LogKind::Warning);
        return false;
    }
    // A contouring that produced nothing usable leaves the mesh as it was:
    // the part must not be marked changed, nor the run logged as a success.
    if (!report.failure.empty()) {
        LogLines(*this, CString(), mesh::FormatRemeshReport(report), LogKind::Error);
        ShowInformation(L"The part could not be remeshed.\n" + Utf8ToCString(report.failure), InfoKind::Problem);
        return false;
    }
    // A result with triangles of no area or crossing others is no success,
    // and nor is one that is much smaller or larger than the part.
    const mesh::RemeshSizeChange size = mesh::JudgeRemeshSize(partFigures, resultFigures);
    const bool damaged = result.degenerateTriangles > 0 || result.selfIntersectingTriangles > 0;
    const bool resized = size.verdict != mesh::RemeshSizeVerdict::kKept;
    const CString shells = BodiesChangeLines(L"Remesh Input Mesh", shellsBefore, piecesBefore, shellsAfter,
                                             report.join.Joined() ? report.piecesJoined : 0);
    LogLines(*this, L"Remesh Input Mesh: ", mesh::FormatRemeshReport(report),
             damaged || resized || !shells.empty() ? LogKind::Warning : LogKind::Good);
    const CString figures = Utf8ToCString(mesh::FormatRemeshSizeChange(size));
    if (size.verdict == mesh::RemeshSizeVerdict::kRefused) {
        const CString text = L"Remesh Input Mesh: refused; the result would have changed the part's size too much: " +
                             figures + L". The part is as it was; a smaller triangle size keeps more of its shape.";
        Log(text, LogKind::Error);
        ShowInformation(text, InfoKind::Problem);
        return false;
    }
    if (placed) mesh::ApplyTransform(copy, orientation.Inverse());
    AdoptChangedPart(std::move(copy));
    const bool damageShown = ReportDamagedResult(L"Remesh Input Mesh", result);
    if (resized)
        Log(L"Remesh Input Mesh: the result's size differs from the part's: " + figures + L".", LogKind::Warning);
    if (weldedJoined) Log(WeldedBodiesJoinedLine(shellsAfter), LogKind::Good);
    if (!shells.empty()) Log(shells, LogKind::Warning);
    // The pane keeps the damage where there is any; the log has all.
    if (!damageShown && (resized || !shells.empty())) {
        CString text = resized ? L"Remesh Input Mesh changed the part's size: " + figures + L"." : CString();
        if (!shells.empty()) text += (text.empty() ? CString() : CString(L"\n")) + shells;
        ShowInformation(text + L"\nOpen the file again to get the original back.", InfoKind::Caution);
    }
    return true;
}

}  // namespace ridgeforge
