// The reader and writer forms of the workflow records, compiled here once for every
// file that reads or writes them.
#include "records/workflow.hpp"

namespace kestrum::records {

template struct RecordForms<model::WorkflowStepRunResult>;
template struct RecordForms<model::WorkflowRunResult>;
template struct RecordForms<model::WorkflowOperationIntent>;
template struct RecordForms<model::WorkflowCommitJournal>;
template struct RecordForms<model::WorkflowReconciliationReceipt>;
template struct RecordForms<model::WorkflowRunHistoryItem>;
template struct RecordForms<model::WorkflowOverviewNode>;
template struct RecordForms<model::WorkflowOverviewTree>;
template struct RecordForms<model::SetupReadiness>;
template struct RecordForms<model::WorkflowOverview>;

}  // namespace kestrum::records
