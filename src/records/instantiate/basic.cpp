// The reader and writer forms of the basic records, compiled here once for every
// file that reads or writes them.
#include "records/basic.hpp"

namespace kestrum::records {

template struct RecordForms<model::Size>;
template struct RecordForms<model::Roi>;
template struct RecordForms<model::ImagePoint>;

}  // namespace kestrum::records
