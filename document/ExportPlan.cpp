// Saving STL: every way of saving goes through one plan. The result is
// brought up to date, the export check dialog cleans, fixes and checks a copy
// of the shown mesh on its own worker, and only the mesh the dialog hands
// back is written. The file dialog comes after the check, so a check the user
// does not like costs no file name.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "document/DocumentText.h"
#include "document/ExportCheck.h"
#include "document/ProjectFile.h"
#include "document/ReliefCautions.h"
#include "document/RidgeforgeDoc.h"
#include "document/internal/DocumentInternals.h"
#include "mesh/StlExport.h"
#include "mesh/Weld.h"
#include "text/TextCase.h"

namespace ridgeforge {

namespace {

constexpr wchar_t kStlFilter[] = L"STL Files (*.stl)|*.stl|All Files (*.*)|*.*||";
constexpr wchar_t kAsciiStlFilter[] = L"ASCII STL Files (*.stl)|*.stl|All Files (*.*)|*.*||";

// The cleanup welds what float rounding split at the part's distance from
// the origin, and never the corners of the part's own triangles, nor across
// a wall or sheet pair thinner than that rounding far out.
float ExportWeldTolerance(const mesh::TriangleMesh& mesh) {
    return mesh.boundsValid ? mesh::AutomaticWeldToleranceKeepingGaps(mesh) : 0.0f;
}

// The dialog's report ends its lines in "\r\n"; the log splits on "\n" only.
std::string LogTextOf(const CString& report) {
    std::string utf8 = CStringToUtf8(report);
    std::erase(utf8, '\r');
    return utf8;
}

CString FileNameOf(const CString& path) { return WideFromPath(PathFromWide(path).filename()); }

// The read-back compares the file with the mesh handed to the writer; a
// file that lost what the result shown holds is a changed round trip too.
void CompareWithShown(mesh::StlExportReport& report, const ResultMeasure& shown) {
    if (!report.verifiedByReimport) return;
    const mesh::StlRoundTripCheck& back = report.roundTrip;
    ResultMeasure saved;
    saved.triangles = back.trianglesAfter;
    saved.volume = back.volumeAfter;
    saved.dimensions = back.dimensionsAfter;
    saved.largestCoordinate = shown.largestCoordinate;
    const std::wstring losses = LossesAgainstShown(shown, saved);
    if (losses.empty()) return;
    const std::string difference = "PROBLEM: the file lost what the result shows: " + CStringToUtf8(losses) + ".";
    report.roundTrip.unchanged = false;
    report.roundTrip.differences.push_back(difference);
    report.warnings.push_back("Round trip: " + difference);
}

}  // namespace

bool CRidgeforgeDoc::PrepareExport(ExportPlan& plan) {
    if (!HasPart()) {
        ShowInformation(L"There is no mesh to save.", InfoKind::Good);
        return false;
    }
    ProcessPendingWork();

    ExportDialogRequest request;
    request.mesh = &ShownMesh();
    request.weldTolerance = ExportWeldTolerance(*request.mesh);
    request.cleanup = exportCleanup;
    request.fixes = exportFixes;
    request.bodyCount = mesh::CountBodies(workingPart);
    if (NeedsProcessing()) {
        request.warning = L"The part has not been processed with the current settings (" + ProcessStatusText() +
                          L"). The part as shown is what will be saved.";
    }
    // The check runs on the dialog's worker: it holds a copy of the base
    // settings and of the shown result's measure, never the document.
    ResultMeasure shown = MeasureResult(*request.mesh);
    mesh::ValidationReport verdict;
    AddReliefCautions(verdict);
    // The result's own check counts slivers without naming them.
    shown.verdictNamesSlivers = &ShownValidationReport() == &partValidation;
    if (ShowsReliefResult()) shown.bodiesBeforeRelief = runState.reliefBodiesBefore;
    if (HasPart() && &ShownMesh() != &workingPart && runState.join.piecesPlanned != 0) {
        shown.bodiesBeforeJoin = runState.join.bodiesBefore;
        shown.bodiesJoinMeant = runState.join.bodiesMeant;
    }
    // Where the check counts pieces left apart or bodies split off on the
    // file itself, in a line of its own, the verdict's caution would name
    // them twice.
    if (shown.bodiesJoinMeant != 0) {
        std::erase(verdict.problems, std::string(kPiecesApartCaution));
        std::erase(verdict.problems, std::string(kPiecesApartInBodiesCaution));
    }
    if (shown.bodiesBeforeRelief != 0) std::erase(verdict.problems, std::string(kReliefSplitCaution));
    shown.verdictProblems = std::move(verdict.problems);
    request.check = [base = displacementSettings.base, shown](const mesh::TriangleMesh& mesh, CString& text) {
        return ExportCheckReport(mesh, base, shown, text);
    };

    if (Host() == nullptr) return false;
    ExportDialogResult result;
    if (!Host()->RunExportDialog(request, result)) return false;

    exportCleanup = result.cleanup;
    exportFixes = result.fixes;
    LogText(LogTextOf(result.report));
    plan.cleanup = result.cleanup;
    plan.checksPassed = result.checksPassed;
    plan.mesh = std::move(result.mesh);
    plan.shown = shown;
    return true;
}

bool CRidgeforgeDoc::ExportStl(const CString& path, bool ascii, const ExportPlan& plan) {
    document_internal::WaitCursor wait(Host());
    mesh::StlExportOptions options;
    options.format = ascii ? mesh::StlEncoding::Ascii : mesh::StlEncoding::Binary;
    options.header = CStringToUtf8(FileNameOf(path));
    mesh::StlExportResult written = mesh::ExportStl(PathFromWide(path), plan.mesh, options);
    if (written.ok) {
        CompareWithShown(written.report, plan.shown);
        LogText(mesh::FormatExportReport(written.report));
        return true;
    }
    const CString error = Utf8ToCString(written.error);
    Log(L"Export failed: " + NameInText(path) + L": " + error, LogKind::Error);
    ShowInformation(L"This file could not be saved.\n" + error, InfoKind::Problem);
    return false;
}

bool CRidgeforgeDoc::OnSaveDocument(const CString& path) {
    return GuardMemory(L"save", L"Nothing was saved.", [&] { return SaveDocumentTo(path); });
}

bool CRidgeforgeDoc::SaveDocumentTo(const CString& path) {
    if (IsProjectFileName(PathFromWide(path))) return SaveProject(path);
    // Writing over the part's own file must be a choice the user sees.
    if (!partName.empty() && EqualsIgnoringCase(CStringToUtf8(partName), CStringToUtf8(path))) {
        return OnFileSaveStl();
    }
    ExportPlan plan;
    if (!PrepareExport(plan)) return false;
    return ExportStl(path, false, plan);
}

namespace {

// The textured copy is suggested beside the part it came from. A test shape
// has no file, so the picker starts where it starts by itself.
CString PartFolderOf(const CString& partName, const std::string& testShape) {
    if (partName.empty() || !testShape.empty()) return {};
    std::error_code error;
    const std::filesystem::path part = std::filesystem::absolute(PathFromWide(partName), error);
    return error ? CString() : WideFromPath(part.parent_path());
}

FileDialogRequest SaveStlRequest(const CString& partName, const std::string& testShape, bool ascii) {
    FileDialogRequest request;
    request.title = ascii ? L"Save ASCII STL As" : L"Save STL As";
    request.defaultExtension = L"stl";
    request.fileName = partName.empty() ? CString(L"model.stl") : FileNameOf(partName);
    request.initialFolder = PartFolderOf(partName, testShape);
    request.filter = ascii ? kAsciiStlFilter : kStlFilter;
    request.overwritePrompt = true;
    request.hideReadOnly = true;
    return request;
}

}  // namespace

bool CRidgeforgeDoc::OnFileSaveStl() {
    return GuardMemory(L"save", L"Nothing was saved.", [this] { return SaveStlCommand(false); });
}

void CRidgeforgeDoc::OnFileSaveAsciiStl() {
    GuardMemory(L"save", L"Nothing was saved.", [this] { return SaveStlCommand(true); });
}

bool CRidgeforgeDoc::SaveStlCommand(bool ascii) {
    ExportPlan plan;
    if (!PrepareExport(plan) || Host() == nullptr) return false;
    const std::optional<CString> path = Host()->ChooseFileToSave(SaveStlRequest(partName, testShape, ascii));
    return path.has_value() && ExportStl(*path, ascii, plan);
}

}  // namespace ridgeforge
