// The memory is one attempt: its mesh's positions, corners and bounds, its
// region and settings, and what it left. Floats are compared by their bits,
// so that -0 and +0, or two NaNs, never pass for each other; the normals are
// not kept, as no step of an attempt reads them.
#include "relief/repair/FruitlessCollapses.h"

#include "mesh/FloatSpacing.h"
#include "relief/validation/KeptMesh.h"

namespace ridgeforge::mesh {

struct FruitlessCollapsesScope::Memory {
    KeptMesh mesh;
    std::vector<std::uint32_t> region;
    std::uint64_t removeAtLeast = 0;
    std::int32_t bedAxis = 0;
    float edgeLength = 0.0f;
    CollapseOutcome outcome;
};

namespace {

thread_local FruitlessCollapsesScope* innermost = nullptr;

bool SameInput(const FruitlessCollapsesScope::Memory& known, const CollapseInput& input) {
    return known.removeAtLeast == input.removeAtLeast && known.bedAxis == input.bedAxis &&
           SameBits(known.edgeLength, input.edgeLength) && known.region == input.region &&
           known.mesh.SameAs(input.mesh);
}

}  // namespace

FruitlessCollapsesScope::FruitlessCollapsesScope() : outer_(innermost) { innermost = this; }

FruitlessCollapsesScope::~FruitlessCollapsesScope() { innermost = outer_; }

bool FruitlessCollapsesScope::OnThisThread() { return innermost != nullptr; }

std::optional<CollapseOutcome> RecallFruitlessCollapse(const CollapseInput& input) {
    FruitlessCollapsesScope* scope = innermost;
    if (scope == nullptr || !scope->memory_ || !SameInput(*scope->memory_, input)) return std::nullopt;
    ++scope->recalled_;
    return scope->memory_->outcome;
}

void RememberFruitlessCollapse(const CollapseInput& input, const CollapseOutcome& outcome) {
    FruitlessCollapsesScope* scope = innermost;
    if (scope == nullptr) return;
    if (!scope->memory_) scope->memory_ = std::make_unique<FruitlessCollapsesScope::Memory>();
    FruitlessCollapsesScope::Memory& known = *scope->memory_;
    known.mesh.Keep(input.mesh, KeptMesh::kBounds);
    known.region = input.region;
    known.removeAtLeast = input.removeAtLeast;
    known.bedAxis = input.bedAxis;
    known.edgeLength = input.edgeLength;
    known.outcome = outcome;
}

}  // namespace ridgeforge::mesh
