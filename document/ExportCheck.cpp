// The pre-save check: validation without the crossing search, then the
// unbudgeted crossing search, the fold test on every triangle, the base plane
// test on every vertex and the printability check. The fold and base passes
// run in chunks on all threads; the others bring their own parallelism.
#include "document/ExportCheck.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "document/FarFromOrigin.h"
#include "mesh/shells/JoinOutcome.h"
#include "mesh/ParallelChunks.h"
#include "relief/repair/FixBuildingBlocks.h"
#include "relief/validation/Printability.h"
#include "relief/validation/KnownCrossings.h"
#include "relief/validation/ValidateMesh.h"
#include "text/Format.h"
#include "text/NumberText.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

// Milliseconds since the last lap.
class Stopwatch {
public:
    // Returns the time since the previous lap, or since construction for the first lap, and
    // restarts from now. steady_clock keeps wall-clock changes out of the timings.
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Both prefixes are ten characters wide, like the ok and PROBLEM prefixes ExportCheckLine writes,
// so every report line stays aligned.
constexpr std::wstring_view kNotePrefix = L"  note    ";
constexpr std::wstring_view kNotCheckedPrefix = L"  -       ";

std::wstring Count(std::uint64_t value, std::string_view one, std::string_view many) {
    return WideFromUtf8(FormatCountOf(value, one, many));
}

std::wstring Fixed(double value, int decimals) { return WideFromUtf8(FormatFixed(value, decimals)); }

// A note never touches the verdict: it is reported but does not block a save.
void NoteLine(std::wstring& text, const std::wstring& line) {
    text += kNotePrefix;
    text += line;
    text += L"\r\n";
}

// Each finding becomes one ok or PROBLEM line, and any failed line clears the verdict through
// `all`. The sliver and volume lines appear only when they fail.
void CheckValidation(const mesh::TriangleMesh& m, const ResultMeasure* shown, std::wstring& text, bool& all) {
    const mesh::ValidationOptions options{0.001f, false, false, 40'000'000};
    const mesh::ValidationReport v = mesh::ValidateMesh(m, options);
    // Closed shells less cavities' walls: a hollow part is one body.
    const bool many = mesh::BodiesOf(mesh::CountShells(m)) > 1;
    ExportCheckLine(text, all, v.edges.openBoundaryEdges == 0,
                    Count(v.edges.openBoundaryEdges, "open edge", "open edges") + L" (watertight when zero)");
    ExportCheckLine(text, all, v.edges.nonManifoldEdges == 0,
                    Count(v.edges.nonManifoldEdges, "non-manifold edge", "non-manifold edges"));
    ExportCheckLine(text, all, v.degenerateTriangles == 0,
                    Count(v.degenerateTriangles, "triangle", "triangles") + L" with no area");
    ExportCheckLine(text, all, v.reversedTriangles.empty(),
                    Count(v.reversedTriangles.size(), "triangle", "triangles") + L" wound the wrong way");
    // Passes unless the body is inside out. The wording follows the body count worked out above
    // and is plural when there is more than one body.
    ExportCheckLine(text, all, !v.insideOut,
                    v.insideOut ? (many ? L"the bodies are inside out" : L"the body is inside out")
                                : (many ? L"the bodies are the right way out" : L"the body is the right way out"));
    // Worded as the verdict words it, and only where it fails.
    if (shown != nullptr && shown->verdictNamesSlivers && v.sliverTriangles > 0) {
        ExportCheckLine(text, all, false, Count(v.sliverTriangles, "triangle is a sliver", "triangles are slivers"));
    }
    // Only a failure gets a line: a sound part's report reads as it always did.
    if (v.bodiesWithoutVolume > 0) {
        ExportCheckLine(text, all, false,
                        Count(v.bodiesWithoutVolume, "body encloses", "bodies enclose") +
                            L" no volume (flat, or two sides lying on each other)");
    }
}

void CheckCrossings(const mesh::TriangleMesh& m, std::wstring& text, bool& all) {
    bool stoppedEarly = false;
    const std::vector<std::uint32_t> crossing = mesh::CrossingTriangles(m, &stoppedEarly);
    // A search that stopped early fails even when it found nothing, because the count shown then
    // covers only what it reached.
    ExportCheckLine(text, all, crossing.empty() && !stoppedEarly,
                    Count(crossing.size(), "triangle", "triangles") + L" passing through others");
}

std::uint64_t CountFolded(const mesh::TriangleMesh& m) {
    // An invalid or empty mesh counts as nothing folded. The adjacency and corner normal sums are
    // built once, then read by every chunk.
    if (!mesh::IsValidMesh(m) || m.indices.empty()) return 0;
    const mesh::VertexAdjacency adjacency = mesh::BuildVertexAdjacency(m);
    const std::vector<mesh::Vec3d> sums = mesh::CornerNormalSums(m, adjacency);
    std::atomic<std::uint64_t> folded{0};
    mesh::ForEachChunk(m.TriangleCount(), mesh::kParallelChunk, [&](std::size_t begin, std::size_t end) {
        // Each chunk tallies into a local and adds to the shared atomic once, so the threads meet
        // on it once per chunk rather than once per triangle.
        std::uint64_t here = 0;
        for (std::size_t t = begin; t < end; ++t)
            here += mesh::IsFoldedTriangle(m, sums, static_cast<std::uint32_t>(t));
        folded += here;
    });
    return folded;
}

struct BaseDepths {
    std::uint64_t count = 0;
    float deepest = 0.0f;
};

// Vertices past the plane by more than the allowance, on the side away from the part.
BaseDepths MeasureBase(const mesh::TriangleMesh& m, const mesh::DisplacementBase& base) {
    // Clamped so that an out-of-range axis setting still indexes one of the three coordinates.
    const int axis = std::clamp(base.axis, 0, 2);
    std::atomic<std::uint64_t> count{0};
    std::mutex guard;
    float deepest = 0.0f;
    mesh::ForEachChunk(m.vertices.size(), mesh::kParallelChunk, [&](std::size_t begin, std::size_t end) {
        std::uint64_t here = 0;
        float deepestHere = 0.0f;
        for (std::size_t v = begin; v < end; ++v) {
            const float coordinate = m.vertices[v].position[axis];
            // Depth is positive on the side away from the part. With protectBelow, plane 0 and a
            // vertex at -0.5, depth is 0.5, which is above the allowance, so the vertex counts; a
            // vertex at +0.5 gives -0.5 and does not.
            const float depth =
                base.protectBelow ? base.planeMillimetres - coordinate : coordinate - base.planeMillimetres;
            if (depth > kBasePlaneAllowanceMillimetres) {
                ++here;
                deepestHere = std::max(deepestHere, depth);
            }
        }
        // The count is added atomically, while the float maximum is merged under the mutex. When
        // no vertex is counted, deepest stays 0.
        count += here;
        const std::lock_guard<std::mutex> lock(guard);
        deepest = std::max(deepest, deepestHere);
    });
    return {count, deepest};
}

void CheckBase(const mesh::TriangleMesh& m, const mesh::DisplacementBase& base, std::wstring& text, bool& all) {
    // With protection off, the line is marked as not checked and the verdict is left as it was.
    if (!base.enabled) {
        text += kNotCheckedPrefix;
        text += L"base protection is off; nothing checked below the part\r\n";
        return;
    }
    const BaseDepths depths = MeasureBase(m, base);
    if (depths.count > 0) {
        ExportCheckLine(text, all, false,
                        Count(depths.count, "vertex", "vertices") + L" below the base plane, the deepest by " +
                            Fixed(depths.deepest, 4) + L" mm");
    } else {
        ExportCheckLine(text, all, true, L"nothing below the base plane");
    }
}

std::wstring FirstAt(const mesh::PrintabilityIssue& first) {
    // Coordinates of the first issue, one decimal each, appended in parentheses to a support note.
    return L" (the first at " + Fixed(first.x, 1) + L", " + Fixed(first.y, 1) + L", " + Fixed(first.z, 1) + L")";
}

// Reads what Check Printability calls a need for support: features that
// start in the air and places laid in the air (overhangs too wide to
// bridge). Either is a note, as a slicer's supports print them.
void CheckSupport(const mesh::TriangleMesh& m, const mesh::DisplacementBase& base, std::wstring& text, bool& all) {
    mesh::PrintabilitySettings settings;
    // The build axis is clamped the same way as the base test's axis. Highlights are not collected
    // because only the lists and counts are read here.
    settings.buildAxis = std::clamp(base.axis, 0, 2);
    settings.collectHighlights = false;
    const mesh::PrintabilityReport report = mesh::CheckPrintability(m, settings);
    // An unchecked report adds no line at all, neither a note nor an ok.
    if (!report.checked) return;
    if (!report.featuresInAir.empty()) {
        NoteLine(text, Count(report.featuresInAir.size(), "feature needs", "features need") +
                           L" support: nothing beneath " +
                           (report.featuresInAir.size() == 1 ? L"it" : L"them") + FirstAt(report.featuresInAir.front()));
    }
    if (!report.laidInAir.empty()) {
        NoteLine(text, Count(report.laidInAir.size(), "place needs", "places need") +
                           L" support: laid in the air, too wide to bridge" + FirstAt(report.laidInAir.front()));
    }
    // Only when both lists are empty does it earn an ok line. Support findings are notes and never
    // fail the verdict, and far-reaching layers below likewise only add a note.
    if (report.featuresInAir.empty() && report.laidInAir.empty())
        ExportCheckLine(text, all, true, L"nothing needs support");
    if (!report.farReaches.empty()) {
        NoteLine(text, Count(report.farReaches.size(), "layer reaches", "layers reach") + L" up to " +
                           Fixed(report.longestReachMillimetres, 1) + L" mm past the layer below; support recommended");
    }
}

// Both lines only where they fail: a sound part's report reads as it always did.
void CheckFarFromOrigin(const mesh::TriangleMesh& m, std::wstring& text, bool& all) {
    // Without valid bounds there is nothing to measure, so no line is written.
    if (!m.boundsValid) return;
    if (auto warning = FarFromOriginWarning(m.boundsMin, m.boundsMax, mesh::MedianEdgeLength(m))) {
        // A check line ends without a full stop: the dialog's summary adds one.
        if (warning->ends_with(L'.')) warning->pop_back();
        ExportCheckLine(text, all, false, *warning);
    }
}

void CheckAgainstShown(const mesh::TriangleMesh& m, const ResultMeasure* shown, std::wstring& text, bool& all) {
    // With no measure of the shown result, nothing is compared.
    if (shown == nullptr) return;
    const std::wstring losses = LossesAgainstShown(*shown, MeasureResult(m));
    // Losses come back as one text; empty means the file keeps everything the shown result holds.
    if (!losses.empty()) ExportCheckLine(text, all, false, L"the file would lose what the result shows: " + losses);
    for (const std::string& problem : shown->verdictProblems) {
        // A check line ends without a full stop: the dialog's summary adds one.
        std::wstring line = WideFromUtf8(problem);
        if (line.ends_with(L'.')) line.pop_back();
        ExportCheckLine(text, all, false, line);
    }
    // Counted only on a run's result that split or joined bodies, and said
    // only where it fails.
    if (shown->bodiesBeforeRelief == 0 && shown->bodiesJoinMeant == 0) return;
    // Bodies are counted once here and shared by both comparisons below.
    const std::uint64_t bodies = mesh::BodiesOf(mesh::CountShells(m));
    // A zero count means the run did not record it. For example, if two bodies went into the
    // relief and the file holds three, the split line fails.
    if (shown->bodiesBeforeRelief != 0 && bodies > shown->bodiesBeforeRelief) {
        ExportCheckLine(text, all, false,
                        L"the relief split the part: " + Count(shown->bodiesBeforeRelief, "body", "bodies") +
                            L" went into it and the file holds " + Count(bodies, "body", "bodies") +
                            L"; a piece left loose prints apart from the rest or not at all");
    }
    if (shown->bodiesJoinMeant != 0 && bodies > shown->bodiesJoinMeant) {
        ExportCheckLine(text, all, false,
                        (shown->bodiesJoinMeant == 1 ? L"pieces joined to print as one body lie apart: the part's "
                                                     : L"pieces joined to print together lie apart: the part's ") +
                            Count(shown->bodiesBeforeJoin, "body", "bodies") + L" were to become " +
                            WideFromUtf8(FormatCount(shown->bodiesJoinMeant)) + L" and the file holds " +
                            Count(bodies, "body", "bodies") + L"; a piece left loose prints apart from the rest or not at all");
    }
}

}  // namespace

// Only clears allPassed and never sets it, so the caller starts it at true and a single failed
// line keeps the verdict false.
void ExportCheckLine(std::wstring& text, bool& allPassed, bool ok, const std::wstring& line) {
    text += ok ? L"  ok      " : L"  PROBLEM ";
    text += line;
    text += L"\r\n";
    if (!ok) allPassed = false;
}

bool ExportCheckReport(const mesh::TriangleMesh& mesh, const mesh::DisplacementBase& base, std::wstring& text) {
    // The timings are gathered into a local and dropped.
    ExportCheckTimes times;
    return ExportCheckReport(mesh, base, text, times);
}

bool ExportCheckReport(const mesh::TriangleMesh& mesh, const mesh::DisplacementBase& base, const ResultMeasure& shown,
                       std::wstring& text) {
    ExportCheckTimes times;
    return ExportCheckReport(mesh, base, text, times, &shown);
}

bool ExportCheckReport(const mesh::TriangleMesh& mesh, const mesh::DisplacementBase& base, std::wstring& text,
                       ExportCheckTimes& times, const ResultMeasure* shown) {
    // The text is replaced, not appended to, so nothing from an earlier report carries over.
    text = L"Before saving:\r\n";
    bool allPassed = true;
    // Every other line would pass on these without having checked anything.
    if (mesh.indices.empty()) {
        ExportCheckLine(text, allPassed, false, L"nothing is left to save: the mesh has no triangles");
        return allPassed;
    }
    // Indices past the vertex list are ruled out before any check reads vertices through them.
    if (!mesh::IsValidMesh(mesh)) {
        ExportCheckLine(text, allPassed, false, L"the mesh has indices that do not refer to a vertex");
        return allPassed;
    }
    // The stopwatch starts here, so each lap times exactly the step before it. The origin and
    // shown-result checks are not timed.
    Stopwatch clock;
    CheckValidation(mesh, shown, text, allPassed);
    times.validation = clock.Lap();
    CheckCrossings(mesh, text, allPassed);
    times.crossings = clock.Lap();
    // Folds are only a note, because a fold alone does not fail the check, as the note's wording
    // says.
    if (const std::uint64_t folded = CountFolded(mesh); folded > 0)
        NoteLine(text, Count(folded, "triangle", "triangles") + L" folded over (a problem where they also cross)");
    times.folds = clock.Lap();
    CheckBase(mesh, base, text, allPassed);
    times.base = clock.Lap();
    CheckSupport(mesh, base, text, allPassed);
    times.support = clock.Lap();
    CheckFarFromOrigin(mesh, text, allPassed);
    CheckAgainstShown(mesh, shown, text, allPassed);
    return allPassed;
}

}  // namespace ridgeforge
