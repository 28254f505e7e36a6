// Sorting a list of indices ascending without repeats: the form in which the
// validation, printability and export-fix passes hand over triangle sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <execution>
#include <vector>

namespace ridgeforge::mesh {

inline void SortUnique(std::vector<std::uint32_t>& values) {
    // Millions of values (the triangles of every crossing pair) sort on all
    // cores; a short list is not worth handing over.
    if (values.size() > (std::size_t{1} << 16)) {
        std::sort(std::execution::par, values.begin(), values.end());
    } else {
        std::sort(values.begin(), values.end());
    }
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace ridgeforge::mesh
