// Cautions the verdict of a relief's result names that Save STL's check
// counts again on the file it writes, in lines of its own: the check drops
// them from the verdict it repeats, so that nothing is named twice.
#pragma once

namespace ridgeforge {

// Pieces a join meant to run together came out apart, where the part was
// meant to print as several bodies (one body: the document's own caution).
inline constexpr const char* kPiecesApartInBodiesCaution = "Pieces meant to print together lie apart.";
// The relief split the part into more bodies than went into it.
inline constexpr const char* kReliefSplitCaution = "The relief split the part into more bodies.";

}  // namespace ridgeforge
