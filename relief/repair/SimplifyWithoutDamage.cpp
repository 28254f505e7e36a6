// The first further runs hold only the input around the damaged triangles'
// own corners, which refuses the collapses that made them and little else;
// the next hold the input under the damaged triangles' boxes, the later ones
// around their corners' triangles too. Holds add up from run to run, so each
// run changes less than the one before, and the last one changes nothing.
#include "relief/repair/SimplifyWithoutDamage.h"

#include <chrono>
#include <iterator>
#include <optional>

#include "mesh/CancellableLoop.h"
#include "mesh/Transform.h"
#include "relief/repair/SimplifyDamage.h"

namespace ridgeforge::mesh {
namespace {

// What each further run holds of the input: the triangles at the damaged
// triangles' own corners, those under the triangles' boxes, or those under
// the boxes of the triangles and of every triangle at their corners.
enum class Hold { kCorners, kUnder, kAroundCorners };
constexpr Hold kHolds[] = {Hold::kCorners, Hold::kCorners,       Hold::kUnder,
                           Hold::kUnder,   Hold::kAroundCorners, Hold::kAroundCorners};

// Every input triangle with a corner that is a damaged triangle's corner.
std::vector<std::uint8_t> HoldAtCorners(const TriangleMesh& input, const TriangleMesh& result,
                                        const std::vector<std::uint32_t>& vertexMap,
                                        const std::vector<std::uint32_t>& damaged) {
    std::vector<std::uint8_t> corner(input.vertices.size(), 0);
    for (const std::uint32_t t : damaged) {
        for (int k = 0; k < 3; ++k) corner[vertexMap[result.indices[3 * std::size_t{t} + k]]] = 1;
    }
    std::vector<std::uint8_t> held(input.TriangleCount(), 0);
    for (std::size_t t = 0; t < held.size(); ++t) {
        held[t] = corner[input.indices[3 * t]] || corner[input.indices[3 * t + 1]] || corner[input.indices[3 * t + 2]];
    }
    return held;
}

}  // namespace

std::vector<std::uint8_t> CombineHeld(const std::vector<std::uint8_t>& held, const std::vector<std::uint8_t>* own) {
    std::vector<std::uint8_t> both = held;
    if (own && own->size() == both.size()) {
        for (std::size_t t = 0; t < both.size(); ++t) both[t] = both[t] || (*own)[t] ? 1 : 0;
    }
    return both;
}

bool SimplifyWithoutNewDamage(const TriangleMesh& input, const SimplifyPass& pass, const ProgressCallback& progress,
                              const char* stage, SimplifyPassResult& out, const Vec3f& writtenShift) {
    const bool far = !(writtenShift == Vec3f{});
    const TriangleMesh writtenInput = far ? AsWritten(input, writtenShift) : TriangleMesh{};
    std::vector<std::uint8_t> hold;
    for (std::size_t round = 0;; ++round) {
        pass(round == 0 ? nullptr : &hold, out);
        if (out.stopped) return false;
        if (round > std::size(kHolds)) return true;
        CancelContext cancel;
        cancel.callback = &progress;
        cancel.stageName = stage;
        cancel.fraction = 1.0f;
        std::vector<std::uint32_t> damaged;
        try {
            damaged = far ? FindSimplifyDamage(writtenInput, AsWritten(out.mesh, writtenShift), out.vertexMap,
                                               out.faceMap, &cancel)
                          : FindSimplifyDamage(input, out.mesh, out.vertexMap, out.faceMap, &cancel);
        } catch (const Stopped&) {
            out.stopped = true;
            return false;
        }
        if (!ReportProgress(progress, stage, 1.0f)) {
            out.stopped = true;
            return false;
        }
        if (damaged.empty()) return true;
        if (round == std::size(kHolds)) {
            hold.assign(input.TriangleCount(), 1);
            continue;
        }
        const std::vector<std::uint8_t> more =
            kHolds[round] == Hold::kCorners
                ? HoldAtCorners(input, out.mesh, out.vertexMap, damaged)
                : HoldAroundDamage(input, out.mesh, damaged, kHolds[round] == Hold::kAroundCorners);
        hold = CombineHeld(more, hold.empty() ? nullptr : &hold);
    }
}

SimplifyReport SimplifyMeshWithoutNewDamage(TriangleMesh& mesh, const MeshSimplifyOptions& options,
                                            const ProgressCallback& progress, const Vec3f& writtenShift) {
    const std::vector<std::uint8_t>* own = options.heldTriangles;
    std::vector<std::uint8_t> held;
    SimplifyReport report;
    std::optional<MovementTreeAhead> ahead;
    if (options.measureMovement) ahead.emplace(mesh);
    SimplifyPassResult result;
    // The first run is mostly the one kept: it is measured on a thread of
    // its own while its damage is looked for, and let go if it is run again.
    std::optional<MovementMeasureAhead> first;
    const SimplifyPass pass = [&](const std::vector<std::uint8_t>* hold, SimplifyPassResult& out) {
        first.reset();
        MeshSimplifyOptions run = options;
        run.measureMovement = false;
        if (hold) {
            held = CombineHeld(*hold, own);
            run.heldTriangles = &held;
        }
        out.mesh = mesh;
        report = SimplifyMesh(out.mesh, run, progress, ahead ? &*ahead : nullptr);
        out.stopped = report.stopped;
        out.vertexMap = report.sourceVertex;
        out.faceMap = report.sourceTriangle;
        if (!hold && !out.stopped && options.measureMovement) first.emplace(mesh, out.mesh, report, &*ahead);
    };
    const auto measured = [&] {
        const auto start = std::chrono::steady_clock::now();
        const bool whole = first ? first->Finish(progress, report)
                                 : MeasureSimplifyMovement(mesh, result.mesh, report, progress, &*ahead);
        report.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return whole;
    };
    if (!SimplifyWithoutNewDamage(mesh, pass, progress, "Simplifying the mesh", result, writtenShift) ||
        (options.measureMovement && !measured())) {
        // Stopped after a finished run: as a stop inside it would have left it.
        report.stopped = true;
        report.trianglesAfter = report.trianglesBefore;
        report.verticesAfter = report.verticesBefore;
        report.measured = false;
        report.seconds = 0.0;
        report.sourceVertex.clear();
        report.sourceTriangle.clear();
        return report;
    }
    first.reset();
    ahead.reset();
    mesh = std::move(result.mesh);
    return report;
}

}  // namespace ridgeforge::mesh
