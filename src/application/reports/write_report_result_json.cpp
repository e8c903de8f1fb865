// The cause is the record writer's own text, which names the member that failed.
#include "application/reports/write_report_result_json.hpp"

namespace kestrum::application {

model::CommandError report_json_failed_error(std::string_view kind, std::string_view cause) {
  std::string message = "Unable to serialize ";
  message += kind;
  message += ": ";
  message += cause;
  return model::CommandError::make_unrecoverable(std::string(kind) + "_json_failed", std::move(message));
}

}  // namespace kestrum::application
