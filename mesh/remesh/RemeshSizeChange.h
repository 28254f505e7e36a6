// How much a remesh changed the part's size: the area and the enclosed volume
// of the part and of the result, and whether the change is small, large
// enough to say in a warning, or so large that the result is not the part.
//
// Needs: any mesh; one that breaks the validity rule measures as empty.
// Returns: the figures, the verdict and its line of text.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/TriangleMesh.h"
#include "mesh/remesh/OuterSurface.h"
#include "mesh/remesh/KnownCounts.h"

namespace ridgeforge::mesh {

struct SurfaceFigures {
    double areaSquareMillimetres = 0.0;
    // The enclosed volume in cubic mm, measured when the surface is closed
    // (no edge used by one triangle alone); 0 otherwise.
    double volumeCubicMillimetres = 0.0;
    bool closed = false;
    // Where pieces were joined, the area left on the outside of the bodies
    // joined, which a remesh keeps (OuterSurface.h); 0 when not measured.
    double outsideAreaSquareMillimetres = 0.0;
};

// Measured in double about the centre of the mesh's box, so that the same
// part anywhere gives the same figures. With `known` edges the part is
// closed when none of them is open, and its edges are not counted again.
SurfaceFigures MeasureSurfaceFigures(const TriangleMesh& mesh, const KnownCounts* known = nullptr);

// The figures of a part whose pieces a remesh joined: the area on the outside
// of the joined bodies, and the volume they hold together where it was
// measured, stand for the part's (OuterSurface.h).
void JoinFigures(SurfaceFigures& part, const JoinedFigures& joined);

enum class RemeshSizeVerdict {
    kKept,     // area (on the outside, where measured) and volume within a tenth of the part's
    kChanged,  // more than a tenth off, or an open part closed with an area change of 1 % or more
    kRefused,  // under half or over twice the part's area or volume
};

struct RemeshSizeChange {
    SurfaceFigures part;
    SurfaceFigures result;
    RemeshSizeVerdict verdict = RemeshSizeVerdict::kKept;
};

RemeshSizeChange JudgeRemeshSize(const SurfaceFigures& part, const SurfaceFigures& result);

// The figures that moved, e.g. "volume 26,219 to 22,104 cubic mm (-16 %),
// area 5,019 to 4,436 square mm (-12 %)"; for an open part closed by the
// remesh, what the result now encloses. Empty for kKept.
std::string FormatRemeshSizeChange(const RemeshSizeChange& change);

}  // namespace ridgeforge::mesh
