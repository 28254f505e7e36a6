// Values read from a project, held to the ranges the program's own controls
// allow. A project file is text that anyone can edit or damage; taken as it
// stands, a midlevel of 1e30 turns a part into a blob and a triangle size of
// a nanometre asks for more triangles than any machine holds.
//
// Each value is held as the control that sets it would hold it: a number past
// an end of its range becomes that end; a number the control refuses outright
// (a texture width or gamma not above 0, a zoom not above 0) takes the value
// it has when nothing was chosen. A value no control shows is held to what its
// meaning allows: a count of rounds of 2^31 - 1 would keep a remesh running
// for good, so counts, angles, positions and sizes all have their ranges
// (SettingRanges.h). Every value changed is named with what was read, what
// is used and what is allowed, so the open can say so. What was read is the
// number as the file gives it (the record's read numbers): 1e39, which a float
// holds as its largest value, is named 1e+39, and a whole number written as a
// fraction or past its type is named even where the value it became is allowed.
// A value of the wrong type keeps its default and is named as the file wrote
// it ("12" in quotes, true, [1, 2]), a vector whole; so are numbers no double
// holds (1e400, -9223372036854775809). So is a true/false, word or text of
// the wrong type, or a word the program does not know, with the default it
// keeps ("false", "repeat", "\"Unchanged\"") and what it takes ("true or
// false", "repeat, mirror or clamp", "text"). Values that must keep an order
// (the input black level below the white, the output black level not above
// the output white) are held as a pair that keeps it, and the mask count to
// the masks the file holds, saying how many past the most are left out, or
// that the count is missing. A whole group of settings, nested ones among
// them, or a stored path, of another kind is named first. A line says which
// it is: a value of the wrong type is named so, not as outside a range, and
// a number too small for its float (1e-300), taken as 0, is named as that;
// the side chosen for editing, which an open always leaves unchosen, is
// named only when the file's is no side.
// Pure functions on the record; nothing is logged here.
#pragma once

#include <string>
#include <vector>

#include "document/ProjectFile.h"
#include "document/SettingRanges.h"
#include "textures/procedural/HeldParameters.h"

namespace ridgeforge {

// Holds every ranged value of the record; the values changed: the texture's
// first, then the mapping's, the masks', the relief's and the export's. The
// read numbers are dropped: every value is now what it will be saved as.
std::vector<HeldValue> HoldProjectToRanges(ProjectFileData& record);

// A texture that keeps its aspect makes its height follow its width, which
// only the texture in place can tell. `asHeld` is the height the record held
// (HoldProjectToRanges), `used` the one the texture took: where they differ,
// the height's line says what is used, or a line is added that names the
// height the record held.
void HoldTextureHeightToAspect(std::vector<HeldValue>& held, float asHeld, float used);

// One log line: "The project's midlevel 1e+30 is outside what the program
// allows (0 to 1), so 1 is used."
std::string DescribeHeldValue(const HeldValue& held);

}  // namespace ridgeforge
