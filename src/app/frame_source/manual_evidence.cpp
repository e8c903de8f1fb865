// Frozen-evidence bodies of the calibration and manual measurement commands, with the frame
// hash and calibration fingerprint they record. A failure never changes the recent store.
#include "app/frame_source/manual_evidence.hpp"

#include "domain/image/frame_hash.hpp"
#include "domain/manual_measurement/calibrate_from_points.hpp"
#include "domain/manual_measurement/compute_manual_metrics.hpp"
#include "records/calibration_fingerprint.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

// Ties calibrations and manual measurements to the exact preview frame the user worked on. Both
// commands freeze that frame through freeze_manual_evidence, require the request's frame size to
// match it, and store it in the recent entries with its hash and the calibration fingerprint. An
// entry is identified by evidence identity, source generation and fingerprint, so measurements
// with the same calibration on the same frame gather in one entry. Where the preview state lock
// and the recent lock are both held, the state lock is taken first.
bool same_size(const FrameEvidence& frame, const model::Size& size) {
  return frame.width == size.width && frame.height == size.height;
}

}  // namespace

// The preview store keeps only a few frames, so a frame still being measured may already be
// evicted there; the copy in a recent entry then takes over.
std::expected<FrameEvidence, CommandError> freeze_manual_evidence(const PreviewSource& source,
                                                                  const RecentManualMeasurements& recent,
                                                                  const std::string& evidence_id) {
  auto resolved = resolve_preview_evidence(source, evidence_id);
  if (resolved) return resolved;
  std::optional<FrameEvidence> kept;
  {
    // The entry is copied within this block, because another push may evict it once the lock is
    // gone. Releasing the lock here also keeps it from being held during the generation check
    // below.
    std::lock_guard lock(recent.mutex());
    if (const auto* entry = recent.find_by_evidence_id(evidence_id)) kept = entry->frame;
  }
  // With no recent entry either, the caller gets the first lookup's error, such as an expired or
  // malformed identity.
  if (!kept) return resolved;
  if (auto unchanged = check_frame_source_unchanged(source, kept->source_generation); !unchanged) {
    return std::unexpected(unchanged.error());
  }
  return std::move(*kept);
}

std::expected<model::CalibrationInfo, CommandError> calibrate_on_frozen_evidence(
    const PreviewSource& source, RecentManualMeasurements& recent, const model::CalibrationRequest& request) {
  auto frozen = freeze_manual_evidence(source, recent, request.evidence_id);
  if (!frozen) return std::unexpected(frozen.error());
  if (!same_size(*frozen, request.frame_size)) {
    return std::unexpected(CommandError::make_recoverable(
        "measurement_frame_mismatch", "The calibration frame size does not match the frozen preview evidence."));
  }
  auto calibration = domain::calibrate_from_points(request);
  if (!calibration) return std::unexpected(calibration.error());
  // Repeated after the calibration, since the source may have changed since the frame was frozen.
  if (auto unchanged = check_frame_source_unchanged(source, frozen->source_generation); !unchanged) {
    return std::unexpected(unchanged.error());
  }
  // Hash and fingerprint are computed before the recent lock is taken, which keeps the hold short,
  // and before the frame is moved into the entry.
  std::string frame_hash = domain::frame_hash(frozen->rgb);
  auto fingerprint = records::fingerprint_calibration(*calibration);
  if (!fingerprint) return std::unexpected(fingerprint.error());

  std::lock_guard lock(recent.mutex());
  // Repeating the same calibration on the same frame keeps the existing entry, so the measurements
  // already recorded in it are not lost.
  if (recent.find_calibration(request.evidence_id, frozen->source_generation, *fingerprint) == nullptr) {
    recent.push({std::move(*frozen), request.evidence_id, std::move(frame_hash), std::move(*fingerprint), {}});
  }
  return calibration;
}

std::expected<model::ManualMeasurementResult, CommandError> measure_on_frozen_evidence(
    const PreviewSource& source, RecentManualMeasurements& recent, model::ManualMeasurementEvaluationRequest request) {
  // The fingerprint, identity and frame size are taken out first, because the request is moved
  // into compute_manual_metrics below.
  auto fingerprint = records::fingerprint_calibration(request.calibration);
  if (!fingerprint) return std::unexpected(fingerprint.error());
  const std::string evidence_id = request.evidence_id;
  const model::Size frame_size = request.frame_size;
  auto measured = domain::compute_manual_metrics(std::move(request));
  if (!measured) return std::unexpected(measured.error());
  auto frozen = freeze_manual_evidence(source, recent, evidence_id);
  if (!frozen) return std::unexpected(frozen.error());
  if (!same_size(*frozen, frame_size)) {
    return std::unexpected(CommandError::make_recoverable(
        "measurement_frame_mismatch",
        "The manual measurement frame size does not match the frozen preview evidence."));
  }
  std::string frame_hash = domain::frame_hash(frozen->rgb);

  model::ManualMeasurementResult& result = *measured;
  // The generation check and the insertion share one hold of the preview state lock, so no
  // result of a replaced source is ever recorded.
  return source.state->with_lock([&](PreviewState::Snapshot now)
                                     -> std::expected<model::ManualMeasurementResult, CommandError> {
    if (now.generation != frozen->source_generation) return std::unexpected(frame_source_changed_error());
    std::lock_guard lock(recent.mutex());
    // A matching entry may come from calibrate_on_frozen_evidence or an earlier measurement. The
    // result is bound to that entry's frame and hash, which find_for_report later compares.
    if (auto* entry = recent.find_calibration(evidence_id, frozen->source_generation, *fingerprint)) {
      bind_evidence(result, entry->evidence_id, entry->frame, entry->frame_hash);
      // Measuring again under the same measurement_id replaces the earlier result instead of
      // adding a second one.
      entry->results.insert_or_assign(result.measurement_id, result);
    } else {
      // Must come before the next statement, which moves the frame and its hash away.
      bind_evidence(result, evidence_id, *frozen, frame_hash);
      RecentManualMeasurements::Entry fresh{std::move(*frozen), evidence_id, std::move(frame_hash),
                                            std::move(*fingerprint), {}};
      // The entry gets a copy, because the result itself is still returned to the caller.
      fresh.results.emplace(result.measurement_id, result);
      recent.push(std::move(fresh));
    }
    return std::move(result);
  });
}

}  // namespace kestrum::app
