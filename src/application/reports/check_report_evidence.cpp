// The identity texts are compared in a fixed order so that the same mismatch is always
// reported the same way; every mismatch gives one message, since the page can only re-run.
#include "application/reports/check_report_evidence.hpp"

namespace kestrum::application {

// Supplies the refusals of the report evidence checks and the identity comparison for inspections.
// The check templates look at the store entry, pick one of these errors or go on to copy the kept
// data. All of them are recoverable.
model::CommandError inspection_evidence_missing_error() {
  return model::CommandError::make_recoverable("inspection_report_evidence_missing",
                                               "Run reference inspection again before exporting its report.");
}

std::expected<void, model::CommandError> match_inspection_evidence(const model::ReferenceInspectionResult& kept_result,
                                                                   const model::ReferenceAsset& kept_reference,
                                                                   const model::ReferenceInspectionResult& exported,
                                                                   const model::ReferenceAsset& selected) {
  // Two ids tie the result to its run, and two fields tie the reference to its picture: a
  // reference with the same id but another raw image hash is refused. Measured values are not
  // compared.
  if (kept_result.evidence_context_id == exported.evidence_context_id &&
      kept_result.reference_id == exported.reference_id && kept_reference.id == selected.id &&
      kept_reference.raw_image_sha256 == selected.raw_image_sha256) {
    return {};
  }
  return std::unexpected(model::CommandError::make_recoverable(
      "inspection_report_evidence_mismatch", "The inspection result no longer matches the captured inspection evidence."));
}

model::CommandError measurement_evidence_missing_error() {
  return model::CommandError::make_recoverable("measurement_report_evidence_missing",
                                               "Recreate a manual measurement before exporting its report.");
}

// Tested before the individual results, so a request wrong in both ways gets this error.
model::CommandError measurement_calibration_mismatch_error() {
  return model::CommandError::make_recoverable(
      "measurement_report_calibration_mismatch",
      "The report calibration no longer matches the calibration used for the frozen manual measurement evidence.");
}

// One result that fails its identity test refuses the whole request.
model::CommandError measurement_evidence_mismatch_error() {
  return model::CommandError::make_recoverable(
      "measurement_report_evidence_mismatch", "The manual measurement results no longer match their frozen evidence frame.");
}

}  // namespace kestrum::application
