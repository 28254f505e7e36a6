// How far a simplification moved the surface, measured past the
// simplification itself. Over millions of triangles the measure takes
// seconds on every processor, while the cleanup and the checks that follow
// the simplification leave most processors idle; so the measure owns the
// input and a copy of the result, runs on a thread of its own, and the
// caller goes on with its own result meanwhile and takes the figures only
// when it writes its report.
//
// Needs: the simplification's input, handed over whole (it is read until the
// figures are taken), and later the result with the report whose maps lead
// back to that input.
// Returns: from Finish, the report's measured figures and the measure's work
// exactly as SimplifyMesh gives them when it measures, or false when the
// callback said stop; let go unfinished, the measure stops and is waited for.
#pragma once

#include <optional>

#include "mesh/Progress.h"
#include "mesh/TriangleMesh.h"
#include "mesh/simplify/SimplifyMesh.h"

namespace ridgeforge::mesh {

class MovementMeasureBeside {
public:
    explicit MovementMeasureBeside(TriangleMesh input);
    ~MovementMeasureBeside() = default;
    MovementMeasureBeside(const MovementMeasureBeside&) = delete;
    MovementMeasureBeside& operator=(const MovementMeasureBeside&) = delete;

    const TriangleMesh& Input() const { return input_; }
    // The input's tree, for the simplification to start once its collapses
    // begin (MovementTreeAhead); null once the input was handed back.
    MovementTreeAhead* Tree() { return tree_ ? &*tree_ : nullptr; }

    // Starts measuring a copy of `result` against the input, with the maps
    // of `report`; a measure started before is stopped first.
    void Start(const TriangleMesh& result, const SimplifyReport& report);
    bool Started() const { return measure_.has_value(); }
    // Stops a started measure, whose result was not kept.
    void Drop() { measure_.reset(); }

    // Waits for the measure started last, asking the callback meanwhile under
    // the measure's own text; fills the report's measured figures and adds
    // the time waited to its seconds. False when the callback said stop or
    // no measure was started.
    bool Finish(const ProgressCallback& progress, SimplifyReport& report);

    // Stops the measure and the tree and hands the input back.
    TriangleMesh Release();

private:
    // Declared in the order they are made: each of the later ones reads the
    // ones before, and is let go first.
    TriangleMesh input_;
    TriangleMesh result_;
    std::optional<MovementTreeAhead> tree_;
    std::optional<MovementMeasureAhead> measure_;
};

}  // namespace ridgeforge::mesh
