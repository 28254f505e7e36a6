#include "mesh/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge {
namespace {

using nlohmann::json;

std::string ReadBytes(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes, platform::kSmallFileBytes));
    return std::string(bytes.begin(), bytes.end());
}

void WriteBytes(const std::filesystem::path& path, const std::string& text) {
    ASSERT_TRUE(platform::WriteWholeFile(path, text.data(), text.size()));
}

JsonReader ReaderOn(const json& value) { return JsonReader(std::make_shared<json>(value)); }

TEST(JsonFile, SavedFileHasMarkIndentationAndNoFinalNewlineAndReadsBack) {
    test::TempDir dir("json");
    const std::filesystem::path path = dir / "seams.json";
    JsonWriter writer = JsonWriter::NewDocument();
    JsonSetFloat(writer, "b.value", 0.1f);
    JsonSetFloat(writer, "a", std::nanf(""));
    JsonSetString(writer, "name",
                  "Gr\xc3\xbc\xc3\x9f"
                  "e");
    ASSERT_TRUE(SaveJsonFile(writer, path));
    EXPECT_FALSE(std::filesystem::exists(dir / "seams.json.tmp"));

    const std::string text = ReadBytes(path);
    const std::string expected =
        "\xEF\xBB\xBF{\n"
        "  \"a\": null,\n"
        "  \"b\": {\n"
        "    \"value\": 0.1\n"
        "  },\n"
        "  \"name\": \"Gr\xc3\xbc\xc3\x9f"
        "e\"\n"
        "}";
    EXPECT_EQ(text, expected);

    JsonReader reader = JsonReader::Open(path);
    ASSERT_FALSE(reader.IsEmpty());
    float value = 0, nanField = 7;
    EXPECT_TRUE(JsonGetFloat(reader, "b.value", value));
    EXPECT_EQ(value, 0.1f);
    EXPECT_FALSE(JsonGetFloat(reader, "a", nanField));
    EXPECT_EQ(nanField, 7);

    // The same text without the mark reads the same.
    WriteBytes(path, expected.substr(3));
    const JsonDocument again = ReadJsonFile(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *reader.document);
}

TEST(JsonFile, AnythingButOneStrictValueIsNoDocument) {
    test::TempDir dir("json");
    const std::filesystem::path path = dir / "f.json";
    for (const std::string& text :
         {std::string(), std::string("\xEF\xBB\xBF"), std::string("{} // note"), std::string("/* c */ {}"),
          std::string("{} {}"), std::string("[1] 2"), std::string("{\"a\": 1,}")}) {
        WriteBytes(path, text);
        EXPECT_EQ(ReadJsonFile(path), nullptr) << text;
        EXPECT_TRUE(JsonReader::Open(path).IsEmpty()) << text;
    }
    EXPECT_EQ(ReadJsonFile(dir / "missing.json"), nullptr);
    // 2 GiB or more is refused before anything is read (a sparse file costs nothing).
    WriteBytes(path, "{}");
    std::filesystem::resize_file(path, 2147483648ull);
    EXPECT_EQ(ReadJsonFile(path), nullptr);
    EXPECT_EQ(ReadJsonFile(dir.Path()), nullptr);  // a folder is not a file
    WriteBytes(path, " 3 ");
    ASSERT_TRUE(ReadJsonFile(path));
    EXPECT_EQ(*ReadJsonFile(path), json(3));
}

TEST(JsonFile, ANumberPastTheDoubleIsReadAtTheDoublesEnd) {
    test::TempDir dir("json");
    const std::filesystem::path path = dir / "f.json";
    const double most = std::numeric_limits<double>::max();
    // Past the double either way, at its edge, inside it written with a
    // long exponent, underflowing, and the same letters inside strings.
    WriteBytes(path,
               "\xEF\xBB\xBF{\"1e400\": [1e400, -1e999, 1E+309, 0.01e311, 0.001e311, 12.5e307,"
               " 1.7976931348623157e308, -0.0001e312, 123e-500, 0.000e99999],"
               " \"s\": \"1e400 \\\" -1e999\", \"n\": -1e400}");
    const JsonDocument read = ReadJsonFile(path);
    ASSERT_NE(read, nullptr);
    const json expected = {{"1e400", {most, -most, most, most, 1e308, 1.25e308, most, -1e308, 0.0, 0.0}},
                           {"s", "1e400 \" -1e999"},
                           {"n", -most}};
    EXPECT_EQ(*read, expected) << read->dump();
    // A number that is not JSON stays refused.
    WriteBytes(path, "[1e400.5]");
    EXPECT_EQ(ReadJsonFile(path), nullptr);
    for (const char* text : {"[--1e400]", "[01e400]", "[1.e400]", "[1e400e1]", "[+1e400]"}) {
        WriteBytes(path, text);
        EXPECT_EQ(ReadJsonFile(path), nullptr) << text;
    }
}

TEST(JsonFile, ReadersRefuseAFifoAndAFileOverTheirCapByItsSize) {
    test::TempDir dir("json-hostile");
    const std::filesystem::path fifo = dir / "settings.json";
    test::MakeFifo(fifo);
    JsonDocument read = std::make_shared<json>(1);
    bool opened = true;
    EXPECT_TRUE(test::ReturnsWithoutWriter(fifo, [&] {
        read = ReadJsonFile(fifo);
        opened = !JsonReader::Open(fifo).IsEmpty();
    }));
    EXPECT_EQ(read, nullptr);
    EXPECT_FALSE(opened);

    // The cap is inclusive: "[1, 2]" is six bytes.
    const std::filesystem::path small = dir / "small.json";
    WriteBytes(small, "[1, 2]");
    ASSERT_NE(ReadJsonFile(small, 6), nullptr);
    EXPECT_EQ(*ReadJsonFile(small, 6), json({1, 2}));
    EXPECT_EQ(ReadJsonFile(small, 5), nullptr);

    // A settings reader takes no gigabyte: a sparse one is refused at once.
    const std::filesystem::path big = dir / "big.json";
    test::MakeSparseFile(big, std::uint64_t{1} << 30);
    EXPECT_LT(test::BytesReadBy([&] { EXPECT_TRUE(JsonReader::Open(big).IsEmpty()); }), 1u << 20);
    // One byte over the settings cap is refused; the same file cut back reads.
    WriteBytes(big, "{}");
    std::filesystem::resize_file(big, platform::kSmallFileBytes + 1);
    EXPECT_TRUE(JsonReader::Open(big).IsEmpty());
    std::filesystem::resize_file(big, 2);
    EXPECT_FALSE(JsonReader::Open(big).IsEmpty());
}

TEST(JsonFile, FailedMoveKeepsOldFileAndLeavesNoTemporary) {
    test::TempDir dir("json");
    // A non-empty folder in the target's place makes the rename fail.
    const std::filesystem::path target = dir / "busy.json";
    std::filesystem::create_directories(target / "inside");
    JsonWriter writer = JsonWriter::NewDocument();
    writer.SetInt("x", 1);
    std::string reason;
    EXPECT_FALSE(SaveJsonFile(writer, target, &reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));

    // A failed save over a real file keeps its text.
    const std::filesystem::path file = dir / "keep.json";
    ASSERT_TRUE(SaveJsonFile(writer, file));
    const std::string before = ReadBytes(file);
    platform::FailSafeWritesAfter(5, ENOSPC);  // the disk fills while writing
    writer.SetInt("x", 2);
    EXPECT_FALSE(SaveJsonFile(writer, file, &reason));
    platform::ClearSafeWriteHooks();
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(ReadBytes(file), before);

    // Nothing to write, or text that is not UTF-8: no file is touched.
    EXPECT_FALSE(SaveJsonFile(JsonDocument(), dir / "null.json"));
    JsonWriter bad = JsonWriter::NewDocument();
    bad.SetString("s", "\xff");
    EXPECT_FALSE(SaveJsonFile(bad, dir / "bad.json"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"busy.json", "keep.json"}));
}

TEST(JsonFile, ExtendedLengthPathRules) {
    EXPECT_EQ(ExtendedLengthPath("\\\\?\\C:\\a\\..\\b").string(), "\\\\?\\C:\\a\\..\\b");
    EXPECT_EQ(ExtendedLengthPath("\\\\server\\share\\x\\.\\y").string(), "\\\\?\\UNC\\server\\share\\x\\y");
    EXPECT_EQ(ExtendedLengthPath("C:/data/textures/../presets/./p.json").string(), "\\\\?\\C:\\data\\presets\\p.json");
    EXPECT_EQ(ExtendedLengthPath("C:\\..\\x").string(), "\\\\?\\C:\\x");  // ".." never climbs above the root
    // A relative path is taken against the current folder.
    const std::string current = std::filesystem::current_path().string();
    std::string expected = "\\\\?\\" + current + "/a/c.json";
    for (char& c : expected) {
        if (c == '/') c = '\\';
    }
    EXPECT_EQ(ExtendedLengthPath("a/b/../c.json").string(), expected);
}

TEST(JsonNumbers, ShortestFloatText) {
    EXPECT_EQ(JsonNumberFromFloat(0.1f), 0.1);
    EXPECT_EQ(JsonNumberFromFloat(1.0f / 3.0f), 0.33333334);
    EXPECT_EQ(JsonNumberFromFloat(std::numeric_limits<float>::max()), 3.4028235e38);
    EXPECT_TRUE(std::isnan(JsonNumberFromFloat(std::nanf(""))));
    EXPECT_TRUE(std::isinf(JsonNumberFromFloat(std::numeric_limits<float>::infinity())));
    for (float f : {0.1f, 1.0f / 3.0f, 123456.789f, 1e-30f, 7.0f})
        EXPECT_EQ(static_cast<float>(JsonNumberFromFloat(f)), f);
}

TEST(JsonWriter, KeyPathsMakeAndReplaceObjects) {
    JsonWriter writer = JsonWriter::NewDocument();
    JsonSetVec3(writer, "cage.center", 1, 2.5f, -3);
    EXPECT_EQ(*writer.document, json::parse(R"({"cage":{"center":[1.0,2.5,-3.0]}})"));
    // Writing the vector again replaces it rather than growing the array.
    JsonSetVec3(writer, "cage.center", 4, 5, 6);
    EXPECT_EQ((*writer.document)["cage"]["center"], json::parse("[4.0,5.0,6.0]"));

    JsonWriter other = JsonWriter::NewDocument();
    other.SetInt("cage", 7);
    JsonSetVec2(other, "cage.size", 1, 2);
    EXPECT_EQ(*other.document, json::parse(R"({"cage":{"size":[1.0,2.0]}})"));

    // Objects keep their members; other kinds are replaced.
    JsonSetBool(other, "cage.on", true);
    JsonSetInteger(other, "big", std::int64_t{1} << 40);
    JsonSetString(other, "cage.size", "text");
    EXPECT_EQ(*other.document, json::parse(R"({"big":1099511627776,"cage":{"on":true,"size":"text"}})"));

    // Empty parts name members with empty names.
    JsonSetInteger(other, ".x.", 1);
    EXPECT_EQ((*other.document)[""]["x"][""], json(1));

    // A key with "/" or "~" round-trips through the escaped pointer.
    JsonWriter odd = writer.Object("cage").Object("a/b~c").Object("~1");
    odd.SetFloat("v", 2);
    EXPECT_EQ(odd.path.to_string(), "/cage/a~1b~0c/~01");
    EXPECT_EQ(*writer.document, json::parse(R"({"cage":{"a/b~c":{"~1":{"v":2.0}},"center":[4.0,5.0,6.0]}})"));
    float v = 0;
    EXPECT_TRUE(JsonGetFloat(JsonReader(writer.document), "cage.a/b~c.~1.v", v));
    EXPECT_EQ(v, 2);
}

TEST(JsonWriter, ArraysOfObjectsAndStaleOrEmptyWriters) {
    JsonWriter writer = JsonWriter::NewDocument();
    JsonWriter items = writer.Array("items");
    JsonWriter first = items.AppendObject();
    JsonWriter second = items.AppendObject();
    first.SetString("name", "a");
    second.SetString("name", "b");
    items.AppendFloat(0.5f);
    EXPECT_EQ(second.path.to_string(), "/items/1");
    EXPECT_EQ(*writer.document, json::parse(R"({"items":[{"name":"a"},{"name":"b"},0.5]})"));

    // Wrong kinds do nothing and hand back empty writers.
    EXPECT_TRUE(items.Object("x").IsEmpty());
    EXPECT_TRUE(writer.AppendObject().IsEmpty());
    writer.AppendFloat(1);
    items.SetInt("n", 1);

    // A writer whose node was replaced does nothing instead of recreating it.
    writer.SetInt("items", 3);
    first.SetString("name", "c");
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(*writer.document, json::parse(R"({"items":3})"));

    JsonWriter empty;
    EXPECT_TRUE(empty.IsEmpty());
    JsonSetVec3(empty, "a.b", 1, 2, 3);
    std::string_view key = "a.b";
    EXPECT_TRUE(WriterForKeyPath(empty, key).IsEmpty());
    EXPECT_EQ(key, "b");
    EXPECT_FALSE(WriteJsonFile(empty, "unused.json"));
}

TEST(JsonReader, GettersAcceptExactlyTheirKinds) {
    const JsonReader reader = ReaderOn(json::parse(R"({
        "b": true, "sb": "true", "s": "text", "i": 5, "f": 2.5, "neg": -2147483648,
        "big": 2147483648, "below": -2147483649, "max": 2147483647, "three": 3.0, "u": 4294967295, "huge": 1e39, "tiny": -1e39, "fmax": 3.4028235e38, "over": 3.40282357e38, "dbl": 1e300,
        "v2": [1, 2.5], "v1": [1], "v3": [1, 2, 3], "mixed": [1, "a"], "boolFirst": [true, 1],
        "far": [1, 1e39], "nested": {"deep": {"x": 9}}, "notObject": 4})"));

    bool b = false;
    EXPECT_TRUE(JsonGetBool(reader, "b", b) && b);
    b = false;
    EXPECT_FALSE(JsonGetBool(reader, "sb", b));
    EXPECT_FALSE(b);

    std::string s = "keep";
    EXPECT_FALSE(JsonGetString(reader, "i", s));
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(JsonGetString(reader, "s", s));
    EXPECT_EQ(s, "text");

    // Every number is taken, of any size; only another kind keeps the value.
    std::int32_t i = 11;
    for (const char* key : {"s", "b", "v3", "nested", "missing"}) EXPECT_FALSE(JsonGetInt32(reader, key, i)) << key;
    EXPECT_EQ(i, 11);
    EXPECT_TRUE(JsonGetInt32(reader, "neg", i));
    EXPECT_EQ(i, std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(JsonGetInt32(reader, "max", i));
    EXPECT_EQ(i, std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(JsonGetInt32(reader, "three", i));
    EXPECT_EQ(i, 3);

    std::uint64_t u = 77;
    for (const char* key : {"s", "b", "missing"}) EXPECT_FALSE(JsonGetUInt64(reader, key, u)) << key;
    EXPECT_EQ(u, 77u);
    EXPECT_TRUE(JsonGetUInt64(reader, "big", u));
    EXPECT_EQ(u, 2147483648u);
    const JsonReader wide = ReaderOn(json::parse(R"({"top": 18446744073709551615, "zero": 0, "minusZero": -0})"));
    EXPECT_TRUE(JsonGetUInt64(wide, "top", u));
    EXPECT_EQ(u, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(JsonGetUInt64(wide, "zero", u));
    EXPECT_EQ(u, 0u);
    u = 5;
    EXPECT_TRUE(JsonGetUInt64(wide, "minusZero", u));
    EXPECT_EQ(u, 0u);
    // A value made in memory as a signed integer counts as the number it is.
    const JsonReader built = ReaderOn(json{{"signed", std::int64_t{12}}, {"negative", std::int64_t{-12}}});
    EXPECT_TRUE(JsonGetUInt64(built, "signed", u));
    EXPECT_EQ(u, 12u);
    EXPECT_TRUE(JsonGetUInt64(built, "negative", u));
    EXPECT_EQ(u, 0u);
    JsonWriter written = JsonWriter::NewDocument();
    JsonSetUInt64(written, "a.b", std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(JsonGetUInt64(JsonReader(written.document), "a.b", u));
    EXPECT_EQ(u, std::numeric_limits<std::uint64_t>::max());

    float f = 7;
    EXPECT_FALSE(JsonGetFloat(reader, "s", f));
    EXPECT_EQ(f, 7);
    EXPECT_TRUE(JsonGetFloat(reader, "i", f));
    EXPECT_EQ(f, 5);
    EXPECT_TRUE(JsonGetFloat(reader, "fmax", f));  // the largest float as written reads back
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    double d = 0;
    EXPECT_TRUE(JsonGetFloat(reader, "dbl", d));
    EXPECT_EQ(d, 1e300);

    float x = -1, y = -1, z = -1;
    EXPECT_TRUE(JsonGetVec2(reader, "v2", x, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2.5f);
    x = y = -1;
    for (const char* key : {"v1", "v3", "mixed", "boolFirst", "missing"})
        EXPECT_FALSE(JsonGetVec2(reader, key, x, y)) << key;
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_FALSE(JsonGetVec3(reader, "v2", x, y, z));
    EXPECT_TRUE(JsonGetVec3(reader, "v3", x, y, z));
    EXPECT_EQ(z, 3);

    // Dotted paths: a missing or non-object part finds nothing and creates nothing.
    i = 0;
    EXPECT_TRUE(JsonGetInt32(reader, "nested.deep.x", i));
    EXPECT_EQ(i, 9);
    EXPECT_FALSE(JsonGetInt32(reader, "nested.missing.x", i));
    EXPECT_FALSE(JsonGetInt32(reader, "notObject.x", i));
    std::string_view key = "nested.deep.x";
    const JsonReader holder = ReaderForKeyPath(reader, key);
    EXPECT_EQ(key, "x");
    ASSERT_NE(holder.Find("x"), nullptr);
    EXPECT_EQ(reader.document->size(), 24u);

    // Readers on no document or on a non-object find nothing.
    EXPECT_FALSE(JsonGetBool(JsonReader(), "b", b));
    EXPECT_EQ(ReaderOn(json::array()).Find("b"), nullptr);
}

// Each number as the file writes it, read first as a number: what each type
// stores and whether the reader's notes name it. A float past its reach is
// the largest float of its sign, a whole number the rounded value held at the
// type's ends; an integer written as an exact decimal is that integer.
TEST(JsonReader, EveryNumberIsStoredInItsTypeAndNamedWhenItDoesNotFit) {
    constexpr float kFloatMost = std::numeric_limits<float>::max();
    constexpr std::int32_t kIntMost = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kIntLeast = std::numeric_limits<std::int32_t>::min();
    constexpr std::uint64_t kWideMost = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* text;
        double read;  // as the file gives it
        float asFloat;
        bool floatNoted;
        std::int32_t asInt;
        bool intNoted;
        std::uint64_t asWide;
        bool wideNoted;
    } rows[] = {
        {"1e39", 1e39, kFloatMost, true, kIntMost, true, kWideMost, true},
        {"-1e39", -1e39, -kFloatMost, true, kIntLeast, true, 0, true},
        {"1e300", 1e300, kFloatMost, true, kIntMost, true, kWideMost, true},
        {"-1e300", -1e300, -kFloatMost, true, kIntLeast, true, 0, true},
        {"2147483647", 2147483647.0, 2147483648.0f, false, kIntMost, false, 2147483647u, false},
        {"2147483648", 2147483648.0, 2147483648.0f, false, kIntMost, true, 2147483648u, false},
        {"-2147483648", -2147483648.0, -2147483648.0f, false, kIntLeast, false, 0, true},
        {"-2147483649", -2147483649.0, -2147483648.0f, false, kIntLeast, true, 0, true},
        {"4294967296", 4294967296.0, 4294967296.0f, false, kIntMost, true, 4294967296u, false},
        {"18446744073709551615", 18446744073709551615.0, 18446744073709551616.0f, false, kIntMost, true, kWideMost,
         false},
        {"18446744073709551616", 18446744073709551616.0, 18446744073709551616.0f, false, kIntMost, true, kWideMost,
         true},
        {"-9223372036854775809", -9223372036854775809.0, -9223372036854775808.0f, false, kIntLeast, true, 0, true},
        {"2e8", 2e8, 2e8f, false, 200000000, false, 200000000u, false},
        {"2.5e7", 2.5e7, 2.5e7f, false, 25000000, false, 25000000u, false},
        {"-0.0", 0.0, 0.0f, false, 0, false, 0u, false},
        {"2.5", 2.5, 2.5f, false, 3, true, 3u, true},
        {"-2.5", -2.5, -2.5f, false, -3, true, 0, true},
        {"0.4", 0.4, 0.4f, false, 0, true, 0u, true},
        {"1e-300", 1e-300, 0.0f, true, 0, true, 0u, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        JsonReader reader = ReaderOn(json::parse(std::string(R"({"n": )") + row.text + "}"));
        reader.notes = std::make_shared<JsonNumberNotes>();
        float f = 7.0f;
        std::int32_t i = 7;
        std::uint64_t u = 7;
        ASSERT_TRUE(JsonGetFloat(reader, "n", f));
        ASSERT_TRUE(JsonGetInt32(reader, "n", i));
        ASSERT_TRUE(JsonGetUInt64(reader, "n", u));
        EXPECT_EQ(f, row.asFloat);
        EXPECT_EQ(i, row.asInt);
        EXPECT_EQ(u, row.asWide);
        const auto noteOf = [&](const void* field) -> const JsonNumberNote* {
            for (const JsonNumberNote& note : *reader.notes)
                if (note.field == field) return &note;
            return nullptr;
        };
        const JsonNumberNote* floatNote = noteOf(&f);
        const JsonNumberNote* intNote = noteOf(&i);
        const JsonNumberNote* wideNote = noteOf(&u);
        ASSERT_EQ(floatNote != nullptr, row.floatNoted);
        ASSERT_EQ(intNote != nullptr, row.intNoted);
        ASSERT_EQ(wideNote != nullptr, row.wideNoted);
        // Only a float too small to be told from 0 is named without being outside.
        if (floatNote) {
            EXPECT_EQ(floatNote->outside, row.read != 1e-300);
        }
        for (const JsonNumberNote* note : {floatNote, intNote, wideNote}) {
            if (note == nullptr) continue;
            EXPECT_EQ(note->read, row.read);
            if (note != floatNote) {
                EXPECT_TRUE(note->outside);
            }
        }
    }

    // A reader made from a noting one notes too, through dotted keys.
    JsonReader root = ReaderOn(json::parse(R"({"a": {"b": {"c": 1e39}}})"));
    root.notes = std::make_shared<JsonNumberNotes>();
    float deep = 0.0f;
    EXPECT_TRUE(JsonGetFloat(root.At(root.Find("a")), "b.c", deep));
    EXPECT_EQ(deep, kFloatMost);
    ASSERT_EQ(root.notes->size(), 1u);
    EXPECT_EQ(root.notes->front().field, &deep);
    // Without notes nothing is kept, and the value is the same.
    deep = 0.0f;
    EXPECT_TRUE(JsonGetFloat(ReaderOn(json::parse(R"({"c": 1e39})")), "c", deep));
    EXPECT_EQ(deep, kFloatMost);
}

// One element past a float's reach is held on its own with its own note;
// the others are kept. An element of another kind leaves the whole vector.
TEST(JsonReader, EachElementOfAVectorIsStoredOnItsOwn) {
    constexpr float kFloatMost = std::numeric_limits<float>::max();
    JsonReader reader = ReaderOn(json::parse(R"({"centre": [10, 1e39, 10], "pair": [-1e300, 2.5],
        "low": [1e-300, 4, -7], "text": [10, "1", 10], "none": [10, null, 10], "truth": [true, 1, 1]})"));
    reader.notes = std::make_shared<JsonNumberNotes>();
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(JsonGetVec3(reader, "centre", x, y, z));
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, kFloatMost);
    EXPECT_EQ(z, 10.0f);
    ASSERT_EQ(reader.notes->size(), 1u);
    EXPECT_EQ(reader.notes->back().field, &y);
    EXPECT_EQ(reader.notes->back().read, 1e39);

    float p = 0, q = 0;
    ASSERT_TRUE(JsonGetVec2(reader, "pair", p, q));
    EXPECT_EQ(p, -kFloatMost);
    EXPECT_EQ(q, 2.5f);
    ASSERT_EQ(reader.notes->size(), 2u);
    EXPECT_EQ(reader.notes->back().field, &p);

    ASSERT_TRUE(JsonGetVec3(reader, "low", x, y, z));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(z, -7.0f);
    ASSERT_EQ(reader.notes->size(), 3u);
    EXPECT_EQ(reader.notes->back().field, &x);
    EXPECT_FALSE(reader.notes->back().outside);

    // Left whole, each with one note on its first element naming it as written.
    const std::pair<const char*, const char*> whole[] = {
        {"text", R"([10,"1",10])"}, {"none", "[10,null,10]"}, {"truth", "[true,1,1]"}};
    for (const auto& [key, written] : whole) {
        x = y = z = 5.0f;
        EXPECT_FALSE(JsonGetVec3(reader, key, x, y, z)) << key;
        EXPECT_EQ(x, 5.0f);
        EXPECT_EQ(y, 5.0f);
        EXPECT_EQ(z, 5.0f);
        EXPECT_EQ(reader.notes->back().field, &x);
        EXPECT_TRUE(reader.notes->back().mistyped);
        EXPECT_EQ(reader.notes->back().written, written);
    }
    EXPECT_EQ(reader.notes->size(), 6u);
}

// A value of another kind where a number or a vector goes leaves the field
// as it was, with a note that names the value as the file wrote it; a
// missing key notes nothing. A long value is cut for the line.
TEST(JsonReader, AValueOfAnotherKindIsNotedAsWritten) {
    JsonReader reader = ReaderOn(json::parse(R"({"text": "12", "truth": true, "none": null, "list": [1],
        "object": {}, "short": [1, 2], "long": [1, 2, 3, 4], "bare": 5,
        "huge": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})"));
    reader.notes = std::make_shared<JsonNumberNotes>();
    float f = 7.0f;
    std::int32_t i = 7;
    std::uint64_t u = 7;
    const std::pair<const char*, const char*> scalars[] = {
        {"text", R"("12")"}, {"truth", "true"}, {"none", "null"},
        {"list", "[1]"},     {"object", "{}"},  {"huge", R"("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...)"}};
    for (const auto& [key, written] : scalars) {
        SCOPED_TRACE(key);
        reader.notes->clear();
        EXPECT_FALSE(JsonGetFloat(reader, key, f));
        EXPECT_FALSE(JsonGetInt32(reader, key, i));
        EXPECT_FALSE(JsonGetUInt64(reader, key, u));
        EXPECT_EQ(f, 7.0f);
        EXPECT_EQ(i, 7);
        EXPECT_EQ(u, 7u);
        ASSERT_EQ(reader.notes->size(), 3u);
        const void* fields[] = {&f, &i, &u};
        for (std::size_t n = 0; n < 3; ++n) {
            EXPECT_EQ((*reader.notes)[n].field, fields[n]);
            EXPECT_TRUE((*reader.notes)[n].mistyped);
            EXPECT_EQ((*reader.notes)[n].written, written);
        }
    }
    const std::pair<const char*, const char*> vectors[] = {
        {"short", "[1,2]"}, {"long", "[1,2,3,4]"}, {"bare", "5"}, {"object", "{}"}};
    for (const auto& [key, written] : vectors) {
        SCOPED_TRACE(key);
        reader.notes->clear();
        float x = 3.0f, y = 4.0f, z = 5.0f;
        EXPECT_FALSE(JsonGetVec3(reader, key, x, y, z));
        EXPECT_EQ(x, 3.0f);
        EXPECT_EQ(z, 5.0f);
        ASSERT_EQ(reader.notes->size(), 1u);
        EXPECT_EQ(reader.notes->front().field, &x);
        EXPECT_EQ(reader.notes->front().written, written);
    }
    // Two numbers are what a pair takes.
    reader.notes->clear();
    float x = 0.0f, y = 0.0f;
    EXPECT_TRUE(JsonGetVec2(reader, "short", x, y));
    EXPECT_TRUE(reader.notes->empty());
    EXPECT_FALSE(JsonGetFloat(reader, "missing", f));
    EXPECT_TRUE(reader.notes->empty());
}

// A number no double holds as written, past the double's range or an
// integer past 64 bits, is noted as the file wrote it, wherever it lies in
// the document: in nested arrays and objects, after strings that hold
// digits. Numbers a double holds are noted by their value alone.
TEST(JsonReader, ANumberNoDoubleHoldsIsNotedAsTheFileWroteIt) {
    test::TempDir dir("json-literals");
    test::WriteTextFile(dir / "l.json", R"({"s": "-12 1e400", "a": [1, [2, 1e400], -9223372036854775809],
        "b": {"c": -1e400, "d": 18446744073709551616, "e": 99999999999999999999, "f": 1e39}})");
    JsonReader root = JsonReader::Open(dir / "l.json");
    ASSERT_FALSE(root.IsEmpty());
    root.notes = std::make_shared<JsonNumberNotes>();
    const nlohmann::json& doc = *root.node;
    EXPECT_EQ(root.Literal(doc["a"][1][1]), "1e400");
    EXPECT_EQ(root.Literal(doc["a"][2]), "-9223372036854775809");
    EXPECT_EQ(root.Literal(doc["a"][0]), "");
    EXPECT_EQ(root.Literal(doc["a"][1][0]), "");
    const JsonReader b = root.At(root.Find("b"));
    std::int32_t c = 0;
    float d = 0.0f, e = 0.0f, f = 0.0f;
    EXPECT_TRUE(JsonGetInt32(b, "c", c));
    EXPECT_TRUE(JsonGetFloat(b, "d", d));
    EXPECT_TRUE(JsonGetFloat(b, "e", e));
    EXPECT_TRUE(JsonGetFloat(b, "f", f));
    // 2^64 is a double and needs no note; 99999999999999999999 is not, and
    // though a float holds it, a line that names it names it as written.
    // 1e39 is said by its value.
    ASSERT_EQ(root.notes->size(), 3u);
    EXPECT_EQ((*root.notes)[0].field, &c);
    EXPECT_EQ((*root.notes)[0].written, "-1e400");
    EXPECT_EQ((*root.notes)[1].field, &e);
    EXPECT_EQ((*root.notes)[1].written, "99999999999999999999");
    EXPECT_FALSE((*root.notes)[1].outside);
    EXPECT_EQ((*root.notes)[2].field, &f);
    EXPECT_EQ((*root.notes)[2].written, "");
    EXPECT_EQ(root.Literal(doc["b"]["d"]), "");
}

}  // namespace
}  // namespace ridgeforge
