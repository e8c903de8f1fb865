// The result archive: the listing of the archives made so far and the archiving of one saved
// result. Declared here; their handlers come with the archive writer.
#include "app/commands/command_families.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::app {

std::vector<CommandRow> archive_command_rows() {
  return {
      quick_command("list_historical_archives", arguments()),
      // Its task failure is the code of the archive's other refusals, and as recoverable as they are.
      task_command("archive_historical_result", CommandLock::none,
                   {{"historical_archive_invalid", "Historical archive task failed: ", true}},
                   arguments(argument<model::HistoricalResultKind>("kind"), argument<std::string>("id"))),
  };
}

}  // namespace kestrum::app
