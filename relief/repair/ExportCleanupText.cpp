// The export cleanup's log line and its options in JSON.
#include <cstdio>
#include <string>

#include "relief/repair/ExportCleanup.h"
#include "text/Format.h"

namespace ridgeforge::mesh {

namespace {

// Formats one double into a 64-byte buffer; snprintf cuts longer output short, which is ample for
// the %.2e and %.2f formats used here.
std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The count as written, then its noun as one or many.
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(OneOrMany(count, one, many));
}

}  // namespace

std::string FormatExportCleanupReport(const ExportCleanupReport& r) {
    // holesFilled and slitsFilled are not checked on their own: a filled hole adds fill triangles,
    // so fillTriangles stands for them.
    if (r.verticesMerged == 0 && r.collapsedTrianglesDropped == 0 && r.fillTriangles == 0 && r.collapsesRefused == 0 &&
        r.zeroAreaTrianglesLeft == 0 && r.holesLeftOpen == 0 && r.sheetsLeftOpen == 0) {
        return "nothing to clean up";
    }
    // Once anything happened, the weld counts are listed even at zero. The tolerance is written in
    // scientific notation, so 0.0001 reads 1.00e-04.
    std::string text = "merged " + Counted(r.verticesMerged, "vertex", "vertices") + " (tolerance " +
                       Printed("%.2e", r.toleranceMillimetres) + " mm), dropped " +
                       Counted(r.collapsedTrianglesDropped, "collapsed triangle", "collapsed triangles") + " in " +
                       Counted(r.passes, "pass", "passes") + "; " +
                       Counted(r.collapsesRefused, "collapse", "collapses") + " refused by the link condition, " +
                       Counted(r.zeroAreaTrianglesLeft, "zero-area triangle", "zero-area triangles") + " left";
    if (r.holesFilled != 0) {
        // A slit is filled for being narrow, so its length is no hole's size.
        std::string sizes;
        // With 3 holes filled, all of them slits, only the slit part is written; with 3 holes and
        // 1 slit, both parts appear, joined by a semicolon.
        if (r.holesFilled > r.slitsFilled) sizes = "largest " + Printed("%.2f", r.largestFilledHoleMillimetres) + " mm across";
        if (r.slitsFilled != 0) {
            sizes += (sizes.empty() ? "" : "; ") + Counted(r.slitsFilled, "slit", "slits") + " up to " +
                     Printed("%.2f", r.widestFilledSlitMillimetres) + " mm wide, the longest " +
                     Printed("%.2f", r.longestFilledSlitMillimetres) + " mm";
        }
        text += "; filled " + Counted(r.holesFilled, "hole", "holes") + " with " +
                Counted(r.fillTriangles, "triangle", "triangles") + " (" + sizes + ")";
    }
    // The largest open size covers both loops too large to fill and untraced boundary chains,
    // since both are counted in holesLeftOpen.
    if (r.holesLeftOpen != 0) {
        text += "; left " + Counted(r.holesLeftOpen, "hole", "holes") + " open (largest " +
                Printed("%.2f", r.largestOpenHoleMillimetres) + " mm across; too large to close by guessing)";
    }
    // Whole sentences are chosen by the count, because the wording itself changes between one
    // sheet and many.
    if (r.sheetsLeftOpen != 0) {
        text +=
            "; left " + Counted(r.sheetsLeftOpen, "loose sheet", "loose sheets") +
            (r.sheetsLeftOpen == 1 ? " open (it is all of its piece; closing it would lay it on its own reverse)"
                                   : " open (each is all of its piece; closing one would lay it on its own reverse)");
    }
    return text;
}

// Writes four options under their field names; collapseRoundingSplitsOnly is left out.
void WriteExportCleanupOptions(const JsonWriter& writer, const ExportCleanupOptions& options) {
    writer.SetBool("weldCollapsedTriangles", options.weldCollapsedTriangles);
    writer.SetBool("fillHoles", options.fillHoles);
    writer.SetFloat("maximumHoleMillimetres", options.maximumHoleMillimetres);
    writer.SetFloat("maximumSlitWidthMillimetres", options.maximumSlitWidthMillimetres);
}

// Reads the same four keys the writer stores. collapseRoundingSplitsOnly keeps whatever value the
// caller's options already held, since nothing here touches it.
void ReadExportCleanupOptions(const JsonReader& reader, ExportCleanupOptions& options) {
    JsonGetBool(reader, "weldCollapsedTriangles", options.weldCollapsedTriangles);
    JsonGetBool(reader, "fillHoles", options.fillHoles);
    JsonGetFloat(reader, "maximumHoleMillimetres", options.maximumHoleMillimetres);
    JsonGetFloat(reader, "maximumSlitWidthMillimetres", options.maximumSlitWidthMillimetres);
}

}  // namespace ridgeforge::mesh
