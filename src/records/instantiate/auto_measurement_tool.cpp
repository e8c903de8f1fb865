// The reader and writer forms of the automatic-measurement tool records, compiled here once for every
// file that reads or writes them.
#include "records/auto_measurement_tool.hpp"

namespace kestrum::records {

template struct RecordForms<model::AutoMeasurementSearchRoi>;
template struct RecordForms<model::AutoMeasurementEdgeSettings>;
template struct RecordForms<model::AutoMeasurementTolerance>;
template struct RecordForms<model::AutoMeasurementTool>;

}  // namespace kestrum::records
