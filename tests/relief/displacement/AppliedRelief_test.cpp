// The relief as it stands on a result, the bed kept flat without a lip, and
// whether a texture as placed can reach a part at all.
#include "relief/displacement/AppliedRelief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/TestShapes.h"
#include "relief/displacement/MeshDisplacement.h"
#include "relief/displacement/TextureReach.h"
#include "testing/Shapes.h"
#include "tests/relief/displacement/ReliefTestSupport.h"

namespace ridgeforge::mesh {
namespace {

TEST(AppliedRelief, MovesAreMeasuredAlongTheFacesAroundThem) {
    // Two triangles in the plane z = 0, facing +z.
    TriangleMesh square;
    for (const Vec3f p : {Vec3f{0, 0, 0}, Vec3f{10, 0, 0}, Vec3f{10, 10, 0}, Vec3f{0, 10, 0}}) {
        square.vertices.push_back({p, {0, 0, 1}});
    }
    square.indices = {0, 1, 2, 0, 2, 3};
    TriangleMesh moved = square;
    EXPECT_FALSE(MovedReliefDepth(square, moved).has_value()) << "nothing moved, no figure";
    moved.vertices[0].position.z += 0.3f;
    moved.vertices[1].position += Vec3f{0.2f, 0.0f, -0.1f};  // sideways counts for nothing
    ASSERT_TRUE(MovedReliefDepth(square, moved).has_value());
    EXPECT_NEAR(*MovedReliefDepth(square, moved), 0.4f, 1e-6f);
    // Only outward: the spread still reaches down to the surface as it was.
    moved = square;
    moved.vertices[2].position.z += 0.25f;
    EXPECT_NEAR(*MovedReliefDepth(square, moved), 0.25f, 1e-6f);

    // A cube corner moved along its mitre by 0.5 mm on each face: 0.5 mm of
    // relief, not the 0.87 mm the corner travelled.
    const TriangleMesh cube = MakeTestCube(10.0f);
    TriangleMesh corner = cube;
    const std::size_t v = VertexAt(corner, {5, 5, 5});
    corner.vertices[v].position += Vec3f{0.5f, 0.5f, 0.5f};
    EXPECT_NEAR(*MovedReliefDepth(cube, corner), 0.5f, 1e-5f);

    // Meshes that do not fit give nothing.
    corner.indices.pop_back();
    EXPECT_FALSE(MovedReliefDepth(cube, corner).has_value());
}

TEST(AppliedRelief, AnEvenStandOffIsToldFromAPattern) {
    // The cube grown by 0.25 mm on every face: every corner moves along its
    // mitre, 0.25 mm along each face's normal, so no pattern anywhere.
    const TriangleMesh cube = MakeTestCube(10.0f);
    TriangleMesh grown = cube;
    for (Vertex& v : grown.vertices) {
        const Vec3f p = v.position;
        v.position += Vec3f{p.x > 0 ? 0.25f : -0.25f, p.y > 0 ? 0.25f : -0.25f, p.z > 0 ? 0.25f : -0.25f};
    }
    EXPECT_TRUE(MovesAreEven(cube, grown));
    // One corner 0.01 mm further out is a pattern, however faint.
    TriangleMesh bumped = grown;
    bumped.vertices[VertexAt(bumped, {5.25f, 5.25f, 5.25f})].position += Vec3f{0.01f, 0.01f, 0.01f};
    EXPECT_FALSE(MovesAreEven(cube, bumped));
    // A corner left where it was while the rest moved is no even stand-off.
    TriangleMesh kept = grown;
    kept.vertices[VertexAt(kept, {-5.25f, -5.25f, -5.25f})].position = {-5, -5, -5};
    EXPECT_FALSE(MovesAreEven(cube, kept));
    // Nothing moved: even (all at 0); meshes that do not fit: not even.
    EXPECT_TRUE(MovesAreEven(cube, cube));
    grown.indices.pop_back();
    EXPECT_FALSE(MovesAreEven(cube, grown));
}

TEST(AppliedRelief, AContouredResultIsMeasuredByItsDistanceFromThePart) {
    const TriangleMesh cube = MakeTestCube(10.0f);  // -5 .. 5
    AabbTree tree;
    tree.Build(cube);
    // A box whose top stands 0.3 mm out and whose lower corners lie 0.2 mm
    // inside every face near them: 0.5 mm of relief.
    const TriangleMesh result = test::MakeBox({-4.8f, -4.8f, -4.8f}, {4.8f, 4.8f, 5.3f});
    ASSERT_TRUE(ContouredReliefDepth(cube, tree, result).has_value());
    EXPECT_NEAR(*ContouredReliefDepth(cube, tree, result), 0.5f, 1e-4f);
    EXPECT_FALSE(ContouredReliefDepth(cube, tree, cube).has_value()) << "the part itself stands nowhere off";
}

// A box on the bed whose underside alone takes texture, as the coverage
// weighs it: 1 on the underside, half on its rim, 0 on the walls.
std::vector<float> UndersideWeights(const TriangleMesh& box) {
    std::vector<float> weights(box.vertices.size(), 0.0f);
    for (std::size_t v = 0; v < box.vertices.size(); ++v) {
        const Vec3f& p = box.vertices[v].position;
        if (p.z != 0.0f) continue;
        weights[v] = std::fabs(p.x) < 5.0f && std::fabs(p.y) < 5.0f ? 1.0f : 0.5f;
    }
    return weights;
}

TEST(AppliedRelief, TheBedKeptFlatKeepsItsOutline) {
    DisplacementSettings s;
    s.method = DisplacementMethod::Mesh;
    s.strengthMillimetres = 1.0f;
    s.midLevel = 0.0f;
    s.limitToClearance = false;
    s.preventFolds = true;
    s.mitreCreases = true;
    s.base.enabled = true;
    for (const bool wallsTextured : {false, true}) {
        SCOPED_TRACE(wallsTextured ? "walls textured" : "underside only");
        TriangleMesh box = test::MakeGridBox({-5, -5, 0}, {5, 5, 10}, 4);
        const TriangleMesh before = box;
        const std::vector<float> weights =
            wallsTextured ? std::vector<float>(box.vertices.size(), 1.0f) : UndersideWeights(box);
        const std::size_t rim = VertexAt(box, {5, 0, 0});
        ApplyDisplacement(box, BoxProjection(), UniformMap(0.5f), weights, s, nullptr, TileFrame{});
        for (const Vertex& v : box.vertices) EXPECT_GE(v.position.z, 0.0f);
        if (wallsTextured) {
            // The wall's own relief reaches down to the bed.
            EXPECT_NEAR(box.vertices[rim].position.x, 5.5f, 1e-4f);
            EXPECT_NEAR(box.vertices[rim].position.z, 0.0f, 1e-6f);
        } else {
            // Every move belonged to the underside, which the hold keeps: no
            // lip slides out along the bed, and no relief stands anywhere.
            for (std::size_t v = 0; v < box.vertices.size(); ++v) {
                EXPECT_EQ(box.vertices[v].position, before.vertices[v].position) << v;
            }
            EXPECT_FALSE(MovedReliefDepth(before, box).has_value());
        }
    }
}

TEST(AppliedRelief, ATextureOutOfReachIsToldFromOneWithin) {
    const TriangleMesh cube = MakeTestCube(20.0f);
    DisplacementSettings s;
    s.strengthMillimetres = 1.0f;
    // A 2 x 2 checker on a 30 mm tile: the cube's faces see both colours.
    HeightMap checker = MakeMap(2, 2, {0.0f, 1.0f, 1.0f, 0.0f});
    const Projection box = BoxProjection();
    EXPECT_TRUE(TextureCanReachPart(cube, box, checker, s, TileFrame{}));
    EXPECT_FALSE(TextureCanReachPart(cube, box, UniformMap(0.8f), s, TileFrame{})) << "one height everywhere";
    EXPECT_FALSE(TextureCanReachPart(cube, box, HeightMap{}, s, TileFrame{}));

    HeightMap far = checker;
    TextureSettings settings = far.settings;
    settings.offsetMillimetres[0] = 3e38f;
    far.SetSettings(settings);
    EXPECT_FALSE(TextureCanReachPart(cube, box, far, s, TileFrame{})) << "offset out of reach";
    Projection away = box;
    away.cage.center = {3e38f, 3e38f, 3e38f};
    EXPECT_FALSE(TextureCanReachPart(cube, away, checker, s, TileFrame{})) << "cage out of reach";
    for (const float width : {3.4e38f, 1e-40f}) {
        HeightMap sized = checker;
        settings = sized.settings;
        settings.widthMillimetres = settings.heightMillimetres = width;
        sized.SetSettings(settings);
        EXPECT_FALSE(TextureCanReachPart(cube, box, sized, s, TileFrame{})) << width;
    }
}

}  // namespace
}  // namespace ridgeforge::mesh
