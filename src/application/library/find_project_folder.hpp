// The "project.json" of the project library that carries a project id, or none: first the
// one in the folder named by the id (a file there that cannot be read fails the lookup), then
// every folder in byte order of names (files that cannot be read are passed over). The id
// rule is applied here ("project_id_invalid") before the id reaches a path.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "application/library/library_files.hpp"

namespace kestrum::application {

std::expected<std::optional<Path>, model::CommandError> find_project_folder(const LibraryFiles& library,
                                                                           std::string_view project_id);

// Where a project lives: the file the lookup found, or root/{id}/"project.json".
std::expected<Path, model::CommandError> find_project_place(const LibraryFiles& library, std::string_view project_id);

model::CommandError project_id_invalid_error();

}  // namespace kestrum::application
