// Which way each connected sheet of a mesh faces: the one decision that both
// the validation's count of wrongly wound triangles and the repair's turning
// of them rest on, so that the two never disagree.
//
// Needs: a mesh that satisfies the validity rule (IsValidMesh).
// Returns: the sheets (pieces joined through edges used by exactly two
// triangles), whether each can be given one winding, and the triangles to
// turn over so that every sheet is wound one way and faces outwards, or, as
// a cavity's wall, inwards.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/CancellableLoop.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct SheetOrientation {
    // Edges used by exactly two triangles that both run them the same way.
    std::uint64_t windingConflictEdges = 0;
    std::uint64_t sheetCount = 0;
    // Sheet of each triangle, counted from 0 in the order of its first triangle.
    std::vector<std::uint32_t> sheetOfTriangle;
    // False when some triangle would need both windings at once.
    bool orientable = true;
    // Sheets whose corners all lie on one plane: they enclose nothing. A
    // flat sheet bordered only by edges other sheets use too is a wall
    // inside the part and is not counted.
    std::uint64_t sheetsWithoutVolume = 0;
    // Triangles that share no edge with any other: each a sheet of its own
    // whose three edges no other triangle uses.
    std::uint64_t loneTriangles = 0;
    // The volume the closed and nearly closed sheets enclose once turned as
    // below, each nearly closed one measured with its gaps capped, a cavity's
    // taken away (cubic mm).
    double enclosedVolume = 0.0;
    // Per sheet, 1 when it is closed or nearly closed and not flat: one of
    // the sheets enclosedVolume measures.
    std::vector<std::uint8_t> enclosingSheets;
    // The triangles to turn over, ascending.
    std::vector<std::uint32_t> reversedTriangles;
    // Keys (EdgeKey) of the edges used by one triangle and by three or more,
    // ascending.
    std::vector<std::uint64_t> openEdges;
    std::vector<std::uint64_t> overSharedEdges;
};

// A sheet is first wound like its lowest-numbered triangle. A closed sheet
// then faces the side that gives it a positive volume; so does a nearly
// closed one (its gaps, capped, are under a tenth of its area), measured with
// each gap capped by a fan from its middle so that where the origin lies does
// not matter; and either is turned round again when it lies inside an odd
// number of such sheets, where it bounds a cavity and faces in. Any other open
// sheet, and a flat open one, keeps the winding most of its triangles have (on
// a tie, its first triangle's). With a cancellation context, the long passes
// poll it and a stop throws `Stopped`.
SheetOrientation OrientSheets(const TriangleMesh& mesh, CancelContext* cancel = nullptr);

}  // namespace ridgeforge::mesh
