// The reader and writer forms of the inspection records, compiled here once for every
// file that reads or writes them.
#include "records/inspection.hpp"

namespace kestrum::records {

template struct RecordForms<model::NamedRoi>;
template struct RecordForms<model::ReferenceComparisonSettings>;
template struct RecordForms<model::AlignmentSettings>;
template struct RecordForms<model::BrightnessInspectionSettings>;
template struct RecordForms<model::RoiEvaluationResult>;
template struct RecordForms<model::RoiFrameSizeUpdateRequest>;
template struct RecordForms<model::RoiFrameSizeUpdateResult>;
template struct RecordForms<model::ReferenceRoiInspectionResult>;
template struct RecordForms<model::ReferenceInspectionResult>;

}  // namespace kestrum::records
