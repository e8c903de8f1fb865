// The save sequence shared by the two writers. Renames stay within the folder; the document
// file is never opened for writing in place, and a "recipe.json" that is a link is renamed
// away like a file, never written through.
#include "application/library/write_document_file.hpp"

#include "application/library/create_recipe_folder.hpp"
#include "application/references/reference_mirror.hpp"
#include "json/write.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_publication.hpp"
#include "platform/file_system_sink.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"

namespace kestrum::application {
namespace {

using Result = std::expected<void, model::CommandError>;

struct DocumentPlace {
  const LibraryFiles& library;
  const LibraryKind& kind;
  Path folder;
  std::vector<Path> created;  // directories made for this save, outermost first
};

std::string file_name(const LibraryKind& kind, std::string_view token, std::string_view extension) {
  std::string name(kind.word());
  name += '.';
  name += token;
  name += extension;
  return name;
}

// A backup of an earlier save beside a present document can only be stale (recovery restores a
// backup only when the document is missing), and a later interrupted save would make it the
// second backup that recovery refuses. So it goes, and the folder is synced so that it does not
// come back after a power cut.
Result remove_stale_backups(const DocumentPlace& place) {
  platform::FileSystem& fs = place.library.file_system();
  const LibraryKind& kind = place.kind;
  auto entries = fs.list_directory(place.folder);
  if (!entries) {
    return std::unexpected(step_error(kind.code("_write_failed"), "read " + std::string(kind.word()) + " folder",
                                      place.folder, entries.error()));
  }
  std::vector<Path> backups;
  for (const platform::DirectoryEntry& entry : *entries) {
    if (platform::is_document_backup_name(entry.name, kind.word())) backups.push_back(place.folder / entry.name);
  }
  auto removed = platform::delete_files_durably(fs, place.folder, backups);
  if (!removed) {
    const platform::PublishFailure& failure = removed.error();
    const std::string step = failure.step == platform::PublishStep::remove
                                 ? "remove stale " + std::string(kind.word()) + " backup"
                                 : "sync " + std::string(kind.word()) + " folder";
    return std::unexpected(step_error(kind.code("_write_failed"), step, failure.path, failure.error));
  }
  return {};
}

// Writes and forces the temporary file; on failure it is closed and removed again.
template <class Document>
Result write_temporary(const DocumentPlace& place, const Document& document, std::string_view document_name,
                       const Path& temporary) {
  platform::FileSystem& fs = place.library.file_system();
  const LibraryKind& kind = place.kind;
  auto file = fs.create_exclusive(temporary);
  if (!file) {
    return std::unexpected(step_error(kind.code("_write_failed"), "create temporary file", temporary, file.error()));
  }
  auto abandon = [&](model::CommandError error) -> Result {
    (void)fs.close(*file);
    (void)fs.unlink(temporary);
    return std::unexpected(std::move(error));
  };
  {
    platform::FileSystemSink sink(fs, *file);
    json::FileOutput out(sink);
    if (auto written = records::write_document_file(document, out); !written) {
      return abandon(records::document_write_error(kind.document, document_name, shown(temporary), written.error()));
    }
  }
  if (auto finished = platform::sync_and_close_file(fs, *file, temporary); !finished) {
    (void)fs.unlink(temporary);
    const std::string_view step =
        finished.error().step == platform::PublishStep::sync ? "sync temporary file" : "close temporary file";
    return std::unexpected(step_error(kind.code("_write_failed"), step, temporary, finished.error().error));
  }
  return {};
}

// Moves the temporary file to the document's name by the backup swap, which the folder
// recovery relies on: a present document is set aside as the backup first and put back when
// the second rename fails. Once the new document has its name the portable copy's stage is
// committed; then the folder holds the new entries, and a folder made for this save must also
// be named durably in its parent. A failure of those flushes takes nothing back.
Result publish(const DocumentPlace& place, const Path& temporary, const Path& target, const Path& backup,
               bool target_present, PortableReferenceStage& stage) {
  platform::FileSystem& fs = place.library.file_system();
  const LibraryKind& kind = place.kind;
  const std::string word(kind.word());
  std::vector<Path> folders{place.folder};
  for (auto it = place.created.rbegin(); it != place.created.rend(); ++it) folders.push_back(it->parent_path());
  auto published = platform::publish_file_by_backup_swap(fs, temporary, target,
                                                         target_present ? std::optional<Path>(backup) : std::nullopt,
                                                         folders, [&] { stage.commit(); });
  if (published) return {};
  const platform::PublishFailure& failure = published.error();
  switch (failure.step) {
    case platform::PublishStep::publish:
      (void)fs.unlink(temporary);
      return std::unexpected(step_error(kind.code("_write_failed"), "publish " + word + " file", target, failure.error));
    case platform::PublishStep::stage:
      (void)fs.unlink(temporary);
      return std::unexpected(step_error(kind.code("_replace_failed"), "stage existing " + word, target, failure.error));
    case platform::PublishStep::replace: {
      std::string note;
      if (failure.restore_error) {
        note = " Restore also failed: " + failure.restore_error->message + ".";
      } else {
        (void)fs.unlink(temporary);  // the previous document is back; the new text is of no use
      }
      return std::unexpected(model::CommandError{
          kind.code("_replace_failed"),
          "Unable to replace " + word + " file '" + shown(target) + "': " + failure.error.message + "." + note});
    }
    default:
      return std::unexpected(
          step_error(kind.code("_write_failed"), "sync " + word + " folder", failure.path, failure.error));
  }
}

template <class Document>
Result write_into_folder(const DocumentPlace& place, const Document& document, std::string_view document_name,
                         const std::optional<model::ReferenceAsset>& reference) {
  platform::FileSystem& fs = place.library.file_system();
  const Path target = place.folder / place.kind.file_name;
  const bool target_present = fs.lstat(target).has_value();
  if (target_present) {
    if (auto cleaned = remove_stale_backups(place); !cleaned) return cleaned;
  }

  auto stage = mirror_portable_reference(place.library.ports, reference, place.folder, place.library.references_root);
  if (!stage)
    return std::unexpected(
        model::CommandError{place.kind.code("_reference_mirror_failed"), std::move(stage.error().message)});

  const std::string token = platform::uuid_simple_hex(place.library.ports.uuids.new_v4());
  const Path temporary = place.folder / file_name(place.kind, token, ".tmp");
  const Path backup = place.folder / file_name(place.kind, token, ".bak");
  if (auto written = write_temporary(place, document, document_name, temporary); !written) return written;
  return publish(place, temporary, target, backup, target_present, *stage);
}

}  // namespace

Result write_recipe_file(const LibraryFiles& library, const model::RecipeDocument& document,
                         const std::optional<Path>& folder) {
  DocumentPlace place{library, kRecipeLibrary, {}, {}};
  if (folder) {
    place.folder = *folder;
    if (auto made = create_document_folder(library.file_system(), place.folder, place.created); !made) {
      return std::unexpected(step_error("recipe_directory_failed", "create directory", place.folder, made.error()));
    }
  } else {
    auto created = create_recipe_folder(library, document.draft.name, place.created);
    if (!created) return std::unexpected(std::move(created.error()));
    place.folder = std::move(*created);
  }
  auto written = write_into_folder(place, document, document.draft.name, document.draft.inspection.reference);
  // A new folder left empty by a failed save would only push the next save to "_2".
  if (!written && !folder) (void)library.file_system().rmdir(place.folder);
  return written;
}

Result write_project_file(const LibraryFiles& library, const model::ProjectDocument& document,
                          const Path& document_path) {
  Path folder = document_path.parent_path();
  if (folder.empty()) folder = library.root;
  DocumentPlace place{library, kProjectLibrary, folder, {}};
  if (auto made = create_document_folder(library.file_system(), folder, place.created); !made) {
    return std::unexpected(step_error("project_directory_failed", "create directory", folder, made.error()));
  }
  return write_into_folder(place, document, document.draft.name, document.draft.reference);
}

}  // namespace kestrum::application
