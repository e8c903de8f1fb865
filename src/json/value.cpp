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
  std::stable_sort(members.begin(), members.end(), key_less);
  // Keep the last of each run of equal keys: the later occurrence in the text wins.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) {
      continue;
    }
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  object.members_ = std::move(members);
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
