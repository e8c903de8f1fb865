// The reader and writer forms of the automatic-measurement geometry records, compiled here once for every
// file that reads or writes them.
#include "records/auto_measurement_geometry.hpp"

namespace kestrum::records {

template struct RecordForms<model::AutoMeasurementEdgePoint>;
template struct RecordForms<model::AutoMeasurementCandidateLine>;
template struct RecordForms<model::AutoMeasurementGeometryEdgePair>;
template struct RecordForms<model::AutoMeasurementGeometryCircle>;
template struct RecordForms<model::AutoMeasurementGeometryRectangle>;
template struct RecordForms<model::AutoMeasurementGeometry>;

}  // namespace kestrum::records
