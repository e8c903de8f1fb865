// Components are split on "/" by hand rather than by std::filesystem, which would quietly
// fold "a//b" and a trailing separator into plain names.
#include "application/references/validate_reference_asset_path.hpp"

#include <string>

#include "application/references/reference_names.hpp"

namespace kestrum::application {

std::expected<platform::Path, model::CommandError> validate_reference_asset_path(const platform::Path& root,
                                                                                std::string_view relative) {
  const auto refused = [] {
    return std::unexpected(model::CommandError{"reference_path_invalid", std::string(kReferencePathInvalidMessage)});
  };
  if (relative.empty()) return refused();
  platform::Path full = root;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find('/', start);
    const std::string_view component = relative.substr(start, end == std::string_view::npos ? end : end - start);
    if (component.empty() || component == "." || component == "..") return refused();
    full /= platform::Path(std::string(component));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return full;
}

}  // namespace kestrum::application
