// Reading and writing of the automatic measurement tool configuration: the tool, its Search
// ROI, edge settings and tolerances, with none-able members and enumeration texts.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/auto_measurement_tool.hpp"

namespace kestrum::records {
namespace {

using namespace testing;

// Already in the writer's own form, with named members in order and the ratio with its fraction,
// so it can stand as both input and expected output.
constexpr std::string_view kEdgeSettings =
    R"({"threshold":0,"smoothingEnabled":true,"maximumEdgePoints":200,"edgeBandRatio":0.25,)"
    R"("minimumEdgePointsPerBand":8})";

// A tool with nothing optional, as the front end sends a new one.
#define KESTRUM_BARE_TOOL(extra)                                                            \
  R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"edgeSettings":)"              \
  R"({"threshold":0,"smoothingEnabled":true,"maximumEdgePoints":200,"edgeBandRatio":0.25,)" \
  R"("minimumEdgePointsPerBand":8},"direction":"horizontal","polarity":"any",)"             \
  R"("evaluationMode":"measure-only")" extra "}"

// The twelve members in writing order. Rows that differ in how they spell the tool, by position,
// with one-key objects, with nulls or with an unknown color, must all come out as this one text.
constexpr std::string_view kBareToolWritten =
    R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"searchRoi":null,"edgeSettings":)"
    R"({"threshold":0,"smoothingEnabled":true,"maximumEdgePoints":200,"edgeBandRatio":0.25,)"
    R"("minimumEdgePointsPerBand":8},"direction":"horizontal","polarity":"any",)"
    R"("evaluationMode":"measure-only","tolerance":null,"widthTolerance":null,"heightTolerance":null})";

// Two orders decide which fault is named. Wrong values are met in byte order of the keys: with
// toolType "ruler" and direction "sideways" both bad, direction is refused, and enabled comes
// before name. Missing members are named in the record's own order, so {} reports id although
// direction sorts earlier. An enumeration may be a text or an object with exactly one key whose
// value is null; {"vertical":{}} and a two-key object are refused. The array form takes no
// omissions: eleven elements fail, twelve pass.
const ReadCase kToolCases[] = {
    {"absent optional members written as null", KESTRUM_BARE_TOOL(""),
     writes_back(kBareToolWritten)},
    {"null optional members read as none",
     KESTRUM_BARE_TOOL(
         R"(,"searchRoi":null,"tolerance":null,"widthTolerance":null,"heightTolerance":null)"),
     writes_back(kBareToolWritten)},
    {"extra member dropped", KESTRUM_BARE_TOOL(R"(,"color":"red")"), writes_back(kBareToolWritten)},
    {"edge-angle kept unchanged",
     R"({"id":"t1","name":"Gap","toolType":"edge-angle","enabled":true,"edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":"horizontal","polarity":"any","evaluationMode":"measure-only"})",
     writes_back(
         R"({"id":"t1","name":"Gap","toolType":"edge-angle","enabled":true,"searchRoi":null,)"
         R"("edgeSettings":{"threshold":0,"smoothingEnabled":true,"maximumEdgePoints":200,)"
         R"("edgeBandRatio":0.25,"minimumEdgePointsPerBand":8},"direction":"horizontal",)"
         R"("polarity":"any","evaluationMode":"measure-only","tolerance":null,)"
         R"("widthTolerance":null,"heightTolerance":null})")},
    {"one-key object enumeration",
     R"({"id":"t1","name":"Gap","toolType":{"gap":null},"enabled":true,"edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":{"horizontal":null},"polarity":"any","evaluationMode":"measure-only"})",
     writes_back(kBareToolWritten)},
    {"edge settings required",
     R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"direction":"horizontal",)"
     R"("polarity":"any","evaluationMode":"measure-only"})",
     refused("missing field `edgeSettings`")},
    {"edge settings not none-able",
     R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"edgeSettings":null,)"
     R"("direction":"horizontal","polarity":"any","evaluationMode":"measure-only"})",
     refused("invalid type: null, expected struct AutoMeasurementEdgeSettings")},
    {"direction texts are case-sensitive",
     R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":"Horizontal","polarity":"any","evaluationMode":"measure-only"})",
     refused("unknown variant `Horizontal`, expected one of `horizontal`, `vertical`, `any`")},
    {"of two bad members the first in byte order",
     R"({"id":"t1","name":"Gap","toolType":"ruler","enabled":true,"edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":"sideways","polarity":"any","evaluationMode":"measure-only"})",
     refused("unknown variant `sideways`, expected one of `horizontal`, `vertical`, `any`")},
    {"enabled sorts before name",
     R"({"id":"t1","name":5,"toolType":"gap","enabled":"yes","edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":"any","polarity":"any","evaluationMode":"measure-only"})",
     refused(R"(invalid type: string "yes", expected a boolean)")},
    {"enumeration object with a non-null value",
     R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":{"vertical":{}},"polarity":"any","evaluationMode":"measure-only"})",
     refused("invalid type: map, expected unit")},
    {"enumeration object with two keys",
     R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":{"vertical":null,"any":null},"polarity":"any","evaluationMode":"measure-only"})",
     refused("invalid value: map, expected map with a single key")},
    {"enumeration given a number",
     R"({"id":"t1","name":"Gap","toolType":"gap","enabled":true,"edgeSettings":[0,true,200,0.25,8],)"
     R"("direction":1,"polarity":"any","evaluationMode":"measure-only"})",
     refused("invalid type: integer `1`, expected string or map")},
    {"array form needs all twelve",
     R"(["t1","Gap","gap",true,null,[0,true,200,0.25,8],"horizontal","any","measure-only",null,null])",
     refused("invalid length 11, expected struct AutoMeasurementTool with 12 elements")},
    {"array form",
     R"(["t1","Gap","gap",true,null,[0,true,200,0.25,8],"horizontal","any","measure-only",null,null,null])",
     writes_back(kBareToolWritten)},
    {"empty object names the first member", "{}", refused("missing field `id`")},
};

TEST(AutoMeasurementToolRecord, ReadsAndWritesBack) {
  // Both are parsed-value forms, one reading from a borrowed value and one from an owned value.
  // They must agree on results and on refusals, including which of two bad members is named.
  for (const Form form : {Form::kBorrowed, Form::kOwned}) {
    // No position is ignored here, unlike in the tests that add the text forms: the expected texts
    // are the plain messages, without line or column.
    for (const ReadCase& row : kToolCases) expect_case<model::AutoMeasurementTool>(row, form);
  }
}

// The threshold is a u8, so 255 reads and 256 or -1 is an invalid value, while 2.5 is an invalid
// type; the point count likewise refuses 150.5. The ratio is a floating number, so an integer 1 is
// accepted and written as 1.0. Zeros are kept as given and not replaced by defaults. Too few
// elements and too many give different texts: four names the struct and its five elements, six
// asks for fewer elements. For {} the first member in the record's order is named, threshold, not
// the first by spelling.
const ReadCase kEdgeSettingsCases[] = {
    {"stored zero stays zero", kEdgeSettings, writes_back(kEdgeSettings)},
    {"integer ratio written with a fraction, threshold 255",
     R"({"threshold":255,"smoothingEnabled":false,"maximumEdgePoints":0,"edgeBandRatio":1,)"
     R"("minimumEdgePointsPerBand":0})",
     writes_back(
         R"({"threshold":255,"smoothingEnabled":false,"maximumEdgePoints":0,"edgeBandRatio":1.0,)"
         R"("minimumEdgePointsPerBand":0})")},
    {"threshold above u8", "[256,true,200,0.25,8]",
     refused("invalid value: integer `256`, expected u8")},
    {"negative threshold", "[-1,true,200,0.25,8]",
     refused("invalid value: integer `-1`, expected u8")},
    {"fractional threshold", "[2.5,true,200,0.25,8]",
     refused("invalid type: floating point `2.5`, expected u8")},
    {"point count is an integer", "[0,true,150.5,0.25,8]",
     refused("invalid type: floating point `150.5`, expected u32")},
    {"empty object", "{}", refused("missing field `threshold`")},
    {"array too short", "[0,true,200,0.25]",
     refused("invalid length 4, expected struct AutoMeasurementEdgeSettings with 5 elements")},
    {"array too long", "[0,true,200,0.25,8,9]",
     refused("invalid length 6, expected fewer elements in array")},
};

TEST(AutoMeasurementEdgeSettingsRecord, ReadsAndWritesBack) {
  // Table rows hold both objects and arrays, so the owned and the borrowed reader are each tried
  // on named and positional input.
  for (const Form form : {Form::kBorrowed, Form::kOwned}) {
    for (const ReadCase& row : kEdgeSettingsCases)
      expect_case<model::AutoMeasurementEdgeSettings>(row, form);
  }
}

// The rect's numbers are written without a fraction, 1 and not 1.0, unlike the f64 members
// elsewhere, and the two absent times are written as null at the end.
constexpr std::string_view kSearchRoiWithoutTimes =
    R"({"id":"r1","name":"Search ROI","roiType":"edge-distance","rect":{"x":1,"y":2,"width":30,)"
    R"("height":40},"direction":"vertical","polarity":"dark-to-light","enabled":true,)"
    R"("searchAreaMode":"search-roi","linkedToolId":"t1","createdAtMs":null,"updatedAtMs":null})";

// The two times are the optional members here. An object may leave them out, but an array must
// still hold their places: with nine elements it is refused, with eleven it reads, and either time
// may be null there. When present, a time must fit u64, so 1.5 and -1 are refused with different
// texts. The linked tool id is required: an empty text is accepted, null is a wrong type, and an
// absent key is a missing field, so code looking for an unlinked ROI has to test for the empty
// text.
const ReadCase kSearchRoiCases[] = {
    {"times none-able",
     R"({"id":"r1","name":"Search ROI","roiType":"edge-distance","rect":[1,2,30,40],)"
     R"("direction":{"vertical":null},"polarity":"dark-to-light","enabled":true,)"
     R"("searchAreaMode":"search-roi","linkedToolId":"t1"})",
     writes_back(kSearchRoiWithoutTimes)},
    {"times kept",
     R"(["r1","Search ROI","circle",[1,2,30,40],"any","light-to-dark",false,"full-frame","",5,6])",
     writes_back(
         R"({"id":"r1","name":"Search ROI","roiType":"circle","rect":{"x":1,"y":2,"width":30,)"
         R"("height":40},"direction":"any","polarity":"light-to-dark","enabled":false,)"
         R"("searchAreaMode":"full-frame","linkedToolId":"","createdAtMs":5,"updatedAtMs":6})")},
    {"linked tool id not none-able",
     R"(["r1","n","circle",[1,2,30,40],"any","any",false,"search-roi",null,5,6])",
     refused("invalid type: null, expected a string")},
    {"linked tool id required",
     R"({"id":"r1","name":"n","roiType":"circle","rect":[1,2,30,40],)"
     R"("direction":"any","polarity":"any","enabled":true,"searchAreaMode":"search-roi"})",
     refused("missing field `linkedToolId`")},
    {"fractional time",
     R"(["r1","n","circle",[1,2,30,40],"any","any",false,"search-roi","t1",1.5,null])",
     refused("invalid type: floating point `1.5`, expected u64")},
    {"negative time",
     R"(["r1","n","circle",[1,2,30,40],"any","any",false,"search-roi","t1",null,-1])",
     refused("invalid value: integer `-1`, expected u64")},
    {"array must hold the none-able times",
     R"(["r1","n","circle",[1,2,30,40],"any","any",false,"search-roi","t1"])",
     refused("invalid length 9, expected struct AutoMeasurementSearchRoi with 11 elements")},
};

TEST(AutoMeasurementSearchRoiRecord, ReadsAndWritesBack) {
  for (const Form form : {Form::kBorrowed, Form::kOwned}) {
    for (const ReadCase& row : kSearchRoiCases)
      expect_case<model::AutoMeasurementSearchRoi>(row, form);
  }
}

// The limits are not checked against the mode: min-max reads with no minimum or maximum at all, so
// whoever evaluates the tolerance has to handle none. The integer 5 becomes 5.0, and an empty unit
// is accepted. By position there are eight places, with unit last after the five limits. In the
// row {"enabled":true} both mode and unit are missing, and mode is named because it comes first.
const ReadCase kToleranceCases[] = {
    {"limits none when absent", R"({"enabled":true,"mode":"min-max","unit":"mm"})",
     writes_back(R"({"enabled":true,"mode":"min-max","targetValue":null,"tolerancePlus":null,)"
                 R"("toleranceMinus":null,"minimumValue":null,"maximumValue":null,"unit":"mm"})")},
    {"integer limit read as f64", R"([false,"target-plus-minus",5,0.1,0.2,null,null,""])",
     writes_back(
         R"({"enabled":false,"mode":"target-plus-minus","targetValue":5.0,"tolerancePlus":0.1,)"
         R"("toleranceMinus":0.2,"minimumValue":null,"maximumValue":null,"unit":""})")},
    {"mode required", R"({"enabled":true})", refused("missing field `mode`")},
    {"unknown mode", R"({"enabled":true,"mode":"plus-minus","unit":"mm"})",
     refused("unknown variant `plus-minus`, expected `target-plus-minus` or `min-max`")},
};

TEST(AutoMeasurementToleranceRecord, ReadsAndWritesBack) {
  // The same two parsed-value forms as for the tool, since a tolerance is read as part of one and
  // its refusals should not depend on who owns the value.
  for (const Form form : {Form::kBorrowed, Form::kOwned}) {
    for (const ReadCase& row : kToleranceCases)
      expect_case<model::AutoMeasurementTolerance>(row, form);
  }
}

}  // namespace
}  // namespace kestrum::records
