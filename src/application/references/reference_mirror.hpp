// Portable reference copies: a recipe or project that names a reference keeps a copy of its
// files in the folder "reference" of its own document folder ("reference_raw.jpg",
// "reference_annotated.jpg", "reference_meta.json", whatever the relative paths say). A save
// stages and publishes the copy; a load or import checks both copies against the content
// identity, puts back a copy an interrupted save left out of step, and repairs a missing or
// mismatching file on either side from the side that matches.
//
// The routines take no lock and read no JSON; a failure is a ReferenceCopyError, the whole
// message the user reads, which the caller answers under its own code. Every routine succeeds and touches nothing when
// the reference or the references root is absent. Files are replaced whole (a flushed temporary renamed into place, the
// folder flushed after it), never written through a link: in a document folder a link is neither a file nor a folder.
//
// Callers (the recipe and project libraries, with their store's lock held):
//   save:   auto stage = mirror_portable_reference(ports, reference, folder, root);   // folder exists
//           if (!stage) fail with "{kind}_reference_mirror_failed", stage.error();
//           ... write and publish the document file; any failure: return (the stage rolls back)
//           stage->commit();
//   load:   recover_reference_mirrors(...)       -> "{kind}_reference_identity_failed"
//           restore_reference_from_portable(...) -> "{kind}_reference_restore_failed"
//   import: resolve_reference_copy on the chosen folder, then restore_reference_from_portable.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "model/reference.hpp"
#include "platform/durable_ports.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

using platform::Path;

inline constexpr std::string_view kPortableReferenceFolder = "reference";

// Why a reference copy could not be checked, repaired or published: the message the user
// reads. It has no code of its own: the library answers it as "{kind}_reference_mirror_failed",
// "{kind}_reference_identity_failed" or "{kind}_reference_restore_failed", by the step.
struct ReferenceCopyError {
  std::string message;
  friend bool operator==(const ReferenceCopyError&, const ReferenceCopyError&) = default;
};

// The result of a mirror during a save: the published copy and the previous copy set aside
// beside it. Dropped without commit(), it rolls back.
class PortableReferenceStage {
 public:
  // Nothing was mirrored.
  PortableReferenceStage() = default;
  PortableReferenceStage(platform::FileSystem& file_system, Path published, std::optional<Path> backup);
  PortableReferenceStage(PortableReferenceStage&& other) noexcept;
  PortableReferenceStage& operator=(PortableReferenceStage&& other) noexcept;
  PortableReferenceStage(const PortableReferenceStage&) = delete;
  PortableReferenceStage& operator=(const PortableReferenceStage&) = delete;
  ~PortableReferenceStage();

  // Deletes the previous copy (its raw image first, so a half-deleted copy is never taken
  // for a backup); failures are ignored.
  void commit();
  // Deletes the published copy and puts the previous one back under its name; failures are
  // ignored. An empty or committed stage does nothing.
  void rollback();

  const std::optional<Path>& published() const { return published_; }
  const std::optional<Path>& backup() const { return backup_; }
  bool committed() const { return committed_; }

 private:
  platform::FileSystem* file_system_ = nullptr;
  std::optional<Path> published_;
  std::optional<Path> backup_;
  bool committed_ = false;
  bool settled_ = false;  // committed or rolled back
};

std::expected<PortableReferenceStage, ReferenceCopyError> mirror_portable_reference(
    const platform::DurablePorts& ports, const std::optional<model::ReferenceAsset>& reference,
    const Path& document_folder, const std::optional<Path>& references_root);

// Replaces global files that are missing, and a global raw image that does not match the
// identity, from the portable copy.
std::expected<void, ReferenceCopyError> restore_reference_from_portable(
    const platform::DurablePorts& ports, const std::optional<model::ReferenceAsset>& reference,
    const Path& document_folder, const std::optional<Path>& references_root);

// Checks and repairs both copies of the raw image, first putting back a portable copy that
// an interrupted save set aside; may fill in the identity of a legacy reference.
std::expected<void, ReferenceCopyError> recover_reference_mirrors(const platform::DurablePorts& ports,
                                                                  std::optional<model::ReferenceAsset>& reference,
                                                                  const Path& document_folder,
                                                                  const std::optional<Path>& references_root);

// Confirms that a stored raw image matches the identity, or, for a legacy reference without
// one, records the identity both stored images agree on. Writes nothing.
std::expected<void, ReferenceCopyError> resolve_reference_copy(const platform::DurablePorts& ports,
                                                               std::optional<model::ReferenceAsset>& reference,
                                                               const Path& document_folder,
                                                               const std::optional<Path>& references_root);

// The building blocks.

// Copies `source` over `target` so that the target is replaced whole or not at all.
std::expected<void, ReferenceCopyError> write_reference_asset(const platform::DurablePorts& ports, const Path& source,
                                                              const Path& target);
// The lower-case hex SHA-256 of a file's bytes.
std::expected<std::string, ReferenceCopyError> hash_reference_asset_file(platform::FileSystem& file_system,
                                                                         const Path& file);
std::expected<void, ReferenceCopyError> verify_reference_asset_hash(platform::FileSystem& file_system, const Path& file,
                                                                    std::string_view identity);

// The files of a reference, in the order every routine takes them.
enum class ReferenceFile { raw, annotated, metadata };
inline constexpr ReferenceFile kReferenceFiles[] = {ReferenceFile::raw, ReferenceFile::annotated,
                                                    ReferenceFile::metadata};
std::string_view portable_file_name(ReferenceFile file);
// The relative path the asset gives the file, or none.
const std::string* reference_file_relative_path(const model::ReferenceAsset& reference, ReferenceFile file);

// The global path of one of the reference's files: the relative path rule, then the id rule
// and the file's own name under its id.
std::expected<Path, ReferenceCopyError> reference_asset_file_path(const Path& references_root,
                                                                  const model::ReferenceAsset& reference,
                                                                  ReferenceFile file);

// ".reference." + 32 hex digits of either case + ".bak", 47 characters.
bool is_portable_backup_name(std::string_view name);

}  // namespace kestrum::application
