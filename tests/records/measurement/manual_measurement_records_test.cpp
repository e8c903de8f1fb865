// Reading and writing of the manual measurement records: tagged geometry and metrics,
// definitions, calibration (whose compact text is the calibration fingerprint), requests,
// results with their defaulted evidence members, and the calibration quality answer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/record_forms.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::records {
namespace {

using namespace testing;

// The spelling the writer gives: tag first, then the members, with points as objects. The table
// rows for a trailing tag, the array form and a stray key all expect this one text, so the layout
// of the input leaves no trace in the output. A changed coordinate here has to be changed in those
// inputs as well.
constexpr std::string_view kLine =
    R"({"type":"line","point1":{"x":1,"y":2},"point2":{"x":5,"y":2}})";
// Whole f64 figures are written with a fraction, so the inputs below that say 90 come back as
// 90.0.
constexpr std::string_view kAngleMetrics = R"({"type":"angle","angleDegrees":90.0})";

// ---- Geometry: read from command arguments and stored documents alike ------------------------

const ReadCase kGeometryCases[] = {
    {"tag anywhere, written first",
     R"({"point1":{"x":1,"y":2},"point2":{"x":5,"y":2},"type":"line"})", writes_back(kLine)},
    {"array form", R"(["line",{"x":1,"y":2},{"x":5,"y":2}])", writes_back(kLine)},
    {"array form too short", R"(["line",{"x":1,"y":2}])",
     refused("invalid length 1, expected struct variant ManualMeasurementGeometry::Line with 2 "
             "elements")},
    {"array form too long", R"(["line",{"x":1,"y":2},{"x":5,"y":2},{"x":0,"y":0}])",
     refused("invalid length 3, expected 2 elements in sequence")},
    {"rectangle holds a Roi",
     R"({"type":"rectangle","rect":{"x":10,"y":20,"width":30,"height":40}})",
     writes_back(R"({"type":"rectangle","rect":{"x":10,"y":20,"width":30,"height":40}})")},
    {"one-member variant, singular text", R"(["rectangle"])",
     refused(
         "invalid length 0, expected struct variant ManualMeasurementGeometry::Rectangle with 1 "
         "element")},
    {"angle points in either layout",
     R"({"type":"angle","pointA":{"x":0,"y":0},"vertex":[1,1],"pointC":{"x":2,"y":0}})",
     writes_back(
         R"({"type":"angle","pointA":{"x":0,"y":0},"vertex":{"x":1,"y":1},"pointC":{"x":2,"y":0}})")},
    {"circle needs its third point", R"({"type":"circle","point1":{"x":0,"y":0},"point2":[1,1]})",
     refused("missing field `point3`")},
    {"empty polygon reads", R"({"type":"polygon","points":[]})",
     writes_back(R"({"type":"polygon","points":[]})")},
    {"first bad point ends the polygon", R"({"type":"polygon","points":[{"x":1,"y":1},{"x":1}]})",
     refused("missing field `y`")},
    {"keys of other variants skipped",
     R"({"type":"line","point1":{"x":1,"y":2},"point2":{"x":5,"y":2},"rect":7})",
     writes_back(kLine)},
    {"tags are case-sensitive", R"({"type":"Line","point1":{"x":1,"y":2},"point2":{"x":5,"y":2}})",
     refused("unknown variant `Line`, expected one of `line`, `rectangle`, `angle`, `circle`, "
             "`polygon`")},
    {"automatic geometry tags refused", R"({"type":"edge-pair"})",
     refused("unknown variant `edge-pair`, expected one of `line`, `rectangle`, `angle`, `circle`, "
             "`polygon`")},
    {"no tag", R"({"point1":{"x":1,"y":2},"point2":{"x":5,"y":2}})",
     refused("missing field `type`")},
    {"empty array has no tag", "[]", refused("missing field `type`")},
    {"tag must be a string", R"({"type":3})",
     refused("invalid type: integer `3`, expected variant identifier")},
    {"bare string", R"("line")",
     refused(
         R"(invalid type: string "line", expected internally tagged enum ManualMeasurementGeometry)")},
    {"null point", R"({"type":"line","point1":null,"point2":{"x":5,"y":2}})",
     refused("invalid type: null, expected struct ImagePoint")},
    {"negative coordinate", R"({"type":"line","point1":{"x":-1,"y":2},"point2":{"x":5,"y":2}})",
     refused("invalid value: integer `-1`, expected u32")},
};

// Borrowed and owned reading share one table, so both must give the same record and the same
// refusal text, word for word. In the array form the tag is not counted: ["line", p] is refused
// with length 1 against 2 elements, and ["rectangle"] with length 0 against 1. An array without
// even a tag, [], fails earlier on the missing `type`.
TEST(ManualMeasurementGeometryRecord, ReadsAndWritesBack) {
  for (const Form form : {Form::kBorrowed, Form::kOwned}) {
    // Rows are independent, and a new row is covered in both forms without further code.
    for (const ReadCase& row : kGeometryCases) {
      // A row holds a name, an input and an expectation but no record type, so the type is named
      // here. The refusal texts quote that type's name, as in "struct variant
      // ManualMeasurementGeometry::Line", and a renamed variant or struct therefore means editing
      // the table too.
      expect_case<model::ManualMeasurementGeometry>(row, form);
    }
  }
}

// ---- Metrics: read from command arguments only ------------------------------------------------

const ReadCase kMetricsCases[] = {
    {"integer accepted for f64", R"({"type":"angle","angleDegrees":90})",
     writes_back(kAngleMetrics)},
    {"tag need not come first", R"({"angleDegrees":90,"type":"angle"})",
     writes_back(kAngleMetrics)},
    {"repeated key keeps the last",
     R"({"type":"line","pixelDistance":1,"pixelDistance":2,"lengthMillimeters":3})",
     writes_back(R"({"type":"line","pixelDistance":2.0,"lengthMillimeters":3.0})")},
    {"line example", R"({"type":"line","pixelDistance":25,"lengthMillimeters":2.5})",
     writes_back(R"({"type":"line","pixelDistance":25.0,"lengthMillimeters":2.5})")},
    {"polygon missing a member",
     R"({"type":"polygon","pointCount":3,"perimeterPixels":1,"areaPixelsSquared":2,"perimeterMillimeters":3})",
     refused("missing field `areaMillimetersSquared`")},
    {"polygon extras dropped, fractional pixel area",
     R"({"type":"polygon","pointCount":3,"perimeterPixels":1,"areaPixelsSquared":12.5,)"
     R"("perimeterMillimeters":3,"areaMillimetersSquared":4,"quality":"good","reason":"",)"
     R"("millimetersPerPixel":0.1})",
     writes_back(
         R"({"type":"polygon","pointCount":3,"perimeterPixels":1.0,"areaPixelsSquared":12.5,)"
         R"("perimeterMillimeters":3.0,"areaMillimetersSquared":4.0})")},
    {"rectangle pixel sizes are integers",
     R"({"type":"rectangle","widthPixels":10.5,"heightPixels":2,"areaPixelsSquared":21,)"
     R"("widthMillimeters":1,"heightMillimeters":0.2,"areaMillimetersSquared":0.21})",
     refused("invalid type: floating point `10.5`, expected u32")},
    {"rectangle pixel area is an integer",
     R"({"type":"rectangle","widthPixels":10,"heightPixels":2,"areaPixelsSquared":12.5,)"
     R"("widthMillimeters":1,"heightMillimeters":0.2,"areaMillimetersSquared":0.21})",
     refused("invalid type: floating point `12.5`, expected u64")},
    {"rectangle array form", R"(["rectangle",10,2,20,1,0.2,0.2])",
     writes_back(
         R"({"type":"rectangle","widthPixels":10,"heightPixels":2,"areaPixelsSquared":20,)"
         R"("widthMillimeters":1.0,"heightMillimeters":0.2,"areaMillimetersSquared":0.2})")},
    {"rectangle array too short", R"(["rectangle",10,2,20,1,0.2])",
     refused("invalid length 5, expected struct variant ManualMeasurementMetrics::Rectangle with 6 "
             "elements")},
    {"angle array too short", R"(["angle"])",
     refused("invalid length 0, expected struct variant ManualMeasurementMetrics::Angle with 1 "
             "element")},
    {"circle writes seven members", R"(["circle",1,2,3,0.3,0.6,1.8,0.28])",
     writes_back(R"({"type":"circle","centerX":1.0,"centerY":2.0,"radiusPixels":3.0,)"
                 R"("radiusMillimeters":0.3,"diameterMillimeters":0.6,)"
                 R"("circumferenceMillimeters":1.8,"areaMillimetersSquared":0.28})")},
    {"null member refused", R"({"type":"angle","angleDegrees":null})",
     refused("invalid type: null, expected f64")},
    {"bare boolean", "true",
     refused(
         "invalid type: boolean `true`, expected internally tagged enum ManualMeasurementMetrics")},
};

// The same key can have a different number type in different variants. `areaPixelsSquared` is a
// u64 in the rectangle, where 12.5 is refused, and an f64 in the polygon, where 12.5 is kept.
// Integers are accepted for f64 members, but a fraction is not accepted for u32 or u64. Giving the
// two variants one shared type would break one of these rows.
TEST(ManualMeasurementMetricsRecord, ReadsAndWritesBack) {
  // With a repeated key the later value replaces the earlier one: `pixelDistance` 1 then 2 is
  // written back as 2.0. Keys the variant does not have, such as `quality` in the polygon row, are
  // dropped rather than refused.
  for (const ReadCase& row : kMetricsCases)
    expect_case<model::ManualMeasurementMetrics>(row, Form::kBorrowed);
}

// JSON has no spelling for infinity, so writing succeeds with null while reading that null into an
// f64 fails. A record with a non-finite figure can thus be written but not recovered from its
// text, and the failure shows up only at the read.
TEST(ManualMeasurementMetricsRecord, NonFiniteMillimetresWriteNullAndDoNotReadBack) {
  // Just one of the two figures is infinite. The finite one must still come out as 25.0, which
  // shows that null replaces a single number and not the whole record.
  const model::ManualMeasurementMetrics metrics{
      model::ManualMeasurementMetrics::Line{25.0, std::numeric_limits<double>::infinity()}};
  const std::string text = compact(metrics);
  EXPECT_EQ(text, R"({"type":"line","pixelDistance":25.0,"lengthMillimeters":null})");
  // The message names f64 and not the variant or the key, the same text the "null member refused"
  // row expects for an angle. Null is turned away where the number is read.
  EXPECT_EQ(read_error<model::ManualMeasurementMetrics>(text, Form::kBorrowed),
            "invalid type: null, expected f64");
}

// ---- Definition -----------------------------------------------------------------------------

const ReadCase kDefinitionCases[] = {
    {"object form", R"({"label":"Gap","geometry":["line",[1,2],[5,2]],"id":"m1"})",
     writes_back(R"({"id":"m1","label":"Gap","geometry":{"type":"line","point1":{"x":1,"y":2},)"
                 R"("point2":{"x":5,"y":2}}})")},
    {"array form", R"(["m1","Box",{"type":"rectangle","rect":[10,20,30,40]}])",
     writes_back(R"({"id":"m1","label":"Box","geometry":{"type":"rectangle","rect":{"x":10,"y":20,)"
                 R"("width":30,"height":40}}})")},
    {"array form needs all three", R"(["m1","Box"])",
     refused("invalid length 2, expected struct ManualMeasurementDefinition with 3 elements")},
    {"geometry required", R"({"id":"m1","label":"Box"})", refused("missing field `geometry`")},
    {"first wrong key in byte order reported",
     R"({"label":5,"id":7,"geometry":{"type":"polygon","points":[]}})",
     refused("invalid type: integer `7`, expected a string")},
    {"geometry errors pass unchanged", R"({"id":"m1","label":"Box","geometry":{"type":"circle"}})",
     refused("missing field `point1`")},
    {"null", "null", refused("invalid type: null, expected struct ManualMeasurementDefinition")},
};

// The geometry inside a definition may use its own object or array layout whatever layout
// surrounds it, and both end as the tagged object. Its errors come through without any prefix: a
// circle with no points gives just "missing field `point1`", so the message alone does not say
// which nested record failed.
TEST(ManualMeasurementDefinitionRecord, ReadsAndWritesBack) {
  for (const Form form : {Form::kBorrowed, Form::kOwned}) {
    for (const ReadCase& row : kDefinitionCases) {
      // The row with `label` 5 and `id` 7 must report the 7 in both forms, although `label` stands
      // first in the text: "id" sorts before "label".
      expect_case<model::ManualMeasurementDefinition>(row, form);
    }
  }
}

// ---- Calibration ----------------------------------------------------------------------------

constexpr std::string_view kCalibration =
    R"({"point1":{"x":100,"y":200},"point2":{"x":400,"y":600},"millimetersPerPixel":0.1,)"
    R"("realDistanceMillimeters":50.0,"pixelDistance":500.0,"frameSize":{"width":1280,"height":720},)"
    R"("createdAtMs":1000})";

// Because the compact text serves as the fingerprint, a new member order or number spelling would
// change the fingerprint of a calibration that is itself unchanged. The sample is consistent: the
// points lie 300 and 400 apart, which makes 500 pixels, and 50 mm / 500 gives 0.1. Two rows probe
// integer limits: 1e3 is refused for `createdAtMs` because an exponent makes it a floating point
// number, whole or not, and 4294967296 is one more than a u32 can hold.
const ReadCase kCalibrationCases[] = {
    {"compact text reproduced byte for byte", kCalibration, writes_back(kCalibration)},
    {"integers read into f64 and written with a fraction",
     R"({"createdAtMs":1000,"frameSize":{"height":720,"width":1280},"pixelDistance":500,)"
     R"("point1":{"x":100,"y":200},"point2":{"x":400,"y":600},"millimetersPerPixel":0.1,)"
     R"("realDistanceMillimeters":50})",
     writes_back(kCalibration)},
    {"extra member dropped",
     R"({"quality":"good","point1":{"x":100,"y":200},"point2":{"x":400,"y":600},)"
     R"("millimetersPerPixel":0.1,"realDistanceMillimeters":50.0,"pixelDistance":500.0,)"
     R"("frameSize":{"width":1280,"height":720},"createdAtMs":1000})",
     writes_back(kCalibration)},
    {"array form", R"([[100,200],[400,600],0.1,50,500,[1280,720],1000])",
     writes_back(kCalibration)},
    {"array form too short", R"([[100,200],[400,600],0.1,50,500,[1280,720]])",
     refused("invalid length 6, expected struct CalibrationInfo with 7 elements")},
    {"array form too long", R"([[100,200],[400,600],0.1,50,500,[1280,720],1000,1])",
     refused("invalid length 8, expected fewer elements in array")},
    {"missing member in declaration order", R"({"point1":{"x":100,"y":200},"createdAtMs":1})",
     refused("missing field `point2`")},
    {"creation time is an integer",
     R"({"point1":[1,2],"point2":[3,4],"millimetersPerPixel":0.1,)"
     R"("realDistanceMillimeters":1,"pixelDistance":1,"frameSize":[1,1],"createdAtMs":1e3})",
     refused("invalid type: floating point `1000.0`, expected u64")},
    {"frame size fits 32 bits",
     R"({"point1":[1,2],"point2":[3,4],"millimetersPerPixel":0.1,)"
     R"("realDistanceMillimeters":1,"pixelDistance":1,"frameSize":[4294967296,1],"createdAtMs":1})",
     refused("invalid value: integer `4294967296`, expected u32")},
    {"a string", R"("calibration")",
     refused(R"(invalid type: string "calibration", expected struct CalibrationInfo)")},
};

// Reordered keys, integer spellings, an extra member and the array form must all end in the same
// bytes, in both forms. Absent members are reported in declaration order: with just `point1` and
// `createdAtMs` given, five are missing and `point2` is the one named. An array must have exactly
// 7 elements; 6 and 8 are refused with different messages.
TEST(CalibrationInfoRecord, ReadsAndWritesBack) {
  for (const Form form : {Form::kBorrowed, Form::kOwned}) {
    for (const ReadCase& row : kCalibrationCases) expect_case<model::CalibrationInfo>(row, form);
  }
}

// Starts from a record rather than from text, so the writer is checked here without relying on the
// reader.
TEST(CalibrationInfoRecord, WritingExamples) {
  // The values are positional, and three doubles stand side by side: millimetres per pixel, real
  // distance, pixel distance. The compiler would accept them in any order. Here they fit together:
  // x runs from 100 to 300, which is 200 pixels, and 10 mm / 200 = 0.05.
  const model::CalibrationInfo calibration{{100, 200}, {300, 200},  0.05, 10.0,
                                           200.0,      {1280, 720}, 1000};
  // The doubles 10.0 and 200.0 keep their fraction while the integer members, such as 1000, have
  // none. The two kinds can be told apart in the text.
  EXPECT_EQ(compact(calibration),
            R"({"point1":{"x":100,"y":200},"point2":{"x":300,"y":200},"millimetersPerPixel":0.05,)"
            R"("realDistanceMillimeters":10.0,"pixelDistance":200.0,"frameSize":{"width":1280,)"
            R"("height":720},"createdAtMs":1000})");
}

// ---- Requests -------------------------------------------------------------------------------

constexpr std::string_view kCalibrationRequest =
    R"({"evidenceId":"e1","point1":{"x":1,"y":2},"point2":{"x":3,"y":4},)"
    R"("realDistanceMillimeters":5.0,"frameSize":{"width":640,"height":480},"createdAtMs":7})";

// Wrong values and absent members are found differently. In the last row both `frameSize` and
// `createdAtMs` are bad, and the error is about "now", since "createdAtMs" sorts before
// "frameSize" even though it is written last. The messages also separate a number out of range
// from one of the wrong kind: -1 is an "invalid value" for u64, 1.5 an "invalid type". The request
// carries neither the pixel distance nor the scale that a finished calibration has.
const ReadCase kCalibrationRequestCases[] = {
    {"object form",
     R"({"createdAtMs":7,"evidenceId":"e1","frameSize":[640,480],"point1":[1,2],)"
     R"("point2":[3,4],"realDistanceMillimeters":5})",
     writes_back(kCalibrationRequest)},
    {"array form", R"(["e1",[1,2],[3,4],5,[640,480],7])", writes_back(kCalibrationRequest)},
    {"array form too short", R"(["e1",[1,2],[3,4],5,[640,480]])",
     refused("invalid length 5, expected struct CalibrationRequest with 6 elements")},
    {"creation time required",
     R"({"evidenceId":"e1","point1":[1,2],"point2":[3,4],)"
     R"("realDistanceMillimeters":5,"frameSize":[640,480]})",
     refused("missing field `createdAtMs`")},
    {"negative creation time",
     R"({"evidenceId":"e1","point1":[1,2],"point2":[3,4],)"
     R"("realDistanceMillimeters":5,"frameSize":[640,480],"createdAtMs":-1})",
     refused("invalid value: integer `-1`, expected u64")},
    {"fractional creation time",
     R"({"evidenceId":"e1","point1":[1,2],"point2":[3,4],)"
     R"("realDistanceMillimeters":5,"frameSize":[640,480],"createdAtMs":1.5})",
     refused("invalid type: floating point `1.5`, expected u64")},
    {"the key that sorts first is reported",
     R"({"evidenceId":"e1","point1":[1,2],"point2":[3,4],)"
     R"("realDistanceMillimeters":5,"frameSize":"big","createdAtMs":"now"})",
     refused(R"(invalid type: string "now", expected u64)")},
};

// Reads in the borrowed form alone, the same choice the round-trip test makes for this record. The
// rows that succeed are also written back, so the output order is checked too: `evidenceId` first,
// `createdAtMs` last.
TEST(CalibrationRequestRecord, Reads) {
  for (const ReadCase& row : kCalibrationRequestCases) {
    expect_case<model::CalibrationRequest>(row, Form::kBorrowed);
  }
}

// An empty calibration is written as an explicit null and its key is not left out. The text is
// also the input of one row, where it must come back unchanged.
constexpr std::string_view kEvaluationWithoutCalibration =
    R"({"evidenceId":"e1","definition":{"id":"m1","label":"Gap","geometry":{"type":"line",)"
    R"("point1":{"x":1,"y":2},"point2":{"x":5,"y":2}}},"calibration":null,)"
    R"("frameSize":{"width":640,"height":480}})";

// The calibration may be left out by key but not by position. In ["e1", definition, [640,480]] the
// third slot is the calibration, so [640,480] is read as a calibration in array form; its first
// element should be `point1`, and 640 is not a point, hence the error about ImagePoint and not
// about length. Null has to hold the slot. With null but no frame size the array has 3 elements,
// and then the length is what is refused.
const ReadCase kEvaluationRequestCases[] = {
    {"calibration absent gives none",
     R"({"evidenceId":"e1","definition":["m1","Gap",["line",[1,2],[5,2]]],"frameSize":[640,480]})",
     writes_back(kEvaluationWithoutCalibration)},
    {"calibration null gives none", kEvaluationWithoutCalibration,
     writes_back(kEvaluationWithoutCalibration)},
    {"array form with null calibration",
     R"(["e1",["m1","Gap",["line",[1,2],[5,2]]],null,[640,480]])",
     writes_back(kEvaluationWithoutCalibration)},
    {"array form needs the calibration position",
     R"(["e1",["m1","Gap",["line",[1,2],[5,2]]],[640,480]])",
     refused("invalid type: integer `640`, expected struct ImagePoint")},
    {"array form of three", R"(["e1",["m1","Gap",["line",[1,2],[5,2]]],null])",
     refused(
         "invalid length 3, expected struct ManualMeasurementEvaluationRequest with 4 elements")},
    {"calibration read when present",
     R"({"evidenceId":"e1","definition":["m1","Gap",["line",[1,2],[5,2]]],"frameSize":[640,480],)"
     R"("calibration":[[100,200],[400,600],0.1,50,500,[1280,720],1000]})",
     writes_back(
         R"({"evidenceId":"e1","definition":{"id":"m1","label":"Gap","geometry":{"type":"line",)"
         R"("point1":{"x":1,"y":2},"point2":{"x":5,"y":2}}},"calibration":{"point1":{"x":100,)"
         R"("y":200},"point2":{"x":400,"y":600},"millimetersPerPixel":0.1,)"
         R"("realDistanceMillimeters":50.0,"pixelDistance":500.0,"frameSize":{"width":1280,)"
         R"("height":720},"createdAtMs":1000},"frameSize":{"width":640,"height":480}})")},
};

// Reading does not compare the two frame sizes a request can carry. The last row has a calibration
// for 1280 by 720 in a request for 640 by 480 and is accepted as it stands, so code that needs
// them to match has to check after reading.
TEST(ManualMeasurementEvaluationRequestRecord, Reads) {
  for (const ReadCase& row : kEvaluationRequestCases) {
    expect_case<model::ManualMeasurementEvaluationRequest>(row, Form::kBorrowed);
  }
}

// ---- Result ---------------------------------------------------------------------------------

constexpr std::string_view kResultWithDefaults =
    R"({"measurementId":"m1","label":"Angle","geometry":{"type":"angle","pointA":{"x":0,"y":0},)"
    R"("vertex":{"x":1,"y":1},"pointC":{"x":2,"y":0}},"metrics":{"type":"angle","angleDegrees":90.0},)"
    R"("evidenceId":"","frameSource":"","frameSequence":0,"capturedAtMs":0,"frameHash":""})";
constexpr std::string_view kResultGeometry = R"(["angle",[0,0],[1,1],[2,0]])";

// The first four members are required and the last five fall back to "" or 0. Absent and null are
// not the same here: null is refused for both text and numbers, unlike the optional calibration of
// an evaluation request. An array may hold 4 to 9 elements. The one with 7 stops after the frame
// sequence 3, which leaves `capturedAtMs` at 0 and `frameHash` empty. An array of 3 is refused
// with the full count of 9 in the message, although 4 would do.
const ReadCase kResultCases[] = {
    {"evidence members default when absent",
     R"({"measurementId":"m1","label":"Angle","geometry":["angle",[0,0],[1,1],[2,0]],)"
     R"("metrics":{"type":"angle","angleDegrees":90}})",
     writes_back(kResultWithDefaults)},
    {"array of the four required members",
     R"(["m1","Angle",["angle",[0,0],[1,1],[2,0]],["angle",90]])",
     writes_back(kResultWithDefaults)},
    {"array may end after any later member",
     R"(["m1","Angle",["angle",[0,0],[1,1],[2,0]],["angle",90],"e1","synthetic",3])",
     writes_back(
         R"({"measurementId":"m1","label":"Angle","geometry":{"type":"angle","pointA":{"x":0,)"
         R"("y":0},"vertex":{"x":1,"y":1},"pointC":{"x":2,"y":0}},"metrics":{"type":"angle",)"
         R"("angleDegrees":90.0},"evidenceId":"e1","frameSource":"synthetic","frameSequence":3,)"
         R"("capturedAtMs":0,"frameHash":""})")},
    {"array of three", R"(["m1","Angle",["angle",[0,0],[1,1],[2,0]]])",
     refused("invalid length 3, expected struct ManualMeasurementResult with 9 elements")},
    {"array of ten", R"(["m1","Angle",["angle",[0,0],[1,1],[2,0]],["angle",90],"","",0,0,"",0])",
     refused("invalid length 10, expected fewer elements in array")},
    {"null evidence text refused",
     R"({"measurementId":"m1","label":"Angle","geometry":["angle",[0,0],[1,1],[2,0]],)"
     R"("metrics":["angle",90],"evidenceId":null})",
     refused("invalid type: null, expected a string")},
    {"null evidence number refused",
     R"({"measurementId":"m1","label":"Angle","geometry":["angle",[0,0],[1,1],[2,0]],)"
     R"("metrics":["angle",90],"frameSequence":null})",
     refused("invalid type: null, expected u64")},
    {"metrics required",
     R"({"measurementId":"m1","label":"Angle","geometry":["angle",[0,0],[1,1],[2,0]]})",
     refused("missing field `metrics`")},
};

// A result read from its four required members is written with all nine, so the defaults become
// visible in the output. After that, text that never had a frame sequence cannot be told from text
// that gave it as 0.
TEST(ManualMeasurementResultRecord, ReadsAndWritesBack) {
  for (const ReadCase& row : kResultCases)
    expect_case<model::ManualMeasurementResult>(row, Form::kBorrowed);
}

// ---- Calibration quality (written only) -----------------------------------------------------

TEST(CalibrationQualityResultRecord, AbsentFiguresWrittenAsNull) {
  // The record starts with its own defaults and the test leaves several members alone, so the
  // expected text also fixes those defaults: quality "unknown", no figures, no saved size and a
  // frame size match of false.
  model::CalibrationQualityResult result;
  result.message = "Calibrate first.";
  result.reason = "No calibration.";
  // The one optional member that is set. The saved size has the same type and must stay null
  // beside it, which would catch a writer that mixed up the two.
  result.current_frame_size = model::Size{1280, 720};
  // Empty optional members keep their keys and get null, so a consumer finds the same eight keys
  // whether or not a calibration exists.
  EXPECT_EQ(compact(result),
            R"({"quality":"unknown","message":"Calibrate first.","reason":"No calibration.",)"
            R"("pixelDistance":null,"millimetersPerPixel":null,"savedFrameSize":null,)"
            R"("currentFrameSize":{"width":1280,"height":720},"isFrameSizeMatched":false})");
}

}  // namespace
}  // namespace kestrum::records
