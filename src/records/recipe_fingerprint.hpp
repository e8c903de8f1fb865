// The configuration fingerprint of a recipe draft: SHA-256 over the compact JSON of a
// normalised copy (calibration time zeroed, selected tool dropped), as 64 lower-case hex
// digits. Binds workflow operations, run results and Batches to one configuration; the
// document's id, revision, times and software version take no part.
//
// Usage:
//   auto fingerprint = records::fingerprint_recipe(document.draft);
//   if (!fingerprint) return std::unexpected(fingerprint.error());  // unrecoverable
#pragma once

#include <expected>
#include <string>

#include "model/command_error.hpp"
#include "model/recipe.hpp"

namespace kestrum::records {

// The bytes that are hashed: the compact JSON of the normalised draft.
std::string recipe_fingerprint_text(const model::RecipeDraft& draft);

// "workflow_fingerprint_failed" (not recoverable) when the digest cannot be computed.
std::expected<std::string, model::CommandError> fingerprint_recipe(const model::RecipeDraft& draft);

}  // namespace kestrum::records
