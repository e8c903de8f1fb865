// The reader and writer forms of the automatic-measurement quality records, compiled here once for every
// file that reads or writes them.
#include "records/auto_measurement_quality.hpp"

namespace kestrum::records {

template struct RecordForms<model::AutoMeasurementEdgePairQuality>;
template struct RecordForms<model::AutoMeasurementQuality>;
template struct RecordForms<model::AutoMeasurementRoiQuality>;
template struct RecordForms<model::AutoMeasurementImageQuality>;
template struct RecordForms<model::AutoMeasurementRoiGuidance>;
template struct RecordForms<model::AutoMeasurementConfidence>;
template struct RecordForms<model::AutoMeasurementTrustworthiness>;
template struct RecordForms<model::AutoMeasurementDiagnostics>;

}  // namespace kestrum::records
