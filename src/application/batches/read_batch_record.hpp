// A Batch file read through the file-system port with 8192-byte reads: an open failure and a
// reader failure kept apart, since their codes differ ("batch_read_failed", "batch_json_invalid").
#pragma once

#include <expected>

#include "model/batch.hpp"
#include "model/command_error.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

// "Unable to open batch file '{path}': {error}" or "Batch file '{path}' is invalid: {error}".
template <class Record>
std::expected<Record, model::CommandError> read_batch_record(platform::FileSystem& file_system,
                                                             const platform::Path& path);

extern template std::expected<model::BatchSessionInfo, model::CommandError>
read_batch_record<model::BatchSessionInfo>(platform::FileSystem&, const platform::Path&);
extern template std::expected<model::BatchLedger, model::CommandError> read_batch_record<model::BatchLedger>(
    platform::FileSystem&, const platform::Path&);

}  // namespace kestrum::application
