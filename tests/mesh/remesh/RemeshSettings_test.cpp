/*
 * Tests the remesh settings and what is built on them: settings written to a JSON document and
 * read back, with lenient rules for older or odd values; exact equality; the contour cell size and
 * the triangle estimate that reuses it; the edge and aspect figures of a mesh; and the stage timer
 * and report text. Writing goes through JsonWriter::NewDocument and WriteRemeshSettings, reading
 * through a JsonReader over a shared document. EstimateRemesh reports the same raised cell that
 * ContourCellSize returns for the part's bounds.
 */
#include "mesh/remesh/RemeshSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <thread>

#include "mesh/Json.h"
#include "tests/support/TestSupport.h"

namespace ridgeforge::mesh {
namespace {

// Parses the text into a shared document and wraps it in a reader; nlohmann's parse throws on
// malformed text, so each literal here must be valid JSON.
JsonReader ReaderOf(const char* text) {
    return JsonReader(std::make_shared<nlohmann::json>(nlohmann::json::parse(text)));
}

// Builds a one-triangle mesh; the bounds are recomputed so any bounds-based measure sees exactly
// these three corners.
TriangleMesh Triangle(Vec3f a, Vec3f b, Vec3f c) {
    TriangleMesh m;
    m.vertices = {{a, {}}, {b, {}}, {c, {}}};
    m.indices = {0, 1, 2};
    m.RecomputeBounds();
    return m;
}

// The method is written as a word, and floats are dumped in their shortest form ("0.35", "2.5");
// reading the written document back must give settings equal to those written.
TEST(RemeshSettings, JsonRoundTripAndReadingRules) {
    RemeshSettings settings;
    settings.method = kRemeshIsotropic;
    settings.targetEdgeMillimetres = 0.35f;
    settings.rounds = 7;
    settings.dualContouring.sharpness = 2.5f;
    settings.dualContouring.removeDisconnected = true;
    settings.dualContouring.manifold = false;
    const JsonWriter writer = JsonWriter::NewDocument();
    WriteRemeshSettings(writer, settings);
    const nlohmann::json& doc = *writer.document;
    EXPECT_EQ(doc["method"], "isotropic");
    EXPECT_EQ(doc["dualContouring"]["sharpness"].dump(), "2.5");
    EXPECT_EQ(doc["targetEdgeMillimetres"].dump(), "0.35");
    EXPECT_EQ(doc["rounds"], 7);
    RemeshSettings read;
    ReadRemeshSettings(JsonReader(writer.document), read);
    EXPECT_EQ(read, settings);

    // A method with no word of its own is written as its number, so it survives a round trip.
    settings.method = 9;  // not a word: kept as a number
    WriteRemeshSettings(writer, settings);
    EXPECT_EQ(doc["method"], 9);

    // A later writer's choices read leniently: the "dualContouring" word maps to the contour
    // method, 5.0 is taken as the integer 5, 1 as the float 1.0, while a string where a bool
    // belongs and a null sharpness leave the defaults in place (true and 1.0 here).
    RemeshSettings older;
    older.method = kRemeshIsotropic;
    ReadRemeshSettings(ReaderOf(R"({"method": "dualContouring", "rounds": 5.0, "relaxation": 1,
                                    "projectToOriginal": "false", "dualContouring": {"sharpness": null}})"),
                       older);
    EXPECT_EQ(older.method, kRemeshContour);
    EXPECT_EQ(older.rounds, 5);
    EXPECT_EQ(older.relaxation, 1.0f);
    EXPECT_TRUE(older.projectToOriginal);
    EXPECT_EQ(older.dualContouring.sharpness, 1.0f);

    RemeshSettings odd;
    odd.method = kRemeshDualContouring;
    odd.rounds = 3;
    ReadRemeshSettings(ReaderOf(R"({"method": "Contour", "rounds": 2147483648})"), odd);
    EXPECT_EQ(odd.method, kRemeshContour);  // 1 becomes 2 even without a known word
    // Past the type, at its end: the project's ranges hold it from there.
    EXPECT_EQ(odd.rounds, std::numeric_limits<std::int32_t>::max());
    // The int32 minimum itself is in range and is read unchanged.
    ReadRemeshSettings(ReaderOf(R"({"rounds": -2147483648})"), odd);
    EXPECT_EQ(odd.rounds, std::numeric_limits<std::int32_t>::min());
}

TEST(RemeshSettings, EqualityIsExact) {
    RemeshSettings a;
    RemeshSettings b;
    EXPECT_EQ(a, b);
    // One bool inside the nested contouring settings is enough to make two settings unequal, so
    // comparison reaches nested fields.
    b.dualContouring.manifold = false;
    EXPECT_NE(a, b);
    a.dualContouring.sharpness = std::nanf("");
    b = a;
    EXPECT_NE(a, b);  // a NaN never matches, so a result made with it is never up to date
}

TEST(RemeshSettings, CellSizeAndEstimate) {
    RemeshSettings settings;
    // A target below 0.0001 mm is lifted to that floor, but the floor alone does not set the
    // raised flag.
    settings.targetEdgeMillimetres = 0.00001f;
    bool raised = true;
    EXPECT_EQ(ContourCellSize({}, settings, &raised), 0.0001f);
    EXPECT_FALSE(raised);
    const TriangleMesh bar = test::MakeBox({0, 0, 0}, {500, 10, 10});
    // A 500 mm bar at 0.1 mm would need 5,000 cells along its length; the cell is raised to 500 /
    // 4088 mm instead, and only this case sets the flag.
    settings.targetEdgeMillimetres = 0.1f;
    EXPECT_EQ(ContourCellSize(MeshBounds(bar), settings, &raised), 500.0f / 4088.0f);
    EXPECT_TRUE(raised);
    // A NaN target is used as the 0.0001 mm floor, and a null flag pointer is accepted.
    settings.targetEdgeMillimetres = std::nanf("");
    EXPECT_EQ(ContourCellSize({}, settings, nullptr), 0.0001f);

    RemeshEstimate e = EstimateRemesh(TriangleMesh{}, settings);
    EXPECT_EQ(e.triangles, 0u);
    EXPECT_EQ(e.areaSquareMillimetres, 0.0);
    EXPECT_EQ(e.expectedTotal, 0u);

    // Contour estimate for a 10 mm cube: each face is square to an axis, so the seen area is the
    // true 600 mm^2, giving 600 x 2.16 = 1,296 at a 1 mm cell; no cell is raised.
    const TriangleMesh cube = test::MakeBox({0, 0, 0}, {10, 10, 10});
    settings.targetEdgeMillimetres = 1.0f;
    e = EstimateRemesh(cube, settings);
    EXPECT_EQ(e.measuredTriangles, 12u);
    EXPECT_DOUBLE_EQ(e.areaSquareMillimetres, 600.0);
    EXPECT_EQ(e.expectedTriangles, 1296u);  // 600 / (1 / 2.16)
    EXPECT_EQ(e.expectedTotal, 1296u);
    EXPECT_EQ(e.raisedCellMillimetres, 0.0f);
    settings.method = kRemeshIsotropic;
    settings.targetEdgeMillimetres = 0.0f;  // used as 0.0001 mm
    e = EstimateRemesh(cube, settings);
    // An equilateral triangle of edge 0.0001 mm has area sqrt(3) / 4 x 1e-8 mm^2; the wide
    // tolerance covers the rounding of a count near 1.4e12.
    EXPECT_NEAR(static_cast<double>(e.expectedTriangles), 600.0 / (std::sqrt(3.0) / 4.0 * 1e-8), 1e6);

    const std::uint64_t finest = e.expectedTriangles;
    settings.targetEdgeMillimetres = std::nanf("");
    // A NaN target estimates as the floor does, not as zero or as a failure.
    EXPECT_EQ(EstimateRemesh(cube, settings).expectedTriangles, finest);

    TriangleMesh broken = cube;
    // An index list of 37 entries: 12 whole triangles are counted, but the broken list is not
    // measured and nothing is expected.
    broken.indices.push_back(0);
    e = EstimateRemesh(broken, settings);
    EXPECT_EQ(e.triangles, 12u);
    EXPECT_EQ(e.measuredTriangles, 0u);
    EXPECT_EQ(e.expectedTotal, 0u);
    settings.method = kRemeshContour;
    settings.targetEdgeMillimetres = 0.1f;
    // The estimate carries the same raised cell that ContourCellSize gives for the bar.
    EXPECT_EQ(EstimateRemesh(bar, settings).raisedCellMillimetres, 500.0f / 4088.0f);

    // A box 3.4e38 across turned 45 degrees: two corners lie farther apart
    // than a float holds, its edges and area measure no number. No limit
    // takes it, by either method.
    TriangleMesh spread = test::MakeBox({-1.7e38f, -1.7e38f, -1.7e38f}, {1.7e38f, 1.7e38f, 1.7e38f});
    for (Vertex& v : spread.vertices) {
        const float c = std::sqrt(0.5f);
        v.position = {c * (v.position.x - v.position.y), c * (v.position.x + v.position.y), v.position.z};
    }
    // With both methods the expected counts saturate at the uint64 maximum rather than wrap or
    // drop to zero.
    for (const RemeshMethod method : {kRemeshContour, kRemeshIsotropic}) {
        settings.method = method;
        e = EstimateRemesh(spread, settings);
        EXPECT_EQ(e.measuredTriangles, 12u);
        EXPECT_EQ(e.expectedTriangles, std::numeric_limits<std::uint64_t>::max()) << method;
        EXPECT_EQ(e.expectedTotal, std::numeric_limits<std::uint64_t>::max()) << method;
    }
}

// Contouring makes a quad per grid edge the surface crosses, so a sloping
// face yields more triangles than its area says: a face sloping equally to
// the three axes is seen along each of them. Triangle (10,0,0), (0,10,0),
// (0,0,10): area 50 * sqrt(3) = 86.6 mm^2, but 50 mm^2 seen along each axis,
// 150 in all; at a 1 mm cell 150 * 2.16 = 324 triangles (the area alone gave
// 187). The isotropic estimate stays by the area: 86.6 / (sqrt(3) / 4) = 200
// (less a rounding).
TEST(RemeshSettings, ContourEstimateCountsSlopingFacesAlongEveryAxis) {
    RemeshSettings settings;
    settings.method = kRemeshContour;
    settings.targetEdgeMillimetres = 1.0f;
    const TriangleMesh sloping = Triangle({10, 0, 0}, {0, 10, 0}, {0, 0, 10});
    RemeshEstimate e = EstimateRemesh(sloping, settings);
    EXPECT_NEAR(e.areaSquareMillimetres, 50.0 * std::sqrt(3.0), 1e-3);
    EXPECT_EQ(e.expectedTriangles, 324u);
    EXPECT_EQ(e.expectedTotal, 324u);
    // A face square to an axis is seen once: 50 mm^2 gives 108.
    EXPECT_EQ(EstimateRemesh(Triangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0}), settings).expectedTriangles, 108u);
    settings.method = kRemeshIsotropic;
    // The isotropic count goes by true area, 86.6 / (sqrt(3) / 4) = 200, within one for rounding.
    EXPECT_NEAR(static_cast<double>(EstimateRemesh(sloping, settings).expectedTriangles), 200.0, 1.0);
}

TEST(RemeshReport, QualityOfSmallMeshes) {
    // An empty mesh has no edges, and a percentile of no values is 0.
    EXPECT_EQ(MeasureMeshQuality(TriangleMesh{}).edges, 0u);
    EXPECT_EQ(InterpolatedPercentile({}, 0.5), 0.0);

    // For the 3-4-5 triangle, percentiles interpolate linearly over the sorted edges 3, 4, 5 at
    // position p x (n - 1): 1% falls at 0.02, giving 3.02, and 99% at 1.98, giving 4.98; the
    // aspect is longest over shortest, 5 / 3.
    const MeshQuality q = MeasureMeshQuality(Triangle({0, 0, 0}, {3, 0, 0}, {3, 4, 0}));
    EXPECT_EQ(q.triangles, 1u);
    EXPECT_EQ(q.edges, 3u);
    EXPECT_EQ(q.edgeMin, 3.0f);
    EXPECT_EQ(q.edgeMedian, 4.0f);
    EXPECT_EQ(q.edgeMax, 5.0f);
    EXPECT_FLOAT_EQ(q.edgeP1, 3.02f);
    EXPECT_FLOAT_EQ(q.edgeP99, 4.98f);
    EXPECT_FLOAT_EQ(q.aspectMedian, 5.0f / 3.0f);
    EXPECT_EQ(q.shareOverTenToOne, 0.0);
    EXPECT_EQ(FormatMeshQuality(q),
              "1 triangle, edges 3.0000 / 3.0200 / 4.0000 / 4.9800 / 5.0000 mm (min, 1%, median, 99%, max), "
              "aspect median 1.67, worst 1.67, over 10:1 0.00%");

    // Two coincident corners: the edges count, the aspect does not.
    const MeshQuality flat = MeasureMeshQuality(Triangle({0, 0, 0}, {0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(flat.edges, 3u);
    EXPECT_EQ(flat.edgeMin, 0.0f);
    // A triangle whose shortest edge is zero gives no aspect, so the worst stays 0, matching the
    // reference below, which skips such triangles.
    EXPECT_EQ(flat.aspectWorst, 0.0f);

    // Shared edges count once; one sliver of 20:1 out of two triangles.
    TriangleMesh pair = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    pair.vertices.push_back({{20, 20, 0}, {}});
    pair.indices.insert(pair.indices.end(), {1, 3, 2});
    const MeshQuality shared = MeasureMeshQuality(pair);
    EXPECT_EQ(shared.edges, 5u);
    // The second triangle's edges are about 27.6, 27.6 and 1.41 mm, a ratio near 19.5, so one
    // triangle of the two is over 10:1.
    EXPECT_EQ(shared.shareOverTenToOne, 0.5);
}

TEST(RemeshReport, QualityMatchesAFullSort) {
    // A random mesh with shared, repeated and degenerate edges.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(0.0f, 10.0f);
    TriangleMesh mesh;
    for (int v = 0; v < 300; ++v)
        mesh.vertices.push_back({{coordinate(random), coordinate(random), coordinate(random)}, {}});
    // A copy of vertex 0 gives zero-length edges between distinct indices, and random index
    // triples can repeat a vertex within a triangle.
    mesh.vertices.push_back(mesh.vertices[0]);
    for (int t = 0; t < 3000; ++t) {
        for (int k = 0; k < 3; ++k) mesh.indices.push_back(static_cast<std::uint32_t>(random() % mesh.vertices.size()));
    }
    // Reference figures: each edge key keeps the length first seen, lengths and aspects are fully
    // sorted, and the comparisons below are exact, so the measure must yield bit-identical floats.
    std::map<std::uint64_t, float> edges;
    std::vector<float> aspects;
    for (std::size_t t = 0; t < 3000; ++t) {
        float length[3];
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t i = mesh.indices[3 * t + e];
            const std::uint32_t j = mesh.indices[3 * t + (e + 1) % 3];
            length[e] = Length(mesh.vertices[j].position - mesh.vertices[i].position);
            edges.emplace(EdgeKey(i, j), length[e]);
        }
        const float shortest = std::min({length[0], length[1], length[2]});
        if (shortest > 0.0f) aspects.push_back(std::max({length[0], length[1], length[2]}) / shortest);
    }
    std::vector<float> lengths;
    for (const auto& [key, length] : edges) lengths.push_back(length);
    std::sort(lengths.begin(), lengths.end());
    std::sort(aspects.begin(), aspects.end());

    const MeshQuality q = MeasureMeshQuality(mesh);
    EXPECT_EQ(q.triangles, 3000u);
    EXPECT_EQ(q.edges, lengths.size());
    EXPECT_EQ(q.edgeMin, lengths.front());
    EXPECT_EQ(q.edgeMax, lengths.back());
    EXPECT_EQ(q.edgeP1, static_cast<float>(InterpolatedPercentile(lengths, 0.01)));
    EXPECT_EQ(q.edgeMedian, static_cast<float>(InterpolatedPercentile(lengths, 0.5)));
    EXPECT_EQ(q.edgeP99, static_cast<float>(InterpolatedPercentile(lengths, 0.99)));
    EXPECT_EQ(q.aspectMedian, static_cast<float>(InterpolatedPercentile(aspects, 0.5)));
    EXPECT_EQ(q.aspectWorst, aspects.back());
    const auto over = std::count_if(aspects.begin(), aspects.end(), [](float a) { return a > 10.0f; });
    EXPECT_EQ(q.shareOverTenToOne, static_cast<double>(over) / static_cast<double>(aspects.size()));
}

TEST(RemeshReport, StageClockAndText) {
    RemeshReport report;
    // Begin ends the running stage and starts the named one; a name seen before adds to its entry,
    // so the two 2 ms sleeps both land in the first stage, and entries stay in the order of first
    // use.
    RemeshStageTimer timer(report);
    timer.Begin("Splitting long edges");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    timer.Begin("Flipping");
    timer.Begin("Splitting long edges");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // An empty name only ends the running stage; the second one has nothing to end and adds no
    // entry.
    timer.Begin("");
    timer.Begin("");
    ASSERT_EQ(report.stages.size(), 2u);
    EXPECT_EQ(report.stages[0].name, "Splitting long edges");
    EXPECT_GE(report.stages[0].milliseconds, 4.0);
    EXPECT_EQ(report.stages[1].name, "Flipping");

    report.cancelled = true;
    report.trianglesBefore = 12;
    report.trianglesAfter = 40;
    report.splits = 3;
    report.stages = {{"A", 1.4}, {"B", 2.6}};
    // Stage times are rounded to whole milliseconds (1.4 to 1, 2.6 to 3), and the quality lines
    // show default, all-zero figures.
    EXPECT_EQ(FormatRemeshReport(report),
              "Remesh cancelled: 12 -> 40 triangles, 3 splits, 0 collapses, 0 flips\n"
              "  deviation from the original surface: 0.0000 mm\n"
              "  before: 0 triangles, edges 0.0000 / 0.0000 / 0.0000 / 0.0000 / 0.0000 mm (min, 1%, median, 99%, max), "
              "aspect median 0.00, worst 0.00, over 10:1 0.00%\n"
              "  after:  0 triangles, edges 0.0000 / 0.0000 / 0.0000 / 0.0000 / 0.0000 mm (min, 1%, median, 99%, max), "
              "aspect median 0.00, worst 0.00, over 10:1 0.00%\n"
              "  time: A 1 ms; B 3 ms;");

    report.cancelled = false;
    report.contoured = true;
    report.cellMillimetres = 0.5f;
    report.cellRaised = true;
    report.strayBodiesRemoved = 2;
    report.strayBodyTriangles = 30;
    report.thinPlaces = 4;
    report.holeGridLines = 7;
    report.stages.clear();
    // The contoured headline names the cell and its raise, the stray bodies, the thin places and
    // the grid lines through holes; with no stages, no time part is written, and the text ends
    // without a newline.
    const std::string text = FormatRemeshReport(report);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Remesh: 12 -> 40 triangles by dual contouring, cell 0.5000 mm (the finest this part's size allows), "
              "2 stray bodies the part did not have removed (30 triangles), 4 places thinner than the cell, "
              "the part is open (7 grid lines through a hole)");
    EXPECT_EQ(text.find("time:"), std::string::npos);
    EXPECT_NE(text.back(), '\n');

    // Moving hands over the stage list, leaving the source's list empty, while plain counts such
    // as trianglesAfter remain in the source.
    RemeshReport moved(std::move(report));
    EXPECT_EQ(moved.trianglesAfter, 40u);
    moved.stages = {{"A", 1.0}};
    RemeshReport target;
    target = std::move(moved);
    EXPECT_EQ(target.stages.size(), 1u);
    EXPECT_TRUE(moved.stages.empty());  // NOLINT(bugprone-use-after-move): the hand-over is the point
    EXPECT_EQ(moved.trianglesAfter, 40u);
}

}  // namespace
}  // namespace ridgeforge::mesh
