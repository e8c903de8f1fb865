// The export of an automatic measurement run (JSON or CSV) into its folder under Pictures and
// the opening of that folder. The exported result comes whole from the page, so the export
// takes no lock of the state; the run folder's own lock orders two exports of one run.
#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "application/archive/validate_auto_measurement_run_id.hpp"
#include "application/auto_measurement_exports/write_auto_measurement_export.hpp"
#include "records/auto_measurement_requests.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

std::filesystem::path auto_measurement_root(const std::filesystem::path& pictures) {
  return pictures / "KESTRUM Studio" / "AutoMeasurements";
}

asio::awaitable<CommandAnswer> export_auto_measurement(const CommandContext& ctx,
                                                       model::AutoMeasurementExportRequest request,
                                                       model::AutoMeasurementExportFormat format) {
  auto pictures = resolve_pictures_dir(ctx.application());
  if (!pictures) co_return error_answer(pictures.error());
  const AppPorts& ports = ctx.state().ports;
  auto unit = ctx.run_work_unit([durable = ports.durable, &clock = ports.clock,
                                 root = auto_measurement_root(*pictures), request = std::move(request), format]() {
    return application::export_auto_measurement_task(durable, clock, root, request, format);
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// A task, though it does little: it waits for the opener, which the event loop must not.
asio::awaitable<CommandAnswer> open_auto_measurement_output(const CommandContext& ctx, std::string run_id) {
  auto id = application::validate_auto_measurement_run_id(run_id);
  if (!id) co_return error_answer(id.error());
  auto pictures = resolve_pictures_dir(ctx.application());
  if (!pictures) co_return error_answer(pictures.error());
  const std::filesystem::path folder = auto_measurement_root(*pictures) / *id;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    co_return error_answer(CommandError::make_recoverable(
        "auto_measurement_output_missing", "Export an Auto Measurement result before opening its output folder."));
  }
  auto answer = answer_folder_opened(ctx, folder);
  co_return co_await std::move(answer);
}

}  // namespace

std::vector<CommandRow> auto_measurement_export_command_rows() {
  return {
      task_command("open_auto_measurement_output", CommandLock::none, {}, arguments(argument<std::string>("runId")),
                   open_auto_measurement_output),
      task_command("export_auto_measurement", CommandLock::none,
                   {{"auto_measurement_export_task_failed",
                     "The Auto Measurement export task stopped unexpectedly: "}},
                   arguments(argument<model::AutoMeasurementExportRequest>("request"),
                             argument<model::AutoMeasurementExportFormat>("format")),
                   export_auto_measurement),
  };
}

}  // namespace kestrum::app
