// The names and texts a result folder's manifest shares with everything that reads it: the
// exports that record their files, the workflow output, the listing and the archive.
#pragma once

#include <string_view>

namespace kestrum::application {

inline constexpr std::string_view kResultManifestFileName = "paid-result-manifest.json";
inline constexpr std::string_view kResultManifestKind = "paid_result_manifest";
inline constexpr std::string_view kArchiveInvalidCode = "historical_archive_invalid";

inline constexpr std::string_view kArchiveSourceNotDirectoryMessage =
    "Archive source must be a regular directory, not a symbolic link.";
inline constexpr std::string_view kArchiveBackupNotRegularMessage =
    "Archive manifests and backups must be regular files.";
inline constexpr std::string_view kArchiveArtifactNotRegularMessage =
    "Archive artifacts must be regular files, not symbolic links.";
inline constexpr std::string_view kArchiveArtifactNameMessage =
    "Archive artifact names must be plain relative filenames.";
inline constexpr std::string_view kUnsupportedManifestMessage = "Unsupported or empty paid result manifest.";
inline constexpr std::string_view kNoPersistedArtifactsMessage = "No persisted result artifacts are available.";
inline constexpr std::string_view kReportArtifactNoFilenameMessage = "Report artifact has no valid filename.";

}  // namespace kestrum::application
