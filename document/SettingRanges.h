// The ranges the program's controls allow for the settings they set: the
// relief and simplify settings, the mapping settings, the levels control,
// the texture drag's zoom and the mask panel. What a project brings is held
// to the same ranges.
#pragma once

namespace ridgeforge {

// Relief settings: triangle size and strength in millimetres, and the
// triangle and display limits (0.1 to 200 million; a display limit of 0
// shows the whole mesh).
inline constexpr float kSmallestTriangleSizeMillimetres = 0.01f;
inline constexpr float kLargestFieldMillimetres = 100000.0f;
inline constexpr float kSmallestTriangleLimit = 100'000.0f;
inline constexpr float kLargestTriangleLimit = 200'000'000.0f;
// Simplify settings.
inline constexpr float kSmallestPlanarTolerance = 1e-6f;
inline constexpr float kLargestPlanarTolerance = 1.0f;
inline constexpr float kSmallestDetailLevel = 1e-5f;
inline constexpr float kLargestDetailLevel = 10.0f;
// Mapping settings, and the zoom a texture drag stops at (a project's zoom
// may be any a one-tile fit makes, below).
inline constexpr float kSmallestBlendSharpness = 1.0f;
inline constexpr float kLargestBlendSharpness = 16.0f;
inline constexpr float kSmallestZoom = 0.05f;
inline constexpr float kLargestZoom = 20.0f;
// The levels control takes 0.1 to 9.99 as the reciprocal of gamma.
inline constexpr float kSmallestGamma = 0.1001001f;
inline constexpr float kLargestGamma = 10.0f;
// The mask panel's smallest size along each axis.
inline constexpr float kSmallestMaskMillimetres = 0.5f;

// Settings no control shows, held to what their meaning allows. A position
// (a cage or mask centre, a texture origin, the base plane) lies within
// 10 km of the origin, ten times as far as a part may be placed; a size is
// at least 0.001 mm and no larger than that reach.
inline constexpr float kFarthestMillimetres = 1.0e7f;
inline constexpr float kSmallestSizeMillimetres = 0.001f;
// A texture that does not repeat is laid as one tile over the part, at the
// zoom that takes: a side's span over the texture width, which any cage and
// width held here can make from 0.001 mm over 100 m up to four times the
// reach (a circumference round the cage) over 0.01 mm. The zoom stays when
// the texture repeats again, so a project's zooms are held to this range.
inline constexpr float kSmallestOneTileZoom = 1e-8f;
inline constexpr float kLargestOneTileZoom = 4e9f;
// A count of passes is held to ten times the count the program itself uses,
// so a file cannot make a tool run without end.
inline constexpr int kLargestRemeshRounds = 50;
inline constexpr int kLargestSimplifySweeps = 640;
inline constexpr int kLargestSimplifyValence = 240;
inline constexpr int kLargestExportFixRounds = 400;
// The thinnest wall a relief may leave, which is also how far the clearance
// search reaches.
inline constexpr float kLargestWallMillimetres = 100.0f;

}  // namespace ridgeforge
