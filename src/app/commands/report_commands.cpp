// The report exports (inspection, manual measurement, job) and the opening of a report's
// folder. An export is accepted only while the page's result is the one kept in memory with
// its frames; the kept copies are taken under the store's lock and moved into the one work
// unit that writes the folder, so the lock is never held while files are written and an
// inspection or measurement may add entries meanwhile.
#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "application/archive/write_report_with_manifest.hpp"
#include "application/reports/check_report_evidence.hpp"
#include "application/reports/new_report_id.hpp"
#include "application/reports/write_inspection_report.hpp"
#include "application/reports/write_job_report.hpp"
#include "application/reports/write_measurement_report.hpp"
#include "records/report.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

// Answered before the store is looked at: both ids come from the page's own request and simply
// disagree.
CommandError inspection_reference_mismatch_error() {
  return CommandError::make_recoverable("inspection_report_reference_mismatch",
                                        "The inspection result does not belong to the selected reference.");
}

CommandError inspection_frame_mismatch_error() {
  return CommandError::make_recoverable("inspection_report_frame_mismatch",
                                        "The inspection result frame size does not match the current frame.");
}

// Besides telling the operator what to do, this refusal guards take_measurement_evidence, which
// reads the first result without a check.
CommandError measurement_empty_error() {
  return CommandError::make_recoverable("measurement_report_empty",
                                        "Add at least one completed measurement before exporting a report.");
}

CommandError measurement_source_mismatch_error() {
  return CommandError::make_recoverable("measurement_report_source_mismatch",
                                        "The report frame source does not match the frozen manual measurement evidence.");
}

CommandError measurement_frame_mismatch_error() {
  return CommandError::make_recoverable("measurement_report_frame_mismatch",
                                        "The measurement result frame size does not match the current frame.");
}

// Looks the page's result up by its evidence context id and lets the check decide. The returned
// evidence is complete before the lock is released, so the caller never holds a pointer into the
// store, whose entries may change once the lock is gone.
std::expected<application::InspectionEvidence, CommandError> take_inspection_evidence(
    const RecentInspectionResults& recent, const model::InspectionReportExportRequest& request) {
  std::lock_guard lock(recent.mutex());
  // An empty id is not searched for; the check gets a null entry instead and has to answer for it.
  const auto* entry = request.result.evidence_context_id.empty() ? nullptr
                                                                 : recent.find(request.result.evidence_context_id);
  return application::check_inspection_report_evidence(entry, request.result, request.reference);
}

// Every refusal comes before the work unit: reference id, kept evidence, frame size, then the
// Pictures folder. A refused export has therefore written nothing.
asio::awaitable<CommandAnswer> export_inspection_report(const CommandContext& ctx,
                                                        model::InspectionReportExportRequest request) {
  if (request.result.reference_id != request.reference.id) co_return error_answer(inspection_reference_mismatch_error());
  auto evidence = take_inspection_evidence(*ctx.state().recent_inspection_results, request);
  if (!evidence) co_return error_answer(evidence.error());
  // The page's own result is checked against the kept frame before the kept one replaces it.
  if (request.result.frame_size != evidence->frame_size) co_return error_answer(inspection_frame_mismatch_error());
  // From here on the report is built from the kept result and reference, not from what the page
  // sent. The evidence is emptied member by member: these two now, both images when the unit is
  // made.
  request.result = std::move(evidence->result);
  request.reference = std::move(evidence->reference);

  auto pictures = resolve_pictures_dir(ctx.application());
  if (!pictures) co_return error_answer(pictures.error());
  const AppPorts& ports = ctx.state().ports;
  // The name is fixed before the unit is made, so the folder given to the manifest step and the
  // one the writer derives from root and name share one report id.
  const application::ReportName name =
      application::new_report_id(application::kInspectionReportPrefix, ports.clock, ports.durable.uuids);
  // The closure owns all it uses: the ports are copied, the request and the images moved. It can
  // then run on another thread without reaching back into this coroutine or the application state.
  auto unit = ctx.run_work_unit([durable = ports.durable,
                                 root = application::report_kind_root(*pictures, application::kInspectionReportFolder),
                                 name, request = std::move(request), current = std::move(evidence->frame_rgb),
                                 reference = std::move(evidence->reference_rgb)]() {
    // The inner lambda borrows the outer closure's captures by reference, so it may only be called
    // while the unit is running. The outer function gets the finished report's folder, the inner
    // one the kind's root plus the name.
    return application::write_report_with_manifest(durable, root / name.report_id, [&] {
      return application::write_inspection_report(durable, root, name, request, current, reference);
    });
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// `results` must not be empty, since front() of an empty vector is undefined; the export refuses
// that case first. Only the first result's evidence id selects the entry. With three results, the
// second and third are not looked up by their own ids but go whole into the lookup and the check.
std::expected<application::MeasurementEvidence, CommandError> take_measurement_evidence(
    const RecentManualMeasurements& recent, const model::ManualMeasurementReportExportRequest& request,
    const std::string& fingerprint) {
  const std::string& evidence_id = request.results.front().evidence_id;
  std::lock_guard lock(recent.mutex());
  // The strict lookup wants the id, the calibration fingerprint and the results to fit together.
  // If the id is known but the calibration differs, it finds nothing, and the lookup by id below
  // supplies an entry to compare with.
  const auto* entry = evidence_id.empty() ? nullptr : recent.find_for_report(evidence_id, fingerprint, request.results);
  // The newest entry of the frame alone, so that the check names what no longer matches.
  if (entry == nullptr && !evidence_id.empty()) entry = recent.find_by_evidence_id(evidence_id);
  return application::check_measurement_report_evidence(entry, request.results, request.calibration);
}

asio::awaitable<CommandAnswer> export_manual_measurement_report(const CommandContext& ctx,
                                                                model::ManualMeasurementReportExportRequest request) {
  // Has to stay first: the loop below would pass an empty list without complaint, and the evidence
  // lookup would then read a first result that does not exist.
  if (request.results.empty()) co_return error_answer(measurement_empty_error());
  // One result from another source refuses the whole report; nothing is filtered out.
  for (const auto& result : request.results) {
    if (result.frame_source != request.frame_source) co_return error_answer(measurement_source_mismatch_error());
  }
  // Computed before the store is locked, so the lock covers the lookup and check alone. It can
  // fail, and then the store is not consulted.
  auto fingerprint = records::fingerprint_calibration(request.calibration);
  if (!fingerprint) co_return error_answer(fingerprint.error());
  auto evidence = take_measurement_evidence(*ctx.state().recent_manual_measurements, request, *fingerprint);
  if (!evidence) co_return error_answer(evidence.error());
  // Compares the size the request states for the whole report, where the inspection export
  // compares the size inside the result.
  if (evidence->frame_size != request.frame_size) co_return error_answer(measurement_frame_mismatch_error());
  // Only the results are replaced by the kept ones. The calibration and frame size written are
  // still the page's, after the checks above have compared them with the evidence.
  request.results = std::move(evidence->results);

  auto pictures = resolve_pictures_dir(ctx.application());
  if (!pictures) co_return error_answer(pictures.error());
  const AppPorts& ports = ctx.state().ports;
  const application::ReportName name =
      application::new_report_id(application::kMeasurementReportPrefix, ports.clock, ports.durable.uuids);
  auto unit = ctx.run_work_unit([durable = ports.durable,
                                 root = application::report_kind_root(*pictures, application::kMeasurementReportFolder),
                                 name, request = std::move(request), frame = std::move(evidence->frame_rgb)]() {
    return application::write_report_with_manifest(durable, root / name.report_id, [&] {
      return application::write_measurement_report(durable, root, name, request, frame);
    });
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// The job report's results come whole from the page; nothing kept in memory is checked.
asio::awaitable<CommandAnswer> export_job_report(const CommandContext& ctx, model::JobReportExportRequest request) {
  // The first thing that can refuse a job report is the Pictures folder, as no evidence is looked
  // up and no frame is carried into the unit.
  auto pictures = resolve_pictures_dir(ctx.application());
  if (!pictures) co_return error_answer(pictures.error());
  const AppPorts& ports = ctx.state().ports;
  const application::ReportName name =
      application::new_report_id(application::kJobReportPrefix, ports.clock, ports.durable.uuids);
  auto unit = ctx.run_work_unit([durable = ports.durable,
                                 root = application::report_kind_root(*pictures, application::kJobReportFolder), name,
                                 request = std::move(request)]() {
    return application::write_report_with_manifest(durable, root / name.report_id, [&] {
      return application::write_job_report(durable, root, name, request);
    });
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// A task, though it does little: it waits for the opener, which the event loop must not.
asio::awaitable<CommandAnswer> open_report_output(const CommandContext& ctx, std::string report_kind,
                                                  std::string report_id) {
  // The identifier is checked before it becomes a path.
  const auto kind_folder = records::report_kind_folder(report_id, report_kind);
  // The kind's folder name comes from this lookup, not from the page's text, and an error ends the
  // command before any path is built. Note that the lookup takes the id first and the kind second,
  // the reverse of this handler's parameters; both are strings, so a swap would compile.
  if (!kind_folder) co_return error_answer(kind_folder.error());
  auto pictures = resolve_pictures_dir(ctx.application());
  if (!pictures) co_return error_answer(pictures.error());
  // Builds the path the way the exports do, kind root followed by report id, so the two must
  // change together. If the folder has since been deleted or moved, the answer is
  // "output_folder_not_found".
  auto answer = answer_folder_opened(ctx, application::report_kind_root(*pictures, *kind_folder) / report_id);
  co_return co_await std::move(answer);
}

}  // namespace

std::vector<CommandRow> report_command_rows() {
  using enum CommandLock;
  // Each export has its own failure code, so a stopped task can be told apart by kind. The opening
  // row lists none. Its two string arguments must stay in the handler's order, kind before id,
  // because their types would not reveal a swap.
  return {
      task_command("open_report_output", none, {},
                   arguments(argument<std::string>("reportKind"), argument<std::string>("reportId")),
                   open_report_output),
      task_command("export_inspection_report", none,
                   {{"inspection_report_task_failed", "Inspection report generation stopped unexpectedly: "}},
                   arguments(argument<model::InspectionReportExportRequest>("request")), export_inspection_report),
      task_command("export_manual_measurement_report", none,
                   {{"measurement_report_task_failed", "Measurement report generation stopped unexpectedly: "}},
                   arguments(argument<model::ManualMeasurementReportExportRequest>("request")),
                   export_manual_measurement_report),
      task_command("export_job_report", none,
                   {{"job_report_task_failed", "Job Report generation stopped unexpectedly: "}},
                   arguments(argument<model::JobReportExportRequest>("request")), export_job_report),
  };
}

}  // namespace kestrum::app
