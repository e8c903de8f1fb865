// A Batch file's durable commit, or, for the start-up's repair, no commit at all where the
// file already holds the new bytes. An interrupted commit of the file is finished first, as
// the commit's own first step would, so the bytes compared are those the file's readers see,
// and its failure is the failure the commit would have given.
#include "application/batches/batch_files.hpp"
#include "platform/durable_file.hpp"

namespace kestrum::application {

std::expected<void, CommandError> commit_batch_file(const platform::DurablePorts& ports, const Path& path,
                                                    std::string_view bytes, std::string_view kind,
                                                    BatchFileWrite mode) {
  if (mode == BatchFileWrite::when_changed) {
    if (auto recovered = platform::recover_interrupted_commit(ports, path, kind); !recovered) return recovered;
    auto present = ports.file_system.read_file_no_follow(path);
    if (present && present->type == platform::FileType::regular && present->bytes == bytes) return {};
  }
  return platform::commit_file_durably(ports, path, bytes, kind);
}

std::expected<void, CommandError> commit_batch_file(const platform::DurablePorts& ports, const Path& path,
                                                    std::span<const std::string_view> parts, std::string_view kind) {
  return platform::commit_file_durably(ports, path, parts, kind);
}

}  // namespace kestrum::application
