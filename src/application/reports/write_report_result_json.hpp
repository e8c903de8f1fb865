// A report's result document published as pretty JSON and one line feed. These files are
// never read back by the system, so a non-finite measurement is written as null rather than
// refusing the whole report; a failure to serialise is "{kind}_json_failed" (not recoverable).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "application/reports/write_report_file_atomically.hpp"
#include "model/command_error.hpp"
#include "records/document.hpp"
#include "records/report.hpp"

namespace kestrum::application {

model::CommandError report_json_failed_error(std::string_view kind, std::string_view cause);

template <typename Document>
std::expected<void, model::CommandError> write_report_result_json(const platform::DurablePorts& ports,
                                                                  const platform::Path& target,
                                                                  const Document& document, std::string_view kind) {
  auto text = records::document_file_text(document, records::NonFiniteFloats::write_null);
  if (!text) return std::unexpected(report_json_failed_error(kind, text.error().message));
  return write_report_file_atomically(ports, target, std::string_view(*text), kind);
}

}  // namespace kestrum::application
