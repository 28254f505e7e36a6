/*
 * Reads and writes the per-image seamless records kept as JSON under the "custom" category.
 * LoadSeamSettings finds the file through the library roots, reads at most kMostSeamSettingsBytes
 * and turns the "images" array into entries. GetSeamSettingsFor searches those entries for one
 * image. StoreSeamSettings reloads them, drops the image's old records, puts the new one first and
 * rewrites the whole list at the user's path. No state is kept between calls: every lookup and
 * store reads the file again.
 */
#include "textures/SeamSettings.h"

#include <cerrno>
#include <system_error>

#include "mesh/Json.h"
#include "platform/Files.h"
#include "text/PathText.h"
#include "textures/seamless/SeamlessMethod.h"
#include "text/TextCase.h"

namespace ridgeforge {
namespace {

// A missing key or a non-string value gives an empty string, which the callers treat as absent.
std::string StringMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// Why the file gave no records: what kept it from being read, or that what
// was read is no list of them.
std::string Unread(const std::filesystem::path& path, const std::string& readError) {
    const std::string file = "the file \"" + Utf8FromPath(path) + "\" ";
    // The size failure is recognised only by its text matching the system text for EFBIG; any
    // other non-empty read error is passed on as it is.
    if (readError == platform::SystemErrorText(EFBIG))
        return file + "is too large to be a list of seamless settings (more than 1 MiB)";
    if (!readError.empty()) return file + "could not be read: " + readError;
    // An empty read error means the file was read but held no "images" array.
    return file + "is not a list of seamless settings (it could not be read as one)";
}

}  // namespace

std::vector<SeamEntry> LoadSeamSettings(const std::vector<LibraryRoot>& roots, std::string* problem) {
    // Ties the "1 MiB" in Unread's message to the constant, so changing one without the other
    // fails to compile.
    static_assert(kMostSeamSettingsBytes == std::uint64_t{1} << 20, "Unread names the limit");
    if (problem) problem->clear();
    std::vector<SeamEntry> entries;
    const std::filesystem::path path = ResolveLibraryItem(roots, "custom", "seams.json");
    // No file in any root means no records, and `problem` stays cleared.
    if (path.empty()) return entries;
    std::string readError;
    const JsonReader root(ReadJsonFile(path, kMostSeamSettingsBytes, &readError));
    const nlohmann::json* list = root.IsEmpty() ? nullptr : root.Find("images");
    if (list == nullptr || !list->is_array()) {
        if (problem) *problem = Unread(path, readError);
        return entries;
    }
    for (const nlohmann::json& element : *list) {
        if (!element.is_object()) continue;  // all three fields empty: never taken
        SeamEntry entry;
        // The image text goes through the same wide round trip that StoreSeamSettings applies when
        // it writes, so read and written paths match.
        entry.image = Utf8FromWide(WideFromUtf8(StringMember(element, "image")));
        entry.method = mesh::seamless::CanonicalMethodName(StringMember(element, "method"));
        entry.parameters = StringMember(element, "parameters");
        // Records lacking an image or a method are dropped; an unknown method survives as
        // "Unchanged".
        if (!entry.image.empty() && !entry.method.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

SeamSettings GetSeamSettingsFor(const std::vector<LibraryRoot>& roots, std::string_view image, std::string* problem) {
    const std::string key = LowerCased(image);
    // The first match in file order wins, which is the latest store because stores insert at the
    // front.
    for (SeamEntry& entry : LoadSeamSettings(roots, problem)) {
        if (LowerCased(entry.image) == key) return SeamSettings{std::move(entry.method), std::move(entry.parameters)};
    }
    return SeamSettings{};
}

bool StoreSeamSettings(const std::vector<LibraryRoot>& roots, std::string_view image, const SeamSettings& settings,
                       std::string* reason) {
    // An empty image fails without setting `reason`.
    if (image.empty()) return false;
    // An unreadable file loads as no records, so a store replaces its contents with this one
    // record.
    std::vector<SeamEntry> entries = LoadSeamSettings(roots);
    const std::string key = LowerCased(image);
    // Removes every record for the image, duplicates included.
    std::erase_if(entries, [&](const SeamEntry& entry) { return LowerCased(entry.image) == key; });
    if (!settings.method.empty() && settings.method != "Unchanged") {
        entries.insert(entries.begin(), SeamEntry{std::string(image), settings.method, settings.parameters});
    }

    // Writes always go to the user's path, whichever root the records were read from.
    const std::filesystem::path target = UserItemPath(roots, "custom", "seams.json");
    if (target.empty()) {
        if (reason) *reason = kNowhereToSave;
        return false;
    }
    std::error_code ec;
    // The error code is not checked here; only the result of SaveJsonFile is reported.
    std::filesystem::create_directories(target.parent_path(), ec);
    const JsonWriter writer = JsonWriter::NewDocument();
    const JsonWriter list = writer.Array("images");
    for (const SeamEntry& entry : entries) {
        const JsonWriter record = list.AppendObject();
        record.SetString("image", Utf8FromWide(WideFromUtf8(entry.image)));
        record.SetString("method", entry.method);
        record.SetString("parameters", entry.parameters);
    }
    return SaveJsonFile(writer, target, reason);
}

}  // namespace ridgeforge
