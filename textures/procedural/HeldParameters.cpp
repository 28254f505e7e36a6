// Naming the parameter values a set's ranges change: each value is clamped
// as the set clamps it (ParameterDefinition::Clamp) and named when that
// changed it.
#include "textures/procedural/HeldParameters.h"

#include <map>

#include "mesh/Json.h"
#include "mesh/JsonNumber.h"
#include "text/NumberText.h"
#include "textures/procedural/ParameterSet.h"

namespace ridgeforge {

namespace {

using mesh::procedural::ParameterDefinition;

std::string Number(double value) { return FormatGeneral(value, 7); }

std::string Allowed(const ParameterDefinition& d) {
    using mesh::procedural::ParameterKind;
    const std::string span = Number(d.minimum) + " to " + Number(d.maximum);
    switch (d.kind) {
        case ParameterKind::Integer:
            return "whole numbers " + span;
        case ParameterKind::Choice:
            return "choices " + span;
        case ParameterKind::Toggle:
            return "0 or 1";
        case ParameterKind::Float:
            break;
    }
    return span;
}

// The value as the set stores it, against what was read; `read` is a double
// so that a number past a float's reach is named as the file gives it. A
// float is compared as the float it is stored in (0.1 is no change); a whole
// number, a choice or a toggle as the number read, so that a fraction too
// small for a float (1e-300) is named too.
// `written` names a number no double holds as the file wrote it (1e400).
void Hold(const mesh::procedural::ParameterSet& set, const ParameterDefinition& d, double read,
          std::vector<HeldValue>& held, const std::string& written = {}) {
    const float asFloat = FloatFromNumber(read);
    const float used = d.Clamp(asFloat);
    const bool kept =
        d.kind == mesh::procedural::ParameterKind::Float ? used == asFloat : static_cast<double>(used) == read;
    if (kept) return;
    held.push_back({d.label + " of " + set.Name(), written.empty() ? Number(read) : written, Number(used), Allowed(d)});
}

const ParameterDefinition* DefinitionOf(const mesh::procedural::ParameterSet& set, std::string_view key) {
    for (const ParameterDefinition& d : set.Parameters()) {
        if (d.key == key) return &d;
    }
    return nullptr;
}

// The last value of each key, read as the set reads it.
std::map<std::string, double, std::less<>> LastValues(std::string_view text) {
    std::map<std::string, double, std::less<>> last;
    mesh::procedural::ForEachValueLine(text,
                                       [&last](std::string_view key, double value) { last[std::string(key)] = value; });
    return last;
}

}  // namespace

std::vector<HeldValue> UnreadParameterLines(const mesh::procedural::ParameterSet& set, std::string_view text) {
    const std::map<std::string, double, std::less<>> last = LastValues(text);
    std::vector<HeldValue> held;
    const std::string whose = "parameter text of " + std::string(set.Name());
    std::map<std::string, std::size_t, std::less<>> times;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        const std::size_t equals = line.find('=');
        const std::string shown = ShortenedForLine(std::string(line));
        if (equals == std::string_view::npos) {
            held.push_back({whose, shown, "", "is no key=value line", HeldReason::Unread});
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const ParameterDefinition* d = DefinitionOf(set, key);
        if (d == nullptr) {
            held.push_back({whose, shown, "", "names no parameter of " + std::string(set.Name()), HeldReason::Unread});
            continue;
        }
        if (!ParseNumberPrefix(line.substr(equals + 1))) {
            const auto found = last.find(key);
            const float used = found != last.end() ? d->Clamp(FloatFromNumber(found->second)) : set.GetValue(key);
            held.push_back({whose, shown, d->label + " " + Number(used), "gives no number", HeldReason::Unread});
            continue;
        }
        ++times[std::string(key)];
    }
    for (const ParameterDefinition& d : set.Parameters()) {
        const auto count = times.find(d.key);
        if (count == times.end() || count->second < 2) continue;
        held.push_back({d.label + " of " + set.Name(),
                        count->second == 2 ? "twice" : std::to_string(count->second) + " times",
                        Number(last.find(d.key)->second), "", HeldReason::Repeated});
    }
    return held;
}

std::vector<HeldValue> HeldParameterValues(const mesh::procedural::ParameterSet& set, std::string_view text) {
    const std::map<std::string, double, std::less<>> last = LastValues(text);
    std::vector<HeldValue> held;
    for (const ParameterDefinition& definition : set.Parameters()) {
        const auto found = last.find(definition.key);
        if (found != last.end()) Hold(set, definition, found->second, held);
    }
    return held;
}

std::vector<HeldValue> HeldParameterValues(const mesh::procedural::ParameterSet& set, const JsonReader& parameters) {
    std::vector<HeldValue> held;
    for (const ParameterDefinition& definition : set.Parameters()) {
        const nlohmann::json* member = parameters.Find(definition.key);
        if (member == nullptr) continue;
        const bool toggle = definition.kind == mesh::procedural::ParameterKind::Toggle;
        // A value of another kind keeps the value the set holds.
        if (toggle ? !member->is_boolean() : !member->is_number()) {
            held.push_back({definition.label + " of " + set.Name(), WrittenJsonValue(*member),
                            Number(set.GetValue(definition.key)), Allowed(definition)});
        } else if (!toggle) {
            Hold(set, definition, member->get<double>(), held, parameters.Literal(*member));
        }
    }
    return held;
}

std::string DescribeHeldValue(const HeldValue& held, std::string_view whose) {
    const std::string head = "The " + std::string(whose) + " " + held.name;
    const std::string tail = "), so " + held.used + " is used.";
    switch (held.reason) {
        case HeldReason::WrongType:
            return head + " " + held.read + " is of the wrong type (the program allows " + held.allowed + tail;
        case HeldReason::TooSmall:
            return head + " " + held.read + " is too small to be told from 0, so " + held.used + " is used.";
        case HeldReason::Missing:
            return head + " is missing (the program allows " + held.allowed + tail;
        case HeldReason::Repeated:
            return head + " is written " + held.read + "; only the last, " + held.used + ", is read.";
        case HeldReason::NotUsed:
            return head + " " + held.read + " " + held.allowed + "; " + held.used + ".";
        case HeldReason::Unread:
            return head + " has the line \"" + held.read + "\", which " + held.allowed + ", so it is dropped" +
                   (held.used.empty() ? "." : "; " + held.used + " is used.");
        case HeldReason::Outside:
            break;
    }
    return head + " " + held.read + " is outside what the program allows (" + held.allowed + tail;
}

}  // namespace ridgeforge
