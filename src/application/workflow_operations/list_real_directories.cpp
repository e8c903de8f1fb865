// Listing the real directories of a folder: links are never taken for a folder of the root,
// so no link can lead a listing outside it.
#include "application/workflow_operations/workflow_files.hpp"

namespace kestrum::application {

std::expected<std::vector<std::string>, ListingError> list_real_directories(platform::FileSystem& file_system,
                                                                             const std::filesystem::path& folder) {
  auto entries = file_system.list_directory(folder);
  if (!entries) return std::unexpected(ListingError{std::move(entries.error()), false});
  std::vector<std::string> names;
  for (auto& entry : *entries) {
    auto status = file_system.lstat(folder / entry.name);
    if (!status) return std::unexpected(ListingError{std::move(status.error()), true});
    if (status->type == platform::FileType::directory) names.push_back(std::move(entry.name));
  }
  return names;
}

}  // namespace kestrum::application
