/*
 * Works out the workflow column's geometry from plain rectangles and numbers, with no window
 * involved: header parts, what a press hits, the chevron and check-mark corners, the status dot's
 * look, section stacking and scrolling. A header is built from its left edge outward for the
 * chevron, icon and optional switch, and from its right edge inward for the settings icon and dot;
 * the title takes whatever lies between. Sections stack top to bottom from a negative scroll
 * offset. ScrollToShow hands its result to ClampScroll, so it never leaves the range in which
 * content can fill the client.
 */
#include "ui/workflow/SectionGeometry.h"

#include <algorithm>

#include "ui/framework/Dpi.h"

namespace ridgeforge {
namespace {

// A box `w` x `h` whose left edge is at `left`, centred in the client's height.
wxRect Centred(const wxRect& client, int left, int w, int h) {
    const int top = client.GetTop();
    const int bottom = client.GetTop() + client.GetHeight();
    // Both edges come from the same sum, so the height is exactly h: with top 0, bottom 40 and h
    // 12, y0 is 14 and y1 is 26.
    const int y0 = (top + bottom - h) / 2;
    const int y1 = (top + bottom + h) / 2;
    return wxRect(left, y0, w, y1 - y0);
}

}  // namespace

HeaderRects LayoutHeader(const wxRect& client, unsigned dpi, bool canSwitchOff) {
    auto dip = [dpi](int size) { return ui::ScaleDip(size, dpi); };
    const int left = client.GetLeft();
    const int right = client.GetLeft() + client.GetWidth();
    HeaderRects rects;
    rects.chevron = Centred(client, left + dip(8), dip(12), dip(12));
    // GetRight is the last pixel inside the chevron, so + 1 is the first pixel past it, before the
    // 6-unit gap.
    rects.icon = Centred(client, rects.chevron.GetRight() + 1 + dip(6), dip(24), dip(24));
    int x = rects.icon.GetRight() + 1 + dip(6);
    // Without a switch the title starts right after the icon and the toggle rectangle stays
    // default-constructed and empty.
    if (canSwitchOff) {
        rects.toggle = Centred(client, x, dip(14), dip(14));
        x = rects.toggle.GetRight() + 1 + dip(6);
    }
    // The settings icon sits 8 units in from the right edge, and the dot 6 units left of it.
    rects.settings = Centred(client, right - dip(8) - dip(18), dip(18), dip(18));
    rects.dot = Centred(client, rects.settings.GetLeft() - dip(6) - dip(10), dip(10), dip(10));
    // The title fills the gap up to 6 units before the dot, at zero width when the header is too
    // narrow.
    rects.title = wxRect(x, client.GetTop(), std::max(0, rects.dot.GetLeft() - dip(6) - x), client.GetHeight());
    return rects;
}

HeaderHit HitTestHeader(const HeaderRects& rects, const wxPoint& point) {
    if (!rects.toggle.IsEmpty() && rects.toggle.Contains(point)) return HeaderHit::Switch;
    if (rects.settings.Contains(point)) return HeaderHit::Settings;
    if (rects.chevron.Contains(point) || rects.icon.Contains(point) || rects.title.Contains(point))
        return HeaderHit::Collapse;
    return HeaderHit::Nothing;
}

std::array<wxPoint, 3> ChevronPoints(const wxRect& chevron, bool collapsed) {
    // Edges as the rectangle's left/top and right/bottom coordinates.
    const int left = chevron.GetLeft();
    const int top = chevron.GetTop();
    const int right = left + chevron.GetWidth();
    const int bottom = top + chevron.GetHeight();
    // The inset is a fifth of the width but at least one pixel: a 12-pixel chevron is inset by 2.
    const int m = std::max(1, chevron.GetWidth() / 5);
    if (collapsed) return {wxPoint(left + m, top), wxPoint(right - m, (top + bottom) / 2), wxPoint(left + m, bottom)};
    return {wxPoint(left, top + m), wxPoint(right, top + m), wxPoint((left + right) / 2, bottom - m)};
}

std::array<wxPoint, 3> CheckMarkPoints(const wxRect& toggle) {
    const int w = toggle.GetWidth();
    const int x = toggle.GetLeft();
    const int y = toggle.GetTop();
    // Both axes are scaled by the width alone, so the mark assumes a square switch; at width 14
    // the points lie (3,7), (5,10) and (10,4) from its corner.
    return {wxPoint(x + 22 * w / 100, y + 52 * w / 100), wxPoint(x + 42 * w / 100, y + 72 * w / 100),
            wxPoint(x + 78 * w / 100, y + 30 * w / 100)};
}

DotLook StatusDotLook(bool switchedOn, SectionStatus status, bool blinkPhase) {
    if (!switchedOn) return {flow_colours::kRing, true};
    switch (status) {
        case SectionStatus::UpToDate:
            return {flow_colours::kGreen, false};
        case SectionStatus::OutOfDate:
            return {flow_colours::kAmber, false};
        case SectionStatus::Running:
            return {flow_colours::kAccent, blinkPhase};
        case SectionStatus::Inactive:
            // Inactive falls through to the same grey ring a switched-off step shows.
            break;
    }
    return {flow_colours::kRing, true};
}

int ContentHeight(const std::vector<SectionSlot>& slots) {
    int height = 0;
    for (const SectionSlot& slot : slots) height += slot.headerHeight + slot.bodyHeight;
    return height;
}

int ClampScroll(int position, int contentHeight, int clientHeight) {
    // The upper bound is never below 0, so content shorter than the client always clamps to
    // position 0.
    return std::clamp(position, 0, std::max(0, contentHeight - clientHeight));
}

int ScrollToShow(int position, int top, int bottom, int contentHeight, int clientHeight) {
    int target = position;
    if (bottom > target + clientHeight) target = bottom - clientHeight;
    // Bottom is tested before top, so top overrides: from position 0 with rows 100 to 300 in a
    // 150-high client, the target goes to 150 and then back to 100.
    if (top < target) target = top;
    return ClampScroll(target, contentHeight, clientHeight);
}

std::vector<StackedSection> StackSections(const std::vector<SectionSlot>& slots, int width, int scroll) {
    std::vector<StackedSection> placed;
    placed.reserve(slots.size());
    // Rectangles come out in client coordinates: content row y sits at y - scroll.
    int y = -scroll;
    for (const SectionSlot& slot : slots) {
        placed.push_back(
            {wxRect(0, y, width, slot.headerHeight), wxRect(0, y + slot.headerHeight, width, slot.bodyHeight)});
        y += slot.headerHeight + slot.bodyHeight;
    }
    return placed;
}

// With 24-pixel lines, one notch of +120 gives -72, so turning the wheel forward lowers the scroll
// position.
int WheelScrollDelta(int wheelDelta, int line) { return -(wheelDelta * line * 3) / 120; }

unsigned CollapsedMask(const std::array<bool, kFlowStepCount>& collapsed) {
    unsigned mask = 0;
    for (int step = 0; step < kFlowStepCount; ++step)
        if (collapsed[static_cast<std::size_t>(step)]) mask |= StepBit(StepAt(step));
    return mask;
}

// All kFlowStepCount low bits are set, then the step's own bit is cleared.
unsigned SoloMask(FlowStep step) { return ((1u << kFlowStepCount) - 1u) & ~StepBit(step); }

}  // namespace ridgeforge
