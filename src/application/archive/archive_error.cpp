/*
 * Turns a refusal text or a file system error into a command error; the latter keeps only its
 * message, so callers test for ENOENT before converting.
 */
#include "application/archive/archive_error.hpp"

#include "application/archive/result_manifest_texts.hpp"

namespace kestrum::application {

model::CommandError archive_invalid_error(std::string_view message) {
  return model::CommandError::make_recoverable(std::string(kArchiveInvalidCode), std::string(message));
}

model::CommandError archive_io_error(const platform::IoError& error) { return archive_invalid_error(error.message); }

}  // namespace kestrum::application
