// How a document change reaches the screen. A placement edit keeps the same
// shown mesh, so only the projection stream is replaced; anything that
// colours the triangles by the placement or shows other geometry (sliced,
// clipped, reduced, projector colours, outer/inner) needs the full path.
#include "ui/view/RidgeforgeView.h"

#include <algorithm>

#include "document/DocumentText.h"
#include "relief/mapping/WholeTiles.h"
#include "relief/validation/SlicedPreview.h"
#include "ui/view/RidgeforgeViewWindow.h"
#include "ui/commands/ViewCommands.h"
#include "ui/view/ViewComputations.h"

namespace ridgeforge {

// The mask shader takes at most this many volumes.
constexpr std::size_t kMaxShownMasks = 16;

// Status-bar text for the current tool. None, and any value not listed, fall through to the orbit
// text.
CString ToolStatus(ViewTool tool) {
    switch (tool) {
        case ViewTool::MoveTexture:
            return L"Tool: Move Texture";
        case ViewTool::RotateTexture:
            return L"Tool: Rotate Texture";
        case ViewTool::ZoomTexture:
            return L"Tool: Zoom Texture";
        case ViewTool::MoveCage:
            return L"Tool: Move Cage";
        case ViewTool::RotateCage:
            return L"Tool: Rotate Cage";
        case ViewTool::MoveMask:
            return L"Tool: Move Mask";
        case ViewTool::RotateMask:
            return L"Tool: Rotate Mask";
        case ViewTool::ScaleMask:
            return L"Tool: Scale Mask";
        case ViewTool::None:
            break;
    }
    return L"Tool: none (orbit)";
}

CRidgeforgeView::~CRidgeforgeView() = default;

// Either pointer may be null; the methods here check before each use.
void CRidgeforgeView::AttachSinks(IViewRenderSink* renderer, IViewShell* shell) {
    renderer_ = renderer;
    shell_ = shell;
}

// Null when the attached document is not a CRidgeforgeDoc.
CRidgeforgeDoc* CRidgeforgeView::Document() const { return dynamic_cast<CRidgeforgeDoc*>(GetDocument()); }

// A part counts as loaded only when the working part has both vertices and indices.
bool CRidgeforgeView::PartLoaded() const {
    const CRidgeforgeDoc* doc = Document();
    return doc != nullptr && !doc->workingPart.vertices.empty() && !doc->workingPart.indices.empty();
}

bool CRidgeforgeView::HasPart() const { return PartLoaded(); }

// Needs a document, because Document() is used without a null check; every caller here reaches it
// only after PartLoaded is true.
mesh::Projection CRidgeforgeView::WholeTileProjection() const {
    const CRidgeforgeDoc* doc = Document();
    return mesh::ProjectionWithWholeTiles(doc->projection, doc->texture.settings);
}

void CRidgeforgeView::SetInformationText(const CString& text) {
    if (shell_ != nullptr) shell_->SetInformationText(text);
}

void CRidgeforgeView::ApplyShading() {
    if (renderer_ == nullptr) return;
    const gl::ShadingMode effective = EffectiveShading();
    // Only a real change of shading mode reaches the renderer and causes a repaint.
    if (renderer_->ShadingMode() != effective) {
        renderer_->SetShadingMode(effective);
        renderer_->Repaint();
    }
}

void CRidgeforgeView::SelectNoTool() { commands->SelectTool(ViewTool::None); }

void CRidgeforgeView::OnUpdate(DocumentView*, ViewUpdateHint hint) {
    LayoutChildren();
    SyncMaskList();
    BuildRenderSettings();
    // Mask tools are the enum range MoveMask to ScaleMask. They are dropped when there is no part,
    // no document or no mask volume. inToolFallback is set around each SelectNoTool, so an update
    // arriving while it runs does not start a second fallback.
    const bool maskTool = tool >= ViewTool::MoveMask && tool <= ViewTool::ScaleMask;
    CRidgeforgeDoc* doc = Document();
    if (maskTool && !inToolFallback && (!PartLoaded() || doc == nullptr || doc->maskVolumes.empty())) {
        inToolFallback = true;
        SelectNoTool();
        inToolFallback = false;
    }
    // A new part (Open, Test Shapes, New) clears the document's tool flag;
    // the view drops its tool then, as Process does, so that both agree.
    if (tool != ViewTool::None && !inToolFallback && (doc == nullptr || !doc->placementToolActive)) {
        inToolFallback = true;
        SelectNoTool();
        inToolFallback = false;
    }
    commands->SyncMaskPanel();
    switch (hint) {
        // A placement edit takes the projection-only path. That path itself falls back to
        // RefreshAll when what is shown depends on more than the projection.
        case ViewUpdateHint::PlacementChanged:
            RefreshProjectionOnly();
            UpdateOverlays();
            ChooseSurfaceMode();
            if (PartLoaded()) SetInformationText(doc->MeshInformationReport());
            break;
        // A finished print check switches to the sliced display. UpdatePrintCheckOverlay(true)
        // re-uploads the mesh whenever the document's report is valid.
        case ViewUpdateHint::PrintCheckFinished:
            displayMode = DisplayMode::Sliced;
            ApplyShading();
            UpdatePrintCheckOverlay(true);
            break;
        // At the start of a run, any tool is dropped, and an outer/inner surface, whether chosen
        // or applied, is turned back to plain. appliedSurface records plain, so the choice made
        // after the run compares against what is really on screen.
        case ViewUpdateHint::ProcessingStarted:
            if (tool != ViewTool::None) SelectNoTool();
            if (inputSurfaceChoice.set && inputSurfaceChoice.mode == gl::SurfaceMode::OuterInner)
                inputSurfaceChoice = {};
            if (renderer_ != nullptr && renderer_->SurfaceMode() == gl::SurfaceMode::OuterInner) {
                renderer_->SetSurfaceMode(gl::SurfaceMode::Plain);
                renderer_->Repaint();
                appliedSurface = {gl::SurfaceMode::Plain, true};
                if (doc != nullptr && doc->printCheckShown) {
                    // The document sends this hint just before its run starts, so
                    // the refresh this causes must not choose a mode as if no run
                    // were going.
                    startingRun_ = true;
                    doc->Edit([](DocumentEdit& edit) { edit.printCheckShown = false; });
                    startingRun_ = false;
                }
            }
            break;
        case ViewUpdateHint::RunStopped:
            // A stopped run takes the lighter path, which escalates to RefreshAll only when
            // needed.
            RefreshAfterStop();
            break;
        default:
            // Every other hint takes the full path.
            RefreshAll();
            break;
    }
}

void CRidgeforgeView::RefreshAll() {
    // Nothing happens until the renderer is ready. With no part, the mesh is cleared and the
    // no-mesh text is shown. Otherwise the surface is chosen before the upload, because UploadMesh
    // builds its triangle colours from the renderer's surface mode.
    if (renderer_ == nullptr || !renderer_->Ready()) return;
    CRidgeforgeDoc* doc = Document();
    if (!PartLoaded()) {
        renderer_->ClearMesh();
        renderer_->Repaint();
        SetInformationText(kNoMeshText);
        return;
    }
    ChooseSurfaceMode();
    // A meshSerial different from the last shown one marks a new part. Surface choices made for
    // the old part are dropped, the remembered result mesh is forgotten, and the upload is told it
    // has a new part.
    const bool newPart = doc->meshSerial != shownPartRevision;
    if (newPart) {
        resultSurfaceChoice = {};
        inputSurfaceChoice = {};
        resultChoiceMesh = nullptr;
    }
    UploadMesh(newPart);
    shownPartRevision = doc->meshSerial;
    const mesh::ValidationReport& validation = doc->ShownValidationReport();
    gl::EdgeOverlay edges;
    edges.openEdges = validation.openEdgePoints;
    edges.nonManifoldEdges = validation.nonManifoldEdgePoints;
    edges.problemFaces = validation.reversedTrianglePoints;
    edges.otherProblemFaces = validation.degenerateTrianglePoints;
    renderer_->SetEdgeOverlays(edges);
    renderer_->Repaint();
    // While the print check stays shown, this uploads the mesh a second time, with newPart false.
    UpdatePrintCheckOverlay(showPrintCheck);
    if (doc->HasTexture()) {
        // A failed height-map upload is reported to the shell and is not retried.
        if (!renderer_->UploadHeightMap(doc->texture) && shell_ != nullptr) {
            shell_->ShowMessage(
                L"The texture could not be uploaded to the graphics card, so the Height Map view is "
                L"blank. A smaller image or a smaller tile size may help.",
                InfoKind::Problem);
        }
    } else {
        renderer_->DeleteHeightMap();
    }
    UpdateOverlays();
    UpdateGizmos();
    BuildRenderSettings();
    renderer_->Repaint();
    SetInformationText(doc->MeshInformationReport());
}

void CRidgeforgeView::RefreshAfterStop() {
    // After a run the surface is chosen again, since ChooseSurfaceMode does nothing while a run
    // goes on. If no surface had been applied before, or the mode changed, the full path runs.
    // Otherwise a repaint and fresh information text are enough.
    if (renderer_ == nullptr || !renderer_->Ready() || !PartLoaded()) {
        RefreshAll();
        return;
    }
    // The surface chosen now may colour the triangles, which only an upload does.
    const bool chosenBefore = appliedSurface.set;
    const gl::SurfaceMode before = appliedSurface.mode;
    ChooseSurfaceMode();
    if (!chosenBefore || appliedSurface.mode != before) {
        RefreshAll();
        return;
    }
    renderer_->Repaint();
    SetInformationText(Document()->MeshInformationReport());
}

// Replaces only the per-corner texture coordinates and mask weights of the mesh already uploaded.
// A reduced copy, a non-normal display, clipping, and projector or outer/inner colours all send
// the work to RefreshAll, and so does a failed vertex update.
void CRidgeforgeView::RefreshProjectionOnly() {
    if (renderer_ == nullptr || !renderer_->Ready() || !PartLoaded()) return;
    const gl::SurfaceMode surface = renderer_->SurfaceMode();
    if (reducedTriangles != 0 || displayMode != DisplayMode::Normal || clippingPlane ||
        surface == gl::SurfaceMode::ProjectorColours || surface == gl::SurfaceMode::OuterInner) {
        RefreshAll();
        return;
    }
    CRidgeforgeDoc* doc = Document();
    const mesh::TriangleMesh& shown = doc->ShownMesh();
    cornerTextureCoordinates = ComputeTextureCoordinates(shown, WholeTileProjection());
    gl::ProjectedCoordinates record;
    record.cornerUv = cornerTextureCoordinates;
    const mesh::TextureCoverage& coverage = doc->ShownTextureCoverageSoFar();
    // Corner weights are used only when there is exactly one per index of the shown mesh, that is
    // one per triangle corner. Coverage of any other size is left out.
    if (coverage.cornerWeights.size() == shown.indices.size()) record.cornerMask = coverage.cornerWeights;
    const bool updated = renderer_->UpdateVertexProjection(shown, record);
    renderer_->Repaint();
    if (!updated) {
        RefreshAll();
        return;
    }
    UpdateOverlays();
    UpdateGizmos();
    BuildRenderSettings();
    renderer_->Repaint();
}

// The mesh to draw is built in stages: the shown mesh, then optionally its sliced preview, then
// optionally that result clipped by the plane through the cage centre with normal +X. Triangle
// colours are then chosen, each later choice overriding an earlier one: component colours,
// print-check colours, sliced print-check colours, and last projector or outer/inner colours.
void CRidgeforgeView::UploadMesh(bool newPart) {
    if (!PartLoaded() || renderer_ == nullptr) return;
    CRidgeforgeDoc* doc = Document();
    const mesh::TriangleMesh& shown = doc->ShownMesh();
    mesh::TriangleMesh preview;
    const mesh::TriangleMesh* chosen = &shown;
    if (displayMode == DisplayMode::Sliced) {
        // Slicing uses fixed settings apart from the build axis. The report, the refusal flag,
        // each triangle's layer and the layer step are kept for colouring and display, and a
        // drawStep of 0 is raised to 1.
        mesh::SlicedPreviewSettings settings;
        settings.layerHeightMillimetres = 0.2f;
        settings.beadWidthMillimetres = 0.42f;
        settings.buildAxis = doc->printability.buildAxis;
        settings.chainToleranceMillimetres = 0.03f;
        settings.drawBudget = 800000;
        settings.drawSkins = true;
        mesh::SlicedPreview sliced = mesh::BuildSlicedPreview(shown, settings);
        slicedPreviewReport = mesh::FormatSlicedPreviewReport(sliced);
        slicedPreviewRefused = !sliced.refusal.empty();
        sliceLayerOfTriangle = std::move(sliced.triangleLayer);
        layersPerPreviewLayer = std::max<std::uint64_t>(1, sliced.drawStep);
        preview = std::move(sliced.mesh);
        chosen = &preview;
    }
    if (clippingPlane) {
        // `*chosen` may be `preview` itself; the clipped result replaces it only after the call
        // returns.
        preview = mesh::ClipMeshByPlane(*chosen, doc->projection.cage.center, {1.0f, 0.0f, 0.0f});
        chosen = &preview;
    }
    const mesh::TriangleMesh& m = *chosen;
    // An empty result clears the shown mesh instead of uploading.
    if (m.vertices.empty() || m.indices.empty()) {
        renderer_->ClearMesh();
        renderer_->Repaint();
        return;
    }
    const std::size_t triangles = m.TriangleCount();
    // plain holds only when m is the shown mesh itself, unsliced and unclipped.
    const bool plain = displayMode == DisplayMode::Normal && !clippingPlane;
    gl::ProjectedCoordinates record;
    if (colourByComponent && plain) {
        record.triangleColours = BodyColours(doc->ShownValidationReport().componentOfTriangle, triangles);
    }
    if (showPrintCheck && plain) {
        std::vector<mesh::Vec3f> colours = PrintCheckColours(doc->printability, triangles);
        if (!colours.empty()) record.triangleColours = std::move(colours);
    }
    if (showPrintCheck && displayMode == DisplayMode::Sliced && !clippingPlane) {
        std::vector<mesh::Vec3f> colours =
            SlicedPrintCheckColours(m, doc->printability, sliceLayerOfTriangle, layersPerPreviewLayer);
        if (!colours.empty()) record.triangleColours = std::move(colours);
    }
    const gl::SurfaceMode surface = renderer_->SurfaceMode();
    if (surface == gl::SurfaceMode::ProjectorColours) {
        const mesh::TextureCoverage& coverage = doc->ShownTextureCoverageSoFar();
        // Coverage face bytes are passed only when m is the shown mesh and has exactly one byte
        // per triangle; otherwise an empty vector is passed.
        const bool faceBytesFit = &m == &shown && coverage.faceMask.size() == triangles;
        record.triangleColours =
            ProjectorColours(m, WholeTileProjection(), faceBytesFit ? coverage.faceMask : std::vector<std::uint8_t>{});
    } else if (surface == gl::SurfaceMode::OuterInner && plain) {
        record.triangleColours = OuterInnerColours(doc->OutwardFaceFlags(), triangles);
    }
    cornerTextureCoordinates = ComputeTextureCoordinates(m, WholeTileProjection());
    record.cornerUv = cornerTextureCoordinates;
    const mesh::TextureCoverage& coverage = doc->ShownTextureCoverageSoFar();
    if (coverage.cornerWeights.size() == m.indices.size()) record.cornerMask = coverage.cornerWeights;

    // The reduced counts are reset before each upload, so they describe only what this upload
    // shows. reducedBefore remembers whether the previous upload was reduced.
    const bool reducedBefore = reducedTriangles != 0;
    reducedSourceTriangles = 0;
    reducedTriangles = 0;
    // A displayTriangles of 0 means no limit. Above the limit a reduced copy is shown and the full
    // upload is never tried. Example: 3,000,000 triangles with a limit of 1,000,000 shows a copy
    // made for a budget of 1,000,000.
    if (doc->displayTriangles != 0 && triangles > doc->displayTriangles) {
        if (ShowReducedCopy(m, record, doc->displayTriangles, newPart)) {
            ShowNotice(ReducedCopyNotice(reducedSourceTriangles, reducedTriangles, false));
        }
        return;
    }
    if (renderer_->Ready() && renderer_->UploadMesh(m, record, newPart)) {
        renderer_->Repaint();
        // After a full upload succeeds, a reduced-copy message left from the previous upload is
        // cleared.
        if (reducedBefore && shell_ != nullptr && shell_->Message().find(L"reduced copy") != CString::npos) {
            shell_->ShowMessage(L"", InfoKind::Good);
        }
        return;
    }
    if (shell_ != nullptr) {
        shell_->Log(L"The mesh could not be uploaded: " + Utf8ToCString(renderer_->LastError()), LogKind::Error);
    }
    // After a failed full upload, ever smaller copies are tried, halving the budget while it stays
    // at 100,000 or more. Example: 1,000,000 triangles tries 500,000, then 250,000, then 125,000.
    // With fewer than 200,000 triangles, no copy is tried.
    for (std::uint64_t budget = triangles / 2; budget >= 100000; budget /= 2) {
        if (ShowReducedCopy(m, record, budget, newPart)) {
            ShowNotice(ReducedCopyNotice(reducedSourceTriangles, reducedTriangles, true));
            return;
        }
    }
}

// Every triangle of the copy gets the reduced-copy tint, replacing any colours in `record`. Only
// the corner mask is carried over through the copy, and texture coordinates are recomputed for it.
// The counts are recorded only on success, and the wait cursor is ended on both paths.
bool CRidgeforgeView::ShowReducedCopy(const mesh::TriangleMesh& mesh, const gl::ProjectedCoordinates& record,
                                      std::uint64_t budget, bool newPart) {
    if (renderer_ == nullptr || !renderer_->Ready()) return false;
    if (shell_ != nullptr) shell_->BeginWaitCursor();
    const mesh::ReducedMesh copy = mesh::MakeReducedCopy(mesh, budget);
    gl::ProjectedCoordinates reduced;
    reduced.triangleColours.assign(copy.mesh.TriangleCount(), kReducedCopyTint);
    reduced.cornerMask = CarryCornerMask(copy, record.cornerMask, mesh.indices.size());
    cornerTextureCoordinates = ComputeTextureCoordinates(copy.mesh, WholeTileProjection());
    reduced.cornerUv = cornerTextureCoordinates;
    const bool uploaded = renderer_->UploadMesh(copy.mesh, reduced, newPart);
    if (uploaded) {
        reducedSourceTriangles = mesh.TriangleCount();
        reducedTriangles = copy.mesh.TriangleCount();
        renderer_->Repaint();
    }
    if (shell_ != nullptr) shell_->EndWaitCursor();
    return uploaded;
}

void CRidgeforgeView::ShowNotice(const CString& notice) {
    if (shell_ == nullptr) return;
    shell_->ShowMessage(notice, InfoKind::Good);
    // The notice is shown every time, but it is logged only when it differs from the last notice,
    // so repeated refreshes do not repeat log lines.
    if (notice != lastDisplayNotice) shell_->Log(notice, LogKind::Plain);
    lastDisplayNotice = notice;
}

void CRidgeforgeView::BuildRenderSettings() {
    if (renderer_ == nullptr) return;
    // With no part, an empty mapping state is sent.
    renderer_->SetMappingState(PartLoaded() ? BuildMappingState(WholeTileProjection()) : gl::MappingState{});
}

void CRidgeforgeView::SyncMaskList() {
    if (renderer_ == nullptr) return;
    std::vector<mesh::MaskVolume> masks;
    const CRidgeforgeDoc* doc = Document();
    if (PartLoaded()) {
        // Masks are shown while the input is shown (placement tool or print check) or while the
        // result is not current. Only enabled masks reach the shader, at most the first 16 in
        // document order.
        const bool inputShown = doc->placementToolActive || doc->printCheckShown;
        if (inputShown || !doc->IsResultCurrent()) {
            for (const mesh::MaskVolume& volume : doc->maskVolumes) {
                if (volume.enabled && masks.size() < kMaxShownMasks) masks.push_back(volume);
            }
        }
    }
    renderer_->SetMasks(masks);
    renderer_->Repaint();
}

void CRidgeforgeView::ChooseSurfaceMode() {
    CRidgeforgeDoc* doc = Document();
    // Nothing is chosen during a run or while one is starting. With no tool, no print check and a
    // current result, the user's result choice applies, otherwise plain. That choice is dropped
    // whenever the shown mesh is a different object from before. In every other case the input
    // surface applies: the user's input choice, else the height map when there is a texture, else
    // the checkerboard.
    if (!PartLoaded() || renderer_ == nullptr || doc->pipeline.IsRunning() || startingRun_) return;
    gl::SurfaceMode mode = gl::SurfaceMode::Plain;
    if (tool == ViewTool::None && !doc->printCheckShown && doc->IsResultCurrent()) {
        const mesh::TriangleMesh* shown = &doc->ShownMesh();
        if (shown != resultChoiceMesh) {
            resultChoiceMesh = shown;
            resultSurfaceChoice = {};
        }
        mode = resultSurfaceChoice.set ? resultSurfaceChoice.mode : gl::SurfaceMode::Plain;
    } else {
        mode = doc->HasTexture() ? gl::SurfaceMode::HeightMap : gl::SurfaceMode::Checkerboard;
        if (inputSurfaceChoice.set) mode = inputSurfaceChoice.mode;
    }
    // An unchanged choice does nothing further, so repeated calls are cheap.
    if (appliedSurface.set && appliedSurface.mode == mode) return;
    appliedSurface = {mode, true};
    if (renderer_->SurfaceMode() != mode) {
        renderer_->SetSurfaceMode(mode);
        renderer_->Repaint();
    }
    // The document's printCheckShown is made true exactly when outer/inner is chosen, and it is
    // edited only when it differs.
    const bool outerInner = mode == gl::SurfaceMode::OuterInner;
    if (doc->printCheckShown != outerInner)
        doc->Edit([outerInner](DocumentEdit& edit) { edit.printCheckShown = outerInner; });
}

// The overlay is always sent, empty unless the document's print check has run, and without contour
// lines in the sliced display. The check shows only when it is both wanted and valid. The mesh is
// re-uploaded when that state changes or while the check is shown, since the check colours the
// triangles.
void CRidgeforgeView::UpdatePrintCheckOverlay(bool wanted) {
    if (renderer_ == nullptr) return;
    const CRidgeforgeDoc* doc = Document();
    const bool valid = doc != nullptr && doc->printability.checked;
    gl::PrintCheckOverlay overlay;
    if (valid) {
        const mesh::PrintabilityReport& r = doc->printability;
        if (displayMode != DisplayMode::Sliced)
            overlay.lines.assign(r.contourLinePoints.begin(), r.contourLinePoints.end());
        overlay.needingSupport = r.needsSupportQuads;
        overlay.reachingFar = r.reachingFarQuads;
        overlay.bridging = r.bridgingQuads;
    }
    renderer_->SetPrintCheckOverlay(overlay);
    const bool now = wanted && valid;
    const bool changed = now != showPrintCheck;
    showPrintCheck = now;
    renderer_->SetShowPrintCheck(now);
    if (changed || now) UploadMesh(false);
    renderer_->Repaint();
}

void CRidgeforgeView::ToolStatusText() {
    if (shell_ != nullptr) shell_->SetToolText(ToolStatus(tool));
}

void CRidgeforgeView::OnFrameStatistics(const gl::FrameStatistics& statistics, std::uint64_t now) {
    // After the first report, the text updates at most once per 250 units of `now`. The time is
    // recorded before the null checks, so a skipped update still resets the interval. Without an
    // uploaded mesh, empty text clears the field. GPU time is shown when it is valid, otherwise
    // frameMilliseconds.
    if (frameStatusShown && now - lastFrameStatusTick < 250) return;
    frameStatusShown = true;
    lastFrameStatusTick = now;
    if (shell_ == nullptr || renderer_ == nullptr) return;
    CString text;
    if (renderer_->HasUploadedMesh()) {
        text = statistics.gpuValid
                   ? FormatText("GPU %.1f ms  |  %.0f fps", statistics.gpuMilliseconds, statistics.framesPerSecond)
                   : FormatText("%.1f ms  |  %.0f fps", statistics.frameMilliseconds, statistics.framesPerSecond);
    }
    shell_->SetFrameText(text);
}

}  // namespace ridgeforge
