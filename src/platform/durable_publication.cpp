// The publication steps shared by every writer above the ports. The order of the calls is part
// of the contract: the crash and power-cut sweeps stop a writer at each of them in turn.
#include "platform/durable_publication.hpp"

#include "platform/create_directories.hpp"
#include "platform/durable_file.hpp"

namespace kestrum::platform {
namespace {

// Runs the create, write, flush, rename and delete sequences that make a change to a folder last
// through a power cut. File data is flushed before the file is closed, and a rename or removal is
// followed by a flush of the folder, except in publish_replacing_unflushed, where that is left to
// the caller. A failed step ends the sequence and comes back through failed with its step and
// path, which tell the caller how far the change got. Nothing is kept between calls, so the order
// lies wholly in the code of each function.
std::unexpected<PublishFailure> failed(PublishStep step, const Path& path, IoError error,
                                       std::optional<IoError> restore_error = std::nullopt) {
  return std::unexpected(PublishFailure{step, path, std::move(error), std::move(restore_error)});
}

// The path must carry no trailing separator: the parent of "a/b/" is "a/b", not the folder that
// holds the entry.
Path holding_folder(const Path& path) { return path.parent_path(); }

Publication sync_folder(FileSystem& file_system, const Path& folder) {
  if (auto synced = sync_directory(file_system, folder); !synced) {
    return failed(PublishStep::sync_folder, folder, std::move(synced.error()));
  }
  return {};
}

}  // namespace

Publication write_synced_file(FileSystem& file_system, const Path& path, std::string_view bytes) {
  auto file = file_system.create_exclusive(path);
  if (!file) return failed(PublishStep::create, path, std::move(file.error()));
  auto written = file_system.write(*file, bytes);
  // The write error is the one worth reporting, so the result of the close is dropped.
  if (!written) {
    (void)file_system.close(*file);
    return failed(PublishStep::write, path, std::move(written.error()));
  }
  // From here the handle belongs to sync_and_close_file, which closes it whether or not the flush
  // works.
  return sync_and_close_file(file_system, *file, path);
}

Publication write_synced_files(FileSystem& file_system, std::span<const Path> paths,
                               std::span<const std::string_view> parts) {
  // Runs parallel to `paths`: files[i] is the open handle of paths[i], which lets an index from
  // the flush or the close loop name the right path.
  std::vector<FileHandle> files;
  files.reserve(paths.size());
  const auto close_all = [&] {
    for (const FileHandle file : files) (void)file_system.close(file);
  };
  for (const Path& path : paths) {
    auto file = file_system.create_exclusive(path);
    if (!file) {
      close_all();
      return failed(PublishStep::create, path, std::move(file.error()));
    }
    // Stored before the write, so that close_all also closes the file whose write fails.
    files.push_back(*file);
    // One part needs no gathering and takes the plain write.
    auto written = parts.size() == 1 ? file_system.write(*file, parts.front()) : file_system.write_gathered(*file, parts);
    if (!written) {
      close_all();
      return failed(PublishStep::write, path, std::move(written.error()));
    }
  }
  if (auto synced = file_system.fsync_together(files); !synced) {
    close_all();
    return failed(PublishStep::sync, paths[synced.error().index], std::move(synced.error().error));
  }
  // A close that fails after a good flush may still mean lost data on some file systems.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto closed = file_system.close(files[i]); !closed) {
      // Only the later files are closed here; the earlier ones are closed already, and the handle
      // whose close failed must not be closed again.
      for (std::size_t rest = i + 1; rest < files.size(); ++rest) (void)file_system.close(files[rest]);
      return failed(PublishStep::close, paths[i], std::move(closed.error()));
    }
  }
  return {};
}

Publication sync_and_close_file(FileSystem& file_system, FileHandle file, const Path& path) {
  if (auto synced = file_system.fsync(file); !synced) {
    (void)file_system.close(file);
    return failed(PublishStep::sync, path, std::move(synced.error()));
  }
  // A close that fails after a good flush may still mean lost data on some file systems.
  if (auto closed = file_system.close(file); !closed) return failed(PublishStep::close, path, std::move(closed.error()));
  return {};
}

// The handle stays open after a failure too, so closing it remains the caller's task in both
// cases.
Publication flush_file(FileSystem& file_system, FileHandle file, const Path& path) {
  if (auto synced = file_system.fsync(file); !synced) return failed(PublishStep::sync, path, std::move(synced.error()));
  return {};
}

// When only the folder flush fails, the file is already there in full, so a repeat under the same
// path would stop at the create step.
Publication write_new_file_durably(FileSystem& file_system, const Path& path, std::string_view bytes) {
  if (auto written = write_synced_file(file_system, path, bytes); !written) return written;
  return sync_folder(file_system, holding_folder(path));
}

Publication create_directories_with_synced_entries(FileSystem& file_system, const Path& directory,
                                                   bool sync_parent_when_present) {
  auto created = create_directories(file_system, directory);
  if (!created) return failed(PublishStep::create, directory, std::move(created.error()));
  // The flush goes to the parent of each new directory, since that is where the new entry is. With
  // only "/d" present, creating "/d/x/y" flushes "/d" and "/d/x", but not "/d/x/y" itself.
  for (const Path& made : *created) {
    if (auto synced = sync_folder(file_system, holding_folder(made)); !synced) return synced;
  }
  if (created->empty() && sync_parent_when_present) return sync_folder(file_system, holding_folder(directory));
  return {};
}

// The failed step tells the state: after publish the target is unchanged, after sync_folder it
// already has the new content but may lose it in a power cut. If `from` lay in another folder,
// that one is not flushed.
Publication publish_replacing(FileSystem& file_system, const Path& from, const Path& to) {
  if (auto renamed = publish_replacing_unflushed(file_system, from, to); !renamed) return renamed;
  return sync_folder(file_system, holding_folder(to));
}

Publication publish_replacing_unflushed(FileSystem& file_system, const Path& from, const Path& to) {
  if (auto renamed = file_system.rename(from, to); !renamed) return failed(PublishStep::publish, to, std::move(renamed.error()));
  return {};
}

Publication flush_published_folder(FileSystem& file_system, const Path& folder) { return sync_folder(file_system, folder); }

Publication publish_file_by_backup_swap(FileSystem& file_system, const Path& temporary, const Path& target,
                                        const std::optional<Path>& backup, std::span<const Path> folders_to_sync,
                                        const std::function<void()>& on_published) {
  if (!backup) {
    if (auto renamed = file_system.rename(temporary, target); !renamed) {
      return failed(PublishStep::publish, target, std::move(renamed.error()));
    }
  } else {
    // From this rename until the next one succeeds, no file has the target's name, so a stop in
    // between leaves the content only under `backup`. A failure here has changed nothing.
    if (auto staged = file_system.rename(target, *backup); !staged) {
      return failed(PublishStep::stage, target, std::move(staged.error()));
    }
    if (auto renamed = file_system.rename(temporary, target); !renamed) {
      // The failed rename stays the main error; a failed put-back is carried beside it and means
      // that the target's name is missing.
      std::optional<IoError> restore_error;
      if (auto restored = file_system.rename(*backup, target); !restored) restore_error = std::move(restored.error());
      return failed(PublishStep::replace, target, std::move(renamed.error()), std::move(restore_error));
    }
    (void)file_system.unlink(*backup);  // the new file has the name; the old one is of no further use
  }
  // Runs once the name is taken but before the flushes, so a sync_folder failure reaches the
  // caller after the callback has already done its work.
  if (on_published) on_published();
  for (const Path& folder : folders_to_sync) {
    if (auto synced = sync_folder(file_system, folder); !synced) return synced;
  }
  return {};
}

Publication publish_staged_folder(FileSystem& file_system, const Path& staging, const Path& target,
                                  const std::optional<Path>& backup) {
  if (!backup) return publish_replacing(file_system, staging, target);
  // No flush is made between the two renames; when the backup shares the target's folder, the one
  // at the end covers both.
  if (auto staged = file_system.rename(target, *backup); !staged) {
    return failed(PublishStep::stage, target, std::move(staged.error()));
  }
  if (auto renamed = file_system.rename(staging, target); !renamed) {
    auto restored = file_system.rename(*backup, target);
    // Worth flushing only when the old folder is back under its name. The result is dropped
    // because the replace failure is answered either way.
    if (restored) (void)sync_directory(file_system, holding_folder(target));
    return failed(PublishStep::replace, target, std::move(renamed.error()),
                  restored ? std::nullopt : std::optional<IoError>(std::move(restored.error())));
  }
  return sync_folder(file_system, holding_folder(target));
}

Publication delete_files_durably(FileSystem& file_system, const Path& folder, std::span<const Path> files) {
  bool deleted = false;
  for (const Path& file : files) {
    if (auto unlinked = file_system.unlink(file); !unlinked) {
      // What was deleted before the failure is left unflushed, as the caller answers a failure.
      return failed(PublishStep::remove, file, std::move(unlinked.error()));
    }
    deleted = true;
  }
  // With an empty list the folder has not changed, so there is nothing to flush.
  if (!deleted) return {};
  return sync_folder(file_system, folder);
}

Publication confirm_removal_durably(FileSystem& file_system, const Path& path) {
  const Path folder = holding_folder(path);
  // When the holding folder is gone too, no directory is left to flush, and the absence counts as
  // confirmed.
  if (!file_system.stat(folder)) return {};
  return sync_folder(file_system, folder);
}

}  // namespace kestrum::platform
