// The reader and writer forms of the camera records, compiled here once for every
// file that reads or writes them.
#include "records/camera.hpp"

namespace kestrum::records {

template struct RecordForms<model::CameraDescriptor>;
template struct RecordForms<model::CameraFormat>;
template struct RecordForms<model::CameraControlDescriptor>;
template struct RecordForms<model::CameraControlUpdate>;
template struct RecordForms<model::CameraRequest>;
template struct RecordForms<model::CameraStatus>;
template struct RecordForms<model::SystemStatus>;
template struct RecordForms<model::PreviewRunningState>;
template struct RecordForms<model::SnapshotReceipt>;

}  // namespace kestrum::records
