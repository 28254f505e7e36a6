// The memory is one attempt: its mesh's positions and corners, its bounds,
// region and settings, and what it left. Floats are compared by their bits,
// so that -0 and +0, or two NaNs, never pass for each other; the normals are
// not kept, as no step of an attempt reads them.
#include "relief/repair/FruitlessCollapses.h"

#include "mesh/FloatSpacing.h"

namespace ridgeforge::mesh {

struct FruitlessCollapsesScope::Memory {
    std::vector<Vec3f> positions;
    std::vector<std::uint32_t> indices;
    Vec3f boundsMin;
    Vec3f boundsMax;
    bool boundsValid = false;
    std::vector<std::uint32_t> region;
    std::uint64_t removeAtLeast = 0;
    std::int32_t bedAxis = 0;
    float edgeLength = 0.0f;
    CollapseOutcome outcome;
};

namespace {

thread_local FruitlessCollapsesScope* innermost = nullptr;

bool SameInput(const FruitlessCollapsesScope::Memory& known, const CollapseInput& input) {
    const TriangleMesh& mesh = input.mesh;
    if (known.removeAtLeast != input.removeAtLeast || known.bedAxis != input.bedAxis ||
        !SameBits(known.edgeLength, input.edgeLength) || known.boundsValid != mesh.boundsValid ||
        !SameBits(known.boundsMin, mesh.boundsMin) || !SameBits(known.boundsMax, mesh.boundsMax) ||
        known.positions.size() != mesh.vertices.size() || known.region != input.region ||
        known.indices != mesh.indices) {
        return false;
    }
    for (std::size_t v = 0; v < known.positions.size(); ++v) {
        if (!SameBits(known.positions[v], mesh.vertices[v].position)) return false;
    }
    return true;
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
    const TriangleMesh& mesh = input.mesh;
    known.positions.resize(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) known.positions[v] = mesh.vertices[v].position;
    known.indices = mesh.indices;
    known.boundsMin = mesh.boundsMin;
    known.boundsMax = mesh.boundsMax;
    known.boundsValid = mesh.boundsValid;
    known.region = input.region;
    known.removeAtLeast = input.removeAtLeast;
    known.bedAxis = input.bedAxis;
    known.edgeLength = input.edgeLength;
    known.outcome = outcome;
}

}  // namespace ridgeforge::mesh
