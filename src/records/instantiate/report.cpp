// The reader and writer forms of the report records, compiled here once for every
// file that reads or writes them.
#include "records/report.hpp"

namespace kestrum::records {

template struct RecordForms<model::InspectionReportExportRequest>;
template struct RecordForms<model::ManualMeasurementReportExportRequest>;
template struct RecordForms<model::JobWorkflowResultSummary>;
template struct RecordForms<model::JobReportExportRequest>;
template struct RecordForms<model::InspectionResultDocument>;
template struct RecordForms<model::MeasurementResultDocument>;
template struct RecordForms<model::JobReportDocument>;

}  // namespace kestrum::records
