// Chains of nested closed sheets, claimed by boxes and exact ray parity.
//
// Sheets are the pieces joined through shared corners; a sheet is closed
// when each of its edges bounds exactly two of its triangles, so that the
// parity of a segment's crossings with it tells inside from outside. The
// closed sheets are taken largest box first, and each looks back through
// the larger boxes that hold its own, smallest first (EnclosingSheets), for
// the first sheet that has one of its corners inside, told by the parity of the crossings of a segment from the corner
// to a point beyond that sheet's box. Each crossing is decided by exact
// orientations (ExactPredicates); a segment that meets an edge, a corner or
// a plane it lies in decides nothing, and another is tried. A sheet's first
// such container is its parent; the chain goes on into the first child of
// each sheet.
//
// Why two links apart cannot meet: let C lie inside P and meet it nowhere.
// C is connected and off P, so all of it is on P's inside; P is connected and
// off C, so it lies wholly inside or wholly outside C, and inside would make
// the bounded region inside C and outside P one with no boundary at all,
// which is empty. So P is outside C, and C's inside lies within P's: every
// sheet inside C is off P. Only mod-2 parity is used, so neither sheet need
// be free of crossings of its own; the search still cuts a chain at a sheet
// that meets itself.
#include "relief/validation/internal/NestedSheets.h"

#include <algorithm>
#include <cmath>

#include "mesh/Connectivity.h"
#include "relief/validation/ExactPredicates.h"
#include "relief/validation/internal/EnclosingSheets.h"

namespace ridgeforge::mesh {
namespace {

// The triangles all parity tests together look at, per triangle of the
// mesh, so that many small sheets inside one large one cost a bounded amount.
constexpr std::uint64_t kParityWorkPerTriangle = 32;
// Corners of the inner sheet, and segments from each, tried before giving up.
constexpr std::size_t kCornersTried = 6;
constexpr double kAside[3][2] = {{0.1234, 0.0731}, {-0.2871, 0.1903}, {0.3517, -0.2417}};
constexpr std::size_t kShortestChain = 3;

struct SheetBox : SheetBounds {
    std::vector<std::uint32_t> triangles;
    bool marked = true;
};

Vec3d Corner(const TriangleMesh& mesh, std::uint32_t t, int k) {
    return ToDouble(mesh.vertices[mesh.indices[3 * std::size_t{t} + static_cast<std::size_t>(k)]].position);
}

// 0: the segment v-f misses the triangle; 1: it crosses its inside; 2: it
// meets an edge or a corner, ends on its plane, or lies in it.
int SegmentCrossing(const Vec3d& v, const Vec3d& f, const Vec3d (&c)[3]) {
    const int o1 = Orient3d(c[0], c[1], c[2], v), o2 = Orient3d(c[0], c[1], c[2], f);
    if (o1 != 0 && o1 == o2) return 0;
    const int s[3] = {Orient3d(v, f, c[0], c[1]), Orient3d(v, f, c[1], c[2]), Orient3d(v, f, c[2], c[0])};
    const bool positive = s[0] > 0 || s[1] > 0 || s[2] > 0, negative = s[0] < 0 || s[1] < 0 || s[2] < 0;
    if (positive && negative) return 0;
    if (o1 == 0 || o2 == 0 || s[0] == 0 || s[1] == 0 || s[2] == 0) return 2;
    return 1;
}

// Whether corner v lies inside the sheet: 1 inside, 0 outside, -1 when no
// segment tried decides. Adds the triangles looked at to `work`.
int InsideSheet(const TriangleMesh& mesh, const SheetBox& sheet, const Vec3d& v, std::uint64_t& work) {
    const Vec3d span = sheet.high - sheet.low;
    const double size = std::max({span.x, span.y, span.z});
    for (const auto& aside : kAside) {
        // A float point past the box, so that the exact tests read it as it is.
        const Vec3d f =
            ToDouble(Vec3f{static_cast<float>(sheet.high.x + size + 1.0), static_cast<float>(v.y + aside[0] * size),
                           static_cast<float>(v.z + aside[1] * size)});
        if (!(f.x > sheet.high.x) || !IsFinite(f)) return -1;
        const Vec3d low = Min(v, f), high = Max(v, f);
        bool clear = true;
        long crossings = 0;
        for (const std::uint32_t t : sheet.triangles) {
            ++work;
            const Vec3d c[3] = {Corner(mesh, t, 0), Corner(mesh, t, 1), Corner(mesh, t, 2)};
            const Vec3d tLow = Min(Min(c[0], c[1]), c[2]), tHigh = Max(Max(c[0], c[1]), c[2]);
            if (tLow.x > high.x || tLow.y > high.y || tLow.z > high.z || low.x > tHigh.x || low.y > tHigh.y ||
                low.z > tHigh.z)
                continue;
            const int crossing = SegmentCrossing(v, f, c);
            if (crossing == 2) {
                clear = false;
                break;
            }
            crossings += crossing;
        }
        if (clear) return static_cast<int>(crossings % 2);
    }
    return -1;
}

bool Encloses(const TriangleMesh& mesh, const SheetBox& outer, const SheetBox& inner, std::uint64_t& work) {
    const std::size_t n = inner.triangles.size();
    for (std::size_t k = 0; k < kCornersTried; ++k) {
        const std::uint32_t t = inner.triangles[(k / 3) * (n / 2)];
        const int inside = InsideSheet(mesh, outer, Corner(mesh, t, static_cast<int>(k % 3)), work);
        if (inside >= 0) return inside == 1;
    }
    return false;
}

// Per sheet, whether it is closed and its corners finite.
std::vector<std::uint8_t> ClosedSheets(const TriangleMesh& mesh, const Components& pieces) {
    std::vector<std::uint8_t> closed(pieces.Count(), 1);
    for (std::uint32_t t = 0; t < mesh.TriangleCount(); ++t) {
        const std::uint32_t* c = &mesh.indices[3 * std::size_t{t}];
        bool sound = c[0] != c[1] && c[1] != c[2] && c[2] != c[0];
        for (int k = 0; k < 3; ++k) sound = sound && IsFinite(mesh.vertices[c[k]].position);
        if (!sound) closed[pieces.ofTriangle[t]] = 0;
    }
    const std::vector<SortedEdge> edges = BuildSortedEdgeKeys(mesh);
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t end = i + 1;
        while (end < edges.size() && edges[end].first == edges[i].first) ++end;
        if (end - i != 2) closed[pieces.ofTriangle[edges[i].second]] = 0;
        i = end;
    }
    return closed;
}

// The closed sheets' boxes and triangles, and whether (under a mask) each
// is marked whole; the other sheets are left empty.
std::vector<SheetBox> ReadSheets(const TriangleMesh& mesh, const Components& pieces,
                                 const std::vector<std::uint8_t>& closed, const std::uint8_t* mask) {
    std::vector<SheetBox> sheets(pieces.Count());
    for (std::uint32_t t = 0; t < mesh.TriangleCount(); ++t) {
        const std::uint32_t sheet = pieces.ofTriangle[t];
        if (closed[sheet] == 0) continue;
        SheetBox& s = sheets[sheet];
        s.triangles.push_back(t);
        if (mask != nullptr && mask[t] == 0) s.marked = false;
        for (int k = 0; k < 3; ++k) s.Add(Corner(mesh, t, k));
    }
    return sheets;
}

void AssignChains(SheetChains& chains) {
    const std::size_t n = chains.below.size();
    std::vector<std::uint8_t> hasAbove(n, 0);
    for (const std::uint32_t b : chains.below) {
        if (b != kNoChain) hasAbove[b] = 1;
    }
    chains.layerOfSheet.assign(n, SheetLayer{});
    std::uint32_t next = 0;
    for (std::uint32_t head = 0; head < n; ++head) {
        if (hasAbove[head] != 0 || chains.below[head] == kNoChain) continue;
        std::size_t length = 0;
        for (std::uint32_t s = head; s != kNoChain; s = chains.below[s]) ++length;
        if (length < kShortestChain) continue;
        std::uint32_t rank = 0;
        for (std::uint32_t s = head; s != kNoChain; s = chains.below[s]) chains.layerOfSheet[s] = {next, rank++};
        ++next;
    }
    chains.layerOfTriangle.resize(chains.sheetOfTriangle.size());
    for (std::size_t t = 0; t < chains.sheetOfTriangle.size(); ++t)
        chains.layerOfTriangle[t] = chains.layerOfSheet[chains.sheetOfTriangle[t]];
}

}  // namespace

bool SheetChains::Any() const {
    return std::any_of(layerOfSheet.begin(), layerOfSheet.end(),
                       [](const SheetLayer& l) { return l.chain != kNoChain; });
}

SheetChains FindSheetChains(const TriangleMesh& mesh, const std::uint8_t* mask, CancelContext* cancel) {
    SheetChains chains;
    Components pieces = FindComponents(mesh, JoinThrough::SharedVertices);
    if (pieces.Count() < kShortestChain) return chains;
    ThrowIfStopped(cancel);
    const std::vector<std::uint8_t> closed = ClosedSheets(mesh, pieces);
    if (std::count(closed.begin(), closed.end(), std::uint8_t{1}) < static_cast<std::ptrdiff_t>(kShortestChain))
        return chains;
    const std::vector<SheetBox> sheets = ReadSheets(mesh, pieces, closed, mask);
    ThrowIfStopped(cancel);
    chains.sheetOfTriangle = std::move(pieces.ofTriangle);
    chains.below.assign(sheets.size(), kNoChain);
    std::vector<std::uint32_t> closedSheets;
    std::vector<SheetBounds> boxes(sheets.begin(), sheets.end());
    for (std::uint32_t s = 0; s < sheets.size(); ++s) {
        if (closed[s] != 0) closedSheets.push_back(s);
    }
    std::uint64_t work = 0;
    const std::uint64_t workLimit = kParityWorkPerTriangle * mesh.TriangleCount();
    WorkPoll poll(cancel);
    const auto encloses = [&](std::uint32_t outer, std::uint32_t inner) {
        const std::uint64_t before = work;
        const bool inside = Encloses(mesh, sheets[outer], sheets[inner], work);
        if (poll.Add(work - before)) throw Stopped{};
        return inside;
    };
    const Containers found =
        FindContainers(boxes, closedSheets, encloses, [&](std::size_t) { return work < workLimit; });
    // A link counts only where the search tests all its pairs, and the chain
    // goes on into the first child only (first in the search's order).
    for (const std::uint32_t inner : found.order) {
        const std::uint32_t outer = found.containerOf[inner];
        if (outer == kNoContainer) continue;
        if ((sheets[outer].marked || sheets[inner].marked) && chains.below[outer] == kNoChain)
            chains.below[outer] = inner;
    }
    ThrowIfStopped(cancel);
    AssignChains(chains);
    return chains;
}

bool CutChains(SheetChains& chains, const std::vector<std::uint32_t>& hits) {
    const std::size_t n = chains.below.size();
    std::vector<std::uint32_t> above(n, kNoChain);
    for (std::uint32_t s = 0; s < n; ++s) {
        if (chains.below[s] != kNoChain) above[chains.below[s]] = s;
    }
    bool cut = false;
    const auto cutBelow = [&](std::uint32_t s) {
        if (s == kNoChain || chains.below[s] == kNoChain) return;
        chains.below[s] = kNoChain;
        cut = true;
    };
    for (std::size_t i = 0; i + 1 < hits.size(); i += 2) {
        const std::uint32_t a = chains.sheetOfTriangle[hits[i]], b = chains.sheetOfTriangle[hits[i + 1]];
        const SheetLayer& la = chains.layerOfSheet[a];
        const SheetLayer& lb = chains.layerOfSheet[b];
        if (la.chain == kNoChain || la.chain != lb.chain) continue;
        if (a == b) {
            cutBelow(a);
            cutBelow(above[a]);
        } else {
            // Sheets further apart are never tested; a link is between neighbours.
            cutBelow(la.rank < lb.rank ? a : b);
        }
    }
    if (cut) AssignChains(chains);
    return cut;
}

}  // namespace ridgeforge::mesh
