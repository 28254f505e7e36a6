// The texture: an image loaded from disk or a procedural pattern rendered at
// the size the part needs, its settings, one tile laid over a part when the
// texture does not repeat, and handing an immutable copy to the pipeline.
#include <algorithm>
#include <cmath>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "document/RidgeforgeDoc.h"
#include "document/internal/DocumentInternals.h"
#include "relief/displacement/TextureReach.h"
#include "relief/mapping/SideExtent.h"
#include "relief/mapping/WholeTiles.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"
#include "textures/HeightMapImage.h"
#include "textures/NormalMap.h"
#include "textures/Presets.h"
#include "textures/SeamSettings.h"

namespace ridgeforge {

namespace {

// The render density of a procedural pattern, in pixels per millimetre of texture at zoom 1.
// RenderSide scales it by the zoom, and ApplyProceduralTexture names it in the log.
constexpr float kPixelsPerMillimetre = 32.0f;

// Puts the input levels, the output levels and gamma back to identity. A newly loaded image or
// pattern is then not seen through the levels set for the texture before it. LoadHeightMapFile and
// ApplyProceduralTexture call this before building their settings.
void ResetLevels(mesh::TextureSettings& settings) {
    settings.blackLevel = 0.0f;
    settings.whiteLevel = 1.0f;
    settings.gamma = 1.0f;
    settings.outputBlackLevel = 0.0f;
    settings.outputWhiteLevel = 1.0f;
}

// A texture that does not tile clamps at its edges. A tiling one mirrors only when its seamless
// method is exactly "Mirror", and repeats otherwise.
mesh::WrapMode WrapFor(const mesh::TextureSettings& settings) {
    if (!settings.tiles) return mesh::WrapMode::Clamp;
    return settings.seamlessMethod == "Mirror" ? mesh::WrapMode::Mirror : mesh::WrapMode::Repeat;
}

// Pixels along one side are millimetres times zoom times 32, held to 256..4096. For example, 20 mm
// at zoom 2 wants 1280 and gets 1280; 2 mm at zoom 1 wants 64 and gets 256; 100 mm at zoom 3 wants
// 9600 and gets 4096. A negative size counts as 0 and so also gets 256.
std::int32_t RenderSide(float millimetres, float zoom) {
    const double wanted = std::max(0.0, static_cast<double>(millimetres)) * zoom * kPixelsPerMillimetre;
    // A size that is not a number renders at the floor.
    if (!(wanted >= 256.0)) return 256;
    if (wanted > 4096.0) return 4096;
    // Rounded to the nearest pixel. The checks above keep the value within int32.
    return static_cast<std::int32_t>(std::lround(wanted));
}

// The filter for the open dialog, written as label and pattern pairs split by '|' and ended by a
// doubled '|'.
const wchar_t* const kImageFilter =
    L"Images (*.png;*.tif;*.tiff;*.bmp;*.jpg;*.jpeg)|*.png;*.tif;*.tiff;*.bmp;*.jpg;*.jpeg|PNG (*.png)|*.png|TIFF "
    L"(*.tif;*.tiff)|*.tif;*.tiff|BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|All Files (*.*)|*.*||";

// Asked when the decoder reports a normal map. LoadHeightMapFile takes Yes as green up, No as
// green down, and Cancel as keeping the image's own heights.
const wchar_t* const kNormalMapQuestion =
    L"This image looks like a normal map: mostly blue, with red and green centred. A normal map stores the "
    L"surface's slope, not its height, but the height can be integrated from it.\n\nYes:  convert it, green pointing "
    L"up the image (OpenGL style, the common one)\nNo:   convert it, green pointing down the image (DirectX "
    L"style)\nCancel:  use the image as it is";

// Runs a step of loading the image (its decode, a normal map's conversion)
// on a thread of its own, as a part is read: each takes seconds on the
// largest image, during which the windows paint, the pane says what is done
// and Escape stops it. False after a stop, which the log tells and which
// leaves the document and the pane as they were (a project being opened
// then opens without its image, as when the image is missing). The step's
// line was the pane's only while it ran: afterwards the pane says what it
// said before, unless `lineReplaced` (a failure that takes its place).
bool RunImageStep(CRidgeforgeDoc& doc, const CString& path, const CString& doing,
                  const std::function<void(const std::atomic<bool>&)>& step, const std::function<bool()>& lineReplaced) {
    // The pane's text, kind and source, and whether the result message was hidden, are taken
    // before the step so they can be put back afterwards.
    const CString paneBefore = doc.informationText;
    const InfoKind paneKindBefore = doc.informationKind;
    const CRidgeforgeDoc::InformationSource sourceBefore = doc.informationSource;
    const bool resultHiddenBefore = doc.resultMessageHidden;
    // The progress callback can run many times. This flag shows the loading line only on its first
    // call, and records whether the pane was changed at all.
    bool shown = false;
    // The result of RunWithProgress is taken as whether Escape stopped the step.
    const bool stopped = doc.RunWithProgress(step, [&](const std::atomic<bool>&) {
        if (shown) return;
        shown = true;
        doc.ShowInformation(L"Loading " + WideFromPath(PathFromWide(path).filename()) + L"\n" + doing,
                            InfoKind::Good, CRidgeforgeDoc::InformationSource::Image);
    });
    // The pane is put back only when the loading line was shown, and then only after a stop or
    // when lineReplaced reports no failure that takes the line's place.
    if (shown && (stopped || !lineReplaced())) {
        doc.ShowInformation(paneBefore, paneKindBefore, sourceBefore);
        doc.resultMessageHidden = resultHiddenBefore;
    }
    if (!stopped) return true;
    doc.Log(L"Loading height map: stopped. The image was not loaded.", LogKind::Warning);
    return false;
}

// Decodes the file into `image`, never applying sRGB decoding, and the loader polls the stop flag.
// After a stop the image is reset, so no partly decoded data reaches the caller, and the result is
// false. A decode that fails without a stop returns true with image.ok false.
bool DecodeOffThread(CRidgeforgeDoc& doc, const CString& path, mesh::HeightMapImage& image) {
    const bool done = RunImageStep(
        doc, path, L"Decoding the image. Esc stops it.",
        [&](const std::atomic<bool>& stop) {
            image = mesh::LoadHeightMapImage(PathFromWide(path), mesh::SrgbDecoding::Never,
                                             [&stop] { return stop.load(); });
        },
        [&] { return !image.ok; });
    if (!done) image = mesh::HeightMapImage{};
    return done;
}

// The normal map's heights, converted off the window's thread; false when
// Escape stopped it.
bool ConvertOffThread(CRidgeforgeDoc& doc, const CString& path, const mesh::HeightMapImage& image, bool greenUp,
                      mesh::NormalMapHeights& heights) {
    return RunImageStep(
        doc, path, L"Converting the normal map to heights. Esc stops it.",
        [&](const std::atomic<bool>& stop) {
            // `greenUp` chooses which way the green channel points. `heights` is written only by
            // this step.
            heights = mesh::IntegrateNormalMap(image.rgb, image.width, image.height, greenUp,
                                               [&stop] { return stop.load(); });
        },
        [] { return false; });
}

}  // namespace

// Lists the projection layers that carry texture. Box and sphere list each enabled side by its
// index. Plane always lists layer 4. Cylinder lists 0 for its side, 4 for its top cap and 5 for
// its bottom cap, each only when enabled. With nothing enabled the list is empty, and
// FitOneTileToPart then finds no span and leaves the layers as they are.
std::vector<int> document_internal::LayersInUse(const mesh::Projection& projection) {
    std::vector<int> layers;
    switch (projection.type) {
        case mesh::ProjectionType::Box:
        case mesh::ProjectionType::Sphere:
            for (int side = 0; side < mesh::kSideCount; ++side) {
                if (projection.box.sideEnabled[static_cast<std::size_t>(side)]) layers.push_back(side);
            }
            break;
        case mesh::ProjectionType::Plane:
            layers.push_back(4);
            break;
        case mesh::ProjectionType::Cylinder:
            if (projection.cylinder.sideEnabled) layers.push_back(0);
            if (projection.cylinder.topCapEnabled) layers.push_back(4);
            if (projection.cylinder.bottomCapEnabled) layers.push_back(5);
            break;
    }
    return layers;
}

bool CRidgeforgeDoc::LoadHeightMap(const CString& path) {
    // Everything that grows with the image (decoding, the seamless method,
    // the blur) is made before the document changes; the document then
    // takes the made map over, its pixels shared and not copied.
    return GuardMemory(L"load this image", L"The texture is as it was.", [&] { return LoadHeightMapFile(path); });
}

bool CRidgeforgeDoc::LoadHeightMapFile(const CString& path) {
    // The wait cursor lasts for the whole load, including the steps that run on their own threads.
    document_internal::WaitCursor wait(Host());
    Log(L"Loading height map " + NameInText(path), LogKind::Auto);
    // Taken before the read, as the part's: a file changed while it is read
    // then differs from its stamp, and a save keeps the image in use.
    const std::optional<platform::FileStamp> stamp = platform::StampOfFile(PathFromWide(path));
    mesh::HeightMapImage image;
    // A stop during decoding returns before anything in the document has changed.
    if (!DecodeOffThread(*this, path, image)) return false;
    LogText(mesh::DescribeHeightMapImage(image));
    // A failed decode replaces the loading line with the error and leaves the texture as it was.
    if (!image.ok) {
        ShowInformation(L"This image could not be loaded.\n" + Utf8ToCString(image.error), InfoKind::Problem,
                        InformationSource::Image);
        return false;
    }
    // These start as the decoded heights. They are replaced only when a normal map is converted
    // successfully.
    std::int32_t width = image.width;
    std::int32_t height = image.height;
    std::vector<float> pixels = std::move(image.heights);
    // With no host there is no one to ask, so a normal map loads as plain heights.
    if (image.normalMap && Host() != nullptr) {
        const QuestionAnswer answer =
            Host()->AskQuestion(kNormalMapQuestion, QuestionButtons::YesNoCancel, QuestionIcon::Question);
        if (answer != QuestionAnswer::Cancel) {
            mesh::NormalMapHeights heights;
            // A stop during conversion abandons the whole load. A failed conversion is only
            // logged, and the image's own heights are kept.
            if (!ConvertOffThread(*this, path, image, answer == QuestionAnswer::Yes, heights)) return false;
            if (heights.ok) {
                width = heights.width;
                height = heights.height;
                pixels = std::move(heights.heights);
                Log(L"Normal map: " + Utf8ToCString(heights.message) + L".", LogKind::Auto);
            } else {
                Log(L"Normal map: not converted - " + Utf8ToCString(heights.message) + L".", LogKind::Auto);
            }
        }
    }
    // Clears earlier image lines from the pane, such as the error from a previous failed load.
    ClearInformationFrom(InformationSource::Image);
    // The decoded image's remaining data is dropped now that its heights have been moved out.
    image = mesh::HeightMapImage{};
    const bool tiledBefore = texture.settings.tiles;
    // The settings start from the current texture's, so placement and size carry over. Only the
    // levels are reset and the seams taken from memory.
    mesh::TextureSettings settings = texture.settings;
    ResetLevels(settings);
    std::string seamsUnread;
    // The seamless method remembered for this image's path. If the store cannot be read, that is
    // logged and the image opens with whatever `seams` holds.
    const SeamSettings seams = GetSeamSettingsFor(UserDataRoots(), CStringToUtf8(path), &seamsUnread);
    if (!seamsUnread.empty()) {
        Log(L"The seamless methods remembered for images could not be read, so this image opens as it is: " +
                Utf8ToCString(seamsUnread),
            LogKind::Warning);
    }
    settings.seamlessMethod = seams.method;
    settings.seamlessParameters = seams.parameters;
    // A non-repeating procedural pattern had tiling off (ApplyProceduralTexture sets tiles from
    // tileable), so the image that replaces it tiles again.
    if (proceduralTexture != nullptr && !proceduralTexture->tileable) settings.tiles = true;
    settings.wrap = WrapFor(settings);
    // The new map is built in full before any document member changes, so every early return above
    // leaves the texture as it was.
    mesh::HeightMap next;
    next.settings = settings;
    next.SetImage(width, height, std::move(pixels));
    next.name = Utf8FromPath(PathFromWide(path).filename());

    // From here the document commits. The pattern and preset name are dropped, the map is moved
    // in, and both revisions advance so that SyncTextureToPipeline sees a change.
    proceduralTexture.reset();
    proceduralPresetName.clear();
    texture = std::move(next);
    ++textureRevision;
    ++shownTextureRevision;
    textureImagePath = path;
    textureImageStamp = stamp;
    if (seams.method != "Unchanged") {
        Log(L"Seams: " + Utf8ToCString(seams.method) + L", as chosen for this image before.", LogKind::Auto);
    }
    // This acts only when tiling is off. It then resets the zoom, origin and rotation of every
    // layer.
    FitOneTileToPart();
    // With automatic levels on, the levels that now stand in the settings are logged as the ones
    // worked out from the image.
    if (texture.settings.autoLevels) {
        Log(FormatText("Auto levels: black %.3f, white %.3f (the image's 1st and 99th percentiles).",
                       static_cast<double>(texture.settings.blackLevel),
                       static_cast<double>(texture.settings.whiteLevel)),
            LogKind::Auto);
    }
    SyncTextureToPipeline();
    // When tiling was on before and after, refreshing the views is enough. Any other case goes
    // through OnSettingsChanged.
    if (tiledBefore && texture.settings.tiles) {
        UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
    } else {
        OnSettingsChanged();
    }
    return true;
}

void CRidgeforgeDoc::ApplyTextureSettings(const mesh::TextureSettings& wanted) {
    const mesh::TextureSettings old = texture.settings;
    mesh::TextureSettings settings = wanted;
    // Switching automatic levels off keeps the picture unless the user also
    // moved the levels it had worked out.
    if (old.autoLevels && !settings.autoLevels && settings.blackLevel == old.blackLevel &&
        settings.whiteLevel == old.whiteLevel) {
        settings.blackLevel = 0.0f;
        settings.whiteLevel = 1.0f;
    }
    // A procedural pattern always runs with method "Unchanged" and no parameters, as
    // ApplyProceduralTexture and UpdateProceduralTexture also set.
    if (proceduralTexture != nullptr) {
        settings.seamlessMethod = "Unchanged";
        settings.seamlessParameters.clear();
    }
    settings.wrap = WrapFor(settings);
    texture.SetSettings(settings);
    // Turning tiling off lays one tile over the part. Turning it on leaves the layers as they
    // were.
    if (old.tiles && !settings.tiles) FitOneTileToPart();
    // Not forced, so the pattern is rendered again only when the size it needs has moved by a
    // factor of 1.5 or more.
    UpdateProceduralTexture(false);
    const bool seamsChanged =
        settings.seamlessMethod != old.seamlessMethod || settings.seamlessParameters != old.seamlessParameters;
    if (HasTexture() && seamsChanged) {
        Log(Utf8ToCString(mesh::seamless::DescribeReport(texture.seamlessReport)), LogKind::Auto);
        // The choice is remembered per image path, and only for an image from disk.
        if (proceduralTexture == nullptr && !textureImagePath.empty()) {
            // Kept on disk only: unsaved, the choice is gone when the image is opened again.
            std::string reason;
            if (!StoreSeamSettings(UserDataRoots(), CStringToUtf8(textureImagePath),
                                   SeamSettings{settings.seamlessMethod, settings.seamlessParameters}, &reason)) {
                Log(L"The image's seamless setting could not be saved for next time: " + Utf8ToCString(reason),
                    LogKind::Error);
            }
        }
    }
    SyncTextureToPipeline();
    if (old.tiles && texture.settings.tiles) {
        UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
    } else {
        OnSettingsChanged();
    }
}

// The texture is handed over only when the shown revision or the settings differ from the last
// ones handed. Both of those are recorded before the pipeline is called.
void CRidgeforgeDoc::SyncTextureToPipeline() {
    if (pipelineTextureRevision == static_cast<std::int64_t>(shownTextureRevision) &&
        pipelineTextureSettings == texture.settings) {
        return;
    }
    pipelineTextureRevision = static_cast<std::int32_t>(shownTextureRevision);
    pipelineTextureSettings = texture.settings;
    // Taken before SetTexture: whether a requested run is under way that a real change will end.
    const bool dropsRun = processRequested && pipeline.IsRunning();
    // The same heights and settings made again (the same preset chosen once
    // more, a size that renders the same) are no change: the run goes on.
    if (pipeline.SetTexture(texture)) {
        if (dropsRun)
            ReportDroppedRun(
                L"Stopped: the texture changed during the run. The part is as it was; Process runs it again when "
                L"asked.");
        ++textureHandOvers;
    }
    // An undo snapshot is pushed on every call that gets past the early return, even when the
    // pipeline saw no change.
    PushUndoSnapshot();
    if (HasPart()) {
        // The views refresh here only when the shown mesh is a different object from the last one
        // recorded.
        const mesh::TriangleMesh* shown = &ShownMesh();
        if (shown != lastShownMesh) {
            lastShownMesh = shown;
            UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
        }
    }
}

// Uses the zoom of the most zoomed layer, falling back to 1 when that is not positive or not a
// number. For example, 50 x 25 mm at zoom 1 renders 1600 x 800 pixels.
std::pair<std::int32_t, std::int32_t> CRidgeforgeDoc::ProceduralRenderSize() const {
    float zoom = mesh::LargestLayerZoom(projection);
    if (!(zoom > 0.0f)) zoom = 1.0f;
    return {RenderSide(texture.settings.widthMillimetres, zoom), RenderSide(texture.settings.heightMillimetres, zoom)};
}

void CRidgeforgeDoc::ApplyProceduralTexture(std::unique_ptr<mesh::procedural::ProceduralTexture> pattern,
                                            const std::wstring& presetName) {
    // A null pattern changes nothing.
    if (pattern == nullptr) return;
    ClearInformationFrom(InformationSource::Image);
    document_internal::WaitCursor wait(Host());
    const bool tiledBefore = texture.settings.tiles;
    proceduralTexture = std::move(pattern);
    proceduralPresetName = presetName;
    // A pattern replaces any image from disk. Its path and stamp are cleared, so seam memory and
    // saves no longer refer to that file.
    textureImagePath.clear();
    textureImageStamp.reset();
    mesh::TextureSettings settings = texture.settings;
    settings.seamlessMethod = "Unchanged";
    settings.seamlessParameters.clear();
    ResetLevels(settings);
    // Tiling follows whether the pattern repeats. Wrap is set directly, never to Mirror, because
    // the seams are "Unchanged".
    settings.tiles = proceduralTexture->tileable;
    settings.wrap = settings.tiles ? mesh::WrapMode::Repeat : mesh::WrapMode::Clamp;
    texture.SetSettings(settings);
    // The fit runs before the first render, so that ProceduralRenderSize reads the fitted zoom.
    FitOneTileToPart();
    UpdateProceduralTexture(true);
    if (!(tiledBefore && settings.tiles)) OnSettingsChanged();
    // Logging reads the held pattern, so it stops here if no pattern is held any more.
    if (proceduralTexture == nullptr) return;
    const float zoom = mesh::LargestLayerZoom(projection);
    Log(L"Procedural texture: " + Utf8ToCString(proceduralTexture->Describe()), LogKind::Auto);
    if (!proceduralTexture->tileable) {
        Log(FormatText("  this pattern does not repeat, so one tile is laid over the whole model: %.1f mm at zoom %.2f",
                       static_cast<double>(texture.settings.widthMillimetres), static_cast<double>(zoom)),
            LogKind::Auto);
    }
    Log(FormatText("  rendered at %d x %d pixels for %.1f x %.1f mm at zoom %.2f (%.0f pixels per mm)", texture.width,
                   texture.height, static_cast<double>(texture.settings.widthMillimetres),
                   static_cast<double>(texture.settings.heightMillimetres), static_cast<double>(zoom),
                   static_cast<double>(kPixelsPerMillimetre)),
        LogKind::Auto);
}

// The span is the largest full width or height among the used sides' extents. For example, half
// extents of 30x20 and 45x10 give a span of 90. With a texture 10 mm wide, every layer (not only
// the used ones) gets zoom 9, origin -45, -45 and rotation 0.
void CRidgeforgeDoc::FitOneTileToPart() {
    // A procedural pattern that does not repeat is laid the same way as an
    // image, also before its first render.
    if (!HasPart() || texture.settings.tiles) return;
    float span = 0.0f;
    for (int side : document_internal::LayersInUse(projection)) {
        const mesh::SideExtentResult extent = mesh::SideExtent(projection, side, false);
        if (extent.valid) span = std::max(span, 2.0f * std::max(extent.halfWidth, extent.halfHeight));
    }
    const float width = texture.settings.widthMillimetres;
    // A span or width that is zero, negative or not finite leaves the layers as they were.
    if (!(span > 0.0f) || !(width > 0.0f) || !std::isfinite(span)) return;
    for (mesh::ProjectionLayer& layer : projection.layer) {
        layer.zoom = span / width;
        layer.originMillimetres[0] = -span / 2.0f;
        layer.originMillimetres[1] = -span / 2.0f;
        layer.rotationDegrees = 0.0f;
    }
}

// Unless forced, an existing render is kept while both sides lie within a factor of 1.5 of it. For
// example, 1000 pixels held and 1400 wanted is a ratio of 1.4 and is kept; 1600 wanted is
// re-rendered.
void CRidgeforgeDoc::UpdateProceduralTexture(bool force) {
    if (proceduralTexture == nullptr) return;
    const auto [width, height] = ProceduralRenderSize();
    if (!force && HasTexture()) {
        const double rx = static_cast<double>(width) / texture.width;
        const double ry = static_cast<double>(height) / texture.height;
        const auto near = [](double ratio) { return ratio > 1.0 / 1.5 && ratio < 1.5; };
        if (near(rx) && near(ry)) return;
    }
    mesh::TextureSettings settings = texture.settings;
    settings.seamlessMethod = "Unchanged";
    settings.seamlessParameters.clear();
    std::vector<float> pixels = proceduralTexture->RenderHeightMap(width, height);
    // An empty render is logged and the old texture stays, with its revision unchanged.
    if (pixels.empty()) {
        Log(L"The procedural texture was not rendered: " +
                Utf8ToCString(mesh::procedural::RenderSizeProblem(width, height)) + L". The texture stays as it was.",
            LogKind::Warning);
        return;
    }
    texture.SetImage(width, height, std::move(pixels));
    ++textureRevision;
    ++shownTextureRevision;
    // The neutral height, name and settings are set after SetImage, and the settings come last.
    texture.neutralHeight = proceduralTexture->EffectiveNeutralHeight();
    texture.name = std::string(proceduralTexture->Name()) + " (procedural)";
    texture.SetSettings(settings);
    SyncTextureToPipeline();
    UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);
}

void CRidgeforgeDoc::OnLoadTextureFromDisk() {
    if (Host() == nullptr) return;
    FileDialogRequest request;
    request.title = L"Load Texture From Disk";
    request.fileMustExist = true;
    request.hideReadOnly = true;
    request.filter = kImageFilter;
    if (const std::optional<CString> path = Host()->ChooseFileToOpen(request)) LoadHeightMap(*path);
}

void CRidgeforgeDoc::ApplyProceduralTextureNamedByValues(
    std::unique_ptr<mesh::procedural::ProceduralTexture> pattern) {
    // The dialog hands back values, not where they came from: a preset
    // chosen in it and left as it was is still that preset.
    const std::wstring presetName = Utf8ToCString(PresetHeldBy(UserDataRoots(), *pattern));
    ApplyProceduralTexture(std::move(pattern), presetName);
}

void CRidgeforgeDoc::OnProceduralPattern(std::size_t index) {
    if (Host() == nullptr) return;
    const std::vector<std::string> names = mesh::procedural::TextureNames();
    if (index >= names.size()) return;
    std::unique_ptr<mesh::procedural::ProceduralTexture> pattern = mesh::procedural::CreateTexture(names[index]);
    if (pattern == nullptr) return;
    // When the chosen kind is the pattern in use, the dialog opens with its current values.
    const bool inUse = proceduralTexture != nullptr && names[index] == proceduralTexture->Name();
    if (inUse) pattern->ParseValues(proceduralTexture->FormatValues());
    if (!Host()->RunProceduralTextureDialog(*pattern)) return;
    // Values left as they were are not applied, so there is no re-render and no undo snapshot.
    if (inUse && pattern->FormatValues() == proceduralTexture->FormatValues()) return;
    ApplyProceduralTextureNamedByValues(std::move(pattern));
}

void CRidgeforgeDoc::OnProceduralSettings() {
    if (proceduralTexture == nullptr || Host() == nullptr) return;
    // A fresh pattern seeded from the held one, so cancelling the dialog leaves the held pattern
    // untouched.
    std::unique_ptr<mesh::procedural::ProceduralTexture> pattern =
        mesh::procedural::CreateTexture(proceduralTexture->Name());
    if (pattern == nullptr) return;
    pattern->ParseValues(proceduralTexture->FormatValues());
    if (!Host()->RunProceduralTextureDialog(*pattern)) return;
    if (pattern->FormatValues() == proceduralTexture->FormatValues()) return;
    ApplyProceduralTextureNamedByValues(std::move(pattern));
}

void CRidgeforgeDoc::OnUpdateProceduralSettings(CommandState& state) const {
    state.enabled = proceduralTexture != nullptr;
}

bool CRidgeforgeDoc::TextureOutOfReach() const {
    if (!HasPart() || !HasTexture()) return false;
    // Judged from the same pipeline settings that Process builds. It is false when there is no
    // part or no texture.
    const mesh::PipelineSettings settings = BuildPipelineSettings();
    return !mesh::TextureCanReachPart(workingPart, settings.projection, texture, settings.displacement,
                                      settings.tileFrame);
}

bool CRidgeforgeDoc::SayWhenTextureIsOutOfReach() {
    // Warns only when displacement is on with a non-zero strength. It returns true only when the
    // warning was logged.
    if (!displacementEnabled || displacementSettings.strengthMillimetres == 0.0f || !TextureOutOfReach()) {
        return false;
    }
    Log(L"The texture, as it is placed and sized, gives every point of the part the same height: Process would put "
        L"no texture on it. Fit the texture to the part, or check its offset, size and blur and the cage.",
        LogKind::Warning);
    return true;
}

}  // namespace ridgeforge
