// Hash sources over base's SHA-256 and libcrypto's Base64 (standard alphabet, padded).
#include "shell/script_hashes.hpp"

#include <openssl/evp.h>

#include "base/sha256.hpp"

namespace kestrum::shell {

std::optional<std::string> script_hash_source(std::string_view bytes) {
  auto digest = base::sha256(bytes);
  if (!digest) return std::nullopt;
  // SHA-256's 32 bytes encode to 44 characters, and EVP_EncodeBlock adds a terminating NUL that
  // its returned length leaves out, so 45 of the 64 bytes are used.
  unsigned char encoded[64];
  int length = EVP_EncodeBlock(encoded, digest->data(), static_cast<int>(digest->size()));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

std::optional<std::vector<std::string>> inline_script_hashes(std::string_view html) {
  std::vector<std::string> hashes;
  std::size_t at = 0;
  while ((at = html.find("<script", at)) != std::string_view::npos) {
    std::size_t tag_end = html.find('>', at);
    if (tag_end == std::string_view::npos) break;
    std::string_view tag = html.substr(at, tag_end - at);
    std::size_t close = html.find("</script>", tag_end);
    if (close == std::string_view::npos) break;
    // The exact bytes between the tags, white space included: in "<script>a</script>" tag_end is 7
    // and close is 9, so the body is the one byte at 8.
    std::string_view body = html.substr(tag_end + 1, close - tag_end - 1);
    if (tag.find(" src=") == std::string_view::npos && !body.empty()) {
      auto hash = script_hash_source(body);
      // One failed digest drops the hashes already gathered, so a partial list is never returned.
      if (!hash) return std::nullopt;
      hashes.push_back(std::move(*hash));
    }
    // Resuming at the closing tag keeps a "<script" inside the body from being read as another
    // element.
    at = close;
  }
  return hashes;
}

}  // namespace kestrum::shell
