// The reader and writer forms of the batch records, compiled here once for every
// file that reads or writes them.
#include "records/batch.hpp"

namespace kestrum::records {

template struct RecordForms<model::BatchRunItem>;
template struct RecordForms<model::BatchAutoMeasurementSummary>;
template struct RecordForms<model::BatchSessionInfo>;
template struct RecordForms<model::BatchLedger>;
template struct RecordForms<model::BatchSessionSummary>;
template struct RecordForms<model::BatchSummaryDocument>;
template struct RecordForms<model::BatchWorkspaceSnapshot>;

}  // namespace kestrum::records
