// What the setup check, the execution preview, the overview and the runner read off a recipe
// alike (which steps it schedules, which tools are enabled, whether its inspection is
// complete) and the lines they word the same way. One place, so the four never disagree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/geometry.hpp"
#include "model/recipe.hpp"
#include "model/recipe_validation.hpp"

namespace kestrum::application {

inline constexpr std::string_view kTimes = " \u00d7 ";
inline constexpr std::string_view kManualNotReplayedLine =
    "Manual measurement definitions are stored, but Run Workflow does not replay manual pointer "
    "input.";
inline constexpr std::string_view kInspectionNotAffectedLine =
    "No Auto Measurement tool is enabled; the runnable inspection branch is not affected.";

// The recipe's workflow holds at least one step of this type.
bool schedules(const model::RecipeDraft& draft, model::WorkflowStepType type);

std::size_t enabled_tool_count(const model::RecipeDraft& draft);

// Enabled, with ROIs and a reference: what the inspection branch needs before its findings.
bool inspection_is_complete(const model::InspectionDefinition& inspection);

// The workflow schedules measure with an enabled tool, or inspect with a complete inspection.
bool has_runnable_branch(const model::RecipeDraft& draft);

// A manual measurement whose geometry is a length (anything but an angle) needs a scale.
bool manual_needs_calibration(const model::RecipeDraft& draft);

// "{width} × {height}".
std::string size_text(model::Size size);

// Trimmed of Unicode white space, or "Not available" when blank.
std::string requested_resolution_text(const model::CaptureDefinition& capture);

// "Current frame size: {} × {}", or "Current frame size: Not available".
std::string current_frame_size_line(const std::optional<model::Size>& current_frame_size);

// "raw {} | annotated {} | metadata {}", each "Available" or "Missing".
std::string reference_assets_text(const model::InspectionDefinition& inspection);

// "{} | global ±{} px @ {:.2} | local {} ±{} px @ {:.2}" with the engine's search-range limits.
std::string alignment_text(const model::AlignmentSettings& alignment);

// The pixel threshold as the comparison uses it: 0 stands for 1.
unsigned effective_pixel_threshold(const model::ReferenceComparisonSettings& comparison);

// The geometry kinds of the manual measurements, each once in order of first appearance,
// joined with " | "; "None" without manual measurements.
std::string manual_tools_text(const model::RecipeDraft& draft);

// "{quality} - {reason}" of the recipe's calibration at the frame size.
std::string calibration_quality_text(const model::RecipeDraft& draft,
                                     const std::optional<model::Size>& frame_size);

// "On" / "Off", "Enabled" / "Disabled", "Yes" / "No".
std::string_view on_off(bool value);
std::string_view enabled_text(bool value);
std::string_view yes_no(bool value);

}  // namespace kestrum::application
