// The same steps, in the same order, as parsing the text into a Value, with each member's value
// checked rather than kept; a member's text is cut from the input at the reader's offsets.
#include "json/raw_members.hpp"

#include "json/text_reader.hpp"

namespace kestrum::json {

std::expected<std::optional<std::vector<RawMember>>, ReadError> read_raw_members(std::string_view text) {
  SliceInput input(text);
  TextReader<SliceInput> reader(input);
  const auto offset = [&] { return text.size() - input.available().size(); };
  if (reader.skip_whitespace() != '{') {
    if (auto checked = reader.check_value(); !checked) return std::unexpected(std::move(checked.error()));
    if (auto end = reader.end(); !end) return std::unexpected(std::move(end.error()));
    return std::nullopt;
  }
  if (auto entered = reader.enter(); !entered) return std::unexpected(std::move(entered.error()));
  reader.eat();
  std::vector<RawMember> members;
  bool first = true;
  while (true) {
    std::string_view key;
    auto more = reader.next_key(first, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    std::string name(key);
    if (auto colon = reader.parse_object_colon(); !colon) return std::unexpected(std::move(colon.error()));
    reader.skip_whitespace();
    const std::size_t begin = offset();
    if (auto checked = reader.check_value(); !checked) return std::unexpected(std::move(checked.error()));
    members.push_back(RawMember{std::move(name), text.substr(begin, offset() - begin)});
  }
  if (auto closed = reader.end_map(); !closed) return std::unexpected(std::move(closed.error()));
  reader.leave();
  if (auto end = reader.end(); !end) return std::unexpected(std::move(end.error()));
  return members;
}

const RawMember* find_raw_member(const std::vector<RawMember>& members, std::string_view key) {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

}  // namespace kestrum::json
