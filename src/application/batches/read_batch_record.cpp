// Batch files are parsed from the open file as they are read, never held whole: a ledger of
// ten thousand runs is tens of megabytes. A Batch file is opened only as the regular file
// under its own name, never through a link.
#include "application/batches/read_batch_record.hpp"

#include "application/batches/batch_files.hpp"
#include "json/text_input.hpp"
#include "platform/durable_errors.hpp"
#include "records/batch.hpp"

namespace kestrum::application {
namespace {

class PortSource final : public json::ChunkSource {
 public:
  PortSource(platform::FileSystem& file_system, platform::FileHandle file) : file_system_(file_system), file_(file) {}

  std::expected<std::size_t, json::ChunkSourceError> read_chunk(std::span<char> buffer) override {
    auto got = file_system_.read(file_, buffer);
    if (!got) return std::unexpected(json::ChunkSourceError{got.error().message});
    return *got;
  }

 private:
  platform::FileSystem& file_system_;
  platform::FileHandle file_;
};

}  // namespace

template <class Record>
std::expected<Record, model::CommandError> read_batch_record(platform::FileSystem& file_system,
                                                             const platform::Path& path) {
  const std::string shown = platform::display_path(path);
  auto file = file_system.open_no_follow(path);
  if (!file) {
    return std::unexpected(model::CommandError::make_recoverable(
        "batch_read_failed", "Unable to open batch file '" + shown + "': " + file.error().message));
  }
  PortSource source(file_system, *file);
  json::FileInput input(source, kBatchReadBufferSize);
  auto record = records::from_json_reader<Record>(input);
  (void)file_system.close(*file);
  if (!record) {
    return std::unexpected(model::CommandError::make_recoverable(
        "batch_json_invalid", "Batch file '" + shown + "' is invalid: " + record.error().display()));
  }
  return std::move(*record);
}

template std::expected<model::BatchSessionInfo, model::CommandError> read_batch_record<model::BatchSessionInfo>(
    platform::FileSystem&, const platform::Path&);
template std::expected<model::BatchLedger, model::CommandError> read_batch_record<model::BatchLedger>(
    platform::FileSystem&, const platform::Path&);

}  // namespace kestrum::application
