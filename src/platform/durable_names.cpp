// Auxiliary file names: formed from the kind and the canonical file's own name, so two files
// of one kind in one folder never share a backup. Names are built, never parsed back.
#include "platform/durable_names.hpp"

#include <algorithm>
#include <cstdint>

#include "base/utf8.hpp"
#include "platform/watched_backup_names.hpp"

namespace kestrum::platform {

// Works out which folder a durable file lives in, what its auxiliary files are called, and which
// older backups lie beside it. AuxiliaryNames splits the canonical path once and builds each name
// from the stored pieces. find_legacy_backups takes such an object, gets the folder's entry names
// from the watched names or a listing, filters them by name and then by file type, and sorts what
// is left into restore order.
Path without_trailing_separator(const Path& path) {
  // The loop stops at one character, so "/" stays the root while "a/b//" becomes "a/b".
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return Path(text);
}

std::optional<Path> durable_parent(const Path& path) {
  const Path trimmed = without_trailing_separator(path);
  // A root has no relative part: "/" gives none, while "/x" goes on and gives "/". A bare "x"
  // passes here and is refused below for its empty parent.
  if (trimmed.empty() || trimmed.relative_path().empty()) return std::nullopt;
  Path parent = trimmed.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

// Trimming comes first because "a/b/" would otherwise have an empty file name. For
// "/d/ledger.json" and the kind "batch", the folder is "/d", the prefix ".batch." and the stem
// ".batch.ledger.json".
AuxiliaryNames::AuxiliaryNames(const Path& canonical, std::string_view kind) {
  const Path trimmed = without_trailing_separator(canonical);
  directory_ = trimmed.parent_path();
  kind_prefix_ = ".";
  kind_prefix_ += kind;
  kind_prefix_ += ".";
  stem_ = kind_prefix_ + trimmed.filename().native();
}

Path AuxiliaryNames::commit_backup() const { return directory_ / (stem_ + ".commit.bak"); }

// The temporary lies in the canonical file's own folder, so the later rename stays within one
// directory. Its ".tmp" ending also keeps is_legacy_backup_name from ever accepting it.
Path AuxiliaryNames::temp(std::string_view role, const Uuid& uuid) const {
  std::string name = stem_;
  name += ".";
  name += role;
  name += ".";
  name += uuid_simple_hex(uuid);
  name += ".tmp";
  return directory_ / name;
}

Path AuxiliaryNames::canonical_temp(const Uuid& uuid) const { return temp("canonical", uuid); }
Path AuxiliaryNames::commit_temp(const Uuid& uuid) const { return temp("commit", uuid); }
Path AuxiliaryNames::recovery_temp(const Uuid& uuid) const { return temp("recovery", uuid); }
Path AuxiliaryNames::legacy_recovery_temp(const Uuid& uuid) const { return temp("legacy-recovery", uuid); }
Path AuxiliaryNames::legacy_backup() const { return directory_ / (kind_prefix_ + "replace.bak"); }

// The prefix ends in a dot, so the kind "batch" does not match ".batch_ledger.replace.bak". With
// that kind ".batch.commit.bak" is accepted, its 17 characters being the 7 of the prefix plus the
// 10 of "commit.bak"; ".batch.ledger.json.commit.bak" is longer and refused.
bool AuxiliaryNames::is_legacy_backup_name(std::string_view name) const {
  if (!base::is_valid_utf8(name) || !name.starts_with(kind_prefix_) || !name.ends_with(".bak")) return false;
  // Only the kind-wide name of the older scheme may be restored as a legacy backup; a per-file
  // recovery backup restored under another file would publish that file's content here.
  if (name.ends_with(".commit.bak") && name.size() != kind_prefix_.size() + std::string_view("commit.bak").size()) {
    return false;
  }
  return true;
}

}  // namespace kestrum::platform

namespace kestrum::platform {

namespace {

// The entry names of the directory worth a look: the watched ones when the ports keep them for
// it, else those of a listing.
std::expected<std::vector<std::string>, IoError> entry_names(const DurablePorts& ports, const Path& directory,
                                                             const std::optional<FileStatus>& directory_status) {
  FileSystem& file_system = ports.file_system;
  if (ports.backup_names && ports.backup_names->watches(directory)) {
    std::optional<FileStatus> status = directory_status;
    // The folder is looked up only when the caller brought no status, and a failed lookup ends the
    // search with its error.
    if (!status) {
      auto taken = file_system.stat(directory);
      if (!taken) return std::unexpected(std::move(taken.error()));
      status = *taken;
    }
    return ports.backup_names->backup_names(file_system, *status);
  }
  auto entries = file_system.list_directory(directory);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<std::string> names;
  names.reserve(entries->size());
  for (auto& entry : *entries) names.push_back(std::move(entry.name));
  return names;
}

}  // namespace

std::expected<LegacyBackups, IoError> find_legacy_backups(const DurablePorts& ports, const AuxiliaryNames& names,
                                                          bool scan_all,
                                                          const std::optional<FileStatus>& directory_status) {
  FileSystem& file_system = ports.file_system;
  LegacyBackups found;
  const Path replace_backup = names.legacy_backup();
  // lstat does not follow links, so a symbolic link under this name is not taken for a backup. A
  // failed lstat counts as no backup, and the search goes on to the other names.
  if (auto status = file_system.lstat(replace_backup); status && status->type == FileType::regular) {
    found.replace_backup = replace_backup;
    // Without `scan_all` the fixed name settles the search: the folder is not read and `others`
    // stays empty.
    if (!scan_all) return found;
  }
  auto entries = entry_names(ports, names.directory(), directory_status);
  if (!entries) return std::unexpected(entries.error());
  struct Candidate {
    std::int64_t modified_ns;
    std::string name;
  };
  std::vector<Candidate> candidates;
  for (const auto& name : *entries) {
    if (!names.is_legacy_backup_name(name)) continue;
    const Path path = names.directory() / name;
    // Already recorded above; without this check a full scan would report it twice.
    if (found.replace_backup && path == *found.replace_backup) continue;
    auto status = file_system.lstat(path);
    // An entry may vanish between the listing and this call, so an unreadable one is passed over
    // instead of failing the recovery.
    if (!status || status->type != FileType::regular) continue;
    candidates.push_back(Candidate{status->modified_ns, name});
  }
  // Oldest first, so the last one wins: (5, "a"), (5, "b") and (3, "z") become z, a, b, and b is
  // restored.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.modified_ns != b.modified_ns ? a.modified_ns < b.modified_ns : a.name < b.name;
  });
  for (const auto& candidate : candidates) found.others.push_back(names.directory() / candidate.name);
  return found;
}

}  // namespace kestrum::platform
