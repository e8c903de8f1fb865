// Reading and writing of the automatic measurement geometry: the tagged variants, edge points
// and candidate lines, the edge lines left out when absent, and the three reading forms.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/auto_measurement_geometry.hpp"

namespace kestrum::records {
namespace {

using namespace testing;

// The written form of the rectangle: tag first, then floats with their point. Rows that give
// integers, another key order or an array must all write back to this text.
constexpr std::string_view kRectangle =
    R"({"type":"rectangle","left":0.0,"top":0.0,"right":10.0,"bottom":5.0})";
constexpr std::string_view kGeometryVariants =
    "expected one of `none`, `edge-pair`, `circle`, `rectangle`";

// Rows that read the same in every form (text from memory, text from a stream, parsed value).
const ReadCase kGeometryCases[] = {
    {"none written with its tag alone", R"({"type":"none"})", writes_back(R"({"type":"none"})")},
    {"none ignores object content", R"({"type":"none","left":1})",
     writes_back(R"({"type":"none"})")},
    {"none as an array", R"(["none"])", writes_back(R"({"type":"none"})")},
    {"none array must be empty", R"(["none",1])",
     refused("invalid length 1, expected 0 elements in sequence")},
    {"tag need not come first", R"({"left":0,"top":0,"right":10,"bottom":5,"type":"rectangle"})",
     writes_back(kRectangle)},
    {"rectangle array", R"(["rectangle",0,0,10,5])", writes_back(kRectangle)},
    {"rectangle array too short", R"(["rectangle",1,2,3])",
     refused("invalid length 3, expected struct variant AutoMeasurementGeometry::Rectangle with 4 "
             "elements")},
    {"rectangle array too long", R"(["rectangle",1,2,3,4,5])",
     refused("invalid length 5, expected 4 elements in sequence")},
    {"edge lines left out when none",
     R"({"type":"edge-pair","direction":"vertical","firstPosition":1,"secondPosition":2,)"
     R"("firstEdge":null,"edgePointsA":[],"edgePointsB":[[1,2,3]]})",
     writes_back(
         R"({"type":"edge-pair","direction":"vertical","firstPosition":1.0,"secondPosition":2.0,)"
         R"("edgePointsA":[],"edgePointsB":[{"x":1.0,"y":2.0,"strength":3.0}]})")},
    {"second line alone follows the second position",
     R"({"type":"edge-pair","direction":{"any":null},"firstPosition":1,"secondPosition":2,)"
     R"("secondEdge":[0,0,10,0,0,0.9],"edgePointsA":[],"edgePointsB":[]})",
     writes_back(
         R"({"type":"edge-pair","direction":"any","firstPosition":1.0,"secondPosition":2.0,)"
         R"("secondEdge":{"x1":0.0,"y1":0.0,"x2":10.0,"y2":0.0,"angleDegrees":0.0,"score":0.9},)"
         R"("edgePointsA":[],"edgePointsB":[]})")},
    {"lenient direction object", R"(["edge-pair",{"vertical":{}},1,2,null,null,[],[]])",
     writes_back(
         R"({"type":"edge-pair","direction":"vertical","firstPosition":1.0,"secondPosition":2.0,)"
         R"("edgePointsA":[],"edgePointsB":[]})")},
    {"direction texts are case-sensitive", R"(["edge-pair","Horizontal",1,2,null,null,[],[]])",
     refused("unknown variant `Horizontal`, expected one of `horizontal`, `vertical`, `any`")},
    {"second band points required",
     R"({"type":"edge-pair","direction":"vertical","firstPosition":1,"secondPosition":2,"edgePointsA":[]})",
     refused("missing field `edgePointsB`")},
    {"edge lines default at the end of a short array", R"(["edge-pair","horizontal",1,2])",
     refused("invalid length 5, expected struct variant AutoMeasurementGeometry::EdgePair with 7 "
             "elements")},
    {"circle points required", R"({"type":"circle","centerX":1,"centerY":2,"radiusPixels":3})",
     refused("missing field `edgePoints`")},
    {"circle with no points",
     R"({"type":"circle","centerX":1,"centerY":2,"radiusPixels":3,"edgePoints":[]})",
     writes_back(
         R"({"type":"circle","centerX":1.0,"centerY":2.0,"radiusPixels":3.0,"edgePoints":[]})")},
    {"edge point as an array", R"(["circle",1,2,3,[[12.5,40,33]]])",
     writes_back(R"({"type":"circle","centerX":1.0,"centerY":2.0,"radiusPixels":3.0,)"
                 R"("edgePoints":[{"x":12.5,"y":40.0,"strength":33.0}]})")},
    {"edge point needs its strength", R"(["circle",1,2,3,[{"x":1,"y":2}]])",
     refused("missing field `strength`")},
    {"edge point array too short", R"(["circle",1,2,3,[[1,2]]])",
     refused("invalid length 2, expected struct AutoMeasurementEdgePoint with 3 elements")},
    {"line score is a number", R"(["edge-pair","any",1,2,[0,0,1,1,45,"high"],null,[],[]])",
     refused(R"(invalid type: string "high", expected f64)")},
    {"line array too short", R"(["edge-pair","any",1,2,[0,0,1,1,45],null,[],[]])",
     refused("invalid length 5, expected struct AutoMeasurementCandidateLine with 6 elements")},
    {"tags are case-sensitive", R"({"type":"Circle","centerX":1})",
     refused(
         "unknown variant `Circle`, expected one of `none`, `edge-pair`, `circle`, `rectangle`")},
    {"no tag", R"({"left":1})", refused("missing field `type`")},
    {"empty array", "[]", refused("missing field `type`")},
    {"tag must be a string", R"({"type":3})",
     refused("invalid type: integer `3`, expected variant identifier")},
};

// Each row holds a JSON input and either the text it must write back to or the refusal message.
// Lengths in the messages leave out the tag: the array of rectangle, 1, 2, 3 has four items but
// reports length 3. Members that may be absent still count: edge-pair with horizontal, 1, 2 gives
// three items, the two missing edge lines default to none, and the reader stops at the sixth
// member, edgePointsA, so it reports length 5.
TEST(AutoMeasurementGeometryRecord, ReadsTheSameInEveryForm) {
  for (const Form form : {Form::kBorrowed, Form::kSlice, Form::kStream}) {
    // Absence is handled in two ways. The edge lines may be missing or null and are then left out
    // of the written text, while the point lists are required and an empty one is written as [].
    // The direction may be a plain text or an object with the variant as its key, and both write
    // back as the text.
    for (const ReadCase& row : kGeometryCases) {
      // Errors from text carry a line and a column and errors from a parsed value do not, so the
      // position is ignored to let one table serve the three forms.
      expect_case<model::AutoMeasurementGeometry>(row, form, /*ignore_position=*/true);
    }
  }
}

// The result depends on where repeated keys are seen. A parsed value holds one entry for the two
// equal keys, so the record reads normally; the text readers meet the second key and refuse it.
TEST(AutoMeasurementGeometryRecord, RepeatedTagRefusedInTextOnly) {
  constexpr std::string_view kTwice =
      R"({"type":"rectangle","type":"rectangle","left":0,"top":0,"right":10,"bottom":5})";
  expect_case<model::AutoMeasurementGeometry>({"value keeps one", kTwice, writes_back(kRectangle)},
                                              Form::kBorrowed);
  for (const Form form : {Form::kSlice, Form::kStream}) {
    expect_case<model::AutoMeasurementGeometry>(
        {"text refuses", kTwice, refused("duplicate field `type`")}, form,
        /*ignore_position=*/true);
    EXPECT_EQ(read_as<model::AutoMeasurementGeometry>(kTwice, form).error().line, 1u);
  }
}

// Enums without content, such as the direction, do read from a bare text. A geometry does not,
// even for a valid tag, and the message names the whole record because no variant was chosen yet.
TEST(AutoMeasurementGeometryRecord, BareStringRefusedWithTheRecordName) {
  expect_case<model::AutoMeasurementGeometry>(
      {"string", R"("rectangle")",
       refused(
           R"(invalid type: string "rectangle", expected internally tagged enum AutoMeasurementGeometry)")},
      Form::kBorrowed);
}

TEST(AutoMeasurementGeometryRecord, PrettyTextPutsTheTagOnTheFirstLine) {
  // The four values are left, top, right and bottom, so 110 and 70 are positions, not a width and
  // a height.
  const model::AutoMeasurementGeometry geometry{
      model::AutoMeasurementGeometry::Rectangle{10, 20, 110, 70}};
  EXPECT_EQ(compact(geometry),
            R"({"type":"rectangle","left":10.0,"top":20.0,"right":110.0,"bottom":70.0})");
  // Two blanks of indent and no line break after the last brace, unlike the document file text,
  // which ends with one.
  EXPECT_EQ(
      pretty(geometry),
      "{\n  \"type\": \"rectangle\",\n  \"left\": 10.0,\n  \"top\": 20.0,\n  \"right\": 110.0,\n"
      "  \"bottom\": 70.0\n}");
}

}  // namespace
}  // namespace kestrum::records
