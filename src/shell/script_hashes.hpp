// Content security policy hash sources of scripts: "'sha256-" + the Base64 SHA-256 of the
// script's bytes + "'". Shared by the asset embedder (the bundle and the built page) and the
// development window (the page the development server writes).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::shell {

// None when libcrypto refuses the digest.
std::optional<std::string> script_hash_source(std::string_view bytes);

// The hash sources of a page's inline scripts: <script> elements without src whose body is not
// empty, in page order. None when a digest fails.
std::optional<std::vector<std::string>> inline_script_hashes(std::string_view html);

}  // namespace kestrum::shell
