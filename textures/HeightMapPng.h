// Saving the heights of an image texture as a grey PNG that loads back
// (LoadHeightMapImage) as the very same heights: 8 bits a sample when every
// height is an 8-bit level as the loader reads one, else 16 bits. The heights
// of any grey image are 16-bit levels and come back exactly; those of a
// colour image (its luminance) come back within half a 16-bit level.
// Heights outside 0..1 are clamped and one that is not a number is written
// as 0. The file is saved through platform/SafeWrite.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SafeWrite.h"

namespace ridgeforge::mesh {

// `heights` holds width x height values, row-major, top row first. False
// with the reason ("the image could not be encoded" or the system's text).
// `links` as for every safe write: a name the caller claimed itself refuses one.
bool SaveHeightsAsPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                      const std::vector<float>& heights, std::string& reason,
                      platform::LinkAtTarget links = platform::LinkAtTarget::Follow);

}  // namespace ridgeforge::mesh
