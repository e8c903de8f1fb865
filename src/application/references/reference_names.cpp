// The id rule and the relative paths of a reference's files.
#include "application/references/reference_names.hpp"

namespace kestrum::application {

bool is_reference_id(std::string_view id) {
  if (id.empty() || id.size() > kLongestReferenceId) return false;
  for (const char c : id) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::string reference_relative_path(std::string_view id, std::string_view file) {
  std::string path(id);
  path.push_back('/');
  path += file;
  return path;
}

}  // namespace kestrum::application
