/*
 * Turns typed text into triangle sizes and relief strengths, estimates and words the triangle
 * count of a contour remesh, and lays out the relief-direction diagram and the rectangles around
 * it. Every typed value passes through TypedNumber before the Accept functions add their own
 * rules. The layout functions keep no state: they take a rectangle or client width and a DPI and
 * return coordinates, so a paint handler can call them on every repaint. KeepFlatRect calls
 * DiagramRect to learn where its own right edge must stop.
 */
#include "ui/workflow/ReliefRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/framework/DialogFloat.h"
#include "ui/framework/Dpi.h"
#include "text/Format.h"

namespace ridgeforge {
namespace {

// Returns the value only when it lies in [0, kLargestTypedNumber]; unparsable text and an
// out-of-range number both give an empty optional.
std::optional<double> TypedNumber(const wxString& text) {
    const auto parsed = ui::ParseTypedNumber(text);
    // Written so that a NaN fails the range test.
    if (!parsed || !(*parsed >= 0.0 && *parsed <= kLargestTypedNumber)) return std::nullopt;
    return parsed;
}

}  // namespace

// Raises anything below kSmallestTriangleSizeMillimetres to that minimum; larger sizes pass
// unchanged.
float StoredTriangleSize(float size) { return std::max(kSmallestTriangleSizeMillimetres, size); }

std::optional<float> AcceptTriangleSize(const wxString& text) {
    const auto value = TypedNumber(text);
    // Zero is refused after the cast to float, but a positive size below the minimum is raised to
    // it rather than refused.
    if (!value || !(static_cast<float>(*value) > 0.0f)) return std::nullopt;
    return StoredTriangleSize(static_cast<float>(*value));
}

std::optional<float> AcceptStrength(const wxString& text, float current) {
    const auto value = TypedNumber(text);
    // An unchanged strength gives nothing, so the caller can read an empty result as no edit; the
    // test is on the float, so text that rounds to the current float counts as unchanged.
    if (!value || static_cast<float>(*value) == current) return std::nullopt;
    return static_cast<float>(*value);
}

mesh::RemeshEstimate EstimateReliefTriangles(const mesh::TriangleMesh& part, mesh::RemeshSettings settings) {
    // The estimate always uses the contour method, whatever the caller's settings hold; the
    // settings arrive by value, so the caller's copy keeps its method.
    settings.method = mesh::kRemeshContour;
    return mesh::EstimateRemesh(part, settings);
}

std::wstring EstimateText(const mesh::RemeshEstimate& estimate) {
    const std::uint64_t total = estimate.expectedTotal;
    // Shows the estimate plus a twelfth, truncated: an expected 1200 shows as 1300, while 11 stays
    // 11.
    const std::uint64_t shown = total + total / 12;
    std::string text = "About " + FormatCount(shown) + " triangles";
    // The millimetre clause appears only when the estimate carries a positive raised cell size.
    if (estimate.raisedCellMillimetres > 0.0f)
        text += " at " + FormatMillimetres(estimate.raisedCellMillimetres) + " mm, the finest this part allows";
    text += ".";
    // Each byte of the narrow text becomes one wide character.
    return std::wstring(text.begin(), text.end());
}

DirectionDiagram LayoutDirectionDiagram(const wxRect& rect, unsigned dpi, int direction) {
    DirectionDiagram d;
    // u scales 96-DPI units to pixels: at 144 DPI it is 1.5, so the 56-unit right margin becomes
    // 84 pixels.
    const double u = static_cast<double>(dpi) / 96.0;
    d.unit = u;
    const double left = rect.GetLeft();
    const double right = rect.GetLeft() + rect.GetWidth();
    d.x0 = left + 2 * u;
    d.x1 = right - 56 * u;
    d.top = rect.GetTop() + 3 * u;
    d.bottom = rect.GetTop() + rect.GetHeight() - 2 * u;
    const double h = d.bottom - d.top;
    const double a = 0.42 * h;
    // Direction 1 puts the surface low with the relief wholly above it, 2 puts it high with the
    // relief wholly below, and any other value centres the relief on the surface; the band is
    // always 0.42 of the height.
    if (direction == 1) {
        d.surfaceY = d.top + 0.62 * h;
        d.reliefTop = d.surfaceY - a;
    } else if (direction == 2) {
        d.surfaceY = d.top + 0.3 * h;
        d.reliefTop = d.surfaceY;
    } else {
        d.surfaceY = d.top + 0.5 * h;
        d.reliefTop = d.surfaceY - a / 2;
    }
    d.reliefBottom = d.reliefTop + a;
    // The wave covers two and a half periods across the diagram's width.
    const double period = (d.x1 - d.x0) / 2.5;
    for (int i = 0; i <= 64; ++i) {
        const double x = d.x0 + i * (d.x1 - d.x0) / 64.0;
        // With no width the period is zero, and every phase is set to 0 instead of dividing by it.
        const double phase = period != 0.0 ? 2 * std::numbers::pi * (x - d.x0) / period : 0.0;
        // The quarter-turn shift starts the wave at its lowest point: at x0 the y is reliefBottom,
        // and half a period on it reaches reliefTop; 65 samples cover the width.
        d.wave.emplace_back(x, d.reliefBottom - a * (0.5 * std::sin(phase - std::numbers::pi / 2) + 0.5));
    }
    // The fill polygon is the wave closed down to the diagram's bottom at both ends.
    d.fill = d.wave;
    d.fill.emplace_back(d.x1, d.bottom);
    d.fill.emplace_back(d.x0, d.bottom);
    d.markerX = d.x1 + 6 * u;
    const int labelTop =
        static_cast<int>(std::trunc((d.reliefTop + d.reliefBottom) / 2)) - static_cast<int>(std::trunc(8 * u));
    const int labelLeft = static_cast<int>(std::trunc(d.markerX + 5 * u));
    // The label runs from 5 units right of the marker to the rectangle's right edge, at zero width
    // rather than negative.
    d.label = wxRect(labelLeft, labelTop, std::max(0, rect.GetLeft() + rect.GetWidth() - labelLeft),
                     static_cast<int>(std::trunc(16 * u)));
    return d;
}

wxString StrengthLabel(float strength) { return ui::FormatFloatField(std::max(0.0f, strength)) + " mm"; }

wxRect DiagramRect(int clientWidth, unsigned dpi) {
    auto dip = [dpi](int size) { return ui::ScaleDip(size, dpi); };
    const int left = dip(220);
    const int right = clientWidth - dip(8);
    // Returns an empty rectangle when less than 64 units remain between 220 units in and 8 units
    // from the right edge.
    if (right - left < dip(64)) return wxRect();
    return wxRect(left, dip(38), right - left, dip(92) - dip(38));
}

wxRect KeepFlatRect(int clientWidth, unsigned dpi) {
    auto dip = [dpi](int size) { return ui::ScaleDip(size, dpi); };
    const wxRect diagram = DiagramRect(clientWidth, dpi);
    // Without a diagram the keep-flat row runs to the right margin; with one it stops 6 units
    // short of it.
    const int right = diagram.IsEmpty() ? clientWidth - dip(8) : diagram.GetLeft() - dip(6);
    return wxRect(dip(8), dip(68), std::max(0, right - dip(8)), dip(24));
}

}  // namespace ridgeforge
