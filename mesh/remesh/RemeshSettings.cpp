// The "remesh" object of the project file.
//
// The method is stored as a word; the older word "dualContouring" (1) still
// reads, and every read turns 1 into 2 since both mean contouring.
#include "mesh/remesh/RemeshSettings.h"

#include <array>
#include <string>
#include <string_view>

#include "mesh/Json.h"

namespace ridgeforge::mesh {
namespace {

struct MethodWord {
    RemeshMethod value;
    std::string_view word;
};

// The table holds three words; writing looks a method up by value, reading by word, and a value or
// word found nowhere in it takes the fallback path.
constexpr std::array<MethodWord, 3> kMethodWords = {{
    {kRemeshIsotropic, "isotropic"},
    {kRemeshDualContouring, "dualContouring"},
    {kRemeshContour, "contour"},
}};

// Gives the stored word for a method, or its number as text when no word names it (method 7 gives
// "7"), so a read that keeps the current method can name it.
std::string MethodWordOf(RemeshMethod method) {
    for (const MethodWord& m : kMethodWords) {
        if (m.value == method) return std::string(m.word);
    }
    return std::to_string(method);
}

}  // namespace

// Dotted keys for the contouring settings here must match the ones ReadRemeshSettings looks for.
void WriteRemeshSettings(const JsonWriter& writer, const RemeshSettings& settings) {
    bool named = false;
    for (const MethodWord& m : kMethodWords) {
        if (m.value == settings.method) {
            JsonSetString(writer, "method", m.word);
            named = true;
            break;
        }
    }
    // A method with no word, e.g. 5, is written as the integer 5.
    if (!named) JsonSetInteger(writer, "method", settings.method);
    JsonSetFloat(writer, "targetEdgeMillimetres", settings.targetEdgeMillimetres);
    JsonSetInteger(writer, "rounds", settings.rounds);
    JsonSetFloat(writer, "featureAngleDegrees", settings.featureAngleDegrees);
    JsonSetFloat(writer, "relaxation", settings.relaxation);
    JsonSetBool(writer, "projectToOriginal", settings.projectToOriginal);
    const DualContouringSettings& dc = settings.dualContouring;
    JsonSetFloat(writer, "dualContouring.sharpness", dc.sharpness);
    JsonSetBool(writer, "dualContouring.preserveVolume", dc.preserveVolume);
    JsonSetBool(writer, "dualContouring.removeDisconnected", dc.removeDisconnected);
    JsonSetFloat(writer, "dualContouring.disconnectedThreshold", dc.disconnectedThreshold);
    JsonSetBool(writer, "dualContouring.manifold", dc.manifold);
}

void ReadRemeshSettings(const JsonReader& reader, RemeshSettings& settings) {
    // Only a string can match a word; a number or an unknown word leaves the method as it was and
    // passes it, by its word, to NoteValueKept with the two choices offered.
    if (const nlohmann::json* method = reader.Find("method")) {
        bool known = false;
        for (const MethodWord& m : kMethodWords) {
            if (method->is_string() && m.word == method->get_ref<const std::string&>()) {
                settings.method = m.value;
                known = true;
                break;
            }
        }
        // The older word "dualContouring" is read as "contour", so it is not offered.
        if (!known)
            NoteValueKept(reader, &settings.method, *method, MethodWordOf(settings.method), "isotropic or contour");
    }
    // This runs whether or not "method" was present, so settings already holding 1 also become 2;
    // reading "dualContouring" sets 1 above and ends here as 2.
    if (settings.method == kRemeshDualContouring) settings.method = kRemeshContour;
    // The remaining fields are read after the method and do not depend on it.
    JsonGetFloat(reader, "targetEdgeMillimetres", settings.targetEdgeMillimetres);
    JsonGetInt32(reader, "rounds", settings.rounds);
    JsonGetFloat(reader, "featureAngleDegrees", settings.featureAngleDegrees);
    JsonGetFloat(reader, "relaxation", settings.relaxation);
    JsonGetBool(reader, "projectToOriginal", settings.projectToOriginal);
    DualContouringSettings& dc = settings.dualContouring;
    JsonGetFloat(reader, "dualContouring.sharpness", dc.sharpness);
    JsonGetBool(reader, "dualContouring.preserveVolume", dc.preserveVolume);
    JsonGetBool(reader, "dualContouring.removeDisconnected", dc.removeDisconnected);
    JsonGetFloat(reader, "dualContouring.disconnectedThreshold", dc.disconnectedThreshold);
    JsonGetBool(reader, "dualContouring.manifold", dc.manifold);
}

}  // namespace ridgeforge::mesh
