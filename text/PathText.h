// The one conversion between the wide strings of the windows and the
// document and file-system paths. A path on this platform is bytes, UTF-8 by
// convention but not always; std::filesystem would convert a wide string
// through the global C++ locale, which throws for any letter outside ASCII
// under the C locale and for any name that is not UTF-8 under a UTF-8 one.
// These go through UTF-8 whatever the locale, and keep every byte that is not
// UTF-8 (Utf8.h), so a name read from the disk names the same file when it
// comes back. scripts/check_wide_paths.py holds the program's sources to them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ridgeforge {

std::filesystem::path PathFromWide(std::wstring_view wide);
std::wstring WideFromPath(const std::filesystem::path& path);

// The same through the UTF-8 text that lists and project files keep:
// Utf8FromWide of the wide form, which is always valid UTF-8.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// A name of the wide form as it is shown where no escaped byte may go (a
// window's title): each byte that is not UTF-8 becomes U+FFFD, the usual sign
// of a character that could not be read.
std::wstring ShownName(std::wstring_view wide);

// A name (a file, a folder, a path) as it goes into a message or a title.
// A name that holds a letter of a right-to-left script (or a mark that sets
// that direction) goes between the first-strong isolates U+2068 and U+2069,
// and so does each such folder or file name of a path: the name keeps its
// own order, the parts of a path keep theirs, and the words and punctuation
// around it keep their places; a left-to-right mark (U+200E) before the
// whole keeps the text around it left-to-right where a renderer would take
// its direction from the name ("<name>.stl - Ruvolta" is not drawn with the
// program's name inside the file's). Any other name comes back as it is: in
// the program's left-to-right texts the marks would change nothing. The
// marks are not drawn.
std::wstring NameInText(std::wstring_view name);
// The same for a name held as bytes (UTF-8, or a file name that need not
// be): its bytes are kept, the marks added as UTF-8.
std::string NameInByteText(std::string_view name);
// The text without those marks (the left-to-right mark only where it opens
// an isolate): what goes to the clipboard and into saved
// files, where a pasted name must name the file.
std::wstring WithoutIsolates(std::wstring_view text);

}  // namespace ridgeforge
