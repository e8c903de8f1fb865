// The Batches folder on disk: the initialization claim and the active marker of the root,
// and each Batch folder's authoritative ledger with its projections (session, summary and
// the three CSV exports), read through 8192-byte buffered reads and written by durable
// commits, each under a kind of its own. Operations take no lock and keep no state; the
// workspace's callers serialize them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/batch.hpp"
#include "model/command_error.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

using model::CommandError;
using Path = std::filesystem::path;

inline constexpr std::size_t kBatchReadBufferSize = 8192;

// The initialization claim, created already locked: an empty file that stays locked until it
// is released (removed, then closed), so that a start-up finding it can tell a live start from
// an abandoned one.
class BatchInitializationClaim {
 public:
  BatchInitializationClaim(platform::FileSystem& file_system, platform::FileHandle handle, Path path)
      : file_system_(&file_system), handle_(handle), path_(std::move(path)) {}
  BatchInitializationClaim(BatchInitializationClaim&& other) noexcept;
  BatchInitializationClaim& operator=(BatchInitializationClaim&&) = delete;
  ~BatchInitializationClaim() { release(); }

  const Path& path() const { return path_; }
  // Removes the file, then closes it; failures are ignored. Idempotent.
  void release();

 private:
  platform::FileSystem* file_system_;
  platform::FileHandle handle_;
  Path path_;
};

// "batch_initialization_in_progress" while another claim exists.
std::expected<BatchInitializationClaim, CommandError> claim_batch_initialization(const platform::DurablePorts& ports,
                                                                                  const Path& batches_root);

// A "batch_session.json" or "active_batch.json", unchecked (no recovery before it).
std::expected<model::BatchSessionInfo, CommandError> read_batch_json_file(platform::FileSystem& file_system,
                                                                          const Path& path);

// A "batch_ledger.json" after recovering an interrupted commit of it; its session validated
// against `batches_root` and its runs paired with the run items.
std::expected<model::BatchLedger, CommandError> read_batch_ledger_file(const platform::DurablePorts& ports,
                                                                       const Path& batches_root, const Path& path);

// The same read without the recovery before it, for a caller that has just finished that
// recovery itself.
std::expected<model::BatchLedger, CommandError> read_recovered_batch_ledger_file(platform::FileSystem& file_system,
                                                                                 const Path& batches_root,
                                                                                 const Path& path);

// The ledger of the folder that `session` names; it must name the same Batch and folder.
std::expected<model::BatchLedger, CommandError> read_batch_ledger(const platform::DurablePorts& ports,
                                                                  const model::BatchSessionInfo& session);

class KeptBatchTexts;

// How a file of a Batch is written: always committed, or, by the start-up's repair, committed
// only where the bytes under its name differ from the new ones, once an interrupted commit of
// it has been finished as the commit itself would, so that a start with nothing to repair
// writes nothing and leaves every file's times and inode as they were.
enum class BatchFileWrite : std::uint8_t { always, when_changed };

// Commits `bytes` under `path` (kind `kind`) as `mode` says. A file that cannot be read, or
// is not a regular file, is committed.
std::expected<void, CommandError> commit_batch_file(const platform::DurablePorts& ports, const Path& path,
                                                    std::string_view bytes, std::string_view kind,
                                                    BatchFileWrite mode = BatchFileWrite::always);

// The same, for bytes given as parts (written by one gathered write, never joined).
std::expected<void, CommandError> commit_batch_file(const platform::DurablePorts& ports, const Path& path,
                                                    std::span<const std::string_view> parts, std::string_view kind);

std::expected<void, CommandError> write_batch_json_file(const platform::DurablePorts& ports, const Path& path,
                                                        const model::BatchSessionInfo& session,
                                                        std::string_view kind,
                                                        BatchFileWrite mode = BatchFileWrite::always);
std::expected<void, CommandError> write_batch_summary_json(const platform::DurablePorts& ports, const Path& path,
                                                           const model::BatchSessionInfo& session,
                                                           BatchFileWrite mode = BatchFileWrite::always);
// The text with the UTF-8 byte order mark in front.
std::expected<void, CommandError> write_batch_csv_file(const platform::DurablePorts& ports, const Path& path,
                                                       std::string_view text, std::string_view kind,
                                                       BatchFileWrite mode = BatchFileWrite::always);

// Refuses runs that are not of the current schema and bound to the Batch, then commits.
std::expected<void, CommandError> write_batch_ledger(const platform::DurablePorts& ports,
                                                     const model::BatchLedger& ledger);
// The five projections in their order; stops at the first failure, earlier files staying new.
std::expected<void, CommandError> write_batch_session_files(const platform::DurablePorts& ports,
                                                            const model::BatchLedger& ledger,
                                                            BatchFileWrite mode = BatchFileWrite::always);

// The five projections of a ledger as `write_batch_session_files` writes them, in its order:
// each file's path and commit kind with its bytes, or the failure that building them met.
struct BatchProjection {
  Path path;
  std::string_view kind;
  std::expected<std::string, CommandError> bytes;
};
std::vector<BatchProjection> batch_projections(const model::BatchLedger& ledger);

// The ledger, its session file or marker (the ledger's session), and its projections, from
// the texts the workspace keeps of the active Batch's runs: the same checks and bytes as the
// writers above, without serialising the earlier runs again. Each first brings `kept` up to
// the ledger; a ledger it cannot cover (runs and run items not paired) is written in full.
// The ledger's lists are set aside while its other members are written, and put back.
std::expected<void, CommandError> write_batch_ledger(const platform::DurablePorts& ports, model::BatchLedger& ledger,
                                                     KeptBatchTexts& kept);
std::expected<void, CommandError> write_batch_json_file(const platform::DurablePorts& ports, const Path& path,
                                                        model::BatchLedger& ledger, std::string_view kind,
                                                        KeptBatchTexts& kept);
std::expected<void, CommandError> write_batch_session_files(const platform::DurablePorts& ports,
                                                            model::BatchLedger& ledger, KeptBatchTexts& kept);
std::expected<void, CommandError> write_batch_ledger_and_session_files(const platform::DurablePorts& ports,
                                                                       const model::BatchLedger& ledger);
// A legacy Batch has no ledger: its session, summary document and summary CSV only.
std::expected<void, CommandError> write_legacy_batch_session_files(const platform::DurablePorts& ports,
                                                                   const model::BatchSessionInfo& session,
                                                                   BatchFileWrite mode = BatchFileWrite::always);
// The projections of a completed ledger, then the durable removal of the active marker.
std::expected<void, CommandError> complete_batch_and_clear_marker(const platform::DurablePorts& ports,
                                                                  const Path& batches_root,
                                                                  const model::BatchLedger& ledger);

// At most 20 sessions, newest start first (stable), each from its ledger where it has one;
// any unreadable Batch fails the whole scan.
std::expected<std::vector<model::BatchSessionInfo>, CommandError> scan_recent_batches(
    const platform::DurablePorts& ports, const Path& batches_root);

// Ledgers the start-up has read already, by the name of their Batch folder under the root, so
// that it reads each ledger once. A ledger is held once its folder's projections were repaired
// from it; a completed Batch's without its runs, which nothing after that repair needs.
struct KnownBatchLedgers {
  std::map<std::string, model::BatchLedger, std::less<>> by_folder_name;

  // The ledger `read_batch_ledger` would read for `session` (a session already validated
  // against the root these ledgers were read under), with the same check that it names the
  // same Batch and folder; null when it was not read.
  std::expected<const model::BatchLedger*, CommandError> ledger_of(const model::BatchSessionInfo& session) const;
};

// The scan, taking each ledger it needs from `known` where it was read already; a known
// folder's session file holds its ledger's session (the repair made it so), and is not read.
std::expected<std::vector<model::BatchSessionInfo>, CommandError> scan_recent_batches(
    const platform::DurablePorts& ports, const Path& batches_root, const KnownBatchLedgers& known);

// ---- Shared by the operations above -----------------------------------------------------------

// A path as the records hold it: UTF-8, invalid bytes as U+FFFD.
std::string batch_path_text(const Path& path);

inline constexpr std::string_view kBatchOutputDirectory = "batch output directory";
inline constexpr std::string_view kLegacyBatchOutputDirectory = "legacy batch output directory";
// "batch_directory_failed": "Unable to create {what} '{folder}': {error}".
CommandError batch_directory_failed(std::string_view what, const Path& folder, const platform::IoError& error);

// The projections every Batch has, legacy ones included: "batch_session.json",
// "batch_summary.json" and "batch_summary.csv" of `folder`, in this order.
std::expected<void, CommandError> write_batch_session_and_summary(const platform::DurablePorts& ports,
                                                                  const Path& folder,
                                                                  const model::BatchSessionInfo& session,
                                                                  BatchFileWrite mode = BatchFileWrite::always);

// What the name itself is (links are not followed); none when it cannot be told.
std::optional<platform::FileType> entry_type(platform::FileSystem& file_system, const Path& path);

}  // namespace kestrum::application
