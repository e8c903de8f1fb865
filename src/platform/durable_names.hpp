// Names of the auxiliary files beside a durably committed file and the parent rule of the
// durable family. Internal to the durable operations (and their tests).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <expected>

#include "platform/file_system.hpp"
#include "platform/uuid.hpp"

namespace kestrum::platform {

// The parent directory of a path, or none for a root, an empty path or a bare relative name.
// Trailing separators are ignored.
std::optional<Path> durable_parent(const Path& path);

// Strips trailing separators ("a/b/" names "a/b").
Path without_trailing_separator(const Path& path);

}  // namespace kestrum::platform

#include "platform/durable_errors.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::platform {

// The folder of a commit, made durable as create_directory_durably does, except that an
// existing folder gets only its parent flushed: the commit flushes the folder itself after its
// renames, before it answers.
std::expected<void, CommandError> create_commit_directory_durably(const DurablePorts& ports, const Path& directory,
                                                                  std::string_view kind);

class AuxiliaryNames {
 public:
  // `canonical` must have a parent (durable_parent).
  AuxiliaryNames(const Path& canonical, std::string_view kind);

  const Path& directory() const { return directory_; }
  // ".{kind}.{file}.commit.bak": the recovery backup of this one file.
  Path commit_backup() const;
  Path canonical_temp(const Uuid& uuid) const;
  Path commit_temp(const Uuid& uuid) const;
  Path recovery_temp(const Uuid& uuid) const;
  Path legacy_recovery_temp(const Uuid& uuid) const;
  // ".{kind}.replace.bak": the legacy replacement backup, named by the kind alone.
  Path legacy_backup() const;
  // A name (valid UTF-8, ".{kind}." … ".bak") that counts as an interrupted legacy backup.
  // Recovery backups ("….commit.bak") of the kind's files are not: each belongs to its own file.
  bool is_legacy_backup_name(std::string_view name) const;

 private:
  Path temp(std::string_view role, const Uuid& uuid) const;

  Path directory_;
  std::string kind_prefix_;  // ".{kind}."
  std::string stem_;         // ".{kind}.{file}"
};

}  // namespace kestrum::platform

namespace kestrum::platform {

// The legacy backups beside a canonical file that a recovery may restore: ".{kind}.replace.bak"
// first when it is a regular file, then the other legacy names that are regular files (links
// and directories excluded; entries whose status cannot be read skipped), ordered so that the
// last one is the one to restore: the latest last-write time, on equal times the greatest name
// in byte order (listing order is arbitrary on Linux, so it cannot decide).
struct LegacyBackups {
  std::optional<Path> replace_backup;  // ".{kind}.replace.bak", when it is a regular file
  std::vector<Path> others;            // restore order: the last one wins
};

// Looks at ".{kind}.replace.bak" and, when `scan_all` is set or it is no regular file, at the
// other names: those the ports' watched backup names hold for the directory, else a listing of
// it. `directory_status` is the directory's status when the caller has just taken it (none: it
// is taken here, when the watched names need it). A listing failure is answered as is.
std::expected<LegacyBackups, IoError> find_legacy_backups(const DurablePorts& ports, const AuxiliaryNames& names,
                                                          bool scan_all,
                                                          const std::optional<FileStatus>& directory_status);

}  // namespace kestrum::platform
