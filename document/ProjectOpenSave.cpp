// Projects: saving the document (and, when the part was changed after it
// was opened, the part beside the project), opening one back, the project
// commands, and the question before a modified document is closed.
//
// A project names the part's file, so a save first checks that the file is
// still the part in memory: there, readable, the same file (device and
// inode) with the size, time and change time it had when it was read. A
// file that was deleted, moved away, locked, replaced or rewritten would
// reopen as nothing or as another part under this placement; the part in
// memory is then saved beside the project as a changed part is, and the
// project names that file. The image of the texture is checked the same
// way, and its heights in memory are saved beside as a grey PNG.
//
// A project is never written over the part's own file or the image's, nor
// through a link to one: the save is refused, since the file would be lost
// even with a copy beside. Any other link at the chosen name is followed,
// as every save of the program follows one: the project replaces the file
// it points at, and the files beside it are written, and named, beside that
// file, where an opening of it looks for them.
//
// A save never overwrites or deletes a file it did not write in the same
// save: the part goes to the first of " part.stl", " part 2.stl",
// " part 3.stl", ... beside the project where no file exists, and the part of
// an earlier save is kept. Another project may name it (a Save As without a
// change does), and so may the user's own files; a stale part costs disk
// space, a deleted one costs work. Leftovers of saves that were killed are
// passed over like any other file, so they never block a save. A claimed
// name is written only as the file the claim made there: a link someone puts
// in its place before the write is refused, not followed, and kept.
#include <cmath>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <system_error>

#include "document/DocumentText.h"
#include "document/ProjectFile.h"
#include "document/ProjectRanges.h"
#include "document/RidgeforgeDoc.h"
#include "document/internal/DocumentInternals.h"
#include "mesh/StlExport.h"
#include "platform/Files.h"
#include "textures/HeightMapPng.h"
#include "textures/procedural/ProceduralTexture.h"
#include "textures/procedural/TextureRegistry.h"

namespace ridgeforge {

namespace fs = std::filesystem;

namespace {

const wchar_t* const kProjectFilter = L"Ruvolta projects (*.rgproj)|*.rgproj|All files (*.*)|*.*||";
const wchar_t* const kStlFilter = L"STL files (*.stl)|*.stl|All files (*.*)|*.*||";

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Tried names beyond this many mean a folder no save should go on filling.
constexpr int kMostBesideNames = 9999;

// "P part.stl", "P part 2.stl", ... for the project "P.rgproj", the word
// " part" and the extension ".stl". A project's name may take every byte a
// file name may have, and its own extension is shorter than what follows
// here: the project's part of the name is cut (at a whole letter) to fit,
// and a name so taken is passed over for the next, as any taken name is.
fs::path BesideCandidate(const fs::path& project, const char* word, const char* extension, int number) {
    // Here and in ClaimBesideFile's message the text is built in a string of
    // its own by appending: GCC 12 at -O3 takes a literal written into a
    // string it cannot see whole for an overlapping copy (-Wrestrict).
    std::string tail = word;
    if (number != 1) tail.append(" ").append(std::to_string(number));
    tail.append(extension);
    const std::size_t longest = platform::LongestFileName(project.parent_path());
    std::string name = project.stem().string();
    if (name.size() + tail.size() > longest)
        name = platform::FirstWholeCharacters(name, longest > tail.size() ? longest - tail.size() : 0);
    name.append(tail);
    return project.parent_path() / name;
}

// The first of the candidates that no file (nor link) holds, claimed by
// creating it empty, so that a save of another instance running at the same
// time takes the next one. Empty, with the reason, when no name can be
// claimed.
fs::path ClaimBesideFile(const fs::path& project, const char* word, const char* extension, std::string& reason) {
    for (int number = 1; number <= kMostBesideNames; ++number) {
        const fs::path candidate = BesideCandidate(project, word, extension, number);
        if (Exists(candidate)) continue;
        std::string error;
        if (platform::OutputFile::CreateExclusive(candidate, &error).IsOpen()) return candidate;
        if (!Exists(candidate)) {
            reason = error;
            return {};
        }
    }
    std::string taken = "\"";
    taken.append(BesideCandidate(project, word, extension, 1).filename().string())
        .append("\" to \"")
        .append(BesideCandidate(project, word, extension, kMostBesideNames).filename().string())
        .append("\" are all taken by other files");
    reason = std::move(taken);
    return {};
}

// Writes a file beside the project under a claimed name; the path, or empty
// with the reason (the claim is then let go).
using BesideWriter = std::function<bool(const fs::path& file, std::string& reason)>;
fs::path WriteBeside(const fs::path& project, const char* word, const char* extension, const BesideWriter& write,
                     std::string& reason) {
    const fs::path chosen = ClaimBesideFile(project, word, extension, reason);
    if (chosen.empty()) return {};
    const std::optional<platform::FileStamp> claimed = platform::StampOfFile(chosen);
    if (write(chosen, reason)) return chosen;
    // The empty file that claimed the name goes; whatever took its place
    // (a link put in by someone else) is not this save's to delete.
    std::error_code error;
    const std::optional<platform::FileStamp> now = platform::StampOfFile(chosen);
    if (!fs::is_symlink(fs::symlink_status(chosen, error)) && claimed && now && now->device == claimed->device &&
        now->inode == claimed->inode) {
        platform::RemoveFile(chosen);
    }
    return {};
}

// How a file differs from what was read from it (`read`), as the end of a
// sentence about the file; empty while it still gives that back.
CString FileChange(const fs::path& file, const std::optional<platform::FileStamp>& read) {
    std::string error;
    const std::optional<platform::FileStamp> now = platform::StampOfFile(file, &error);
    if (!now) {
        std::error_code missing;
        if (!fs::exists(file, missing) && !missing) return L"is gone";
        return L"can no longer be examined (" + Utf8ToCString(error) + L")";
    }
    // Its permission taken away (which leaves the stamp of some file systems
    // as it was), or no longer a regular file.
    if (!platform::InputFile::Open(file, &error).IsOpen()) {
        return L"can no longer be read (" + Utf8ToCString(error) + L")";
    }
    if (!read) return L"could not be examined when it was read";
    if (now->device != read->device || now->inode != read->inode) return L"was replaced by another file";
    if (*now != *read) return L"was changed since it was read";
    return {};
}

bool SameFile(const platform::FileStamp& a, const std::optional<platform::FileStamp>& b) {
    return b && a.device == b->device && a.inode == b->inode;
}

// Why the project may not be written at `project`: the name is the part's
// own file or the image's (or a link to one), which the project would
// replace. Empty when it is neither.
CString OwnFileUnder(const fs::path& project, const CString& partFile, const std::wstring& imageFile) {
    const std::optional<platform::FileStamp> target = platform::StampOfFile(project);
    if (!target) return {};
    const auto said = [&](const CString& whose, const CString& file) {
        std::error_code error;
        const bool link = fs::is_symlink(fs::symlink_status(project, error));
        return L"the chosen file " + NameInText(WideFromPath(project)) +
               (link ? L" is a link to " + whose + L" own file " + NameInText(file) : L" is " + whose + L" own file") +
               L", which the project would replace";
    };
    if (!partFile.empty() && SameFile(*target, platform::StampOfFile(PathFromWide(partFile)))) {
        return said(L"the part's", partFile);
    }
    if (!imageFile.empty() && SameFile(*target, platform::StampOfFile(PathFromWide(imageFile)))) {
        return said(L"the texture image's", imageFile);
    }
    return {};
}

// What the program itself writes: a rotation (unit rows at right angles)
// that moves the part at most a kilometre. Anything else would scale or tear
// the part instead of turning it, or push it out of reach of float
// arithmetic. The move is that of the centre of `part`'s box, not the
// translation: a part a kilometre out, turned about its own centre (as Lay on
// Face turns it), has a translation of up to twice its distance from the
// origin while it stays where it was.
bool IsPlacement(const mesh::Transform& t, const mesh::TriangleMesh& part) {
    const mesh::Vec3f rows[3] = {t.rowX, t.rowY, t.rowZ};
    const auto dot = [](const mesh::Vec3f& a, const mesh::Vec3f& b) {
        return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const double expected = i == j ? 1.0 : 0.0;
            if (!(std::fabs(dot(rows[i], rows[j]) - expected) < 1e-3)) return false;
        }
    }
    double centre[3] = {0.0, 0.0, 0.0};
    if (part.boundsValid) {
        centre[0] = (static_cast<double>(part.boundsMin.x) + part.boundsMax.x) / 2.0;
        centre[1] = (static_cast<double>(part.boundsMin.y) + part.boundsMax.y) / 2.0;
        centre[2] = (static_cast<double>(part.boundsMin.z) + part.boundsMax.z) / 2.0;
    }
    const float moved[3] = {t.translation.x, t.translation.y, t.translation.z};
    constexpr double kFarthest = 1.0e6;
    for (int i = 0; i < 3; ++i) {
        const double turned = rows[i].x * centre[0] + rows[i].y * centre[1] + rows[i].z * centre[2];
        if (!(std::fabs(turned + moved[i] - centre[i]) <= kFarthest)) return false;
    }
    return true;
}

// The print-check resolutions the program offers.
bool IsOfferedOccupancy(std::int32_t cells) { return cells == 128 || cells == 256 || cells == 512; }

}  // namespace

bool CRidgeforgeDoc::SaveProject(const CString& path) {
    return GuardMemory(L"save the project", L"The project was not saved.", [&] { return SaveProjectFiles(path); });
}

bool CRidgeforgeDoc::SaveProjectFiles(const CString& path) {
    if (!HasPart()) return false;
    const fs::path projectFile = PathFromWide(path);
    ProjectFileData record;
    if (testShape.empty()) record.partPath = partName;
    record.testShape = testShape;
    FillProjectRecord(record);
    if (const CString refusal =
            OwnFileUnder(projectFile, testShape.empty() ? partName : CString(), record.textureImagePath);
        !refusal.empty()) {
        Log(L"Project not saved: " + refusal, LogKind::Error);
        ShowInformation(L"The project could not be saved.\n" + refusal, InfoKind::Problem);
        return false;
    }

    // What this save wrote beside the project, and why a file that was not
    // changed in memory was written all the same.
    fs::path partWritten;
    fs::path imageWritten;
    CString partChange;
    CString imageChange;
    // Through a link the project is written where the link points, so what
    // goes beside it goes there too, named after that file.
    const fs::path writtenProject = platform::FollowLinks(projectFile);
    if (!SavePartBeside(writtenProject, record, partWritten, partChange)) return false;
    if (!SaveTextureBeside(writtenProject, record, imageWritten, imageChange)) {
        if (!partWritten.empty()) platform::RemoveFile(partWritten);
        return false;
    }

    std::string error;
    if (!WriteProjectJson(projectFile, record, error)) {
        for (const fs::path& written : {partWritten, imageWritten}) {
            if (!written.empty()) platform::RemoveFile(written);
        }
        const CString why = Utf8ToCString(error);
        Log(L"Project not saved: " + NameInText(path) + L": " + why, LogKind::Error);
        ShowInformation(L"The project could not be saved.\n" + why, InfoKind::Problem);
        return false;
    }

    if (!partWritten.empty()) {
        const CString readFrom = partName;
        partName = WideFromPath(partWritten);
        // The file just written holds the part; a later save checks it.
        partFileStamp = platform::StampOfFile(partWritten);
        AdoptReportOfWrittenPart(partWritten);
        testShape.clear();
        partChanged = false;
        if (partChange.empty()) {
            Log(L"The part was changed after it was opened, so it is saved beside the project: " + NameInText(partName),
                LogKind::Plain);
        } else {
            Log(L"The part's file " + NameInText(readFrom) + L" " + partChange +
                    L", so the part that is open is saved beside the project: " + NameInText(partName),
                LogKind::Warning);
        }
    }
    if (!imageWritten.empty()) {
        Log(L"The texture image's file " + NameInText(textureImagePath) + L" " + imageChange +
                L", so the image in use is saved beside the project: " + NameInText(WideFromPath(imageWritten)),
            LogKind::Warning);
        AdoptSavedTextureImage(imageWritten);
    }
    if (NamesImageNotLoaded()) {
        Log(L"The project's texture " + NameInText(projectImageNotLoaded) +
                L" could not be loaded when the project was opened, so the project still names it, with its "
                L"settings, for when the image is there again.",
            LogKind::Warning);
    }
    projectPath = path;
    SetPathName(path, true);
    MarkSavedState();
    Log(L"Project saved: " + NameInText(path), LogKind::Good);
    return true;
}

void CRidgeforgeDoc::AdoptReportOfWrittenPart(const fs::path& written) {
    // The part is now the file written, and reads as an opening of this
    // project will read it. Short of memory for the reading, the saved
    // project stands and the old report stays.
    try {
        if (std::optional<mesh::StlImportReport> asSaved =
                document_internal::ReportAsSaved(partAsLoaded, written.filename().native())) {
            importReport = std::move(*asSaved);
        }
    } catch (const std::bad_alloc&) {}
}

bool CRidgeforgeDoc::SavePartBeside(const fs::path& project, ProjectFileData& record, fs::path& written,
                                    CString& fileChange) {
    if (!partChanged && testShape.empty()) fileChange = FileChange(PathFromWide(partName), partFileStamp);
    if (!partChanged && fileChange.empty()) return true;
    std::string reason;
    written = WriteBeside(
        project, " part", ".stl",
        [this](const fs::path& file, std::string& why) {
            mesh::StlExportOptions options;
            options.format = mesh::StlEncoding::Binary;
            options.header = document_internal::kBesideProjectHeader;
            options.linkAtTarget = platform::LinkAtTarget::Refuse;
            const mesh::StlExportResult result = mesh::ExportStl(file, partAsLoaded, options);
            if (!result.ok) why = result.error;
            return result.ok;
        },
        reason);
    if (written.empty()) {
        const CString why = Utf8ToCString(reason);
        if (fileChange.empty()) {
            Log(L"Project not saved: " + NameInText(WideFromPath(project)) +
                    L": the changed part could not be written beside it: " + why,
                LogKind::Error);
            ShowInformation(L"The project could not be saved: the changed part could not be written beside it.\n" + why,
                            InfoKind::Problem);
        } else {
            Log(L"Project not saved: " + NameInText(WideFromPath(project)) + L": the part's file " +
                    NameInText(partName) + L" " + fileChange +
                    L", and the part could not be written beside the project: " + why,
                LogKind::Error);
            ShowInformation(L"The project could not be saved: the part's file " + fileChange +
                                L", and the part could not be written beside the project.\n" + why,
                            InfoKind::Problem);
        }
        return false;
    }
    record.partPath = WideFromPath(written);
    record.testShape.clear();
    return true;
}

bool CRidgeforgeDoc::SaveTextureBeside(const fs::path& project, ProjectFileData& record, fs::path& written,
                                       CString& fileChange) {
    // Without heights in memory there is nothing to save in the file's place.
    if (record.textureImagePath.empty() || texture.sourcePixels.empty()) return true;
    fileChange = FileChange(PathFromWide(textureImagePath), textureImageStamp);
    if (fileChange.empty()) return true;
    std::string reason;
    written = WriteBeside(
        project, " texture", ".png",
        [this](const fs::path& file, std::string& why) {
            return mesh::SaveHeightsAsPng(file, texture.sourceWidth, texture.sourceHeight,
                                          texture.sourcePixels.Values(), why, platform::LinkAtTarget::Refuse);
        },
        reason);
    if (written.empty()) {
        const CString why = Utf8ToCString(reason);
        Log(L"Project not saved: " + NameInText(WideFromPath(project)) + L": the texture image's file " +
                NameInText(textureImagePath) + L" " + fileChange +
                L", and the image could not be written beside the project: " + why,
            LogKind::Error);
        ShowInformation(L"The project could not be saved: the texture image's file " + fileChange +
                            L", and the image could not be written beside the project.\n" + why,
                        InfoKind::Problem);
        return false;
    }
    record.textureImagePath = WideFromPath(written);
    return true;
}

void CRidgeforgeDoc::FillProjectRecord(ProjectFileData& record) const {
    PlacementSnapshot snapshot;
    CaptureSnapshot(snapshot);
    record.orientation = snapshot.orientation;
    record.projection = snapshot.projection;
    // The side chosen for editing is no placement to undo, but the project keeps it.
    record.projection.activeLayer = projection.activeLayer;
    record.masks = snapshot.maskVolumes;
    record.remesh = snapshot.remesh;
    record.displacement = snapshot.displacement;
    record.simplify = snapshot.simplify;
    record.remeshOn = snapshot.remeshEnabled;
    record.displacementOn = snapshot.displacementEnabled;
    record.simplifyOn = snapshot.simplifyEnabled;
    record.occupancyCells = occupancyCells;
    record.maximumTriangles = snapshot.maximumTriangles;
    record.displayTriangles = snapshot.displayTriangles;
    record.exportCleanup = exportCleanup;
    record.exportFixes = exportFixes;
    record.textureSettings = snapshot.textureSettings;
    if (NamesImageNotLoaded()) {
        record.textureImagePath = projectImageNotLoaded;
    } else if (snapshot.proceduralName.empty()) {
        record.textureImagePath = snapshot.textureImagePath;
    } else {
        record.proceduralPattern = snapshot.proceduralName;
        record.proceduralParameters = snapshot.proceduralParameters;
        record.proceduralPreset = CStringToUtf8(snapshot.proceduralPresetName);
    }
}

bool CRidgeforgeDoc::NamesImageNotLoaded() const {
    return !projectImageNotLoaded.empty() && proceduralTexture == nullptr && textureImagePath.empty() && !HasTexture();
}

void CRidgeforgeDoc::AdoptSavedTextureImage(const fs::path& written) {
    const std::wstring readFrom = textureImagePath;
    textureImagePath = WideFromPath(written);
    // The file just written holds the image; a later save checks it.
    textureImageStamp = platform::StampOfFile(written);
    // The texture is shown by its file's name: the one the project now names.
    texture.name = Utf8FromPath(written.filename());
    // Every step of the history that holds this image holds it from there
    // now, so an undo does not bring back the file it no longer matches nor
    // the name of that file. The steps share one renamed copy of the map.
    std::shared_ptr<const mesh::HeightMap> renamed;
    const auto moved = [&](PlacementSnapshot& snapshot) {
        if (snapshot.textureRevision != textureRevision || snapshot.textureImagePath != readFrom) return;
        snapshot.textureImagePath = textureImagePath;
        snapshot.textureImageStamp = textureImageStamp;
        if (snapshot.texture == nullptr) return;
        if (renamed == nullptr) {
            mesh::HeightMap copy = *snapshot.texture;
            copy.name = texture.name;
            renamed = std::make_shared<const mesh::HeightMap>(std::move(copy));
        }
        snapshot.texture = renamed;
    };
    moved(currentSnapshot);
    for (PlacementSnapshot& snapshot : undoStack) moved(snapshot);
    for (PlacementSnapshot& snapshot : redoStack) moved(snapshot);
}

bool CRidgeforgeDoc::OpenProject(const CString& path) {
    document_internal::WaitCursor wait(Host());
    ProjectFileData record;
    std::string error;
    if (!ReadProjectJson(PathFromWide(path), record, error)) {
        const CString why = Utf8ToCString(error);
        Log(L"Project not opened: " + why, LogKind::Error);
        ShowOpenFailure(L"This project could not be opened.\n" + why);
        return false;
    }
    Log(L"Opening project " + NameInText(path), LogKind::Auto);
    std::vector<HeldValue> held = HoldProjectToRanges(record);
    bool partFoundElsewhere = false;

    if (record.testShape == "cube") {
        OnTestCube();
    } else if (record.testShape == "cylinder") {
        OnTestCylinder();
    } else if (record.testShape == "sphere") {
        OnTestSphere();
    } else if (record.partPath.empty()) {
        const CString why =
            L"the project names a test shape this program does not have: \"" + Utf8ToCString(record.testShape) + L"\"";
        Log(L"Project not opened: " + why, LogKind::Error);
        ShowOpenFailure(L"This project could not be opened.\n" + why);
        return false;
    } else {
        CString partPath = record.partPath;
        if (!Exists(PathFromWide(partPath))) {
            Log(L"The project's part is not at " + NameInText(partPath), LogKind::Warning);
            const QuestionAnswer answer = Host() == nullptr
                                              ? QuestionAnswer::No
                                              : Host()->AskQuestion(L"The project's part was not found:\n" +
                                                                        NameInText(partPath) + L"\n\nFind it?",
                                                                    QuestionButtons::YesNo, QuestionIcon::Question);
            if (answer != QuestionAnswer::Yes) {
                ShowOpenFailure(L"The project's part was not found:\n" + NameInText(partPath));
                return false;
            }
            FileDialogRequest request;
            request.defaultExtension = L"stl";
            request.filter = kStlFilter;
            request.fileName = WideFromPath(PathFromWide(partPath).filename());
            request.fileMustExist = true;
            request.hideReadOnly = true;
            const std::optional<CString> chosen = Host()->ChooseFileToOpen(request);
            if (!chosen) return false;
            partPath = *chosen;
            partFoundElsewhere = true;
        }
        if (!ImportPart(partPath)) return false;
    }

    bool textureMissing = false;
    // Whatever the image of the project open before, this project does not name it.
    projectImageNotLoaded.clear();
    std::unique_ptr<mesh::procedural::ProceduralTexture> pattern;
    if (!record.proceduralPattern.empty()) pattern = mesh::procedural::CreateTexture(record.proceduralPattern);
    if (pattern != nullptr) {
        // Rendered and described with the project's values from the start.
        // A pattern is seamless as it is made: the texture's seamless method goes.
        const mesh::TextureSettings& seams = record.textureSettings;
        const std::string why = "is not used by a procedural texture, which is seamless as it is made";
        if (seams.seamlessMethod != "Unchanged") {
            held.push_back({"seamless method", "\"" + seams.seamlessMethod + "\"", "\"Unchanged\" is used", why,
                            HeldReason::NotUsed});
        }
        if (!seams.seamlessParameters.empty()) {
            held.push_back({"seamless parameter text", "\"" + ShortenedForLine(seams.seamlessParameters) + "\"",
                            "it is dropped", why, HeldReason::NotUsed});
        }
        const std::vector<HeldValue> unread = UnreadParameterLines(*pattern, record.proceduralParameters);
        held.insert(held.end(), unread.begin(), unread.end());
        const std::vector<HeldValue> parameters = HeldParameterValues(*pattern, record.proceduralParameters);
        held.insert(held.end(), parameters.begin(), parameters.end());
        pattern->ParseValues(record.proceduralParameters);
        ApplyProceduralTexture(std::move(pattern), Utf8ToCString(record.proceduralPreset));
    } else if (!record.proceduralPattern.empty()) {
        Log(L"The project's procedural texture \"" + Utf8ToCString(record.proceduralPattern) +
                L"\" is not one this program makes; the texture in use is kept.",
            LogKind::Warning);
    } else if (!record.textureImagePath.empty()) {
        textureMissing = !Exists(PathFromWide(record.textureImagePath));
        // The texture open before belongs to another document: kept under
        // this project's placement, a save would name it as the project's.
        if (textureMissing || !LoadHeightMap(record.textureImagePath)) {
            ClearTexture();
            SyncTextureToPipeline();
            projectImageNotLoaded = record.textureImagePath;
        }
    }

    PlacementSnapshot snapshot;
    CaptureSnapshot(snapshot);
    snapshot.orientation = record.orientation;
    if (!IsPlacement(record.orientation, partAsLoaded)) {
        snapshot.orientation = mesh::Transform::Identity();
        Log(L"The project's orientation is not a plain turn of the part, so the part is placed as it was loaded.",
            LogKind::Warning);
    }
    snapshot.projection = record.projection;
    snapshot.projection.activeLayer = -1;
    snapshot.maskVolumes = record.masks;
    snapshot.remesh = record.remesh;
    snapshot.displacement = record.displacement;
    snapshot.simplify = record.simplify;
    snapshot.maximumTriangles = record.maximumTriangles;
    snapshot.displayTriangles = record.displayTriangles;
    snapshot.textureSettings = record.textureSettings;
    // The relief is made at the remeshed triangle size.
    snapshot.remeshEnabled = record.remeshOn || record.displacementOn;
    snapshot.displacementEnabled = record.displacementOn;
    snapshot.simplifyEnabled = record.simplifyOn;
    if (!record.proceduralPattern.empty() && proceduralTexture != nullptr) {
        snapshot.proceduralParameters = record.proceduralParameters;
    }
    RestoreSnapshot(snapshot);
    // The snapshot holds no side chosen; the project's, read within -1 to 5, is kept.
    projection.activeLayer = record.projection.activeLayer;
    UpdateProceduralTexture(true);
    HoldTextureHeightToAspect(held, record.textureSettings.heightMillimetres, texture.settings.heightMillimetres);

    exportCleanup = record.exportCleanup;
    exportFixes = record.exportFixes;
    SetOccupancyCells(IsOfferedOccupancy(record.occupancyCells) ? record.occupancyCells
                                                                : ProjectFileData{}.occupancyCells);
    StartPlacementHistory();
    projectPath = path;
    MarkSavedState();
    if (partFoundElsewhere) {
        // The file still names the old place: unsaved, the place found is
        // lost on closing, and the next open asks for the part again.
        changedBeyondHistory = true;
        SetModifiedFlag(true);
    }
    UpdateAllViews(nullptr, ViewUpdateHint::FullRefresh);

    if (partFoundElsewhere) {
        Log(L"The project's part was found at " + NameInText(partName) +
                L"; save the project to keep that place, as its file still names " + NameInText(record.partPath) + L".",
            LogKind::Warning);
    }
    if (textureMissing) {
        Log(L"The project's texture is not at " + NameInText(record.textureImagePath) + L"; its settings are kept",
            LogKind::Warning);
        ShowInformation(L"The project's texture was not found:\n" + NameInText(record.textureImagePath) +
                            L"\nLoad it again; its size and placement are kept.",
                        InfoKind::Caution);
    }
    for (const HeldValue& value : held) Log(Utf8ToCString(DescribeHeldValue(value)), LogKind::Warning);
    if (record.subdivideOn) {
        Log(L"The project had Subdivide switched on. Subdivide is no longer a step: the relief is made at the "
            L"triangle size, so a smaller triangle size is what gives finer relief now.",
            LogKind::Warning);
    }
    SayWhenTextureIsOutOfReach();
    Log(L"Project opened: " + NameInText(path), LogKind::Good);
    return true;
}

void CRidgeforgeDoc::OnFileOpenProject() {
    if (Host() == nullptr) return;
    FileDialogRequest request;
    request.defaultExtension = L"rgproj";
    request.filter = kProjectFilter;
    request.fileMustExist = true;
    request.hideReadOnly = true;
    if (const std::optional<CString> path = Host()->ChooseFileToOpen(request)) Host()->OpenDocumentFile(*path);
}

void CRidgeforgeDoc::OnFileSaveProject() {
    if (!projectPath.empty()) {
        SaveProject(projectPath);
    } else {
        OnFileSaveProjectAs();
    }
}

void CRidgeforgeDoc::OnFileSaveProjectAs() {
    if (!HasPart() || Host() == nullptr) return;
    CString name = L"Project";
    CString folder;
    if (!projectPath.empty()) {
        const fs::path project = PathFromWide(projectPath);
        name = WideFromPath(project.stem());
        folder = WideFromPath(project.parent_path());
    } else if (testShape.empty() && !partName.empty()) {
        const fs::path part = PathFromWide(partName);
        name = WideFromPath(part.stem());
        folder = WideFromPath(part.parent_path());
    }
    FileDialogRequest request;
    request.defaultExtension = L"rgproj";
    request.fileName = name + L".rgproj";
    request.filter = kProjectFilter;
    request.overwritePrompt = true;
    request.pathMustExist = true;
    request.hideReadOnly = true;
    request.initialFolder = folder;
    if (const std::optional<CString> path = Host()->ChooseFileToSave(request)) SaveProject(*path);
}

bool CRidgeforgeDoc::SaveModified() {
    if (!IsModified() || !HasPart()) return true;
    if (Host() == nullptr) return false;
    const CString question =
        projectPath.empty()
            ? CString(
                  L"Save the project before going on?\n\nIt keeps the part, the texture, its placement, the masks "
                  L"and every setting.")
            : L"Save the changes to " + NameInText(WideFromPath(PathFromWide(projectPath).filename())) + L"?";
    switch (Host()->AskQuestion(question, QuestionButtons::YesNoCancel, QuestionIcon::Question)) {
        case QuestionAnswer::Yes:
            if (projectPath.empty()) {
                OnFileSaveProjectAs();
            } else {
                SaveProject(projectPath);
            }
            return !IsModified();
        case QuestionAnswer::No:
            return true;
        case QuestionAnswer::Cancel:
            return false;
    }
    return false;
}

}  // namespace ridgeforge
