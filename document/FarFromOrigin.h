// Parts far from the origin. A file, like the mesh in memory, holds positions
// as floats, whose spacing grows with the distance from the origin: 0.06 mm
// at 1 km, 1 mm at 10 km. Where the spacing at the part is above a tenth of
// its triangles' size, the corners of a relief's triangles snap to a grid as
// coarse as the relief itself, and no cleanup can bring the detail back: the
// part has to be moved near the origin where it was made.
#pragma once

#include <optional>
#include <string>

#include "mesh/Vec3.h"

namespace ridgeforge {

// The warning for a part in this box made of triangles of this size, saying
// how far it lies, how finely positions are held there and what to do;
// nothing where the floats hold a tenth of the triangle size, and for a box
// or size that is not finite and above 0.
std::optional<std::wstring> FarFromOriginWarning(const mesh::Vec3f& low, const mesh::Vec3f& high,
                                                 float triangleMillimetres);

}  // namespace ridgeforge
