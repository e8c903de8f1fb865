// The file-backed reference store. Writing checks the asset completely before the first
// byte goes to disk; a failure after the raw image removes what this call wrote, so the same
// asset can be written again. Reading checks identity and size before decoding: the header
// alone tells the size, so a forged header never makes the decoder allocate for its claim.
#include "application/references/file_reference_store.hpp"

#include <string>
#include <string_view>

#include "application/references/annotate_reference_image.hpp"
#include "application/references/reference_names.hpp"
#include "application/references/validate_reference_asset_path.hpp"
#include "application/references/verify_reference_image_hash.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "camera_backend/jpeg/read_jpeg_size.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_publication.hpp"
#include "records/reference.hpp"

namespace kestrum::application {
namespace {

using model::CommandError;
using platform::IoError;
using platform::Path;

// Keeps references on disk as a raw image, an optional annotated image and a metadata file.
// Writing goes through a chain of checks on hash, paths and names, then creates the folder and the
// files in that order, with the metadata last. Reading takes only the raw image and judges it by
// the asset the caller passes in. Both run under one mutex, and the small helpers here build their
// error messages and compare an asset's paths with the names its id demands.
CommandError step_error(std::string_view code, std::string_view step, const Path& path, const IoError& error) {
  return CommandError{std::string(code),
                     "Unable to " + std::string(step) + " '" + platform::display_path(path) + "': " + error.message};
}

CommandError path_error(std::string_view message) { return CommandError{"reference_path_invalid", std::string(message)}; }

// The files of a reference belong in its own folder under its own names.
bool names_its_own_file(const model::ReferenceAsset& asset, const std::string& relative, std::string_view file) {
  // Compares the text of the stored path exactly, so another spelling of the same location is
  // refused too.
  return relative == reference_relative_path(asset.id, file);
}

// The id is tested first because the expected paths are built from it. An absent metadata or
// annotated path passes here; write refuses missing metadata by itself before it calls this.
bool names_its_own_files(const model::ReferenceAsset& asset) {
  if (!is_reference_id(asset.id) || !names_its_own_file(asset, asset.raw_image_relative_path, kReferenceRawFile)) {
    return false;
  }
  if (asset.metadata_relative_path && !names_its_own_file(asset, *asset.metadata_relative_path, kReferenceMetadataFile)) {
    return false;
  }
  return !asset.annotated_image_relative_path ||
         names_its_own_file(asset, *asset.annotated_image_relative_path, kReferenceAnnotatedFile);
}

// The call made the file (it may hold part of its bytes).
bool made_file(const platform::PublishFailure& failure) { return failure.step != platform::PublishStep::create; }

// Puts the failed step into words for step_error. Both flushes, of the file and of its folder,
// read as "sync", and any step not named here is reported as a write.
std::string_view raw_image_step(platform::PublishStep step) {
  switch (step) {
    case platform::PublishStep::create:
      return "create reference image";
    case platform::PublishStep::sync:
    case platform::PublishStep::sync_folder:
      return "sync reference image";
    default:
      return "write reference image";
  }
}

// Views the same memory as characters for the file system calls, without a copy. The length
// travels with the pointer, so zero bytes inside a JPEG do not cut it short; the view is valid
// only while the bytes live.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The size found comes first, then the asset's: a 1280 by 720 file for a 1920 by 1080 asset gives
// "Reference image is 1280 × 720, but metadata expects 1920 × 1080."
CommandError frame_mismatch(std::uint32_t width, std::uint32_t height, const model::Size& expected) {
  return CommandError{"reference_frame_mismatch", "Reference image is " + std::to_string(width) + " × " +
                                                     std::to_string(height) + ", but metadata expects " +
                                                     std::to_string(expected.width) + " × " +
                                                     std::to_string(expected.height) + "."};
}

CommandError undecodable(const Path& path, const std::string& error) {
  return CommandError{"reference_image_invalid",
                     "Reference image '" + platform::display_path(path) + "' cannot be decoded: " + error};
}

}  // namespace

FileReferenceStore::FileReferenceStore(platform::Path root, platform::DurablePorts ports, const platform::Clock& clock)
    : root_(std::move(root)), ports_(ports), clock_(clock) {}

std::expected<void, CommandError> FileReferenceStore::write(const model::ReferenceAsset& asset,
                                                           std::span<const std::uint8_t> raw_jpeg) {
  // The mutex is not recursive, so nothing called from here may come back into write or read of
  // the same store. The accessors uuids and clock do not take it.
  std::lock_guard lock(mutex_);
  platform::FileSystem& file_system = ports_.file_system;

  // Hashes the bytes again instead of relying on the caller, so an asset paired with another image
  // is refused before the file system is touched.
  if (auto matches = verify_reference_image_hash(asset.raw_image_sha256, raw_jpeg); !matches) {
    return std::unexpected(std::move(matches.error()));
  }
  auto raw_path = validate_reference_asset_path(root_, asset.raw_image_relative_path);
  if (!raw_path) return std::unexpected(std::move(raw_path.error()));
  // Optional in the asset type but required for writing, while the annotated image may be absent.
  if (!asset.metadata_relative_path) {
    return std::unexpected(CommandError{"reference_metadata_path_missing", "Reference metadata path is missing."});
  }
  auto metadata_path = validate_reference_asset_path(root_, *asset.metadata_relative_path);
  if (!metadata_path) return std::unexpected(std::move(metadata_path.error()));
  // The raw image's folder is the measure for the other two paths, and it is the only folder
  // created below.
  const Path folder = raw_path->parent_path();
  if (folder.empty()) return std::unexpected(path_error("Reference image path has no parent directory."));
  if (metadata_path->parent_path() != folder) {
    return std::unexpected(path_error("Reference image and metadata must share one asset directory."));
  }
  std::optional<Path> annotated_path;
  if (asset.annotated_image_relative_path) {
    auto resolved = validate_reference_asset_path(root_, *asset.annotated_image_relative_path);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    if (resolved->parent_path() != folder) {
      return std::unexpected(path_error("Reference images and metadata must share one asset directory."));
    }
    annotated_path = std::move(*resolved);
  }
  // Sharing one folder is not enough: three paths that all point into another reference's folder
  // would pass the comparisons above. This ties folder and file names to the asset's own id.
  if (!names_its_own_files(asset)) return std::unexpected(path_error(kReferencePathInvalidMessage));

  // The new folder's entry (and any parent made for it) is flushed before a file goes in.
  // The root is flushed even when the folder already existed: an earlier write may have made
  // it and failed before its flush.
  if (auto made = platform::create_directories_with_synced_entries(file_system, folder, true); !made) {
    return std::unexpected(
        step_error("reference_directory_failed", "create reference directory", folder, made.error().error));
  }

  if (auto written = platform::write_new_file_durably(file_system, *raw_path, as_text(raw_jpeg)); !written) {
    const platform::PublishFailure& failure = written.error();
    return std::unexpected(step_error("reference_write_failed", raw_image_step(failure.step), *raw_path, failure.error));
  }

  if (annotated_path) {
    auto annotated = annotate_reference_image(raw_jpeg, asset.rois);
    if (!annotated) return std::unexpected(CommandError{annotated.error().code, annotated.error().message});
    // When the create step itself fails, the annotated file is left alone, since whatever stands
    // under that name was not made by this call. The raw image was, so it is removed in either
    // case.
    if (auto written = platform::write_new_file_durably(file_system, *annotated_path, as_text(*annotated)); !written) {
      // The half-written file goes too, or the same asset could never be written again.
      if (made_file(written.error())) (void)file_system.unlink(*annotated_path);
      (void)file_system.unlink(*raw_path);
      return std::unexpected(step_error("reference_write_failed", "write annotated reference image", *annotated_path,
                                        written.error().error));
    }
  }

  // Written after the images, so a metadata file is begun only once the images it names are
  // complete and flushed.
  auto metadata = records::to_json_pretty(asset);
  if (!metadata) {
    return std::unexpected(
        CommandError{"reference_json_write_failed", "Unable to serialize reference metadata: " + metadata.error().message});
  }
  metadata->push_back('\n');
  // Both images were made by this call and are removed without a test; only the metadata file
  // needs one. The results of the removals are dropped so that the caller gets the error that
  // stopped the write. The folder itself stays.
  if (auto written = platform::write_new_file_durably(file_system, *metadata_path, *metadata); !written) {
    if (made_file(written.error())) (void)file_system.unlink(*metadata_path);
    (void)file_system.unlink(*raw_path);
    if (annotated_path) (void)file_system.unlink(*annotated_path);
    return std::unexpected(
        step_error("reference_write_failed", "write reference metadata", *metadata_path, written.error().error));
  }
  return {};
}

// Each check narrows what the next may assume: path, id and name, hash, size in the header, then
// the decoded pixels. The first one that fails decides the error.
std::expected<LoadedReference, CommandError> FileReferenceStore::read(const model::ReferenceAsset& asset) {
  std::lock_guard lock(mutex_);
  auto raw_path = validate_reference_asset_path(root_, asset.raw_image_relative_path);
  if (!raw_path) return std::unexpected(std::move(raw_path.error()));
  // Only the raw path is compared, because the annotated and metadata files are not opened here.
  if (!is_reference_id(asset.id) || !names_its_own_file(asset, asset.raw_image_relative_path, kReferenceRawFile)) {
    return std::unexpected(path_error(kReferencePathInvalidMessage));
  }
  auto bytes = ports_.file_system.read_file(*raw_path);
  if (!bytes) return std::unexpected(step_error("reference_read_failed", "read reference image", *raw_path, bytes.error()));
  // A view into the string held by bytes, which must therefore stay alive and unchanged until
  // decoding is done.
  const std::span<const std::uint8_t> jpeg = as_bytes(*bytes);
  if (auto matches = verify_reference_image_hash(asset.raw_image_sha256, jpeg); !matches) {
    return std::unexpected(std::move(matches.error()));
  }
  auto declared = camera_backend::read_jpeg_size(jpeg);
  if (!declared) return std::unexpected(undecodable(*raw_path, declared.error().reason));
  if (declared->width != asset.frame_size.width || declared->height != asset.frame_size.height) {
    return std::unexpected(frame_mismatch(declared->width, declared->height, asset.frame_size));
  }
  // Starts with a copy of the asset and an empty pixel buffer; the decoder fills that buffer in
  // place, so the pixels are not copied from a separate image.
  LoadedReference loaded{asset, {}};
  auto decoded = camera_backend::decode_jpeg_rgb_into(jpeg, loaded.rgb);
  if (!decoded) return std::unexpected(undecodable(*raw_path, decoded.error().reason));
  // The pixels leave together with asset.frame_size, so the size the decoder really produced must
  // agree as well as the one the header declared.
  if (decoded->width != asset.frame_size.width || decoded->height != asset.frame_size.height) {
    return std::unexpected(frame_mismatch(decoded->width, decoded->height, asset.frame_size));
  }
  return loaded;
}

}  // namespace kestrum::application
