// JSON forms of the project records: the document ("project.json" after its schemaVersion
// gate), the draft, the save request (read only) and the list entry (written only). The one
// defaulted member is hasAutoMeasurement (absent: false; null refused).
#pragma once

#include <string_view>

#include "model/project.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"
#include "records/inspection.hpp"
#include "records/manual_measurement.hpp"
#include "records/reference.hpp"

namespace kestrum::records {

// The reference, the brightness rule and the calibration may be none; hasAutoMeasurement may be
// missing but not null; the rest must be present. Since the required notes follow
// hasAutoMeasurement, that flag is not at the end of the list, and an array that stops before it
// would lack the notes as well.
template <>
struct Describe<model::ProjectDraft> {
  using R = model::ProjectDraft;
  static constexpr std::string_view name = "ProjectDraft";
  static constexpr auto members = MemberList{
      required("name", &R::name),
      required("mode", &R::mode),
      required("requestedResolution", &R::requested_resolution),
      required("frameSize", &R::frame_size),
      required("rois", &R::rois),
      none_able("reference", &R::reference),
      required("referenceComparison", &R::reference_comparison),
      none_able("brightnessRule", &R::brightness_rule),
      required("alignment", &R::alignment),
      none_able("calibration", &R::calibration),
      required("manualMeasurements", &R::manual_measurements),
      defaulted("hasAutoMeasurement", &R::has_auto_measurement),
      required("notes", &R::notes)};
};

// The identity, the revision and the two times sit outside the draft, so the same draft form
// serves both the stored document and the save request.
template <>
struct Describe<model::ProjectDocument> {
  using R = model::ProjectDocument;
  static constexpr std::string_view name = "ProjectDocument";
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("projectId", &R::project_id),
      required("revision", &R::revision),
      required("createdAtMs", &R::created_at_ms),
      required("updatedAtMs", &R::updated_at_ms),
      required("draft", &R::draft)};
};

template <>
struct Describe<model::ProjectSaveRequest> {
  using R = model::ProjectSaveRequest;
  static constexpr std::string_view name = "ProjectSaveRequest";
  // A request of only {"draft": ...} is complete: the project id and the expected revision both
  // read as none. The form does not link the two, so an expected revision without a project id
  // also reads, and the code that handles the request has to decide what that means.
  static constexpr auto members =
      MemberList{none_able("projectId", &R::project_id),
                 none_able("expectedRevision", &R::expected_revision), required("draft", &R::draft)};
};

// Carries counts and flags in place of the content, such as roiCount for the list of regions. With
// no optional member, an entry marked unreadable still has the other ten keys, and its producer
// must put some value in them.
template <>
struct Describe<model::ProjectSummary> {
  using R = model::ProjectSummary;
  static constexpr std::string_view name = "ProjectSummary";
  static constexpr auto members = MemberList{
      required("projectId", &R::project_id),
      required("name", &R::name),
      required("mode", &R::mode),
      required("revision", &R::revision),
      required("updatedAtMs", &R::updated_at_ms),
      required("frameSize", &R::frame_size),
      required("roiCount", &R::roi_count),
      required("hasReference", &R::has_reference),
      required("hasCalibration", &R::has_calibration),
      required("manualMeasurementCount", &R::manual_measurement_count),
      required("unreadable", &R::unreadable)};
};

// Compiled once, in records/instantiate/project.cpp.
extern template struct RecordForms<model::ProjectDraft>;
// The project records need the same pairing of extern line and source file line as the records
// they contain.
extern template struct RecordForms<model::ProjectDocument>;
extern template struct RecordForms<model::ProjectSaveRequest>;
extern template struct RecordForms<model::ProjectSummary>;

}  // namespace kestrum::records
