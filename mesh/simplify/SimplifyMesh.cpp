// Entry point of the edge-collapse simplification: guards, the stop that
// restores the input, the movement measurement and the log text.
#include "mesh/simplify/SimplifyMesh.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

#include "mesh/AabbTree.h"
#include "mesh/CancellableLoop.h"
#include "mesh/ParallelChunks.h"
#include "mesh/PoolThreads.h"
#include "mesh/RayTests.h"
#include "mesh/simplify/SurfaceDistance.h"
#include "mesh/simplify/internal/MeshSimplifier.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

constexpr const char* kMeasuring = kMeasuringMovementStage;

// The distance from p to the nearest triangle of surface, trying `previous`
// first and leaving the nearest in it; adds the work done to `work`.
float NearestFrom(const AabbTree& tree, const TriangleMesh& surface, const Vec3f& p, std::int32_t& previous,
                  std::uint64_t& work) {
    double guess = 1e300;
    if (previous >= 0) {
        const std::size_t base = 3 * static_cast<std::size_t>(previous);
        const Vec3d q = ToDouble(p);
        const auto corner = [&](std::size_t k) {
            return ToDouble(surface.vertices[surface.indices[base + k]].position);
        };
        guess = LengthSquared(ClosestPointOnTriangle(q, corner(0), corner(1), corner(2)) - q);
        ++work;
        if (guess == 0.0) return 0.0f;
    }
    const float guessed = static_cast<float>(std::sqrt(guess));
    const float limit = guess < 1e300 ? std::nextafter(guessed, 3.4e38f) : 3e38f;
    const ClosestHit hit = tree.ClosestPoint(surface, p, nullptr, 0, {}, limit);
    work += std::uint64_t{hit.nodesVisited} + hit.trianglesMeasured;
    if (!hit.found) return guess < 1e300 ? guessed : 0.0f;
    previous = hit.triangle;
    return hit.distance;
}

// The distance from each of `points` not flagged in place to the surface of
// `surface`, in `distances`; false when the callback, asked now and then,
// said stop (millions of queries take seconds).
//
// Points next in order mostly lie side by side (along a rim, round a ring),
// so the triangle nearest the last point is measured first: on the surface
// (no distance) nothing can be nearer, and otherwise the tree is asked only
// for a triangle nearer still, which prunes the boxes that merely hold the
// point's neighbourhood. The search runs to just past the float that
// distance rounds to, so a triangle nearer by less than the rounding is
// still found, and the answer is the nearest over every triangle.
//
// The slivers of a fan all meet at its hub and end side by side along its
// rim, and a strip of needles whose ends collapsed into a corner is such a
// fan; the moved points lie along those rims, inside the box of every whole
// sliver that reaches past them. A tree that cuts its slivers into pieces
// shrinking towards both ends answers those points cheaply, but takes four
// times as long to build, which on most parts is most of the measuring. So
// the whole boxes are tried first, and when their queries have done more
// work than the fitted tree would need, the rest is measured over again in
// one. Every point is measured again there, so each distance comes whole
// from one tree; the fitted tree's boxes are widened by the rounding margin,
// so no box it passes over holds a nearer triangle.
constexpr std::uint64_t kWorkBeforeFitting = 128;  // per point measured and per triangle
constexpr double kSurfaceWork = 64.0;              // per triangle of either mesh, inside the triangles

// One way of the measure: from the corners and the surface of `from` to the
// surface of `to`.
struct OneWay {
    const TriangleMesh& from;
    const std::vector<std::uint8_t>& inPlace;    // per vertex of from: a corner of both, at no distance
    std::vector<std::int32_t>& nearest;          // per vertex of from: a triangle of `to` that near, or -1
    const std::vector<std::uint8_t>& onSurface;  // per triangle of from: a triangle of `to` too
    std::vector<float>& distances;               // per vertex of from
    double farthest = 0.0;                       // over the whole surface of from
    AabbTree tree{};                             // over `to`, as the corners were measured in
    std::uint64_t cornerWork = 0;
};

// Runs measure(cancel) under a context that asks the callback; false when
// it said stop.
template <typename Measure>
bool AskingStop(const ProgressCallback& progress, const Measure& measure) {
    CancelContext cancel;
    cancel.callback = &progress;
    cancel.stageName = kMeasuring;
    cancel.fraction = 1.0f;
    try {
        return measure(cancel) && !StopSeen(&cancel);
    } catch (const Stopped&) {
        return false;
    }
}

std::uint64_t PointsMeasured(const OneWay& way) {
    return static_cast<std::uint64_t>(std::count(way.inPlace.begin(), way.inPlace.end(), std::uint8_t{0}));
}

// Fills the corners' distances from a tree with `boxes`; false when the
// work passed `budget` (the distances then partly filled) or the callback
// said stop.
bool MeasureCornersIn(TreeBoxes boxes, OneWay& way, const TriangleMesh& surface, std::atomic<std::uint64_t>& work,
                      std::uint64_t budget, CancelContext& cancel) {
    // A whole tree built ahead serves as it stands.
    if (boxes != TreeBoxes::kWhole || way.tree.nodes.empty()) way.tree.Build(surface, boxes, &cancel);
    std::atomic<std::uint64_t> spent{0};
    std::atomic<bool> over{false};
    const std::vector<Vertex>& points = way.from.vertices;
    ForEachChunk(points.size(), 4096, [&](std::size_t begin, std::size_t end) {
        WorkPoll poll(&cancel);
        std::uint64_t done = 0;
        std::int32_t previous = -1;
        for (std::size_t i = begin; i < end && !poll.Add(16) && !over.load(std::memory_order_relaxed); ++i) {
            if (way.inPlace[i]) continue;
            way.distances[i] = NearestFrom(way.tree, surface, points[i].position, previous, done);
            way.nearest[i] = previous;
            if (done >= 65536) {
                if (spent.fetch_add(done, std::memory_order_relaxed) + done > budget) over = true;
                done = 0;
            }
        }
        if (spent.fetch_add(done, std::memory_order_relaxed) + done > budget) over = true;
    });
    work.fetch_add(spent.load(), std::memory_order_relaxed);
    way.cornerWork = spent.load();
    return !over.load();
}

bool MeasureCorners(OneWay& way, const TriangleMesh& surface, std::atomic<std::uint64_t>& work,
                    const ProgressCallback& progress) {
    way.distances.assign(way.from.vertices.size(), 0.0f);
    return AskingStop(progress, [&](CancelContext& cancel) {
        const std::uint64_t budget = kWorkBeforeFitting * (PointsMeasured(way) + surface.TriangleCount());
        if (MeasureCornersIn(TreeBoxes::kWhole, way, surface, work, budget, cancel)) return true;
        return !StopSeen(&cancel) && MeasureCornersIn(TreeBoxes::kFittedToEnds, way, surface, work,
                                                      std::numeric_limits<std::uint64_t>::max(), cancel);
    });
}

// Looks over the triangles for points farther than the floor and the
// corners; those no farther than `reached` are passed over (see
// SurfaceSide). The tree is let go after.
bool MeasureInside(OneWay& way, const TriangleMesh& surface, double floor, double reached, double least,
                   std::atomic<std::uint64_t>& work, const ProgressCallback& progress) {
    for (const float d : way.distances) floor = std::max(floor, static_cast<double>(d));
    // Inside the triangles it may spend as much again as the corners took,
    // and a little for each triangle: on a fan of needles a query costs
    // thousands of boxes, and the triangles then take fewer points.
    const std::uint64_t measured = PointsMeasured(way);
    const double triangles = static_cast<double>(way.from.TriangleCount() + surface.TriangleCount());
    SurfaceBudget inside;
    inside.work = kSurfaceWork * triangles + static_cast<double>(way.cornerWork);
    inside.queryCost =
        std::max(2.0 * std::log2(static_cast<double>(surface.TriangleCount()) + 2.0),
                 measured > 0 ? static_cast<double>(way.cornerWork) / static_cast<double>(measured) : 0.0);
    SurfaceDistanceWork sampling;
    const bool whole = AskingStop(progress, [&](CancelContext& cancel) {
        return FarthestOverSurface({way.from, way.distances, way.nearest, way.onSurface, reached}, way.tree, surface,
                                   floor, least, inside, sampling, cancel, way.farthest);
    });
    work.fetch_add(sampling.work.load(), std::memory_order_relaxed);
    way.tree = AabbTree{};
    return whole;
}

// Where the measure takes both meshes: moved by a shift along each axis that
// every coordinate takes off exactly (each lies within a factor of two of
// it), so far out the points inside the triangles keep their places when
// they are rounded to floats for the tree.
Vec3f ExactShiftTowardsOrigin(const TriangleMesh& a, const TriangleMesh& b) {
    Vec3f low{3.4e38f, 3.4e38f, 3.4e38f}, high{-3.4e38f, -3.4e38f, -3.4e38f};
    for (const TriangleMesh* m : {&a, &b}) {
        for (const Vertex& v : m->vertices) {
            low = Min(low, v.position);
            high = Max(high, v.position);
        }
    }
    Vec3f shift;
    for (int axis = 0; axis < 3; ++axis) {
        if (low[axis] > 0.0f && high[axis] <= 2.0f * low[axis]) shift[axis] = low[axis];
        if (high[axis] < 0.0f && low[axis] >= 2.0f * high[axis]) shift[axis] = high[axis];
    }
    return shift;
}

TriangleMesh Shifted(const TriangleMesh& mesh, const Vec3f& shift) {
    TriangleMesh moved;
    moved.vertices = mesh.vertices;
    moved.indices = mesh.indices;
    for (Vertex& v : moved.vertices) v.position = v.position - shift;
    return moved;
}

// How far the surface moved, both ways: from every point of the input to the
// simplified surface, and from every point of the result back to the
// input's, so that a part folded into a smaller one (whose corners all lie on
// the input) and one pushed out (whose input corners all lie on the result)
// both show, and so does the middle of a triangle that cuts across a curve
// whose corners all stay on it. False when the callback said stop. A vertex
// that kept its place is a corner of both, at no distance, and is not looked
// up: around a corner shared by thousands of slivers, whose boxes all reach
// over it, one lookup can visit them all; a triangle that kept its corners
// is a triangle of both. The mean is that of the input's corners.
bool MeasureMovement(const TriangleMesh& input, const TriangleMesh& result, SimplifyReport& report,
                     const ProgressCallback& progress, MovementTreeAhead* ahead) {
    std::vector<std::uint8_t> inputInPlace(input.vertices.size(), 0), resultInPlace(result.vertices.size(), 0);
    for (std::size_t v = 0; v < report.sourceVertex.size(); ++v) {
        const std::uint32_t source = report.sourceVertex[v];
        const Vec3f& at = result.vertices[v].position;
        const Vec3f& was = input.vertices[source].position;
        const std::uint8_t same = at.x == was.x && at.y == was.y && at.z == was.z ? 1 : 0;
        inputInPlace[source] = same;
        resultInPlace[v] = same;
    }
    // A corner in place lies on every triangle of either mesh that meets it.
    std::vector<std::int32_t> inputNearest(input.vertices.size(), -1), resultNearest(result.vertices.size(), -1);
    std::vector<std::int32_t> inputTriangleAt(input.vertices.size(), -1);
    for (std::size_t i = 0; i < input.indices.size(); ++i)
        inputTriangleAt[input.indices[i]] = static_cast<std::int32_t>(i / 3);
    for (std::size_t i = 0; i < result.indices.size(); ++i) {
        const std::uint32_t v = result.indices[i];
        if (!resultInPlace[v]) continue;
        resultNearest[v] = inputTriangleAt[report.sourceVertex[v]];
        inputNearest[report.sourceVertex[v]] = static_cast<std::int32_t>(i / 3);
    }
    std::vector<std::uint8_t> inputKept(input.TriangleCount(), 0), resultKept(result.TriangleCount(), 0);
    for (std::size_t t = 0; t < result.TriangleCount() && t < report.sourceTriangle.size(); ++t) {
        const std::size_t s = report.sourceTriangle[t];
        bool same = true;
        for (int k = 0; k < 3 && same; ++k) {
            const std::uint32_t v = result.indices[3 * t + static_cast<std::size_t>(k)];
            const std::uint32_t u = report.sourceVertex[v];
            same = resultInPlace[v] &&
                   (input.indices[3 * s] == u || input.indices[3 * s + 1] == u || input.indices[3 * s + 2] == u);
        }
        resultKept[t] = same ? 1 : 0;
        if (same) inputKept[s] = 1;
    }

    const Vec3f shift = ExactShiftTowardsOrigin(input, result);
    const bool far = !(shift == Vec3f{});
    const TriangleMesh movedInput = far ? Shifted(input, shift) : TriangleMesh{};
    const TriangleMesh movedResult = far ? Shifted(result, shift) : TriangleMesh{};
    const TriangleMesh& from = far ? movedInput : input;
    const TriangleMesh& to = far ? movedResult : result;

    std::vector<float> distances, back;
    OneWay out{from, inputInPlace, inputNearest, inputKept, distances};
    OneWay in{to, resultInPlace, resultNearest, resultKept, back};
    std::atomic<std::uint64_t> work{0};
    // The figure is set against the root of the level and printed to a
    // thousandth of a millimetre: a hundredth of that root is close enough.
    const double least = 0.01 * std::sqrt(static_cast<double>(report.detailLevel));
    // The input's corners first: the figure reaches the farthest of them
    // whatever the rest finds, so the result's triangles that stay within
    // it need no looking into, which on a part simplified evenly is most.
    if (!MeasureCorners(out, to, work, progress)) return false;
    if (ahead && !far) in.tree = ahead->Take(input);
    if (!MeasureCorners(in, from, work, progress)) return false;
    const double reached = distances.empty() ? 0.0 : *std::max_element(distances.begin(), distances.end());
    if (!MeasureInside(in, from, 0.0, reached, least, work, progress) ||
        !MeasureInside(out, to, in.farthest, 0.0, least, work, progress)) {
        return false;
    }
    report.measureWork = work.load();
    double sum = 0.0;
    for (const float d : distances) sum += d;
    report.maxMovedMillimetres = static_cast<float>(std::max(out.farthest, in.farthest));
    report.meanMovedMillimetres =
        distances.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(distances.size()));
    report.measured = true;
    return true;
}

}  // namespace

SimplifyReport SimplifyMesh(TriangleMesh& mesh, const MeshSimplifyOptions& options, const ProgressCallback& progress,
                            MovementTreeAhead* treeAhead) {
    const auto start = std::chrono::steady_clock::now();
    SimplifyReport report;
    report.detailLevel = options.detailLevel;
    report.trianglesBefore = mesh.indices.size() / 3;
    report.verticesBefore = mesh.vertices.size();
    report.trianglesAfter = report.trianglesBefore;
    report.verticesAfter = report.verticesBefore;
    // A mesh with a stray index would send the simplifier reading positions
    // out of range, so it is left as it is like an empty one.
    if (mesh.vertices.empty() || mesh.indices.empty() || !(options.detailLevel > 0.0f) || !IsValidMesh(mesh)) {
        return report;
    }

    // The simplifier only reads the input and builds a new mesh, so a stop
    // needs no copy to restore from: the input is simply never replaced.
    const auto stopped = [&report] {
        report.stopped = true;
        report.sourceVertex.clear();
        report.sourceTriangle.clear();
        report.trianglesAfter = report.trianglesBefore;
        report.verticesAfter = report.verticesBefore;
        report.measured = false;
        return report;
    };
    TriangleMesh result;
    std::optional<MovementTreeAhead> ahead;
    if (options.measureMovement) ahead.emplace(mesh);
    MovementTreeAhead* const started = ahead ? &*ahead : treeAhead;
    MeshSimplifier simplifier(mesh, options, report);
    if (!simplifier.Run(progress, result, [started] {
            if (started != nullptr) started->Start();
        })) {
        return stopped();
    }
    report.trianglesAfter = result.indices.size() / 3;
    report.verticesAfter = result.vertices.size();

    if (options.measureMovement && !MeasureSimplifyMovement(mesh, result, report, progress, &*ahead)) {
        return stopped();
    }
    ahead.reset();
    mesh.vertices = std::move(result.vertices);
    mesh.indices = std::move(result.indices);
    mesh.boundsMin = result.boundsMin;
    mesh.boundsMax = result.boundsMax;
    mesh.boundsValid = result.boundsValid;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

MovementTreeAhead::MovementTreeAhead(const TriangleMesh& input) : input_(input) {}

void MovementTreeAhead::Start() {
    if (started_) return;
    started_ = true;
    tree_ = StartOrDefer([this] {
        AabbTree tree;
        try {
            tree.Build(input_, TreeBoxes::kWhole, &cancel_);
        } catch (...) {
            // Stopped, or short of memory: the measure builds its own.
            return AabbTree{};
        }
        return tree;
    });
}

MovementTreeAhead::~MovementTreeAhead() {
    cancel_.stop = true;
    // One deferred for want of a thread is simply never run.
    if (tree_.valid() && tree_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) tree_.wait();
}

AabbTree MovementTreeAhead::Take(const TriangleMesh& input) {
    if (&input != &input_ || !tree_.valid()) return AabbTree{};
    // One deferred would be built here without a look at the callback: the
    // measure builds its own, which looks.
    if (tree_.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) return AabbTree{};
    return tree_.get();
}

bool MeasureSimplifyMovement(const TriangleMesh& input, const TriangleMesh& result, SimplifyReport& report,
                             const ProgressCallback& progress, MovementTreeAhead* ahead) {
    if (result.indices.empty()) return true;
    return ReportProgress(progress, kMeasuring, 1.0f) && MeasureMovement(input, result, report, progress, ahead);
}

MovementMeasureAhead::MovementMeasureAhead(const TriangleMesh& input, const TriangleMesh& result,
                                           const SimplifyReport& report, MovementTreeAhead* ahead)
    : input_(input), result_(result), ahead_(ahead) {
    measured_.detailLevel = report.detailLevel;
    measured_.sourceVertex = report.sourceVertex;
    measured_.sourceTriangle = report.sourceTriangle;
    done_ = StartOrDefer([this] {
        const ProgressCallback asked = [this](const std::string&, float) { return !stop_.load(); };
        try {
            // Behind the work the caller goes on with meanwhile (the damage
            // search, the cleanup and the checks), which waits on its result.
            return RunBehindOtherWork(
                [&] { return MeasureSimplifyMovement(input_, result_, measured_, asked, ahead_); });
        } catch (...) {
            // Short of memory: measured again where it is finished.
            return false;
        }
    });
}

MovementMeasureAhead::~MovementMeasureAhead() {
    stop_ = true;
    if (done_.valid() && done_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) done_.wait();
}

bool MovementMeasureAhead::Finish(const ProgressCallback& progress, SimplifyReport& report) {
    // One deferred for want of a thread is measured here, asking the callback.
    if (!done_.valid() || done_.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
        done_ = {};
        return MeasureSimplifyMovement(input_, result_, report, progress, ahead_);
    }
    while (done_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (!ReportProgress(progress, kMeasuring, 1.0f)) {
            stop_ = true;
            done_.wait();
            return false;
        }
    }
    if (!done_.get()) return MeasureSimplifyMovement(input_, result_, report, progress, nullptr);
    report.measured = measured_.measured;
    report.maxMovedMillimetres = measured_.maxMovedMillimetres;
    report.meanMovedMillimetres = measured_.meanMovedMillimetres;
    report.measureWork = measured_.measureWork;
    return true;
}

std::string DetailLevelName(float detailLevel) {
    struct Named {
        double value;
        double tolerance;
        const char* name;
    };
    static constexpr Named kLevels[] = {{0.001, 1e-6, "Extra high"},
                                        {0.01, 1e-5, "High"},
                                        {0.1, 1e-4, "Medium"},
                                        {0.5, 5e-4, "Low"},
                                        {1.0, 1e-3, "Extra low"}};
    // Levels arrive as floats: a value typed right at the edge of a tolerance
    // (0.0999 for 0.1) must not fall out by the float's own rounding error.
    for (const Named& level : kLevels) {
        if (std::fabs(static_cast<double>(detailLevel) - level.value) <= level.tolerance * 1.001) return level.name;
    }
    return {};
}

std::string FormatSimplifyReport(const SimplifyReport& report) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << "Mesh simplify";
    const std::string name = DetailLevelName(report.detailLevel);
    if (!name.empty()) out << " (" << name << ")";
    out << ": " << report.trianglesBefore << " to " << report.trianglesAfter << " triangles";
    if (report.trianglesBefore != 0) {
        out << " (" << std::setprecision(1)
            << static_cast<double>(report.trianglesAfter) * 100.0 / static_cast<double>(report.trianglesBefore)
            << "% kept)";
    }
    if (report.measured) {
        out << ", surface moved at most " << std::setprecision(3) << report.maxMovedMillimetres << " mm, "
            << report.meanMovedMillimetres << " mm on average";
    }
    out << ", " << std::setprecision(1) << report.seconds << " s";
    if (report.verticesHeldOnBed != 0) {
        out << "; " << report.verticesHeldOnBed << OneOrMany(report.verticesHeldOnBed, " vertex", " vertices")
            << " held on the bed";
    }
    if (report.refusedTip != 0 || report.refusedPinch != 0) {
        out << "; refused " << report.refusedTip
            << OneOrMany(report.refusedTip, " merge that would tip a triangle, ", " merges that would tip a triangle, ")
            << report.refusedPinch << " that would pinch the surface";
    }
    if (report.stopped) out << " - stopped, the mesh is as it was";
    return out.str();
}

}  // namespace ridgeforge::mesh
