// The result archive: the listing of the saved results and the archiving of one of them. Both
// read every manifest they touch, so both leave the event-loop thread and work on the
// blocking pool; neither takes a lock of the state (the result folders have their own).
#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "application/archive/archive_historical_result.hpp"
#include "application/archive/historical_result_folder.hpp"
#include "application/archive/list_historical_archive_entries.hpp"
#include "records/enum_texts.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::app {
namespace {

asio::awaitable<CommandAnswer> list_historical_archives(const CommandContext& ctx) {
  auto storage = application::result_storage_folder(ctx.state().workflow_root);
  if (!storage) co_return error_answer(storage.error());
  auto unit = ctx.run_work_unit([durable = ctx.state().ports.durable, storage = std::move(*storage)]() {
    return application::list_historical_archive_entries(durable, storage);
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

asio::awaitable<CommandAnswer> archive_historical_result(const CommandContext& ctx, model::HistoricalResultKind kind,
                                                         std::string id) {
  auto storage = application::result_storage_folder(ctx.state().workflow_root);
  if (!storage) co_return error_answer(storage.error());
  const AppPorts& ports = ctx.state().ports;
  auto unit = ctx.run_work_unit(
      [durable = ports.durable, &clock = ports.clock, storage = std::move(*storage), kind, id = std::move(id)]() {
        return application::archive_historical_result(durable, clock, storage, kind, id);
      });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

}  // namespace

std::vector<CommandRow> archive_command_rows() {
  // Their task failures are the code of the archive's other refusals, and as recoverable.
  return {
      task_command("list_historical_archives", CommandLock::none,
                   {{"historical_archive_invalid", "Historical archive task failed: ", true}}, arguments(),
                   list_historical_archives),
      task_command("archive_historical_result", CommandLock::none,
                   {{"historical_archive_invalid", "Historical archive task failed: ", true}},
                   arguments(argument<model::HistoricalResultKind>("kind"), argument<std::string>("id")),
                   archive_historical_result),
  };
}

}  // namespace kestrum::app
