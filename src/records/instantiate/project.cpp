// The reader and writer forms of the project records, compiled here once for every
// file that reads or writes them.
#include "records/project.hpp"

namespace kestrum::records {

template struct RecordForms<model::ProjectDraft>;
template struct RecordForms<model::ProjectDocument>;
template struct RecordForms<model::ProjectSaveRequest>;
template struct RecordForms<model::ProjectSummary>;

}  // namespace kestrum::records
