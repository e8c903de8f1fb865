// The project library on disk: each project in the folder its "project.json" is found in, a
// new one in root/{id}; read afresh by every operation. One lock serialises every operation of
// the library in the process, file access included.
#pragma once

#include "application/library/library_files.hpp"
#include "application/library/project_store.hpp"

namespace kestrum::application {

class FileProjectStore final : public ProjectStore, public LockedLibraryFiles {
 public:
  explicit FileProjectStore(LibraryFiles files) : LockedLibraryFiles(std::move(files)) {}

  std::expected<std::vector<model::ProjectSummary>, model::CommandError> list() override;
  std::expected<model::ProjectDocument, model::CommandError> load(std::string_view project_id) override;
  // A present file at the project's place must be this project's (another project's file there
  // is refused as on load, never overwritten) at the expected revision.
  std::expected<void, model::CommandError> save(const model::ProjectDocument& document,
                                               std::optional<std::uint64_t> expected_revision) override;
  std::expected<model::ProjectDocument, model::CommandError> save_revision(std::string_view project_id,
                                                                          const Revise& revise) override;
};

// Whether a project file stands at `place`: the file can be read (links followed) and its
// folder is a real one, so a folder link planted as root/{id} never counts.
bool project_file_present(platform::FileSystem& file_system, const Path& place);

model::CommandError project_id_mismatch_error();

}  // namespace kestrum::application
