// Placement edits (texture drags, mask volumes, the surface of every side)
// and the placement history behind Undo and Redo. A drag is one entry: the
// state before it goes on the undo stack when it begins, its moves only
// refresh the current snapshot, and a drag that changed nothing leaves no
// entry.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "document/RidgeforgeDoc.h"
#include "document/SettingRanges.h"
#include "document/internal/DocumentInternals.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"

namespace ridgeforge {

namespace {

// The number after a name's prefix as atoi reads it, saturated instead of
// overflowing.
std::int64_t LeadingNumber(std::string_view text) {
    // Reads leading spaces, an optional sign, then digits, and stops at the first other character.
    // "12 copy" gives 12, an empty or digit-less text gives 0, and "-5" gives -5.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // Each step is capped at the int32 maximum, so value times ten plus a digit stays far inside
    // int64 and never overflows. For example, "3000000000" reaches 300000000, then its last digit
    // takes it to 2147483647.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = std::min(kLimit, value * 10 + (text[i] - '0'));
    }
    return negative ? -value : value;
}

// Compares the three rows and the translation exactly, so any float difference at all counts as a
// different orientation; RestoreSnapshot rebuilds the input mesh on that.
bool SameTransform(const mesh::Transform& a, const mesh::Transform& b) {
    return a.rowX == b.rowX && a.rowY == b.rowY && a.rowZ == b.rowZ && a.translation == b.translation;
}

}  // namespace

// The values are the dragged layer's absolute origin x and y, rotation and zoom. They become a
// shift, a turn and a zoom ratio against that layer's drag-start state. Each moved layer then gets
// them applied to its own start state, so layers dragged together keep their offsets from one
// another.
void CRidgeforgeDoc::DragTextureLayers(std::uint32_t layer, const std::array<float, 4>& values) {
    if (!HasPart() || layer > 5) return;
    const mesh::ProjectionLayer& start = dragStartLayers[layer];
    const float dx = values[0] - start.originMillimetres[0];
    const float dy = values[1] - start.originMillimetres[1];
    const float turn = values[2] - start.rotationDegrees;
    // The ratio is relative to the start zoom. Start zoom 2 dragged to 3 gives 1.5, so a layer
    // that began at 4 goes to 6 before clamping. A start zoom of zero or less, or a non-finite
    // result, leaves every zoom unscaled.
    float ratio = start.zoom > 0.0f ? values[3] / start.zoom : 1.0f;
    if (!std::isfinite(ratio)) ratio = 1.0f;
    std::vector<int> moved;
    // A negative active layer moves every layer in use; an index at or past kSideCount moves none,
    // though settings are still announced.
    if (projection.activeLayer < 0) {
        moved = document_internal::LayersInUse(projection);
    } else if (projection.activeLayer < mesh::kSideCount) {
        moved.push_back(projection.activeLayer);
    }
    for (int i : moved) {
        const mesh::ProjectionLayer& from = dragStartLayers[static_cast<std::size_t>(i)];
        mesh::ProjectionLayer& to = projection.layer[static_cast<std::size_t>(i)];
        to.originMillimetres[0] = from.originMillimetres[0] + dx;
        to.originMillimetres[1] = from.originMillimetres[1] + dy;
        to.rotationDegrees = from.rotationDegrees + turn;
        // The drag stops at the range's ends; a layer a one-tile fit laid
        // past one (40 over a large part) keeps its zoom until the drag takes
        // it back towards the range, so moving its origin does not rescale it.
        const float lowest = from.zoom > 0.0f ? std::min(kSmallestZoom, from.zoom) : kSmallestZoom;
        const float highest = std::max(kLargestZoom, from.zoom);
        to.zoom = std::clamp(from.zoom * ratio, lowest, highest);
    }
    OnSettingsChanged();
}

// Returns the new volume's index, or -1 without a part. Its number is one more than the highest
// leading number after the shape-name prefix among volumes of that shape, so "<name> 2" and
// "<name> 7 copy" give 8, and none gives 1.
std::int32_t CRidgeforgeDoc::AddMaskVolume(std::uint32_t shape) {
    if (!HasPart()) return -1;
    const auto maskShape = static_cast<mesh::MaskShape>(shape);
    const std::string prefix = std::string(mesh::MaskShapeName(maskShape)) + " ";
    std::int64_t number = 1;
    for (const mesh::MaskVolume& volume : maskVolumes) {
        if (volume.shape != maskShape || volume.name.rfind(prefix, 0) != 0) continue;
        number = std::max(number, LeadingNumber(std::string_view(volume.name).substr(prefix.size())) + 1);
    }
    // A pending drag step that changed nothing is removed before the new volume changes the state.
    DropUnchangedSnapshot();
    maskVolumes.push_back(mesh::MaskVolume::Create(maskShape, &workingPart, number));
    activeMask = static_cast<std::int32_t>(maskVolumes.size()) - 1;
    OnSettingsChanged();
    return activeMask;
}

void CRidgeforgeDoc::UpdateMaskVolume(std::int32_t index, const mesh::MaskVolume& volume) {
    if (index < 0 || static_cast<std::size_t>(index) >= maskVolumes.size()) return;
    // A drag begun on the handles and not yet moved leaves a step that
    // changes nothing; it goes before this edit records its own.
    DropUnchangedSnapshot();
    mesh::MaskVolume& stored = maskVolumes[static_cast<std::size_t>(index)];
    // An identical volume leaves settings untouched, so no refresh follows.
    if (stored == volume) return;
    stored = volume;
    OnSettingsChanged();
}

void CRidgeforgeDoc::DeleteMaskVolume(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= maskVolumes.size()) return;
    DropUnchangedSnapshot();
    maskVolumes.erase(maskVolumes.begin() + index);
    // The active index is clamped to the last volume, and becomes -1 when the list is empty.
    activeMask = std::min(activeMask, static_cast<std::int32_t>(maskVolumes.size()) - 1);
    OnSettingsChanged();
}

std::int32_t CRidgeforgeDoc::DuplicateMaskVolume(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= maskVolumes.size()) return -1;
    DropUnchangedSnapshot();
    mesh::MaskVolume copy = maskVolumes[static_cast<std::size_t>(index)];
    // The copy is shifted along x by 1.1 times its x size, so it is not drawn over the original.
    copy.center.x += 1.1f * copy.size.x;
    copy.name += " copy";
    maskVolumes.push_back(std::move(copy));
    activeMask = static_cast<std::int32_t>(maskVolumes.size()) - 1;
    OnSettingsChanged();
    return activeMask;
}

void CRidgeforgeDoc::SetSurfaceForAllSides(std::uint32_t surface) {
    const auto selection = static_cast<mesh::SurfaceSelection>(surface);
    // Counts as already set only when all box sides and the cylinder surface all match the
    // selection; then nothing changes and no settings refresh follows.
    const bool already = std::all_of(projection.box.sideSurface.begin(), projection.box.sideSurface.end(),
                                     [selection](mesh::SurfaceSelection s) { return s == selection; }) &&
                         projection.cylinder.surface == selection;
    if (already) return;
    projection.box.sideSurface.fill(selection);
    projection.cylinder.surface = selection;
    OnSettingsChanged();
}

void CRidgeforgeDoc::CaptureSnapshot(PlacementSnapshot& out) const {
    out = PlacementSnapshot{};
    out.orientation = orientation;
    out.projection = projection;
    // Every snapshot stores no active layer, so after an undo or redo the active layer is -1 and a
    // later drag moves all layers in use.
    out.projection.activeLayer = -1;
    out.maskVolumes = maskVolumes;
    out.remesh = remeshSettings;
    out.displacement = displacementSettings;
    out.simplify = simplifySettings;
    out.remeshEnabled = remeshEnabled;
    out.displacementEnabled = displacementEnabled;
    out.simplifyEnabled = simplifyEnabled;
    out.maximumTriangles = maximumTriangles;
    out.displayTriangles = displayTriangles;
    out.textureRevision = textureRevision;
    out.textureSettings = texture.settings;
    out.textureImagePath = textureImagePath;
    out.textureImageStamp = textureImageStamp;
    // Snapshots at one texture revision share one immutable height map rather than each copying
    // the pixels. An empty texture leaves the pointer null, and RestoreSnapshot then clears the
    // texture.
    if (texture.width >= 1 && texture.height >= 1 && !texture.pixels.empty()) {
        if (currentSnapshot.texture != nullptr && currentSnapshot.textureRevision == textureRevision) {
            out.texture = currentSnapshot.texture;
        } else {
            out.texture = std::make_shared<const mesh::HeightMap>(texture);
        }
    }
    if (proceduralTexture != nullptr) {
        out.proceduralName = proceduralTexture->Name();
        out.proceduralParameters = proceduralTexture->FormatValues();
        out.proceduralPresetName = proceduralPresetName;
    }
}

void CRidgeforgeDoc::RestoreSnapshot(const PlacementSnapshot& snapshot) {
    // While this is set, PushUndoSnapshot and BeginPlacementEdit return at once, so applying the
    // snapshot records no history of its own.
    restoring = true;
    snapshotPending = false;
    // Both differences are taken before any field is overwritten; afterwards the current state
    // equals the snapshot and nothing could be compared.
    const bool orientationDiffers = !SameTransform(orientation, snapshot.orientation);
    const std::string currentName = proceduralTexture != nullptr ? proceduralTexture->Name() : std::string();
    const std::string currentValues = proceduralTexture != nullptr ? proceduralTexture->FormatValues() : std::string();
    const bool textureDiffers =
        textureRevision != snapshot.textureRevision || !(texture.settings == snapshot.textureSettings) ||
        currentName != snapshot.proceduralName || currentValues != snapshot.proceduralParameters ||
        textureImagePath != snapshot.textureImagePath;

    remeshSettings = snapshot.remesh;
    displacementSettings = snapshot.displacement;
    simplifySettings = snapshot.simplify;
    remeshEnabled = snapshot.remeshEnabled;
    displacementEnabled = snapshot.displacementEnabled;
    simplifyEnabled = snapshot.simplifyEnabled;
    maximumTriangles = snapshot.maximumTriangles;
    displayTriangles = snapshot.displayTriangles;
    // The procedural texture is rebuilt from its stored name and values. A name CreateTexture
    // cannot make leaves none.
    proceduralTexture.reset();
    if (!snapshot.proceduralName.empty()) {
        proceduralTexture = mesh::procedural::CreateTexture(snapshot.proceduralName);
        if (proceduralTexture != nullptr) proceduralTexture->ParseValues(snapshot.proceduralParameters);
    }
    proceduralPresetName = snapshot.proceduralPresetName;
    textureImagePath = snapshot.textureImagePath;
    textureImageStamp = snapshot.textureImageStamp;

    if (snapshot.texture != nullptr) {
        texture = *snapshot.texture;
    } else {
        texture.width = texture.height = texture.sourceWidth = texture.sourceHeight = 0;
        texture.sourcePixels.clear();
        texture.seamlessPixels.clear();
        texture.pixels.clear();
        texture.neutralHeight.reset();
    }
    texture.SetSettings(snapshot.textureSettings);
    textureRevision = snapshot.textureRevision;
    ++shownTextureRevision;

    orientation = snapshot.orientation;
    // Rebuilding the input mesh is costly, so it happens only when the orientation really differs.
    if (orientationDiffers) {
        ReplaceInputMesh();
        // The rebuild sets the base plane for the new orientation; the
        // snapshot already holds what the user had.
        displacementSettings = snapshot.displacement;
    }
    projection = snapshot.projection;
    maskVolumes = snapshot.maskVolumes;
    // The restored list may be shorter than the current one; the active mask is clamped the same
    // way as on delete.
    activeMask = std::min(activeMask, static_cast<std::int32_t>(maskVolumes.size()) - 1);

    if (textureDiffers) SyncTextureToPipeline();
    OnSettingsChanged();
    // A placement refresh keeps the texture the views already hold; the one
    // brought back must reach them, or the part is drawn with none.
    if (textureDiffers && HasPart()) UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
    restoring = false;
    // The restored state becomes the current snapshot. The project counts as modified if it
    // changed outside the history or differs from the saved snapshot.
    currentSnapshot = snapshot;
    SetModifiedFlag(changedBeyondHistory || !SnapshotUnchanged(snapshot, savedSnapshot));
}

void CRidgeforgeDoc::MarkSavedState() {
    // The saved snapshot is the reference that RestoreSnapshot and DropUnchangedSnapshot compare
    // against to set the modified flag.
    CaptureSnapshot(savedSnapshot);
    changedBeyondHistory = false;
    SetModifiedFlag(false);
}

// A state equal to the current snapshot records nothing. During a drag, changes only to the cage
// or layers just refresh the current snapshot, since BeginPlacementEdit already pushed the drag's
// entry. Any other change pushes the old current state and empties redo.
void CRidgeforgeDoc::PushUndoSnapshot() {
    // Inside an edit the edit's end records the one step.
    if (restoring || editDepth_ > 0 || !HasPart()) return;
    PlacementSnapshot snapshot;
    CaptureSnapshot(snapshot);
    if (SnapshotUnchanged(snapshot, currentSnapshot)) return;
    if (snapshotPending && SnapshotsDifferOnlyInCageOrLayers(snapshot, currentSnapshot)) {
        currentSnapshot = std::move(snapshot);
        return;
    }
    snapshotPending = false;
    undoStack.push_back(std::move(currentSnapshot));
    redoStack.clear();
    currentSnapshot = std::move(snapshot);
    SetModifiedFlag(true);
}

void CRidgeforgeDoc::BeginPlacementEdit() {
    // Any change not yet recorded is recorded first, and a no-op drag step is dropped. Then a copy
    // of the current state becomes this drag's undo entry, with the step marked pending.
    if (restoring || !HasPart()) return;
    PushUndoSnapshot();
    DropUnchangedSnapshot();
    undoStack.push_back(currentSnapshot);
    redoStack.clear();
    snapshotPending = true;
    SetModifiedFlag(true);
}

void CRidgeforgeDoc::DropUnchangedSnapshot() {
    if (!snapshotPending) return;
    snapshotPending = false;
    // The top entry is popped only when it equals the current state, meaning the pending step's
    // start changed nothing.
    if (undoStack.empty() || !SnapshotUnchanged(undoStack.back(), currentSnapshot)) return;
    undoStack.pop_back();
    // The step's start marked the project changed; without the step it is
    // changed only if it differs from what was saved.
    SetModifiedFlag(changedBeyondHistory || !SnapshotUnchanged(currentSnapshot, savedSnapshot));
}

// Called after a part is adopted and the saved state marked, so the history starts empty with the
// new part's state as current.
void CRidgeforgeDoc::StartPlacementHistory() {
    undoStack.clear();
    redoStack.clear();
    snapshotPending = false;
    if (HasPart()) {
        CaptureSnapshot(currentSnapshot);
    } else {
        currentSnapshot = PlacementSnapshot{};
    }
}

void CRidgeforgeDoc::OnEditUndo() {
    // Dropping a no-op drag step first means Undo goes to a real earlier state rather than to one
    // identical to now.
    DropUnchangedSnapshot();
    if (undoStack.empty()) return;
    PlacementSnapshot target = std::move(undoStack.back());
    undoStack.pop_back();
    // The state being left goes onto redo before the restore replaces the current snapshot.
    redoStack.push_back(currentSnapshot);
    RestoreSnapshot(target);
}

void CRidgeforgeDoc::OnEditRedo() {
    DropUnchangedSnapshot();
    if (redoStack.empty()) return;
    PlacementSnapshot target = std::move(redoStack.back());
    redoStack.pop_back();
    undoStack.push_back(currentSnapshot);
    RestoreSnapshot(target);
}

void CRidgeforgeDoc::OnUpdateEditUndo(CommandState& state) const { state.enabled = !undoStack.empty(); }

void CRidgeforgeDoc::OnUpdateEditRedo(CommandState& state) const { state.enabled = !redoStack.empty(); }

const mesh::ValidationReport& CRidgeforgeDoc::ShownValidationReport() const {
    // The result's own check is used only while its mesh is the one shown and its serial matches
    // the current result; otherwise the part's check is shown.
    if (resultValidationMesh == nullptr || !HasPart() || resultValidationSerial != resultSerial) {
        return partValidation;
    }
    return resultValidationMesh == &ShownMesh() ? resultValidation : partValidation;
}

}  // namespace ridgeforge
