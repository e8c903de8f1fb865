// A project's mode follows its content: "mixed" with an inspection part (a reference or ROIs)
// and a measurement part (a calibration, manual measurements or automatic measurement),
// "inspection" or "measurement" with one of them, "basic" with neither.
#pragma once

#include "model/project.hpp"

namespace kestrum::domain {

// The draft with `mode` set; nothing else changes.
model::ProjectDraft derive_project_mode(model::ProjectDraft draft);

}  // namespace kestrum::domain
