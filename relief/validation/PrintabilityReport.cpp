// The printability verdict and log text. Counts are plain integers; one
// English form for exactly one, the plural otherwise.
#include <cstdio>
#include <string>

#include "relief/validation/Printability.h"
#include "text/Format.h"

namespace ridgeforge::mesh {

namespace {

// Formats with printf's "%.*f" into a 64-byte buffer, so Fixed(12.34, 1) gives "12.3" and
// Fixed(38.6, 0) gives "39".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The number, then one of the two forms as OneOrMany picks it; each form carries its own leading
// space, so Counted(3, " layer", " layers") gives "3 layers".
std::string Counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + std::string(OneOrMany(n, one, many));
}

// Gives an empty string when there are no short bridges, so callers can append it unconditionally;
// otherwise it gives text such as "; 2 short bridges to check".
std::string ShortBridgesToCheck(const PrintabilityReport& report) {
    if (report.shortBridges.empty()) return {};
    return "; " + Counted(report.shortBridges.size(), " short bridge", " short bridges") + " to check";
}

}  // namespace

std::string PrintabilitySummary(const PrintabilityReport& report) {
    // A report that was never checked shows only its refusal, or just "not checked" when the
    // refusal is empty.
    if (!report.checked) return report.refusal.empty() ? "not checked" : "not checked: " + report.refusal;
    const std::size_t air = report.featuresInAir.size(), laid = report.laidInAir.size();
    const std::size_t far = report.farReaches.size(), bridges = report.shortBridges.size();
    // Features starting in the air or laid in the air come first and make support needed; far
    // reaches and short bridges are then appended to the same sentence.
    if (air > 0 || laid > 0) {
        std::string text;
        if (air > 0) text = Counted(air, " feature starts", " features start") + " in the air";
        if (laid > 0) {
            if (!text.empty()) text += ", ";
            text += Counted(laid, " place is", " places are") + " laid in the air";
        }
        text += ": support needed";
        if (far > 0) text += ", and " + Counted(far, " layer reaches", " layers reach") + " far past the layer below";
        return text + ShortBridgesToCheck(report);
    }
    if (far > 0) {
        return Counted(far, " layer reaches ", " layers reach up to ") + Fixed(report.longestReachMillimetres, 1) +
               " mm past the layer below: support recommended" + ShortBridgesToCheck(report);
    }
    // With only short bridges, the sentence names them itself instead of using
    // ShortBridgesToCheck.
    if (bridges > 0) {
        return "prints without support; " + Counted(bridges, " short bridge depends", " short bridges depend") +
               " on the printer";
    }
    return "prints without support";
}

std::string FormatPrintabilityReport(const PrintabilityReport& report) {
    if (!report.checked) return "Printability: " + PrintabilitySummary(report) + "\n";
    // The first line is the summary with the grid and timing, for example "(120 layers of 400
    // cells of 0.25 mm, 38 ms)".
    std::string text = "Printability: " + PrintabilitySummary(report) + " (" +
                       Counted(report.layers, " layer of ", " layers of ") +
                       Counted(report.cellsPerLayer, " cell of ", " cells of ") + Fixed(report.cellMillimetres, 2) +
                       " mm, " + Fixed(report.elapsedMilliseconds, 0) + " ms)\n";
    text += "  longest reach past the layer below " + Fixed(report.longestReachMillimetres, 2) + " mm";
    // This clause is added only when some layer lies between the cantilever distance and the
    // warning.
    if (report.layersPastCantilever != 0) {
        text += "; " + Counted(report.layersPastCantilever, " layer", " layers") +
                " past the cantilever distance but short of the warning";
    }
    text += "\n  faces flatter than the support threshold, facing down, off the bed: " +
            Fixed(report.downwardFlatAreaSquareMillimetres, 0) + " mm2 of " + Fixed(report.totalAreaSquareMillimetres, 0) +
            " mm2 (what the slicer highlights and supports; not a fault)\n";
    // The "shown" line appears only when contour points exist; the points come in pairs, one pair
    // per line, so the count is halved.
    if (!report.contourLinePoints.empty()) {
        text += "  shown: " + Counted(report.needsSupportTriangles.size(), " triangle", " triangles") +
                " needing support, " + std::to_string(report.reachingFarTriangles.size()) + " reaching far, " +
                std::to_string(report.bridgingTriangles.size()) + " bridging, " +
                Counted(report.contourLinePoints.size() / 2, " contour line\n", " contour lines\n");
    }
    return text;
}

}  // namespace ridgeforge::mesh
