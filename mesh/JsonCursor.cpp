// The reading and building cursors, dotted key paths and the typed getters
// and setters. Every lookup goes through find, contains or a kind test first:
// no accessor that could throw on a missing or mistyped member is called.
#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/Json.h"
#include "mesh/JsonNumber.h"

#include "platform/Files.h"

namespace ridgeforge {
namespace {

using nlohmann::json;

void AddNote(const JsonReader& reader, const void* field, const json& value, bool outside) {
    if (reader.notes)
        reader.notes->push_back({field, value.get<double>(), outside, false, reader.Literal(value), {}, {}});
}

// A value present but not of the field's kind: the field keeps what it held.
void AddMistypedNote(const JsonReader& reader, const void* field, const json& value) {
    if (reader.notes) reader.notes->push_back({field, 0.0, false, true, WrittenJsonValue(value), {}, {}});
}

// A number a float field takes; a NaN, which only a document built in memory
// can hold, is refused as it always was.
bool IsFloatNumber(const json& value) { return value.is_number() && !std::isnan(value.get<double>()); }

// A float too small to be told from 0 is no fault, but its note lets a range
// that excludes 0 name the number as the file gives it.
float StoredFloat(const JsonReader& reader, const json& value, const float* field) {
    const double read = value.get<double>();
    bool outside = false;
    const float stored = FloatFromNumber(read, outside);
    // A number no double holds as written is named as written wherever it is named.
    if (outside || (stored == 0.0f && read != 0.0) || !reader.Literal(value).empty())
        AddNote(reader, field, value, outside);
    return stored;
}

// Runs `set` on the node when it is an object; the setters share this guard.
template <typename Set>
void WithObject(const JsonWriter& writer, Set&& set) {
    json* node = writer.Node();
    if (node && node->is_object()) set(*node);
}

}  // namespace

// ---- JsonReader ----------------------------------------------------------

JsonReader::JsonReader(JsonDocument doc) : document(std::move(doc)), node(document ? document.get() : nullptr) {
    if (!node) document.reset();
}

JsonReader JsonReader::Open(const std::filesystem::path& path, std::string* readError) {
    auto literals = std::make_shared<JsonLiterals>();
    auto repeated = std::make_shared<JsonRepeatedKeys>();
    JsonReader reader(ReadJsonFile(path, platform::kSmallFileBytes, readError, literals.get(), repeated.get()));
    if (!literals->empty()) reader.literals = std::move(literals);
    if (!repeated->empty() && !reader.IsEmpty()) reader.repeated = std::move(repeated);
    return reader;
}

std::string JsonReader::Literal(const json& value) const {
    if (!literals) return {};
    const auto found = literals->find(&value);
    return found == literals->end() ? std::string() : ShortenedForLine(found->second);
}

const json* JsonReader::Find(std::string_view key) const {
    if (!node || !node->is_object()) return nullptr;
    const auto it = node->find(key);
    return it == node->end() ? nullptr : &*it;
}

JsonReader JsonReader::At(const json* child) const {
    if (!child || !document) return {};
    JsonReader reader(document, child);
    reader.notes = notes;
    reader.literals = literals;
    reader.repeated = repeated;
    return reader;
}

// ---- JsonWriter ----------------------------------------------------------

JsonWriter JsonWriter::NewDocument() { return JsonWriter(std::make_shared<json>(json::object()), JsonPointer()); }

json* JsonWriter::Node() const {
    if (!document) return nullptr;
    if (path.empty()) return document.get();
    try {
        // contains() is the checked lookup; once it succeeds the unchecked
        // operator[] only walks existing members and creates nothing.
        if (!document->contains(path)) return nullptr;
        return &(*document)[path];
    } catch (...) {
        return nullptr;
    }
}

JsonWriter JsonWriter::Object(std::string_view key) const {
    json* node = Node();
    if (!node || !node->is_object()) return {};
    json& member = (*node)[std::string(key)];
    if (!member.is_object()) member = json::object();
    return JsonWriter(document, ChildPath(path, key));
}

JsonWriter JsonWriter::Array(std::string_view key) const {
    json* node = Node();
    if (!node || !node->is_object()) return {};
    json& member = (*node)[std::string(key)];
    if (!member.is_array()) member = json::array();
    return JsonWriter(document, ChildPath(path, key));
}

JsonWriter JsonWriter::AppendObject() const {
    json* node = Node();
    if (!node || !node->is_array()) return {};
    node->push_back(json::object());
    return JsonWriter(document, ChildIndexPath(path, node->size() - 1));
}

void JsonWriter::SetInt(std::string_view key, std::int32_t value) const {
    WithObject(*this, [&](json& node) { node[std::string(key)] = value; });
}

void JsonWriter::SetFloat(std::string_view key, float value) const {
    WithObject(*this, [&](json& node) { node[std::string(key)] = JsonNumberFromFloat(value); });
}

void JsonWriter::SetBool(std::string_view key, bool value) const {
    WithObject(*this, [&](json& node) { node[std::string(key)] = value; });
}

void JsonWriter::SetString(std::string_view key, std::string_view value) const {
    WithObject(*this, [&](json& node) { node[std::string(key)] = std::string(value); });
}

void JsonWriter::AppendFloat(float value) const {
    json* node = Node();
    if (node && node->is_array()) node->push_back(JsonNumberFromFloat(value));
}

JsonPointer JsonWriter::ChildPath(const JsonPointer& parent, std::string_view key) {
    // The token is escaped, so parsing the joined text cannot fail.
    return JsonPointer(parent.to_string() + "/" + EscapeJsonPointerToken(key));
}

JsonPointer JsonWriter::ChildIndexPath(const JsonPointer& parent, std::size_t index) {
    return JsonPointer(parent.to_string() + "/" + std::to_string(index));
}

// ---- Dotted key paths ----------------------------------------------------

JsonWriter WriterForKeyPath(const JsonWriter& writer, std::string_view& key) {
    JsonWriter current = writer;
    for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.')) {
        current = current.Object(key.substr(0, dot));
        key.remove_prefix(dot + 1);
    }
    return current;
}

JsonReader ReaderForKeyPath(const JsonReader& reader, std::string_view& key) {
    JsonReader current = reader;
    for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.')) {
        const json* member = current.Find(key.substr(0, dot));
        current = (member && member->is_object()) ? current.At(member) : JsonReader();
        key.remove_prefix(dot + 1);
    }
    return current;
}

void JsonSetString(const JsonWriter& writer, std::string_view key, std::string_view value) {
    WriterForKeyPath(writer, key).SetString(key, value);
}

void JsonSetInteger(const JsonWriter& writer, std::string_view key, std::int64_t value) {
    WithObject(WriterForKeyPath(writer, key), [&](json& node) { node[std::string(key)] = value; });
}

void JsonSetUInt64(const JsonWriter& writer, std::string_view key, std::uint64_t value) {
    WithObject(WriterForKeyPath(writer, key), [&](json& node) { node[std::string(key)] = value; });
}

void JsonSetFloat(const JsonWriter& writer, std::string_view key, float value) {
    WriterForKeyPath(writer, key).SetFloat(key, value);
}

void JsonSetBool(const JsonWriter& writer, std::string_view key, bool value) {
    WriterForKeyPath(writer, key).SetBool(key, value);
}

void JsonSetVec2(const JsonWriter& writer, std::string_view key, float x, float y) {
    const JsonWriter array = WriterForKeyPath(writer, key).Array(key);
    // Array keeps an existing array's elements; a vector is always written whole.
    if (json* node = array.Node()) node->clear();
    array.AppendFloat(x);
    array.AppendFloat(y);
}

void JsonSetVec3(const JsonWriter& writer, std::string_view key, float x, float y, float z) {
    const JsonWriter array = WriterForKeyPath(writer, key).Array(key);
    if (json* node = array.Node()) node->clear();
    array.AppendFloat(x);
    array.AppendFloat(y);
    array.AppendFloat(z);
}

// ---- Getters -------------------------------------------------------------

namespace {

const json* Lookup(const JsonReader& reader, std::string_view key) {
    const JsonReader holder = ReaderForKeyPath(reader, key);
    return holder.Find(key);
}

template <std::size_t N>
bool GetFloats(const JsonReader& reader, std::string_view key, float* const (&outputs)[N]) {
    const json* value = Lookup(reader, key);
    if (!value) return false;
    const bool numbers = value->is_array() && value->size() == N &&
                         std::all_of(value->begin(), value->end(), [](const json& e) { return IsFloatNumber(e); });
    if (!numbers) {
        AddMistypedNote(reader, outputs[0], *value);
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) *outputs[i] = StoredFloat(reader, (*value)[i], outputs[i]);
    return true;
}

}  // namespace

void NoteValueKept(const JsonReader& reader, const void* field, const json& value, std::string kept,
                   std::string allowed) {
    if (!reader.notes) return;
    reader.notes->push_back({field, 0.0, false, true, WrittenJsonValue(value), std::move(kept), std::move(allowed)});
}

bool JsonGetBool(const JsonReader& reader, std::string_view key, bool& out) {
    const json* value = Lookup(reader, key);
    if (!value) return false;
    if (!value->is_boolean()) {
        NoteValueKept(reader, &out, *value, out ? "true" : "false", "true or false");
        return false;
    }
    out = value->get<bool>();
    return true;
}

bool JsonGetString(const JsonReader& reader, std::string_view key, std::string& out) {
    const json* value = Lookup(reader, key);
    if (!value) return false;
    if (!value->is_string()) {
        NoteValueKept(reader, &out, *value, WrittenJsonValue(json(out)), "text");
        return false;
    }
    out = value->get_ref<const std::string&>();
    return true;
}

bool JsonGetFloat(const JsonReader& reader, std::string_view key, float& out) {
    const json* value = Lookup(reader, key);
    if (!value) return false;
    if (!IsFloatNumber(*value)) {
        AddMistypedNote(reader, &out, *value);
        return false;
    }
    out = StoredFloat(reader, *value, &out);
    return true;
}

bool JsonGetFloat(const JsonReader& reader, std::string_view key, double& out) {
    const json* value = Lookup(reader, key);
    if (!value || !value->is_number()) return false;
    // A parsed number is always finite; a document built in memory may hold a NaN.
    const double d = value->get<double>();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

// Integers are taken exactly as parsed; only a number parsed as floating (a
// fraction, an exponent, or an integer past 64 bits) goes through the double.
bool JsonGetInt32(const JsonReader& reader, std::string_view key, std::int32_t& out) {
    const json* value = Lookup(reader, key);
    if (!value) return false;
    if (!value->is_number()) {
        AddMistypedNote(reader, &out, *value);
        return false;
    }
    constexpr auto kMost = std::numeric_limits<std::int32_t>::max();
    constexpr auto kLeast = std::numeric_limits<std::int32_t>::min();
    bool outside = false;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        outside = u > static_cast<std::uint64_t>(kMost);
        out = outside ? kMost : static_cast<std::int32_t>(u);
    } else if (value->is_number_integer()) {
        const auto i = value->get<std::int64_t>();
        outside = i < kLeast || i > kMost;
        out = static_cast<std::int32_t>(std::clamp<std::int64_t>(i, kLeast, kMost));
    } else {
        // A number no double holds as written (1e-400, read as 0) is not the whole number stored.
        out = Int32FromNumber(value->get<double>(), outside);
        outside = outside || !reader.Literal(*value).empty();
    }
    if (outside) AddNote(reader, &out, *value, true);
    return true;
}

bool JsonGetUInt64(const JsonReader& reader, std::string_view key, std::uint64_t& out) {
    const json* value = Lookup(reader, key);
    if (!value) return false;
    if (!value->is_number()) {
        AddMistypedNote(reader, &out, *value);
        return false;
    }
    bool outside = false;
    if (value->is_number_unsigned()) {
        out = value->get<std::uint64_t>();
    } else if (value->is_number_integer()) {
        // A parsed non-negative integer is always unsigned; a signed one is a
        // value built in memory, or a negative one.
        const auto i = value->get<std::int64_t>();
        outside = i < 0;
        out = outside ? 0 : static_cast<std::uint64_t>(i);
    } else {
        out = UInt64FromNumber(value->get<double>(), outside);
        outside = outside || !reader.Literal(*value).empty();
    }
    if (outside) AddNote(reader, &out, *value, true);
    return true;
}

bool JsonGetVec2(const JsonReader& reader, std::string_view key, float& x, float& y) {
    return GetFloats<2>(reader, key, {&x, &y});
}

bool JsonGetVec3(const JsonReader& reader, std::string_view key, float& x, float& y, float& z) {
    return GetFloats<3>(reader, key, {&x, &y, &z});
}

}  // namespace ridgeforge
