#include "mesh/shells/PatchBounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/OverlappingSlivers.h"
#include "testing/StressParts.h"

namespace ridgeforge::mesh {
namespace {

// The triangles below a node, whole.
void Below(const AabbTree& tree, std::uint32_t node, std::vector<std::uint32_t>& out) {
    const AabbNode& n = tree.nodes[node];
    if (n.triangleCount != 0) {
        for (std::uint32_t i = n.firstTriangle; i < n.firstTriangle + n.triangleCount; ++i) {
            out.push_back(tree.triangleOrder[i]);
        }
        return;
    }
    Below(tree, node + 1, out);
    Below(tree, n.secondChild, out);
}

// Every node's bound holds for every triangle below it, worked out directly
// from the triangle: its unit normal within the stray of the node's normal,
// each corner within the radius of the middle and within the slab along the
// normal, and the middle's place against its plane within the plane range.
// Parts: a sphere round a sphere (smooth sheets), a twisted prism of long
// slivers in a turned frame, and a hollow sphere (sheets facing each other).
TEST(BoundPatches, EveryNodeBoundsTheTrianglesBelowIt) {
    const TriangleMesh parts[] = {test::MakeNestedSpheres(2, 12, 0.3f), test::MakeTwistedPrism(std::uint32_t{40}),
                                  test::MakeHollowSphere(10.0f, 0.4f, 10)};
    for (const TriangleMesh& part : parts) {
        for (const TreeBoxes boxes : {TreeBoxes::kWhole, TreeBoxes::kFitted}) {
            AabbTree tree;
            tree.Build(part, boxes);
            const std::vector<PatchBound> bounds = BoundPatches(part, tree);
            ASSERT_EQ(bounds.size(), tree.nodes.size());
            for (std::uint32_t node = 0; node < tree.nodes.size(); ++node) {
                const PatchBound& b = bounds[node];
                ASSERT_NEAR(Length(b.normal), 1.0, 1e-12);
                std::vector<std::uint32_t> below;
                Below(tree, node, below);
                for (const std::uint32_t t : below) {
                    Vec3d p[3];
                    for (int k = 0; k < 3; ++k) {
                        p[k] = tree.InFrame(ToDouble(part.vertices[part.indices[3 * std::size_t{t} + k]].position));
                    }
                    const Vec3d cross = Cross(p[1] - p[0], p[2] - p[0]);
                    const Vec3d own = Length(cross) > 0.0 ? cross / Length(cross) : Vec3d{};
                    constexpr double kRounding = 1e-9;
                    EXPECT_LE(Length(own - b.normal), b.stray + kRounding) << node << " " << t;
                    const double plane = Dot(own, p[0] - b.middle);
                    EXPECT_GE(plane, b.planeLow - kRounding) << node << " " << t;
                    EXPECT_LE(plane, b.planeHigh + kRounding) << node << " " << t;
                    for (const Vec3d& corner : p) {
                        EXPECT_LE(Length(corner - b.middle), b.radius + kRounding) << node << " " << t;
                        const double along = Dot(b.normal, corner - b.middle);
                        EXPECT_GE(along, b.cornerLow - kRounding) << node << " " << t;
                        EXPECT_LE(along, b.cornerHigh + kRounding) << node << " " << t;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace ridgeforge::mesh
