/*
 * Writes the program's built-in library into a folder. First it makes each factory preset from its
 * pattern, resets it to defaults, applies the listed values and saves it with SavePreset. Then it
 * draws each factory image and stores it as a 16-bit grey PNG under textures/<category>. Every
 * path produced is appended to `written`, and the first failure stops the run with a message in
 * `error`. WriteFactoryThumbnails clears the program folder's thumbnails and asks for one per
 * library image, so it finds whatever images are already on disk.
 */
#include "tools/factory/FactoryLibrary.h"

#include <cmath>
#include <system_error>

#include "platform/PngEncode.h"
#include "platform/SafeWrite.h"
#include "textures/procedural/TextureRegistry.h"
#include "textures/Presets.h"
#include "textures/TextureLibrary.h"
#include "textures/ThumbnailCache.h"
#include "tools/factory/FactoryImages.h"
#include "tools/factory/FactoryPresets.h"

namespace ridgeforge::tools {
namespace {

bool WritePresets(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written,
                  std::string& error) {
    // SavePreset gets the target folder as its single root, so presets land under that folder.
    const std::vector<LibraryRoot> roots = {{folder, true}};
    for (const FactoryPreset& preset : FactoryPresets()) {
        auto texture = mesh::procedural::CreateTexture(preset.texture);
        if (texture == nullptr) {
            error = "no pattern called " + preset.texture;
            return false;
        }
        // Resetting first gives every entry the preset does not list its clamped default.
        texture->ResetToDefaults();
        for (const auto& [key, value] : preset.values) {
            // SetValue fails only for a key the pattern lacks; a value outside the range is
            // clamped without complaint.
            if (!texture->SetValue(key, value)) {
                error = preset.texture + " has no setting " + key;
                return false;
            }
        }
        std::filesystem::path saved;
        std::string problem;
        if (!SavePreset(roots, *texture, preset.name, &saved, &problem)) {
            error = preset.texture + " / " + preset.name + ": " + problem;
            return false;
        }
        written.push_back(saved);
        // The list also names the .bmp path beside each preset, which is the saved path with its
        // extension replaced.
        written.push_back(std::filesystem::path(saved).replace_extension(".bmp"));
    }
    return true;
}

bool WriteImages(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written,
                 std::string& error) {
    for (const FactoryImage& image : FactoryImages()) {
        const std::filesystem::path path = folder / "textures" / image.category / (image.name + ".png");
        std::error_code ec;
        // The error code is ignored here; a folder that cannot be made surfaces as a write failure
        // in WriteGreyPng16.
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!WriteGreyPng16(path, image.draw(kFactoryImageSize), kFactoryImageSize, error)) return false;
        written.push_back(path);
    }
    return true;
}

}  // namespace

bool WriteGreyPng16(const std::filesystem::path& path, const std::vector<float>& heights, int size,
                    std::string& error) {
    // The height count must be exactly size×size, computed in size_t; a size below 1 is refused.
    if (size < 1 || heights.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {
        error = path.string() + ": the image has the wrong number of heights";
        return false;
    }
    std::vector<std::uint16_t> samples(heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        // Heights are clamped to 0..1 and non-finite ones become 0. For example, 0.5 gives
        // lround(32767.5) = 32768.
        const float h = std::isfinite(heights[i]) ? std::fmin(std::fmax(heights[i], 0.0f), 1.0f) : 0.0f;
        samples[i] = static_cast<std::uint16_t>(std::lround(h * 65535.0f));
    }
    std::vector<std::uint8_t> file;
    if (!platform::EncodeGreyPng(size, size, 16, samples, file)) {
        error = path.string() + ": could not be encoded";
        return false;
    }
    const platform::SafeWriteResult saved = platform::WriteFileSafely(path, file.data(), file.size());
    if (!saved.ok) error = path.string() + ": could not be written: " + saved.reason;
    return saved.ok;
}

bool WriteFactoryLibrary(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written,
                         std::string& error) {
    // The && stops before the images when a preset fails, and `written` keeps the paths recorded
    // so far.
    return WritePresets(folder, written, error) && WriteImages(folder, written, error);
}

int WriteFactoryThumbnails(const std::filesystem::path& programFolder, std::string& error) {
    std::error_code ec;
    // Old thumbnails are removed so that each one is made afresh; a failed removal is ignored.
    std::filesystem::remove_all(programFolder / "thumbnails", ec);
    // The program's folder as the only root, and the one written to.
    const std::vector<LibraryRoot> roots = {{programFolder, true}};
    int count = 0;
    for (const std::string& category : ListTextureFolders(roots, "textures")) {
        for (const TextureLibraryImage& image : ListLibraryImages(roots, category)) {
            std::vector<std::uint8_t> pixels;
            std::int32_t size = 0;
            // The first image without a thumbnail ends the run with -1; otherwise the count of
            // images handled is returned.
            if (!GetThumbnail(roots, image.path, pixels, size)) {
                error = image.path.string() + ": no thumbnail could be made";
                return -1;
            }
            ++count;
        }
    }
    return count;
}

}  // namespace ridgeforge::tools
