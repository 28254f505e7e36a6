// Containers by boxes, largest first. Sorting the sheets by box volume puts
// every container before what it holds; each sheet then looks back from the
// next larger box, so the first container found is the innermost one (a
// sheet inside a sheet inside a third has the middle one as its container,
// whose box is the smaller of the two). Boxes that do not hold the sheet's
// cost one comparison each; only those that do are handed to the test.
#include "relief/validation/internal/EnclosingSheets.h"

#include <algorithm>

namespace ridgeforge::mesh {
namespace {

double BoxVolume(const SheetBounds& s) {
    const Vec3d size = s.high - s.low;
    return size.x * size.y * size.z;
}

bool Holds(const SheetBounds& outer, const SheetBounds& inner) {
    return outer.low.x <= inner.low.x && outer.low.y <= inner.low.y && outer.low.z <= inner.low.z &&
           outer.high.x >= inner.high.x && outer.high.y >= inner.high.y && outer.high.z >= inner.high.z;
}

}  // namespace

Containers FindContainers(const std::vector<SheetBounds>& boxes, const std::vector<std::uint32_t>& sheets,
                          const std::function<bool(std::uint32_t outer, std::uint32_t inner)>& encloses,
                          const std::function<bool(std::size_t i)>& goOn) {
    Containers found;
    found.order = sheets;
    found.containerOf.assign(boxes.size(), kNoContainer);
    std::stable_sort(found.order.begin(), found.order.end(),
                     [&boxes](std::uint32_t a, std::uint32_t b) { return BoxVolume(boxes[a]) > BoxVolume(boxes[b]); });
    for (std::size_t i = 1; i < found.order.size() && goOn(i); ++i) {
        const std::uint32_t inner = found.order[i];
        std::size_t looked = 0, tested = 0;
        for (std::size_t j = i; j-- > 0 && looked < kBoxesLooked && tested < kCandidatesTested;) {
            ++looked;
            const std::uint32_t outer = found.order[j];
            if (!Holds(boxes[outer], boxes[inner])) continue;
            ++tested;
            ++found.tested;
            if (encloses(outer, inner)) {
                found.containerOf[inner] = outer;
                break;
            }
        }
    }
    return found;
}

}  // namespace ridgeforge::mesh
