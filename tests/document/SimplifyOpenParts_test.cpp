// Simplify Input Mesh on open parts (a tray, cups of few and many sides): the
// border stays where it is and the surface moves no further than the detail
// level allows, measured here from scratch in double both ways between the
// part and the result, over their surfaces; a result that moved further is
// not applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "document/RidgeforgeDoc.h"
#include "tests/document/ToolHost.h"
#include "tests/support/SelfIntersections.h"
#include "testing/StressParts.h"

namespace ridgeforge {
namespace {

using test::AdoptPart;
using test::ToolDocument;

struct P {
    double x, y, z;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P operator*(P a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(P a) { return std::sqrt(Dot(a, a)); }
P At(const mesh::TriangleMesh& m, std::uint32_t v) {
    const mesh::Vec3f& p = m.vertices[v].position;
    return {p.x, p.y, p.z};
}

double SegmentDistance(P p, P a, P b) {
    const P ab = b - a;
    const double l2 = Dot(ab, ab);
    const double t = l2 > 0.0 ? std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    return Norm(p - (a + ab * t));
}

// Distance from p to triangle a-b-c: to its plane when p projects inside,
// else to the nearest edge.
double TriangleDistance(P p, P a, P b, P c) {
    const P n = Cross(b - a, c - a);
    const double nn = Dot(n, n);
    if (nn > 0.0) {
        const double s = Dot(p - a, n) / nn;
        const P q = p - n * s;
        const bool inside = Dot(Cross(b - a, q - a), n) >= 0.0 && Dot(Cross(c - b, q - b), n) >= 0.0 &&
                            Dot(Cross(a - c, q - c), n) >= 0.0;
        if (inside) return std::fabs(s) * std::sqrt(nn);
    }
    return std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c), SegmentDistance(p, c, a)});
}

// The largest distance from a vertex of `from` to the surface of `to`.
double LargestDistance(const mesh::TriangleMesh& from, const mesh::TriangleMesh& to) {
    double largest = 0.0;
    for (std::uint32_t v = 0; v < from.vertices.size(); ++v) {
        double nearest = 1e300;
        for (std::size_t t = 0; t < to.indices.size(); t += 3) {
            nearest = std::min(nearest, TriangleDistance(At(from, v), At(to, to.indices[t]), At(to, to.indices[t + 1]),
                                                         At(to, to.indices[t + 2])));
        }
        largest = std::max(largest, nearest);
    }
    return largest;
}

// The largest distance from a point of `from` to the surface of `to`, over
// a grid of `steps` steps along each edge of every triangle.
double LargestSurfaceDistance(const mesh::TriangleMesh& from, const mesh::TriangleMesh& to, int steps) {
    double largest = 0.0;
    for (std::size_t f = 0; f < from.indices.size(); f += 3) {
        const P a = At(from, from.indices[f]), b = At(from, from.indices[f + 1]), c = At(from, from.indices[f + 2]);
        for (int i = 0; i <= steps; ++i) {
            for (int j = 0; i + j <= steps; ++j) {
                const P p = a + (b - a) * (static_cast<double>(i) / steps) + (c - a) * (static_cast<double>(j) / steps);
                double nearest = 1e300;
                for (std::size_t t = 0; t < to.indices.size(); t += 3) {
                    nearest = std::min(nearest, TriangleDistance(p, At(to, to.indices[t]), At(to, to.indices[t + 1]),
                                                                 At(to, to.indices[t + 2])));
                }
                largest = std::max(largest, nearest);
            }
        }
    }
    return largest;
}

double Area(const mesh::TriangleMesh& m) {
    double area = 0.0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const P a = At(m, m.indices[t]);
        area += 0.5 * Norm(Cross(At(m, m.indices[t + 1]) - a, At(m, m.indices[t + 2]) - a));
    }
    return area;
}

// The edges with one triangle.
std::vector<std::pair<std::uint32_t, std::uint32_t>> BorderEdges(const mesh::TriangleMesh& m) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> count;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = m.indices[t + k], b = m.indices[t + (k + 1) % 3];
            ++count[{std::min(a, b), std::max(a, b)}];
        }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (const auto& [edge, n] : count) {
        if (n == 1) edges.push_back(edge);
    }
    return edges;
}

double BorderLength(const mesh::TriangleMesh& m) {
    double length = 0.0;
    for (const auto& [a, b] : BorderEdges(m)) length += Norm(At(m, b) - At(m, a));
    return length;
}

// The largest distance from a border vertex of `from` to the border of `to`.
double BorderDistance(const mesh::TriangleMesh& from, const mesh::TriangleMesh& to) {
    double largest = 0.0;
    const auto toEdges = BorderEdges(to);
    for (const auto& [a, b] : BorderEdges(from)) {
        for (const std::uint32_t v : {a, b}) {
            double nearest = 1e300;
            for (const auto& [c, d] : toEdges)
                nearest = std::min(nearest, SegmentDistance(At(from, v), At(to, c), At(to, d)));
            largest = std::max(largest, nearest);
        }
    }
    return largest;
}

// The figure of "surface moved at most" on the report's log line; -1 when
// there is none.
double LoggedMovement(const test::ToolHost& host) {
    const CString lead = L"surface moved at most ";
    for (const auto& line : host.log) {
        const std::size_t at = line.text.find(lead);
        if (at != CString::npos) return std::stod(std::wstring(line.text.substr(at + lead.size())));
    }
    return -1.0;
}

struct OpenPart {
    std::string name;
    mesh::TriangleMesh mesh;
};

// The part turned a quarter about y, lying on its side: (x, y, z) to (z, y, -x).
mesh::TriangleMesh Lying(mesh::TriangleMesh m) {
    for (mesh::Vertex& v : m.vertices) v.position = {v.position.z, v.position.y, -v.position.x};
    m.RecomputeBounds();
    m.RecomputeNormals();
    return m;
}

// The 20 x 30 x 15 mm box with each face a grid of n x n squares, its top
// face taken off.
mesh::TriangleMesh GridTray(std::uint32_t n) {
    mesh::TriangleMesh m = test::MakeGridBox({0, 0, 0}, {20, 30, 15}, n);
    std::vector<std::uint32_t> kept;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        bool top = true;
        for (int k = 0; k < 3; ++k) top = top && m.vertices[m.indices[t + k]].position.z == 15.0f;
        if (!top)
            kept.insert(kept.end(), m.indices.begin() + static_cast<std::ptrdiff_t>(t),
                        m.indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
    }
    // Without the top's inner points, which no triangle uses now.
    mesh::TriangleMesh tray;
    std::map<std::uint32_t, std::uint32_t> renumbered;
    for (const std::uint32_t v : kept) {
        const auto [it, added] = renumbered.try_emplace(v, static_cast<std::uint32_t>(tray.vertices.size()));
        if (added) tray.vertices.push_back(m.vertices[v]);
        tray.indices.push_back(it->second);
    }
    tray.RecomputeBounds();
    tray.RecomputeNormals();
    return tray;
}

std::vector<OpenPart> OpenParts() {
    return {{"tray", test::MakeOpenTray()},
            {"tray lying", Lying(test::MakeOpenTray())},
            {"tray of grids", GridTray(6)},
            {"cup of 64 sides lying", Lying(test::MakeOpenCup(64, 3, 15.0f, 20.0f))},
            {"cup of 8 sides", test::MakeOpenCup(8, 1, 15.0f, 20.0f)},
            {"cup of 64 sides", test::MakeOpenCup(64, 1, 15.0f, 20.0f)},
            {"cup of 128 sides", test::MakeOpenCup(128, 1, 15.0f, 20.0f)},
            {"cup of 64 sides in 6 rows", test::MakeOpenCup(64, 6, 15.0f, 20.0f)}};
}

TEST(SimplifyOpenParts, TheBorderAndTheSurfaceStayWithinTheDetailLevel) {
    for (const OpenPart& part : OpenParts()) {
        const double areaBefore = Area(part.mesh), borderBefore = BorderLength(part.mesh);
        for (const float level : {0.001f, 0.01f, 0.1f, 0.5f, 1.0f}) {
            SCOPED_TRACE(part.name + " at " + std::to_string(level));
            ToolDocument d;
            AdoptPart(d.doc, part.mesh, L"/parts/open.stl");
            d.doc.simplifySettings.meshDetailError = level;
            d.doc.SimplifyInputMesh();
            const mesh::TriangleMesh& result = d.doc.partAsLoaded;
            // The level is a squared distance.
            const double bound = std::sqrt(static_cast<double>(level));
            const double out = LargestDistance(part.mesh, result), back = LargestDistance(result, part.mesh);
            const double moved = LoggedMovement(d.host);
            // Over the surfaces, not at the corners alone: the middle of a
            // coarse triangle across the cup's curve lies off it. The figure
            // is measured to a hundredth of the bound.
            const double surfaces =
                std::max(LargestSurfaceDistance(part.mesh, result, 4), LargestSurfaceDistance(result, part.mesh, 16));
            const double tolerance = 0.0006 + 0.01 * bound;
            if (result.TriangleCount() != part.mesh.TriangleCount()) {
                // The log tells the move the result made, both ways.
                EXPECT_NEAR(moved, surfaces, tolerance) << "corners " << std::max(out, back);
                EXPECT_LE(surfaces, bound + tolerance);
            } else if (moved > bound) {
                // Refused: the log says so with the figures.
                EXPECT_TRUE(d.host.Logged(L"so it was not applied. The part is as it was."));
            }
            EXPECT_LE(out, bound);
            EXPECT_LE(back, bound);
            EXPECT_NEAR(Area(result), areaBefore, 0.01 * areaBefore);
            EXPECT_NEAR(BorderLength(result), borderBefore, 0.01 * borderBefore);
            EXPECT_LE(BorderDistance(part.mesh, result), bound);
            EXPECT_LE(BorderDistance(result, part.mesh), bound);
            const test::SelfIntersectionCount damage = test::CountSelfIntersections(result);
            EXPECT_EQ(damage.intersectingPairs, 0u);
            EXPECT_EQ(damage.foldedEdges, 0u);
        }
    }
}

// The same open parts 1 km out: the same result, as floats there hold it.
TEST(SimplifyOpenParts, GiveTheSameResultOneKilometreOut) {
    for (OpenPart& part : OpenParts()) {
        // Corners on a 1/16 mm grid, which floats 1 km out still hold exactly.
        for (mesh::Vertex& v : part.mesh.vertices) {
            for (int a = 0; a < 3; ++a) v.position[a] = std::round(v.position[a] * 16.0f) / 16.0f;
        }
        part.mesh.RecomputeBounds();
        const mesh::Vec3f shift{1'000'000.0f, -1'000'000.0f, 0.0f};
        mesh::TriangleMesh far = part.mesh;
        for (mesh::Vertex& v : far.vertices) v.position += shift;
        far.RecomputeBounds();
        for (const float level : {0.01f, 0.1f, 1.0f}) {
            SCOPED_TRACE(part.name + " at " + std::to_string(level));
            mesh::TriangleMesh results[2];
            for (int i = 0; i < 2; ++i) {
                ToolDocument d;
                AdoptPart(d.doc, i == 0 ? part.mesh : far, L"/parts/open.stl");
                d.doc.simplifySettings.meshDetailError = level;
                d.doc.SimplifyInputMesh();
                results[i] = d.doc.partAsLoaded;
            }
            ASSERT_EQ(results[1].indices, results[0].indices);
            ASSERT_EQ(results[1].vertices.size(), results[0].vertices.size());
            for (std::size_t v = 0; v < results[0].vertices.size(); ++v) {
                const mesh::Vec3f there = results[0].vertices[v].position + shift;
                EXPECT_EQ(results[1].vertices[v].position, there) << v;
            }
        }
    }
}

}  // namespace
}  // namespace ridgeforge
