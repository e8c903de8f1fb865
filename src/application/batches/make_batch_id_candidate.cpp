// The proposed Batch id of a start. A recipe name of any length would otherwise make a folder
// name longer than the file system takes; 120 characters keep the whole id within 255 bytes
// once sanitized (every character outside ASCII becomes one "_").
#include "application/batches/batch_workspace.hpp"
#include "base/utf8.hpp"

namespace kestrum::application {
namespace {

constexpr std::size_t kNameCharacters = 120;

// The bytes of the first `count` characters; a byte that starts no whole sequence counts as one.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    std::size_t length = base::well_formed_utf8_length(text.data() + at, text.size() - at);
    at += length == 0 ? 1 : length;
  }
  return text.substr(0, at);
}

}  // namespace

std::string make_batch_id_candidate(std::uint64_t started_at_ms, std::string_view recipe_name,
                                    std::string_view uuid_hex) {
  std::string candidate = std::to_string(started_at_ms);
  candidate += '_';
  candidate += first_characters(recipe_name, kNameCharacters);
  candidate += '_';
  candidate += uuid_hex.substr(0, 6);
  return candidate;
}

}  // namespace kestrum::application
