// The requests that carry a recipe document into the workflow and batch commands: run a
// workflow, acknowledge or reconcile an operation, start a batch. Plain values, kept apart from
// the run results and the batch records so that the many files reading those need not see the
// recipe's.
#pragma once

#include <string>

#include "model/recipe.hpp"

namespace kestrum::model {

struct WorkflowRunRequest {
  std::string operation_id;  // any UUID text; the command canonicalises it
  RecipeDocument recipe;
  bool recover_only = false;
  friend bool operator==(const WorkflowRunRequest&, const WorkflowRunRequest&) = default;
};

struct WorkflowOperationAcknowledgementRequest {
  std::string operation_id;  // any text; the command decides whether it names an operation
  RecipeDocument recipe;
  friend bool operator==(const WorkflowOperationAcknowledgementRequest&,
                         const WorkflowOperationAcknowledgementRequest&) = default;
};

struct WorkflowOperationReconciliationRequest {
  std::string operation_id;
  RecipeDocument recipe;
  friend bool operator==(const WorkflowOperationReconciliationRequest&,
                         const WorkflowOperationReconciliationRequest&) = default;
};

struct BatchStartRequest {
  RecipeDocument recipe;
  friend bool operator==(const BatchStartRequest&, const BatchStartRequest&) = default;
};

}  // namespace kestrum::model
