// The solid relief's estimate held against what the relief really
// allocates: every allocation of this test program is counted, and the
// peak of the bytes held during one relief is compared with the estimate
// made before it.
#include "relief/displacement/SolidReliefEstimate.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <tuple>

#include "mesh/AabbTree.h"
#include "mesh/TestShapes.h"
#include "mesh/remesh/Remesh.h"
#include "relief/displacement/SolidDisplacement.h"
#include "testing/ReliefStressParts.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"

namespace {

std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

void* Counted(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const std::int64_t now = held.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                             static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t top = peak.load();
    while (now > top && !peak.compare_exchange_weak(top, now)) {}
    return p;
}

void Uncounted(void* p) {
    if (p == nullptr) return;
    held.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
// The standard library's temporary buffers ask for memory without throwing
// and give it back through the plain delete: both sides must be ours.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Counted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Counted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }

namespace ridgeforge::mesh {
namespace {

// Bumps of `amplitude` mm a few cells across, out and in.
std::vector<float> Bumps(const TriangleMesh& part, float amplitude, float period) {
    std::vector<float> heights(part.vertices.size());
    for (std::size_t v = 0; v < heights.size(); ++v) {
        const Vec3f p = part.vertices[v].position * (6.2831853f / period);
        heights[v] = amplitude * std::sin(p.x) * std::sin(p.y + 0.7f) * std::cos(p.z * 0.9f);
    }
    return heights;
}

TriangleMesh Contoured(TriangleMesh part, float cell) {
    RemeshSettings settings;
    settings.method = kRemeshContour;
    settings.targetEdgeMillimetres = cell;
    Remesh(part, settings, {});
    return part;
}

// The figures the relief works out before its work, held against the bytes
// it really holds at its peak and the blocks and cells it really makes, on
// a sphere, a box with and without relief, a wide thin plate, a bed plate
// of ribs, holes and letters, a hollow box (two shells) and two boxes that
// cross. Bumps of a cell or two over a period of eight cells fold the
// surface about as a blurred texture does. The blocks are those the build
// chooses, exactly while no height is held; the peak and the cells within a
// factor of 1.6 either way.
TEST(SolidReliefEstimate, HoldsAgainstWhatTheReliefReallyNeeds) {
    struct Case {
        std::string name;
        TriangleMesh part;
        float cell;
        float amplitude;
    };
    std::vector<Case> cases;
    cases.push_back({"sphere", Contoured(MakeTestSphere(15.0f), 0.3f), 0.3f, 0.6f});
    cases.push_back({"box", Contoured(test::MakeBox({0, 0, 0}, {40, 25, 12}), 0.25f), 0.25f, 0.5f});
    cases.push_back({"bare box", Contoured(test::MakeBox({0, 0, 0}, {40, 25, 12}), 0.25f), 0.25f, 0.0f});
    cases.push_back({"plate", Contoured(test::MakeBox({0, 0, 0}, {120, 120, 4}), 0.4f), 0.4f, 1.0f});
    cases.push_back({"bed plate", Contoured(test::MakeBedPlate(60.0f), 0.4f), 0.4f, 0.5f});
    cases.push_back({"hollow box", test::MakeHollowBox(), 0.25f, 0.2f});
    cases.push_back({"crossing boxes", Contoured(test::MakeOverlappingBoxes(), 0.3f), 0.3f, 0.5f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> heights = Bumps(c.part, c.amplitude, 8.0f * c.cell);
        AabbTree tree;
        tree.Build(c.part);
        SolidDisplacementOptions options;
        options.cellSize = c.cell;
        TriangleMesh out;
        SolidDisplacementReport report;
        const std::int64_t before = held.load();
        peak.store(before);
        ASSERT_TRUE(DisplaceSolid(c.part, heights, options, {}, out, report, &tree));
        const double real = static_cast<double>(peak.load() - before);
        if (report.heightsHeld == 0) {
            EXPECT_EQ(report.blocksEstimate, report.blocksStored);
        } else {
            EXPECT_GE(report.blocksEstimate, report.blocksStored);
        }
        EXPECT_GE(report.peakBytesEstimate, real / 1.6);
        EXPECT_LE(report.peakBytesEstimate, real * 1.6);
    }
}

// The bound is the estimate's own lattice with every brick stored, worked
// out by hand for a cube 8 mm a side at a cell of 0.5 mm and no height: a
// band of 1 mm and a margin of 2 mm make 12 / 0.5 + 1 = 25 voxels along
// each axis, 4 bricks of 8, so 64 bricks of 2,560 + 8,192 bytes and a
// lattice of 64 x 5 + 25 x 25 x 4 bytes. The estimate, with and without
// the tree, places the same lattice and keeps no more bricks; a rod 60 mm
// long along the diagonal, whose bricks are few in a box of many, and a
// cut plane through the cube hold it too. A broken part bounds nothing.
TEST(SolidReliefEstimate, TheBoundIsTheLatticeWithEveryBrickStored) {
    SolidReliefEstimate bound;
    const TriangleMesh cube = test::MakeBox({0, 0, 0}, {8, 8, 8});
    ASSERT_TRUE(BoundSolidRelief(cube, 0.5, 0.0, -1.0e6f, 1, bound));
    EXPECT_EQ(bound.fieldSize[0], 25);
    EXPECT_EQ(bound.fieldSize[2], 25);
    EXPECT_EQ(bound.bricks, 64u);
    EXPECT_DOUBLE_EQ(bound.latticeBytes, 64.0 * 5.0 + 25.0 * 25.0 * 4.0);
    EXPECT_DOUBLE_EQ(bound.fieldBytes, 64.0 * (2560.0 + 8192.0));
    EXPECT_TRUE(bound.fits);
    const TriangleMesh rod = test::MakeFanCappedRod(0.5f, 60.0f, 16, {1, 1, 1});
    for (const auto& [part, cell, height, cut] :
         {std::tuple{&cube, 0.5, 0.0, -1.0e6f}, std::tuple{&cube, 0.25, -0.7, 3.1f},
          std::tuple{&rod, 0.3, 0.4, -1.0e6f}}) {
        SCOPED_TRACE(cell);
        ASSERT_TRUE(BoundSolidRelief(*part, cell, height, cut, 1, bound));
        AabbTree tree;
        tree.Build(*part);
        for (const AabbTree* with : {static_cast<const AabbTree*>(nullptr), static_cast<const AabbTree*>(&tree)}) {
            const SolidReliefEstimate estimate = EstimateSolidRelief(*part, with, cell, height, cut, 1);
            EXPECT_EQ(bound.latticeBytes, estimate.latticeBytes);
            for (int a = 0; a < 3; ++a) EXPECT_EQ(bound.fieldSize[a], estimate.fieldSize[a]);
            EXPECT_GE(bound.bricks, estimate.bricks);
            EXPECT_GE(bound.fieldBytes, estimate.fieldBytes);
        }
    }
    ASSERT_TRUE(BoundSolidRelief(rod, 0.3, 0.4, -1.0e6f, 1, bound));
    EXPECT_GT(bound.bricks, 4 * EstimateSolidRelief(rod, nullptr, 0.3, 0.4, -1.0e6f, 1).bricks);
    TriangleMesh broken = cube;
    broken.indices.push_back(0);
    EXPECT_FALSE(BoundSolidRelief(broken, 0.5, 0.0, 0.0f, 1, bound));
    EXPECT_EQ(bound.bricks, 0u);
}

}  // namespace
}  // namespace ridgeforge::mesh
