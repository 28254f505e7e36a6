// The memory is one mesh and its list. Two meshes are the same to the search
// when a one-to-one map between their vertex numbers carries every corner of
// the first onto the same corner of the second at the same position
// (KeptMesh::SameUpToRenumbering).
#include "relief/validation/KnownCrossings.h"

#include <limits>

#include "relief/validation/KeptMesh.h"
#include "mesh/SortUnique.h"
#include "relief/validation/SelfIntersections.h"

namespace ridgeforge::mesh {

namespace {
constexpr std::uint64_t kPairsUncounted = std::numeric_limits<std::uint64_t>::max();
}  // namespace

struct KnownCrossingsScope::Memory {
    KeptMesh mesh;
    std::vector<std::uint32_t> crossings;
    std::uint64_t pairs = kPairsUncounted;  // the crossing pairs, when a whole search counted them
};

namespace {

thread_local KnownCrossingsScope* innermost = nullptr;

}  // namespace

KnownCrossingsScope::KnownCrossingsScope() : outer_(innermost) { innermost = this; }

KnownCrossingsScope::~KnownCrossingsScope() { innermost = outer_; }

std::vector<std::uint32_t> CrossingTriangles(const TriangleMesh& mesh, bool* stoppedEarly, CancelContext* cancel,
                                             std::uint64_t* pairs) {
    KnownCrossingsScope* scope = innermost;
    if (scope != nullptr && scope->memory_ && (pairs == nullptr || scope->memory_->pairs != kPairsUncounted) &&
        scope->memory_->mesh.SameUpToRenumbering(mesh)) {
        ++scope->recalled_;
        if (stoppedEarly != nullptr) *stoppedEarly = false;
        if (pairs != nullptr) *pairs = scope->memory_->pairs;
        return scope->memory_->crossings;
    }
    bool stopped = false;
    std::vector<std::uint32_t> crossings = SelfIntersectingTriangles(mesh, nullptr, &stopped, cancel);
    const std::uint64_t found = crossings.size() / 2;
    if (pairs != nullptr) *pairs = found;
    SortUnique(crossings);
    if (!stopped) {
        RememberCrossings(mesh, crossings);
        if (scope != nullptr && scope->memory_) scope->memory_->pairs = found;
    }
    if (stoppedEarly != nullptr) *stoppedEarly = stopped;
    return crossings;
}

void RememberCrossings(const TriangleMesh& mesh, const std::vector<std::uint32_t>& crossings) {
    KnownCrossingsScope* scope = innermost;
    if (scope == nullptr) return;
    scope->memory_.reset();
    if (!IsValidMesh(mesh)) return;
    auto memory = std::make_unique<KnownCrossingsScope::Memory>();
    memory->mesh.Keep(mesh);
    memory->crossings = crossings;
    scope->memory_ = std::move(memory);
}

}  // namespace ridgeforge::mesh
