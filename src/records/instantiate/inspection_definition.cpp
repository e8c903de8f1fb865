// The reader and writer forms of the inspection definition records, compiled here once for every
// file that reads or writes them.
#include "records/inspection_definition.hpp"

namespace kestrum::records {

template struct RecordForms<model::InspectionDefinition>;
template struct RecordForms<model::ReferenceInspectionRequest>;

}  // namespace kestrum::records
