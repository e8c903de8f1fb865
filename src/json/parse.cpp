// Whole-text parse into a Value, over bytes or an open file.
#include "json/parse.hpp"

#include "json/text_reader.hpp"

namespace kestrum::json {

namespace {

template <class Input>
std::expected<Value, ReadError> parse_whole(Input& input) {
  TextReader<Input> reader(input);
  auto value = reader.parse_value();
  if (!value) return value;
  if (auto end = reader.end(); !end) return std::unexpected(end.error());
  return value;
}

}  // namespace

std::expected<Value, ReadError> parse(std::string_view bytes) {
  SliceInput input(bytes);
  return parse_whole(input);
}

std::expected<Value, ReadError> parse(FileInput& input) { return parse_whole(input); }

}  // namespace kestrum::json
