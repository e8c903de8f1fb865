// The reader and writer forms of the automatic-measurement request and answer records, compiled here once for every
// file that reads or writes them.
#include "records/auto_measurement_requests.hpp"

namespace kestrum::records {

template struct RecordForms<model::AutoMeasurementRunRequest>;
template struct RecordForms<model::AutoMeasurementRepeatabilityRequest>;
template struct RecordForms<model::AutoMeasurementEdgePreviewRequest>;
template struct RecordForms<model::AutoMeasurementExportRequest>;
template struct RecordForms<model::AutoMeasurementExportReceipt>;
template struct RecordForms<model::AutoMeasurementRepeatabilityResult>;
template struct RecordForms<model::AutoMeasurementEdgePreview>;

}  // namespace kestrum::records
