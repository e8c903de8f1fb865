// The embedded front end: every file of the front end's build as one Brotli stream under its
// "/"-rooted key, and the script hash sources of the page's security policy. Lookups answer
// the decompressed bytes, or nothing for an absent key or a stream that does not decompress.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::shell {

struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> brotli;
};

struct PagePolicyHashes {
  std::string_view page_key;
  std::span<const std::string_view> script_hashes;
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::string_view> global_script_hashes;
  std::span<const PagePolicyHashes> pages;
};

// The table built into the program (generated at build time).
const AssetTable& embedded_asset_table();

std::optional<std::string> lookup_asset(const AssetTable& table, std::string_view key);

// The global script list followed by the page's own list.
std::vector<std::string_view> policy_hashes(const AssetTable& table, std::string_view page_key);

}  // namespace kestrum::shell
