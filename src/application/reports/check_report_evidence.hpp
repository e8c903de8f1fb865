// The two checks an export makes before a report is written: the result the page sends must
// still be the one computed on the frames the system kept, and the report is then made from
// the kept copies, never from the page's. Each takes the entry the command found in its
// store (or none) while it holds the store's lock, and answers copies that outlive the lock.
//
// Refusals: "inspection_report_evidence_missing" / "_mismatch" (the four identity texts
// compared byte for byte: context, reference of the result, reference id, raw image hash);
// "measurement_report_evidence_missing", "measurement_report_calibration_mismatch",
// "measurement_report_evidence_mismatch" (evidence identity, frame hash and a kept result
// for every measurement id), and the fingerprint's own failure.
//
// Usage (export commands, under the store lock):
//   auto evidence = check_inspection_report_evidence(recent.find(result.evidence_context_id),
//                                                    request.result, request.reference);
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "model/command_error.hpp"
#include "model/geometry.hpp"
#include "model/inspection.hpp"
#include "model/manual_measurement.hpp"
#include "model/reference.hpp"
#include "records/calibration_fingerprint.hpp"

namespace kestrum::application {

struct InspectionEvidence {
  model::ReferenceInspectionResult result;
  std::vector<std::uint8_t> frame_rgb;
  model::ReferenceAsset reference;
  std::vector<std::uint8_t> reference_rgb;
  model::Size frame_size;
};

struct MeasurementEvidence {
  std::vector<std::uint8_t> frame_rgb;
  model::Size frame_size;
  std::vector<model::ManualMeasurementResult> results;  // the kept copies, in request order
};

model::CommandError inspection_evidence_missing_error();
// Nothing when the kept result and reference are those the page names.
std::expected<void, model::CommandError> match_inspection_evidence(const model::ReferenceInspectionResult& kept_result,
                                                                   const model::ReferenceAsset& kept_reference,
                                                                   const model::ReferenceInspectionResult& exported,
                                                                   const model::ReferenceAsset& selected);

model::CommandError measurement_evidence_missing_error();
model::CommandError measurement_calibration_mismatch_error();
model::CommandError measurement_evidence_mismatch_error();

// `Entry` is a recent-inspection store entry: result, frame_rgb, reference, reference_rgb,
// frame_size.
template <typename Entry>
std::expected<InspectionEvidence, model::CommandError> check_inspection_report_evidence(
    const Entry* entry, const model::ReferenceInspectionResult& exported, const model::ReferenceAsset& selected) {
  if (entry == nullptr) return std::unexpected(inspection_evidence_missing_error());
  if (auto matched = match_inspection_evidence(entry->result, entry->reference, exported, selected); !matched) {
    return std::unexpected(std::move(matched.error()));
  }
  return InspectionEvidence{entry->result, entry->frame_rgb, entry->reference, entry->reference_rgb,
                            entry->frame_size};
}

// `Entry` is a recent manual-measurement store entry: frame (rgb, width, height),
// evidence_id, frame_hash, calibration_fingerprint and results keyed by measurement id.
template <typename Entry>
std::expected<MeasurementEvidence, model::CommandError> check_measurement_report_evidence(
    const Entry* entry, const std::vector<model::ManualMeasurementResult>& requested,
    const std::optional<model::CalibrationInfo>& calibration) {
  if (entry == nullptr) return std::unexpected(measurement_evidence_missing_error());
  auto fingerprint = records::fingerprint_calibration(calibration);
  if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));
  if (*fingerprint != entry->calibration_fingerprint) return std::unexpected(measurement_calibration_mismatch_error());
  std::vector<model::ManualMeasurementResult> kept;
  kept.reserve(requested.size());
  for (const auto& result : requested) {
    auto found = entry->results.find(result.measurement_id);
    if (result.evidence_id != entry->evidence_id || result.frame_hash != entry->frame_hash ||
        found == entry->results.end()) {
      return std::unexpected(measurement_evidence_mismatch_error());
    }
    kept.push_back(found->second);
  }
  return MeasurementEvidence{entry->frame.rgb, model::Size{entry->frame.width, entry->frame.height},
                             std::move(kept)};
}

}  // namespace kestrum::application
