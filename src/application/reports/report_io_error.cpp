// Paths enter the message as UTF-8 text, so the command error is always valid JSON text.
#include "application/reports/report_io_error.hpp"

#include "application/reports/report_path_text.hpp"

namespace kestrum::application {

model::CommandError report_io_error(std::string code, std::string_view action, const platform::Path& path,
                                    std::string_view cause) {
  std::string message = "Unable to ";
  message += action;
  message += " '";
  message += report_path_text(path);
  message += "': ";
  message += cause;
  return model::CommandError::make_recoverable(std::move(code), std::move(message));
}

}  // namespace kestrum::application
