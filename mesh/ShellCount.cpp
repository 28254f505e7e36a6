// Shells are the pieces joined through edges (the connectivity's edge table);
// a piece is closed when each of its edge keys occurs exactly twice. Its
// enclosed volume follows from the divergence theorem over its triangles, with
// corners taken relative to the box's centre in double so that a part far from
// the origin counts as it does near it. The sign says which way it faces: a
// cavity's wall faces inwards and encloses a negative volume.
#include "mesh/ShellCount.h"

#include <algorithm>
#include <vector>

#include "mesh/Connectivity.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

Vec3d Corner(const TriangleMesh& mesh, std::size_t i, const Vec3d& about) {
    return ToDouble(mesh.vertices[mesh.indices[i]].position) - about;
}

std::string ShellsText(const ShellCount& count) {
    std::string text = FormatCountOf(count.closedShells, "closed shell", "closed shells");
    if (count.cavities == 0) return text + " and no cavity";
    if (count.closedShells == 1) return text + ", a cavity";
    return text + ", " + FormatCount(count.cavities) + " of them " + (count.cavities == 1 ? "a cavity" : "cavities");
}

}  // namespace

ShellCount CountShells(const TriangleMesh& mesh) {
    ShellCount count;
    if (!IsValidMesh(mesh) || mesh.TriangleCount() == 0) return count;
    const std::vector<SortedEdge> edges = BuildSortedEdgeKeys(mesh);
    const Components pieces = FindComponents(mesh, edges);
    std::vector<bool> open(pieces.Count(), false);
    for (std::size_t e = 0; e < edges.size();) {
        std::size_t next = e + 1;
        while (next < edges.size() && edges[next].first == edges[e].first) ++next;
        if (next - e != 2) open[pieces.ofTriangle[edges[e].second]] = true;
        e = next;
    }
    Vec3d low = ToDouble(mesh.vertices[mesh.indices[0]].position);
    Vec3d high = low;
    for (const std::uint32_t index : mesh.indices) {
        const Vec3d p = ToDouble(mesh.vertices[index].position);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const Vec3d about = (low + high) * 0.5;
    std::vector<double> volume(pieces.Count(), 0.0);
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        volume[pieces.ofTriangle[t]] +=
            Dot(Corner(mesh, 3 * t, about), Cross(Corner(mesh, 3 * t + 1, about), Corner(mesh, 3 * t + 2, about)));
    }
    for (std::size_t p = 0; p < pieces.Count(); ++p) {
        if (open[p]) continue;
        ++count.closedShells;
        if (volume[p] < 0.0) ++count.cavities;
    }
    return count;
}

bool ShellsLost(const ShellCount& part, const ShellCount& result, std::uint64_t piecesJoined) {
    const std::uint64_t joins = piecesJoined > 1 ? piecesJoined - 1 : 0;
    return result.cavities + joins < part.cavities || result.closedShells + joins < part.closedShells;
}

std::string FormatShellChange(const ShellCount& part, const ShellCount& result) {
    return ShellsText(part) + ", became " + ShellsText(result);
}

}  // namespace ridgeforge::mesh
