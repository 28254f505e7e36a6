// The seamless method remembered for each image ("custom\seams.json"), so an
// image opens again the way the user last made it seamless. Records are
// keyed by the image's path compared ignoring case, most recent first; an
// image with nothing stored is "Unchanged".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textures/LibraryItems.h"

namespace ridgeforge {

struct SeamSettings {
    std::string method = "Unchanged";  // a seamless method name
    std::string parameters;            // that method's key=value text
};

struct SeamEntry {
    std::string image;  // the path as the document loaded it
    std::string method;
    std::string parameters;
};

// The file holds a short record per image the user made seamless: one past
// this size is no file of ours, and is read at every image that opens.
inline constexpr std::uint64_t kMostSeamSettingsBytes = std::uint64_t{1} << 20;

// The stored records in file order; unknown method names read as "Unchanged".
// A file that cannot be read (too large, not JSON, nested past any settings
// file, no list of records) gives none, and `problem`, when asked, says why
// ("the file X is ..."); it is left empty when the file reads or is missing.
std::vector<SeamEntry> LoadSeamSettings(const std::vector<LibraryRoot>& roots, std::string* problem = nullptr);

SeamSettings GetSeamSettingsFor(const std::vector<LibraryRoot>& roots, std::string_view image,
                                std::string* problem = nullptr);

// Records the choice first in the file, replacing any earlier one for the
// image; "Unchanged" (or no method) forgets the image instead. False, with
// the reason when asked, when the file could not be saved (it then stays as
// it was) or the path is empty.
bool StoreSeamSettings(const std::vector<LibraryRoot>& roots, std::string_view image, const SeamSettings& settings,
                       std::string* reason = nullptr);

}  // namespace ridgeforge
