// The evidence checks of the two exports: each identity text that must match, the code a
// difference gives, and that a match answers the kept copies rather than the page's.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "application/reports/check_report_evidence.hpp"
#include "application/reports/report_fixture.hpp"

namespace kestrum::application {
namespace {

// Builds a kept side and a request from the same fixture record, edits the request as each table
// row says, and runs the evidence check on the two. A row without a code must pass and answer the
// kept values, while the other rows must fail with the code they name. The kept types are local to
// this test and go in by pointer, so the checks have to find the fields by member name, and a null
// pointer stands for nothing kept.
struct KeptInspection {
  model::ReferenceInspectionResult result;
  std::vector<std::uint8_t> frame_rgb;
  model::ReferenceAsset reference;
  std::vector<std::uint8_t> reference_rgb;
  model::Size frame_size;
};

struct FrozenFrame {
  std::vector<std::uint8_t> rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct KeptMeasurements {
  FrozenFrame frame;
  // One id and one hash serve the whole frame, so every requested result has to carry this same
  // pair.
  std::string evidence_id;
  std::string frame_hash;
  std::string calibration_fingerprint;
  // Keyed by measurement id, so walking the map gives id order and not the order of a request.
  std::map<std::string, model::ManualMeasurementResult> results;
};

TEST(InspectionEvidenceCheck, EachIdentityTextMustMatchAndTheKeptCopyIsAnswered) {
  const auto record = testing::inspection_record(testing::grey_frame(100), testing::frame_with_block());
  // Aggregate initialisation follows the declaration order of the fields; the two pictures have
  // the same type, so swapping them would still compile.
  const KeptInspection kept{record.result, testing::frame_with_block(), record.reference, testing::grey_frame(100),
                            {testing::kWidth, testing::kHeight}};
  struct Case {
    const char* name;
    std::function<void(model::InspectionReportExportRequest&)> edit;
    // Null marks a row that must pass.
    const char* code;
  };
  // The first row shows that the decision is not part of the identity. The edits that write a
  // single character only count while the fixture holds a different character there.
  const Case cases[] = {
      {"the same identity with another decision", [](auto& r) { r.result.decision = model::ReferenceInspectionDecision::Ok; }, nullptr},
      {"another evidence context", [](auto& r) { r.result.evidence_context_id.back() = 'd'; }, "inspection_report_evidence_mismatch"},
      {"another reference of the result", [](auto& r) { r.result.reference_id = "ref-2"; }, "inspection_report_evidence_mismatch"},
      {"another selected reference", [](auto& r) { r.reference.id = "ref-2"; }, "inspection_report_evidence_mismatch"},
      {"the same reference with another picture", [](auto& r) { r.reference.raw_image_sha256[0] = 'b'; }, "inspection_report_evidence_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps the edits from adding up.
    auto request = record;
    c.edit(request);
    auto checked = check_inspection_report_evidence(&kept, request.result, request.reference);
    if (c.code == nullptr) {
      ASSERT_TRUE(checked);
      // Compared with the kept result and not the request's, whose decision the passing row has
      // just set; this tells the two apart only while the fixture's own decision is not Ok.
      EXPECT_EQ(checked->result, kept.result);
      EXPECT_EQ(checked->frame_rgb, kept.frame_rgb);
      EXPECT_EQ(checked->reference_rgb, kept.reference_rgb);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().code, c.code);
      EXPECT_EQ(checked.error().message, "The inspection result no longer matches the captured inspection evidence.");
    }
  }
  // The cast gives the null pointer a type, which a bare nullptr could not supply for deduction.
  auto missing = check_inspection_report_evidence(static_cast<const KeptInspection*>(nullptr), record.result, record.reference);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "inspection_report_evidence_missing");
  EXPECT_EQ(missing.error().message, "Run reference inspection again before exporting its report.");
}

TEST(MeasurementEvidenceCheck, CalibrationFrameAndIdsMustMatchAndTheKeptResultsComeInRequestOrder) {
  const auto record = testing::measurement_record();
  // The id and hash come from the first result alone, so the passing row also relies on the
  // fixture's three results sharing them.
  KeptMeasurements kept{{testing::grey_frame(9), testing::kWidth, testing::kHeight},
                        record.results[0].evidence_id, record.results[0].frame_hash,
                        *records::fingerprint_calibration(record.calibration), {}};
  // Each result is copied before its label changes, so the record stays as it was and the suffix
  // shows which side an answer came from. A repeated measurement id would be dropped by emplace.
  for (auto result : record.results) {
    result.label += " (kept)";
    kept.results.emplace(result.measurement_id, result);
  }
  struct Case {
    const char* name;
    std::function<void(model::ManualMeasurementReportExportRequest&)> edit;
    const char* code;
  };
  // Moving the creation time by one must already change the calibration fingerprint. The frame
  // edits hit the second and third results, so a check of the first result alone would not pass
  // these rows.
  const Case cases[] = {
      {"as measured, in another order", [](auto& r) { std::swap(r.results[0], r.results[2]); }, nullptr},
      {"another calibration", [](auto& r) { r.calibration->created_at_ms += 1; }, "measurement_report_calibration_mismatch"},
      {"no calibration", [](auto& r) { r.calibration.reset(); }, "measurement_report_calibration_mismatch"},
      {"another frame", [](auto& r) { r.results[1].evidence_id = std::string(32, '0'); }, "measurement_report_evidence_mismatch"},
      {"another frame hash", [](auto& r) { r.results[2].frame_hash[5] = '0'; }, "measurement_report_evidence_mismatch"},
      {"a measurement the frame does not hold", [](auto& r) { r.results[1].measurement_id = "m9"; }, "measurement_report_evidence_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = record;
    c.edit(request);
    auto checked = check_measurement_report_evidence(&kept, request.results, request.calibration);
    if (c.code == nullptr) {
      ASSERT_TRUE(checked) << checked.error().code;
      ASSERT_EQ(checked->results.size(), 3u);
      // The swap puts Hole first and Gap last in the request, and the answer must follow that
      // order.
      EXPECT_EQ(checked->results[0].label, "Hole (kept)");
      EXPECT_EQ(checked->results[2].label, "Gap (kept)");
      // The extra parentheses keep the comma inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ(checked->frame_size, (model::Size{testing::kWidth, testing::kHeight}));
      EXPECT_EQ(checked->frame_rgb, kept.frame.rgb);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().code, c.code);
    }
  }
  auto missing = check_measurement_report_evidence(static_cast<const KeptMeasurements*>(nullptr), record.results,
                                                   record.calibration);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "measurement_report_evidence_missing");
  EXPECT_EQ(missing.error().message, "Recreate a manual measurement before exporting its report.");
}

}  // namespace
}  // namespace kestrum::application
