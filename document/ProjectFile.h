// The project file: a UTF-8 JSON document (".rgproj") that names the part (a
// file or a built-in test shape) and its orientation, the texture (an image
// file or a procedural pattern with its parameters) and how it is toned, the
// mapping, the mask volumes, the stage switches with their settings, the
// limits and the export options.
//
// Paths are stored in pairs, the absolute path and the path relative to the
// project's folder, so that a project moved together with its part and
// texture finds them beside it while an unmoved one keeps its absolute paths.
// The reader starts from the defaults below and keeps a default wherever a key
// is missing or of the wrong type. A JSON number is never of the wrong type
// for a number: of any size or form it is taken into its field
// (JsonNumber.h). A number its field could not take as it stands, and a value
// of the wrong type where a number, a vector, true or false, a word or text
// goes (or a word the field does not know), is kept among the
// record's read numbers, as the file wrote it, for the ranges held on the
// open (ProjectRanges.h) to name; so is a whole group of settings, or a
// stored path, given as a value of another kind, the nested groups among
// them. The masks are those the file holds, whatever its count says or
// without one, and those past the most are counted. Only a file that cannot be read, is no project at all,
// names no part or a version other than the one it writes, is refused.
// Failures are a false result with one error text; nothing here throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/Json.h"
#include "mesh/Transform.h"
#include "relief/mapping/MaskVolume.h"
#include "relief/mapping/Projection.h"
#include "relief/displacement/DisplacementSettings.h"
#include "mesh/remesh/RemeshSettings.h"
#include "relief/repair/ExportCleanup.h"
#include "relief/repair/ExportFixes.h"
#include "mesh/simplify/SimplifySettings.h"
#include "textures/TextureSettings.h"
// PathFromWide and WideFromPath, which every path of the document goes through.
#include "text/PathText.h"

namespace ridgeforge {

// More mask volumes than this in a file are not read.
inline constexpr std::int64_t kMaximumProjectMasks = 256;

// A value of the file that its field could not take as it stands (a
// JsonNumberNote: a number stored otherwise, or a value of the wrong kind),
// with where the field lies: `mask` is -1 for a field of the record itself,
// else the index of the mask volume that holds it, and `offset` counts bytes
// from the start of that record or volume. So a copy or a move of the record
// still finds what its fields were read from.
struct ReadNumber {
    std::int64_t mask = -1;
    std::size_t offset = 0;
    double read = 0.0;
    bool outside = false;
    bool mistyped = false;
    std::string written;  // as the file wrote it, where `read` does not say it
    // For a true/false, word or text field: the value kept and what the
    // field takes (JsonNumberNote).
    std::string kept;
    std::string allowed;
    // For a whole group of settings, or a stored path text, that the file
    // gave as a value of another kind: the name a line gives it. Such a note
    // belongs to no field (FindReadNumber passes it over).
    std::string whole;

    friend bool operator==(const ReadNumber&, const ReadNumber&) = default;
};

// A record's read numbers. Where a value came from is no part of the project:
// two records of the same values are equal however their files wrote them.
// A key the file writes more than once, as its line names it: the dotted
// path, how often, and the value read (the last), as the file wrote it.
struct RepeatedKey {
    std::string path;
    std::size_t times = 0;
    std::string used;

    friend bool operator==(const RepeatedKey&, const RepeatedKey&) = default;
};

struct ReadNumbers {
    std::vector<ReadNumber> numbers;
    std::vector<RepeatedKey> repeatedKeys;

    friend bool operator==(const ReadNumbers&, const ReadNumbers&) { return true; }
};

// The project in memory. A default record holds what every key missing from a
// file keeps.
struct ProjectFileData {
    std::wstring partPath;
    std::string testShape;  // "cube", "cylinder", "sphere" or empty
    mesh::Transform orientation = mesh::Transform::Identity();
    mesh::Projection projection;
    std::vector<mesh::MaskVolume> masks;
    // The file's "maskCount" as stored when it is not the number of masks
    // read (the masks the file holds, at most kMaximumProjectMasks), with
    // what the file held among the read numbers; else 0. Set by the reader
    // only, so that the open can say what the count was held to.
    std::uint64_t maskCountOverLimit = 0;
    // How many "mask" + index objects past the most the reader takes the
    // file holds; set by the reader only, for the open to say they are left out.
    std::uint64_t masksLeftOut = 0;
    // The file holds masks (or values in their places) but no "maskCount";
    // set by the reader only, for the open to say that the masks held are
    // the count.
    bool maskCountMissing = false;
    mesh::RemeshSettings remesh;
    mesh::DisplacementSettings displacement;
    mesh::SimplifySettings simplify;
    bool remeshOn = true;
    bool subdivideOn = false;  // read only, from older files
    bool displacementOn = true;
    bool simplifyOn = true;
    std::int32_t occupancyCells = 256;
    std::uint64_t maximumTriangles = 18'000'000;
    std::uint64_t displayTriangles = 4'000'000;
    mesh::ExportCleanupOptions exportCleanup;
    mesh::ExportFixOptions exportFixes{true, true, true, true, 40, 1.0f};
    mesh::TextureSettings textureSettings;
    std::wstring textureImagePath;
    std::string proceduralPattern;
    std::string proceduralParameters;
    std::string proceduralPreset;
    // Set by the reader only, for the ranges held afterwards to name.
    ReadNumbers readNumbers;

    friend bool operator==(const ProjectFileData&, const ProjectFileData&) = default;
};

// The error texts of the reader and the writer.
inline constexpr std::string_view kProjectNotReadable = "the file is not a project (it could not be read as one)";
inline constexpr std::string_view kProjectOfOtherProgram = "the file is not a Ruvolta project";
inline constexpr std::string_view kProjectNamesNoPart = "the project names no part";
inline constexpr std::string_view kProjectFromNewerProgram = "the project was made by a newer Ruvolta";
inline constexpr std::string_view kProjectOfUnknownVersion = "the project's version is not one this program knows";
inline constexpr std::string_view kProjectNotWritten = "the file could not be written";
// A file that could not be read at all (missing, a folder, no permission) is
// this followed by ": " and the system's reason, and one over the size limit
// is said to be too large, never taken for a file of another kind.
inline constexpr std::string_view kProjectNotRead = "the file could not be read";
inline constexpr std::string_view kProjectTooLarge = "the file is too large to be a project (more than 64 MB)";

// The file name's extension, lower-cased, is exactly ".rgproj".
bool IsProjectFileName(const std::filesystem::path& fileName);

// What the file held for the record's field at `field` when the field could
// not take it as it stands; null when it took it (or `field` is not one of
// the record's).
const ReadNumber* FindReadNumber(const ProjectFileData& record, const void* field);

// Writes key + ".path" (the absolute path) and, when one can be formed, key +
// ".relative" (relative to `projectFolder`, forward slashes). Nothing for an
// empty path.
void WriteStoredPath(const JsonWriter& writer, std::string_view key, const std::wstring& path,
                     const std::filesystem::path& projectFolder);
// The relative path joined to `projectFolder` when something exists there,
// else the absolute path, else empty. Members that are not strings, hold a
// NUL, or a "relative" path that is absolute are ignored; the reader of a
// project notes each of the first two (ReadNumber::whole).
std::wstring ReadStoredPath(const JsonReader& reader, std::string_view key, const std::filesystem::path& projectFolder);

// Writes the whole project through a temporary sibling and a move, so a failed
// write leaves an existing file as it was. On failure `error` is
// kProjectNotWritten followed by ": " and the system's reason.
bool WriteProjectJson(const std::filesystem::path& filePath, const ProjectFileData& data, std::string& error);
// Fills `data` only on success; on failure `data` is untouched and `error`
// holds one of the texts above (kProjectNotRead with its reason).
bool ReadProjectJson(const std::filesystem::path& filePath, ProjectFileData& data, std::string& error);

}  // namespace ridgeforge
