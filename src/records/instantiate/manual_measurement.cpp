// The reader and writer forms of the manual-measurement records, compiled here once for every
// file that reads or writes them.
#include "records/manual_measurement.hpp"

namespace kestrum::records {

// These are explicit instantiation definitions, the counterparts of the extern template lines at
// the end of the header. Both lists name the same eighteen records and have to stay in step. A
// record that is extern in the header but has no line here leaves its non-inline forms without a
// body, which shows up as a link error. A second definition of one record in another source file
// would break the one-definition rule.
template struct RecordForms<model::ManualMeasurementGeometryLine>;
template struct RecordForms<model::ManualMeasurementGeometryRectangle>;
template struct RecordForms<model::ManualMeasurementGeometryAngle>;
template struct RecordForms<model::ManualMeasurementGeometryCircle>;
template struct RecordForms<model::ManualMeasurementGeometryPolygon>;
template struct RecordForms<model::ManualMeasurementGeometry>;
template struct RecordForms<model::ManualMeasurementMetricsLine>;
template struct RecordForms<model::ManualMeasurementMetricsRectangle>;
template struct RecordForms<model::ManualMeasurementMetricsAngle>;
template struct RecordForms<model::ManualMeasurementMetricsCircle>;
template struct RecordForms<model::ManualMeasurementMetricsPolygon>;
template struct RecordForms<model::ManualMeasurementMetrics>;
template struct RecordForms<model::ManualMeasurementDefinition>;
template struct RecordForms<model::CalibrationRequest>;
template struct RecordForms<model::CalibrationInfo>;
template struct RecordForms<model::ManualMeasurementEvaluationRequest>;
template struct RecordForms<model::ManualMeasurementResult>;
template struct RecordForms<model::CalibrationQualityResult>;

}  // namespace kestrum::records
