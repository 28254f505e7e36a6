// Bringing a part into the document: an STL file or a built-in test shape,
// adopted as the working part with its reports, and the projection's cage
// fitted around it.
//
// A file is read and checked on a thread of its own while the windows paint
// and Escape stops it (RunWithProgress), as the input-mesh tools run: a file
// of a gigabyte takes half a minute. Only after the join does the document
// change, so a stop leaves it exactly as it was.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwctype>
#include <mutex>
#include <new>
#include <string>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "document/RidgeforgeDoc.h"
#include "document/internal/DocumentInternals.h"
#include "mesh/StlExport.h"
#include "mesh/TestShapes.h"
#include "relief/validation/ValidateMesh.h"

namespace ridgeforge {

namespace {

// The reader's reason under the pane's own first line, which says already
// that the file could not be opened: "it is a pipe (FIFO), not a regular
// file" rather than those words a second time before it.
CString OpenFailureReason(const CString& error) {
    const CString lead = L"The file could not be opened: ";
    if (error.rfind(lead, 0) != 0 || error.size() == lead.size()) return error;
    CString reason = error.substr(lead.size());
    reason[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(reason[0])));
    if (reason.back() != L'.') reason += L'.';
    return reason;
}

mesh::ValidationOptions PartValidationOptions() { return mesh::ValidationOptions{0.001f, true, false, 40'000'000}; }

const wchar_t* const kNoMemoryBeforeClearing =
    L"There was not enough memory to open and check this part. Nothing was changed.";
const wchar_t* const kNoMemoryAfterClearing = L"There was not enough memory to open this part. The document is empty.";

// The step the reading thread is in, for the Information pane.
class StepSeen {
public:
    void Set(const std::string& step) {
        const std::lock_guard<std::mutex> lock(mutex_);
        step_ = step;
    }
    std::string Get() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return step_;
    }

private:
    mutable std::mutex mutex_;
    std::string step_;
};

}  // namespace

mesh::StlImportOptions document_internal::PartImportOptions() {
    mesh::StlImportOptions options;
    options.weld = true;
    options.weldTolerance = -1.0f;
    options.removeDegenerate = true;
    options.removeZeroArea = true;
    options.removeDuplicates = false;
    options.recomputeNormals = true;
    return options;
}

mesh::KnownCounts document_internal::CountsFromCheck(const mesh::ValidationReport& check) {
    mesh::KnownCounts counts;
    if (check.triangleCount == 0 || check.degenerateTriangles != 0) return counts;
    counts.edgesKnown = true;
    counts.edges = check.edges.edges;
    counts.openEdges = check.edges.openBoundaryEdges;
    // Its pieces join through edges of two triangles: one such piece is one
    // piece through shared vertices too.
    if (check.componentCount == 1 && check.unreferencedVertices == 0) counts.pieces = 1;
    counts.oneClosedShell = IsOneClosedShell(check);
    return counts;
}

std::optional<mesh::StlImportReport> document_internal::ReportAsSaved(const mesh::TriangleMesh& part,
                                                                      const std::string& fileName) {
    const std::vector<std::uint8_t> bytes = mesh::EncodeBinaryStl(part, kBesideProjectHeader);
    if (bytes.empty()) return std::nullopt;
    mesh::StlImportResult read = mesh::ParseStl(bytes, fileName, PartImportOptions());
    if (!read.ok) return std::nullopt;
    return std::move(read.report);
}

bool CRidgeforgeDoc::ImportPart(const CString& path) {
    bool committed = false;
    try {
        return ReadAndAdoptPart(path, committed);
    } catch (const std::bad_alloc&) {
        // Past the commit the old part is gone and the new one half taken
        // over: an empty document is the one whole state left.
        if (committed) DeleteContents();
        const CString error = committed ? kNoMemoryAfterClearing : kNoMemoryBeforeClearing;
        Log(L"Import failed: " + error, LogKind::Error);
        ShowInformation(L"This file could not be opened.\n" + error, InfoKind::Problem);
        if (committed) UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
        return false;
    }
}

bool CRidgeforgeDoc::ReadPartOffThread(const CString& path, PartRead& read) {
    const CString name = WideFromPath(PathFromWide(path).filename());
    const CString paneBefore = informationText;
    const InfoKind paneKindBefore = informationKind;
    const InformationSource sourceBefore = informationSource;
    const bool resultHiddenBefore = resultMessageHidden;
    const std::int32_t cells = occupancyCells;
    StepSeen step;
    std::string shownStep;
    bool stopped = false;
    try {
        stopped = RunWithProgress(
            [&](const std::atomic<bool>& stop) {
                const mesh::ProgressCallback progress = [&](const std::string& stage, float) {
                    step.Set(stage);
                    return !stop.load();
                };
                mesh::CancelContext context;
                context.callback = &progress;
                const auto start = std::chrono::steady_clock::now();
                read.result = mesh::LoadStlFile(PathFromWide(path), document_internal::PartImportOptions(), &context);
                read.milliseconds =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                if (!read.result.ok) return;
                // The check is the costliest step of taking a part over:
                // made before the old part goes, a stop or a lack of memory
                // for it leaves the document as it was.
                context.stageName = "Checking the mesh";
                read.made.validation = mesh::ValidateMesh(read.result.mesh, PartValidationOptions(), &context);
                // The copies, the print check's grid and the outward faces
                // take seconds of a part of millions of triangles too: made
                // here, a stop during them still leaves the document as it
                // was. A part just read is not turned yet.
                context.stageName = "Taking the part over";
                MakeHandOver(read, cells, context);
            },
            [&](const std::atomic<bool>&) {
                const std::string now = step.Get();
                if (now.empty() || now == shownStep) return;
                shownStep = now;
                ShowInformation(L"Opening " + name + L"\n" + Utf8ToCString(now) + L". Esc stops it.", InfoKind::Good);
            });
    } catch (const mesh::Stopped&) {
        stopped = true;
    }
    if (!stopped) return true;
    openStopped = true;
    read = PartRead{};
    // The pane goes back to what it said before the read.
    ShowInformation(paneBefore, paneKindBefore, sourceBefore);
    resultMessageHidden = resultHiddenBefore;
    Log(HasPart() ? L"Import STL: stopped. The part is as it was." : L"Import STL: stopped. No part was opened.",
        LogKind::Warning);
    return false;
}

void CRidgeforgeDoc::MakeHandOver(PartRead& read, std::int32_t cells, mesh::CancelContext& context) {
    mesh::ThrowIfStopped(&context);
    read.working = read.result.mesh;
    mesh::ApplyTransform(read.working, mesh::Transform::Identity());
    mesh::ThrowIfStopped(&context);
    PartHandOver& made = read.made;
    made.forPipeline = read.working;
    mesh::ThrowIfStopped(&context);
    made.pipelineCopy = read.working;
    if (!made.occupancy.Build(read.working, cells, *context.callback)) mesh::ThrowIfStopped(&context);
    if (made.occupancy.IsEmpty()) return;
    context.stageName = "Finding the outward faces";
    made.outward.outwardFlags =
        mesh::ClassifyOutwardFaces(made.occupancy, read.working, &made.outward.counts, &context);
    made.outward.occupancyCells = cells;
    made.outward.valid = true;
}

bool CRidgeforgeDoc::ReadAndAdoptPart(const CString& path, bool& committed) {
    document_internal::WaitCursor wait(Host());
    Log(L"Opening " + NameInText(path), LogKind::Auto);
    // Taken before the read: a file changed while it is read then differs
    // from its stamp, and a save keeps the part that was read.
    const std::optional<platform::FileStamp> stamp = platform::StampOfFile(PathFromWide(path));
    PartRead read;
    if (!ReadPartOffThread(path, read)) return false;
    if (!read.result.ok) {
        const CString error = Utf8ToCString(read.result.error);
        Log(L"Import failed: " + error, LogKind::Error);
        ShowOpenFailure(L"This file could not be opened.\n" + OpenFailureReason(error));
        return false;
    }
    // Right after an import the shown mesh is the part as read, which the
    // check was made of.
    committed = true;
    DeleteContents();
    partAsLoaded = std::move(read.result.mesh);
    orientation = mesh::Transform::Identity();
    workingPart = std::move(read.working);
    importReport = std::move(read.result.report);
    partName = path;
    partFileStamp = stamp;
    LogText(mesh::FormatImportReport(importReport));
    if (DetailedLog()) Log(FormatText("Imported in %.0f ms.", read.milliseconds), LogKind::Auto);
    AdoptImportedMesh(std::move(read.made));
    return true;
}

void CRidgeforgeDoc::AdoptImportedMesh() {
    workingPart = partAsLoaded;
    mesh::ApplyTransform(workingPart, orientation);
    PartHandOver made;
    made.validation = mesh::ValidateMesh(workingPart, PartValidationOptions());
    made.occupancy.Build(workingPart, occupancyCells);
    made.forPipeline = workingPart;
    AdoptImportedMesh(std::move(made));
}

void CRidgeforgeDoc::AdoptImportedMesh(PartHandOver made) {
    const mesh::KnownCounts counts = document_internal::CountsFromCheck(made.validation);
    pipeline.SetSourceMesh(std::move(made.forPipeline), counts, std::move(made.pipelineCopy));
    printability = mesh::PrintabilityReport{};
    lastShownMesh = nullptr;
    ClearInformationPane();
    // As RecomputePrintCheck, with the grid (and perhaps its outward faces) made already.
    occupancyGrid = std::move(made.occupancy);
    printCheckCache = std::move(made.outward);
    if (!occupancyGrid.IsEmpty() && DetailedLog()) LogText(mesh::FormatOccupancyGridReport(occupancyGrid));
    partValidation = std::move(made.validation);
    LogText(mesh::FormatValidationReport(partValidation));
    FitPlacementToPart();
    // The face on the bed receives no texture.
    projection.box.sideEnabled[5] = false;
    if (HasPart()) document_internal::ProtectBaseAt(displacementSettings.base, workingPart.boundsMin.z);
    OnSettingsChanged();
    ++meshSerial;
    MarkSavedState();
    StartPlacementHistory();
    UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
}

void CRidgeforgeDoc::LoadTestShape(mesh::TriangleMesh shape, const CString& reportName, const CString& title,
                                   const CString& logLine) {
    DeleteContents();
    partAsLoaded = std::move(shape);
    partAsLoaded.RecomputeBounds();
    partAsLoaded.RecomputeNormals();
    orientation = mesh::Transform::Identity();
    workingPart = partAsLoaded;
    importReport = mesh::StlImportReport{};
    importReport.file = CStringToUtf8(reportName);
    importReport.trianglesRead = importReport.trianglesKept = workingPart.TriangleCount();
    importReport.verticesBeforeWelding = importReport.verticesAfterWelding = workingPart.vertices.size();
    if (workingPart.boundsValid) {
        importReport.dimensions = {workingPart.boundsMax.x - workingPart.boundsMin.x,
                                   workingPart.boundsMax.y - workingPart.boundsMin.y,
                                   workingPart.boundsMax.z - workingPart.boundsMin.z};
    }
    importReport.components = 1;
    partName = title;
    SetTitle(title);
    Log(logLine, LogKind::Auto);
    AdoptImportedMesh();
}

void CRidgeforgeDoc::OnTestCube() {
    LoadTestShape(mesh::MakeTestCube(20.0f), L"Test cube", L"Test Cube", L"Test cube: 20 mm, 12 triangles.");
    testShape = "cube";
}

void CRidgeforgeDoc::OnTestCylinder() {
    mesh::TriangleMesh shape = mesh::MakeTestCylinder(10.0f, 20.0f);
    const CString line = FormatText("Test cylinder: 20 mm across, 20 mm tall, %zu triangles.", shape.TriangleCount());
    LoadTestShape(std::move(shape), L"Test cylinder", L"Test Cylinder", line);
    testShape = "cylinder";
}

void CRidgeforgeDoc::OnTestSphere() {
    mesh::TriangleMesh shape = mesh::MakeTestSphere(10.0f);
    // Resting on the bed rather than centred on it.
    for (mesh::Vertex& vertex : shape.vertices) vertex.position.z += 10.0f;
    const CString line = FormatText("Test sphere: 20 mm across, %zu triangles.", shape.TriangleCount());
    LoadTestShape(std::move(shape), L"Test sphere", L"Test Sphere", line);
    testShape = "sphere";
}

void CRidgeforgeDoc::FitPlacementToPart() {
    if (!HasPart()) return;
    DropUnchangedSnapshot();
    mesh::Vec3f extent{0.0f, 0.0f, 0.0f};
    mesh::Vec3f centre{0.0f, 0.0f, 0.0f};
    if (workingPart.boundsValid) {
        const mesh::Vec3f& lo = workingPart.boundsMin;
        const mesh::Vec3f& hi = workingPart.boundsMax;
        extent = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    }
    const float floor = 0.01f * std::max({extent.x, extent.y, extent.z, 1.0f});
    mesh::Vec3f size{std::max(floor, 1.02f * extent.x), std::max(floor, 1.02f * extent.y),
                     std::max(floor, 1.02f * extent.z)};
    mesh::ProjectionCage& cage = projection.cage;
    cage.center = centre;
    cage.rotationDegrees = {0.0f, 0.0f, 0.0f};
    if (projection.type == mesh::ProjectionType::Cylinder) {
        size.x = size.y = std::max(size.x, size.y);
    } else if (projection.type == mesh::ProjectionType::Sphere) {
        size.x = size.y = size.z = std::max({size.x, size.y, size.z});
    } else if (projection.type == mesh::ProjectionType::Plane) {
        switch (projection.plane.axis) {
            case mesh::Axis::X:
                cage.rotationDegrees = {0.0f, 90.0f, 0.0f};
                size = {size.z, size.y, size.x};
                break;
            case mesh::Axis::Y:
                cage.rotationDegrees = {-90.0f, 0.0f, 0.0f};
                size = {size.x, size.z, size.y};
                break;
            case mesh::Axis::Z:
                break;
        }
    }
    cage.size = size;
    FitOneTileToPart();
}

}  // namespace ridgeforge
