// Reading of the automatic measurement requests and the export format argument, and writing
// of the answers only those commands give: export receipt, edge preview, repeatability result.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/auto_measurement_requests.hpp"

namespace kestrum::records {
namespace {

using namespace testing;

// A tool in its shortest accepted shape: the Search ROI and the three tolerances are left out, and
// the edge settings are given by position. It is a macro, not a constant, so that the rows below
// can splice it between other string literals.
#define KESTRUM_TOOL                                                                               \
  R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"edgeSettings":[0,true,200,0.25,8],)" \
  R"("direction":"horizontal","polarity":"any","evaluationMode":"measure-only"})"
// What KESTRUM_TOOL becomes once read and written: twelve members, with the four absent ones as
// null and the edge settings spelled out by name, so 0,true,200,0.25,8 turns into threshold 0
// through minimumEdgePointsPerBand 8. A change to the tool's members or their order must be made
// here too.
#define KESTRUM_TOOL_WRITTEN                                                                    \
  R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"searchRoi":null,"edgeSettings":)" \
  R"({"threshold":0,"smoothingEnabled":true,"maximumEdgePoints":200,"edgeBandRatio":0.25,)"     \
  R"("minimumEdgePointsPerBand":8},"direction":"horizontal","polarity":"any",)"                 \
  R"("evaluationMode":"measure-only","tolerance":null,"widthTolerance":null,"heightTolerance":null})"

// An absent calibration and a null one read alike and are written as null, but the array form
// cannot leave the position out: three elements are refused where four are expected. A negative
// time is an invalid value, since it is an integer outside u64, while 1.5 is an invalid type. In
// the row with two tools the first is good and the empty second one refuses the whole request.
const ReadCase kRunRequestCases[] = {
    {"calibration absent", R"({"runId":"run-1","createdAtMs":7,"tools":[]})",
     writes_back(R"({"runId":"run-1","createdAtMs":7,"tools":[],"calibration":null})")},
    {"calibration null",
     R"({"runId":"run-1","createdAtMs":7,"tools":[)" KESTRUM_TOOL R"(],"calibration":null})",
     writes_back(R"({"runId":"run-1","createdAtMs":7,"tools":[)" KESTRUM_TOOL_WRITTEN
                 R"(],"calibration":null})")},
    {"array needs the calibration position", R"(["run-1",7,[]])",
     refused("invalid length 3, expected struct AutoMeasurementRunRequest with 4 elements")},
    {"tools required", R"({"runId":"run-1","createdAtMs":7})", refused("missing field `tools`")},
    {"negative time", R"({"runId":"run-1","createdAtMs":-5,"tools":[]})",
     refused("invalid value: integer `-5`, expected u64")},
    {"fractional time", R"({"runId":"run-1","createdAtMs":1.5,"tools":[]})",
     refused("invalid type: floating point `1.5`, expected u64")},
    {"first bad tool ends the read",
     R"({"runId":"run-1","createdAtMs":7,"tools":[)" KESTRUM_TOOL R"(,{}]})",
     refused("missing field `id`")},
    {"a string", R"("run")",
     refused(R"(invalid type: string "run", expected struct AutoMeasurementRunRequest)")},
};

TEST(AutoMeasurementRunRequestRecord, Reads) {
  for (const ReadCase& row : kRunRequestCases)
    expect_case<model::AutoMeasurementRunRequest>(row, Form::kBorrowed);
}

// The record checks the type of runsRequested and not its range, so 11 and 0 both read; a limit on
// the number of runs has to be applied by whoever takes the request. The type still bounds it: u32
// ends at 4294967295, so 4294967296 is refused. By position the count comes after calibration,
// which is why the array of four, ending in null, lacks it.
const ReadCase kRepeatabilityRequestCases[] = {
    {"count outside the command's range still reads",
     R"({"runId":"r","createdAtMs":7,"tool":)" KESTRUM_TOOL R"(,"runsRequested":11})",
     writes_back(R"({"runId":"r","createdAtMs":7,"tool":)" KESTRUM_TOOL_WRITTEN
                 R"(,"calibration":null,"runsRequested":11})")},
    {"zero reads", R"(["r",7,)" KESTRUM_TOOL R"(,null,0])",
     writes_back(R"({"runId":"r","createdAtMs":7,"tool":)" KESTRUM_TOOL_WRITTEN
                 R"(,"calibration":null,"runsRequested":0})")},
    {"count above u32",
     R"({"runId":"r","createdAtMs":7,"tool":)" KESTRUM_TOOL R"(,"runsRequested":4294967296})",
     refused("invalid value: integer `4294967296`, expected u32")},
    {"array of four", R"(["r",7,)" KESTRUM_TOOL R"(,null])",
     refused(
         "invalid length 4, expected struct AutoMeasurementRepeatabilityRequest with 5 elements")},
};

TEST(AutoMeasurementRepeatabilityRequestRecord, Reads) {
  for (const ReadCase& row : kRepeatabilityRequestCases) {
    expect_case<model::AutoMeasurementRepeatabilityRequest>(row, Form::kBorrowed);
  }
}

// The request has a single member, so the length refusal says "1 element" in the singular. An
// unknown key such as recipeId is skipped without an error.
const ReadCase kEdgePreviewRequestCases[] = {
    {"extra member dropped", R"({"recipeId":"x","tool":)" KESTRUM_TOOL "}",
     writes_back(R"({"tool":)" KESTRUM_TOOL_WRITTEN "}")},
    {"empty array, singular text", "[]",
     refused("invalid length 0, expected struct AutoMeasurementEdgePreviewRequest with 1 element")},
    {"tool required", "{}", refused("missing field `tool`")},
};

TEST(AutoMeasurementEdgePreviewRequestRecord, Reads) {
  for (const ReadCase& row : kEdgePreviewRequestCases) {
    expect_case<model::AutoMeasurementEdgePreviewRequest>(row, Form::kBorrowed);
  }
}

constexpr std::string_view kEmptyResult =
    R"({"runId":"run-1","createdAtMs":7,"frameSize":{"width":1280,"height":720},"toolCount":0,)"
    R"("measuredCount":0,"okCount":0,"ngCount":0,"warningCount":0,"errorCount":0,"results":[]})";

// Keys may come in a different order than they are written: frameSource leads in the input and
// recipeName in the output, while the unknown note is dropped. The nested result is given by
// position as ten elements: id, time, frame size, six counts and the list. Empty names pass, so
// the record does not vouch for usable texts.
const ReadCase kExportRequestCases[] = {
    {"empty texts accepted",
     R"({"frameSource":"","recipeName":"","note":1,"result":["run-1",7,[1280,720],0,0,0,0,0,0,[]]})",
     writes_back(
         R"({"recipeName":"","frameSource":"","result":{"runId":"run-1","createdAtMs":7,)"
         R"("frameSize":{"width":1280,"height":720},"toolCount":0,"measuredCount":0,"okCount":0,)"
         R"("ngCount":0,"warningCount":0,"errorCount":0,"results":[]}})")},
    {"result required", R"({"recipeName":"r","frameSource":"synthetic"})",
     refused("missing field `result`")},
    {"array of two", R"(["r","synthetic"])",
     refused("invalid length 2, expected struct AutoMeasurementExportRequest with 3 elements")},
};

TEST(AutoMeasurementExportRequestRecord, Reads) {
  for (const ReadCase& row : kExportRequestCases) {
    expect_case<model::AutoMeasurementExportRequest>(row, Form::kBorrowed);
  }
}

TEST(AutoMeasurementExportRequestRecord, PrettyFileContentHasNoFinalLineFeed) {
  // Only three texts are set; the zeros and the empty list expected below come from the model's
  // own defaults.
  model::AutoMeasurementExportRequest request;
  request.recipe_name = "Bracket";
  request.frame_source = "synthetic";
  request.result.run_id = "run-1";
  // Compared as one whole text, so the two-space indent, the member order, the empty list kept on
  // one line and the end right after the closing brace are all fixed by it.
  EXPECT_EQ(pretty(request),
            "{\n"
            "  \"recipeName\": \"Bracket\",\n"
            "  \"frameSource\": \"synthetic\",\n"
            "  \"result\": {\n"
            "    \"runId\": \"run-1\",\n"
            "    \"createdAtMs\": 0,\n"
            "    \"frameSize\": {\n"
            "      \"width\": 0,\n"
            "      \"height\": 0\n"
            "    },\n"
            "    \"toolCount\": 0,\n"
            "    \"measuredCount\": 0,\n"
            "    \"okCount\": 0,\n"
            "    \"ngCount\": 0,\n"
            "    \"warningCount\": 0,\n"
            "    \"errorCount\": 0,\n"
            "    \"results\": []\n"
            "  }\n"
            "}");
}

TEST(AutoMeasurementExportFormat, ReadsTextOrOneKeyObject) {
  EXPECT_EQ(read_as<model::AutoMeasurementExportFormat>(R"("json")", Form::kBorrowed),
            model::AutoMeasurementExportFormat::Json);
  // The object form names the variant by its key and carries null as the value.
  EXPECT_EQ(read_as<model::AutoMeasurementExportFormat>(R"({"csv":null})", Form::kBorrowed),
            model::AutoMeasurementExportFormat::Csv);
  // Variant texts are matched by case. With two variants the refusal joins them with "or";
  // enumerations with more use "expected one of".
  EXPECT_EQ(read_error<model::AutoMeasurementExportFormat>(R"("JSON")", Form::kBorrowed),
            "unknown variant `JSON`, expected `json` or `csv`");
  EXPECT_EQ(read_error<model::AutoMeasurementExportFormat>("1", Form::kBorrowed),
            "invalid type: integer `1`, expected string or map");
}

TEST(AutoMeasurementCommandAnswers, WrittenCompactInTableOrder) {
  // Filled by position, so the order of the members in the model matters here: the path and the
  // file name are neighbouring texts and would swap without a compile error.
  const model::AutoMeasurementExportReceipt receipt{
      model::AutoMeasurementExportFormat::Csv,
      "/p/AutoMeasurements/run-1/auto_measurement_result.csv", "auto_measurement_result.csv",
      "run-1", 99};
  EXPECT_EQ(compact(receipt),
            R"({"format":"csv","path":"/p/AutoMeasurements/run-1/auto_measurement_result.csv",)"
            R"("filename":"auto_measurement_result.csv","runId":"run-1","createdAtMs":99})");

  // Members left unset show their defaults in the expected text, such as edge-distance,
  // horizontal, any and invalid, so a changed default in the model breaks this test.
  model::AutoMeasurementEdgePreview preview;
  preview.tool_id = "t1";
  preview.roi_name = "Search ROI";
  preview.threshold = 30;
  // The count is a member of its own and is set by hand to agree with the one point in the list.
  preview.edge_point_count = 1;
  preview.edge_points = {{1.5, 2.0, 40.0}};
  preview.status = model::AutoMeasurementResultStatus::Warning;
  preview.message = "No edge line found.";
  // The absent line and edges are written as null and the empty point lists as [], so a reader of
  // the answer finds the same keys whether or not an edge was found. The point's whole numbers
  // keep a fraction, 2.0 and 40.0, while threshold stays the integer 30.
  EXPECT_EQ(compact(preview),
            R"({"toolId":"t1","searchRoiId":"","roiName":"Search ROI","toolType":"edge-distance",)"
            R"("direction":"horizontal","polarity":"any","threshold":30,"edgePointCount":1,)"
            R"("edgePoints":[{"x":1.5,"y":2.0,"strength":40.0}],"candidateLine":null,)"
            R"("usesPairPreview":false,"firstEdge":null,"secondEdge":null,"edgePointCountA":0,)"
            R"("edgePointCountB":0,"edgePointsA":[],"edgePointsB":[],"edgeQuality":"invalid",)"
            R"("status":"warning","message":"No edge line found."})");
}

}  // namespace
}  // namespace kestrum::records
