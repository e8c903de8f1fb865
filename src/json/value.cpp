// Object key order, lookup and value equality. Equality needs the same kind: an unsigned 1
// is not the float 1.0; floats compare numerically, so 0.0 equals -0.0.
#include "json/value.hpp"

#include <algorithm>

namespace kestrum::json {

namespace {

bool key_less(const Member& a, const Member& b) { return a.key < b.key; }

template <class Members>
auto lower_bound_key(Members& members, std::string_view key) {
  return std::lower_bound(members.begin(), members.end(), key,
                          [](const Member& m, std::string_view k) { return std::string_view(m.key) < k; });
}

}  // namespace

Object Object::from_members(std::vector<Member> members) {
  Object object;
  if (std::is_sorted(members.begin(), members.end(), key_less) &&
      std::adjacent_find(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.key == b.key;
      }) == members.end()) {
    object.members_ = std::move(members);
    return object;
  }
  // The positions are sorted, not the members: a member moves once, into its place, and an
  // object of the usual size is ordered without a buffer from the heap.
  constexpr std::size_t kOnStack = 64;
  std::size_t stack_order[kOnStack];
  std::vector<std::size_t> heap_order;
  std::size_t* order = stack_order;
  if (members.size() > kOnStack) {
    heap_order.resize(members.size());
    order = heap_order.data();
  }
  for (std::size_t i = 0; i < members.size(); ++i) order[i] = i;
  auto by_key = [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; };
  if (members.size() <= kOnStack) {
    // Stable: a position moves only past greater keys.
    for (std::size_t i = 1; i < members.size(); ++i) {
      const std::size_t moving = order[i];
      std::size_t j = i;
      for (; j > 0 && by_key(moving, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = moving;
    }
  } else {
    std::stable_sort(order, order + members.size(), by_key);
  }
  // Keep the last of each run of equal keys: the later occurrence in the text wins.
  std::vector<Member> sorted;
  sorted.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[order[i + 1]].key == members[order[i]].key) continue;
    sorted.push_back(std::move(members[order[i]]));
  }
  object.members_ = std::move(sorted);
  return object;
}

Object Object::unsorted(std::vector<Member> members) {
  Object object;
  object.members_ = std::move(members);
  return object;
}

const Value* Object::find(std::string_view key) const {
  auto it = lower_bound_key(members_, key);
  if (it != members_.end() && it->key == key) {
    return &it->value;
  }
  return nullptr;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

Value& Object::insert_or_assign(std::string key, Value value) {
  auto it = lower_bound_key(members_, key);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  auto index = it - members_.begin();
  members_.insert(it, Member{std::move(key), std::move(value)});
  return members_[static_cast<std::size_t>(index)].value;
}

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

double Value::number_as_double() const {
  switch (kind()) {
    case Kind::Unsigned:
      return static_cast<double>(as_unsigned());
    case Kind::Negative:
      return static_cast<double>(as_negative());
    case Kind::Float:
      return as_float();
    default:
      return 0.0;
  }
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) {
    return false;
  }
  switch (a.kind()) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.as_bool() == b.as_bool();
    case Kind::Unsigned:
      return a.as_unsigned() == b.as_unsigned();
    case Kind::Negative:
      return a.as_negative() == b.as_negative();
    case Kind::Float:
      return a.as_float() == b.as_float();
    case Kind::String:
      return a.as_string() == b.as_string();
    case Kind::Array:
      return a.as_array() == b.as_array();
    case Kind::Object:
      return a.as_object() == b.as_object();
  }
  return false;
}

}  // namespace kestrum::json
