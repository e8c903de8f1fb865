// A score of the alignment settings: finite and from 0 to 1, both ends included. The message
// is "{label} must be between 0 and 1.", so a label such as "alignment minimum score" starts it
// in lower case.
#pragma once

#include <expected>
#include <string_view>

#include "model/command_error.hpp"

namespace kestrum::domain {

inline constexpr std::string_view kAlignmentScoreLabel = "alignment minimum score";
inline constexpr std::string_view kLocalAlignmentScoreLabel = "local alignment minimum score";

// Fails with "recipe_alignment_score_invalid".
std::expected<void, model::CommandError> validate_unit_score(std::string_view label, double value);

// The same rule under another code (projects answer "project_alignment_score_invalid").
std::expected<void, model::CommandError> validate_unit_score(std::string_view code, std::string_view label,
                                                             double value);

}  // namespace kestrum::domain
