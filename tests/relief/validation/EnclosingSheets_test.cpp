#include "relief/validation/internal/EnclosingSheets.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace ridgeforge::mesh;

namespace {

SheetBounds Box(double low, double high, double shift = 0.0) {
    SheetBounds b;
    b.Add({low + shift, low, low});
    b.Add({high + shift, high, high});
    return b;
}

std::vector<std::uint32_t> AllSheets(std::size_t n) {
    std::vector<std::uint32_t> sheets(n);
    for (std::uint32_t s = 0; s < n; ++s) sheets[s] = s;
    return sheets;
}

}  // namespace

// Two sheets side by side in a third, a fourth inside the first of them
// that crosses it (the test refuses it), one apart, and a huge sheet left
// out of the search. Worked out by hand: the containers, and five tests
// (sheet 5 tests 2, refused, then 1).
TEST(EnclosingSheets, EachSheetTakesTheInnermostContainerItsTestAccepts) {
    const std::vector<SheetBounds> boxes = {Box(0, 100),   Box(10, 90), Box(20, 30), Box(60, 70),
                                            Box(200, 210), Box(21, 29), Box(0, 1000)};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    const auto encloses = [&](std::uint32_t outer, std::uint32_t inner) {
        asked.emplace_back(outer, inner);
        return !(outer == 2 && inner == 5);
    };
    const Containers found = FindContainers(boxes, AllSheets(6), encloses, [](std::size_t) { return true; });
    EXPECT_EQ(found.order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(found.containerOf, (std::vector<std::uint32_t>{kNoContainer, 0, 1, 1, kNoContainer, 1, kNoContainer}));
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 2}, {1, 3}, {2, 5}, {1, 5}}));
    EXPECT_EQ(found.tested, 5u);
}

// The bounds that keep many sheets cheap: 16 tests a sheet at most, and
// 4,096 larger boxes looked through, on both sides of each bound.
TEST(EnclosingSheets, EachSheetTestsAndLooksThroughABoundedNumber) {
    // Twenty equal boxes, each holding the others, none accepted: sheet i
    // tests min(i, 16) of those before it, 136 + 3 x 16 in all.
    const std::vector<SheetBounds> equal(20, Box(0, 10));
    std::uint64_t calls = 0;
    const Containers refused = FindContainers(
        equal, AllSheets(20), [&](std::uint32_t, std::uint32_t) { return ++calls, false; },
        [](std::size_t) { return true; });
    EXPECT_EQ(calls, 184u);
    EXPECT_EQ(refused.tested, 184u);
    for (const std::uint32_t c : refused.containerOf) EXPECT_EQ(c, kNoContainer);

    // A container behind `others` larger boxes that do not hold the sheet:
    // found past 4,095 of them, not past 4,096.
    for (const std::size_t others : {kBoxesLooked - 1, kBoxesLooked}) {
        std::vector<SheetBounds> boxes = {Box(0, 10000)};
        for (std::size_t k = 0; k < others; ++k) boxes.push_back(Box(0, 2, 20000.0 + 10.0 * static_cast<double>(k)));
        boxes.push_back(Box(1, 2));
        const auto target = static_cast<std::uint32_t>(boxes.size() - 1);
        const Containers found = FindContainers(
            boxes, AllSheets(boxes.size()), [](std::uint32_t, std::uint32_t) { return true; },
            [](std::size_t) { return true; });
        EXPECT_EQ(found.containerOf[target], others < kBoxesLooked ? 0u : kNoContainer) << others;
        EXPECT_EQ(found.tested, others < kBoxesLooked ? 1u : 0u) << others;
    }
}

// A search told to stop before the third sheet leaves it and all after it
// without a container, and asks no further.
TEST(EnclosingSheets, StopsWhereAskedTo) {
    const std::vector<SheetBounds> boxes = {Box(0, 100), Box(10, 90), Box(20, 80), Box(30, 70)};
    std::vector<std::size_t> asked;
    const Containers found = FindContainers(
        boxes, AllSheets(4), [](std::uint32_t, std::uint32_t) { return true; },
        [&](std::size_t i) {
            asked.push_back(i);
            return i < 3;
        });
    EXPECT_EQ(asked, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(found.containerOf, (std::vector<std::uint32_t>{kNoContainer, 0, 1, kNoContainer}));
    EXPECT_EQ(found.tested, 2u);
}
