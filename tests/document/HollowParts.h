// The hollow and open parts that the tests of the tools and of the whole
// road share, and what they measure of a result: the closed shells and the
// way each faces, the boundary loops and their length, the exact crossing
// pairs and folded edges, and volume and area about a fixed point, so that
// a surface that moved shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/Connectivity.h"
#include "testing/Shapes.h"
#include "testing/StressParts.h"
#include "tests/support/SelfIntersections.h"

namespace ridgeforge::test::hollow {

using mesh::TriangleMesh;
using mesh::Vec3d;

struct Shell {
    bool closed = false;
    int facing = 0;  // +1 outward, -1 inward, 0 open
    friend bool operator==(const Shell&, const Shell&) = default;
    friend bool operator<(const Shell& a, const Shell& b) {
        return a.closed != b.closed ? a.closed < b.closed : a.facing < b.facing;
    }
};

struct Measure {
    double volume = 0.0;  // about a fixed point, so that a moved surface shows
    double area = 0.0;
    std::vector<Shell> shells;
    std::size_t loops = 0;
    double loopLength = 0.0;
    std::uint64_t untraced = 0;
    std::uint64_t crossings = 0;
    std::uint64_t folds = 0;
};

inline Vec3d Corner(const TriangleMesh& m, std::size_t i, const Vec3d& about) {
    return mesh::ToDouble(m.vertices[m.indices[i]].position) - about;
}

inline double Volume6(const TriangleMesh& m, std::size_t t, const Vec3d& about) {
    return mesh::Dot(Corner(m, 3 * t, about), mesh::Cross(Corner(m, 3 * t + 1, about), Corner(m, 3 * t + 2, about)));
}

inline Measure Take(const TriangleMesh& m, const Vec3d& about) {
    Measure r;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        r.volume += Volume6(m, t, about) / 6.0;
        const Vec3d a = Corner(m, 3 * t, about);
        r.area += 0.5 * mesh::Length(mesh::Cross(Corner(m, 3 * t + 1, about) - a, Corner(m, 3 * t + 2, about) - a));
    }
    const std::vector<mesh::SortedEdge> edges = mesh::BuildSortedEdgeKeys(m);
    const mesh::Components pieces = mesh::FindComponents(m, edges);
    std::vector<double> volume(pieces.Count(), 0.0);
    std::vector<bool> open(pieces.Count(), false);
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) volume[pieces.ofTriangle[t]] += Volume6(m, t, about);
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        while (j < edges.size() && edges[j].first == edges[i].first) ++j;
        if (j - i != 2) open[pieces.ofTriangle[edges[i].second]] = true;
        i = j;
    }
    for (std::size_t p = 0; p < pieces.Count(); ++p) {
        r.shells.push_back({!open[p], open[p] ? 0 : (volume[p] > 0.0 ? 1 : -1)});
    }
    std::sort(r.shells.begin(), r.shells.end());
    const std::vector<mesh::BoundaryLoop> loops = mesh::FindBoundaryLoops(m, r.untraced);
    r.loops = loops.size();
    for (const mesh::BoundaryLoop& loop : loops) {
        for (std::size_t k = 0; k < loop.vertices.size(); ++k) {
            r.loopLength +=
                mesh::Length(mesh::ToDouble(m.vertices[loop.vertices[k]].position) -
                             mesh::ToDouble(m.vertices[loop.vertices[(k + 1) % loop.vertices.size()]].position));
        }
    }
    const test::SelfIntersectionCount damage = test::CountSelfIntersections(m);
    r.crossings = damage.intersectingPairs;
    r.folds = damage.foldedEdges;
    return r;
}

struct Shape {
    std::string name;
    TriangleMesh (*make)();
};

inline const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"hollow box", [] { return test::MakeHollowBox(); }},
        {"hollow sphere", [] { return test::MakeHollowSphere(10.0f, 0.4f, 16); }},
        {"open tray", [] { return test::MakeOpenTray(); }},
        {"open sheet", [] { return test::MakeGridPlate(20.0f, 8); }},
        {"open tube", [] { return test::MakeOpenTube(5.0f, 20.0f, 24); }},
        {"plates sharing an edge", [] { return test::MakeEdgeSharingPlates(); }},
        {"cavity touching a corner", [] { return test::MakeCornerTouchingCavity(); }},
        {"hollow sphere, 1 mm wall", [] { return test::MakeHollowSphere(10.0f, 1.0f, 16); }},
        {"torus", [] { return test::MakeTorus(12.0f, 4.0f, 48, 24); }},
    };
    return shapes;
}

// A shape's name as a test's name: its words run together, each capitalised
// ("hollow sphere, 1 mm wall" is "HollowSphere1MmWall").
inline std::string TestNameOf(const std::string& name) {
    std::string out;
    bool start = true;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter) {
            start = true;
            continue;
        }
        out += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        start = false;
    }
    return out;
}

inline constexpr float kPlaces[] = {0.0f, 1e6f, 5e6f};

// Whether a tool's result keeps what the part was: the same shells facing
// the same ways, the same boundary loops of the same length, no new
// crossings or folds, and volume and area within `share` of the part's.
inline void ExpectKept(const Measure& before, const Measure& after, double share) {
    EXPECT_EQ(after.shells, before.shells);
    EXPECT_EQ(after.loops, before.loops);
    EXPECT_EQ(after.untraced, before.untraced);
    EXPECT_NEAR(after.loopLength, before.loopLength, 1e-3 * before.loopLength + 1e-6);
    EXPECT_LE(after.crossings, before.crossings);
    EXPECT_LE(after.folds, before.folds);
    EXPECT_NEAR(after.volume, before.volume, share * std::fabs(before.volume) + 1e-6);
    EXPECT_NEAR(after.area, before.area, share * before.area);
}

}  // namespace ridgeforge::test::hollow
