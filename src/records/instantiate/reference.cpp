// The reader and writer forms of the reference records, compiled here once for every
// file that reads or writes them.
#include "records/reference.hpp"

namespace kestrum::records {

template struct RecordForms<model::ReferenceAsset>;
template struct RecordForms<model::ReferenceCaptureRequest>;

}  // namespace kestrum::records
