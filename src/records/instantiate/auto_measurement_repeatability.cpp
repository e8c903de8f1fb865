// The reader and writer forms of the repeatability summary records, compiled here once for every
// file that reads or writes them.
#include "records/auto_measurement_repeatability.hpp"

namespace kestrum::records {

template struct RecordForms<model::AutoMeasurementRepeatabilitySummary>;

}  // namespace kestrum::records
