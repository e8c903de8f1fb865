// The reader and writer forms of the automatic-measurement result records, compiled here once for every
// file that reads or writes them.
#include "records/auto_measurement_results.hpp"

namespace kestrum::records {

template struct RecordForms<model::AutoMeasurementToleranceResult>;
template struct RecordForms<model::AutoMeasurementValue>;
template struct RecordForms<model::AutoMeasurementToolResult>;
template struct RecordForms<model::AutoMeasurementBatchResult>;

}  // namespace kestrum::records
