// Log text of the solid relief.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "relief/displacement/SolidDisplacement.h"
#include "relief/displacement/SparseDistanceGrid.h"
#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

// At most this many bodies of one kind get a line of their own; any beyond it are summed in a
// single "and N more" line.
constexpr std::size_t kLinesPerKind = 10;

// Takes the list by value, so the sort leaves the report's own lists in their order. The stable
// sort puts the most triangles first and keeps bodies with equal counts in their given order. For
// example, 13 voids give ten lines and then "and 3 more voids".
void AppendKind(std::ostringstream& out, const char* kind, std::vector<RemovedBody> bodies) {
    std::stable_sort(bodies.begin(), bodies.end(),
                     [](const RemovedBody& a, const RemovedBody& b) { return a.triangles > b.triangles; });
    // std::fixed stays set on the stream for every later kind and line. The precision is set again
    // on each line, because the volume switches it to four places.
    out << std::fixed;
    for (std::size_t i = 0; i < std::min(bodies.size(), kLinesPerKind); ++i) {
        const RemovedBody& body = bodies[i];
        const Vec3f size = body.boundsMax - body.boundsMin;
        const Vec3f centre = (body.boundsMin + body.boundsMax) * 0.5f;
        out << std::setprecision(2) << "  " << kind << ' ' << size.x << " x " << size.y << " x " << size.z << " mm at ("
            << centre.x << ' ' << centre.y << ' ' << centre.z << "), " << body.triangles
            << OneOrMany(body.triangles, " triangle", " triangles");
        // A volume of exactly zero prints nothing, and any other volume prints as its magnitude.
        // The sign of a volume therefore never shows.
        if (body.volume != 0.0) out << ", " << std::setprecision(4) << std::abs(body.volume) << " mm3";
        out << '\n';
    }
    if (bodies.size() > kLinesPerKind) {
        out << "  and " << bodies.size() - kLinesPerKind << " more " << kind
            << OneOrMany(bodies.size() - kLinesPerKind, "", "s") << "\n";
    }
}

// Divides by 1e6 (decimal megabytes) and truncates to a whole number. For example, 2.9e6 bytes
// prints as "2 MB".
std::string Megabytes(double bytes) { return FormatCount(static_cast<std::uint64_t>(bytes / 1e6)) + " MB"; }

// The figures a refusal for memory was made on, all worked out before the work.
std::string FieldTooLargeText(const SolidDisplacementReport& report) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << "Solid displacement refused before the work: at a field cell of "
        << report.cell << " mm ";
    // The cause is chosen in order. First come stored bytes over their limit, and only with a
    // known brick count. Next comes a lattice table estimate over the fixed limit or not finite.
    // Any other refusal is put down to the column crossings.
    if (report.storedBytesEstimate > report.storedBytesLimit && report.blocksEstimate > 0) {
        out << "the field would store about " << FormatCount(report.blocksEstimate) << " blocks, "
            << Megabytes(report.storedBytesEstimate) << " to build where " << Megabytes(report.storedBytesLimit)
            << " is safe; the relief would need about " << Megabytes(report.peakBytesEstimate) << " at its peak";
    } else if (report.fieldBytesEstimate > kSparseGridByteLimit || !std::isfinite(report.fieldBytesEstimate)) {
        out << "the field's lattice would need "
            << (std::isfinite(report.fieldBytesEstimate) && report.fieldBytesEstimate < 1e18
                    ? "about " + Megabytes(report.fieldBytesEstimate)
                    : std::string("more"))
            << " for its tables alone, where " << Megabytes(kSparseGridByteLimit) << " is safe";
    } else {
        out << "the field's columns would cross the part more often than it can count";
    }
    return out.str();
}

}  // namespace

// Lists voids, then crumbs, then thin bodies. Each line ends in a newline, and the result is empty
// when all three lists are empty.
std::string FormatRemovedBodies(const SolidDisplacementReport& report) {
    std::ostringstream out;
    AppendKind(out, "void", report.voidList);
    AppendKind(out, "crumb", report.crumbList);
    AppendKind(out, "thin body", report.thinBodyList);
    return out.str();
}

std::string FormatSmallPiecesRemoved(const SolidDisplacementReport& report) {
    const std::uint64_t removed = report.bodiesRemoved;
    // Nothing removed gives an empty string, so a caller can test for emptiness before logging.
    if (removed == 0) return {};
    return "Removed " + FormatCountOf(removed, "small piece", "small pieces") + " the relief made that " +
           std::string(OneOrMany(removed, "is", "are")) + " too small or too thin to print (under one " +
           FormatMillimetres(report.lineWidth) + " mm line).";
}

std::string FormatSolidDisplacementReport(const SolidDisplacementReport& report) {
    std::ostringstream out;
    // Precision 0 prints the double figures as whole numbers. Other precisions are switched in and
    // back out around single values below.
    out << std::fixed << std::setprecision(0);
    // The cases are tried in order and each returns at once: refusal by triangle estimate, a
    // failure text, refusal by field size, and only then the full summary.
    if (report.refused) {
        out << "Solid displacement refused: about " << report.triangleEstimate << " triangles would be over the limit";
        return out.str();
    }
    if (!report.failure.empty()) return report.failure;
    if (report.fieldTooLarge) return FieldTooLargeText(report);
    out << "Solid displacement: " << report.heightsHeld << " of " << report.heights
        << " heights held to keep slots and walls open; field " << report.fieldSize[0] << " x " << report.fieldSize[1]
        << " x " << report.fieldSize[2] << ", " << report.blocksStored << " blocks stored ("
        << report.fieldBytes / 1000000 << " MB), " << report.pointsMeasured << " points measured; "
        << report.cellsContoured << " cells contoured";
    // Only printed when the cell used is finer than the cell asked for. Precision goes back to 0
    // so the figures after it stay whole.
    if (report.cell < report.askedCell) {
        out << std::setprecision(3) << "; field cell " << report.cell << " mm, finer than the " << report.askedCell
            << " mm asked, to keep a wall of " << report.shellWall << " mm between the part's shells"
            << std::setprecision(0);
    }
    if (report.bodiesRemoved > 0) {
        out << "; taken off as unprintable (line " << std::setprecision(2) << report.lineWidth << std::setprecision(0)
            << " mm): " << report.voids << OneOrMany(report.voids, " void and ", " voids and ") << report.crumbs
            << OneOrMany(report.crumbs, " crumb", " crumbs") << " under a cube of one line, " << report.thinBodies
            << OneOrMany(report.thinBodies, " body", " bodies") << " thinner than one line (" << report.trianglesRemoved
            << OneOrMany(report.trianglesRemoved, " triangle)", " triangles)");
    }
    // The timings go on their own indented line after the one-line summary.
    out << "\n  time: cap " << report.capMilliseconds << " ms; field " << report.fieldMilliseconds << " ms; contour "
        << report.contourMilliseconds << " ms";
    if (report.bodiesRemoved > 0) {
        std::string bodies = FormatRemovedBodies(report);
        // Drops the last body line's newline, so the whole report does not end in an empty line.
        if (!bodies.empty() && bodies.back() == '\n') bodies.pop_back();
        out << '\n' << bodies;
    }
    return out.str();
}

}  // namespace ridgeforge::mesh
