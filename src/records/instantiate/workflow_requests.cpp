// The reader and writer forms of the workflow request records, compiled here once for every
// file that reads or writes them.
#include "records/workflow_requests.hpp"

namespace kestrum::records {

template struct RecordForms<model::WorkflowRunRequest>;
template struct RecordForms<model::WorkflowOperationAcknowledgementRequest>;
template struct RecordForms<model::WorkflowOperationReconciliationRequest>;
template struct RecordForms<model::BatchStartRequest>;

}  // namespace kestrum::records
