// The reference file table of the portable copies and the backup name rule.
#include "application/references/reference_mirror.hpp"
#include "application/references/reference_names.hpp"
#include "base/hex.hpp"

namespace kestrum::application {

// Maps each reference file to its fixed name and to the path the asset gives it, and recognises
// backup folders by name alone, without touching the disk.
std::string_view portable_file_name(ReferenceFile file) {
  switch (file) {
    case ReferenceFile::raw:
      return kReferenceRawFile;
    case ReferenceFile::annotated:
      return kReferenceAnnotatedFile;
    case ReferenceFile::metadata:
      return kReferenceMetadataFile;
  }
  return kReferenceRawFile;
}

// The pointer leads into the reference itself, so it holds only while that reference lives and its
// path is unchanged. Null means the asset does not name the file; the raw image never gives null,
// though its path may be empty.
const std::string* reference_file_relative_path(const model::ReferenceAsset& reference, ReferenceFile file) {
  switch (file) {
    case ReferenceFile::raw:
      return &reference.raw_image_relative_path;
    case ReferenceFile::annotated:
      return reference.annotated_image_relative_path ? &*reference.annotated_image_relative_path : nullptr;
    case ReferenceFile::metadata:
      return reference.metadata_relative_path ? &*reference.metadata_relative_path : nullptr;
  }
  return nullptr;
}

bool is_portable_backup_name(std::string_view name) {
  constexpr std::string_view kPrefix = ".reference.";
  constexpr std::string_view kSuffix = ".bak";
  // The lengths are 11 + 32 + 4 = 47. Testing the size first keeps prefix, digits and suffix from
  // overlapping.
  if (name.size() != kPrefix.size() + 32 + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return false;
  }
  for (const char c : name.substr(kPrefix.size(), 32)) {
    if (base::hex_digit_value(static_cast<unsigned char>(c)) < 0) return false;
  }
  return true;
}

}  // namespace kestrum::application
