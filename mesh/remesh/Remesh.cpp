// The remesh entry point and the round structure of the isotropic remesher:
// per round, split until no edge is too long, collapse short edges, flip
// towards valence 6 and relax; a stop rebuilds what has been done so far.
// Before the rounds, a part whose slivers the splitting would blow up has its
// flat fans merged (ExactCoarsening.cpp), or is refused.
#include "mesh/remesh/Remesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <execution>
#include <numeric>
#include <string>

#include "mesh/AabbTree.h"
#include "mesh/CancellableLoop.h"
#include "mesh/EditableMesh.h"
#include "mesh/remesh/internal/IsotropicRemesh.h"
#include "mesh/remesh/RemeshByContour.h"

namespace ridgeforge::mesh {
namespace {

constexpr int kMaxSplitPasses = 40;

void StoreSize(const TriangleMesh& mesh, float size[3]) {
    for (int i = 0; i < 3; ++i) size[i] = mesh.boundsValid ? mesh.boundsMax[i] - mesh.boundsMin[i] : 0.0f;
}

float LargestDistance(const TriangleMesh& from, const TriangleMesh& surface, const AabbTree& tree) {
    std::vector<float> distances(from.vertices.size(), 0.0f);
    std::vector<std::size_t> order(from.vertices.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::for_each(std::execution::par, order.begin(), order.end(), [&](std::size_t i) {
        const ClosestHit hit = tree.ClosestPoint(surface, from.vertices[i].position, nullptr, 0, {}, 3e38f);
        distances[i] = hit.found ? hit.distance : 0.0f;
    });
    float largest = 0.0f;
    for (const float d : distances) largest = std::max(largest, d);
    return largest;
}

// The rounds; returns false when the callback asked to stop.
// `surface` is the part with its needles cut (`cuts` new corners), which the
// first round starts from once it is asked to go on.
bool RunRounds(EditableMesh& editable, const RemeshSettings& settings, const TriangleMesh& surface,
               std::uint64_t cuts, const AabbTree& tree, RemeshStageTimer& timer, RemeshReport& report,
               const ProgressCallback& progress) {
    // Written so that a NaN target is taken as the minimum, as the contour remesher takes it.
    const float target = settings.targetEdgeMillimetres;
    const float length = target >= 0.0001f ? target : 0.0001f;
    const IsotropicLimits limits = MakeIsotropicLimits(length);
    const float angle = std::clamp(settings.featureAngleDegrees, 0.0f, 180.0f);
    const float featureCosine = std::cos(angle * 3.1415927f / 180.0f);
    const int rounds = std::max(1, settings.rounds);
    const bool relax = settings.relaxation > 0.0f;
    const float factor = std::clamp(settings.relaxation, 0.0f, 1.0f);
    auto ask = [&](const char* stage, float fraction) { return ReportProgress(progress, stage, fraction); };

    std::vector<std::uint8_t> flags;
    for (int r = 0; r < rounds; ++r) {
        const float base = static_cast<float>(r) / static_cast<float>(rounds),
                    share = 1.0f / static_cast<float>(rounds);
        timer.Begin("Splitting long edges");
        if (!ask("Splitting long edges", base)) return false;
        // Needles come from the part only: the passes never make one.
        if (r == 0 && cuts != 0) {
            editable = EditableMesh(surface);
            report.splits += cuts;
        }
        for (int pass = 0; pass < kMaxSplitPasses; ++pass) {
            const std::uint64_t splits = SplitLongEdges(editable, limits.split);
            report.splits += splits;
            if (splits == 0) break;
            timer.Begin("Splitting long edges");
            if (!ask("Splitting long edges", share * 0.25f + base)) return false;
        }
        // The last pass, which split nothing, and the tables below each take
        // a few tenths of a second on millions of triangles.
        if (!ask("Splitting long edges", share * 0.3f + base)) return false;

        editable.RebuildVertexFaces();
        std::vector<EditableEdge> edges = editable.CollectEdges();
        report.featureEdges = FlagSpecialVertices(editable, edges, featureCosine, flags);

        timer.Begin("Collapsing short edges");
        if (!ask("Collapsing short edges", share * 0.35f + base)) return false;
        ProgressPoll collapsing(progress, "Collapsing short edges");
        report.collapses += CollapseShortEdges(editable, edges, limits, flags, featureCosine, &collapsing);
        if (collapsing.Stopped()) return false;

        timer.Begin("Improving triangle shape");
        if (!ask("Improving triangle shape", share * 0.6f + base)) return false;
        editable.RebuildVertexFaces();
        edges = editable.CollectEdges();
        ProgressPoll flipping(progress, "Improving triangle shape");
        report.flips += FlipEdgesForShape(editable, edges, flags, featureCosine, limits.split, &flipping);
        if (flipping.Stopped()) return false;

        if (relax) {
            timer.Begin("Relaxing");
            if (!ask("Relaxing", share * 0.8f + base)) return false;
            editable.RebuildVertexFaces();
            edges = editable.CollectEdges();
            FlagSpecialVertices(editable, edges, featureCosine, flags);
            ProgressPoll relaxing(progress, "Relaxing");
            const bool relaxed =
                RelaxVertices(editable, flags, factor, surface, tree, settings.projectToOriginal, length, &relaxing);
            if (!relaxed) return false;
        }
    }
    return true;
}

void MeasureAfter(const TriangleMesh& mesh, RemeshReport& report) {
    report.trianglesAfter = mesh.indices.size() / 3;
    report.verticesAfter = mesh.vertices.size();
    StoreSize(mesh, report.sizeAfter);
    report.qualityAfter = MeasureMeshQuality(mesh);
}

enum class Preparation { kReady, kRefused, kStopped };

// Writes into `original` the part the rounds start from. A part whose split
// passes would grow it too far has its flat fans merged first (the merges
// count as collapses); what still grows too far is refused before the work,
// and a refused or stopped part is left as it was.
Preparation Prepare(const TriangleMesh& mesh, const RemeshSettings& settings, RemeshStageTimer& timer,
                    RemeshReport& report, const ProgressCallback& progress, TriangleMesh& original) {
    // Written so that a NaN target is taken as the minimum, as the rounds take it.
    const float target = settings.targetEdgeMillimetres;
    const float length = target >= 0.0001f ? target : 0.0001f;
    const float angle = std::clamp(settings.featureAngleDegrees, 0.0f, 180.0f);
    const float featureCosine = std::cos(angle * 3.1415927f / 180.0f);
    SplitGrowth growth = MeasureSplitGrowth(mesh, length, featureCosine);
    if (!growth.TooFar()) {
        original = mesh;
        return Preparation::kReady;
    }
    static const std::string kMerging = "Merging flat slivers";
    timer.Begin(kMerging);
    if (!ReportProgress(progress, kMerging, 0.0f)) return Preparation::kStopped;
    EditableMesh merging(mesh);
    ProgressPoll poll(progress, kMerging);
    const std::uint64_t merges = CoarsenExactly(merging, MakeIsotropicLimits(length).split, &poll);
    if (poll.Stopped()) return Preparation::kStopped;
    original = merging.ToTriangleMesh();
    growth = MeasureSplitGrowth(original, length, featureCosine);
    if (growth.TooFar()) {
        growth.advisedEdge = LargerEdgeThatPasses(original, length, featureCosine, growth.kept);
        report.failure = growth.Refusal();
        timer.Begin("");
        return Preparation::kRefused;
    }
    report.collapses += merges;
    return Preparation::kReady;
}

}  // namespace

RemeshReport Remesh(TriangleMesh& mesh, const RemeshSettings& settings, const ProgressCallback& progress,
                    const KnownCounts* known, bool countResult) {
    if (settings.method != kRemeshIsotropic) return RemeshByContour(mesh, settings, progress, known, countResult);

    RemeshReport report;
    report.trianglesBefore = mesh.indices.size() / 3;
    report.verticesBefore = mesh.vertices.size();
    StoreSize(mesh, report.sizeBefore);
    report.qualityBefore = MeasureMeshQuality(mesh);
    if (!IsValidMesh(mesh) || mesh.indices.empty()) return report;
    RemeshStageTimer timer(report);
    // The part itself, or where its split passes would grow it too far, the
    // same surface with its flat fans of slivers merged. The relaxation and
    // the deviation then search that copy: a closest point on a fan of
    // slivers reads most of the fan.
    TriangleMesh original;
    const Preparation prepared = Prepare(mesh, settings, timer, report, progress, original);
    if (prepared == Preparation::kRefused) return report;
    if (prepared == Preparation::kStopped) {
        report.cancelled = true;
        timer.Begin("");
        MeasureAfter(mesh, report);
        return report;
    }

    // The rounds start from the part's needles cut into strips, and search
    // that copy: the same surface, whose strips' boxes are small where a
    // long needle's box holds much of the part. A stop at the first question
    // still leaves the part's own triangles.
    // The cut and the tree over it grow with the strips, millions of
    // triangles from a few thousand needles, so both look at the stop; they
    // ask only once some milliseconds have gone, so a small part is built
    // without a question.
    static const std::string kTree = "Building the search tree";
    timer.Begin(kTree);
    EditableMesh editable(original);
    const float target = settings.targetEdgeMillimetres;
    ProgressPoll cutting(progress, kTree);
    const std::uint64_t cuts =
        SplitNeedles(original, MakeIsotropicLimits(target >= 0.0001f ? target : 0.0001f).split, &cutting);
    AabbTree tree;
    bool stopped = cutting.Stopped();
    if (!stopped) {
        CancelContext cancel;
        cancel.callback = &progress;
        cancel.stageName = kTree.c_str();
        cancel.askedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        try {
            tree.Build(original, TreeBoxes::kWhole, &cancel);
        } catch (const Stopped&) {
            stopped = true;
        }
    }
    // Stopped before the rounds, the result is the part's own triangles, and
    // the empty tree measures no deviation, as there is none.
    report.cancelled = stopped || !RunRounds(editable, settings, original, cuts, tree, timer, report, progress);

    timer.Begin("Rebuilding");
    ReportProgress(progress, "Rebuilding", 1.0f);
    TriangleMesh result = editable.ToTriangleMesh();
    mesh.vertices = std::move(result.vertices);
    mesh.indices = std::move(result.indices);
    mesh.boundsMin = result.boundsMin;
    mesh.boundsMax = result.boundsMax;
    mesh.boundsValid = result.boundsValid;

    MeasureAfter(mesh, report);

    timer.Begin("Measuring deviation");
    report.deviationMillimetres = LargestDistance(mesh, original, tree);
    timer.Begin("");
    return report;
}

}  // namespace ridgeforge::mesh
