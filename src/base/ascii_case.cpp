// ASCII lower case of a text; bytes outside 'A'-'Z' are copied unchanged.
#include "base/ascii_case.hpp"

namespace kestrum::base {

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace kestrum::base
