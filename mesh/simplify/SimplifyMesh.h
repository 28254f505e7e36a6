// Whole-mesh simplification by quadric edge collapse down to a detail level.
//
// Edges are collapsed cheapest first by the quadric error metric of Garland
// and Heckbert, "Surface Simplification Using Quadric Error Metrics"
// (SIGGRAPH 1997), until the cheapest remaining collapse would cost more than
// the detail level (a squared distance in mm^2) or a triangle target is met.
// Vertices on the print bed and the corners of held triangles stay where they
// are; collapses that would pinch the surface, tip or flatten a triangle, or
// lay a new triangle flat on the bed are refused and counted.
//
// Needs: a mesh that satisfies the validity rule; anything else, an empty mesh
// or a detail level of 0 or less leaves it untouched.
// Returns: the report; a stop through the callback restores the input exactly.
// The callback is asked every tenth of a second or so, also while setting up
// and while measuring how far the surface moved.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "mesh/AabbTree.h"
#include "mesh/CancellableLoop.h"
#include "mesh/Progress.h"
#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

struct MeshSimplifyOptions {
    float detailLevel = 0.01f;          // largest collapse cost, mm^2; 0 or less does nothing
    std::uint64_t targetTriangles = 0;  // stop at this live count; 0 = no target
    std::int32_t bedAxis = 2;           // 0 x, 1 y, 2 z; anything else = no bed
    float angleDegrees = 78.0f;         // largest normal turn a collapse may cause, 1..179
    bool measureMovement = true;
    const std::vector<std::uint8_t>* heldTriangles = nullptr;  // one byte per triangle, or null
    float maxEdgeLength = 0.0f;                                // > 0: longer edges are never offered
};

struct SimplifyReport {
    bool stopped = false;
    std::uint64_t trianglesBefore = 0;
    std::uint64_t trianglesAfter = 0;
    std::uint64_t verticesBefore = 0;
    std::uint64_t verticesAfter = 0;
    std::uint64_t collapses = 0;
    std::uint64_t refusedPinch = 0;
    std::uint64_t refusedTip = 0;
    std::uint64_t refusedOther = 0;
    std::uint64_t verticesHeldOnBed = 0;
    float largestCollapseCost = 0.0f;
    float detailLevel = 0.0f;
    bool measured = false;
    // The largest distance between the two surfaces, both ways (input to
    // result and back), over the triangles and not at their corners alone:
    // never below the farthest corner, and short of the true largest by at
    // most a hundredth of the root of the detail level (or a thousandth of
    // itself, when more) where the work allowed for it sufficed.
    float maxMovedMillimetres = 0.0f;
    // Of the input's corners to the result.
    float meanMovedMillimetres = 0.0f;
    double seconds = 0.0;
    // The work of the collapse loop: one for each trial, each triangle a
    // trial reads from the vertices' rows and each edge offered again. It
    // grows with the mesh, not with the triangles around one corner.
    std::uint64_t collapseWork = 0;
    // The work of measuring how far the surface moved: tree nodes visited
    // and triangles measured, over every query both ways, at the corners and
    // inside the triangles.
    std::uint64_t measureWork = 0;
    std::vector<std::uint32_t> sourceVertex;    // per result vertex: its input index
    std::vector<std::uint32_t> sourceTriangle;  // per result triangle: its input index
};

class MovementTreeAhead;

// The text the measure of how far the surface moved asks the callback under.
inline constexpr char kMeasuringMovementStage[] = "Measuring how far the surface moved";

// With `treeAhead`, its build is started once the set-up is done and the
// collapses begin (see MovementTreeAhead); with the measure asked for, a
// tree of its own is.
SimplifyReport SimplifyMesh(TriangleMesh& mesh, const MeshSimplifyOptions& options, const ProgressCallback& progress,
                            MovementTreeAhead* treeAhead = nullptr);

// The tree over an input that the measure of how far the surface moved
// reads, built on a thread of its own from Start: the collapses leave most
// processors idle meanwhile, and over millions of triangles the tree takes a
// second. Started beside the simplifier's set-up instead, its memory would
// add to the set-up's, the most the run holds at once. The build never asks
// a callback; let go, this stops it and waits. The input must stay as it is
// meanwhile.
class MovementTreeAhead {
public:
    explicit MovementTreeAhead(const TriangleMesh& input);
    ~MovementTreeAhead();
    MovementTreeAhead(const MovementTreeAhead&) = delete;
    MovementTreeAhead& operator=(const MovementTreeAhead&) = delete;
    // Starts the build; once only.
    void Start();
    // The tree, waited for; empty when `input` is not the mesh it was made
    // for, the build was never started or it failed.
    AabbTree Take(const TriangleMesh& input);

private:
    const TriangleMesh& input_;
    bool started_ = false;
    CancelContext cancel_;
    std::future<AabbTree> tree_;
};

// How far the surface moved from `input` to one run's `result`, measured on
// a thread of its own from the moment this is made, beside what the caller
// does meanwhile (the check of that result for damage, which may yet throw
// it away). The measure there never asks a callback; let go, this stops it
// and waits. The meshes, `ahead` and the report's maps must stay as they
// are meanwhile.
class MovementMeasureAhead {
public:
    MovementMeasureAhead(const TriangleMesh& input, const TriangleMesh& result, const SimplifyReport& report,
                         MovementTreeAhead* ahead);
    ~MovementMeasureAhead();
    MovementMeasureAhead(const MovementMeasureAhead&) = delete;
    MovementMeasureAhead& operator=(const MovementMeasureAhead&) = delete;
    // Waits for the measure, asking the callback meanwhile under the
    // measure's own text, and fills the report's measured figures and the
    // measure's work as MeasureSimplifyMovement does (measuring here when
    // the thread could not); false when the callback said stop.
    bool Finish(const ProgressCallback& progress, SimplifyReport& report);

private:
    const TriangleMesh& input_;
    const TriangleMesh& result_;
    MovementTreeAhead* ahead_;
    SimplifyReport measured_;
    std::atomic<bool> stop_{false};
    std::future<bool> done_;
};

// How far the surface moved from `input` to `result`, the result of a run
// without the measure whose maps `report` holds: fills the measured figures
// and the measure's work, as SimplifyMesh does when asked to measure; false
// when the callback said stop. The callback is asked under the measure's
// own text. With `ahead` made for `input`, its tree is used.
bool MeasureSimplifyMovement(const TriangleMesh& input, const TriangleMesh& result, SimplifyReport& report,
                             const ProgressCallback& progress, MovementTreeAhead* ahead = nullptr);

// "Extra high", "High", "Medium", "Low", "Extra low" for the preset levels, else "".
std::string DetailLevelName(float detailLevel);

// One line for the log, no line break.
std::string FormatSimplifyReport(const SimplifyReport& report);

}  // namespace ridgeforge::mesh
