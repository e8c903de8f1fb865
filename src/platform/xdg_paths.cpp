// XDG folder lookup from the environment and user-dirs.dirs; relative values are ignored, as
// the conventions require.
#include "platform/xdg_paths.hpp"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace kestrum::platform {
namespace {

std::expected<std::filesystem::path, std::string> home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0' || *home != '/') {
    return std::unexpected(std::string("HOME is not set to an absolute path"));
  }
  return std::filesystem::path(home);
}

std::expected<std::filesystem::path, std::string> base_dir(const char* variable,
                                                           std::string_view fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value == '/') return std::filesystem::path(value);
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  return *home / fallback;
}

}  // namespace

std::expected<std::filesystem::path, std::string> user_data_dir() {
  return base_dir("XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> user_state_dir() {
  return base_dir("XDG_STATE_HOME", ".local/state");
}

std::expected<std::filesystem::path, std::string> user_pictures_dir() {
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  auto config = base_dir("XDG_CONFIG_HOME", ".config");
  if (config) {
    // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path in quotes.
    std::ifstream dirs(*config / "user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
      constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
      if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
      std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
      if (value.starts_with("$HOME/")) return *home / value.substr(6);
      if (value.starts_with('/')) return std::filesystem::path(value);
    }
  }
  return *home / "Pictures";
}

}  // namespace kestrum::platform
