// The document's lifecycle (construction, New, the emptying before every new
// part, the reset to defaults) and its two log entry points.
#include "document/RidgeforgeDoc.h"

#include <new>
#include <utility>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"

namespace ridgeforge {

CRidgeforgeDoc::CRidgeforgeDoc(DocumentHost* host) : DocumentBase(host) {
    occupancyGrid.resolution = 0;
}

CRidgeforgeDoc::~CRidgeforgeDoc() {
    // The worker may read nothing of ours, but stop it before the members
    // it was handed copies of go.
    pipeline.Reset();
    coverageJob.Discard();
}

bool CRidgeforgeDoc::BaseOnNewDocument() { return DocumentBase::OnNewDocument(); }

bool CRidgeforgeDoc::OnNewDocument() {
    if (!BaseOnNewDocument()) return false;
    ResetToDefaults();
    return true;
}

// The three step switches are turned back on, and ClearTexture runs before SetSettings, because
// ClearTexture leaves the texture's settings as they are. StartPlacementHistory comes last, after
// every setting above has been written.
void CRidgeforgeDoc::ResetToDefaults() {
    remeshSettings = DocumentRemeshDefaults();
    simplifySettings = mesh::SimplifySettings{};
    displacementSettings = mesh::DisplacementSettings{};
    remeshEnabled = displacementEnabled = simplifyEnabled = true;
    ClearTexture();
    // Cleared so that a later save no longer names an image from a project opened earlier.
    projectImageNotLoaded.clear();
    texture.SetSettings(mesh::TextureSettings{});
    StartPlacementHistory();
}

void CRidgeforgeDoc::ClearTexture() {
    // Zero sizes and empty pixels make HasTexture false, which needs at least 1 x 1 pixels with
    // pixels.
    texture.width = texture.height = texture.sourceWidth = texture.sourceHeight = 0;
    texture.sourcePixels.clear();
    texture.seamlessPixels.clear();
    texture.pixels.clear();
    texture.neutralHeight.reset();
    // Both revisions move on, so whatever was keyed to the old revision sees a different texture.
    ++textureRevision;
    ++shownTextureRevision;
    proceduralTexture.reset();
    proceduralPresetName.clear();
    textureImagePath.clear();
    textureImageStamp.reset();
}

void CRidgeforgeDoc::DeleteContents() {
    // What the pane said was about the part and the state that go now.
    if (HasPart() || informationSource != InformationSource::None) ClearInformationPane();
    partChanged = false;
    // The pipeline and the coverage job are stopped before the part members they were working on
    // are reset below.
    pipeline.Reset();
    coverageJob.Discard();
    partAsLoaded = mesh::TriangleMesh{};
    workingPart = mesh::TriangleMesh{};
    orientation = mesh::Transform::Identity();
    importReport = mesh::StlImportReport{};
    partValidation = mesh::ValidationReport{};
    resultValidation = mesh::ValidationReport{};
    resultValidationMesh = nullptr;
    printability = mesh::PrintabilityReport{};
    // Only the box mapping's blending and its sharpness outlast the reset. Every other field of
    // the projection goes back to its default.
    const mesh::BoxMapping keptBox = projection.box;
    projection = mesh::Projection{};
    projection.box.blended = keptBox.blended;
    projection.box.blendSharpness = keptBox.blendSharpness;
    maskVolumes.clear();
    // -1 means that no mask is chosen.
    activeMask = -1;
    components.clear();
    placementToolActive = processRequested = printCheckShown = false;
    lastShownMesh = nullptr;
    runState = mesh::PipelineRunState{};
    reliefCautions.clear();
    resultMessage.clear();
    resultMessageHidden = false;
    partName.clear();
    partFileStamp.reset();
    testShape.clear();
    projectPath.clear();
    // The grid and the caches described the old part.
    occupancyGrid = mesh::OccupancyGrid{};
    printCheckCache = PrintCheckCache{};
    shownCoverage = ShownCoverageCache{};
    meshInfoCache = MeshInfoCache{};
    StartPlacementHistory();
    // The base class's part runs last, after every member of this document is empty.
    DocumentBase::DeleteContents();
}

// Only std::bad_alloc is caught here. Any other exception passes on to the caller.
bool CRidgeforgeDoc::GuardMemory(const CString& step, const CString& outcome, const std::function<bool()>& command) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(step, outcome);
        return false;
    }
}

void CRidgeforgeDoc::ReportOutOfMemory(const CString& step, const CString& outcome) {
    // With step "open this project" and outcome "Part of it may be missing.", the line reads
    // "There was not enough memory to open this project. Part of it may be missing."
    const CString text = L"There was not enough memory to " + step + L". " + outcome;
    Log(text, LogKind::Error);
    ShowInformation(text, InfoKind::Problem);
}

bool CRidgeforgeDoc::OnOpenDocument(const CString& path) {
    // Reset on every open, so a stop during an earlier read is not carried into this one.
    openStopped = false;
    if (IsProjectFileName(PathFromWide(path))) {
        // The part and the image guard themselves; this catches the rest.
        return GuardMemory(L"open this project", L"Part of it may be missing.", [&] { return OpenProject(path); });
    }
    // No guard here: as the comment above says, the part guards itself.
    return ImportPart(path);
}

bool CRidgeforgeDoc::DetailedLog() const { return Host() != nullptr && Host()->DetailedLog(); }

void CRidgeforgeDoc::Log(const CString& text, LogKind kind) {
    DocumentHost* host = Host();
    if (host == nullptr) return;
    if (host->DetailedLog()) {
        host->AddLogLine(text, kind);
        return;
    }
    const CString shortened = RemoveTimingText(text);
    // A line that held only a timing is left empty by the trim and is dropped. A line that was
    // empty to begin with still goes to the log.
    if (shortened.empty() && !text.empty()) return;
    host->AddLogLine(shortened, kind);
}

void CRidgeforgeDoc::LogText(const std::string& utf8) {
    const CString text = Utf8ToCString(utf8);
    if (text.empty()) return;
    std::size_t start = 0;
    // For "a\nb\n" this logs "a" and then "b". The loop ends when start reaches the size, so a
    // trailing newline adds no empty line, while "a\n\nb" logs an empty line between the two.
    while (start < text.size()) {
        const std::size_t end = text.find(L'\n', start);
        if (end == CString::npos) {
            Log(text.substr(start), LogKind::Auto);
            break;
        }
        Log(text.substr(start, end - start), LogKind::Auto);
        start = end + 1;
    }
}

void CRidgeforgeDoc::ShowInformation(const CString& text, InfoKind kind, InformationSource source) {
    // A run's words put aside for another message come back with the result.
    if (informationSource == InformationSource::Result && source != InformationSource::Result && !text.empty())
        resultMessageHidden = true;
    // Empty text always sets the source to None, whatever source was passed.
    informationSource = text.empty() ? InformationSource::None : source;
    informationText = text;
    informationKind = kind;
    if (Host() != nullptr) Host()->ShowInformation(text, kind);
}

// Clearing goes through ShowInformation, so the host is told and the source becomes None.
void CRidgeforgeDoc::ClearInformationPane() { ShowInformation(CString(), InfoKind::Good); }

void CRidgeforgeDoc::ClearInformationFrom(InformationSource source) {
    if (informationSource == source) ClearInformationPane();
}

void CRidgeforgeDoc::ShowResultMessage(const CString& text, InfoKind kind) {
    resultMessage = text;
    resultMessageKind = kind;
    // A fresh result message starts out shown.
    resultMessageHidden = false;
    ShowInformation(text, kind, InformationSource::Result);
}

void CRidgeforgeDoc::ShowOpenFailure(const CString& text) {
    // The snapshot is taken before the message appears, so SettleMessages can tell whether the
    // document has changed since the failure.
    CaptureSnapshot(openFailureSnapshot);
    ShowInformation(text, InfoKind::Problem, InformationSource::Open);
}

void CRidgeforgeDoc::SettleMessages() {
    if (informationSource == InformationSource::Open) {
        PlacementSnapshot now;
        CaptureSnapshot(now);
        // The open's failure message stays for as long as the document matches the snapshot taken
        // when it was shown.
        if (!SnapshotUnchanged(openFailureSnapshot, now)) ClearInformationPane();
    }
    SettleResultMessage();
}

bool CRidgeforgeDoc::ShowsResult() const { return IsResultCurrent() && !placementToolActive && !printCheckShown; }

void CRidgeforgeDoc::SettleResultMessage() {
    if (resultMessage.empty()) return;
    const bool shown = ShowsResult();
    // The result is no longer in view and its message is in the pane: the pane is cleared and the
    // message is marked to come back later.
    if (!shown && informationSource == InformationSource::Result) {
        ClearInformationPane();
        resultMessageHidden = true;
    } else if (shown && resultMessageHidden && informationSource == InformationSource::None) {
        // Only into an empty pane: a message given since speaks of something newer.
        ShowInformation(resultMessage, resultMessageKind, InformationSource::Result);
        resultMessageHidden = false;
    }
}

void CRidgeforgeDoc::SetUserDataRoots(std::vector<LibraryRoot> roots) {
    userDataRoots_ = std::move(roots);
    userDataRootsSet_ = true;
}

const std::vector<LibraryRoot>& CRidgeforgeDoc::UserDataRoots() const {
    // Until SetUserDataRoots is called, the roots come from GetUserDataFolder.
    return userDataRootsSet_ ? userDataRoots_ : GetUserDataFolder();
}

// The command is enabled only while the working part holds triangles.
void CRidgeforgeDoc::OnUpdateNeedsMesh(CommandState& state) const { state.enabled = HasPart(); }

}  // namespace ridgeforge
