// The top-level "recipeId" of a recipe file, read in one pass over the text without a value
// tree. The whole text is checked as json::parse checks it (skipped values are parsed), so a
// text that is not one JSON value gives nothing; a repeated member counts by its last
// occurrence, as in a parsed object, so a later non-string value takes an earlier id away.
#include "application/library/peek_recipe_id.hpp"

#include "json/text_input.hpp"
#include "json/text_reader.hpp"

namespace kestrum::application {

std::optional<std::string> peek_recipe_id_in_text(std::string_view text) {
  json::SliceInput input(text);
  json::TextReader<json::SliceInput> reader(input);
  reader.parse_skipped_values();
  // Any value but an object has no member to give.
  if (reader.skip_whitespace() != '{' || !reader.enter()) return std::nullopt;
  reader.eat();
  std::optional<std::string> id;
  bool first = true;
  while (true) {
    std::string_view key;
    auto more = reader.next_key(first, key);
    if (!more) return std::nullopt;
    if (!*more) break;
    const bool is_id = key == "recipeId";
    if (!reader.parse_object_colon()) return std::nullopt;
    if (is_id && reader.skip_whitespace() == '"') {
      reader.eat();
      auto value = reader.parse_string();
      if (!value) return std::nullopt;
      id.emplace(*value);
      continue;
    }
    if (is_id) id.reset();
    if (!reader.ignore_value()) return std::nullopt;
  }
  if (!reader.end_map()) return std::nullopt;
  reader.leave();
  if (!reader.end()) return std::nullopt;
  return id;
}

std::optional<std::string> peek_recipe_id(platform::FileSystem& file_system, const Path& path) {
  auto bytes = file_system.read_file(path);
  if (!bytes) return std::nullopt;
  return peek_recipe_id_in_text(*bytes);
}

}  // namespace kestrum::application
