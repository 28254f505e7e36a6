#include "text/PathText.h"

#include <cstdint>

#include "text/Utf8.h"

namespace ridgeforge {

std::filesystem::path PathFromWide(std::wstring_view wide) {
    return std::filesystem::path(BytesFromWideKeepingInvalid(wide));
}

std::wstring WideFromPath(const std::filesystem::path& path) { return WideFromBytesKeepingInvalid(path.native()); }

std::filesystem::path PathFromUtf8(std::string_view utf8) { return PathFromWide(WideFromUtf8(utf8)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return Utf8FromWide(WideFromPath(path)); }

std::wstring ShownName(std::wstring_view wide) { return WideFromUtf8(BytesFromWideKeepingInvalid(wide)); }

namespace {
constexpr wchar_t kLeftToRightMark = L'\u200E';
constexpr wchar_t kFirstStrongIsolate = L'\u2068';
constexpr wchar_t kPopDirectionalIsolate = L'\u2069';

// A letter of a right-to-left script (Hebrew, Arabic, Syriac, Thaana, N'Ko
// and the others of those blocks, their presentation forms, the historic
// scripts of the supplementary planes) or a mark that sets that direction.
bool IsRightToLeft(wchar_t c) {
    const auto code = static_cast<std::uint32_t>(c);
    return (code >= 0x0590 && code <= 0x08FF) || (code >= 0xFB1D && code <= 0xFDFF) ||
           (code >= 0xFE70 && code <= 0xFEFE) || (code >= 0x10800 && code <= 0x10FFF) ||
           (code >= 0x1E800 && code <= 0x1EFFF) || code == 0x200F || code == 0x202B || code == 0x202E || code == 0x2067;
}

bool HasRightToLeft(std::wstring_view text) {
    for (const wchar_t c : text)
        if (IsRightToLeft(c)) return true;
    return false;
}
}  // namespace

std::wstring NameInText(std::wstring_view name) {
    if (!HasRightToLeft(name)) return std::wstring(name);
    std::wstring text;
    text.reserve(name.size() + 8);
    // The texts around a name are left-to-right. A renderer that takes a
    // text's direction from its first letter without passing over isolates
    // (the window manager's title, a run of the log drawn on its own) would
    // take it from the name: the mark before the isolate keeps it.
    text += kLeftToRightMark;
    text += kFirstStrongIsolate;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find(L'/', start);
        if (end == std::wstring_view::npos) end = name.size();
        const std::wstring_view part = name.substr(start, end - start);
        // A lone name is isolated once, by the marks around the whole.
        const bool isolated = part.size() != name.size() && HasRightToLeft(part);
        if (isolated) text += kFirstStrongIsolate;
        text += part;
        if (isolated) text += kPopDirectionalIsolate;
        if (end < name.size()) text += L'/';
        start = end + 1;
    }
    text += kPopDirectionalIsolate;
    return text;
}

std::string NameInByteText(std::string_view name) {
    const std::wstring wide = WideFromBytesKeepingInvalid(name);
    if (!HasRightToLeft(wide)) return std::string(name);
    return BytesFromWideKeepingInvalid(NameInText(wide));
}

std::wstring WithoutIsolates(std::wstring_view text) {
    std::wstring kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == kFirstStrongIsolate || c == kPopDirectionalIsolate) continue;
        if (c == kLeftToRightMark && i + 1 < text.size() && text[i + 1] == kFirstStrongIsolate) continue;
        kept += c;
    }
    return kept;
}

}  // namespace ridgeforge
