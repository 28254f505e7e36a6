// What a saved file holds against the result shown: triangle count, enclosed
// volume and dimensions. A cleanup that joins rounding-sized edges or a fix
// of a few crossing triangles changes them by far less than a percent; a file
// that lost more lost what the user saw, and is named as a problem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/TriangleMesh.h"

namespace ridgeforge {

struct ResultMeasure {
    std::uint64_t triangles = 0;
    double volume = 0.0;  // cubic mm, unsigned
    mesh::Vec3f dimensions{0, 0, 0};
    float largestCoordinate = 0.0f;  // sets how much of the dimensions is rounding
    // What the verdict on the result names as its own problems (the relief's
    // cautions, one sentence each), so that the check before saving judges
    // the result as the verdict does.
    std::vector<std::string> verdictProblems;
    // The verdict names slivers on a mesh no relief displaced; the check
    // then counts them in the file, where the saving's weld may have joined
    // some, so both judge them by one rule.
    bool verdictNamesSlivers = false;
    // The bodies the relief that made the result was given, where a run
    // counted them (0 otherwise): a file that holds more has pieces the
    // relief split off or left loose.
    std::uint64_t bodiesBeforeRelief = 0;
    // Where the run meant to join pieces of the part (0 otherwise): the
    // part's bodies and the most the join leaves. A file that holds more
    // has pieces meant to print as one body lying apart.
    std::uint64_t bodiesBeforeJoin = 0;
    std::uint64_t bodiesJoinMeant = 0;
};

// The measure of a mesh over its vertex positions (stored bounds may be stale).
ResultMeasure MeasureResult(const mesh::TriangleMesh& mesh);

// One clause per loss of `saved` against `shown` beyond rounding, joined by
// "; ", as "5,470 triangles of the 5,504 shown"; empty when nothing was lost
// or nothing was shown.
std::wstring LossesAgainstShown(const ResultMeasure& shown, const ResultMeasure& saved);

}  // namespace ridgeforge
