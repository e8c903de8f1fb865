// A session file ("batch_session.json", "active_batch.json") as it is: no interrupted commit
// is recovered before it and nothing is checked; callers validate what they read.
#include "application/batches/batch_files.hpp"
#include "application/batches/read_batch_record.hpp"

namespace kestrum::application {

std::expected<model::BatchSessionInfo, CommandError> read_batch_json_file(platform::FileSystem& file_system,
                                                                          const Path& path) {
  return read_batch_record<model::BatchSessionInfo>(file_system, path);
}

}  // namespace kestrum::application
