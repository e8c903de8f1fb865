// A text as a JSON string literal (quotes, backslashes and control characters escaped).
#pragma once

#include <string>
#include <string_view>

namespace kestrum::app {

std::string quote_json(std::string_view text);

}  // namespace kestrum::app
