/*
 * Stores a procedural texture's settings as named presets in a library category of their own,
 * "procedural\" plus the texture's safe name, each beside a grey .bmp thumbnail with the same base
 * name. Saving writes JSON holding a format string, version 2, the texture's name and its
 * parameters. Loading also reads a line-based text form: its first line is a fixed header and a
 * "texture=" line names the texture. Each load checks that the file belongs to the very texture
 * passed before resetting that texture to defaults and applying the stored values. PresetHeldBy
 * finds the preset that reproduces a texture's current values.
 */
#include "textures/Presets.h"

#include <cmath>
#include <system_error>

#include "mesh/Json.h"
#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "textures/GreyBmp.h"
#include "textures/LibraryCategory.h"
#include "textures/procedural/HeldParameters.h"
#include "textures/procedural/TextureRegistry.h"
#include "text/TextCase.h"

namespace ridgeforge {
namespace {

constexpr std::string_view kExtension = ".rgpreset";
constexpr std::string_view kFormat = "Ridgeforge preset";
constexpr std::string_view kTextHeader = "Ridgeforge preset 1";
// The saver writes version 2; a JSON preset stating version 3 or more is refused as too new.
constexpr std::int64_t kFirstUnreadableVersion = 3;

// The error out-parameter is optional throughout; with null the text is dropped and only the bool
// reports failure.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Uses "no texture" when the file names none.
std::string MismatchText(const std::string& fileTexture, const char* textureName) {
    return "a preset for " + (fileTexture.empty() ? std::string("no texture") : fileTexture) + ", not " + textureName;
}

// Strips every trailing CR and LF, so a header or texture line from a file with CRLF line ends
// still matches.
std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

// Replaces the held list rather than appending to it; does nothing when the caller asked for none.
void Describe(const std::vector<HeldValue>& values, std::vector<std::string>* held) {
    if (held == nullptr) return;
    held->clear();
    for (const HeldValue& value : values) held->push_back(DescribeHeldValue(value, "preset's"));
}

// The JSON form; the texture is changed only once every check has passed.
bool LoadJsonPreset(const JsonReader& root, mesh::procedural::ProceduralTexture& texture, std::string* error,
                    std::vector<std::string>* held) {
    // A missing format or texture key leaves the string empty, which then fails the comparison.
    std::string format;
    JsonGetString(root, "format", format);
    if (format != kFormat) {
        SetError(error, "not a Ruvolta preset");
        return false;
    }
    // Only a JSON integer is a version; anything else reads as 0 and is accepted.
    // An integer past 64 bits (99999999999999999999) is parsed as a float, and
    // one so large can only be a version from a later program, never 0.
    if (const nlohmann::json* version = root.Find("version"); version != nullptr) {
        // This is 2^64: a float this large came from an integer that fits no 64-bit type. Negative
        // integers and smaller floats such as 2.5 pass, as does version 2.
        constexpr double kPast64Bits = 18446744073709551616.0;
        const bool tooNew =
            version->is_number_unsigned()
                ? version->get<std::uint64_t>() >= static_cast<std::uint64_t>(kFirstUnreadableVersion)
                : (version->is_number_integer() && version->get<std::int64_t>() >= kFirstUnreadableVersion) ||
                      (version->is_number_float() && version->get<double>() >= kPast64Bits);
        if (tooNew) {
            SetError(error, "a preset from a newer Ruvolta");
            return false;
        }
    }
    std::string fileTexture;
    JsonGetString(root, "texture", fileTexture);
    if (fileTexture != texture.Name()) {
        SetError(error, MismatchText(fileTexture, texture.Name()));
        return false;
    }
    // The reset comes only after every check, so a refused file leaves the texture untouched. Held
    // values are gathered after the reset and before the parameters are applied. Without a
    // parameters object the texture stays at its defaults and the load still succeeds.
    texture.ResetToDefaults();
    const nlohmann::json* parameters = root.Find("parameters");
    if (parameters != nullptr && parameters->is_object()) {
        Describe(HeldParameterValues(texture, root.At(parameters)), held);
        texture.FromJson(root.At(parameters));
    }
    return true;
}

bool LoadTextPreset(const std::filesystem::path& path, mesh::procedural::ProceduralTexture& texture, std::string* error,
                    std::vector<std::string>* held) {
    std::vector<std::uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes, platform::kSmallFileBytes)) {
        SetError(error, "could not open the preset");
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // For a one-line file end is npos, so substr takes the whole text and the loop below is
    // skipped.
    std::size_t end = text.find('\n');
    if (TrimLineEnd(text.substr(0, end)) != kTextHeader) {
        SetError(error, "not a Ruvolta preset");
        return false;
    }
    std::string fileTexture;
    constexpr std::string_view textureKey = "texture=";
    // Only the first line starting with texture= counts; without one the name stays empty and the
    // error reads as a preset for no texture.
    while (end != std::string_view::npos) {
        const std::size_t start = end + 1;
        end = text.find('\n', start);
        // With no final newline the last line runs to the end of the text.
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (line.substr(0, textureKey.size()) == textureKey) {
            fileTexture = std::string(TrimLineEnd(line.substr(textureKey.size())));
            break;
        }
    }
    if (fileTexture != texture.Name()) {
        SetError(error, MismatchText(fileTexture, texture.Name()));
        return false;
    }
    texture.ResetToDefaults();
    // The whole text, header included, goes to HeldParameterValues and ParseValues.
    Describe(HeldParameterValues(texture, text), held);
    texture.ParseValues(text);
    return true;
}

}  // namespace

// A trailing extension in any letter case is removed and the rest made safe once more, so
// Rough.RGPRESET saves as Rough.rgpreset rather than Rough.RGPRESET.rgpreset; a name that is only
// the extension keeps it.
std::string PresetBaseName(std::string_view name) {
    std::string base = MakeSafeFileName(name);
    if (base.size() > kExtension.size() &&
        LowerCased(std::string_view(base).substr(base.size() - kExtension.size())) == kExtension) {
        base = MakeSafeFileName(std::string_view(base).substr(0, base.size() - kExtension.size()));
    }
    return base;
}

// A backslash separates the fixed procedural category from the texture's own.
std::string PresetCategory(std::string_view textureName) { return "procedural\\" + MakeSafeFileName(textureName); }

std::vector<PresetEntry> ListPresets(const std::vector<LibraryRoot>& roots, std::string_view textureName) {
    const std::string category = PresetCategory(textureName);
    const LibraryCategory lookup(roots, category);
    std::vector<PresetEntry> presets;
    // Items that resolve to no path are skipped. The thumbnail path is empty when no matching .bmp
    // resolves, and userCopy is set when the origin is User or Both.
    for (const std::string& item : ListLibraryItems(roots, category, kExtension)) {
        PresetEntry entry;
        entry.presetPath = lookup.Resolve(item);
        if (entry.presetPath.empty()) continue;
        entry.name = std::filesystem::path(item).stem().string();
        entry.origin = lookup.Origin(item);
        entry.thumbnailPath = lookup.Resolve(entry.name + ".bmp");
        entry.userCopy = entry.origin == ItemOrigin::User || entry.origin == ItemOrigin::Both;
        presets.push_back(std::move(entry));
    }
    return presets;
}

bool LoadPreset(const std::filesystem::path& path, mesh::procedural::ProceduralTexture& texture, std::string* error,
                std::vector<std::string>* held) {
    if (held != nullptr) held->clear();
    const JsonReader root = JsonReader::Open(path);
    // JSON is tried first; a file that is not a JSON object falls through to the text form. If the
    // file does not exist, or asking whether it exists fails, the error is "could not open".
    if (!root.IsEmpty() && root.node->is_object()) return LoadJsonPreset(root, texture, error, held);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        SetError(error, "could not open the preset");
        return false;
    }
    return LoadTextPreset(path, texture, error, held);
}

std::string PresetHeldBy(const std::vector<LibraryRoot>& roots, const mesh::procedural::ProceduralTexture& texture) {
    // Returns the first preset in listing order whose values format identically, or an empty
    // string; each call loads every listed preset.
    const std::string values = texture.FormatValues();
    for (const PresetEntry& preset : ListPresets(roots, texture.Name())) {
        // Loaded into a fresh texture, as a preset chosen anywhere starts.
        const auto loaded = mesh::procedural::CreateTexture(texture.Name());
        // A null texture, from a name that CreateTexture does not give, skips that preset.
        if (loaded != nullptr && LoadPreset(preset.presetPath, *loaded) && loaded->FormatValues() == values)
            return preset.name;
    }
    return {};
}

bool SavePreset(const std::vector<LibraryRoot>& roots, const mesh::procedural::ProceduralTexture& texture,
                std::string_view presetName, std::filesystem::path* savedPath, std::string* error) {
    const std::string base = PresetBaseName(presetName);
    const std::string category = PresetCategory(texture.Name());
    const std::filesystem::path path = UserItemPath(roots, category, base + std::string(kExtension));
    if (path.empty()) {
        SetError(error, "there is nowhere to save presets");
        return false;
    }
    const JsonWriter writer = JsonWriter::NewDocument();
    writer.SetString("format", kFormat);
    writer.SetInt("version", 2);
    writer.SetString("texture", texture.Name());
    texture.ToJson(writer.Object("parameters"));
    std::string reason;
    // The JSON is written before the thumbnail; if only the thumbnail fails, the preset file stays
    // written, the call returns false with a message saying so and savedPath is left unset.
    if (!SaveJsonFile(writer, path, &reason)) {
        SetError(error, platform::WithReason("could not write the preset", reason));
        return false;
    }
    const std::filesystem::path thumbnail = UserItemPath(roots, category, base + ".bmp");
    if (thumbnail.empty() || !WriteGreyBmp(thumbnail, RenderThumbnail(texture), kPresetThumbnailSize, &reason)) {
        SetError(error, platform::WithReason("saved, but the thumbnail could not be written", reason));
        return false;
    }
    if (savedPath) *savedPath = path;
    return true;
}

std::vector<std::uint8_t> RenderThumbnail(const mesh::procedural::ProceduralTexture& texture) {
    const std::vector<float> heights = texture.RenderHeightMap(kPresetThumbnailSize, kPresetThumbnailSize);
    std::vector<std::uint8_t> grey(heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        // Each height is clamped to 0..1 and rounded, so 0.5 becomes lround(127.5) = 128; one byte
        // per height, in the order RenderHeightMap gives them.
        const float h = heights[i] >= 0.0f ? (heights[i] <= 1.0f ? heights[i] : 1.0f) : 0.0f;  // NaN gives 0
        grey[i] = static_cast<std::uint8_t>(std::lround(h * 255.0f));
    }
    return grey;
}

}  // namespace ridgeforge
