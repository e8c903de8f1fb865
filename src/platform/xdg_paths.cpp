// XDG folder lookup from the environment and user-dirs.dirs; relative values are ignored, as
// the conventions require.
#include "platform/xdg_paths.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/posix_file_system.hpp"

namespace kestrum::platform {
namespace {

std::expected<std::filesystem::path, UserFolderError> home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0' || *home != '/') {
    return std::unexpected(UserFolderError{"HOME is not set to an absolute path"});
  }
  return std::filesystem::path(home);
}

std::expected<std::filesystem::path, UserFolderError> base_dir(const char* variable,
                                                               std::string_view fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value == '/') return std::filesystem::path(value);
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  return *home / fallback;
}

// One line of user-dirs.dirs, read as the desktop's own tools read it:
//   XDG_PICTURES_DIR="$HOME/Pictures"   or   XDG_PICTURES_DIR="/absolute/path"
// with blanks allowed around the key and "=", and backslash escapes inside the quotes. The
// file is a shell fragment, so a later line overrides an earlier one.
std::optional<std::filesystem::path> pictures_entry(std::string_view line, const std::filesystem::path& home) {
  constexpr std::string_view kBlanks = " \t";
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  auto skip_blanks = [&] { line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size())); };
  skip_blanks();
  if (!line.starts_with(kKey)) return std::nullopt;
  line.remove_prefix(kKey.size());
  skip_blanks();
  if (!line.starts_with('=')) return std::nullopt;
  line.remove_prefix(1);
  skip_blanks();
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      closed = true;
      break;
    }
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  if (!closed) return std::nullopt;
  constexpr std::string_view kHome = "$HOME";
  if (value == kHome) return home;
  if (value.starts_with("$HOME/")) return home / value.substr(kHome.size() + 1);
  if (value.starts_with('/')) return std::filesystem::path(value);
  return std::nullopt;
}

}  // namespace

std::expected<std::filesystem::path, UserFolderError> user_data_dir() {
  return base_dir("XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, UserFolderError> user_state_dir() {
  return base_dir("XDG_STATE_HOME", ".local/state");
}

std::expected<std::filesystem::path, UserFolderError> user_pictures_dir() {
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  std::optional<std::filesystem::path> pictures;
  if (auto config = base_dir("XDG_CONFIG_HOME", ".config")) {
    // Read as every other file is: a FIFO or device planted there reads as no file, it does
    // not hold the start.
    auto text = posix_file_system().read_file(*config / "user-dirs.dirs");
    std::istringstream dirs(text ? std::move(*text) : std::string());
    std::string line;
    while (std::getline(dirs, line)) {
      if (auto entry = pictures_entry(line, *home)) pictures = std::move(*entry);
    }
  }
  return pictures ? std::move(*pictures) : *home / "Pictures";
}

}  // namespace kestrum::platform
