// Canonical text and SHA-256 digest of a recipe draft. The canonical text is the ordinary
// compact form, so the fingerprint changes exactly when a written member changes, except
// for the two normalised ones.
#include "records/recipe_fingerprint.hpp"

#include "base/sha256.hpp"
#include "records/recipe.hpp"

namespace kestrum::records {

namespace {

constexpr std::string_view kFingerprintFailedCode = "workflow_fingerprint_failed";
constexpr std::string_view kFingerprintFailedPrefix = "Unable to fingerprint the recipe configuration: ";

model::CommandError fingerprint_failed(std::string_view cause) {
  return model::CommandError::make_unrecoverable(std::string(kFingerprintFailedCode),
                                                 std::string(kFingerprintFailedPrefix) + std::string(cause));
}

}  // namespace

std::string recipe_fingerprint_text(const model::RecipeDraft& draft) {
  model::RecipeDraft copy = draft;
  // A recalibration at another moment with the same points and scale is the same setup, and
  // selecting a tool in the editor changes nothing a run does.
  if (copy.manual_measurement.calibration) copy.manual_measurement.calibration->created_at_ms = 0;
  copy.auto_measurement.selected_tool_id.reset();
  std::string text;
  text.reserve(128);
  write_json(copy, text);
  return text;
}

std::expected<std::string, model::CommandError> fingerprint_recipe(const model::RecipeDraft& draft) {
  std::string text = recipe_fingerprint_text(draft);
  auto digest = base::sha256_hex(text);
  if (!digest) return std::unexpected(fingerprint_failed("SHA-256 digest failed"));
  return std::move(*digest);
}

}  // namespace kestrum::records
