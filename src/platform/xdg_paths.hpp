// The per-user folders of the XDG base-directory and user-directory conventions: application
// data ($XDG_DATA_HOME, else ~/.local/share), web view state ($XDG_STATE_HOME, else
// ~/.local/state) and Pictures (XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures).
// Refuses (with a described error) when neither the variable nor HOME gives an absolute path.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kestrum::platform {

// Why a per-user folder has no path ("HOME is not set to an absolute path").
struct UserFolderError {
  std::string message;
  friend bool operator==(const UserFolderError&, const UserFolderError&) = default;
};

std::expected<std::filesystem::path, UserFolderError> user_data_dir();
std::expected<std::filesystem::path, UserFolderError> user_state_dir();
std::expected<std::filesystem::path, UserFolderError> user_pictures_dir();

}  // namespace kestrum::platform
