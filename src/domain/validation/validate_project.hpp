// The content gate of a project, run when it is saved, loaded or imported: rules in a fixed
// order over the draft, the first failure the answer (recoverable). A name, a real frame size,
// threshold and scores in range, named unique ROIs inside the frame, an existing alignment ROI
// while alignment is on, a reference with id, raw image path, SHA-256 identity and this frame
// size, and a calibration and manual measurements inside the frame. Nothing is repaired.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "model/project.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_project(const model::ProjectDraft& draft);

}  // namespace kestrum::domain
