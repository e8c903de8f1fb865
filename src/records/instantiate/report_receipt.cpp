// The reader and writer forms of the report receipt records, compiled here once for every
// file that reads or writes them.
#include "records/report_receipt.hpp"

namespace kestrum::records {

template struct RecordForms<model::ReportArtifactReceipt>;
template struct RecordForms<model::HistoricalArchiveEntry>;
template struct RecordForms<model::HistoricalArchiveReceipt>;
template struct RecordForms<model::Artifact>;
template struct RecordForms<model::Manifest>;

}  // namespace kestrum::records
