// JSON files: reading with the size limit and the optional byte order mark,
// writing with the mark, and the atomic save through the platform's safe write.
//
// nlohmann-json is used with its non-throwing parse (discarded value on any
// syntax error). The only calls that may still throw are allocation and the
// strict UTF-8 check of dump; both are caught here and become a failure.
#include "mesh/Json.h"

#include <charconv>
#include <cstring>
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

// The text with every number past the double's range written as the
// double's largest of its sign; `text` itself when there is none.
std::string_view NumbersWithinDouble(std::string_view text, std::string& rewritten) {
    bool inString = false, changed = false;
    std::size_t copied = 0;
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
        }
        i = end - 1;
    }
    if (!changed) return text;
    rewritten.append(text.substr(copied));
    return rewritten;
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

JsonDocument ReadJsonFile(const std::filesystem::path& path, std::uint64_t maxBytes, std::string* readError) {
    if (readError) readError->clear();
    try {
        std::vector<std::uint8_t> bytes;
        if (!platform::ReadWholeFile(path, bytes, std::min(maxBytes, kLargestJsonFileBytes), readError)) return nullptr;
        std::size_t skip = 0;
        if (bytes.size() >= 3 && std::memcmp(bytes.data(), kByteOrderMark, 3) == 0) skip = 3;
        std::string rewritten;
        const std::string_view text = NumbersWithinDouble(
            std::string_view(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip), rewritten);
        nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                                      /*ignore_comments=*/false);
        if (parsed.is_discarded()) return nullptr;
        return std::make_shared<nlohmann::json>(std::move(parsed));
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
