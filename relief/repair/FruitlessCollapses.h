// The export fixes' collapse attempts that did not help, remembered so that
// an attempt on the very input of one already made is not made again.
//
// An attempt reads the mesh's positions, corners and bounds, the region it
// may change and its settings, and nothing else; the simplifier and the
// crossing search it runs give the same answer to the same input, so an
// attempt that left no fewer triangles, or left a number of crossings, does
// so again on that input. Relaxing that cannot part what it found leaves the
// mesh as it began, and a region that already holds the whole part grows no
// further, so a part whose crossings no bounded move parts meets the same
// attempt again and again: within one call and in each round of Save STL's
// check. It pays for it once.
//
// While a FruitlessCollapsesScope lives on a thread, the fixes on that thread
// keep their last fruitless attempt in it, from call to call; a call with no
// scope on its thread opens one of its own. A scope holds one copy of the
// mesh's positions and corners and lets go of it when it ends. Scopes nest;
// the innermost one is used.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "mesh/TriangleMesh.h"

namespace ridgeforge::mesh {

// Everything one collapse attempt reads.
struct CollapseInput {
    const TriangleMesh& mesh;
    const std::vector<std::uint32_t>& region;  // the triangles it may change
    std::uint64_t removeAtLeast;
    std::int32_t bedAxis;
    float edgeLength;
};

// What a fruitless attempt left: no fewer triangles than its mesh had, or a
// copy holding `crossingsAfter` crossing triangles.
struct CollapseOutcome {
    bool fewerTriangles = false;
    std::uint64_t crossingsAfter = 0;
};

class FruitlessCollapsesScope {
public:
    FruitlessCollapsesScope();
    ~FruitlessCollapsesScope();
    FruitlessCollapsesScope(const FruitlessCollapsesScope&) = delete;
    FruitlessCollapsesScope& operator=(const FruitlessCollapsesScope&) = delete;

    static bool OnThisThread();

    // Attempts answered from the memory.
    std::uint64_t Recalled() const { return recalled_; }

    struct Memory;

private:
    friend std::optional<CollapseOutcome> RecallFruitlessCollapse(const CollapseInput&);
    friend void RememberFruitlessCollapse(const CollapseInput&, const CollapseOutcome&);

    std::unique_ptr<Memory> memory_;
    FruitlessCollapsesScope* outer_ = nullptr;
    std::uint64_t recalled_ = 0;
};

// The outcome of the remembered attempt when it read exactly this input
// (positions, bounds and numbers bit for bit); otherwise, or with no scope on
// the thread, none.
std::optional<CollapseOutcome> RecallFruitlessCollapse(const CollapseInput& input);

// Keeps this attempt in the thread's scope, if there is one, in place of the
// one before.
void RememberFruitlessCollapse(const CollapseInput& input, const CollapseOutcome& outcome);

}  // namespace ridgeforge::mesh
