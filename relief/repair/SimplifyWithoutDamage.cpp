// The first further runs hold only the input around the damaged triangles'
// own corners, which refuses the collapses that made them and little else;
// the next hold the input under the damaged triangles' boxes, the later ones
// around their corners' triangles too. Holds add up from run to run, so each
// run changes less than the one before, and the last one changes nothing.
#include "relief/repair/SimplifyWithoutDamage.h"

#include <iterator>
#include <memory>
#include <utility>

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
                                            const ProgressCallback& progress, const Vec3f& writtenShift,
                                            std::unique_ptr<MovementMeasureBeside>* beside) {
    const std::vector<std::uint8_t>* own = options.heldTriangles;
    std::vector<std::uint8_t> held;
    SimplifyReport report;
    // The measure reads the input until its figures are taken, which may be
    // after this returns: it holds the input, and hands it back on a stop.
    std::unique_ptr<MovementMeasureBeside> measure;
    if (options.measureMovement) measure = std::make_unique<MovementMeasureBeside>(std::move(mesh));
    const TriangleMesh& input = measure ? measure->Input() : mesh;
    const auto putBack = [&] {
        if (measure) mesh = measure->Release();
        measure.reset();
    };
    SimplifyPassResult result;
    // The first run is mostly the one kept: it is measured on a thread of
    // its own while its damage is looked for, and let go if it is run again.
    const SimplifyPass pass = [&](const std::vector<std::uint8_t>* hold, SimplifyPassResult& out) {
        if (measure) measure->Drop();
        MeshSimplifyOptions run = options;
        run.measureMovement = false;
        if (hold) {
            held = CombineHeld(*hold, own);
            run.heldTriangles = &held;
        }
        out.mesh = input;
        report = SimplifyMesh(out.mesh, run, progress, measure ? measure->Tree() : nullptr);
        out.stopped = report.stopped;
        out.vertexMap = report.sourceVertex;
        out.faceMap = report.sourceTriangle;
        if (!hold && !out.stopped && measure) measure->Start(out.mesh, report);
    };
    bool whole = false;
    try {
        whole = SimplifyWithoutNewDamage(input, pass, progress, "Simplifying the mesh", result, writtenShift);
        if (whole && measure && !measure->Started()) measure->Start(result.mesh, report);
        if (whole && measure && beside == nullptr) whole = measure->Finish(progress, report);
    } catch (...) {
        putBack();
        throw;
    }
    if (!whole) {
        putBack();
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
    if (beside != nullptr) *beside = std::move(measure);
    measure.reset();
    mesh = std::move(result.mesh);
    return report;
}

}  // namespace ridgeforge::mesh
