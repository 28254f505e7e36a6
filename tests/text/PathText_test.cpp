#include "text/PathText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/NamesAbroad.h"
#include "tests/support/TestSupport.h"
#include "text/Utf8.h"

namespace ridgeforge {
namespace {

bool ValidUtf8(const std::string& text) { return Utf8FromWide(WideFromUtf8(text)) == text; }

// Every name comes back as the same bytes, through the wide form and through
// the UTF-8 text of lists and projects, under either locale, and names the
// same file on the disk.
TEST(PathText, EveryNameSurvivesTheTripUnderEitherLocale) {
    for (const char* locale : test::LocalesAbroad()) {
        const test::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Ok()) << locale;
        test::TempDir dir("pathtext");
        for (const std::string& stem : test::NamesAbroad()) {
            SCOPED_TRACE(std::string(locale) + " " + stem);
            const std::filesystem::path file = dir.Path() / (stem + ".stl");
            std::ofstream(file) << "x";
            const std::wstring wide = WideFromPath(file);
            EXPECT_EQ(PathFromWide(wide).native(), file.native());
            const std::string utf8 = Utf8FromPath(file);
            EXPECT_TRUE(ValidUtf8(utf8));
            EXPECT_EQ(PathFromUtf8(utf8).native(), file.native());
            EXPECT_TRUE(std::filesystem::is_regular_file(PathFromWide(wide)));
        }
    }
}

TEST(PathText, UnicodeNamesReadAsTheirLettersAndOtherBytesAsEscapes) {
    EXPECT_EQ(WideFromPath("caf\xc3\xa9.stl"), std::wstring(L"caf") + wchar_t(0xE9) + L".stl");
    EXPECT_EQ(WideFromPath("\xf0\x9f\xa6\x8a"), std::wstring(1, wchar_t(0x1F98A)));
    EXPECT_EQ(PathFromWide(std::wstring(1, wchar_t(0x4E01))).native(), "\xe4\xb8\x81");
    // A byte outside any sequence: U+100000 + the byte, as wx's file names.
    EXPECT_EQ(WideFromPath("caf\xe9"), std::wstring(L"caf") + wchar_t(0x1000E9));
    EXPECT_EQ(PathFromWide(std::wstring(L"caf") + wchar_t(0x1000E9)).native(), "caf\xe9");
    // A cut sequence keeps each of its bytes; the byte that cut it reads anew.
    EXPECT_EQ(WideFromPath("\xe2\x82x"), (std::wstring{wchar_t(0x1000E2), wchar_t(0x100082), L'x'}));
    // An overlong form and a surrogate are bytes too.
    EXPECT_EQ(PathFromWide(WideFromPath("\xc0\xaf\xed\xa0\x80")).native(), "\xc0\xaf\xed\xa0\x80");
    // A valid spelling of an escape character is kept as its four bytes, not
    // taken for the byte it would stand for.
    const std::string spelled = "\xf4\x80\x83\xa9";  // U+1000E9 itself
    EXPECT_EQ(WideFromPath(spelled).size(), 4u);
    EXPECT_EQ(PathFromWide(WideFromPath(spelled)).native(), spelled);
    // Plain text keeps the common replacement for broken input.
    EXPECT_EQ(WideFromUtf8("caf\xe9"), std::wstring(L"caf") + wchar_t(0xFFFD));
    // Shown, an escaped byte is the usual sign of what could not be read.
    EXPECT_EQ(ShownName(WideFromPath("caf\xe9 \xc3\xa9")),
              std::wstring(L"caf") + wchar_t(0xFFFD) + L" " + wchar_t(0xE9));
    EXPECT_EQ(WideFromPath(""), L"");
    EXPECT_TRUE(PathFromWide(L"").empty());
}

// A name in a right-to-left script goes between first-strong isolates, and so
// does each such part of a path; other names are left as they are, and the
// marks come off again whole.
TEST(PathText, NamesInRightToLeftScriptsAreIsolated) {
    const std::wstring fsi(1, wchar_t(0x2068));
    const std::wstring open = std::wstring(1, wchar_t(0x200E)) + fsi;
    const wchar_t pdi = 0x2069;
    const std::wstring hebrew = L"\u05D7\u05DC\u05E7 \u05D1\u05D3\u05D9\u05E7\u05D4";  // "test part"
    const std::wstring arabic = L"\u062C\u0632\u0621";                                 // "part"
    EXPECT_EQ(NameInText(hebrew + L".stl"), open + hebrew + L".stl" + pdi);
    EXPECT_EQ(NameInText(L"/home/u/" + hebrew + L"/" + arabic + L"/x.stl"),
              open + L"/home/u/" + fsi + hebrew + pdi + L"/" + fsi + arabic + pdi + L"/x.stl" + pdi);
    EXPECT_EQ(NameInText(L"/p/" + arabic + L".stl"), open + L"/p/" + fsi + arabic + L".stl" + pdi + pdi);
    // A right-to-left mark alone sets the direction too.
    EXPECT_EQ(NameInText(std::wstring(L"a") + wchar_t(0x200F)), open + L"a" + wchar_t(0x200F) + pdi);
    // Latin, Cyrillic, CJK, an escaped byte and the empty name stay as they are.
    for (const std::wstring& name : {std::wstring(L"/home/u/caf\u00E9.stl"), std::wstring(L"\u0414\u043E\u043A/a.stl"),
                                     std::wstring(L"\u4E01.stl"), WideFromPath("caf\xe9"), std::wstring()})
        EXPECT_EQ(NameInText(name), name);
    // The letters just past the blocks are not right-to-left.
    EXPECT_EQ(NameInText(std::wstring(1, wchar_t(0x058F))), std::wstring(1, wchar_t(0x058F)));
    EXPECT_EQ(NameInText(std::wstring(1, wchar_t(0x0900))), std::wstring(1, wchar_t(0x0900)));
    EXPECT_EQ(NameInText(std::wstring(1, wchar_t(0x0590))).size(), 4u);
    EXPECT_EQ(NameInText(std::wstring(1, wchar_t(0x08FF))).size(), 4u);

    // Held as bytes: kept byte for byte, the marks added in UTF-8.
    EXPECT_EQ(NameInByteText("/d/\xd7\x90/caf\xe9"),
              "\xe2\x80\x8e\xe2\x81\xa8/d/\xe2\x81\xa8\xd7\x90\xe2\x81\xa9/caf\xe9\xe2\x81\xa9");
    EXPECT_EQ(NameInByteText("/d/caf\xe9"), "/d/caf\xe9");

    const std::wstring line = L"Opening " + NameInText(L"/d/" + hebrew + L"/x.stl") + L" done";
    EXPECT_EQ(WithoutIsolates(line), L"Opening /d/" + hebrew + L"/x.stl done");
    // A mark of the name's own stays.
    EXPECT_EQ(WithoutIsolates(std::wstring(L"a") + wchar_t(0x200E) + L"b"),
              std::wstring(L"a") + wchar_t(0x200E) + L"b");
}

}  // namespace
}  // namespace ridgeforge
