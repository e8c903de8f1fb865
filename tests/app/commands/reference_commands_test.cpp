// The reference commands in process, through the dispatcher on the synthetic source: a
// capture stores the served frame's own JPEG under the source's name; inspections of the same
// frame are kept under their own evidence context ids, at most eight; a frame size mismatch
// answers before the store is read; a source change during an inspection answers
// "frame_source_changed" and keeps nothing; a work unit that stops answers its task failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include "app/commands/in_process_commands.hpp"
#include "application/references/reference_store.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/durable_test_support.hpp"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;

// A store that passes every call on, counts the reads, and can change the frame source in
// the middle of a read, as a camera stop during an inspection would.
class WatchedStore final : public application::ReferenceStore {
 public:
  // The preview source is held by reference, so this store must not be read once the AppState it
  // came from is gone.
  WatchedStore(std::shared_ptr<application::ReferenceStore> inner, PreviewSource& preview)
      : inner_(std::move(inner)), preview_(preview) {}
  std::expected<void, model::CommandError> write(const model::ReferenceAsset& asset,
                                                std::span<const std::uint8_t> raw) override {
    return inner_->write(asset, raw);
  }
  std::expected<application::LoadedReference, model::CommandError> read(const model::ReferenceAsset& asset) override {
    ++reads;
    // The change is made before the inner read, which still returns the intact reference, so the
    // source change alone can turn the inspection into a refusal. begin_source_change waits while
    // the preview state lock is held, so this also relies on the inspection not holding that lock
    // while it reads the store.
    if (change_source_on_read) preview_.state->begin_source_change(*preview_.evidence, false);
    return inner_->read(asset);
  }
  platform::UuidSource& uuids() override { return inner_->uuids(); }
  const platform::Clock& clock() const override { return inner_->clock(); }

  // Both members are atomic because the test thread uses them while a command may be reading the
  // store on a runtime thread.
  std::atomic<int> reads{0};
  std::atomic<bool> change_source_on_read{false};

 private:
  std::shared_ptr<application::ReferenceStore> inner_;
  PreviewSource& preview_;
};

class ReferenceCommandsTest : public testing::InProcessCommands {
 protected:
  void SetUp() override {
    InProcessCommands::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone. Without this check the
    // next line would dereference a null state_.
    if (HasFatalFailure()) return;
    // The wrapper takes the original store as its inner store and then its place in the state.
    // This comes before start(), so the dispatcher is built on a state that already has the
    // counting store.
    store_ = std::make_shared<WatchedStore>(state_->reference_library, *state_->preview);
    state_->reference_library = store_;
    start();
  }

  // The camera name asked for differs on purpose from the name of the synthetic source, so a test
  // can tell which of the two was stored.
  std::string capture_body() const {
    return R"({"request":{"cameraName":"Front camera","requestedResolution":"1280 x 720","rois":[)"
           R"({"id":"a","name":"A","rect":{"x":100,"y":100,"width":200,"height":150},"isAlignmentRoi":true},)"
           R"({"id":"b","name":"B","rect":{"x":700,"y":300,"width":120,"height":90},"isAlignmentRoi":false}]}})";
  }
  // The reference is spliced in as raw JSON, so the whole body of a capture answer can be passed
  // as it is. The ROIs repeat those of capture_body, and alignmentRoiId names the one marked as
  // the alignment ROI.
  static std::string inspect_body(const std::string& reference_json) {
    return R"({"request":{"reference":)" + reference_json +
           R"(,"rois":[{"id":"a","name":"A","rect":{"x":100,"y":100,"width":200,"height":150},"isAlignmentRoi":true},)"
           R"({"id":"b","name":"B","rect":{"x":700,"y":300,"width":120,"height":90},"isAlignmentRoi":false}],)"
           R"("comparison":{"differenceThresholdPercent":2,"pixelThreshold":40,"noiseReductionEnabled":true},)"
           R"("alignment":{"enabled":true,"alignmentRoiId":"a","maximumSearchRangePixels":40,"minimumScore":0.5,)"
           R"("localRefinementEnabled":false,"localSearchRangePixels":0,"minimumLocalMatchScore":0.5}}})";
  }
  static std::string member(const json::Value& v, std::string_view key) {
    const json::Value* found = v.is_object() ? v.as_object().find(key) : nullptr;
    return found && found->is_string() ? found->as_string() : "<none>";
  }
  // Counts how many of the ids in seen_ids_ are still kept, not how many results the store holds.
  // A result whose id was not recorded is not counted. The lock is taken here, so callers must not
  // hold it already.
  std::size_t kept_results() {
    auto& recent = *state_->recent_inspection_results;
    std::lock_guard lock(recent.mutex());
    std::size_t n = 0;
    for (const auto& id : seen_ids_) n += recent.find(id) != nullptr;
    return n;
  }

  std::shared_ptr<WatchedStore> store_;
  std::vector<std::string> seen_ids_;
};

TEST_F(ReferenceCommandsTest, ACaptureStoresTheServedFrameAndItsInspectionsAreKeptEachUnderItsOwnId) {
  ASSERT_EQ(call("get_preview_frame", "{}").kind, CommandAnswer::Kind::bytes);
  const CommandAnswer served = call("get_preview_frame", "{}");
  ASSERT_EQ(served.kind, CommandAnswer::Kind::bytes);
  // The answer carries 8 bytes and then the 32 characters of the evidence identity, so the JPEG
  // begins at offset 40.
  const std::string served_jpeg = served.body.substr(8 + 32);

  CommandAnswer captured = call("capture_reference", capture_body());
  ASSERT_EQ(captured.kind, CommandAnswer::Kind::json) << captured.body;
  json::Value asset = json::parse(captured.body).value();
  // The request said "Front camera"; the stored name is the one the source reports.
  EXPECT_EQ(member(asset, "cameraName"), "Synthetic camera");
  const std::string id = member(asset, "id");
  // The comparison is byte for byte, so a capture that encoded the picture again would fail here.
  EXPECT_EQ(platform::testing::read_file(root() / "references" / id / "reference_raw.jpg"), served_jpeg);
  EXPECT_NE(captured.body.find(R"("frameSize":{"width":1280,"height":720})"), std::string::npos);

  for (int i = 0; i < 2; ++i) {
    json::Value result = ok("inspect_reference", inspect_body(captured.body));
    EXPECT_EQ(member(result, "decision"), "ok") << json::to_compact_text(result);
    EXPECT_EQ(member(result, "referenceId"), id);
    seen_ids_.push_back(member(result, "evidenceContextId"));
    EXPECT_EQ(seen_ids_.back().size(), 32u);
  }
  EXPECT_NE(seen_ids_[0], seen_ids_[1]);
  EXPECT_EQ(kept_results(), 2u);
  {
    // find() returns a pointer to an entry of the store, so the lock is held for as long as the
    // entry is read. The enclosing block releases it before the next inspections add their results
    // to the same store.
    auto& recent = *state_->recent_inspection_results;
    std::lock_guard lock(recent.mutex());
    const auto* entry = recent.find(seen_ids_[1]);
    ASSERT_NE(entry, nullptr);
    // Three bytes for each pixel: 1280 × 720 × 3 = 2,764,800 bytes.
    EXPECT_EQ(entry->frame_rgb.size(), std::size_t{1280} * 720 * 3);
    EXPECT_EQ(entry->reference_rgb.size(), std::size_t{1280} * 720 * 3);
    EXPECT_EQ(entry->reference.id, id);
    EXPECT_EQ(entry->frame_size, (model::Size{1280, 720}));
    EXPECT_EQ(entry->result.evidence_context_id, seen_ids_[1]);
  }

  // Eight are kept: a ninth inspection evicts the first.
  for (int i = 2; i < 9; ++i) seen_ids_.push_back(member(ok("inspect_reference", inspect_body(captured.body)), "evidenceContextId"));
  // Two inspections and then seven more make nine ids, so index 0 has gone and 1 to 8 remain. The
  // lock is held to the end of the test, so no command may be called after this line.
  std::lock_guard lock(state_->recent_inspection_results->mutex());
  EXPECT_EQ(state_->recent_inspection_results->find(seen_ids_[0]), nullptr);
  for (int i = 1; i < 9; ++i) EXPECT_NE(state_->recent_inspection_results->find(seen_ids_[i]), nullptr) << i;
}

TEST_F(ReferenceCommandsTest, RefusalsComeBeforeTheStoreIsReadAndKeepNothing) {
  CommandAnswer captured = call("capture_reference", capture_body());
  ASSERT_EQ(captured.kind, CommandAnswer::Kind::json) << captured.body;
  seen_ids_.push_back(member(ok("inspect_reference", inspect_body(captured.body)), "evidenceContextId"));
  // The inspection above has already read the store, so later counts are compared with this value
  // and not with zero.
  const int reads = store_->reads;

  std::string wide = captured.body;
  // The text replaced is 25 characters long and occurs in the frame size; the ROI rectangles have
  // other widths. If it were not found, replace() would throw and the test would fail instead of
  // sending an unchanged body.
  wide.replace(wide.find(R"("width":1280,"height":720)"), 25, R"("width":1920,"height":1080)");
  CommandAnswer mismatch = call("inspect_reference", inspect_body(wide));
  EXPECT_EQ(mismatch.body,
            R"({"code":"reference_frame_mismatch","message":"Reference is 1920 × 1080, but the current frame is 1280 × 720.","recoverable":true})");
  EXPECT_EQ(store_->reads, reads);

  // A camera stop while the inspection runs: the answer is the source change.
  store_->change_source_on_read = true;
  CommandAnswer changed = call("inspect_reference", inspect_body(captured.body));
  // Cleared before the inspections below, which would otherwise be refused in the same way.
  store_->change_source_on_read = false;
  EXPECT_EQ(changed.body,
            R"({"code":"frame_source_changed","message":"The camera source or its controls changed while this operation was running. Run it again on the current frame source.","recoverable":true})");
  // One more read shows that this refusal comes after the store was read, unlike the size mismatch
  // above.
  EXPECT_EQ(store_->reads, reads + 1);
  // Nothing was kept for it: seven more inspections fill the store to eight, and the one
  // from before the refusals is still among them.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(ok("inspect_reference", inspect_body(captured.body)).is_object());
  // seen_ids_ holds just the first id. One result and seven more make eight, so it survives; had
  // the refused inspection been kept, there would be nine and this count would be 0.
  EXPECT_EQ(kept_results(), 1u) << "a refused inspection took a place in the store";
}

TEST_F(ReferenceCommandsTest, AWorkUnitThatStopsAnswersItsTaskFailureAndStoresNothing) {
  CommandAnswer captured = call("capture_reference", capture_body());
  ASSERT_EQ(captured.kind, CommandAnswer::Kind::json);
  struct Case {
    const char* command;
    std::string body;
    const char* prefix;
  };
  const Case cases[] = {
      {"capture_reference", capture_body(),
       R"({"code":"reference_task_failed","message":"The reference task stopped unexpectedly: )"},
      {"inspect_reference", inspect_body(captured.body),
       R"({"code":"reference_inspection_task_failed","message":"The reference inspection task stopped unexpectedly: )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The fault is chosen by command name. Both bodies are valid requests, so the error can come
    // from the fault alone.
    runtime_->inject_work_unit_fault(c.command);
    const CommandAnswer answer = call(c.command, c.body);
    runtime_->inject_work_unit_fault("");
    // The start and the end are checked apart because the reason between them is not fixed by this
    // test.
    EXPECT_TRUE(answer.body.starts_with(c.prefix)) << answer.body;
    EXPECT_TRUE(answer.body.ends_with(R"(","recoverable":false})")) << answer.body;
  }
  // The one entry is the capture made at the top; the capture that failed left no folder behind.
  EXPECT_EQ(platform::testing::list_names(root() / "references").size(), 1u);
}

}  // namespace
}  // namespace kestrum::app
