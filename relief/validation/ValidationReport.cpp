// The report's verdict steps and its two texts.
#include "relief/validation/ValidationReport.h"

#include <cstdio>

#include "text/Format.h"

namespace ridgeforge::mesh {
namespace {

// The final return covers values outside the three named verdicts.
const char* VerdictWord(ValidationVerdict verdict) {
    switch (verdict) {
        case ValidationVerdict::Good:
            return "Good";
        case ValidationVerdict::UsableWithCare:
            return "Usable with care";
        case ValidationVerdict::Unsuitable:
            return "Unsuitable";
    }
    return "Unknown";
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// The label is followed directly by the formatted count and a newline; labels carry their own
// trailing space.
std::string CountLine(const char* label, std::uint64_t count) { return label + FormatCount(count) + "\n"; }

}  // namespace

// A problem always forces Unsuitable, whatever was set before.
void ValidationReport::AddProblem(std::string sentence, std::string adviceText) {
    verdict = ValidationVerdict::Unsuitable;
    problems.push_back(std::move(sentence));
    advice.push_back(std::move(adviceText));
}

// A caution only raises the verdict and never lowers an Unsuitable one. Both methods push the
// sentence and advice together, so problems[i] and advice[i] stay paired.
void ValidationReport::AddCaution(std::string sentence, std::string adviceText) {
    if (verdict != ValidationVerdict::Unsuitable) verdict = ValidationVerdict::UsableWithCare;
    problems.push_back(std::move(sentence));
    advice.push_back(std::move(adviceText));
}

// This reads only the stored counts, so it reflects the checked mesh, not any later change to it.
bool IsOneClosedShell(const ValidationReport& report) {
    return report.triangleCount != 0 && report.closed && report.duplicateTriangles == 0 && report.componentCount == 1;
}

std::string ValidationVerdictText(const ValidationReport& report) {
    std::string text = VerdictWord(report.verdict);
    // The count covers every entry in problems, cautions included.
    if (report.problems.empty()) return text + ": no problems found.";
    return text + ": " + FormatCountOf(report.problems.size(), "problem", "problems") + " found.";
}

std::string FormatValidationReport(const ValidationReport& report) {
    std::string text = "Verdict: " + ValidationVerdictText(report) + "\n";
    text += CountLine("Triangles: ", report.triangleCount);
    text += CountLine("Vertices: ", report.vertexCount);
    text += CountLine("Components: ", report.componentCount);
    text += std::string("Closed: ") + YesNo(report.closed) + "\n";
    text += std::string("Orientable: ") + YesNo(report.orientable) + "\n";
    text += CountLine("Open boundary edges: ", report.edges.openBoundaryEdges);
    text += CountLine("Non-manifold edges: ", report.edges.nonManifoldEdges);
    text += CountLine("Reversed triangles: ", report.reversedTriangles.size());
    text += CountLine("Duplicate triangles: ", report.duplicateTriangles);
    text += CountLine("Degenerate triangles: ", report.degenerateTriangles);
    text += CountLine("Sliver triangles: ", report.sliverTriangles);
    text += CountLine("Unreferenced vertices: ", report.unreferencedVertices);
    // stoppedEarly is tested first: the search can be stopped and not checked at once, and the
    // stop is what gets reported.
    if (report.stoppedEarly) {
        text += "Self-intersecting triangles: search stopped early\n";
    } else if (!report.selfIntersectionsSearched) {
        text += "Self-intersecting triangles: not checked\n";
    } else {
        text += CountLine("Self-intersecting triangles: ", report.selfIntersectingTriangles);
    }
    // snprintf truncates into the fixed buffer instead of writing past it.
    char volume[160];
    std::snprintf(volume, sizeof volume, "Signed volume: %.4f cubic mm%s\n", static_cast<double>(report.signedVolume),
                  report.insideOut ? " (inside out)" : "");
    text += volume;
    // With problems present, each advice entry is printed under the problem at its position. With
    // none, every advice entry is printed as a note.
    if (!report.problems.empty()) {
        for (std::size_t i = 0; i < report.problems.size(); ++i) {
            text += "\nProblem: " + report.problems[i] + "\n";
            if (i < report.advice.size()) text += "  " + report.advice[i] + "\n";
        }
    } else {
        for (const std::string& note : report.advice) text += "\nNote: " + note + "\n";
    }
    return text;
}

}  // namespace ridgeforge::mesh
