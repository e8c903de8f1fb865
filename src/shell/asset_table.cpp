// Decompression of embedded assets; a damaged stream reads as an absent asset, never a crash.
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

namespace kestrum::shell {

// Finds an embedded asset by exact key and unpacks it whole into a string the caller owns, and
// gathers the script hashes for a page. The first entry with the key decides the answer, even when
// its stream fails to unpack. Nothing is cached, so each lookup decompresses again.
std::optional<std::string> lookup_asset(const AssetTable& table, std::string_view key) {
  for (const AssetEntry& entry : table.entries) {
    if (entry.key != key) continue;
    BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (decoder == nullptr) return std::nullopt;
    // The output starts at the compressed size and grows.
    std::string out(std::max<std::size_t>(entry.brotli.size(), 64), '\0');
    std::size_t available_in = entry.brotli.size();
    const uint8_t* next_in = entry.brotli.data();
    std::size_t written = 0;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // Grows only when full: a 100-byte stream starts with 100 bytes of room, then 200, then 400.
      if (written == out.size()) out.resize(out.size() * 2);
      std::size_t available_out = out.size() - written;
      // Recomputed on each pass because resize may move the buffer.
      uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
      result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out,
                                             &next_out, nullptr);
      written = out.size() - available_out;
    }
    BrotliDecoderDestroyInstance(decoder);
    // A truncated stream ends the loop asking for more input, and bytes left after a complete
    // stream also count as damage.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    out.resize(written);
    return out;
  }
  return std::nullopt;
}

// The views point into the table's data. Empty hashes are skipped, and repeated ones are kept.
std::vector<std::string_view> policy_hashes(const AssetTable& table, std::string_view page_key) {
  std::vector<std::string_view> hashes;
  for (std::string_view hash : table.global_script_hashes) {
    if (!hash.empty()) hashes.push_back(hash);
  }
  for (const PagePolicyHashes& page : table.pages) {
    if (page.page_key != page_key) continue;
    for (std::string_view hash : page.script_hashes) {
      if (!hash.empty()) hashes.push_back(hash);
    }
  }
  return hashes;
}

}  // namespace kestrum::shell
