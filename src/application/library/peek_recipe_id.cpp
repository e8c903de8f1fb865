#include "application/library/peek_recipe_id.hpp"

#include "json/parse.hpp"

namespace kestrum::application {

std::optional<std::string> peek_recipe_id(platform::FileSystem& file_system, const Path& path) {
  auto bytes = file_system.read_file(path);
  if (!bytes) return std::nullopt;
  auto value = json::parse(*bytes);
  if (!value || !value->is_object()) return std::nullopt;
  json::Value* id = value->as_object().find("recipeId");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return std::move(id->as_string());
}

}  // namespace kestrum::application
