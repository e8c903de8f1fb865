// JSON forms of the requests that carry a recipe document into the workflow and batch
// commands: run a workflow, acknowledge or reconcile an operation, start a batch. Read only
// (from the command's "request" argument), never written; the operation identifier is any
// text here, the commands decide whether it names an operation.
#pragma once

#include <string_view>

#include "model/workflow_requests.hpp"
#include "records/describe.hpp"
#include "records/recipe.hpp"

namespace kestrum::records {

template <>
struct Describe<model::WorkflowRunRequest> {
  using R = model::WorkflowRunRequest;
  static constexpr std::string_view name = "WorkflowRunRequest";
  static constexpr auto members =
      MemberList{required("operationId", &R::operation_id), required("recipe", &R::recipe),
                 defaulted("recoverOnly", &R::recover_only)};
};

// The acknowledgement and reconciliation requests have the same two members; each keeps its
// own name in the reader's texts.
template <class R>
struct OperationRequestMembers {
  static constexpr auto members =
      MemberList{required("operationId", &R::operation_id), required("recipe", &R::recipe)};
};

template <>
struct Describe<model::WorkflowOperationAcknowledgementRequest>
    : OperationRequestMembers<model::WorkflowOperationAcknowledgementRequest> {
  static constexpr std::string_view name = "WorkflowOperationAcknowledgementRequest";
};

template <>
struct Describe<model::WorkflowOperationReconciliationRequest>
    : OperationRequestMembers<model::WorkflowOperationReconciliationRequest> {
  static constexpr std::string_view name = "WorkflowOperationReconciliationRequest";
};

template <>
struct Describe<model::BatchStartRequest> {
  using R = model::BatchStartRequest;
  static constexpr std::string_view name = "BatchStartRequest";
  static constexpr auto members = MemberList{required("recipe", &R::recipe)};
};

// Compiled once, in records/instantiate/workflow_requests.cpp.
extern template struct RecordForms<model::WorkflowRunRequest>;
extern template struct RecordForms<model::WorkflowOperationAcknowledgementRequest>;
extern template struct RecordForms<model::WorkflowOperationReconciliationRequest>;
extern template struct RecordForms<model::BatchStartRequest>;

}  // namespace kestrum::records
