// JSON files: reading with the size limit and the optional byte order mark,
// writing with the mark, and the atomic save through the platform's safe write.
//
// nlohmann-json is used with its non-throwing parse (discarded value on any
// syntax error). The only calls that may still throw are allocation and the
// strict UTF-8 check of dump; both are caught here and become a failure.
#include "mesh/Json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "text/NumberText.h"

namespace ridgeforge {
namespace {

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// The file text, appended: two-space indentation, UTF-8 written as is,
// strict UTF-8. False when dump refuses the document (a string that is not UTF-8).
bool DumpDocument(const nlohmann::json& document, std::string& text) {
    try {
        text += document.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
        return true;
    } catch (...) {
        return false;
    }
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, whole.
bool IsJsonNumber(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < t.size() && t[i] == '.' && (++i, digits() == 0)) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

// Whether a number literal lies past the double's range (1e400): the parser
// refuses the whole document over such a number, where the readers would hold
// it to its field's range with a line. Underflow (1e-400) the parser reads as 0.
bool PastTheDoubleRange(std::string_view literal) {
    if (!IsJsonNumber(literal)) return false;  // left for the parser to refuse
    double value = 0.0;
    if (std::from_chars(literal.data(), literal.data() + literal.size(), value).ec != std::errc::result_out_of_range)
        return false;
    // from_chars says the same of underflow.
    return NumberTextOverflows(literal[0] == '-' ? literal.substr(1) : literal);
}

// Whether a number literal other than 0 lies below the double's least
// (1e-400), which the parser reads as 0: kept as written, so that a field
// that takes it as 0 can name it.
bool BelowTheDoubleRange(std::string_view literal) {
    if (!IsJsonNumber(literal)) return false;
    double value = 0.0;
    if (std::from_chars(literal.data(), literal.data() + literal.size(), value).ec != std::errc::result_out_of_range)
        return false;
    return value == 0.0 && !NumberTextOverflows(literal[0] == '-' ? literal.substr(1) : literal);
}

// An integer literal (no fraction, no exponent) that the parser takes as a
// double because it lies past 64 bits, and that the double does not hold
// exactly (-9223372036854775809 reads as -9223372036854775808).
bool InexactWholeLiteral(std::string_view literal) {
    if (literal.find_first_of(".eE") != std::string_view::npos || literal.size() < 20) return false;
    double value = 0.0;
    if (std::from_chars(literal.data(), literal.data() + literal.size(), value).ec != std::errc()) return false;
    return FormatFixed(value, 0) != literal;
}

// A number literal by its place among the document's numbers, counted from 0.
using NumberedLiterals = std::vector<std::pair<std::size_t, std::string>>;

// The text with every number past the double's range written as the
// double's largest of its sign; `text` itself when there is none. The
// numbers no double holds as written are kept in `kept`, in text order.
std::string_view NumbersWithinDouble(std::string_view text, std::string& rewritten, NumberedLiterals& kept) {
    bool inString = false, changed = false;
    std::size_t copied = 0, ordinal = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) continue;
        std::size_t end = i;
        while (end < text.size() && std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos)
            ++end;
        const std::string_view literal = text.substr(i, end - i);
        if (PastTheDoubleRange(literal)) {
            rewritten.append(text.substr(copied, i - copied));
            rewritten.append(c == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308");
            copied = end;
            changed = true;
            kept.emplace_back(ordinal, std::string(literal));
        } else if (InexactWholeLiteral(literal) || BelowTheDoubleRange(literal)) {
            kept.emplace_back(ordinal, std::string(literal));
        }
        ++ordinal;
        i = end - 1;
    }
    if (!changed) return text;
    rewritten.append(text.substr(copied));
    return rewritten;
}

// Walks a parse of the text the parser reads (no values built) to find
// where the kept literals lie: the place of each in the document, as a JSON
// pointer. In a document the parser takes, its numbers come in the order of
// the literals the scan above counted. It also finds the keys an object
// gives more than once: the parser keeps the last, so whatever lay under an
// earlier one (a literal, a key repeated within it) is no longer in the
// document and is forgotten.
class LiteralPlaces {
public:
    explicit LiteralPlaces(const NumberedLiterals& kept) : kept_(kept) {}

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(nlohmann::json::number_integer_t) { return Number(); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return Number(); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return Number(); }
    bool string(std::string&) { return Value(); }
    bool binary(nlohmann::json::binary_t&) { return Value(); }
    bool start_object(std::size_t) {
        Value();
        levels_.push_back({false, 0, {}, {}});
        return true;
    }
    bool key(std::string& key) {
        Level& level = levels_.back();
        level.key = key;
        const std::size_t times = ++level.seen[key];
        if (times > 1) Forget(Pointer(), times);
        return true;
    }
    bool end_object() {
        levels_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        Value();
        levels_.push_back({true, 0, {}, {}});
        return true;
    }
    bool end_array() {
        levels_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::vector<std::pair<std::string, std::string>> places;  // pointer, literal
    struct Repeat {
        std::string pointer, path;
        std::size_t times;
    };
    std::vector<Repeat> repeats;

private:
    struct Level {
        bool array;
        std::size_t count;                                     // elements begun, for an array
        std::string key;                                       // the member being read, for an object
        std::map<std::string, std::size_t, std::less<>> seen;  // keys read, for an object
    };

    std::string Pointer() const {
        std::string pointer;
        for (const Level& level : levels_) {
            pointer += '/';
            pointer += level.array ? std::to_string(level.count - 1) : EscapeJsonPointerToken(level.key);
        }
        return pointer;
    }
    std::string Path() const {
        std::string path;
        for (const Level& level : levels_) {
            if (!path.empty()) path += '.';
            path += level.array ? std::to_string(level.count - 1) : level.key;
        }
        return path;
    }

    // The key at `pointer` given again: what its earlier value held is gone.
    void Forget(const std::string& pointer, std::size_t times) {
        const auto under = [&pointer](const std::string& other) {
            return other == pointer || other.rfind(pointer + "/", 0) == 0;
        };
        std::erase_if(places, [&](const auto& place) { return under(place.first); });
        std::erase_if(repeats, [&](const Repeat& r) { return r.pointer != pointer && under(r.pointer); });
        const auto same =
            std::find_if(repeats.begin(), repeats.end(), [&](const Repeat& r) { return r.pointer == pointer; });
        if (same != repeats.end()) {
            same->times = times;
        } else {
            repeats.push_back({pointer, Path(), times});
        }
    }

    bool Value() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().count;
        return true;
    }
    bool Number() {
        Value();
        if (next_ < kept_.size() && kept_[next_].first == ordinal_) {
            places.emplace_back(Pointer(), kept_[next_].second);
            ++next_;
        }
        ++ordinal_;
        return true;
    }

    const NumberedLiterals& kept_;
    std::vector<Level> levels_;
    std::size_t ordinal_ = 0;
    std::size_t next_ = 0;
};

// Whether the text opens more than `most` arrays and objects one inside
// another, brackets within strings aside.
bool NestsDeeperThan(std::string_view text, std::size_t most) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The kept literals by the node of the parsed document that holds each, and
// the keys given more than once with the value the document keeps.
void FindLiterals(std::string_view text, const NumberedLiterals& kept, const nlohmann::json& document,
                  JsonLiterals* literals, JsonRepeatedKeys* repeated) {
    LiteralPlaces places(kept);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &places)) return;
    for (const auto& [pointer, literal] : places.places) {
        const JsonPointer at(pointer);
        if (literals != nullptr && document.contains(at)) (*literals)[&document.at(at)] = literal;
    }
    for (const auto& repeat : places.repeats) {
        const JsonPointer at(repeat.pointer);
        if (repeated != nullptr && document.contains(at))
            repeated->push_back({repeat.path, repeat.times, &document.at(at)});
    }
}

// The most of a value's text a line shows.
constexpr std::size_t kLongestLineValue = 40;

// Appends the value's compact JSON text, stopping once `text` passes
// `limit` bytes. Each level of nesting writes a bracket first, so a value
// nested a million deep is walked no deeper than the limit (its whole dump
// would run out of stack).
void AppendCompactJson(const nlohmann::json& value, std::string& text, std::size_t limit) {
    const auto scalar = [](const nlohmann::json& v) {
        return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    if (!value.is_structured()) {
        text += scalar(value);
        return;
    }
    text += value.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (text.size() > limit) return;
        if (!first) text += ',';
        first = false;
        if (value.is_object()) text += scalar(nlohmann::json(it.key())) + ":";
        AppendCompactJson(it.value(), text, limit);
    }
    if (text.size() <= limit) text += value.is_array() ? ']' : '}';
}

bool IsSeparator(wchar_t c) { return c == L'\\'; }

// Resolves "." and ".." parts of a backslash path without touching the disk.
// The leading root ("\\", "\", or a drive "C:\") is kept as it is.
std::wstring NormaliseBackslashPath(const std::wstring& path) {
    std::size_t rootLength = 0;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        rootLength = 2;
    else if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]))
        rootLength = 3;
    else if (path.size() >= 2 && path[1] == L':')
        rootLength = 2;
    else if (!path.empty() && IsSeparator(path[0]))
        rootLength = 1;

    std::vector<std::wstring> parts;
    std::size_t start = rootLength;
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = path.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty() && parts.back() != L"..")
                parts.pop_back();
            else if (rootLength == 0)
                parts.push_back(part);
        } else if (!part.empty() && part != L".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::wstring result = path.substr(0, rootLength);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += L'\\';
        result += parts[i];
    }
    // A trailing separator names the folder itself; keep it as written.
    if (!parts.empty() && path.size() > rootLength && IsSeparator(path.back())) result += L'\\';
    return result;
}

bool IsAbsoluteForm(const std::wstring& path) {
    if (!path.empty() && (path[0] == L'\\' || path[0] == L'/')) return true;
    return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

}  // namespace

std::filesystem::path ExtendedLengthPath(const std::filesystem::path& path) {
    std::wstring text = WideFromUtf8(path.string());
    if (text.rfind(L"\\\\?\\", 0) == 0) return path;
    // Against the current folder; when that fails the path stays as given.
    if (!IsAbsoluteForm(text)) text = WideFromUtf8(platform::AbsolutePath(path).string());
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    text = NormaliseBackslashPath(text);
    if (text.rfind(L"\\\\?\\", 0) == 0) return std::filesystem::path(Utf8FromWide(text));
    if (text.rfind(L"\\\\", 0) == 0) return std::filesystem::path(Utf8FromWide(L"\\\\?\\UNC\\" + text.substr(2)));
    return std::filesystem::path(Utf8FromWide(L"\\\\?\\" + text));
}

JsonDocument ReadJsonFile(const std::filesystem::path& path, std::uint64_t maxBytes, std::string* readError,
                          JsonLiterals* literals, JsonRepeatedKeys* repeated) {
    if (readError) readError->clear();
    try {
        std::vector<std::uint8_t> bytes;
        if (!platform::ReadWholeFile(path, bytes, std::min(maxBytes, kLargestJsonFileBytes), readError)) return nullptr;
        std::size_t skip = 0;
        if (bytes.size() >= 3 && std::memcmp(bytes.data(), kByteOrderMark, 3) == 0) skip = 3;
        if (NestsDeeperThan(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            kDeepestJsonNesting))
            return nullptr;
        std::string rewritten;
        NumberedLiterals kept;
        const std::string_view text = NumbersWithinDouble(
            std::string_view(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip), rewritten, kept);
        auto parsed = std::make_shared<nlohmann::json>(nlohmann::json::parse(
            text.begin(), text.end(), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false));
        if (parsed->is_discarded()) return nullptr;
        if ((literals != nullptr && !kept.empty()) || repeated != nullptr)
            FindLiterals(text, kept, *parsed, literals, repeated);
        return parsed;
    } catch (...) {
        return nullptr;
    }
}

bool SaveJsonFile(const JsonDocument& document, const std::filesystem::path& path, std::string* reason) {
    std::string text(reinterpret_cast<const char*>(kByteOrderMark), sizeof kByteOrderMark);
    if (!document || !DumpDocument(*document, text)) {
        if (reason) *reason = "the document cannot be written as JSON";
        return false;
    }
    const platform::SafeWriteResult saved = platform::WriteFileSafely(path, text.data(), text.size());
    if (!saved.ok && reason) *reason = saved.reason;
    return saved.ok;
}

bool SaveJsonFile(const JsonWriter& writer, const std::filesystem::path& path, std::string* reason) {
    return SaveJsonFile(writer.document, path, reason);
}

bool WriteJsonFile(const JsonDocument& document, const std::filesystem::path& path) {
    return SaveJsonFile(document, path);
}

bool WriteJsonFile(const JsonWriter& writer, const std::filesystem::path& path) {
    return SaveJsonFile(writer.document, path);
}

double JsonNumberFromFloat(float value) {
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (written.ec != std::errc()) return static_cast<double>(value);
    double result = 0.0;
    const std::from_chars_result read = std::from_chars(buffer, written.ptr, result);
    if (read.ec != std::errc() || read.ptr != written.ptr) return static_cast<double>(value);
    return result;
}

std::string WrittenJsonValue(const nlohmann::json& value) {
    std::string text;
    try {
        AppendCompactJson(value, text, kLongestLineValue);
    } catch (...) {
        return "?";
    }
    return ShortenedForLine(std::move(text));
}

std::string ShortenedForLine(std::string text) {
    if (text.size() <= kLongestLineValue) return text;
    // Cut at a character's start, not inside one.
    std::size_t cut = kLongestLineValue;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
    return text;
}

std::string EscapeJsonPointerToken(std::string_view key) {
    std::string token;
    token.reserve(key.size());
    for (char c : key) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

}  // namespace ridgeforge
