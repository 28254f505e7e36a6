// STL export with a checked round trip. The whole file is encoded in memory,
// written to an exclusively created sibling "<target>.<8 hex digits>.part",
// flushed and closed, read back with the STL reader and compared with the
// mesh, and only then renamed over the target, so the target path only ever
// holds the old file or a complete new one.
#include "mesh/StlExport.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <execution>
#include <future>
#include <new>

#include "mesh/FirstOccurrence.h"
#include "mesh/MeshMeasures.h"
#include "mesh/ParallelChunks.h"
#include "text/Format.h"
#include "text/NumberText.h"
#include "text/PathText.h"
#include "mesh/StlImport.h"
#include "platform/SafeWrite.h"

namespace ridgeforge::mesh {
namespace {

// The binary file starts with an 80-byte header and then a 4-byte little-endian facet count, so
// the first facet begins at byte 84.
constexpr std::size_t kBinaryHeaderBytes = 84;
// Each binary facet holds a 12-byte normal, three 12-byte corners and 2 attribute bytes: 12 + 36 +
// 2 = 50.
constexpr std::size_t kBinaryFacetBytes = 50;

// Both encoders use this test and return an empty result when it fails, so a caller sees an empty
// buffer rather than a partial file.
bool Encodable(const TriangleMesh& mesh) {
    return !mesh.vertices.empty() && !mesh.indices.empty() && IsValidMesh(mesh);
}

// Writes the value little-endian whatever the host's byte order, as STL requires: 0x01020304
// becomes the bytes 04 03 02 01.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// bit_cast keeps each float's exact bits, so the reader gets back the same value, including signed
// zeros; the three axes fill 12 bytes.
void PutVec(std::uint8_t* p, const Vec3f& v) {
    PutU32(p, std::bit_cast<std::uint32_t>(v.x));
    PutU32(p + 4, std::bit_cast<std::uint32_t>(v.y));
    PutU32(p + 8, std::bit_cast<std::uint32_t>(v.z));
}

// to_chars with no precision writes the shortest text that reads back as the same float; if it
// reports an error, nothing is appended for this number.
void AppendNumber(std::string& out, float value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

void AppendVector(std::string& out, const Vec3f& v) {
    AppendNumber(out, v.x);
    out += ' ';
    AppendNumber(out, v.y);
    out += ' ';
    AppendNumber(out, v.z);
}

// Splits at either kind of slash, so "a/b\\c.stl" gives "c.stl"; text with no slash is returned
// whole.
std::string LastComponent(const std::string& text) {
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Uses the mesh's stored bounds, not the corners, and gives a zero extent when those bounds are
// not marked valid.
Vec3f StoredDimensions(const TriangleMesh& mesh) {
    return mesh.boundsValid ? mesh.boundsMax - mesh.boundsMin : Vec3f{};
}

// Only the path and format are carried over; counts, measures and warnings gathered before the
// failure are dropped.
StlExportResult Fail(const StlExportReport& report, std::string error) {
    StlExportResult result;
    result.error = std::move(error);
    result.report.path = report.path;
    result.report.format = report.format;
    return result;
}

// The extent of the triangles' corners and the number of facets with a zero
// normal, measured block by block in parallel.
void MeasureCorners(const TriangleMesh& mesh, StlExportReport& report) {
    // One block per chunk, so parallel chunks never write to the same block and no lock is needed.
    struct Block {
        Vec3f lo, hi;
        std::uint64_t noArea = 0;
    };
    // This must be the same value as the chunk size passed to ForEachChunk, so that begin / kBlock
    // picks exactly one block for each chunk.
    constexpr std::size_t kBlock = 16384;
    const std::size_t triangles = mesh.TriangleCount();
    // Seeding with a real corner avoids starting from infinities. Export only calls this after
    // rejecting meshes with no vertices or no indices, so index 0 exists.
    const Vec3f first = mesh.vertices[mesh.indices[0]].position;
    std::vector<Block> blocks((triangles + kBlock - 1) / kBlock, Block{first, first, 0});
    ForEachChunk(triangles, kBlock, [&](std::size_t begin, std::size_t end) {
        Block& b = blocks[begin / kBlock];
        for (std::size_t t = begin; t < end; ++t) {
            for (std::size_t k = 0; k < 3; ++k) {
                const Vec3f& p = mesh.vertices[mesh.indices[3 * t + k]].position;
                b.lo = Min(b.lo, p);
                b.hi = Max(b.hi, p);
            }
            // A facet counts as having no area when its computed normal is exactly zero; that zero
            // normal is what gets written for it.
            if (mesh.FaceNormal(t) == Vec3f{}) ++b.noArea;
        }
    });
    Vec3f lo = first, hi = first;
    for (const Block& b : blocks) {
        lo = Min(lo, b.lo);
        hi = Max(hi, b.hi);
        report.facetsWithNoArea += b.noArea;
    }
    // The extent covers only the corners that triangles use, so it can differ from the mesh's
    // stored bounds when some vertices are unused.
    report.dimensions = hi - lo;
}

// The two measures of a mesh that cost a pass over all triangles. The volume
// is taken about the box's centre: summed about the origin, a part 1 km out
// adds terms a million times its size, and an open part's figure is mostly
// its distance, which would hide a real change below the limit.
struct VolumeAndEdges {
    // The absolute value, so a part whose facets all wind the other way still compares equal.
    double volume = 0.0;  // absolute
    std::uint64_t openBoundaryEdges = 0;
};

VolumeAndEdges Measure(const TriangleMesh& mesh) {
    return {std::fabs(MeshVolume(mesh)), EdgeStatistics(mesh).openBoundaryEdges};
}

// Declared ahead so VerifyByReimport can use it; it is defined further down in a second unnamed
// namespace.
StlRoundTripCheck Compare(const TriangleMesh& written, const TriangleMesh& readBack, const VolumeAndEdges& before,
                          const VolumeAndEdges& after);

// Reads the written file back and compares it with the mesh; the failure
// text, or empty when the file may replace the target.
std::string VerifyByReimport(const std::filesystem::path& written, const TriangleMesh& mesh,
                             std::future<VolumeAndEdges>& before, StlExportReport& report) {
    const StlImportOptions readBack{true, -1.0f, true, true, false, true};
    // No cancellation context is passed, so the read-back cannot be stopped part way.
    StlImportResult back = LoadStlFile(written, readBack);
    if (!back.ok) return "The exported file could not be read back: " + back.error;
    // A wrong facet count fails the export outright; every other difference only becomes a
    // warning.
    if (back.report.trianglesRead != report.trianglesWritten) {
        return "The exported file contains " + FormatCountOf(back.report.trianglesRead, "facet", "facets") + " but " +
               FormatCount(report.trianglesWritten) + std::string(OneOrMany(report.trianglesWritten, " was", " were")) +
               " written.";
    }
    // The reader has just counted the read-back mesh's open edges.
    const VolumeAndEdges after{std::fabs(MeshVolume(back.mesh)), back.report.openBoundaryEdges};
    // get() waits for the measure that Export started before writing; it is called once, which is
    // all a future allows.
    report.roundTrip = Compare(mesh, back.mesh, before.get(), after);
    // Differences become warnings, and the function returns empty text regardless, so a changed
    // but readable file still replaces the target.
    report.verifiedByReimport = true;
    for (const std::string& difference : report.roundTrip.differences) {
        report.warnings.push_back("Round trip: " + difference);
    }
    return {};
}

StlExportResult Export(const std::filesystem::path& target, const TriangleMesh& mesh, const StlExportOptions& options) {
    StlExportResult result;
    StlExportReport& report = result.report;
    report.path = LastComponent(NarrowPath(target));
    report.format = options.format;

    // Checks run from cheapest to most expensive, and each failure returns before anything is
    // encoded or any file is created.
    if (mesh.vertices.empty() || mesh.indices.empty()) return Fail(report, "There is no geometry to export.");
    if (!IsValidMesh(mesh)) return Fail(report, "The mesh has invalid indices and was not written.");
    if (!FitsMeshIndices(mesh.vertices.size(), mesh.indices.size())) {
        return Fail(report, "The mesh is too large to be written as STL.");
    }

    // The count is recorded before writing, so the read-back can be checked against it.
    report.trianglesWritten = mesh.TriangleCount();
    MeasureCorners(mesh, report);
    if (report.facetsWithNoArea > 0) {
        const bool one = report.facetsWithNoArea == 1;
        report.warnings.push_back("Wrote " + FormatCountOf(report.facetsWithNoArea, "facet", "facets") +
                                  (one ? " with no area, whose normal is zero. Slicers may reject it."
                                       : " with no area, whose normals are zero. Slicers may reject them."));
    }

    // Only one of these two buffers is filled, depending on the format.
    std::vector<std::uint8_t> binary;
    std::string ascii;
    if (options.format == StlEncoding::Ascii)
        ascii = WriteAsciiStl(mesh, options.header);
    else
        binary = EncodeBinaryStl(mesh, options.header);
    // data points into whichever buffer was filled, and it stays valid until the check callback
    // frees that buffer after the bytes are on disk.
    const void* data = options.format == StlEncoding::Ascii ? static_cast<const void*>(ascii.data()) : binary.data();
    const std::size_t size = options.format == StlEncoding::Ascii ? ascii.size() : binary.size();

    // The written mesh's own measures are taken while the file is written and read back.
    std::future<VolumeAndEdges> before;
    // The future is only set when verifying, and VerifyByReimport, the only reader of it, is only
    // called then.
    if (options.verifyByReimport) before = StartOrDefer([&mesh] { return Measure(mesh); });

    // The file is read back before it replaces the target.
    std::string checkFailure;
    // WriteFileSafely runs this after the temporary file is written and before the rename. Freeing
    // the encoded bytes first keeps them from adding to the memory the read-back needs.
    const platform::SafeWriteCheck readBack = [&](const std::filesystem::path& written, std::string&) {
        report.bytesWritten = size;
        std::vector<std::uint8_t>().swap(binary);
        std::string().swap(ascii);
        // Without verification, the written file is accepted as it stands and put in place.
        if (!options.verifyByReimport) return true;
        checkFailure = VerifyByReimport(written, mesh, before, report);
        return checkFailure.empty();
    };
    const platform::SafeWriteResult saved =
        platform::WriteFileSafely(target, data, size, readBack, options.linkAtTarget);
    // Each failed step of the safe write maps to its own message; a failed check reports the text
    // VerifyByReimport gave.
    switch (saved.failedStep) {
        case platform::SafeWriteStep::None:
            break;
        case platform::SafeWriteStep::Create:
            return Fail(report, platform::WithReason("The file could not be opened for writing.", saved.reason));
        case platform::SafeWriteStep::Write:
            return Fail(report, platform::WithReason("The file could not be written completely.", saved.reason));
        case platform::SafeWriteStep::Check:
            return Fail(report, checkFailure);
        case platform::SafeWriteStep::Replace:
            return Fail(report, "The file could not be put in place: " + saved.reason);
    }
    result.ok = true;
    return result;
}

}  // namespace

// The buffer is sized up front: two triangles need 84 + 2 × 50 = 184 bytes, all zeroed.
std::vector<std::uint8_t> EncodeBinaryStl(const TriangleMesh& mesh, const std::string& header) {
    if (!Encodable(mesh) || !FitsMeshIndices(mesh.vertices.size(), mesh.indices.size())) return {};
    const std::size_t triangles = mesh.TriangleCount();
    std::vector<std::uint8_t> bytes(kBinaryHeaderBytes + kBinaryFacetBytes * triangles, 0);
    // A header longer than 80 bytes is cut off at 80; a shorter one leaves the remaining header
    // bytes at zero.
    std::memcpy(bytes.data(), header.data(), std::min<std::size_t>(header.size(), 80));
    PutU32(bytes.data() + 80, static_cast<std::uint32_t>(triangles));
    // Each facet writes only its own 50-byte slot at a fixed offset, so chunks can fill the buffer
    // in parallel with no ordering between them.
    ForEachChunk(triangles, kParallelChunk, [&](std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; ++t) {
            std::uint8_t* facet = bytes.data() + kBinaryHeaderBytes + kBinaryFacetBytes * t;
            // The normal is computed from the face's corners, not taken from stored vertex
            // normals.
            PutVec(facet, mesh.FaceNormal(t));
            for (int k = 0; k < 3; ++k) PutVec(facet + 12 + 12 * k, mesh.vertices[mesh.indices[3 * t + k]].position);
            // The two attribute bytes stay 0.
        }
    });
    return bytes;
}

std::string WriteAsciiStl(const TriangleMesh& mesh, const std::string& name) {
    if (!Encodable(mesh)) return {};
    // The name is the rest of its line to a reader, so a line break in it
    // (a file name may hold one) would start the facets early.
    std::string solidName = name;
    for (char& c : solidName)
        if (c == '\n' || c == '\r') c = ' ';
    const std::size_t triangles = mesh.TriangleCount();
    // Blocks are formatted in parallel and joined in order.
    constexpr std::size_t kBlock = 4096;
    // One string per block; the block index is first / kBlock, so the text is joined in facet
    // order whatever order the chunks finish in.
    std::vector<std::string> blocks((triangles + kBlock - 1) / kBlock);
    ForEachChunk(triangles, kBlock, [&](std::size_t first, std::size_t last) {
        std::string& out = blocks[first / kBlock];
        // About 260 bytes per facet is reserved so that most blocks grow without reallocating.
        out.reserve((last - first) * 260);
        for (std::size_t t = first; t < last; ++t) {
            out += "  facet normal ";
            AppendVector(out, mesh.FaceNormal(t));
            out += "\n    outer loop\n";
            for (int k = 0; k < 3; ++k) {
                out += "      vertex ";
                AppendVector(out, mesh.vertices[mesh.indices[3 * t + k]].position);
                out += '\n';
            }
            out += "    endloop\n  endfacet\n";
        }
    });
    // Reserving roughly the joined size lets the final text be built with about one allocation.
    std::size_t total = 2 * solidName.size() + 16;
    for (const std::string& b : blocks) total += b.size();
    std::string text;
    text.reserve(total);
    text += "solid " + solidName + "\n";
    for (const std::string& b : blocks) text += b;
    text += "endsolid " + solidName + "\n";
    return text;
}

namespace {

// Compares the facet count, the exact bounds, the volume within a relative tolerance, and the open
// edge count; each mismatch adds a line of text.
StlRoundTripCheck Compare(const TriangleMesh& written, const TriangleMesh& readBack, const VolumeAndEdges& before,
                          const VolumeAndEdges& after) {
    StlRoundTripCheck check;
    check.trianglesBefore = written.TriangleCount();
    check.trianglesAfter = readBack.TriangleCount();
    check.dimensionsBefore = StoredDimensions(written);
    check.dimensionsAfter = StoredDimensions(readBack);
    check.volumeBefore = before.volume;
    check.volumeAfter = after.volume;
    check.openBoundaryEdgesBefore = before.openBoundaryEdges;
    check.openBoundaryEdgesAfter = after.openBoundaryEdges;

    auto& differences = check.differences;
    if (check.trianglesBefore != check.trianglesAfter) {
        differences.push_back("Triangle count changed from " + FormatCount(check.trianglesBefore) + " to " +
                              FormatCount(check.trianglesAfter) + ".");
    }
    // The bounds are compared with exact float equality, so any change in an extreme corner is
    // reported, but the message quotes the extents.
    if (!(written.boundsMin == readBack.boundsMin) || !(written.boundsMax == readBack.boundsMax)) {
        const Vec3f& b = check.dimensionsBefore;
        const Vec3f& a = check.dimensionsAfter;
        differences.push_back("Bounding box changed from " + FormatDimensions(b.x, b.y, b.z) + " to " +
                              FormatDimensions(a.x, a.y, a.z) + ".");
    }
    const double volumeBefore = check.volumeBefore, volumeAfter = check.volumeAfter;
    // Relative change over 1e-5, with the divisor floored at 1e-6: going from 1000 to 1000.02
    // gives 2e-5 and is reported. From 0, a new volume must exceed 1e-11 to be reported.
    if (std::fabs(volumeBefore - volumeAfter) / std::max(1e-6, volumeBefore) > 1e-5) {
        differences.push_back("Volume changed from " + FormatGeneral(volumeBefore, 6) + " to " +
                              FormatGeneral(volumeAfter, 6) + " cubic mm.");
    }
    if (check.openBoundaryEdgesBefore != check.openBoundaryEdgesAfter) {
        differences.push_back("Open boundary edges changed from " + FormatCount(check.openBoundaryEdgesBefore) +
                              " to " + FormatCount(check.openBoundaryEdgesAfter) + ".");
    }
    check.unchanged = differences.empty();
    return check;
}

}  // namespace

// Both meshes are measured here, one after the other, since there is no measure already running to
// reuse.
StlRoundTripCheck CompareRoundTrip(const TriangleMesh& written, const TriangleMesh& readBack) {
    return Compare(written, readBack, Measure(written), Measure(readBack));
}

std::string FormatRoundTripReport(const StlRoundTripCheck& check) {
    const Vec3f& b = check.dimensionsBefore;
    const Vec3f& a = check.dimensionsAfter;
    std::string out = std::string("Round trip: ") + (check.unchanged ? "unchanged" : "CHANGED") + "\n";
    out += "  Triangles: " + FormatCount(check.trianglesBefore) + " -> " + FormatCount(check.trianglesAfter) + "\n";
    out += "  Dimensions: " + FormatDimensions(b.x, b.y, b.z) + " -> " + FormatDimensions(a.x, a.y, a.z) + "\n";
    out += "  Open boundary edges: " + FormatCount(check.openBoundaryEdgesBefore) + " -> " +
           FormatCount(check.openBoundaryEdgesAfter) + "\n";
    for (const std::string& difference : check.differences) out += "  Difference: " + difference + "\n";
    return out;
}

std::string FormatExportReport(const StlExportReport& report) {
    const Vec3f& d = report.dimensions;
    std::string out = "Wrote: " + NameInByteText(report.path) + "\n";
    out += std::string("Format: ") + (report.format == StlEncoding::Ascii ? "ASCII STL" : "Binary STL") + "\n";
    out += "Triangles written: " + FormatCount(report.trianglesWritten) + "\n";
    out += "Bytes written: " + FormatCount(report.bytesWritten) + "\n";
    out += "Dimensions: " + FormatDimensions(d.x, d.y, d.z) + "\n";
    if (report.facetsWithNoArea > 0) out += "Facets with no area: " + FormatCount(report.facetsWithNoArea) + "\n";
    out += std::string("Verified by reimport: ") + (report.verifiedByReimport ? "yes" : "no") + "\n";
    // The round-trip lines appear only when a read-back actually took place.
    if (report.verifiedByReimport) out += FormatRoundTripReport(report.roundTrip);
    for (const std::string& warning : report.warnings) out += "Warning: " + warning + "\n";
    return out;
}

std::string NarrowPath(const std::filesystem::path& path) {
    // Paths on this platform are already UTF-8 byte strings.
    return path.native();
}

// Export's own report is gone once the exception leaves it, so a new report is built here from the
// target and options alone.
StlExportResult ExportStl(const std::filesystem::path& target, const TriangleMesh& mesh,
                          const StlExportOptions& options) {
    try {
        return Export(target, mesh, options);
    } catch (const std::bad_alloc&) {
        // Encoding or reading back a large mesh may need more memory than
        // there is; the temporary file is already gone with its guard.
        StlExportReport report;
        report.path = LastComponent(NarrowPath(target));
        report.format = options.format;
        return Fail(report, "There is not enough memory to write the file.");
    }
}

}  // namespace ridgeforge::mesh
