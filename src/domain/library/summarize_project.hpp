// One entry of the project list: what the list shows of a readable project (its mode as
// stored, not derived again), or the entry of a folder whose document could not be read.
#pragma once

#include <string_view>

#include "model/project.hpp"

namespace kestrum::domain {

model::ProjectSummary summarize_project(const model::ProjectDocument& project);

// `folder_name` must already be valid UTF-8; the id is "unreadable:" and the folder name.
model::ProjectSummary unreadable_project_summary(std::string_view folder_name);

}  // namespace kestrum::domain
