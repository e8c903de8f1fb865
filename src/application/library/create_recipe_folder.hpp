// The folder of a new recipe: the recipes root (made when missing), then the first free name
// of the base name, "_2", "_3" … "_1000". A name is free when no entry of the root equals it
// ignoring letter case and creating it as a new directory succeeds, so two saves never share
// a folder, not even with another process creating the same name.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "application/library/library_files.hpp"

namespace kestrum::application {

inline constexpr int kRecipeFolderCandidates = 1000;

// `created` gains every directory made, outermost first.
std::expected<Path, model::CommandError> create_recipe_folder(const LibraryFiles& library, std::string_view recipe_name,
                                                             std::vector<Path>& created);

// Makes a document folder and its missing parents (`created` gains each, outermost first). The
// folder itself must be a directory in its own right: a link standing in its place fails with
// ENOTDIR, so nothing is written through a link planted in the library.
std::expected<void, platform::IoError> create_document_folder(platform::FileSystem& file_system, const Path& folder,
                                                              std::vector<Path>& created);

}  // namespace kestrum::application
