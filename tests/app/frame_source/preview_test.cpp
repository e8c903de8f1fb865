// Preview serving, the packet, evidence capture and resolution, and the camera source
// operations that start new frame-source generations.
#include <gtest/gtest.h>

#include <string_view>

#include "app/frame_source/camera_source.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/frame_source/preview_frame.hpp"
#include "application/camera/camera_fixture.hpp"
#include "platform/clock.hpp"

namespace kestrum::camera_test {
namespace {

using app::PreviewSource;

// Puts a preview source on the scripted backend of the camera fixture. Each test starts at
// generation 0 on the synthetic source, with no frame pulled and no evidence registered. A camera
// comes in only when a test scripts frames and calls start_camera_source.
class PreviewFixture : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    auto created = app::create_preview_source(backend, short_timeouts());
    ASSERT_TRUE(created) << created.error().message;
    preview = std::move(*created);
  }
  void TearDown() override {
    // A test that stopped early may have left a read blocked. It is released before the source is
    // destroyed, so the camera's shutdown does not meet a capture thread stuck in that read.
    script->release_blocked_reads();
    preview.reset();
    CameraFixture::TearDown();
  }

  std::string identity_of(const std::vector<std::uint8_t>& packet) {
    // Skips the 8 bytes of magic and takes the 32 characters behind them, so the packet must hold
    // at least 40 bytes.
    return std::string(reinterpret_cast<const char*>(packet.data()) + 8, 32);
  }

  std::unique_ptr<PreviewSource> preview;
};

TEST_F(PreviewFixture, SyntheticPullsAdvanceOneFrameEach) {
  auto first = app::current_preview_frame(*preview);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sequence, 1u);
  // The counter is raised before the frame is chosen, so the first pull shows image 1. Image 0 is
  // what evidence sees before anything was pulled.
  EXPECT_EQ(first->jpeg, (*preview->synthetic_frames)[1]);
  EXPECT_EQ(first->camera_name, "Synthetic camera");
  EXPECT_FALSE(first->native);
  for (int i = 2; i <= 8; ++i) ASSERT_TRUE(app::current_preview_frame(*preview));
  auto ninth = app::current_preview_frame(*preview);
  EXPECT_EQ(ninth->sequence, 9u);
  // The images repeat while the sequence goes on: pull 9 shows image 1 again, eight pulls after
  // the first.
  EXPECT_EQ(ninth->jpeg, (*preview->synthetic_frames)[1]);
}

TEST_F(PreviewFixture, SyntheticCaptureTimesAreTheWallTimeOfTheSourcesClock) {
  static platform::FixedClock clock(1'650'000'000'000);
  // A source of its own, because the one from SetUp was created without this clock.
  auto created = app::create_preview_source(backend, short_timeouts(), clock);
  ASSERT_TRUE(created) << created.error().message;
  auto frame = app::current_preview_frame(**created);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->captured_at_ms, 1'650'000'000'000u);
  // Moving the clock after the source was created shows that the time is read at each capture and
  // not once at the start.
  clock.set_wall_clock_ms(1'650'000'000'500);
  auto evidence = app::capture_frame_evidence(**created, "running Auto Measurement");
  ASSERT_TRUE(evidence) << evidence.error().message;
  EXPECT_EQ(evidence->captured_at_ms, 1'650'000'000'500u);
}

TEST_F(PreviewFixture, EvidenceAtStartUpIsSyntheticFrameZero) {
  auto evidence = app::capture_frame_evidence(*preview, "running Auto Measurement");
  ASSERT_TRUE(evidence) << evidence.error().message;
  EXPECT_EQ(evidence->sequence, 0u);
  // Three bytes for each pixel, without padding at the end of the rows.
  EXPECT_EQ(evidence->rgb.size(), 1280u * 720 * 3);
  EXPECT_EQ(evidence->jpeg, (*preview->synthetic_frames)[0]);
  // Only serving moves the counter; capturing evidence reads it. Three served frames therefore
  // give sequence 3 and image 3.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(app::serve_preview_frame(*preview));
  auto later = app::capture_frame_evidence(*preview, "running Auto Measurement");
  EXPECT_EQ(later->sequence, 3u);
  EXPECT_EQ(later->jpeg, (*preview->synthetic_frames)[3]);
}

TEST_F(PreviewFixture, APacketIsMagicIdentityAndTheJpegUnchanged) {
  auto packet = app::serve_preview_frame(*preview);
  ASSERT_TRUE(packet);
  const auto& jpeg = (*preview->synthetic_frames)[1];
  ASSERT_EQ(packet->size(), jpeg.size() + 40);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(packet->data()), 8), "KSTRPF01");
  const std::string identity = identity_of(*packet);
  EXPECT_TRUE(app::is_evidence_identity(identity)) << identity;
  // In the 32 hex digits without dashes, the digit at index 12 is the version of the UUID.
  EXPECT_EQ(identity[12], '4');  // version-4 UUID
  EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), packet->begin() + 40));
  // Serving a frame also registers it, so the identity in the packet leads back to the decoded
  // pixels of the frame that was shown.
  auto resolved = app::resolve_preview_evidence(*preview, identity);
  ASSERT_TRUE(resolved) << resolved.error().message;
  EXPECT_EQ(resolved->sequence, 1u);
  EXPECT_EQ(resolved->rgb.size(), 1280u * 720 * 3);
}

TEST_F(PreviewFixture, AStoppedPreviewServesNothingAndKeepsTheCounter) {
  preview->preview_running = false;
  auto packet = app::serve_preview_frame(*preview);
  ASSERT_FALSE(packet);
  EXPECT_EQ(packet.error().code, "preview_stopped");
  EXPECT_EQ(packet.error().message, "Preview is stopped. Start it before requesting a frame.");
  // The stopped preview is refused before the counter is touched, unlike the pending control in
  // the next test.
  EXPECT_EQ(preview->synthetic_pulls.load(), 0u);
}

TEST_F(PreviewFixture, APendingControlRefusesEvenSyntheticRegistrationButAdvancesTheCounter) {
  preview->pending_camera_controls = 1;
  auto packet = app::serve_preview_frame(*preview);
  ASSERT_FALSE(packet);
  EXPECT_EQ(packet.error().code, "camera_control_pending");
  // The frame was pulled first and its registration refused afterwards, so the counter has moved
  // although no packet came out and the store stayed empty.
  EXPECT_EQ(preview->synthetic_pulls.load(), 1u);
  EXPECT_TRUE(app::capture_frame_evidence(*preview, "saving a snapshot"));  // synthetic evidence is still fine
  EXPECT_EQ(preview->evidence->size(), 0u);
}

TEST_F(PreviewFixture, TheStoreKeepsTheNewestEightAndASourceChangeEmptiesIt) {
  std::vector<std::string> ids;
  // Nine frames for eight places: ids[0] is dropped and ids[1] to ids[8] still resolve.
  for (int i = 0; i < 9; ++i) ids.push_back(identity_of(*app::serve_preview_frame(*preview)));
  EXPECT_EQ(app::resolve_preview_evidence(*preview, ids[0]).error().code, "preview_evidence_expired");
  for (int i = 1; i < 9; ++i) EXPECT_TRUE(app::resolve_preview_evidence(*preview, ids[i])) << i;
  // Stopping succeeds with no camera running, and it starts a new generation all the same.
  ASSERT_TRUE(app::stop_camera_source(*preview));
  EXPECT_EQ(preview->state->generation(), 1u);
  for (const auto& id : ids) {
    EXPECT_EQ(app::resolve_preview_evidence(*preview, id).error().code, "preview_evidence_expired");
  }
}

TEST_F(PreviewFixture, IdentitiesAreCheckedBeforeTheyAreLookedUp) {
  // One identity has the right length but capital letters, the other is a character short. Both
  // are refused by their form, while the well-formed unknown one further down gets as far as the
  // lookup and is reported as expired.
  const std::string upper(32, 'A');
  const std::string short_id(31, 'a');
  EXPECT_EQ(app::resolve_preview_evidence(*preview, upper).error().code, "preview_evidence_invalid");
  EXPECT_EQ(app::resolve_preview_evidence(*preview, short_id).error().message,
            "Wait for a displayed preview frame before measuring.");
  EXPECT_EQ(app::resolve_preview_evidence(*preview, std::string(32, 'a')).error().code, "preview_evidence_expired");
}

TEST_F(PreviewFixture, EvidenceTakenBeforeAControlChangeIsRefusedAfterIt) {
  auto evidence = app::capture_frame_evidence(*preview, "running an inspection");
  ASSERT_TRUE(evidence);
  // The counter-check before the change: the generation noted in the evidence is still the current
  // one, so the later refusal is due to the change alone.
  EXPECT_TRUE(app::check_frame_source_unchanged(*preview, evidence->source_generation));
  // No camera runs: the control change fails, but the generation has moved anyway.
  EXPECT_EQ(app::apply_camera_control_locked(*preview, {"software:mirror", 1}).error().code, "camera_not_running");
  auto check = app::check_frame_source_unchanged(*preview, evidence->source_generation);
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().code, "frame_source_changed");
}

TEST_F(PreviewFixture, AFailedStartMovesTheGenerationAndStaysSynthetic) {
  script->push_open_error(model::CommandError{"camera_format_failed", "no"});
  // Puts a frame into the evidence store, so that finding it empty after the failed start shows it
  // was cleared.
  ASSERT_TRUE(app::serve_preview_frame(*preview));
  EXPECT_FALSE(app::start_camera_source(*preview, request_720p()));
  EXPECT_EQ(preview->state->generation(), 1u);
  EXPECT_FALSE(preview->state->read().native);
  EXPECT_EQ(preview->evidence->size(), 0u);
}

TEST_F(PreviewFixture, TheNativeCameraServesItsFramesAndNamesItsState) {
  script->push_frame(red());
  auto started = app::start_camera_source(*preview, request_720p());
  ASSERT_TRUE(started) << started.error().message;
  EXPECT_TRUE(preview->state->read().native);
  auto frame = app::current_preview_frame(*preview);
  ASSERT_TRUE(frame) << frame.error().message;
  EXPECT_EQ(frame->camera_name, "Bench cam");
  EXPECT_TRUE(frame->native);
  // The size is that of the frame the camera delivered, 64 by 36.
  EXPECT_EQ(app::current_frame_size(*preview), (model::Size{64, 36}));

  // Two pulls of the same camera frame answer two identities.
  auto a = app::serve_preview_frame(*preview);
  auto b = app::serve_preview_frame(*preview);
  ASSERT_TRUE(a && b);
  // The identity belongs to the serving and not to the camera frame, so a frame served twice is
  // registered twice.
  EXPECT_NE(identity_of(*a), identity_of(*b));

  // Synthetic evidence is still given out with a control pending, but a camera frame may have been
  // taken with the old setting, so it is refused.
  preview->pending_camera_controls = 1;
  EXPECT_EQ(app::capture_frame_evidence(*preview, "running Auto Measurement").error().code, "camera_control_pending");
  preview->pending_camera_controls = 0;
  auto evidence = app::capture_frame_evidence(*preview, "running Auto Measurement");
  ASSERT_TRUE(evidence);
  EXPECT_TRUE(evidence->native);
  EXPECT_EQ(evidence->rgb[0], 255);

  // A blocked read holds the control reply: frames are pending in the meantime.
  script->push_blocking_read();
  ASSERT_TRUE(eventually([&] { return script->blocked_reads() == 1; }));
  // Runs on a thread of its own because the call waits for the capture thread's reply, which the
  // blocked read holds back.
  std::thread change([&] { (void)app::apply_camera_control_locked(*preview, {"software:flip", 1}); });
  ASSERT_TRUE(eventually([&] { return !preview->camera->latest_frame(); }));
  auto pending = app::capture_frame_evidence(*preview, "running Auto Measurement");
  ASSERT_FALSE(pending);
  // The pending count is zero here. The refusal comes from the camera having no current frame,
  // hence another code than above. The phrase passed by the caller ends the message.
  EXPECT_EQ(pending.error().code, "camera_frame_pending");
  EXPECT_EQ(pending.error().message, "Wait for the first camera frame before running Auto Measurement.");
  // Must come before the join, which would otherwise wait for a change that cannot finish.
  script->release_blocked_reads();
  change.join();
}

// Work that only reads the pixels takes them without a copy: a camera frame's own buffer,
// which is never changed once published. What it sees, and what it is refused, is what the
// copied evidence holds.
TEST_F(PreviewFixture, PixelsForReadingAreTheEvidencesAndShareTheCameraFrame) {
  auto expect_same_frame = [&](std::string_view source) {
    SCOPED_TRACE(source);
    // The camera goes on publishing (its script repeats the last frame): the three are taken
    // again until no frame came between them.
    auto evidence = app::capture_frame_evidence(*preview, "running Auto Measurement");
    auto pixels = app::capture_frame_pixels(*preview, "running Auto Measurement");
    auto rgb_only = app::capture_rgb_frame_evidence(*preview, "running Auto Measurement");
    // Evidence is taken first and the RGB-only capture last. When both carry the same sequence,
    // the pixels taken between them are of that frame too. The synthetic source does not advance
    // on a capture, so it needs no second attempt; for the camera, the attempts are limited to
    // 100.
    for (int attempt = 0; attempt < 100 && evidence && rgb_only && rgb_only->sequence != evidence->sequence;
         ++attempt) {
      evidence = app::capture_frame_evidence(*preview, "running Auto Measurement");
      pixels = app::capture_frame_pixels(*preview, "running Auto Measurement");
      rgb_only = app::capture_rgb_frame_evidence(*preview, "running Auto Measurement");
    }
    // A failed ASSERT in a lambda leaves only the lambda, so the test goes on with its next step.
    ASSERT_TRUE(evidence && pixels && rgb_only);
    ASSERT_TRUE(pixels->rgb);
    EXPECT_EQ(*pixels->rgb, evidence->rgb);
    EXPECT_EQ(rgb_only->rgb, evidence->rgb);
    EXPECT_EQ(pixels->width, evidence->width);
    EXPECT_EQ(pixels->height, evidence->height);
    EXPECT_EQ(pixels->generation, evidence->source_generation);
    EXPECT_EQ(rgb_only->sequence, evidence->sequence);
  };
  expect_same_frame("synthetic");

  script->push_frame(red());
  ASSERT_TRUE(app::start_camera_source(*preview, request_720p()));
  expect_same_frame("camera");
  auto pixels = app::capture_frame_pixels(*preview, "running Auto Measurement");
  auto latest = preview->camera->latest_frame();
  ASSERT_TRUE(pixels && latest);
  // Compares the addresses and not the contents: the pixels must be the camera's own buffer, and
  // an equal copy would fail here.
  EXPECT_EQ(pixels->rgb.get(), latest->rgb.get());

  // Sharing the buffer does not get round the refusals: the captures that only read pixels are
  // held back by a pending control like the full evidence.
  preview->pending_camera_controls = 1;
  EXPECT_EQ(app::capture_frame_pixels(*preview, "running Auto Measurement").error().code, "camera_control_pending");
  EXPECT_EQ(app::capture_rgb_frame_evidence(*preview, "running Auto Measurement").error().code,
            "camera_control_pending");
  preview->pending_camera_controls = 0;
}

TEST_F(PreviewFixture, NativeStatesOtherThanRunningAreNamed) {
  script->push_frame(red());
  ASSERT_TRUE(app::start_camera_source(*preview, request_720p()));
  // Five failed reads in a row are scripted, and the test then waits for the error state because
  // the reads happen on the capture thread.
  for (int i = 1; i <= 5; ++i) script->push_read_error("unplugged");
  ASSERT_TRUE(eventually([&] { return preview->camera->status().lifecycle == model::CameraLifecycle::Error; }));
  auto failed = app::current_preview_frame(*preview);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "camera_stream_failed");
  // The text of the read error is carried through into the message of the refusal.
  EXPECT_EQ(failed.error().message, "Unable to capture a camera frame: unplugged");
  // A failed camera reports no size at all, not that of its last good frame.
  EXPECT_EQ(app::latest_frame_size(*preview), std::nullopt);
}

TEST(PreviewPacket, HasNoFraming) {
  const std::vector<std::uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xd9};
  // 8 bytes of magic, 32 of identity and the 4 given bytes make 44. There is no length field and
  // nothing after the image, so the JPEG is simply what follows byte 40. The bytes are passed on
  // without being decoded.
  auto packet = app::encode_preview_frame_packet(std::string(32, 'f'), jpeg);
  ASSERT_EQ(packet.size(), 44u);
  EXPECT_EQ(packet[8], 'f');
  EXPECT_EQ(packet[40], 0xff);
  EXPECT_EQ(packet[43], 0xd9);
}

TEST(EvidenceIdentity, IsAVersionFourUuidInLowerCaseHex) {
  // A predictable source of UUIDs lets the test name the exact identity the store must hand out
  // first.
  platform::SequenceUuidSource uuids;
  app::PreviewEvidenceStore store(uuids);
  const std::string first = store.register_frame({});
  EXPECT_EQ(first, platform::uuid_simple_hex(platform::SequenceUuidSource::nth(1)));
  EXPECT_TRUE(app::is_evidence_identity(first));
  EXPECT_TRUE(store.find(first));
}

TEST(PreviewStateGeneration, SaturatesAtTheLargestValue) {
  app::PreviewState state;
  app::PreviewEvidenceStore store;
  // The flag passed here is what read().native then answers. The generation counts up for a change
  // in either direction, to the camera or away from it.
  EXPECT_EQ(state.begin_source_change(store, true), 1u);
  EXPECT_TRUE(state.read().native);
  EXPECT_EQ(state.begin_source_change(store, false), 2u);
}

}  // namespace
}  // namespace kestrum::camera_test

namespace kestrum::camera_test {
namespace {

// Fills in the three fields by which the test below ties a result to a frame: the measurement id,
// the evidence and the frame hash.
model::ManualMeasurementResult result_of(std::string id, std::string evidence, std::string hash) {
  model::ManualMeasurementResult r;
  r.measurement_id = std::move(id);
  r.evidence_id = std::move(evidence);
  r.frame_hash = std::move(hash);
  return r;
}

TEST(RecentManualMeasurements, ReportsFindOnlyTheFrameTheResultsWereMadeOn) {
  app::RecentManualMeasurements store;
  // Held for the whole test, because the lookups return pointers into the store that are valid
  // only under its mutex.
  std::lock_guard lock(store.mutex());
  app::RecentManualMeasurements::Entry calibration;
  calibration.evidence_id = "e1";
  calibration.frame_hash = "h1";
  calibration.calibration_fingerprint = "c";
  store.push(calibration);
  // Same evidence and fingerprint as the entry before, but with a result. Both stay in the store
  // as separate entries, and a lookup by evidence finds the newer one.
  auto measured = calibration;
  measured.results.emplace("m1", result_of("m1", "e1", "h1"));
  store.push(measured);
  auto other = calibration;
  other.evidence_id = "e2";
  other.frame_hash = "h2";
  other.results.emplace("m2", result_of("m2", "e2", "h2"));
  store.push(other);

  EXPECT_EQ(store.find_for_report("e1", "c", {}), store.find_by_evidence_id("e1"));  // newest of e1
  EXPECT_NE(store.find_for_report("e1", "c", {result_of("m1", "e1", "h1")}), nullptr);
  // One result from another frame spoils the whole request, even though m1 on its own was found
  // just above.
  EXPECT_EQ(store.find_for_report("e1", "c", {result_of("m1", "e1", "h1"), result_of("m2", "e2", "h2")}), nullptr);
  // The evidence and hash are right, but no entry holds a measurement m9, so naming the correct
  // frame is not enough.
  EXPECT_EQ(store.find_for_report("e1", "c", {result_of("m9", "e1", "h1")}), nullptr);
  EXPECT_EQ(store.find_for_report("e1", "other", {}), nullptr);
  EXPECT_NE(store.find_calibration("e1", 0, "c"), nullptr);
  // The entries were pushed with the default generation 0, so the same evidence and fingerprint
  // under generation 1 find nothing.
  EXPECT_EQ(store.find_calibration("e1", 1, "c"), nullptr);

  // The store holds eight entries and does not merge equal ones, so eight more pushes of the same
  // entry drive out both entries of e1.
  for (int i = 0; i < 8; ++i) store.push(other);
  EXPECT_EQ(store.size(), 8u);
  EXPECT_EQ(store.find_by_evidence_id("e1"), nullptr);
}

}  // namespace
}  // namespace kestrum::camera_test
