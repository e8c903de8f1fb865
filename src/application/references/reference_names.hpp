// The names a reference lives under: the id rule, the three file names of a reference folder,
// and the one relative path each file may have. A reference's files lie in the folder named
// by its id directly under the references root, and nowhere else: a document that names
// other paths for them is refused, so that a restore cannot be pointed at another
// reference's files.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::application {

inline constexpr std::string_view kReferenceIdPrefix = "reference-";
inline constexpr std::string_view kReferenceRawFile = "reference_raw.jpg";
inline constexpr std::string_view kReferenceAnnotatedFile = "reference_annotated.jpg";
inline constexpr std::string_view kReferenceMetadataFile = "reference_meta.json";
inline constexpr std::size_t kLongestReferenceId = 96;

inline constexpr std::string_view kReferenceIdInvalidMessage = "Reference id contains unsupported characters.";
inline constexpr std::string_view kReferencePathInvalidMessage =
    "Reference asset path must be a non-empty relative path.";

// 1 to 96 characters, each A-Z, a-z, 0-9, "-" or "_".
bool is_reference_id(std::string_view id);

// "{id}/{file}".
std::string reference_relative_path(std::string_view id, std::string_view file);

}  // namespace kestrum::application
