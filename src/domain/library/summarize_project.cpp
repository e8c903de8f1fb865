/*
 * Builds project list entries in two ways that share one summary type: from a loaded document, or
 * from just a folder name when there is no document to read.
 */
#include "domain/library/summarize_project.hpp"

#include <string>

#include "domain/library/saturating_count.hpp"
#include "domain/library/summarize_recipe.hpp"

namespace kestrum::domain {

model::ProjectSummary summarize_project(const model::ProjectDocument& project) {
  const model::ProjectDraft& draft = project.draft;
  return model::ProjectSummary{
      .project_id = project.project_id,
      .name = draft.name,
      .mode = draft.mode,
      .revision = project.revision,
      .updated_at_ms = project.updated_at_ms,
      .frame_size = draft.frame_size,
      .roi_count = saturating_count(draft.rois.size()),
      .has_reference = draft.reference.has_value(),
      .has_calibration = draft.calibration.has_value(),
      .manual_measurement_count = saturating_count(draft.manual_measurements.size()),
      .unreadable = false,
  };
}

// Fields not assigned here keep the defaults of the summary type. The folder name serves as both
// the end of the id and the display name, so the list order, which compares names on equal times,
// can sort these entries by folder.
model::ProjectSummary unreadable_project_summary(std::string_view folder_name) {
  model::ProjectSummary summary;
  summary.project_id = std::string(kUnreadableIdPrefix) + std::string(folder_name);
  summary.name = std::string(folder_name);
  summary.mode = model::ProjectMode::Basic;
  summary.unreadable = true;
  return summary;
}

}  // namespace kestrum::domain
