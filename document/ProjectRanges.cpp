// Holding a project's values to the ranges of the controls that set them:
// the relief and simplify settings, the mapping settings, the texture
// settings with their levels, the texture drag's zoom, the mask panel and the
// export check's hole sizes. Values that no control shows are held to what
// their meaning allows: counts of passes to a small bound, angles to a turn
// either way, positions to a reach around the origin, sizes above 0. The
// switches, words and texts the reader took only in their own forms; one the
// file gave otherwise kept its default and is named here.
#include "document/ProjectRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "text/Format.h"
#include "text/NumberText.h"

namespace ridgeforge {

namespace {

std::string Number(double value) { return FormatGeneral(value, 7); }

// What the file held for a field that could not take it: a value of the
// wrong kind, or a number no double holds, as the file wrote it; a whole
// number (2^31, 2^64, -1 for a count) in full; anything else as other values
// are named.
std::string ReadText(const ReadNumber& read) {
    if (!read.written.empty()) return read.written;
    if (read.read == std::round(read.read) && std::fabs(read.read) <= 18446744073709551616.0)
        return FormatFixed(read.read, 0);
    return Number(read.read);
}

// A number the file gives that a float field holds as 0: too small for the
// float, whose line says so even where 0 is allowed.
bool ReadAsZero(const ReadNumber* read, float stored) {
    return read != nullptr && !read->outside && !read->mistyped && stored == 0.0f &&
           (read->read != 0.0 || !read->written.empty());
}

// The reason of a line for a value the field could not take: of another
// type than a number's, else past what is allowed.
HeldReason ReasonOf(const ReadNumber* read) {
    return read != nullptr && read->mistyped ? HeldReason::WrongType : HeldReason::Outside;
}

class Holder {
public:
    Holder(std::vector<HeldValue>& held, const ProjectFileData& record) : held_(held), record_(record) {}

    // [lo, hi]; a value past an end becomes that end.
    void Range(float& value, float lo, float hi, const std::string& name) {
        const float used = value > hi ? hi : (value >= lo ? value : lo);
        Note(value, used, name, Number(lo) + " to " + Number(hi));
    }
    // Above 0, which the control insists on: anything else takes `fallback`;
    // then [lo, hi].
    void PositiveRange(float& value, float fallback, float lo, float hi, const std::string& name) {
        const float used = !(value > 0.0f) ? fallback : std::clamp(value, lo, hi);
        Note(value, used, name, Number(lo) + " to " + Number(hi));
    }
    // [lo, hi]; a value past an end becomes that end, a NaN `fallback`.
    void Within(float& value, float lo, float hi, float fallback, const std::string& name) {
        const float used = std::isnan(value) ? fallback : std::clamp(value, lo, hi);
        Note(value, used, name, Number(lo) + " to " + Number(hi));
    }
    void Position(float& value, const std::string& name) {
        Within(value, -kFarthestMillimetres, kFarthestMillimetres, 0.0f, name);
    }
    // Whole turns past one either way are dropped, so the direction stays.
    void Angle(float& value, const std::string& name) {
        const float used =
            !std::isfinite(value) ? 0.0f : (std::fabs(value) <= 360.0f ? value : std::fmod(value, 360.0f));
        Note(value, used, name, "-360 to 360");
    }
    void Whole(std::int32_t& value, std::int32_t lo, std::int32_t hi, const std::string& name) {
        const std::int32_t used = std::clamp(value, lo, hi);
        Line(value, used, name, std::to_string(value), std::to_string(used),
             "whole numbers " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    // One of a few values; anything else takes `fallback`.
    void OneOf(std::int32_t& value, std::initializer_list<std::int32_t> offered, std::int32_t fallback,
               const std::string& name, const std::string& allowed) {
        const bool taken = std::find(offered.begin(), offered.end(), value) != offered.end();
        const std::int32_t used = taken ? value : fallback;
        Line(value, used, name, std::to_string(value), std::to_string(used), allowed);
    }
    // A count of triangles in [lo, hi].
    void Count(std::uint64_t& value, const std::string& name) {
        const auto lo = static_cast<std::uint64_t>(kSmallestTriangleLimit);
        const auto hi = static_cast<std::uint64_t>(kLargestTriangleLimit);
        const std::uint64_t used = std::clamp(value, lo, hi);
        Line(value, used, name, FormatCount(value), FormatCount(used), FormatCount(lo) + " to " + FormatCount(hi));
    }
    void Note(float& value, float used, const std::string& name, const std::string& allowed) {
        // Written so that a NaN, which equals nothing, counts as changed. A
        // float past its type was stored at the largest float, which every
        // range here changes, so only a change makes a line; a value of the
        // wrong kind left the field at its default, which is no change.
        const ReadNumber* read = Unnamed(&value);
        const bool zero = used == value && ReadAsZero(read, value);
        if (used == value && (read == nullptr || !read->mistyped) && !zero) return;
        if (read != nullptr) named_.push_back(&value);
        // A negative number too small is held as -0, which is 0.
        held_.push_back({name, read != nullptr ? ReadText(*read) : Number(value), zero ? "0" : Number(used), allowed,
                         zero ? HeldReason::TooSmall : ReasonOf(read)});
        value = used;
    }
    // A number of a field no range holds, named only when it was too small
    // for the float: the field holds 0.
    void Zero(const float& value, const std::string& name) {
        const ReadNumber* read = Unnamed(&value);
        if (!ReadAsZero(read, value)) return;
        named_.push_back(&value);
        held_.push_back({name, ReadText(*read), "0", "", HeldReason::TooSmall});
    }
    // A vector the file gave in another form (of another length, not all
    // numbers, or no array) keeps its default: one line names it whole.
    void Vector(const float& first, std::initializer_list<float> values, const std::string& name) {
        const ReadNumber* read = Unnamed(&first);
        if (read == nullptr || !read->mistyped) return;
        named_.push_back(&first);
        std::string used = "[";
        for (const float v : values) used += (used.size() > 1 ? ", " : "") + Number(v);
        // An array of another length is of the right type; anything else is not.
        const HeldReason reason = read->written.starts_with('[') ? HeldReason::Outside : HeldReason::WrongType;
        held_.push_back(
            {name, read->written, used + "]", values.size() == 2 ? "two numbers" : "three numbers", reason});
    }
    // A whole number: also named when the file's number was not one (a
    // fraction, or past the type), even where what was stored is allowed.
    template <typename T>
    void Line(T& value, T used, const std::string& name, const std::string& valueText, const std::string& usedText,
              const std::string& allowed) {
        const ReadNumber* read = Unnamed(&value);
        if (used == value && (read == nullptr || !(read->outside || read->mistyped))) return;
        if (read != nullptr) named_.push_back(&value);
        held_.push_back({name, read != nullptr ? ReadText(*read) : valueText, usedText, allowed, ReasonOf(read)});
        value = used;
    }
    // A count that is not in the file, named with what is used.
    void Missing(const std::string& name, const std::string& usedText, const std::string& allowed) {
        held_.push_back({name, "", usedText, allowed, HeldReason::Missing});
    }

    // A true/false, word or text field that kept its value because the file
    // gave one of another kind, or a word it does not know.
    // Text where a word goes is of the right type (a word the field does not
    // know); text where true or false goes, or anything else, is not.
    void Kept(const void* field, const std::string& name) {
        const ReadNumber* read = Unnamed(field);
        if (read == nullptr || !read->mistyped || read->allowed.empty()) return;
        named_.push_back(field);
        const bool word = read->written.starts_with('"') && read->allowed != "true or false";
        held_.push_back(
            {name, read->written, read->kept, read->allowed, word ? HeldReason::Outside : HeldReason::WrongType});
    }

    // The file's value for the field, until a line has named it: a value
    // held twice is named the second time as the first line left it.
    const ReadNumber* Unnamed(const void* field) const {
        if (std::find(named_.begin(), named_.end(), field) != named_.end()) return nullptr;
        return FindReadNumber(record_, field);
    }

private:
    std::vector<HeldValue>& held_;
    const ProjectFileData& record_;
    std::vector<const void*> named_;
};

constexpr const char* kAxes[] = {"X", "Y", "Z"};

void PositionOf(mesh::Vec3f& v, Holder& h, const std::string& what, const std::string& of) {
    h.Vector(v.x, {v.x, v.y, v.z}, what + " (mm)" + of);
    float* parts[] = {&v.x, &v.y, &v.z};
    for (int i = 0; i < 3; ++i) h.Position(*parts[i], what + " " + kAxes[i] + " (mm)" + of);
}

void AnglesOf(mesh::Vec3f& v, Holder& h, const std::string& what, const std::string& of) {
    h.Vector(v.x, {v.x, v.y, v.z}, what + " (degrees)" + of);
    float* parts[] = {&v.x, &v.y, &v.z};
    for (int i = 0; i < 3; ++i) h.Angle(*parts[i], what + " " + kAxes[i] + " (degrees)" + of);
}

void HoldRemesh(mesh::RemeshSettings& r, Holder& h) {
    const mesh::RemeshSettings defaults;
    h.Range(r.targetEdgeMillimetres, kSmallestTriangleSizeMillimetres, kLargestFieldMillimetres, "triangle size (mm)");
    h.Whole(r.rounds, 1, kLargestRemeshRounds, "remesh rounds");
    h.Within(r.featureAngleDegrees, 0.0f, 180.0f, defaults.featureAngleDegrees, "feature angle (degrees)");
    h.Within(r.relaxation, 0.0f, 1.0f, defaults.relaxation, "relaxation");
    // Above 100 the contouring keeps every direction, as at 100.
    h.Within(r.dualContouring.sharpness, 0.0f, 100.0f, defaults.dualContouring.sharpness, "contour sharpness");
    h.Within(r.dualContouring.disconnectedThreshold, 0.0f, 1.0f, defaults.dualContouring.disconnectedThreshold,
             "disconnected pieces threshold");
}

void HoldDisplacement(mesh::DisplacementSettings& d, Holder& h) {
    const mesh::DisplacementSettings defaults;
    h.Range(d.strengthMillimetres, 0.0f, kLargestFieldMillimetres, "strength (mm)");
    h.Range(d.midLevel, 0.0f, 1.0f, "midlevel");
    h.Within(d.maximumTiltDegrees, 10.0f, 179.0f, defaults.maximumTiltDegrees, "largest tilt (degrees)");
    h.Within(d.wallThresholdMillimetres, 0.0f, kLargestWallMillimetres, defaults.wallThresholdMillimetres,
             "wall threshold (mm)");
    h.Whole(d.base.axis, 0, 2, "base axis");
    h.Position(d.base.planeMillimetres, "base plane (mm)");
    h.Within(d.base.bandMillimetres, 0.0f, kLargestFieldMillimetres, 0.0f, "base band (mm)");
}

void HoldSimplify(mesh::SimplifySettings& s, Holder& h) {
    const mesh::SimplifySettings defaults;
    h.Range(s.planarToleranceMillimetres, kSmallestPlanarTolerance, kLargestPlanarTolerance, "planar tolerance (mm)");
    h.Within(s.relativePlanarTolerance, 0.0f, 1.0f, defaults.relativePlanarTolerance, "relative planar tolerance");
    h.Within(s.planarAngleDegrees, 0.0f, 90.0f, defaults.planarAngleDegrees, "planar angle (degrees)");
    h.Within(s.minimumTriangleHeightMillimetres, 0.0f, kLargestFieldMillimetres,
             defaults.minimumTriangleHeightMillimetres, "smallest triangle height (mm)");
    h.Whole(s.maximumValence, 3, kLargestSimplifyValence, "largest valence");
    h.Whole(s.maximumSweeps, 1, kLargestSimplifySweeps, "simplify sweeps");
    h.Range(s.meshDetailError, kSmallestDetailLevel, kLargestDetailLevel, "detail level");
}

void HoldRelief(ProjectFileData& r, Holder& h) {
    HoldRemesh(r.remesh, h);
    HoldDisplacement(r.displacement, h);
    h.Count(r.maximumTriangles, "triangle limit");
    // 0 shows the whole mesh; any other limit is held as the triangle limit
    // is, and so is a 0 that the file wrote otherwise (-1, 0.4).
    if (r.displayTriangles != 0 || FindReadNumber(r, &r.displayTriangles) != nullptr)
        h.Count(r.displayTriangles, "display limit");
    HoldSimplify(r.simplify, h);
}

void HoldLayer(mesh::ProjectionLayer& layer, Holder& h, const std::string& on) {
    h.Vector(layer.originMillimetres[0], {layer.originMillimetres[0], layer.originMillimetres[1]},
             "texture origin (mm)" + on);
    h.Position(layer.originMillimetres[0], "texture origin X (mm)" + on);
    h.Position(layer.originMillimetres[1], "texture origin Y (mm)" + on);
    h.Angle(layer.rotationDegrees, "texture rotation (degrees)" + on);
    // A zoom not above 0 counts as 1 wherever it is used.
    const std::string name = "texture zoom" + on;
    if (!(layer.zoom > 0.0f)) {
        h.Note(layer.zoom, 1.0f, name, Number(kSmallestOneTileZoom) + " to " + Number(kLargestOneTileZoom));
    } else {
        h.Range(layer.zoom, kSmallestOneTileZoom, kLargestOneTileZoom, name);
    }
    // The document has one texture, so the only image a layer can name is the first.
    h.Whole(layer.image, 0, 0, "texture image" + on);
}

void HoldMapping(ProjectFileData& r, Holder& h) {
    mesh::Projection& p = r.projection;
    PositionOf(p.cage.center, h, "cage centre", "");
    AnglesOf(p.cage.rotationDegrees, h, "cage rotation", "");
    h.Vector(p.cage.size.x, {p.cage.size.x, p.cage.size.y, p.cage.size.z}, "cage size (mm)");
    float* sizes[] = {&p.cage.size.x, &p.cage.size.y, &p.cage.size.z};
    for (int i = 0; i < 3; ++i) {
        h.Within(*sizes[i], kSmallestSizeMillimetres, kFarthestMillimetres, 1.0f,
                 std::string("cage size ") + kAxes[i] + " (mm)");
    }
    h.Range(p.box.blendSharpness, kSmallestBlendSharpness, kLargestBlendSharpness, "blend sharpness");
    h.Angle(p.cylinder.seamDegrees, "seam angle (degrees)");
    static const char* const kSides[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    for (std::size_t side = 0; side < p.layer.size(); ++side) {
        HoldLayer(p.layer[side], h, std::string(" on the ") + kSides[side] + " side");
    }
    // A side the file names (0 to 5) is chosen when the project opens; one
    // that names no side, or is no whole number, is named with the -1 used.
    if (h.Unnamed(&p.activeLayer) != nullptr)
        h.Line(p.activeLayer, -1, "side chosen for editing", std::to_string(p.activeLayer), "-1",
               "whole numbers -1 to 5");
    h.OneOf(r.occupancyCells, {128, 256, 512}, ProjectFileData{}.occupancyCells, "test grid (cells across)",
            "128, 256 or 512");
}

// The levels control keeps black below white by a step of one in 255, so
// the two are held as a pair: each to 0 to 1, then white raised above black,
// or, where black stands at the top, black lowered below it. Held one at a
// time, black 2 and white -1 became 1 and 1, a texture of one flat height.
void HoldLevels(mesh::TextureSettings& t, Holder& h) {
    const float step = 1.0f / 255.0f;
    const auto within = [](float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); };  // NaN gives 0
    float black = within(t.blackLevel);
    float white = within(t.whiteLevel);
    if (!(black < white)) {
        if (black + step <= 1.0f) {
            white = black + step;
        } else {
            black = 1.0f - step;
            white = 1.0f;
        }
    }
    h.Note(t.blackLevel, black, "input black level", "0 to 1, below the input white level");
    h.Note(t.whiteLevel, white, "input white level", "0 to 1, above the input black level");
}

// The levels control keeps output black at or below output white, which may
// meet; held one at a time, black 0.9 and white 0.1 turned the texture's
// heights over. So each is held to 0 to 1, then white raised to black.
void HoldOutputLevels(mesh::TextureSettings& t, Holder& h) {
    const auto within = [](float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); };  // NaN gives 0
    const float black = within(t.outputBlackLevel);
    const float white = std::max(black, within(t.outputWhiteLevel));
    h.Note(t.outputBlackLevel, black, "output black level", "0 to 1, not above the output white level");
    h.Note(t.outputWhiteLevel, white, "output white level", "0 to 1, not below the output black level");
}

void HoldTexture(mesh::TextureSettings& t, Holder& h) {
    const mesh::TextureSettings defaults;
    h.PositiveRange(t.widthMillimetres, defaults.widthMillimetres, kSmallestTriangleSizeMillimetres,
                    kLargestFieldMillimetres, "texture width (mm)");
    h.PositiveRange(t.heightMillimetres, defaults.heightMillimetres, kSmallestTriangleSizeMillimetres,
                    kLargestFieldMillimetres, "texture height (mm)");
    h.Vector(t.offsetMillimetres[0], {t.offsetMillimetres[0], t.offsetMillimetres[1]}, "texture offset (mm)");
    h.Position(t.offsetMillimetres[0], "texture offset X (mm)");
    h.Position(t.offsetMillimetres[1], "texture offset Y (mm)");
    h.Angle(t.rotationDegrees, "texture rotation (degrees)");
    h.Within(t.blurMillimetres, 0.0f, kLargestFieldMillimetres, 0.0f, "blur (mm)");
    HoldLevels(t, h);
    if (!(t.gamma > 0.0f)) {
        h.Note(t.gamma, defaults.gamma, "gamma", Number(kSmallestGamma) + " to " + Number(kLargestGamma));
    } else {
        h.Range(t.gamma, kSmallestGamma, kLargestGamma, "gamma");
    }
    HoldOutputLevels(t, h);
}

void HoldMasks(ProjectFileData& r, Holder& h) {
    // The reader has read the masks the file holds, no more than the most it
    // takes, whatever the count said; the line says so.
    // Masks past the most are named by number even where the count agrees.
    const std::uint64_t used = r.masks.size();
    std::string allowed = "the masks the project holds, at most " + std::to_string(kMaximumProjectMasks);
    if (r.masksLeftOut != 0) {
        allowed += "; " + std::to_string(r.masksLeftOut) + (r.masksLeftOut == 1 ? " mask past the " : " masks past the ") +
                   std::to_string(kMaximumProjectMasks) + (r.masksLeftOut == 1 ? "th is" : "th are") + " left out";
    }
    if (r.maskCountMissing) {
        h.Missing("mask count", std::to_string(used), allowed);
    } else if (r.maskCountOverLimit != 0 || FindReadNumber(r, &r.maskCountOverLimit) != nullptr) {
        h.Line(r.maskCountOverLimit, used, "mask count", std::to_string(r.maskCountOverLimit), std::to_string(used),
               allowed);
    }
    r.maskCountOverLimit = 0;
    r.maskCountMissing = false;
    r.masksLeftOut = 0;
    for (mesh::MaskVolume& mask : r.masks) {
        const std::string of = " of mask \"" + mask.name + "\"";
        PositionOf(mask.center, h, "centre", of);
        AnglesOf(mask.rotationDegrees, h, "rotation", of);
        // Each axis on its own: one bad size leaves the others as they are.
        h.Vector(mask.size.x, {mask.size.x, mask.size.y, mask.size.z}, "size (mm)" + of);
        float* sizes[] = {&mask.size.x, &mask.size.y, &mask.size.z};
        for (int i = 0; i < 3; ++i) {
            h.Within(*sizes[i], kSmallestMaskMillimetres, kFarthestMillimetres, kSmallestMaskMillimetres,
                     std::string("size ") + kAxes[i] + " (mm)" + of);
        }
        h.Within(mask.featherMillimetres, 0.0f, kLargestFieldMillimetres, 0.0f, "feather (mm)" + of);
    }
}

void HoldExport(ProjectFileData& r, Holder& h) {
    h.Within(r.exportCleanup.maximumHoleMillimetres, 0.0f, kLargestFieldMillimetres, 0.0f, "largest hole to fill (mm)");
    h.Within(r.exportCleanup.maximumSlitWidthMillimetres, 0.0f, kLargestFieldMillimetres, 0.0f,
             "narrowest slit to fill (mm)");
    h.Whole(r.exportFixes.maximumRounds, 1, kLargestExportFixRounds, "export fix rounds");
    h.Within(r.exportFixes.maximumMoveMillimetres, 0.0f, kLargestFieldMillimetres, 0.0f, "largest fix move (mm)");
}

// The switches, words and texts keep their values whatever the file gave;
// one the file gave in another form, or a word the program does not know, is
// named with the value kept.
void KeptStagesAndRelief(ProjectFileData& r, Holder& h) {
    h.Kept(&r.remeshOn, "remesh stage");
    h.Kept(&r.subdivideOn, "subdivide stage");
    h.Kept(&r.displacementOn, "displacement stage");
    h.Kept(&r.simplifyOn, "simplify stage");
    mesh::RemeshSettings& m = r.remesh;
    h.Kept(&m.method, "remesh method");
    h.Kept(&m.projectToOriginal, "project to the original");
    h.Kept(&m.dualContouring.preserveVolume, "contour preserves volume");
    h.Kept(&m.dualContouring.removeDisconnected, "contour removes disconnected pieces");
    h.Kept(&m.dualContouring.manifold, "contour manifold");
    mesh::DisplacementSettings& d = r.displacement;
    h.Kept(&d.method, "displacement method");
    h.Kept(&d.midLevelMode, "midlevel mode");
    h.Kept(&d.direction, "direction");
    h.Kept(&d.invert, "invert displacement");
    h.Kept(&d.outsideRule, "outside rule");
    h.Kept(&d.limitToClearance, "limit to clearance");
    h.Kept(&d.mitreCreases, "mitre creases");
    h.Kept(&d.preventFolds, "prevent folds");
    h.Kept(&d.checkThinWalls, "check thin walls");
    h.Kept(&d.holdThinWalls, "hold thin walls");
    h.Kept(&d.base.enabled, "base");
    h.Kept(&d.base.protectBelow, "protect below the base");
    mesh::SimplifySettings& s = r.simplify;
    h.Kept(&s.preserveVertexNormals, "preserve vertex normals");
    h.Kept(&s.protectTexturedFaces, "protect textured faces");
    h.Kept(&s.flatAreas, "simplify flat areas");
    h.Kept(&s.wholeMesh, "simplify the whole mesh");
    h.Kept(&r.exportCleanup.weldCollapsedTriangles, "weld collapsed triangles");
    h.Kept(&r.exportCleanup.fillHoles, "fill holes");
    h.Kept(&r.exportFixes.splitNonManifoldEdges, "split non-manifold edges");
    h.Kept(&r.exportFixes.unfoldTriangles, "unfold triangles");
    h.Kept(&r.exportFixes.resolveSelfIntersections, "resolve self-intersections");
    h.Kept(&r.exportFixes.removeCrumbs, "remove crumbs");
}

void KeptTextureAndMapping(ProjectFileData& r, Holder& h) {
    h.Kept(&r.testShape, "test shape");
    h.Kept(&r.proceduralPattern, "procedural pattern");
    h.Kept(&r.proceduralParameters, "procedural parameters");
    h.Kept(&r.proceduralPreset, "procedural preset");
    mesh::TextureSettings& t = r.textureSettings;
    h.Kept(&t.lockAspect, "lock aspect ratio");
    h.Kept(&t.tiles, "repeat the tile");
    h.Kept(&t.wrap, "texture wrap");
    h.Kept(&t.autoLevels, "auto levels");
    h.Kept(&t.invert, "invert texture");
    h.Kept(&t.seamlessMethod, "seamless method");
    h.Kept(&t.seamlessParameters, "seamless parameters");
    mesh::Projection& p = r.projection;
    h.Kept(&p.type, "projection type");
    static const char* const kSides[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    for (std::size_t side = 0; side < p.box.sideEnabled.size(); ++side) {
        const std::string on = std::string(" on the ") + kSides[side] + " side";
        h.Kept(&p.box.sideEnabled[side], "box side" + on);
        h.Kept(&p.box.sideSurface[side], "box surfaces" + on);
    }
    h.Kept(&p.box.blended, "blend the sides at the corners");
    h.Kept(&p.plane.twoSided, "two-sided plane");
    h.Kept(&p.plane.axis, "plane axis");
    h.Kept(&p.cylinder.axis, "cylinder axis");
    h.Kept(&p.cylinder.surface, "cylinder surfaces");
    h.Kept(&p.cylinder.sideEnabled, "cylinder side");
    h.Kept(&p.cylinder.topCapEnabled, "cylinder top cap");
    h.Kept(&p.cylinder.bottomCapEnabled, "cylinder bottom cap");
    h.Kept(&p.cylinder.wholeTiles, "whole tiles around the cylinder");
    h.Kept(&p.sphere.axis, "sphere axis");
    h.Kept(&p.sphere.wholeTiles, "whole tiles around the sphere");
    for (std::size_t i = 0; i < r.masks.size(); ++i) {
        mesh::MaskVolume& mask = r.masks[i];
        // A name the file did not give as text names no mask: its place does.
        h.Kept(&mask.name, "name of mask " + std::to_string(i + 1));
        const std::string of = " of mask \"" + mask.name + "\"";
        h.Kept(&mask.shape, "shape" + of);
        h.Kept(&mask.enabled, "enabled" + of);
    }
}

}  // namespace

// The orientation is judged whole by the open; a row the file gave in
// another form is named here, as it keeps its default.
void HoldOrientation(mesh::Transform& t, Holder& h) {
    const std::pair<mesh::Vec3f*, const char*> rows[] = {{&t.rowX, "orientation row X"},
                                                         {&t.rowY, "orientation row Y"},
                                                         {&t.rowZ, "orientation row Z"},
                                                         {&t.translation, "orientation translation (mm)"}};
    for (const auto& [row, name] : rows) {
        h.Vector(row->x, {row->x, row->y, row->z}, name);
        const std::string of(name);
        const std::size_t unit = of.find(" (mm)");
        for (int i = 0; i < 3; ++i) {
            const std::string element = unit == std::string::npos ? of + " (" + kAxes[i] + ")"
                                                                   : of.substr(0, unit) + " " + kAxes[i] + " (mm)";
            h.Zero(i == 0 ? row->x : (i == 1 ? row->y : row->z), element);
        }
    }
}

std::vector<HeldValue> HoldProjectToRanges(ProjectFileData& record) {
    std::vector<HeldValue> held;
    // A group of settings or a path given as a value of another kind, first:
    // what it held is named by the group.
    for (const ReadNumber& whole : record.readNumbers.numbers) {
        if (!whole.whole.empty())
            held.push_back({whole.whole, whole.written, whole.kept, whole.allowed, ReasonOf(&whole)});
    }
    for (const RepeatedKey& key : record.readNumbers.repeatedKeys) {
        held.push_back({"key \"" + key.path + "\"", key.times == 2 ? "twice" : std::to_string(key.times) + " times", key.used, "",
                        HeldReason::Repeated});
    }
    Holder h(held, record);
    HoldOrientation(record.orientation, h);
    HoldTexture(record.textureSettings, h);
    HoldMapping(record, h);
    HoldMasks(record, h);
    HoldRelief(record, h);
    HoldExport(record, h);
    KeptTextureAndMapping(record, h);
    KeptStagesAndRelief(record, h);
    // Every value now lies within its range and is what it will be saved as.
    record.readNumbers.numbers.clear();
    record.readNumbers.repeatedKeys.clear();
    return held;
}

void HoldTextureHeightToAspect(std::vector<HeldValue>& held, float asHeld, float used) {
    if (used == asHeld) return;
    const std::string name = "texture height (mm)";
    const std::string allowed = "the height that keeps the texture's aspect at its width";
    for (HeldValue& value : held) {
        if (value.name != name) continue;
        value.used = Number(used);
        value.allowed = allowed;
        return;
    }
    held.push_back({name, Number(asHeld), Number(used), allowed});
}

std::string DescribeHeldValue(const HeldValue& held) { return DescribeHeldValue(held, "project's"); }

}  // namespace ridgeforge
