// Project file reading and writing. Each settings record goes through its own
// JSON reader and writer; this file only lays out the keys, the stored path
// pairs and the mask list, and decides which files are refused.
#include "document/ProjectFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

constexpr std::string_view kApplication = "Ridgeforge project";
constexpr std::int32_t kVersion = 1;

// A writer on the object at the dotted key, made on the way.
JsonWriter ObjectAt(const JsonWriter& root, std::string_view key) {
    const JsonWriter holder = WriterForKeyPath(root, key);
    return holder.Object(key);
}

// A reader on the object at the dotted key; empty when it is missing or not an object.
JsonReader ObjectAt(const JsonReader& root, std::string_view key) {
    const JsonReader holder = ReaderForKeyPath(root, key);
    const nlohmann::json* member = holder.Find(key);
    if (!member || !member->is_object()) return {};
    return holder.At(member);
}

std::string Joined(std::string_view key, std::string_view suffix) {
    std::string joined(key);
    joined += suffix;
    return joined;
}

// A string member usable as a path: present, a string, and free of NULs
// (which no file name can hold).
bool GetPathText(const JsonReader& reader, const std::string& key, std::string& out) {
    std::string text;
    if (!JsonGetString(reader, key, text)) return false;
    if (text.find('\0') != std::string::npos) return false;
    out = std::move(text);
    return true;
}

// A note of a value its place could not take, named whole by the line that
// says what is used instead; `mistyped` when it is of another kind than the
// place takes, not only a value of the right kind that no file name can be.
void NoteWhole(std::vector<ReadNumber>& notes, const nlohmann::json& value, std::string name, std::string used,
               std::string allowed, bool mistyped = true) {
    ReadNumber note;
    note.mistyped = mistyped;
    note.written = WrittenJsonValue(value);
    note.kept = std::move(used);
    note.allowed = std::move(allowed);
    note.whole = std::move(name);
    notes.push_back(std::move(note));
}

// The member at the dotted key, when the file gave one.
const nlohmann::json* MemberAt(const JsonReader& root, std::string_view key) {
    const JsonReader holder = ReaderForKeyPath(root, key);
    return holder.Find(key);
}

// A path member the file gave that no file name can be: not text, or text
// with a NUL.
bool UnusablePath(const JsonReader& reader, const std::string& key, const nlohmann::json*& member) {
    member = MemberAt(reader, key);
    if (member == nullptr) return false;
    return !member->is_string() || member->get_ref<const std::string&>().find('\0') != std::string::npos;
}

void NoteUnusablePaths(const JsonReader& reader, std::string_view key, bool absoluteTaken, bool relativeTaken,
                       std::string_view name, std::vector<ReadNumber>& notes) {
    const std::string what(name);
    const nlohmann::json* member = nullptr;
    if (UnusablePath(reader, Joined(key, ".path"), member)) {
        NoteWhole(notes, *member, what + " (path)", relativeTaken ? "the relative path" : "no file",
                  "text naming a file", !member->is_string());
    }
    if (UnusablePath(reader, Joined(key, ".relative"), member)) {
        NoteWhole(notes, *member, what + " (relative path)", absoluteTaken ? "the absolute path" : "no file",
                  "text naming a file", !member->is_string());
    }
}

// The groups of settings, nested ones among them: one the file gave as a
// value of another kind keeps every default, and a line says so. A group
// inside one of another kind is not looked for, so it gets no line of its
// own. ("part" given otherwise names no part, which refuses the file.)
void NoteGroupsOfAnotherKind(const JsonReader& root, std::vector<ReadNumber>& notes) {
    static constexpr std::pair<std::string_view, std::string_view> kGroups[] = {
        {"part.orientation", "orientation"},
        {"texture", "texture"},
        {"texture.settings", "texture settings"},
        {"projection", "mapping"},
        {"projection.cage", "cage"},
        {"projection.box", "box settings"},
        {"projection.box.side", "box sides"},
        {"projection.box.side.px", "box side settings on the +X side"},
        {"projection.box.side.nx", "box side settings on the -X side"},
        {"projection.box.side.py", "box side settings on the +Y side"},
        {"projection.box.side.ny", "box side settings on the -Y side"},
        {"projection.box.side.pz", "box side settings on the +Z side"},
        {"projection.box.side.nz", "box side settings on the -Z side"},
        {"projection.plane", "plane settings"},
        {"projection.cylinder", "cylinder settings"},
        {"projection.sphere", "sphere settings"},
        {"projection.layer", "texture layers"},
        {"projection.layer.px", "texture layer on the +X side"},
        {"projection.layer.nx", "texture layer on the -X side"},
        {"projection.layer.py", "texture layer on the +Y side"},
        {"projection.layer.ny", "texture layer on the -Y side"},
        {"projection.layer.pz", "texture layer on the +Z side"},
        {"projection.layer.nz", "texture layer on the -Z side"},
        {"stages", "stage switches"},
        {"remesh", "remesh settings"},
        {"remesh.dualContouring", "contour settings"},
        {"displacement", "relief settings"},
        {"displacement.base", "base settings"},
        {"simplify", "simplify settings"},
        {"exportCleanup", "export clean-up"},
        {"exportFixes", "export fixes"},
    };
    for (const auto& [key, name] : kGroups) {
        const nlohmann::json* member = MemberAt(root, key);
        if (member != nullptr && !member->is_object()) {
            NoteWhole(notes, *member, std::string(name), "the default of each of its settings", "a group of settings");
        }
    }
    // The image's pair of paths: given otherwise, the project names no image.
    if (const nlohmann::json* image = MemberAt(root, "texture.image"); image != nullptr && !image->is_object())
        NoteWhole(notes, *image, "texture image", "no file", "a path and a relative path");
}

// Why a file that gave no JSON object is refused: what kept it from being
// read, or, when it was read, that it is no project.
static_assert(platform::kSmallFileBytes == std::uint64_t{64} << 20, "kProjectTooLarge names the limit");

std::string RefusalOfUnreadFile(const std::string& readError) {
    if (readError.empty()) return std::string(kProjectNotReadable);
    if (readError == platform::SystemErrorText(EFBIG)) return std::string(kProjectTooLarge);
    return platform::WithReason(std::string(kProjectNotRead), readError);
}

// A stored absolute path of Windows: a drive letter ("C:\\", "C:/") or a
// network path ("\\\\server").
bool WrittenOnWindows(std::string_view absolute) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (absolute.size() >= 3 && isLetter(absolute[0]) && absolute[1] == ':' &&
        (absolute[2] == '\\' || absolute[2] == '/'))
        return true;
    return absolute.starts_with("\\\\");
}

// The relative path to try, in order. First as stored. A pair written on
// Windows separates with backslashes, so its relative path is tried with them
// as slashes. Older files turned every backslash into a slash, also where it
// was a letter of a name: the stored absolute path still has the letters, so
// its tail that the conversion turns into the relative path is that path as
// it was meant.
std::vector<std::string> RelativeForms(const std::string& relative, const std::string& absolute) {
    std::vector<std::string> forms;
    if (relative.empty()) return forms;
    forms.push_back(relative);
    if (WrittenOnWindows(absolute) && relative.find('\\') != std::string::npos) {
        std::string turned = relative;
        std::replace(turned.begin(), turned.end(), '\\', '/');
        forms.push_back(std::move(turned));
    }
    if (absolute.size() > relative.size()) {
        const std::size_t start = absolute.size() - relative.size();
        std::string tail = absolute.substr(start);
        std::string turned = tail;
        std::replace(turned.begin(), turned.end(), '\\', '/');
        if (absolute[start - 1] == '/' && turned == relative && tail != relative) forms.push_back(std::move(tail));
    }
    return forms;
}

// A project reached through a link lies where its bytes are: its files are
// named from there, so the link's own folder, which may hold other files of
// the same names, is not where they are looked for.
std::filesystem::path ProjectFolderOf(const std::filesystem::path& filePath) {
    return platform::AbsolutePath(platform::FollowLinks(filePath)).lexically_normal().parent_path();
}

void WritePart(const JsonWriter& root, const ProjectFileData& data, const std::filesystem::path& folder) {
    WriteStoredPath(root, "part", data.partPath, folder);
    if (!data.testShape.empty()) JsonSetString(root, "part.testShape", data.testShape);
    data.orientation.ToJson(ObjectAt(root, "part.orientation"));
}

void WriteTexture(const JsonWriter& root, const ProjectFileData& data, const std::filesystem::path& folder) {
    JsonSetString(root, "texture.procedural", data.proceduralPattern);
    JsonSetString(root, "texture.proceduralParameters", data.proceduralParameters);
    JsonSetString(root, "texture.proceduralPreset", data.proceduralPreset);
    WriteStoredPath(root, "texture.image", data.textureImagePath, folder);
    JsonWriter settings = ObjectAt(root, "texture.settings");
    WriteTextureSettings(settings, data.textureSettings);
}

void WriteMasks(const JsonWriter& root, const std::vector<mesh::MaskVolume>& masks) {
    JsonSetUInt64(root, "maskCount", masks.size());
    for (std::size_t i = 0; i < masks.size(); ++i) {
        mesh::MaskVolume::ToJson(root.Object("mask" + std::to_string(i)), masks[i]);
    }
}

void WriteStages(const JsonWriter& root, const ProjectFileData& data) {
    JsonSetBool(root, "stages.remesh", data.remeshOn);
    JsonSetBool(root, "stages.displacement", data.displacementOn);
    JsonSetBool(root, "stages.simplify", data.simplifyOn);
    mesh::WriteRemeshSettings(root.Object("remesh"), data.remesh);
    mesh::WriteDisplacementSettings(root.Object("displacement"), data.displacement);
    mesh::WriteSimplifySettings(root.Object("simplify"), data.simplify);
}

void WriteLimitsAndExport(const JsonWriter& root, const ProjectFileData& data) {
    JsonSetInteger(root, "occupancyCells", data.occupancyCells);
    JsonSetUInt64(root, "maximumTriangles", data.maximumTriangles);
    JsonSetUInt64(root, "displayTriangles", data.displayTriangles);
    mesh::WriteExportCleanupOptions(root.Object("exportCleanup"), data.exportCleanup);
    mesh::WriteExportFixOptions(root.Object("exportFixes"), data.exportFixes);
}

// ReadStoredPath, noting the path members that no file name can be.
std::wstring ReadNotedPath(const JsonReader& reader, std::string_view key, const std::filesystem::path& folder,
                           std::string_view name, std::vector<ReadNumber>& notes) {
    std::string text;
    const bool absoluteTaken = GetPathText(reader, Joined(key, ".path"), text);
    const bool relativeTaken = GetPathText(reader, Joined(key, ".relative"), text);
    NoteUnusablePaths(reader, key, absoluteTaken, relativeTaken, name, notes);
    return ReadStoredPath(reader, key, folder);
}

void ReadPart(const JsonReader& root, ProjectFileData& data, const std::filesystem::path& folder) {
    data.partPath = ReadNotedPath(root, "part", folder, "part's file", data.readNumbers.numbers);
    JsonGetString(root, "part.testShape", data.testShape);
    const JsonReader orientation = ObjectAt(root, "part.orientation");
    if (!orientation.IsEmpty()) data.orientation.FromJson(orientation);
}

void ReadTexture(const JsonReader& root, ProjectFileData& data, const std::filesystem::path& folder) {
    JsonGetString(root, "texture.procedural", data.proceduralPattern);
    JsonGetString(root, "texture.proceduralParameters", data.proceduralParameters);
    JsonGetString(root, "texture.proceduralPreset", data.proceduralPreset);
    data.textureImagePath = ReadNotedPath(root, "texture.image", folder, "texture image", data.readNumbers.numbers);
    JsonReader settings = ObjectAt(root, "texture.settings");
    if (!settings.IsEmpty()) ReadTextureSettings(settings, data.textureSettings);
}

// The "mask" + index objects, the index written as the writer writes it,
// past the most the reader takes.
std::uint64_t MasksPastTheMost(const JsonReader& root) {
    std::uint64_t past = 0;
    for (const auto& [key, value] : root.node->items()) {
        if (!value.is_object() || key.size() <= 4 || key.compare(0, 4, "mask") != 0) continue;
        const std::string_view digits = std::string_view(key).substr(4);
        if (digits.size() > 1 && digits[0] == '0') continue;
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // Longer than the most's own digits, or as long and not below it.
        const std::string most = std::to_string(kMaximumProjectMasks);
        if (digits.size() > most.size() || (digits.size() == most.size() && digits >= most)) ++past;
    }
    return past;
}

// The masks are the "mask" + index objects the file holds, no more than the
// maximum: a file cannot make the reader build millions of volumes, nor a
// count make up masks the file does not hold. A count, however written,
// that is not the number of masks read is kept, with a note, for the open to
// name; a count that is missing while masks are held is marked so, as a
// count lost by an edit must not lose the masks with it.
void ReadMasks(const JsonReader& root, ProjectFileData& data) {
    std::uint64_t& count = data.maskCountOverLimit;
    const nlohmann::json* written = root.Find("maskCount");
    JsonGetUInt64(root, "maskCount", count);
    const bool noted = root.notes && std::any_of(root.notes->begin(), root.notes->end(),
                                                 [&](const JsonNumberNote& note) { return note.field == &count; });
    std::vector<const nlohmann::json*> members;
    bool otherKind = false;  // a member in a mask's place that is no mask
    for (std::int64_t i = 0; i < kMaximumProjectMasks; ++i) {
        const nlohmann::json* member = root.Find("mask" + std::to_string(i));
        if (member != nullptr && member->is_object()) members.push_back(member);
        otherKind = otherKind || (member != nullptr && !member->is_object());
    }
    // Sized first: the notes of the masks' numbers point into the list.
    data.masks.assign(members.size(), mesh::MaskVolume{});
    for (std::size_t i = 0; i < members.size(); ++i) mesh::MaskVolume::FromJson(root.At(members[i]), data.masks[i]);
    data.masksLeftOut = MasksPastTheMost(root);
    if (written == nullptr) {
        data.maskCountMissing = !data.masks.empty() || data.masksLeftOut != 0 || otherKind;
    } else if (count == data.masks.size() && !noted && data.masksLeftOut == 0) {
        count = 0;
    } else if (!noted && root.notes) {
        root.notes->push_back({&count, static_cast<double>(count), true, false, root.Literal(*written), {}, {}});
    }
}

// Where the note's field lies in the record, or nothing for a field elsewhere.
bool Within(const void* field, const void* object, std::size_t size, std::size_t& offset) {
    const auto at = reinterpret_cast<std::uintptr_t>(field);
    const auto start = reinterpret_cast<std::uintptr_t>(object);
    if (at < start || at >= start + size) return false;
    offset = at - start;
    return true;
}

std::vector<ReadNumber> LocatedNotes(const JsonNumberNotes& notes, const ProjectFileData& record) {
    std::vector<ReadNumber> located;
    for (const JsonNumberNote& note : notes) {
        ReadNumber number{-1, 0, note.read, note.outside, note.mistyped, note.written, note.kept, note.allowed, {}};
        bool found = Within(note.field, &record, sizeof record, number.offset);
        for (std::size_t i = 0; !found && i < record.masks.size(); ++i) {
            found = Within(note.field, &record.masks[i], sizeof record.masks[i], number.offset);
            number.mask = static_cast<std::int64_t>(i);
        }
        if (found) located.push_back(number);
    }
    return located;
}

void ReadStages(const JsonReader& root, ProjectFileData& data) {
    JsonGetBool(root, "stages.remesh", data.remeshOn);
    JsonGetBool(root, "stages.subdivide", data.subdivideOn);
    JsonGetBool(root, "stages.displacement", data.displacementOn);
    JsonGetBool(root, "stages.simplify", data.simplifyOn);
    if (const JsonReader remesh = ObjectAt(root, "remesh"); !remesh.IsEmpty())
        mesh::ReadRemeshSettings(remesh, data.remesh);
    if (const JsonReader displacement = ObjectAt(root, "displacement"); !displacement.IsEmpty())
        mesh::ReadDisplacementSettings(displacement, data.displacement);
    if (const JsonReader simplify = ObjectAt(root, "simplify"); !simplify.IsEmpty())
        mesh::ReadSimplifySettings(simplify, data.simplify);
}

void ReadLimitsAndExport(const JsonReader& root, ProjectFileData& data) {
    JsonGetInt32(root, "occupancyCells", data.occupancyCells);
    JsonGetUInt64(root, "maximumTriangles", data.maximumTriangles);
    JsonGetUInt64(root, "displayTriangles", data.displayTriangles);
    if (const JsonReader cleanup = ObjectAt(root, "exportCleanup"); !cleanup.IsEmpty())
        mesh::ReadExportCleanupOptions(cleanup, data.exportCleanup);
    if (const JsonReader fixes = ObjectAt(root, "exportFixes"); !fixes.IsEmpty())
        mesh::ReadExportFixOptions(fixes, data.exportFixes);
}

// Empty when the file's version is one this program reads: the version it
// writes, or none at all. Any other value, however written, is refused:
// taking a later format's numbers by this format's meaning loses the work
// silently.
std::string_view VersionProblem(const JsonReader& root) {
    const nlohmann::json* version = root.Find("version");
    if (version == nullptr) return {};
    if (version->is_number() && version->get<double>() == kVersion) return {};
    if (version->is_number() && version->get<double>() > kVersion) return kProjectFromNewerProgram;
    return kProjectOfUnknownVersion;
}

}  // namespace

bool IsProjectFileName(const std::filesystem::path& fileName) {
    const std::string name = fileName.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == ".rgproj";
}

void WriteStoredPath(const JsonWriter& writer, std::string_view key, const std::wstring& path,
                     const std::filesystem::path& projectFolder) {
    if (path.empty()) return;
    const std::filesystem::path absolute = platform::AbsolutePath(PathFromWide(path)).lexically_normal();
    JsonSetString(writer, Joined(key, ".path"), Utf8FromPath(absolute));
    const std::filesystem::path folder = platform::AbsolutePath(projectFolder).lexically_normal();
    // A backslash is a letter of a name here, so the relative path is kept as it is.
    const std::string relative = Utf8FromPath(absolute.lexically_relative(folder));
    if (relative.empty()) return;
    JsonSetString(writer, Joined(key, ".relative"), relative);
}

std::wstring ReadStoredPath(const JsonReader& reader, std::string_view key,
                            const std::filesystem::path& projectFolder) {
    std::string absolute;
    std::string relative;
    GetPathText(reader, Joined(key, ".path"), absolute);
    GetPathText(reader, Joined(key, ".relative"), relative);
    for (const std::string& form : RelativeForms(relative, absolute)) {
        const std::filesystem::path stored = PathFromUtf8(form);
        // An absolute "relative" path would ignore the folder it is joined to.
        if (stored.has_root_path()) continue;
        const std::filesystem::path candidate = (projectFolder / stored).lexically_normal();
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) return WideFromPath(candidate);
    }
    return WideFromUtf8(absolute);
}

const ReadNumber* FindReadNumber(const ProjectFileData& record, const void* field) {
    for (const ReadNumber& number : record.readNumbers.numbers) {
        if (!number.whole.empty()) continue;
        const bool inRecord = number.mask < 0;
        if (!inRecord && static_cast<std::uint64_t>(number.mask) >= record.masks.size()) continue;
        const void* object = inRecord ? static_cast<const void*>(&record)
                                      : static_cast<const void*>(&record.masks[static_cast<std::size_t>(number.mask)]);
        std::size_t offset = 0;
        if (Within(field, object, inRecord ? sizeof record : sizeof(mesh::MaskVolume), offset) &&
            offset == number.offset)
            return &number;
    }
    return nullptr;
}

bool WriteProjectJson(const std::filesystem::path& filePath, const ProjectFileData& data, std::string& error) {
    const std::filesystem::path folder = ProjectFolderOf(filePath);
    const JsonWriter root = JsonWriter::NewDocument();
    JsonSetString(root, "application", kApplication);
    JsonSetInteger(root, "version", kVersion);
    WritePart(root, data, folder);
    WriteTexture(root, data, folder);
    mesh::WriteProjection(root.Object("projection"), data.projection);
    WriteMasks(root, data.masks);
    WriteStages(root, data);
    WriteLimitsAndExport(root, data);
    std::string reason;
    if (!SaveJsonFile(root, filePath, &reason)) {
        error = platform::WithReason(std::string(kProjectNotWritten), reason);
        return false;
    }
    return true;
}

bool ReadProjectJson(const std::filesystem::path& filePath, ProjectFileData& data, std::string& error) {
    std::string readError;
    JsonReader root = JsonReader::Open(filePath, &readError);
    if (root.IsEmpty() || !root.node->is_object()) {
        error = RefusalOfUnreadFile(readError);
        return false;
    }
    std::string application;
    if (!JsonGetString(root, "application", application) || application != kApplication) {
        error = kProjectOfOtherProgram;
        return false;
    }
    if (const std::string_view problem = VersionProblem(root); !problem.empty()) {
        error = problem;
        return false;
    }
    const std::filesystem::path folder = ProjectFolderOf(filePath);
    root.notes = std::make_shared<JsonNumberNotes>();
    ProjectFileData read;
    NoteGroupsOfAnotherKind(root, read.readNumbers.numbers);
    ReadPart(root, read, folder);
    ReadTexture(root, read, folder);
    if (const JsonReader projection = ObjectAt(root, "projection"); !projection.IsEmpty())
        mesh::ReadProjection(projection, read.projection);
    ReadMasks(root, read);
    ReadStages(root, read);
    ReadLimitsAndExport(root, read);
    if (read.partPath.empty() && read.testShape.empty()) {
        error = kProjectNamesNoPart;
        return false;
    }
    const std::vector<ReadNumber> located = LocatedNotes(*root.notes, read);
    read.readNumbers.numbers.insert(read.readNumbers.numbers.end(), located.begin(), located.end());
    if (root.repeated) {
        for (const JsonRepeatedKey& key : *root.repeated) {
            const std::string literal = root.Literal(*key.used);
            read.readNumbers.repeatedKeys.push_back(
                {key.path, key.times, literal.empty() ? WrittenJsonValue(*key.used) : literal});
        }
    }
    data = std::move(read);
    return true;
}

}  // namespace ridgeforge
