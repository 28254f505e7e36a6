// Whether a texture, as placed and sized, can raise or sink any point of a
// part: a placement pushed out of reach (an offset or a cage far away, a
// tile too large or too small for the numbers to resolve, a blur that evens
// out the whole image) gives one height everywhere, and a run would leave
// the part as it was.
//
// The part is probed at points spread over its triangles (a few thousand at
// most, so that a texture's pattern shows between a part's corners), sampled
// as the relief samples them. Masks and sides switched off are not judged
// here: the coverage says what they keep off.
//
// Needs: the part, and the projection, map, settings and frame of a run.
// Gives: false when every probe gets the same offset (or none is a number).
#pragma once

#include "mesh/TileFrame.h"
#include "mesh/TriangleMesh.h"
#include "relief/displacement/DisplacementSettings.h"
#include "relief/mapping/Projection.h"
#include "textures/HeightMap.h"

namespace ridgeforge::mesh {

bool TextureCanReachPart(const TriangleMesh& part, const Projection& projection, const HeightMap& map,
                         const DisplacementSettings& settings, const TileFrame& frame);

}  // namespace ridgeforge::mesh
