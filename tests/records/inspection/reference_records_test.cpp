// The reference asset and capture request: defaulted and none-able members, every length
// of the array form, and the written form that always holds all ten members.
#include <gtest/gtest.h>

#include <string>

#include "support/record_forms.hpp"
#include "records/document.hpp"
#include "records/reference.hpp"

namespace kestrum::records {
namespace {

using testing::expect_failures;
using testing::read_failure;
using testing::read_ok;

TEST(ReferenceAssetRecord, OnlyTheFourRequiredMembersGiveDefaultsAndAllTenAreWritten) {
  // Six of the ten members are absent. Three of them are texts that default to empty, two are
  // paths that become empty optionals, and rois becomes an empty list.
  auto asset = read_ok<model::ReferenceAsset>(
      R"({"id":"reference-1","createdAtMs":17,"frameSize":{"width":64,"height":48},)"
      R"("rawImageRelativePath":"reference-1/reference_raw.jpg"})");
  EXPECT_EQ(asset.camera_name, "");
  EXPECT_EQ(asset.requested_resolution, "");
  EXPECT_EQ(asset.raw_image_sha256, "");
  EXPECT_FALSE(asset.annotated_image_relative_path);
  EXPECT_FALSE(asset.metadata_relative_path);
  EXPECT_TRUE(asset.rois.empty());
  // An empty text and an absent path stay distinct when written: the first is "" and the second
  // null.
  EXPECT_EQ(to_json(asset),
            R"({"id":"reference-1","createdAtMs":17,"cameraName":"","requestedResolution":"",)"
            R"("frameSize":{"width":64,"height":48},"rawImageRelativePath":"reference-1/reference_raw.jpg",)"
            R"("rawImageSha256":"","annotatedImageRelativePath":null,"metadataRelativePath":null,"rois":[]})");
  // Null is accepted for a path and means the same as leaving the key out.
  EXPECT_EQ(read_ok<model::ReferenceAsset>(
                R"({"id":"reference-1","createdAtMs":17,"frameSize":{"width":64,"height":48},)"
                R"("rawImageRelativePath":"reference-1/reference_raw.jpg","annotatedImageRelativePath":null})"),
            asset);
}

TEST(ReferenceAssetRecord, WrongKindsAndMissingMembersAreRefused) {
  // cameraName and rois may be absent but not null: their default stands in for a missing key and
  // does not widen the kinds of value they take. The frame size in these rows uses its own array
  // form, which is allowed inside an object.
  expect_failures<model::ReferenceAsset>({
      {R"({"id":"r","createdAtMs":-1,"frameSize":[1,1],"rawImageRelativePath":"p"})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"id":"r","createdAtMs":1,"frameSize":[1,1]})", "missing field `rawImageRelativePath`"},
      {R"({"id":"r","createdAtMs":1,"frameSize":[1,1],"rawImageRelativePath":"p","cameraName":null})",
       "invalid type: null, expected a string"},
      {R"({"id":"r","createdAtMs":1,"frameSize":[1,1],"rawImageRelativePath":"p","rois":null})",
       "invalid type: null, expected a sequence"},
  });
}

TEST(ReferenceAssetRecord, ArrayFormOfEveryLength) {
  // The elements in declared order, each already JSON text, so that a prefix of any length can be
  // joined into an array. The ROI at index 9 is itself in array form.
  static const char* kElements[] = {R"("r")", "5", R"("Cam")", R"("640x480")", "[640,480]",
                                    R"("r/raw.jpg")", R"("ab")", "null", R"("r/meta.json")",
                                    R"([["a","A",[0,0,5,5],false]])", "0"};
  // The number in each message is the index where reading stopped. With 2 elements, indices 2 and
  // 3 take their defaults and the required frame size at index 4 is missing, so the length is
  // given as 4. With 6, the hash at index 6 defaults, but the path at index 7 has no default and
  // has to be present, at least as null, so the length is 7.
  constexpr std::string_view kLength = ", expected struct ReferenceAsset with 10 elements";
  // Elements left off take their default where the member has one, so a short array stops at
  // the first required or none-able member it lacks.
  const std::optional<std::string> kExpected[] = {
      "invalid length 0" + std::string(kLength), "invalid length 1" + std::string(kLength),
      "invalid length 4" + std::string(kLength), "invalid length 4" + std::string(kLength),
      "invalid length 4" + std::string(kLength), "invalid length 5" + std::string(kLength),
      "invalid length 7" + std::string(kLength), "invalid length 7" + std::string(kLength),
      "invalid length 8" + std::string(kLength), std::nullopt,
      std::nullopt};
  // Ten is included, so the table needs eleven entries, one for each length from 0; std::nullopt
  // marks the lengths that read without a failure.
  for (std::size_t n = 0; n <= 10; ++n) {
    std::string text = "[";
    // The element is turned into a std::string because two C strings cannot be joined with +.
    for (std::size_t i = 0; i < n; ++i) text += (i > 0 ? "," : "") + std::string(kElements[i]);
    text += "]";
    EXPECT_EQ(read_failure<model::ReferenceAsset>(text), kExpected[n]) << text;
  }
  // rois is last and has a default, so nine elements are enough. The null at index 7 is needed to
  // keep the metadata path at index 8.
  auto nine = read_ok<model::ReferenceAsset>(
      R"(["r",5,"Cam","640x480",[640,480],"r/raw.jpg","ab",null,"r/meta.json"])");
  EXPECT_TRUE(nine.rois.empty());
  EXPECT_EQ(nine.metadata_relative_path, "r/meta.json");
  auto ten = read_ok<model::ReferenceAsset>(
      R"(["r",5,"Cam","640x480",[640,480],"r/raw.jpg","ab",null,"r/meta.json",[["a","A",[0,0,5,5],false]]])");
  // Must hold before rois[0] is read below.
  ASSERT_EQ(ten.rois.size(), 1u);
  EXPECT_EQ(ten.rois[0].rect, (model::Roi{0, 0, 5, 5}));
  // An eleventh element is refused even though the first ten form a complete asset.
  auto eleven = json::parse(
      R"(["r",5,"Cam","640x480",[640,480],"r/raw.jpg","ab",null,"r/meta.json",[],0])");
  auto too_long = from_borrowed_value<model::ReferenceAsset>(*eleven);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "invalid length 11, expected fewer elements in array");
}

TEST(ReferenceAssetRecord, MetadataFileIsThePrettyTextAndOneLineFeed) {
  model::ReferenceAsset asset;
  asset.id = "reference-1";
  asset.created_at_ms = 1;
  asset.frame_size = {2, 3};
  asset.raw_image_relative_path = "reference-1/reference_raw.jpg";
  // One ROI is added so that the expected text also covers an object nested in a list, three
  // levels deep.
  asset.rois.push_back({"a", "A", {0, 0, 5, 5}, true});
  auto text = document_file_text(asset);
  ASSERT_TRUE(text);
  // Compared as a whole because the layout is part of the file: two spaces per level, a space
  // after each colon, unset members still written, and a single line feed after the last brace.
  EXPECT_EQ(*text,
            "{\n  \"id\": \"reference-1\",\n  \"createdAtMs\": 1,\n  \"cameraName\": \"\",\n"
            "  \"requestedResolution\": \"\",\n  \"frameSize\": {\n    \"width\": 2,\n    \"height\": 3\n  },\n"
            "  \"rawImageRelativePath\": \"reference-1/reference_raw.jpg\",\n  \"rawImageSha256\": \"\",\n"
            "  \"annotatedImageRelativePath\": null,\n  \"metadataRelativePath\": null,\n  \"rois\": [\n"
            "    {\n      \"id\": \"a\",\n      \"name\": \"A\",\n      \"rect\": {\n        \"x\": 0,\n"
            "        \"y\": 0,\n        \"width\": 5,\n        \"height\": 5\n      },\n"
            "      \"isAlignmentRoi\": true\n    }\n  ]\n}\n");
}

TEST(ReferenceCaptureRequestRecord, RoisAreRequiredUnlikeInTheAsset) {
  // The asset reads with no rois key, whereas here the same omission is an error. In the array
  // form, one element leaves requestedResolution missing at index 1, which is reported before
  // rois.
  expect_failures<model::ReferenceCaptureRequest>({
      {R"({"cameraName":" Cam ","requestedResolution":"640x480"})", "missing field `rois`"},
      {R"(["Cam"])", "invalid length 1, expected struct ReferenceCaptureRequest with 3 elements"},
  });
  // The key has to be present, but its list may be empty.
  auto request = read_ok<model::ReferenceCaptureRequest>(
      R"({"cameraName":" Cam ","requestedResolution":"640x480","rois":[]})");
  EXPECT_EQ(request.camera_name, " Cam ");  // trimming is the capture's, not the reader's
}

}  // namespace
}  // namespace kestrum::records
