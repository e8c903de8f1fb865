// Calibration and manual measurement on frozen evidence, in process on the synthetic source:
// which entries the recent store gains (one per frame, generation and calibration), results
// replaced by measurement id, frames measurable after they left the preview store, and the
// refusals after a source change.
#include <gtest/gtest.h>

#include "app/frame_source/manual_evidence.hpp"
#include "app/frame_source/preview_frame.hpp"
#include "base/sha256.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "records/calibration_fingerprint.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::app {
namespace {

using model::CalibrationRequest;
using records::fingerprint_calibration;
using model::ManualMeasurementEvaluationRequest;

// The tests call the calibration and measurement functions directly on a preview source whose fake
// backend has an empty script, so the frames are synthetic ones of 1280 by 720. The helpers build
// valid requests and a test alters the one field it is about. Results collect in recent_, which is
// handed to each call and starts empty for each test.
class ManualEvidenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = create_preview_source(
        std::make_shared<camera_backend::FakeBackend>(std::make_shared<camera_backend::FakeScript>()));
    ASSERT_TRUE(created) << created.error().message;
    source_ = std::move(*created);
  }
  // Serves a preview frame and answers its evidence identity.
  std::string displayed() {
    auto packet = serve_preview_frame(*source_);
    EXPECT_TRUE(packet);
    // Bytes 8 to 40 of the packet are the 32 characters of identity behind the magic. The check
    // above is a non-fatal one because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    return packet ? std::string(packet->begin() + 8, packet->begin() + 40) : std::string();
  }
  // The points lie 200 pixels apart for a length of 10, which gives 0.05 millimeters per pixel.
  // Changing only created_at yields another calibration with the same scale.
  static CalibrationRequest calibration_request(const std::string& evidence, std::uint64_t created_at = 1) {
    return CalibrationRequest{evidence, {100, 100}, {300, 100}, 10.0, {1280, 720}, created_at};
  }
  static ManualMeasurementEvaluationRequest line(const std::string& evidence, const std::string& id,
                                                 std::optional<model::CalibrationInfo> calibration) {
    ManualMeasurementEvaluationRequest request;
    request.evidence_id = evidence;
    request.definition.id = id;
    request.definition.label = "Line " + id;
    // A horizontal line of 100 pixels, so 5 millimeters at the scale of calibration_request.
    request.definition.geometry.value = model::ManualMeasurementGeometry::Line{{10, 10}, {110, 10}};
    request.calibration = std::move(calibration);
    request.frame_size = {1280, 720};
    return request;
  }
  std::size_t entries() const {
    // The tests take the store's mutex themselves around each direct access, so this is not to be
    // called from a block that already holds it.
    std::lock_guard lock(recent_.mutex());
    return recent_.size();
  }

  std::unique_ptr<PreviewSource> source_;
  RecentManualMeasurements recent_;
};

TEST_F(ManualEvidenceTest, OneEntryPerFrameGenerationAndCalibration) {
  const std::string evidence = displayed();
  auto first = calibrate_on_frozen_evidence(*source_, recent_, calibration_request(evidence));
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_DOUBLE_EQ(first->millimeters_per_pixel, 0.05);
  // The same request on the same frame finds the entry made before, so the count stays at one.
  ASSERT_TRUE(calibrate_on_frozen_evidence(*source_, recent_, calibration_request(evidence)));
  EXPECT_EQ(entries(), 1u);
  // The creation time is part of the calibration's fingerprint, so the same two points with
  // another time make a second entry.
  auto later = calibrate_on_frozen_evidence(*source_, recent_, calibration_request(evidence, 2));
  ASSERT_TRUE(later);
  EXPECT_EQ(entries(), 2u);

  // Measurements with the first calibration join its entry; a later result replaces one of
  // the same id; without calibration a measurement (an angle) gets an entry of its own.
  auto a = measure_on_frozen_evidence(*source_, recent_, line(evidence, "a", *first));
  auto b = measure_on_frozen_evidence(*source_, recent_, line(evidence, "b", *first));
  auto a_again = measure_on_frozen_evidence(*source_, recent_, line(evidence, "a", *first));
  ASSERT_TRUE(a && b && a_again);
  EXPECT_EQ(entries(), 2u);
  EXPECT_EQ(a->frame_hash, b->frame_hash);
  // A SHA-256 digest in hex has 64 digits.
  EXPECT_EQ(a->frame_hash.size(), 64u);
  EXPECT_EQ(a->frame_source, "Synthetic camera");
  const auto* metrics = std::get_if<model::ManualMeasurementMetricsLine>(&a->metrics.value);
  ASSERT_NE(metrics, nullptr);
  EXPECT_DOUBLE_EQ(metrics->length_millimeters, 5.0);
  auto fingerprint = fingerprint_calibration(*first);
  ASSERT_TRUE(fingerprint);
  {
    std::lock_guard lock(recent_.mutex());
    // The pointer leads into the store and is good only while the mutex is held. The key has three
    // parts: the frame's identity, the generation it belongs to and the fingerprint.
    const auto* entry = recent_.find_calibration(evidence, source_->state->generation(), *fingerprint);
    ASSERT_NE(entry, nullptr);
    // Three measurements were made, but two of them share the id "a", and the entry keeps the
    // later one.
    ASSERT_EQ(entry->results.size(), 2u);
    EXPECT_EQ(entry->results.at("a"), *a_again);
    // The hash covers the decoded RGB pixels, not the JPEG that was sent to the preview.
    EXPECT_EQ(entry->frame_hash, base::sha256_hex(entry->frame.rgb).value());
  }

  auto angle = line(evidence, "c", std::nullopt);
  // An angle needs no scale, so it can be measured without a calibration. The missing calibration
  // has a fingerprint of its own, hence the third entry.
  angle.definition.geometry.value = model::ManualMeasurementGeometry::Angle{{10, 10}, {50, 50}, {90, 10}};
  ASSERT_TRUE(measure_on_frozen_evidence(*source_, recent_, std::move(angle)));
  EXPECT_EQ(entries(), 3u);
}

TEST_F(ManualEvidenceTest, AMeasuredFrameOutlivesThePreviewStoreUntilTheSourceChanges) {
  const std::string evidence = displayed();
  auto calibration = calibrate_on_frozen_evidence(*source_, recent_, calibration_request(evidence));
  ASSERT_TRUE(calibration);
  // This second frame is displayed but not calibrated or measured, so only the preview store holds
  // it. That store keeps eight frames, and the eight shown next push out both this one and the
  // first.
  const std::string unused = displayed();
  for (int k = 0; k < 8; ++k) displayed();
  ASSERT_FALSE(resolve_preview_evidence(*source_, evidence));

  // The calibration put the frame into the recent store, and the measurement finds it there. The
  // unused frame has no such copy and is refused as expired.
  EXPECT_TRUE(measure_on_frozen_evidence(*source_, recent_, line(evidence, "a", *calibration)));
  auto expired = measure_on_frozen_evidence(*source_, recent_, line(unused, "a", *calibration));
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().code, "preview_evidence_expired");

  const std::size_t before = entries();
  // The frame is still in the recent store but now belongs to an older generation, so the refusal
  // is frame_source_changed and not preview_evidence_expired.
  source_->state->begin_source_change(*source_->evidence, false);
  auto changed = measure_on_frozen_evidence(*source_, recent_, line(evidence, "b", *calibration));
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().code, "frame_source_changed");
  auto recalibrated = calibrate_on_frozen_evidence(*source_, recent_, calibration_request(evidence));
  ASSERT_FALSE(recalibrated);
  EXPECT_EQ(recalibrated.error().code, "frame_source_changed");
  EXPECT_EQ(entries(), before);
}

TEST_F(ManualEvidenceTest, RefusalsChangeNothing) {
  const std::string evidence = displayed();
  auto wrong_size = calibration_request(evidence);
  wrong_size.frame_size = {1920, 1080};
  auto refused = calibrate_on_frozen_evidence(*source_, recent_, wrong_size);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "measurement_frame_mismatch");
  EXPECT_EQ(refused.error().message, "The calibration frame size does not match the frozen preview evidence.");

  auto close = calibration_request(evidence);
  // Two equal points are zero pixels apart, and no scale can be derived from that.
  close.point2 = close.point1;
  EXPECT_FALSE(calibrate_on_frozen_evidence(*source_, recent_, close));

  std::string upper = evidence;
  // The length is still 32, but a capital letter is not allowed in an identity. It is refused as
  // invalid before any lookup; a well-formed unknown one would be reported as expired.
  upper[0] = 'A';
  auto invalid = calibrate_on_frozen_evidence(*source_, recent_, calibration_request(upper));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().code, "preview_evidence_invalid");
  auto blank = measure_on_frozen_evidence(*source_, recent_, line(evidence, " ", std::nullopt));
  ASSERT_FALSE(blank);
  // None of the four refused calls left an entry behind.
  EXPECT_EQ(entries(), 0u);
}

TEST(CalibrationFingerprint, IsTheDigestOfTheCompactText) {
  EXPECT_EQ(*fingerprint_calibration(std::nullopt), "74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b");
  model::CalibrationInfo a;
  a.millimeters_per_pixel = 0.1;
  model::CalibrationInfo b = a;
  EXPECT_EQ(*fingerprint_calibration(a), *fingerprint_calibration(b));
  b.created_at_ms = 1;
  EXPECT_NE(*fingerprint_calibration(a), *fingerprint_calibration(b));
  const std::string text = records::to_json(a);
  // The digest is taken over the JSON text, so a change to the field order or the number format of
  // to_json would change the fingerprints of existing calibrations.
  EXPECT_EQ(*fingerprint_calibration(a),
            base::sha256_hex(text).value());
}

}  // namespace
}  // namespace kestrum::app
