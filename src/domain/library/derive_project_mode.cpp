/*
 * Works on its own copy of the draft and overwrites any mode already set, so the result depends
 * only on the content fields tested here.
 */
#include "domain/library/derive_project_mode.hpp"

namespace kestrum::domain {

model::ProjectDraft derive_project_mode(model::ProjectDraft draft) {
  const bool inspection = draft.reference.has_value() || !draft.rois.empty();
  const bool measurement =
      draft.calibration.has_value() || !draft.manual_measurements.empty() || draft.has_auto_measurement;
  using enum model::ProjectMode;
  draft.mode = inspection && measurement ? Mixed : inspection ? Inspection : measurement ? Measurement : Basic;
  return draft;
}

}  // namespace kestrum::domain
