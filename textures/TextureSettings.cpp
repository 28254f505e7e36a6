// Tile mapping of the texture settings and their JSON form. The angle is
// formed in float arithmetic in a fixed order so that every caller (view,
// displacement, tests) lands on the same tile coordinates bit for bit.
#include "textures/TextureSettings.h"

#include <cmath>
#include <string>
#include <vector>

#include "mesh/Json.h"
#include "textures/seamless/SeamlessMethod.h"

namespace ridgeforge::mesh {

// Worked example: offset (10, 0), rotation 90, width 20 and point (10, 20) gives (0, 20). With c
// near 0 and s = 1, turnedX = 20 and turnedY ≈ 0, so the result is about (1, 0).
TileCoordinates MapToTile(const TileFrame& frame, float x, float y) {
    x -= frame.offsetMillimetres[0];
    y -= frame.offsetMillimetres[1];
    // Zero rotation skips the trigonometry, so unturned points are mapped without cos/sin
    // rounding.
    if (frame.rotationDegrees != 0.0f) {
        // The multiply comes before the divide, all in float; using double or reordering would
        // shift results away from other callers' values.
        const float a = frame.rotationDegrees * 3.1415927f / 180.0f;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const float turnedX = x * c + y * s;
        const float turnedY = y * c - x * s;
        x = turnedX;
        y = turnedY;
    }
    // A size of 0 counts as 1 to avoid dividing by zero; negative sizes pass through and mirror
    // the tile.
    const float w = frame.widthMillimetres == 0.0f ? 1.0f : frame.widthMillimetres;
    const float h = frame.heightMillimetres == 0.0f ? 1.0f : frame.heightMillimetres;
    return {x / w, y / h};
}

// Copies the settings into a TileFrame so that both overloads share one arithmetic; clip is set
// false but is not read by the mapping.
TileCoordinates TextureSettings::MapToTile(float x, float y) const {
    TileFrame frame;
    frame.clip = false;
    frame.offsetMillimetres[0] = offsetMillimetres[0];
    frame.offsetMillimetres[1] = offsetMillimetres[1];
    frame.rotationDegrees = rotationDegrees;
    frame.widthMillimetres = widthMillimetres;
    frame.heightMillimetres = heightMillimetres;
    return mesh::MapToTile(frame, x, y);
}

const char* WrapModeWord(WrapMode mode) {
    switch (mode) {
        case WrapMode::Repeat:
            return "repeat";
        case WrapMode::Mirror:
            return "mirror";
        case WrapMode::Clamp:
            return "clamp";
    }
    // Reached only for a value outside the three enumerators, such as an integer 7 cast to
    // WrapMode.
    return nullptr;
}

}  // namespace ridgeforge::mesh

namespace ridgeforge {

void WriteTextureSettings(JsonWriter& writer, const mesh::TextureSettings& s) {
    JsonSetFloat(writer, "widthMillimetres", s.widthMillimetres);
    JsonSetFloat(writer, "heightMillimetres", s.heightMillimetres);
    JsonSetBool(writer, "lockAspect", s.lockAspect);
    JsonSetBool(writer, "tiles", s.tiles);
    // A known mode is written as its word; anything else falls back to its integer.
    if (const char* word = mesh::WrapModeWord(s.wrap)) {
        JsonSetString(writer, "wrap", word);
    } else {
        // A number written here is not accepted back by ReadTextureSettings: it is noted and the
        // field keeps its prior value.
        JsonSetInteger(writer, "wrap", static_cast<std::int32_t>(s.wrap));
    }
    JsonSetVec2(writer, "offsetMillimetres", s.offsetMillimetres[0], s.offsetMillimetres[1]);
    JsonSetFloat(writer, "rotationDegrees", s.rotationDegrees);
    JsonSetFloat(writer, "blackLevel", s.blackLevel);
    JsonSetFloat(writer, "whiteLevel", s.whiteLevel);
    JsonSetBool(writer, "autoLevels", s.autoLevels);
    JsonSetFloat(writer, "gamma", s.gamma);
    JsonSetFloat(writer, "outputBlackLevel", s.outputBlackLevel);
    JsonSetFloat(writer, "outputWhiteLevel", s.outputWhiteLevel);
    JsonSetBool(writer, "invert", s.invert);
    JsonSetFloat(writer, "blurMillimetres", s.blurMillimetres);
    JsonSetString(writer, "seamlessMethod", s.seamlessMethod);
    JsonSetString(writer, "seamlessParameters", s.seamlessParameters);
}

// Keys are read in the order they are written; each getter leaves the field alone when its key is
// absent or wrongly typed.
void ReadTextureSettings(JsonReader& reader, mesh::TextureSettings& s) {
    JsonGetFloat(reader, "widthMillimetres", s.widthMillimetres);
    JsonGetFloat(reader, "heightMillimetres", s.heightMillimetres);
    JsonGetBool(reader, "lockAspect", s.lockAspect);
    JsonGetBool(reader, "tiles", s.tiles);
    // Only the exact words count: a number could name a mode that does not exist.
    if (const nlohmann::json* wrap = reader.Find("wrap")) {
        bool known = false;
        // Every mode is tried, and a string equal to a mode's word sets that mode.
        for (mesh::WrapMode mode : {mesh::WrapMode::Repeat, mesh::WrapMode::Mirror, mesh::WrapMode::Clamp}) {
            if (wrap->is_string() && wrap->get_ref<const std::string&>() == mesh::WrapModeWord(mode)) {
                s.wrap = mode;
                known = true;
            }
        }
        // Names the value that stays, for the note: its word, or its number when it lies outside
        // the enumeration.
        const char* kept = mesh::WrapModeWord(s.wrap);
        // A non-string value or an unknown word leaves s.wrap as it was and is noted with that
        // kept value.
        if (!known)
            NoteValueKept(reader, &s.wrap, *wrap, kept ? kept : std::to_string(static_cast<int>(s.wrap)),
                          "repeat, mirror or clamp");
    }
    JsonGetVec2(reader, "offsetMillimetres", s.offsetMillimetres[0], s.offsetMillimetres[1]);
    JsonGetFloat(reader, "rotationDegrees", s.rotationDegrees);
    JsonGetFloat(reader, "blackLevel", s.blackLevel);
    JsonGetFloat(reader, "whiteLevel", s.whiteLevel);
    JsonGetBool(reader, "autoLevels", s.autoLevels);
    JsonGetFloat(reader, "gamma", s.gamma);
    JsonGetFloat(reader, "outputBlackLevel", s.outputBlackLevel);
    JsonGetFloat(reader, "outputWhiteLevel", s.outputWhiteLevel);
    JsonGetBool(reader, "invert", s.invert);
    JsonGetFloat(reader, "blurMillimetres", s.blurMillimetres);
    JsonGetString(reader, "seamlessMethod", s.seamlessMethod);
    JsonGetString(reader, "seamlessParameters", s.seamlessParameters);
    const std::string canonical = mesh::seamless::CanonicalMethodName(s.seamlessMethod);
    // Only names that CanonicalMethodName changes are noted; a name already canonical passes
    // silently.
    if (canonical != s.seamlessMethod) {
        // A name no method has is read as the unchanged image, and noted as a word is.
        std::string names;
        const std::vector<std::string> known = mesh::seamless::MethodNames();
        // Joins the known names with commas and a final "or", each written by WrittenJsonValue;
        // three names A, B and C become A, B or C.
        for (std::size_t i = 0; i < known.size(); ++i)
            names += (i == 0 ? "" : (i + 1 == known.size() ? " or " : ", ")) + WrittenJsonValue(known[i]);
        // The note is made before the assignment, so it records the name as read, and the
        // canonical name then replaces it.
        NoteValueKept(reader, &s.seamlessMethod, s.seamlessMethod, WrittenJsonValue(canonical), names);
        s.seamlessMethod = canonical;
    }
}

}  // namespace ridgeforge
