// Repair of a part as loaded, and the read-back of a mesh exactly as a slicer
// reads it from a binary STL file.
//
// RepairMesh tidies the part (double-skinned pairs, welding, degenerate and
// duplicate triangles, orientation, unused vertices), then runs up to three
// rounds of welding and small-hole filling, the export fixes and a read-back,
// stopping when a round changes nothing or the read-back finds nothing a
// slicer would refuse. A repair that changes nothing puts the part back
// exactly as it was. Far from the origin its welds join only copies of a
// corner that rounding wrote apart, judged per axis, and reach as far as
// their tolerance only where that alone leaves a closed part open and the
// whole reach closes it, keeping what it encloses. Needs: any mesh; an
// invalid index list gives the empty report and is left alone. Runs on the
// caller's thread and cannot be stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct RepairBasicsOptions {
    bool weld = true;
    // Above 0: merge within this distance; 0: identical positions only;
    // negative: identical positions, then the automatic tolerance where that
    // leaves edges open or over-shared.
    float weldTolerance = -1.0f;
    bool removeDegenerate = true;
    bool removeDuplicates = true;
    bool reorient = true;
    bool removeUnused = true;
    bool recomputeNormals = true;
    // Off: the automatic weld joins whatever lies within its tolerance. On:
    // beyond a micrometre (a part far from the origin) it joins only copies
    // of one corner that rounding wrote apart (WeldRoundedCopies).
    bool weldOnlyRoundedCopies = true;
};

struct RepairBasicsReport {
    std::uint64_t verticesMerged = 0;
    std::uint64_t degenerateRemoved = 0;
    std::uint64_t duplicatesRemoved = 0;
    std::uint64_t trianglesReoriented = 0;
    std::uint64_t unusedVerticesRemoved = 0;
    float weldToleranceUsed = 0.0f;
    bool changed = false;
};

struct SlicerReadBackReport {
    std::uint64_t trianglesWritten = 0;
    std::uint64_t trianglesReadBack = 0;
    std::uint64_t overSharedEdges = 0;
    std::uint64_t openEdges = 0;
    std::uint64_t facetsWithNoArea = 0;
};

struct RepairReport {
    bool changed = false;
    std::uint32_t rounds = 0;  // welding-and-fixing rounds that changed something
    std::uint64_t trianglesBefore = 0;
    std::uint64_t trianglesAfter = 0;
    std::uint64_t nonManifoldBefore = 0;
    std::uint64_t nonManifoldAfter = 0;
    std::uint64_t openBefore = 0;
    std::uint64_t openAfter = 0;
    std::uint64_t bodiesBefore = 0;
    std::uint64_t bodiesAfter = 0;
    std::uint64_t doubleSkinnedPairsRemoved = 0;
    // Faces written in both windings kept once, in the winding that closes
    // them with their neighbours, and the other copies of such faces removed.
    std::uint64_t doubleSkinnedFacesKept = 0;
    std::uint64_t doubleSkinnedCopiesRemoved = 0;
    std::uint64_t verticesSplit = 0;
    std::uint64_t bodiesRemoved = 0;
    std::uint64_t holesFilled = 0;
    std::uint64_t holesLeftOpen = 0;
    float largestOpenHoleMillimetres = 0.0f;
    // The repair would have left no triangle; the part was given back as it was.
    bool refusedAsEmpty = false;
    // Faces written in both windings whose neighbours ask both for keeping
    // one and for dropping both: the part was given back as it was.
    std::uint64_t refusedDoubleSkinned = 0;
    // The repair's result would have enclosed less than half of what the
    // part encloses, been inside out where the part was not, or kept less
    // than nine tenths of its surface: a repair never leaves less than it
    // found, so the part was given back as it was.
    bool refusedLosingVolume = false;
    bool refusedInsideOut = false;
    bool refusedLosingArea = false;
    // What the part encloses, each sheet turned to face out and a cavity's
    // taken away (cubic mm), and what the result encloses.
    double volumeBefore = 0.0;
    double volumeAfter = 0.0;
    // The area of the part's surface, a face found twice counted once and
    // one lying on its own reverse not at all (square mm), and the result's.
    double areaBefore = 0.0;
    double areaAfter = 0.0;
    // Triangles of the part as the repair left it that share no edge with
    // any other: corners too far apart to weld, which no fill may close.
    std::uint64_t loneTriangles = 0;
    std::string detail;
};

// The automatic weld tolerance (AutomaticWeldTolerance), but no more than a
// tenth of the thinnest side of the box round the vertices: far from the
// origin the automatic tolerance grows with the float spacing there, and would
// join the two faces of a part thinner than it (a box 0.5 mm thick at 5 km);
// and no more than NormalGapWeldLimit allows, for walls thin along no axis.
float RepairWeldTolerance(const TriangleMesh& mesh);

RepairBasicsReport RepairBasics(TriangleMesh& mesh, const RepairBasicsOptions& options);
// "Repair:\n" and a line per count, or "Repair: nothing needed changing.\n".
std::string FormatBasicRepairReport(const RepairBasicsReport& report);

// Encodes the mesh as binary STL in memory and reads it back with the
// program's own import (automatic weld, degenerate facets dropped); when that
// succeeds the mesh becomes what was read back.
SlicerReadBackReport CheckSlicerReadBack(TriangleMesh& mesh);

// The callback hears each stage text and cannot stop the repair. A repair
// that would leave no triangle, or leave less than it found (a result
// enclosing less than half the part's volume or keeping less than nine
// tenths of its surface, or a closed result inside out where the part was
// not), is refused: the mesh is given back as it was.
RepairReport RepairMesh(TriangleMesh& mesh, const std::function<void(const char*)>& stage);
// "Repair:\n", the detail and the before-and-after counts; for a part left as
// it was, "Repair: nothing needed changing.\n", or what is still open or
// over-shared when the part is not sound.
std::string FormatRepairSummary(const RepairReport& report);
// What a refused result would have lost: "enclosed only ... cubic mm where
// the part encloses ...", "been inside out, enclosing ...", "kept only ... of
// the part's ... square mm of surface", the last joined by " and "; empty for
// a result that was not refused for a loss.
std::string FormatRefusedLoss(const RepairReport& report);
// The sentence on the triangles that share no edge with any other, or an
// empty text when there are none.
std::string FormatLoneTriangles(const RepairReport& report);

}  // namespace ridgeforge::mesh
