// The export fixes, stage by stage. Relaxation (bounded Laplacian steps over
// rings of vertices that grow every 10 rounds) parts folds and crossings
// without moving any vertex more than the maximum from where it started; the
// fold stage undoes itself when it put more surface through itself, or folded
// more of it over without parting any crossing, and the resolving stage keeps
// the best state it saw, ending once a round leaves the relaxation settled.
// A crossing is what a slicer fails on; a fold harms only where it also
// crosses, so the fold stage's folds are taken for fewer crossings, never for
// nothing. What relaxing leaves is collapsed by the
// quadric simplifier restricted to the region around it, on a copy that is
// kept only when it helps and never with a crossing or fold the mesh did not
// have before; an attempt on the very input of one that did not help is
// answered by its outcome (FruitlessCollapses.h).
#include "relief/repair/ExportFixes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "mesh/Crumbs.h"
#include "mesh/ParallelChunks.h"
#include "mesh/simplify/SimplifyMesh.h"
#include "mesh/SortUnique.h"
#include "relief/repair/FixBuildingBlocks.h"
#include "relief/repair/FruitlessCollapses.h"
#include "relief/repair/NonManifoldEdges.h"
#include "relief/repair/SimplifyWithoutDamage.h"
#include "relief/validation/KnownCrossings.h"
#include "relief/validation/SelfIntersections.h"

namespace ridgeforge::mesh {

namespace {

using namespace fixes;

// 0.42 mm cubed: bodies smaller than this cannot be printed.
constexpr float kCrumbVolume = 0.07408799f;
// A crumb also fits in a box shorter than this along every axis, about five
// lines of a 0.4 mm nozzle: an open sheet encloses nothing, and one of any
// real size is part of the part.
constexpr float kCrumbSpan = 2.0f;
// Rounds of the resolving stage without a better state before it gives up.
constexpr int kStallRounds = 12;
// A round that moves no vertex further than this share of the maximum move
// (beyond the rounding) has let the relaxation settle.
constexpr double kSettledShareOfMaximum = 1e-3;
// Crossing pairs per triangle of the part beyond which the crossings are
// whole bodies passing through each other, not damage a bounded move can
// part: every relaxing round and every collapse searches them all again,
// so their cost would follow these pairs times the rounds. Below the floor
// the rounds cost little whatever the part.
constexpr std::uint64_t kMostCrossingPairsPerTriangle = 8;
constexpr std::uint64_t kFewestRefusedCrossingPairs = 20000;
// A collapse attempt is a mend of the few places relaxing left, yet it
// simplifies and searches the part whole in every attempt and every round of
// Save STL's check. A region that holds all of the part but a sliver
// (crossings spread over all of it, as bodies passing through each other
// leave) is no such place, and its attempts would cost the part over and over
// however little they part. Below the floor an attempt costs little whatever
// the part; parts whose crossings cover most of them, but not all, still
// collapse as before.
constexpr std::uint64_t kFewestUncollapsedRegionTriangles = 10000;
constexpr std::uint64_t kUncollapsedRegionPercent = 99;

void Say(const FixStageCallback& stage, const char* text) {
    if (stage) stage(text);
}

std::vector<std::uint32_t> Crossings(const TriangleMesh& mesh, const std::vector<std::uint8_t>* mask,
                                     CancelContext* cancel) {
    if (mask == nullptr) return CrossingTriangles(mesh, nullptr, cancel);
    std::vector<std::uint32_t> hits = SelfIntersectingTriangles(mesh, mask, nullptr, cancel);
    SortUnique(hits);
    return hits;
}

// The whole mesh's crossings after some vertices moved, given its crossings
// before: a pair can have changed only through a triangle with a moved
// corner, and a pair of unmoved triangles crosses now only if it did before,
// so searching the pairs that hold a moved or an earlier crossing triangle
// finds exactly what a search of everything would. The answer is remembered
// as the whole mesh's for a later search of this very mesh.
// `pairs` becomes the number of crossing pairs: each holds a searched triangle.
std::vector<std::uint32_t> CrossingsAfterMoves(const TriangleMesh& mesh, const std::vector<std::uint8_t>& moved,
                                               const std::vector<std::uint32_t>& before, CancelContext* cancel,
                                               std::uint64_t& pairs) {
    std::vector<std::uint8_t> mask(mesh.TriangleCount(), 0);
    for (const std::uint32_t t : before) mask[t] = 1;
    for (std::size_t t = 0; t < mask.size(); ++t) {
        const std::uint32_t* corner = &mesh.indices[3 * t];
        if (moved[corner[0]] || moved[corner[1]] || moved[corner[2]]) mask[t] = 1;
    }
    std::vector<std::uint32_t> after = SelfIntersectingTriangles(mesh, &mask, nullptr, cancel);
    pairs = after.size() / 2;
    SortUnique(after);
    RememberCrossings(mesh, after);
    return after;
}

// The mesh's folded triangles by the rule the check before saving counts
// them with, kept up to date as vertices move. A triangle's verdict reads
// the normals of the triangles at its corners, so only the triangles at a
// moved vertex or at one of its neighbours can change: a count costs the
// region that moved, not the mesh.
class FoldTally {
public:
    // `folded`: one byte a triangle, non-zero where it is folded now.
    FoldTally(std::vector<std::uint8_t> folded, std::size_t vertices) : folded_(std::move(folded)), judge_(vertices) {
        for (const std::uint8_t f : folded_) total_ += f != 0 ? 1 : 0;
    }

    // The folded triangles now, every vertex with a moved flag taken as moved.
    std::uint64_t Now(const TriangleMesh& mesh, const VertexAdjacency& adjacency,
                      const std::vector<std::uint8_t>& moved) {
        std::vector<std::uint32_t> movedVertices;
        for (std::size_t v = 0; v < moved.size(); ++v) {
            if (moved[v]) movedVertices.push_back(static_cast<std::uint32_t>(v));
        }
        if (movedVertices.empty()) return total_;
        const std::vector<std::uint32_t> changed = TrianglesAtVertices(
            adjacency, CollectVerticesAround(mesh, adjacency, TrianglesAtVertices(adjacency, movedVertices), 0));
        std::uint64_t count = total_;
        for (const std::uint32_t t : changed) count -= folded_[t] != 0 ? 1 : 0;
        return count + judge_.Folded(mesh, adjacency, changed).size();
    }

    // As the mesh stood when the tally was made.
    std::uint64_t AtStart() const { return total_; }

private:
    std::vector<std::uint8_t> folded_;
    std::uint64_t total_ = 0;
    FoldJudge judge_;
};

// The relaxation state one call shares between its stages.
struct Relaxing {
    VertexAdjacency adjacency;
    std::vector<Vec3f> start;
    std::vector<std::uint8_t> moved;
    std::vector<std::uint8_t> pinned;
    float maximumMove = 0.0f;
    int rounds = 1;
    CancelContext* cancel = nullptr;  // asked before every round

    // Relaxes the region of `rings` rings around the triangles; returns the
    // triangles it touched and, with `shifted`, those of them with a corner
    // that now stands elsewhere, and with `furthest` as well, how far the
    // vertex that moved furthest went.
    std::vector<std::uint32_t> Step(TriangleMesh& mesh, const std::vector<std::uint32_t>& triangles, int rings,
                                    std::vector<std::uint32_t>* shifted = nullptr, double* furthest = nullptr) {
        const std::vector<std::uint32_t> region = CollectVerticesAround(mesh, adjacency, triangles, rings);
        std::vector<Vec3f> before;
        if (shifted != nullptr) {
            for (const std::uint32_t v : region) before.push_back(mesh.vertices[v].position);
        }
        RelaxVertices(mesh, adjacency, region, start, moved, pinned, maximumMove);
        if (shifted != nullptr) {
            std::vector<std::uint32_t> corners;
            double most = 0.0;
            for (std::size_t i = 0; i < region.size(); ++i) {
                const Vec3f& now = mesh.vertices[region[i]].position;
                if (now == before[i]) continue;
                corners.push_back(region[i]);
                most = std::max(most, Length(ToDouble(now) - ToDouble(before[i])));
            }
            *shifted = TrianglesAtVertices(adjacency, corners);
            if (furthest != nullptr) *furthest = most;
        }
        return TrianglesAtVertices(adjacency, region);
    }
};

// The crossing pairs of the mesh as it stands, carried from one relaxing
// round to the next. A pair of triangles neither of which has a corner that
// moved crosses exactly when it did before, so once the pairs are known a
// round searches only the triangles whose corners it moved: relaxing that
// moves few corners, or none, costs what they cost, not a search of every
// triangle around the crossings again.
class CrossingPairs {
public:
    // The crossing triangles, ascending, after a round that relaxed the
    // corners of `touched` (which holds every triangle crossing before it)
    // and moved those of `shifted`. `searched` gains the triangles searched.
    std::vector<std::uint32_t> After(const TriangleMesh& mesh, const std::vector<std::uint32_t>& touched,
                                     const std::vector<std::uint32_t>& shifted, CancelContext* cancel,
                                     std::uint64_t& searched) {
        const std::vector<std::uint32_t>& marked = known_ ? shifted : touched;
        if (known_ && marked.empty()) return triangles_;
        std::vector<std::uint8_t> mask(mesh.TriangleCount(), 0);
        for (const std::uint32_t t : marked) mask[t] = 1;
        searched += marked.size();
        std::vector<std::uint32_t> pairs;
        for (std::size_t i = 0; known_ && i + 1 < pairs_.size(); i += 2) {
            if (mask[pairs_[i]] == 0 && mask[pairs_[i + 1]] == 0) {
                pairs.insert(pairs.end(), {pairs_[i], pairs_[i + 1]});
            }
        }
        const std::vector<std::uint32_t> found = SelfIntersectingTriangles(mesh, &mask, nullptr, cancel);
        pairs.insert(pairs.end(), found.begin(), found.end());
        pairs_ = std::move(pairs);
        known_ = true;
        triangles_ = pairs_;
        SortUnique(triangles_);
        return triangles_;
    }

private:
    std::vector<std::uint32_t> pairs_;      // two triangles a pair, one after the other
    std::vector<std::uint32_t> triangles_;  // those of the pairs, ascending, each once
    bool known_ = false;
};

void FixNonManifoldEdges(TriangleMesh& mesh, const FixStageCallback& stage, ExportFixReport& report) {
    Say(stage, "Fixing non-manifold edges");
    report.nonManifoldRan = true;
    report.nonManifoldFound = CountNonManifoldEdges(mesh);
    if (report.nonManifoldFound == 0) return;
    const DoubleSkinReport skins = RemoveDoubleSkinnedPairs(mesh);
    report.doubleSkinnedPairsRemoved = skins.pairsRemoved;
    report.doubleSkinnedFacesKept = skins.facesKeptOnce;
    report.doubleSkinnedCopiesRemoved = skins.copiesRemoved;
    report.verticesSplit = SplitNonManifoldEdges(mesh);
    CutAndFillNonManifoldEdges(mesh);
}

void RemoveStrayBodies(TriangleMesh& mesh, const ExportFixOptions& options, const FixStageCallback& stage,
                       std::uint64_t bodyCount, ExportFixReport& report) {
    report.crumbsRan = options.removeCrumbs;
    const bool freedBodies = report.nonManifoldFound > 0 && bodyCount > 0;
    if (options.removeCrumbs) Say(stage, "Removing stray crumbs");
    if (!options.removeCrumbs && !freedBodies) return;
    report.bodiesRemoved = RemoveCrumbs(mesh, freedBodies ? bodyCount : kKeepAllBodies, &report.bodyTrianglesRemoved,
                                        options.removeCrumbs ? kCrumbVolume : 0.0f, nullptr, kCrumbSpan);
}

void TurnAwayNoArea(TriangleMesh& mesh, const FixStageCallback& stage, ExportFixReport& report) {
    report.noAreaFound = CountZeroAreaTriangles(mesh);
    report.noAreaLeft = report.noAreaFound;
    if (report.noAreaFound == 0) return;
    Say(stage, "Removing triangles with no area");
    report.noAreaTurned = RemoveZeroAreaTriangles(mesh);
    if (report.noAreaTurned > 0) report.noAreaLeft = CountZeroAreaTriangles(mesh);
}

// `pairs` holds the crossing pairs of `crossings` and follows it.
void Unfold(TriangleMesh& mesh, Relaxing& r, std::vector<std::uint32_t>& crossings, std::uint64_t& pairs,
            const FixStageCallback& stage, ExportFixReport& report) {
    Say(stage, "Unfolding folded-over triangles");
    report.foldsRan = true;
    std::vector<std::uint8_t> near(mesh.TriangleCount(), 0);
    if (!crossings.empty()) {
        for (const std::uint32_t t :
             TrianglesAtVertices(r.adjacency, CollectVerticesAround(mesh, r.adjacency, crossings, 1)))
            near[t] = 1;
    }
    // Each triangle is judged on its own, so the judging runs in parallel
    // and the list is gathered in triangle order afterwards.
    enum : std::uint8_t { kFlat, kFold, kSharpPlace };
    std::vector<std::uint8_t> kind(mesh.TriangleCount(), kFlat);
    {
        // Gone once the triangles are judged: the rounds work out their own.
        const std::vector<Vec3d> sums = CornerNormalSums(mesh, r.adjacency);
        ForEachChunk(kind.size(), kParallelChunk, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const auto t = static_cast<std::uint32_t>(i);
                if (!IsFoldedTriangle(mesh, sums, t)) continue;
                kind[i] = near[i] || FoldLiesOnNeighbour(mesh, r.adjacency, t) ? kFold : kSharpPlace;
            }
        });
    }
    std::vector<std::uint32_t> folds;
    for (std::uint32_t t = 0; t < mesh.TriangleCount(); ++t) {
        if (kind[t] == kSharpPlace) ++report.sharpPlacesKept;
        if (kind[t] != kFold) continue;
        near[t] = 1;
        folds.push_back(t);
    }
    report.foldedFound = folds.size();
    FoldTally tally(std::move(kind), mesh.vertices.size());
    FoldJudge judge(mesh.vertices.size());
    while (!folds.empty() && report.foldRounds < r.rounds) {
        ThrowIfStopped(r.cancel);
        ++report.foldRounds;
        const std::vector<std::uint32_t> touched = r.Step(mesh, folds, report.foldRounds / 10 + 1);
        folds.clear();
        for (const std::uint32_t t : judge.Folded(mesh, r.adjacency, touched)) {
            if (near[t] || FoldLiesOnNeighbour(mesh, r.adjacency, t)) folds.push_back(t);
        }
    }
    report.foldedLeft = folds.size();
    if (report.foldRounds == 0) return;
    std::uint64_t pairsAfter = 0;
    std::vector<std::uint32_t> after = CrossingsAfterMoves(mesh, r.moved, crossings, r.cancel, pairsAfter);
    const bool moreCrossing = after.size() > crossings.size() || pairsAfter > pairs;
    const bool fewerCrossing = after.size() < crossings.size();
    if (!moreCrossing && (fewerCrossing || tally.Now(mesh, r.adjacency, r.moved) <= tally.AtStart())) {
        crossings = std::move(after);
        pairs = pairsAfter;
        return;
    }
    for (std::size_t v = 0; v < r.moved.size(); ++v) {
        if (!r.moved[v]) continue;
        mesh.vertices[v].position = r.start[v];
        r.moved[v] = 0;
    }
    report.foldedLeft = report.foldedFound;
    report.foldsLeftAsTheyAre = true;
    report.foldsLeftForMoreFolds = !moreCrossing;
    // The crossings are those the stage began with again: known, not searched.
    RememberCrossings(mesh, crossings);
}

// The longest move of a relaxing round that leaves the crossings settled:
// the float step at the part's largest coordinate (far out a relaxed vertex
// lands a float step from where the round before put it, whatever its
// target) and a thousandth of the maximum move. Each step moves a vertex
// halfway to the mean of its neighbours, then back within its reach of its
// start: neither moves it further than its inputs moved, so while the region
// stays the same, no later round moves any vertex further than the round
// before did (but for the rounding).
double SettledMove(const TriangleMesh& mesh, float maximumMove) {
    float largest = 0.0f;
    for (const Vertex& v : mesh.vertices) {
        for (int axis = 0; axis < 3; ++axis) largest = std::max(largest, std::fabs(v.position[axis]));
    }
    const double step = std::isfinite(largest)
                            ? static_cast<double>(std::nextafter(largest, std::numeric_limits<float>::infinity())) -
                                  static_cast<double>(largest)
                            : 0.0;
    return step + kSettledShareOfMaximum * static_cast<double>(maximumMove);
}

// Whether the rounds the stall leaves (after `round`, with `stall` rounds
// stalled) relax the region this round relaxed (around `before`): the
// crossings it added, and the rings grown meanwhile, take in no vertex.
bool RegionStaysAsItIs(const TriangleMesh& mesh, const Relaxing& r, const std::vector<std::uint32_t>& before,
                       const std::vector<std::uint32_t>& crossings, int round, int stall) {
    const int last = std::min(r.rounds, round + kStallRounds - stall);
    return CollectVerticesAround(mesh, r.adjacency, crossings, last / 10 + 1).size() ==
           CollectVerticesAround(mesh, r.adjacency, before, round / 10 + 1).size();
}

void Resolve(TriangleMesh& mesh, Relaxing& r, std::vector<std::uint32_t>& crossings, const FixStageCallback& stage,
             ExportFixReport& report) {
    Say(stage, "Resolving self-intersections");
    report.selfIntersectionsRan = true;
    report.selfIntersectingFound = crossings.size();
    report.selfIntersectingLeft = crossings.size();
    if (report.crossingsTooMany) return;
    std::vector<std::uint32_t> bestList;
    std::vector<Vec3f> bestPositions;
    std::vector<std::uint8_t> bestMoved;
    if (!crossings.empty()) {
        bestList = crossings;
        bestPositions = SnapshotPositions(mesh);
        bestMoved = r.moved;
    }
    CrossingPairs pairs;
    const double settledMove = SettledMove(mesh, r.maximumMove);
    int stall = 0;
    while (!crossings.empty() && report.resolveRounds < r.rounds && stall < kStallRounds) {
        ThrowIfStopped(r.cancel);
        ++report.resolveRounds;
        std::vector<std::uint32_t> shifted;
        double furthest = 0.0;
        const std::vector<std::uint32_t> previous = crossings;
        const std::vector<std::uint32_t> touched =
            r.Step(mesh, crossings, report.resolveRounds / 10 + 1, &shifted, &furthest);
        crossings = pairs.After(mesh, touched, shifted, r.cancel, report.trianglesSearched);
        if (crossings.size() < bestList.size()) {
            bestList = crossings;
            bestPositions = SnapshotPositions(mesh);
            bestMoved = r.moved;
            stall = 0;
        } else {
            ++stall;
        }
        // A round that parted nothing and moved nothing further than the
        // settled move leaves rounds that can do no more than jiggle the
        // region within that: the stage ends as a stall ends, on its best state.
        if (furthest <= settledMove &&
            std::includes(crossings.begin(), crossings.end(), previous.begin(), previous.end()) &&
            RegionStaysAsItIs(mesh, r, previous, crossings, report.resolveRounds, stall)) {
            break;
        }
    }
    if (crossings.size() > bestList.size() ||
        (crossings.size() == bestList.size() && !crossings.empty() && stall > 0)) {
        for (std::size_t v = 0; v < bestPositions.size(); ++v) mesh.vertices[v].position = bestPositions[v];
        r.moved = bestMoved;
        crossings = bestList;
    }
    report.selfIntersectingLeft = crossings.size();
}

void RecordMovement(const TriangleMesh& mesh, const Relaxing& r, ExportFixReport& report) {
    double furthest = 0.0;
    for (std::size_t v = 0; v < r.moved.size(); ++v) {
        if (!r.moved[v]) continue;
        ++report.verticesMoved;
        furthest = std::max(furthest, Length(ToDouble(mesh.vertices[v].position) - ToDouble(r.start[v])));
    }
    report.furthestMoveMillimetres = static_cast<float>(furthest);
}

std::vector<std::uint32_t> RegionTriangles(const TriangleMesh& mesh, const std::vector<std::uint32_t>& triangles,
                                           int rings) {
    const VertexAdjacency adjacency = BuildVertexAdjacency(mesh);
    return TrianglesAtVertices(adjacency, CollectVerticesAround(mesh, adjacency, triangles, rings));
}

// One simplifier run on a copy, restricted to the region's triangles.
struct LocalCollapse {
    TriangleMesh copy;
    std::vector<std::uint8_t> held;  // per input triangle: 1 outside the region
    SimplifyReport simplify;
};

LocalCollapse CollapseRegion(const TriangleMesh& mesh, const std::vector<std::uint32_t>& region,
                             std::uint64_t removeAtLeast, std::int32_t bedAxis, float edgeLength) {
    LocalCollapse c;
    c.held.assign(mesh.TriangleCount(), 1);
    for (const std::uint32_t t : region) c.held[t] = 0;
    MeshSimplifyOptions options;
    options.detailLevel = 1e20f;
    options.targetTriangles = CollapseTarget(mesh.TriangleCount(), removeAtLeast);
    options.bedAxis = bedAxis;
    options.angleDegrees = 90.0f;
    options.measureMovement = false;
    options.heldTriangles = &c.held;
    options.maxEdgeLength = 3.0f * edgeLength;
    c.copy = mesh;
    // Checked as a whole afterwards: a collapse can still push surface through
    // surface further away, which the local tests do not see.
    c.simplify = SimplifyMeshWithoutNewDamage(c.copy, options, ProgressCallback{});
    return c;
}

void TakeCopy(TriangleMesh& mesh, TriangleMesh& copy) {
    mesh.vertices = std::move(copy.vertices);
    mesh.indices = std::move(copy.indices);
    mesh.boundsMin = copy.boundsMin;
    mesh.boundsMax = copy.boundsMax;
    mesh.boundsValid = copy.boundsValid;
}

void CollapseCrossings(TriangleMesh& mesh, std::vector<std::uint32_t>& crossings, const FixStageCallback& stage,
                       CancelContext* cancel, ExportFixReport& report) {
    Say(stage, "Collapsing what relaxing left");
    const std::uint64_t before = mesh.TriangleCount();
    const float edgeLength = MedianLongestEdge(mesh);
    for (int attempt = 1; attempt <= 3 && !crossings.empty(); ++attempt) {
        ThrowIfStopped(cancel);
        const std::vector<std::uint32_t> region = RegionTriangles(mesh, crossings, attempt);
        if (region.empty()) break;
        if (region.size() >= kFewestUncollapsedRegionTriangles &&
            100 * std::uint64_t{region.size()} > kUncollapsedRegionPercent * mesh.TriangleCount()) {
            report.collapseRegionLeft = region.size();
            report.collapsePartTriangles = mesh.TriangleCount();
            break;
        }
        // The bed (lowest z) is held: collapsing there would lift the part off it.
        const CollapseInput input{mesh, region, std::max<std::uint64_t>(region.size() / 2, 2), 2, edgeLength};
        ++report.collapseAttempts;
        if (const std::optional<CollapseOutcome> known = RecallFruitlessCollapse(input)) {
            if (!known->fewerTriangles) continue;
            if (known->crossingsAfter >= crossings.size()) break;
        }
        report.trianglesSimplified += mesh.TriangleCount();
        LocalCollapse c = CollapseRegion(mesh, region, input.removeAtLeast, input.bedAxis, edgeLength);
        if (c.copy.TriangleCount() >= mesh.TriangleCount()) {
            RememberFruitlessCollapse(input, CollapseOutcome{});
            continue;
        }
        std::vector<std::uint8_t> mask(c.copy.TriangleCount(), 1);
        if (c.simplify.sourceTriangle.size() == mask.size()) {
            for (std::size_t t = 0; t < mask.size(); ++t) mask[t] = c.held[c.simplify.sourceTriangle[t]] ? 0 : 1;
        }
        ThrowIfStopped(cancel);
        std::vector<std::uint32_t> after = Crossings(c.copy, &mask, cancel);
        if (after.size() >= crossings.size()) {
            RememberFruitlessCollapse(input, CollapseOutcome{true, after.size()});
            break;
        }
        TakeCopy(mesh, c.copy);
        crossings = std::move(after);
    }
    report.trianglesCollapsed = before - mesh.TriangleCount();
    report.selfIntersectingLeft = crossings.size();
}

void CollapseNoArea(TriangleMesh& mesh, const FixStageCallback& stage, CancelContext* cancel,
                    ExportFixReport& report) {
    std::vector<std::uint32_t> noArea = ListZeroAreaTriangles(mesh);
    if (noArea.size() > report.noAreaLeft) report.noAreaFound += noArea.size() - report.noAreaLeft;
    if (!noArea.empty()) {
        const std::uint64_t turned = RemoveZeroAreaTriangles(mesh);
        if (turned > 0) {
            report.noAreaTurned += turned;
            noArea = ListZeroAreaTriangles(mesh);
        }
    }
    const std::uint64_t before = mesh.TriangleCount();
    for (int attempt = 1; attempt <= 3 && !noArea.empty(); ++attempt) {
        ThrowIfStopped(cancel);
        Say(stage, "Removing triangles with no area");
        const std::vector<std::uint32_t> region = RegionTriangles(mesh, noArea, attempt - 1);
        LocalCollapse c = CollapseRegion(mesh, region, 2 * std::uint64_t{noArea.size()}, -1, MedianLongestEdge(mesh));
        if (c.copy.TriangleCount() >= mesh.TriangleCount()) continue;
        std::vector<std::uint32_t> left = ListZeroAreaTriangles(c.copy);
        if (left.size() >= noArea.size()) continue;
        TakeCopy(mesh, c.copy);
        noArea = std::move(left);
    }
    report.noAreaLeft = noArea.size();
    report.trianglesCollapsed += before - mesh.TriangleCount();
}

}  // namespace

namespace fixes {

std::uint64_t CollapseTarget(std::uint64_t current, std::uint64_t remove) {
    // A target of 0 means "no target" to the simplifier and an unsigned
    // difference would wrap; at least one triangle is always the aim.
    const std::int64_t target = static_cast<std::int64_t>(current) - static_cast<std::int64_t>(remove);
    return target < 1 ? 1 : static_cast<std::uint64_t>(target);
}

}  // namespace fixes

ExportFixReport FixMeshForExport(TriangleMesh& mesh, const ExportFixOptions& options, const FixStageCallback& stage,
                                 std::uint64_t bodyCount, CancelContext* cancel) {
    const auto started = std::chrono::steady_clock::now();
    ExportFixReport report;
    if (mesh.indices.size() < 3 || !IsValidMesh(mesh)) return report;
    // A caller that runs the fixes again on what they left keeps its own.
    std::optional<FruitlessCollapsesScope> fruitless;
    if (!FruitlessCollapsesScope::OnThisThread()) fruitless.emplace();

    // Each stage takes up to a second on millions of triangles, so the stop
    // is asked between them as well as within the searches.
    ThrowIfStopped(cancel);
    if (options.splitNonManifoldEdges) FixNonManifoldEdges(mesh, stage, report);
    ThrowIfStopped(cancel);
    RemoveStrayBodies(mesh, options, stage, bodyCount, report);
    ThrowIfStopped(cancel);
    if (report.nonManifoldFound > 0) report.nonManifoldLeft = CountNonManifoldEdges(mesh);
    TurnAwayNoArea(mesh, stage, report);
    ThrowIfStopped(cancel);

    if (options.unfoldTriangles || options.resolveSelfIntersections) {
        Relaxing r;
        r.adjacency = BuildVertexAdjacency(mesh);
        r.start.assign(mesh.vertices.size(), Vec3f{});
        r.moved.assign(mesh.vertices.size(), 0);
        r.rounds = std::max(1, options.maximumRounds);
        r.pinned = LongEdgeVertices(mesh);
        r.maximumMove = std::max(0.0f, options.maximumMoveMillimetres);
        r.cancel = cancel;

        ThrowIfStopped(cancel);
        Say(stage, "Looking for self-intersections");
        std::vector<std::uint32_t> crossings = CrossingTriangles(mesh, nullptr, cancel, &report.crossingPairsFound);
        std::uint64_t pairs = report.crossingPairsFound;
        report.crossingsTooMany =
            report.crossingPairsFound > kFewestRefusedCrossingPairs &&
            report.crossingPairsFound > kMostCrossingPairsPerTriangle * std::uint64_t{mesh.TriangleCount()};
        if (options.unfoldTriangles) Unfold(mesh, r, crossings, pairs, stage, report);
        ThrowIfStopped(cancel);
        if (options.resolveSelfIntersections) {
            Resolve(mesh, r, crossings, stage, report);
            // Each round searched every triangle that moved, and the rest kept
            // the crossings they had, so the list is that of the whole mesh; a
            // later search of this very mesh need not run again.
            RememberCrossings(mesh, crossings);
        }
        RecordMovement(mesh, r, report);
        if (options.resolveSelfIntersections && !crossings.empty() && !report.crossingsTooMany) {
            CollapseCrossings(mesh, crossings, stage, cancel, report);
        }
        ThrowIfStopped(cancel);
        CollapseNoArea(mesh, stage, cancel, report);
        if (report.verticesMoved > 0 || report.trianglesCollapsed > 0) {
            mesh.RecomputeBounds();
            mesh.RecomputeNormals();
        }
    }
    report.milliseconds =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count() / 1e6;
    return report;
}

}  // namespace ridgeforge::mesh
