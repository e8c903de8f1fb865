// JSON forms of the recipe setup check result and of the execution preview, nested in the
// overview and in every workflow run result. All members are always written; only an
// issue's nextAction may be absent when read.
#pragma once

#include <string_view>

#include "model/recipe_validation.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

template <>
struct Describe<model::RecipeValidationIssue> {
  using R = model::RecipeValidationIssue;
  static constexpr std::string_view name = "RecipeValidationIssue";
  static constexpr auto members =
      MemberList{required("severity", &R::severity), required("category", &R::category),
                 required("code", &R::code), required("message", &R::message),
                 none_able("nextAction", &R::next_action)};
};

template <>
struct Describe<model::RecipeValidationResult> {
  using R = model::RecipeValidationResult;
  static constexpr std::string_view name = "RecipeValidationResult";
  static constexpr auto members =
      MemberList{required("severity", &R::severity), required("issues", &R::issues),
                 required("summaryLines", &R::summary_lines)};
};

template <>
struct Describe<model::RecipeExecutionPreviewStep> {
  using R = model::RecipeExecutionPreviewStep;
  static constexpr std::string_view name = "RecipeExecutionPreviewStep";
  static constexpr auto members =
      MemberList{required("stepIndex", &R::step_index), required("stepType", &R::step_type),
                 required("title", &R::title), required("detailLines", &R::detail_lines),
                 required("severity", &R::severity), required("statusText", &R::status_text)};
};

template <>
struct Describe<model::RecipeExecutionPreview> {
  using R = model::RecipeExecutionPreview;
  static constexpr std::string_view name = "RecipeExecutionPreview";
  static constexpr auto members =
      MemberList{required("severity", &R::severity), required("steps", &R::steps),
                 required("summaryLines", &R::summary_lines)};
};

// Compiled once, in records/instantiate/recipe_validation.cpp.
extern template struct RecordForms<model::RecipeValidationIssue>;
extern template struct RecordForms<model::RecipeValidationResult>;
extern template struct RecordForms<model::RecipeExecutionPreviewStep>;
extern template struct RecordForms<model::RecipeExecutionPreview>;

}  // namespace kestrum::records
