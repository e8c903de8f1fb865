// The per-user folders of the XDG base-directory and user-directory conventions: application
// data ($XDG_DATA_HOME, else ~/.local/share), web view state ($XDG_STATE_HOME, else
// ~/.local/state) and Pictures (XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures).
// Refuses (with a described error) when neither the variable nor HOME gives an absolute path.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kestrum::platform {

std::expected<std::filesystem::path, std::string> user_data_dir();
std::expected<std::filesystem::path, std::string> user_state_dir();
std::expected<std::filesystem::path, std::string> user_pictures_dir();

}  // namespace kestrum::platform
