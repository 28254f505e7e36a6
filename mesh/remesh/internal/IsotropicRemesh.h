// The passes of the isotropic remesher: split long edges, collapse short
// ones, flip towards valence 6 and relax tangentially, after Botsch and
// Kobbelt, "A Remeshing Approach to Multiresolution Modeling" (SGP 2004).
// Feature edges, open borders and non-manifold edges are classified after
// each round's splitting; their vertices are flagged and never move or go.
//
// Needs: an EditableMesh built from a mesh that satisfies the validity rule;
// the collapse, flip and relax passes need a fresh RebuildVertexFaces and the
// edge list and vertex flags of the current mesh.
// Returns: the number of changes (the relaxation returns nothing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/EditableMesh.h"
#include "mesh/Progress.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

enum : std::uint32_t { kEdgeFeature = 1, kEdgeBoundary = 2, kEdgeNonManifold = 4 };

// The limits one remesh run derives from the wanted edge length L.
struct IsotropicLimits {
    float split = 0.0f;                // 4L/3
    float collapse = 0.0f;             // 4L/5
    float smallestDoubledArea = 0.0f;  // L^2 / 10,000
};

IsotropicLimits MakeIsotropicLimits(float edgeLength);

// What the split passes would make of the part at the edge length: at least
// `pieces` triangles, against the `areaHolds` its surface holds at that edge
// (or the triangles it has, where those are more); and the about `kept`
// triangles along its creases (at the feature cosine), open borders and
// non-manifold edges, whose split corners stay to the end, each piece with a
// triangle on each side. Too far (pieces past 16 times the area and 100,000,
// or kept triangles past 4 times the area and 500,000), the remesh is
// refused before the work with the reason.
struct SplitGrowth {
    double pieces = 0.0;
    double areaHolds = 0.0;
    double kept = 0.0;
    float advisedEdge = 0.0f;  // a larger edge length that is not refused, or 0
    bool TooFar() const;
    std::string Refusal() const;
};

SplitGrowth MeasureSplitGrowth(const TriangleMesh& mesh, float edgeLength, float featureCosine = -2.0f);

// A larger edge length at which the part would not be refused, where one a
// little past what brings the kept triangles under the count is; else 0.
float LargerEdgeThatPasses(const TriangleMesh& mesh, float edgeLength, float featureCosine, double kept);

// The pieces the split passes cut a triangle into at least: as many as its
// longest edge ends in at this split limit (one for an edge that is not a number).
double SplitPieces(const Vec3f& a, const Vec3f& b, const Vec3f& c, double splitLimit);

// Collapses, before any split, the vertices that can go without moving the
// surface: those whose triangles lie in one plane, or on a straight crease
// or open border through them, each into a neighbour, so that every triangle
// left keeps its plane and facing and is cut no finer than those it replaces.
// Nothing moves; creases, open borders and their T-junctions stay where they
// are. A poll that says stop ends it after a whole collapse.
// Returns: the number of vertices removed.
std::uint64_t CoarsenExactly(EditableMesh& mesh, float splitLimit, ProgressPoll* poll = nullptr);

// The equal pieces a needle's long side of this length is cut into before
// the split passes: as few as keep each within the split limit.
double NeedleSidePieces(double length, double splitLimit);

// Cuts, before the split passes, every needle (one side within the split
// limit, two beyond it) whose long sides it shares with needles alone or
// with an open border into the strip between its long sides, each cut into
// NeedleSidePieces; the split passes would cut it into about n^1.58
// triangles for n pieces. Nothing moves; a cut that would take the counts
// past 32-bit indices is not made. A poll that says stop leaves the mesh as
// it was (the caller sees the stop in the poll).
// Returns: the number of new corners, each one split side.
std::uint64_t SplitNeedles(TriangleMesh& mesh, float splitLimit, ProgressPoll* poll = nullptr);

// Sum of kEdgeFeature, kEdgeBoundary and kEdgeNonManifold for the edge.
std::uint32_t ClassifyEdge(const EditableMesh& mesh, const EditableEdge& edge, float featureCosine);

// Flags both ends of every edge that ClassifyEdge marks; returns how many
// edges are features.
std::uint64_t FlagSpecialVertices(const EditableMesh& mesh, const std::vector<EditableEdge>& edges, float featureCosine,
                                  std::vector<std::uint8_t>& vertexFlags);

// Splits every manifold edge longer than the limit at its midpoint, judging
// all edges against the positions at the start of the pass.
std::uint64_t SplitLongEdges(EditableMesh& mesh, float splitLimit);

// With a poll, the collapse and flip walks look at it as they go and end
// early once it says stop: each change is whole, so the mesh stays valid (the
// caller sees the stop in the poll). A walk takes seconds on millions of
// triangles.
std::uint64_t CollapseShortEdges(EditableMesh& mesh, const std::vector<EditableEdge>& edges,
                                 const IsotropicLimits& limits, const std::vector<std::uint8_t>& vertexFlags,
                                 float featureCosine, ProgressPoll* poll = nullptr);

std::uint64_t FlipEdgesForShape(EditableMesh& mesh, const std::vector<EditableEdge>& edges,
                                const std::vector<std::uint8_t>& vertexFlags, float featureCosine, float splitLimit,
                                ProgressPoll* poll = nullptr);

// Moves every unflagged vertex towards the centre of its ring within its
// tangent plane, then, when projecting, back onto the original surface; the
// moves of the corners of any triangle that would turn by more than about 60
// degrees are taken back, so relaxing never folds the surface. With a poll,
// the projection looks at it between slices of vertices: a closest-point
// search over a fan of slivers reads most of the fan, and the projection
// then takes seconds even on small parts. A stop leaves every vertex where
// it was and returns false.
bool RelaxVertices(EditableMesh& mesh, const std::vector<std::uint8_t>& vertexFlags, float relaxation,
                   const TriangleMesh& original, const AabbTree& originalTree, bool projectToOriginal, float edgeLength,
                   ProgressPoll* poll = nullptr);

}  // namespace ridgeforge::mesh
