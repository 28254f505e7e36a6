// The import's weld far from the origin joins the copies of one corner that
// rounding wrote a float step apart, and no two corners of the part: a
// needle cone whose top rings are 1 to 3 float steps round at 100 m and a
// rod of 2,000 sides 0.8 steps apart at 1 km keep every corner they have when
// moved out from the origin, written as they are or with every other facet
// a step further out; a fine thread so written still welds into one closed
// surface.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/StlImport.h"
#include "testing/StressParts.h"
#include "tests/support/StlFiles.h"

namespace ridgeforge::mesh {
namespace {

using Key = std::tuple<float, float, float>;

std::set<Key> Positions(const TriangleMesh& m) {
    std::set<Key> keys;
    for (const Vertex& v : m.vertices) keys.insert({v.position.x, v.position.y, v.position.z});
    return keys;
}

// The triangles of `part` that still have an area where it lies.
std::size_t TrianglesWithArea(const TriangleMesh& part) {
    std::size_t count = 0;
    for (std::size_t t = 0; t < part.TriangleCount(); ++t) {
        const Vec3f a = part.vertices[part.indices[3 * t]].position;
        const Vec3f b = part.vertices[part.indices[3 * t + 1]].position;
        const Vec3f c = part.vertices[part.indices[3 * t + 2]].position;
        count += Length(Cross(b - a, c - a)) > 0.0f ? 1 : 0;
    }
    return count;
}

// The facets of `part`, every other one a float step further along each of
// `axes`.
std::vector<test::Facet> WrittenApart(const TriangleMesh& part, std::initializer_list<int> axes) {
    std::vector<test::Facet> facets = test::FacetsOf(part);
    for (std::size_t f = 1; f < facets.size(); f += 2) {
        for (Vec3f& p : facets[f]) {
            for (const int axis : axes) p[axis] = std::nextafter(p[axis], std::numeric_limits<float>::infinity());
        }
    }
    return facets;
}

TEST(FarWeld, CornersAFewStepsApartAreKeptAndCopiesAStepApartJoined) {
    struct Shape {
        std::string name;
        TriangleMesh part;
    };
    const Shape shapes[] = {{"needle cone", test::MakeCone(2.0f, 30.0f, 48, 24)},
                            {"rod", test::MakeFanCappedRod(2.0f, 20.0f, 2000, {0, 0, 1})}};
    for (const Shape& shape : shapes) {
        for (const float at : {100'000.0f, -100'000.0f, 1'000'000.0f}) {
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE(shape.name + " at " + std::to_string(at) + " along " + std::to_string(axis));
                Vec3f offset{0, 0, 0};
                offset[axis] = at;
                const TriangleMesh moved = test::Moved(shape.part, offset);
                // As written: the same corners, where rounding kept them apart.
                const StlImportResult plain = ParseStl(test::BinaryStl(test::FacetsOf(moved)), "part.stl", {});
                ASSERT_TRUE(plain.ok) << plain.error;
                EXPECT_EQ(Positions(plain.mesh), Positions(moved));
                EXPECT_EQ(plain.mesh.TriangleCount(), TrianglesWithArea(moved));
                // Written apart: no corner is lost to another.
                const StlImportResult apart = ParseStl(test::BinaryStl(WrittenApart(moved, {axis})), "part.stl", {});
                ASSERT_TRUE(apart.ok) << apart.error;
                EXPECT_GE(apart.report.verticesAfterWelding, Positions(moved).size());
                EXPECT_EQ(apart.mesh.TriangleCount(), TrianglesWithArea(moved));
            }
        }
    }
    // Along the cone's and the rod's axis at 100 m the copies are all joined.
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const TriangleMesh moved = test::Moved(shape.part, {0, 0, 100'000.0f});
        const StlImportResult apart = ParseStl(test::BinaryStl(WrittenApart(moved, {2})), "part.stl", {});
        EXPECT_EQ(apart.report.verticesAfterWelding, Positions(moved).size());
        EXPECT_EQ(apart.report.openBoundaryEdges, 0u);
        EXPECT_EQ(apart.report.nonManifoldEdges, 0u);
    }
    // The thread welds whichever way its facets were written apart.
    const TriangleMesh thread = test::MakeThread(2.0f, 0.35f, 0.6f, 12.0f, 48, 161);
    for (const float at : {100'000.0f, -100'000.0f}) {
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE("thread at " + std::to_string(at) + " along " + std::to_string(axis));
            Vec3f offset{0, 0, 0};
            offset[axis] = at;
            const TriangleMesh moved = test::Moved(thread, offset);
            const StlImportResult apart = ParseStl(test::BinaryStl(WrittenApart(moved, {axis})), "thread.stl", {});
            EXPECT_EQ(apart.report.verticesAfterWelding, thread.vertices.size());
            EXPECT_EQ(apart.report.openBoundaryEdges, 0u);
            EXPECT_EQ(apart.report.nonManifoldEdges, 0u);
            EXPECT_GT(apart.report.weldTolerance, 0.0f);
        }
    }
    // Out along all three axes at 100 m, where floats lie 1/128 mm apart on
    // each, copies a step apart in two coordinates lie 1.41 steps apart, and
    // in three 1.73 steps: each still one corner. The sphere's every corner
    // is; the thread's grooves, some 0.13 mm across at the root, hold its
    // weld to a tenth of that, 1.6 steps, which joins copies apart in two.
    const float at = 100'000.0f;
    const TriangleMesh sphere = test::Moved(test::MakeRingSphere(10.0f, 32), {at, -at, at});
    const TriangleMesh farThread = test::Moved(thread, {at, -at, at});
    for (const auto& axes : {std::initializer_list<int>{0, 1}, {1, 2}, {0, 1, 2}}) {
        for (const TriangleMesh* part : {&sphere, &farThread}) {
            if (part == &farThread && axes.size() == 3) continue;
            SCOPED_TRACE(std::string(part == &sphere ? "sphere" : "thread") + " written apart along " +
                         std::to_string(axes.size()) + " axes from " + std::to_string(*axes.begin()));
            const StlImportResult apart = ParseStl(test::BinaryStl(WrittenApart(*part, axes)), "part.stl", {});
            ASSERT_TRUE(apart.ok) << apart.error;
            EXPECT_EQ(apart.report.verticesAfterWelding, Positions(*part).size());
            EXPECT_EQ(apart.report.openBoundaryEdges, 0u);
            EXPECT_EQ(apart.report.nonManifoldEdges, 0u);
        }
    }
}

}  // namespace
}  // namespace ridgeforge::mesh
