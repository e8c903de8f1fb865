// The outcome of checking a recipe before a run (findings, severity, summary lines) and the
// preview of the steps a run would take. Plain values; the setup check and the execution
// preview choose every text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enumerations.hpp"

namespace kestrum::model {

struct RecipeValidationIssue {
  RecipeValidationSeverity severity = RecipeValidationSeverity::Passed;
  RecipeValidationCategory category = RecipeValidationCategory::General;
  std::string code;
  std::string message;
  std::optional<std::string> next_action;
  friend bool operator==(const RecipeValidationIssue&, const RecipeValidationIssue&) = default;
};

struct RecipeValidationResult {
  RecipeValidationSeverity severity = RecipeValidationSeverity::Passed;
  std::vector<RecipeValidationIssue> issues;
  std::vector<std::string> summary_lines;
  friend bool operator==(const RecipeValidationResult&, const RecipeValidationResult&) = default;
};

struct RecipeExecutionPreviewStep {
  std::uint32_t step_index = 0;
  WorkflowStepType step_type = WorkflowStepType::Capture;
  std::string title;
  std::vector<std::string> detail_lines;
  RecipeExecutionPreviewSeverity severity = RecipeExecutionPreviewSeverity::Ready;
  std::string status_text;
  friend bool operator==(const RecipeExecutionPreviewStep&, const RecipeExecutionPreviewStep&) = default;
};

struct RecipeExecutionPreview {
  RecipeExecutionPreviewSeverity severity = RecipeExecutionPreviewSeverity::Ready;
  std::vector<RecipeExecutionPreviewStep> steps;
  std::vector<std::string> summary_lines;
  friend bool operator==(const RecipeExecutionPreview&, const RecipeExecutionPreview&) = default;
};

}  // namespace kestrum::model
