// Coarsening that leaves the surface where it is, for the isotropic remesher
// to run before it splits a part whose fans of slivers its split passes would
// cut into strips of needles, and for the contour remesher to project its
// vertices onto where the part's fans of slivers make each search costly.
//
// A vertex goes when the triangles around it lie in one plane, or in two
// planes meeting along a straight crease through it, or in one plane with an
// open border running straight through it: it is collapsed into a neighbour
// (on the crease or border, one of the two along it), and no vertex moves.
// A collapse is taken only when every triangle it leaves keeps its plane and
// faces the way it did, no edge it makes exists already (the link condition),
// and the split passes would make no more of its triangles than of those it
// replaces. In each plane the triangles left then fan from the kept vertex
// all one way round over the outline the old ones had, and so cover that
// outline once: the surface, its creases and its open borders are the same,
// and the remesh of the result is the remesh of the part.
//
// Each pass takes at most every other vertex along a line (the neighbours of
// a removed vertex wait for the next pass), so a fan's rim thins evenly, and
// only the vertices whose triangles a collapse changed are looked at again:
// the passes cost about what they remove.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/remesh/internal/IsotropicRemesh.h"

namespace ridgeforge::mesh {
namespace {

using Triangle = EditableMesh::Triangle;

// Vertices with more triangles than this are left: a fan's hub, which no
// collapse could take anyway, would cost its whole fan to look at.
constexpr std::uint32_t kMostTriangles = 24;
// A kept triangle may turn by no more than rounding turns a sliver's normal.
constexpr double kSameFacingCosine = 0.999;
// Passes halve a line's vertices each: 40 thin a rim of 2^40.
constexpr int kMostPasses = 40;
// How far off its plane or line a point may lie and still count as on it, in
// float steps of the part's largest coordinate: what writing a flat part in
// floats leaves it off.
constexpr double kFloatSteps = 2.0;

// A triangle of the vertex's star as (v, a, b), turned so that v comes first.
struct Corner {
    std::uint32_t triangle, a, b;
};

// A neighbour of the vertex: how often the star runs to it and back from it.
struct Neighbour {
    std::uint32_t vertex;
    int out = 0, in = 0;
};

struct Work {
    const EditableMesh& mesh;
    double tolerance;
    double splitLimit;
    std::vector<Corner> star;
    std::vector<Neighbour> neighbours;
};

Vec3d At(const EditableMesh& mesh, std::uint32_t v) { return ToDouble(mesh.positions[v]); }

std::uint32_t ListedCount(const EditableMesh& mesh, std::uint32_t v) {
    return mesh.vertexFaceOffsets[v + 1] - mesh.vertexFaceOffsets[v] +
           static_cast<std::uint32_t>(mesh.addedFaces[v].size());
}

// Whether the four points lie within the tolerance of one plane: the one
// through the three of them that span the largest triangle. The plane of a
// sliver, carried a long way past its width, tilts by the rounding of its
// corners over that width: measured from it, straight rims far out read as bent.
bool InPlane(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& p, double tolerance) {
    const double volume = std::abs(Dot(Cross(b - a, c - a), p - a));
    const double largest = std::max({Length(Cross(b - a, c - a)), Length(Cross(b - a, p - a)),
                                     Length(Cross(c - a, p - a)), Length(Cross(c - b, p - b))});
    return volume <= tolerance * largest;
}

double Pieces(const EditableMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, double limit) {
    return SplitPieces(mesh.positions[a], mesh.positions[b], mesh.positions[c], limit);
}

bool EdgeExists(const EditableMesh& mesh, std::uint32_t x, std::uint32_t w) {
    const std::uint32_t from = ListedCount(mesh, x) <= ListedCount(mesh, w) ? x : w, to = from == x ? w : x;
    bool found = false;
    mesh.ForEachListedTriangle(
        from, [&](std::uint32_t t) { found = found || (mesh.Contains(t, from) && mesh.Contains(t, to)); });
    return found;
}

Neighbour& NeighbourOf(std::vector<Neighbour>& neighbours, std::uint32_t x) {
    for (Neighbour& n : neighbours) {
        if (n.vertex == x) return n;
    }
    return neighbours.emplace_back(Neighbour{x});
}

// The live triangles around v, each once, with v first; false for a vertex
// with none, too many, a triangle with a repeated corner, or an edge that is
// not manifold or whose two triangles face opposite ways round it.
bool ReadStar(Work& work, std::uint32_t v) {
    const EditableMesh& mesh = work.mesh;
    work.star.clear();
    work.neighbours.clear();
    if (ListedCount(mesh, v) > kMostTriangles) return false;
    bool sound = true;
    mesh.ForEachListedTriangle(v, [&](std::uint32_t t) {
        const Triangle& tri = mesh.triangles[t];
        if (!mesh.Contains(t, v)) return;
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0]) sound = false;
        if (std::any_of(work.star.begin(), work.star.end(), [t](const Corner& c) { return c.triangle == t; })) return;
        const int k = tri[0] == v ? 0 : (tri[1] == v ? 1 : 2);
        work.star.push_back({t, tri[(k + 1) % 3], tri[(k + 2) % 3]});
    });
    if (!sound || work.star.empty()) return false;
    for (const Corner& c : work.star) {
        ++NeighbourOf(work.neighbours, c.a).out;
        ++NeighbourOf(work.neighbours, c.b).in;
    }
    return std::all_of(work.neighbours.begin(), work.neighbours.end(),
                       [](const Neighbour& n) { return n.out <= 1 && n.in <= 1; });
}

// Whether the edge from v to a neighbour met both ways is a crease: the two
// triangles on it are not in one plane facing one way.
bool IsCrease(const Work& work, std::uint32_t v, std::uint32_t x) {
    const EditableMesh& mesh = work.mesh;
    const Corner* leaving = nullptr;   // (v, x, a)
    const Corner* arriving = nullptr;  // (v, b, x)
    for (const Corner& c : work.star) {
        if (c.a == x) leaving = &c;
        if (c.b == x) arriving = &c;
    }
    const Vec3d p = At(mesh, v), q = At(mesh, x), a = At(mesh, leaving->b), b = At(mesh, arriving->a);
    const Vec3d n1 = Cross(q - p, a - p), n2 = Cross(b - p, q - p);
    // A triangle with no area (corners that rounding put on one point, far
    // out) bends nothing: each triangle left is still held to its plane.
    if (n1 == Vec3d{} || n2 == Vec3d{}) return false;
    if (!(Dot(n1, n2) > 0.0)) return true;
    return !InPlane(p, q, a, b, work.tolerance) || !InPlane(p, b, q, a, work.tolerance);
}

// The neighbours v may go into: any, on a plane; the two along a straight
// crease or border through v; and wherever v stands, those on v's own point
// (far out, rounding puts several on one), where nothing moves at all. One
// may be listed twice; it is judged the same both times.
void Targets(const Work& work, std::uint32_t v, std::vector<std::uint32_t>& out) {
    out.clear();
    const Vec3f& at = work.mesh.positions[v];
    for (const Neighbour& n : work.neighbours) {
        if (work.mesh.positions[n.vertex] == at) out.push_back(n.vertex);
    }
    std::vector<std::uint32_t> special;
    for (const Neighbour& n : work.neighbours) {
        if (n.out != n.in || IsCrease(work, v, n.vertex)) special.push_back(n.vertex);
        if (special.size() > 2) return;
    }
    if (special.empty()) {
        for (const Neighbour& n : work.neighbours) out.push_back(n.vertex);
    } else if (special.size() == 2) {
        const Vec3d p = At(work.mesh, v), u = At(work.mesh, special[0]), w = At(work.mesh, special[1]);
        const double span = Length(w - u);
        // v on the segment from u to w, within the tolerance of its line.
        if (span > 0.0 && Dot(u - p, w - p) <= 0.0 && Length(Cross(w - u, p - u)) <= work.tolerance * span) {
            out.insert(out.end(), special.begin(), special.end());
        }
    }
}

// What the split passes would make of the star after v went into w, or a
// negative number when that collapse is refused.
double PiecesAfter(const Work& work, std::uint32_t v, std::uint32_t w) {
    const EditableMesh& mesh = work.mesh;
    for (const Neighbour& n : work.neighbours) {
        const bool across = std::any_of(work.star.begin(), work.star.end(), [&](const Corner& c) {
            return (c.a == w && c.b == n.vertex) || (c.b == w && c.a == n.vertex);
        });
        if (n.vertex != w && !across && EdgeExists(mesh, n.vertex, w)) return -1.0;
    }
    const Vec3d p = At(mesh, v), q = At(mesh, w);
    double pieces = 0.0;
    for (const Corner& c : work.star) {
        if (c.a == w || c.b == w) continue;
        const Vec3d a = At(mesh, c.a), b = At(mesh, c.b);
        const Vec3d before = Cross(a - p, b - p), after = Cross(a - q, b - q);
        if (before == Vec3d{}) {
            if (!(after == Vec3d{})) return -1.0;
        } else if (!InPlane(p, a, b, q, work.tolerance) ||
                   !(Dot(before, after) >= kSameFacingCosine * Length(before) * Length(after)) || after == Vec3d{}) {
            return -1.0;
        }
        pieces += Pieces(mesh, w, c.a, c.b, work.splitLimit);
    }
    return pieces;
}

// The neighbour v goes into, or none: of the allowed ones, the one whose
// triangles the split passes would cut least.
std::uint32_t ChooseTarget(Work& work, std::uint32_t v, std::vector<std::uint32_t>& targets) {
    if (!ReadStar(work, v)) return kEditableNone;
    Targets(work, v, targets);
    double before = 0.0;
    for (const Corner& c : work.star) before += Pieces(work.mesh, v, c.a, c.b, work.splitLimit);
    std::uint32_t best = kEditableNone;
    double least = before;
    for (const std::uint32_t w : targets) {
        const double after = PiecesAfter(work, v, w);
        if (after >= 0.0 && (after < least || (best == kEditableNone && after <= least))) {
            best = w;
            least = after;
        }
    }
    return best;
}

double LargestCoordinate(const EditableMesh& mesh) {
    double largest = 0.0;
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        if (!mesh.vertexAlive[v]) continue;
        for (int i = 0; i < 3; ++i) largest = std::max(largest, std::abs(static_cast<double>(mesh.positions[v][i])));
    }
    return largest;
}

}  // namespace

std::uint64_t CoarsenExactly(EditableMesh& mesh, float splitLimit, ProgressPoll* poll) {
    Work work{mesh, kFloatSteps * FLT_EPSILON * LargestCoordinate(mesh), static_cast<double>(splitLimit), {}, {}};
    const std::uint32_t vertexCount = mesh.VertexCount();
    std::vector<std::uint32_t> look, next, targets;
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        if (mesh.vertexAlive[v]) look.push_back(v);
    }
    // The pass in which a vertex was last queued, and in which it must wait.
    std::vector<int> queued(vertexCount, -1), held(vertexCount, -1);
    std::uint64_t removed = 0;
    for (int pass = 0; pass < kMostPasses && !look.empty(); ++pass) {
        mesh.RebuildVertexFaces();
        next.clear();
        const auto again = [&](std::uint32_t x) {
            if (queued[x] == pass) return;
            queued[x] = pass;
            next.push_back(x);
        };
        for (const std::uint32_t v : look) {
            if (poll != nullptr && !poll->Tick()) return removed;
            if (!mesh.vertexAlive[v]) continue;
            if (held[v] == pass) {
                again(v);
                continue;
            }
            const std::uint32_t w = ChooseTarget(work, v, targets);
            if (w == kEditableNone) continue;
            for (const Neighbour& n : work.neighbours) {
                held[n.vertex] = pass;
                again(n.vertex);
            }
            mesh.CollapseVertex(v, w);
            ++removed;
        }
        look.swap(next);
    }
    return removed;
}

}  // namespace ridgeforge::mesh
