// Every simplification the program runs (the relief's simplify stage, the
// input-mesh tool, the export fixes' collapses) leaves no crossing or fold
// that its input did not have. A pass tests each collapse only against the
// surface near it, so its result is checked as a whole (SimplifyDamage.h) and,
// where it crossed or folded anew, the pass runs again from the input with
// those places held, a little wider each time; when that has not helped, a
// last run holds the whole input, so the pass changes nothing.
//
// Needs: the pass's input and a pass that can be run again with some input
// triangles held (their corners stay where they are), giving its result with
// maps back to the input.
// Returns: false when the pass was stopped, or the progress callback said
// stop during or after the search for damage (seconds on a part of millions
// of triangles); the result is then not to be used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mesh/Progress.h"
#include "mesh/TriangleMesh.h"
#include "mesh/simplify/MovementBeside.h"
#include "mesh/simplify/SimplifyMesh.h"

namespace ridgeforge::mesh {

// One run of a pass: its result, for each result vertex and triangle the
// input's it came from, and whether it was stopped.
struct SimplifyPassResult {
    TriangleMesh mesh;
    std::vector<std::uint32_t> vertexMap;
    std::vector<std::uint32_t> faceMap;
    bool stopped = false;
};

// Runs the pass once: held bytes per input triangle (null on the first run).
using SimplifyPass = std::function<void(const std::vector<std::uint8_t>* held, SimplifyPassResult& out)>;

// `writtenShift` is where the result will be written, when the pass works
// on the part moved next to the origin: far out the file's floats round the
// result more coarsely than the pass's own tests allow for and can tip a flat
// sliver over, so the damage is judged on both meshes as they will be written.
bool SimplifyWithoutNewDamage(const TriangleMesh& input, const SimplifyPass& pass, const ProgressCallback& progress,
                              const char* stage, SimplifyPassResult& out, const Vec3f& writtenShift = {});

// The held bytes and a caller's own (may be null or of another length, then
// ignored), together.
std::vector<std::uint8_t> CombineHeld(const std::vector<std::uint8_t>& held, const std::vector<std::uint8_t>* own);

// SimplifyMesh with the guarantee: `options.heldTriangles` stays held in every
// run. The mesh changes only when the run was not stopped; the report is that
// of the run whose result it holds, with its maps back to the input. With
// `beside`, how far the surface moved is left measuring there, beside what
// the caller does next, for the caller to finish into the report
// (MovementMeasureBeside::Finish); without it the report holds the figures.
SimplifyReport SimplifyMeshWithoutNewDamage(TriangleMesh& mesh, const MeshSimplifyOptions& options,
                                            const ProgressCallback& progress, const Vec3f& writtenShift = {},
                                            std::unique_ptr<MovementMeasureBeside>* beside = nullptr);

}  // namespace ridgeforge::mesh
