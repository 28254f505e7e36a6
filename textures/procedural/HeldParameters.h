// The values of a procedural pattern's parameters that its own ranges change,
// named for the log. A set clamps what it reads without a word; a project or
// a preset that brings a value past a range says which value it was, what is
// used instead and what the program allows.
// Pure functions on the set's table; nothing is logged and nothing is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ridgeforge {
class JsonReader;
}

namespace ridgeforge::mesh::procedural {
class ParameterSet;
}

namespace ridgeforge {

// Why a value is not taken as the file holds it, which its line says.
enum class HeldReason {
    Outside,    // past what the program allows, or a word it does not know
    WrongType,  // of another type than the setting takes ("12" in quotes for a number)
    TooSmall,   // a number too small to be told from 0, taken as 0
    Missing,    // not in the file, while what it counts is
    Repeated,   // a key written more than once (`read` says how often): the last is read
    Unread,     // a line of parameter text that gives no number to a key of the set: dropped
    NotUsed,    // a value with no use where it stands (`allowed` says why, `used` what happens instead)
};

struct HeldValue {
    std::string name;     // the setting, as the user knows it: "midlevel", "triangle size (mm)"
    std::string read;     // what the file holds, as number text
    std::string used;     // what is taken instead
    std::string allowed;  // what its control allows: "0 to 1", "at least 0.01"
    HeldReason reason = HeldReason::Outside;
};

// The values of parameter text ("key=value" lines) that the set's ranges
// change. For a key the text gives twice, the last value counts, as in the set.
std::vector<HeldValue> HeldParameterValues(const mesh::procedural::ParameterSet& set, std::string_view text);

// The lines of parameter text the set passes over (no "=", a key the set
// does not have, no number after the "="), each with the value the set ends
// with for a key it has; then each key the text gives more than once, with
// its last value as read. Blank lines are passed over without a word.
std::vector<HeldValue> UnreadParameterLines(const mesh::procedural::ParameterSet& set, std::string_view text);

// The same for the JSON object form, read as ParameterSet::FromJson reads it:
// numbers, and toggles (booleans) never out of range. A member of another
// kind, which the set leaves as it holds it, is named with the value kept.
std::vector<HeldValue> HeldParameterValues(const mesh::procedural::ParameterSet& set, const JsonReader& parameters);

// One log line: "The project's midlevel 1e+30 is outside what the program
// allows (0 to 1), so 1 is used." with `whose` "project's". A value of the
// wrong type "is of the wrong type (the program allows 0 to 1)", a number
// too small "is too small to be told from 0", a missing one "is missing
// (the program allows ...)".
std::string DescribeHeldValue(const HeldValue& held, std::string_view whose);

}  // namespace ridgeforge
