// The first further runs hold the input under the damaged triangles' boxes,
// the later ones around their corners too; holds add up from run to run, so
// each run changes less than the one before, and the last one changes
// nothing at all.
#include "relief/repair/SimplifyWithoutDamage.h"

#include <iterator>

#include "mesh/CancellableLoop.h"
#include "relief/repair/SimplifyDamage.h"

namespace ridgeforge::mesh {
namespace {

// For each further run, whether it holds the input around the damaged
// triangles' corners too, or only under the triangles themselves.
constexpr bool kHoldAroundCorners[] = {false, false, true, true};

}  // namespace

std::vector<std::uint8_t> CombineHeld(const std::vector<std::uint8_t>& held, const std::vector<std::uint8_t>* own) {
    std::vector<std::uint8_t> both = held;
    if (own && own->size() == both.size()) {
        for (std::size_t t = 0; t < both.size(); ++t) both[t] = both[t] || (*own)[t] ? 1 : 0;
    }
    return both;
}

bool SimplifyWithoutNewDamage(const TriangleMesh& input, const SimplifyPass& pass, const ProgressCallback& progress,
                              const char* stage, SimplifyPassResult& out) {
    std::vector<std::uint8_t> hold;
    for (std::size_t round = 0;; ++round) {
        pass(round == 0 ? nullptr : &hold, out);
        if (out.stopped) return false;
        if (round > std::size(kHoldAroundCorners)) return true;
        CancelContext cancel;
        cancel.callback = &progress;
        cancel.stageName = stage;
        cancel.fraction = 1.0f;
        std::vector<std::uint32_t> damaged;
        try {
            damaged = FindSimplifyDamage(input, out.mesh, out.vertexMap, out.faceMap, &cancel);
        } catch (const Stopped&) {
            out.stopped = true;
            return false;
        }
        if (!ReportProgress(progress, stage, 1.0f)) {
            out.stopped = true;
            return false;
        }
        if (damaged.empty()) return true;
        if (round == std::size(kHoldAroundCorners)) {
            hold.assign(input.TriangleCount(), 1);
            continue;
        }
        const std::vector<std::uint8_t> more = HoldAroundDamage(input, out.mesh, damaged, kHoldAroundCorners[round]);
        hold = CombineHeld(more, hold.empty() ? nullptr : &hold);
    }
}

SimplifyReport SimplifyMeshWithoutNewDamage(TriangleMesh& mesh, const MeshSimplifyOptions& options,
                                            const ProgressCallback& progress) {
    const std::vector<std::uint8_t>* own = options.heldTriangles;
    std::vector<std::uint8_t> held;
    SimplifyReport report;
    const SimplifyPass pass = [&](const std::vector<std::uint8_t>* hold, SimplifyPassResult& out) {
        MeshSimplifyOptions run = options;
        if (hold) {
            held = CombineHeld(*hold, own);
            run.heldTriangles = &held;
        }
        out.mesh = mesh;
        report = SimplifyMesh(out.mesh, run, progress);
        out.stopped = report.stopped;
        out.vertexMap = report.sourceVertex;
        out.faceMap = report.sourceTriangle;
    };
    SimplifyPassResult result;
    if (!SimplifyWithoutNewDamage(mesh, pass, progress, "Simplifying the mesh", result)) {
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
    mesh = std::move(result.mesh);
    return report;
}

}  // namespace ridgeforge::mesh
