// The power-cut model: two copies of every file's data and of every directory's entries, the
// one processes see and the one on disk; fsync and directory sync copy the first to the second,
// a power cut copies the second back. Errors are those Linux gives for the same calls.
#include "platform/crash_model_file_system.hpp"

#include <linux/magic.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/durable_names.hpp"

namespace kestrum::platform {

namespace {

// The result converts to any expected that carries an IoError, so methods of every result type can
// return it directly.
std::unexpected<IoError> fail(int code) { return std::unexpected(io_error_from_errno(code)); }

}  // namespace

// The root directory becomes inode 0, which is where resolve starts every path.
CrashModelFileSystem::CrashModelFileSystem() { new_inode(true); }

// Whatever was not synced is undone, names and data apart from each other. A new file that was
// fsynced but whose directory was not synced loses its name; one whose directory was synced
// without an fsync comes back empty. Inodes are never removed, so the indexes held in entries and
// watches stay valid.
void CrashModelFileSystem::power_cut() {
  const std::lock_guard lock(mutex_);
  for (auto& inode : inodes_) {
    inode.data = inode.durable_data;
    inode.modified_ns = inode.durable_modified_ns;
    inode.entries = inode.durable_entries;
  }
  // Handles do not survive the cut, and since next_handle_ is not reset, an old one answers EBADF
  // instead of reaching a file opened later.
  open_files_.clear();
  locks_.clear();
  // The watches themselves stay registered, but entries may have gone back without a note for each
  // name, so their owners are told to stop relying on names alone.
  for (auto& [id, watch] : watches_) watch.pending.lost = true;
}

// Like the other private helpers, this takes no lock: the caller must already hold mutex_. Names
// pile up in the order of the changes, repeats included, until take_changes collects them.
void CrashModelFileSystem::note_entry(std::size_t directory, const std::string& name) {
  for (auto& [id, watch] : watches_) {
    if (watch.inode == directory) watch.pending.names.push_back(name);
  }
}

// For a directory that was itself moved or removed. Watches are taken on directories only, so
// calling it with a file's inode matches nothing.
void CrashModelFileSystem::note_lost(std::size_t directory) {
  for (auto& [id, watch] : watches_) {
    if (watch.inode == directory) watch.pending.lost = true;
  }
}

// A new inode starts with nothing durable. Callers index inodes_ again after this call, so no
// reference into it is held while it grows.
std::size_t CrashModelFileSystem::new_inode(bool directory) {
  Inode inode;
  inode.directory = directory;
  inode.modified_ns = clock_ns_;
  inodes_.push_back(std::move(inode));
  return inodes_.size() - 1;
}

// Walks the names from the root, so a relative path is read as if it began there. Empty parts, as
// after a trailing slash, and "." are skipped; ".." has no special meaning and, as locate refuses
// it as a name, ends in ENOENT.
std::expected<std::size_t, IoError> CrashModelFileSystem::resolve(const Path& path) const {
  std::size_t current = 0;
  for (const auto& part : path.relative_path()) {
    const std::string name = part.native();
    if (name.empty() || name == ".") continue;
    const Inode& directory = inodes_[current];
    if (!directory.directory) return fail(ENOTDIR);
    const auto found = directory.entries.find(name);
    if (found == directory.entries.end()) return fail(ENOENT);
    current = found->second;
  }
  return current;
}

// Splits a path into an existing parent and a last name that may or may not exist, which the
// caller checks. The root has no last name and answers EINVAL, so mkdir and rmdir test for it
// beforehand.
std::expected<CrashModelFileSystem::Location, IoError> CrashModelFileSystem::locate(const Path& path) const {
  const Path name = path.filename();
  if (name.empty() || name == "." || name == "..") return fail(EINVAL);
  auto parent = resolve(path.parent_path());
  if (!parent) return std::unexpected(parent.error());
  if (!inodes_[*parent].directory) return fail(ENOTDIR);
  return Location{*parent, name.native()};
}

// The pointer leads into open_files_, so it may be used only under the same lock and until the
// handle is erased.
std::expected<CrashModelFileSystem::OpenFile*, IoError> CrashModelFileSystem::open_file(FileHandle file) {
  const auto found = open_files_.find(file.id);
  if (found == open_files_.end()) return fail(EBADF);
  return &found->second;
}

FileStatus CrashModelFileSystem::status_of(std::size_t inode) const {
  const Inode& node = inodes_[inode];
  // The inode's index serves as the file's identity: it stays the same through a rename and is
  // shared by all names linked to the file.
  return FileStatus{node.directory ? FileType::directory : FileType::regular,
                    node.directory ? 4096 : node.data.size(), node.modified_ns, 1, inode};
}

// Reads take regular files only, as on the real file system; the model's only other kind of
// name is a directory.
std::expected<FileHandle, IoError> CrashModelFileSystem::open(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  if (inodes_[*inode].directory) return fail(EISDIR);
  const FileHandle handle{next_handle_++};
  // The handle keeps the inode and not the path, so it goes on reading the same file after a
  // rename or an unlink.
  open_files_[handle.id] = OpenFile{*inode, false};
  return handle;
}

// Links are not modelled, so no name is one.
std::expected<FileHandle, IoError> CrashModelFileSystem::open_no_follow(const Path& path) { return open(path); }

// Permissions are not modelled: what survives a power cut does not depend on them.
std::expected<FileHandle, IoError> CrashModelFileSystem::create_exclusive(const Path& path, std::uint32_t /*mode*/) {
  const std::lock_guard lock(mutex_);
  auto where = locate(path);
  if (!where) return std::unexpected(where.error());
  if (inodes_[where->parent].entries.contains(where->name)) return fail(EEXIST);
  // The clock moves before the inode is made, so the new file's time is later than any handed out
  // before.
  ++clock_ns_;
  const std::size_t inode = new_inode(false);
  // Only the visible entries change; the name survives a power cut once sync_directory has run on
  // the parent.
  inodes_[where->parent].entries[where->name] = inode;
  note_entry(where->parent, where->name);
  const FileHandle handle{next_handle_++};
  open_files_[handle.id] = OpenFile{inode, true};
  return handle;
}

std::expected<void, IoError> CrashModelFileSystem::write(FileHandle file, std::string_view bytes) {
  const std::lock_guard lock(mutex_);
  auto open = open_file(file);
  if (!open) return std::unexpected(open.error());
  if (!(*open)->writable) return fail(EBADF);
  Inode& inode = inodes_[(*open)->inode];
  // Writes always append and are never partial. The durable copy is left as it was until fsync.
  inode.data.append(bytes);
  inode.modified_ns = ++clock_ns_;
  return {};
}

std::expected<std::string, IoError> CrashModelFileSystem::read_file(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  if (inodes_[*inode].directory) return fail(EISDIR);
  return inodes_[*inode].data;
}

// Links are not modelled, so a name is a directory or a file with data.
std::expected<NoFollowRead, IoError> CrashModelFileSystem::read_file_no_follow(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  // A directory is an answer here and not an error, unlike in read_file: the caller learns the
  // type and gets no data.
  if (inodes_[*inode].directory) return NoFollowRead{FileType::directory, {}};
  return NoFollowRead{FileType::regular, inodes_[*inode].data};
}

std::expected<void, IoError> CrashModelFileSystem::fsync(FileHandle file) {
  const std::lock_guard lock(mutex_);
  auto open = open_file(file);
  if (!open) return std::unexpected(open.error());
  Inode& inode = inodes_[(*open)->inode];
  // Makes the content durable but not the name: a newly created file also needs its parent
  // directory synced.
  inode.durable_data = inode.data;
  inode.durable_modified_ns = inode.modified_ns;
  if (inode.directory) inode.durable_entries = inode.entries;
  return {};
}

std::expected<void, IoError> CrashModelFileSystem::close(FileHandle file) {
  const std::lock_guard lock(mutex_);
  const auto found = open_files_.find(file.id);
  if (found == open_files_.end()) return fail(EBADF);
  // Only the handle that took the lock gives it up; closing another handle on the same file leaves
  // it held.
  if (const auto held = locks_.find(found->second.inode); held != locks_.end() && held->second == file.id) {
    locks_.erase(held);
  }
  open_files_.erase(found);
  return {};
}

// The move is visible at once but durable per directory. Within one folder a single sync confirms
// it. Across two, a power cut after syncing only the target leaves the file under both names, and
// after syncing only the source, under neither.
std::expected<void, IoError> CrashModelFileSystem::rename(const Path& from, const Path& to) {
  const std::lock_guard lock(mutex_);
  auto source = locate(from);
  if (!source) return std::unexpected(source.error());
  auto target = locate(to);
  if (!target) return std::unexpected(target.error());
  auto& source_entries = inodes_[source->parent].entries;
  const auto moved = source_entries.find(source->name);
  if (moved == source_entries.end()) return fail(ENOENT);
  const std::size_t inode = moved->second;
  auto& target_entries = inodes_[target->parent].entries;
  if (const auto replaced = target_entries.find(target->name); replaced != target_entries.end()) {
    // Both names already lead to the same inode, through link or because they are the same name.
    // As POSIX has it, this succeeds and removes neither.
    if (replaced->second == inode) return {};
    const Inode& old = inodes_[replaced->second];
    // A file may replace a file and a directory an empty directory. All of this is checked before
    // the first change, so a refused rename leaves both names as they were.
    if (old.directory && !inodes_[inode].directory) return fail(EISDIR);
    if (!old.directory && inodes_[inode].directory) return fail(ENOTDIR);
    if (old.directory && !old.entries.empty()) return fail(ENOTEMPTY);
  }
  source_entries.erase(source->name);
  inodes_[target->parent].entries[target->name] = inode;
  note_entry(source->parent, source->name);
  note_entry(target->parent, target->name);
  // A watch on a moved directory follows the inode and not the path, so it is told that its record
  // no longer holds.
  note_lost(inode);
  return {};
}

std::expected<void, IoError> CrashModelFileSystem::unlink(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto where = locate(path);
  if (!where) return std::unexpected(where.error());
  auto& entries = inodes_[where->parent].entries;
  const auto found = entries.find(where->name);
  if (found == entries.end()) return fail(ENOENT);
  if (inodes_[found->second].directory) return fail(EISDIR);
  // Only the name goes: open handles and other links still reach the data, and until the directory
  // is synced a power cut brings the name back.
  entries.erase(found);
  note_entry(where->parent, where->name);
  return {};
}

std::expected<void, IoError> CrashModelFileSystem::mkdir(const Path& path) {
  const std::lock_guard lock(mutex_);
  // Must come before locate, which would answer EINVAL for the root.
  if (path.relative_path().empty()) return fail(EEXIST);
  auto where = locate(path);
  if (!where) return std::unexpected(where.error());
  if (inodes_[where->parent].entries.contains(where->name)) return fail(EEXIST);
  ++clock_ns_;
  const std::size_t inode = new_inode(true);
  inodes_[where->parent].entries[where->name] = inode;
  note_entry(where->parent, where->name);
  return {};
}

std::expected<void, IoError> CrashModelFileSystem::rmdir(const Path& path) {
  const std::lock_guard lock(mutex_);
  if (path.relative_path().empty()) return fail(EBUSY);
  auto where = locate(path);
  if (!where) return std::unexpected(where.error());
  auto& entries = inodes_[where->parent].entries;
  const auto found = entries.find(where->name);
  if (found == entries.end()) return fail(ENOENT);
  const Inode& directory = inodes_[found->second];
  if (!directory.directory) return fail(ENOTDIR);
  if (!directory.entries.empty()) return fail(ENOTEMPTY);
  // Has to run before the erase, which invalidates the iterator that the inode is read from.
  note_lost(found->second);
  entries.erase(found);
  note_entry(where->parent, where->name);
  return {};
}

// Confirms the names directly in this directory, not the files' data and not the directory's own
// name in its parent. After creating /a and /a/b, syncing only /a still loses both in a power cut,
// because the root never recorded /a.
std::expected<void, IoError> CrashModelFileSystem::sync_directory(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  Inode& directory = inodes_[*inode];
  if (!directory.directory) return fail(ENOTDIR);
  directory.durable_entries = directory.entries;
  directory.durable_modified_ns = directory.modified_ns;
  return {};
}

std::expected<std::vector<DirectoryEntry>, IoError> CrashModelFileSystem::list_directory(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  const Inode& directory = inodes_[*inode];
  if (!directory.directory) return fail(ENOTDIR);
  std::vector<DirectoryEntry> entries;
  for (const auto& [name, child] : directory.entries) entries.push_back(DirectoryEntry{name});
  return entries;
}

std::expected<FileStatus, IoError> CrashModelFileSystem::stat(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  return status_of(*inode);
}

// Links are not modelled: every name is what it points to.
std::expected<FileStatus, IoError> CrashModelFileSystem::lstat(const Path& path) { return stat(path); }

std::expected<std::int64_t, IoError> CrashModelFileSystem::modification_time(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  return inodes_[*inode].modified_ns;
}

std::expected<std::size_t, IoError> CrashModelFileSystem::read(FileHandle file, std::span<char> buffer) {
  const std::lock_guard lock(mutex_);
  auto open = open_file(file);
  if (!open) return std::unexpected(open.error());
  const Inode& inode = inodes_[(*open)->inode];
  if (inode.directory) return fail(EISDIR);
  // Keeps the start within the data, since copy throws for a position past the end. Ten bytes read
  // through a buffer of four come as 4, 4 and 2, and then 0 marks the end.
  const std::size_t start = std::min((*open)->offset, inode.data.size());
  const std::size_t count = std::min(buffer.size(), inode.data.size() - start);
  inode.data.copy(buffer.data(), count, start);
  (*open)->offset = start + count;
  return count;
}

// The inode gets no entry, so no watch hears of it and a power cut leaves it out of reach, even
// after an fsync, unless link has named it and that directory was synced. The directory is only
// checked here; link may name the file in another one.
std::expected<FileHandle, IoError> CrashModelFileSystem::create_unnamed(const Path& directory, std::uint32_t /*mode*/) {
  const std::lock_guard lock(mutex_);
  auto parent = resolve(directory);
  if (!parent) return std::unexpected(parent.error());
  if (!inodes_[*parent].directory) return fail(ENOTDIR);
  ++clock_ns_;
  const std::size_t inode = new_inode(false);
  const FileHandle handle{next_handle_++};
  open_files_[handle.id] = OpenFile{inode, true};
  return handle;
}

std::expected<void, IoError> CrashModelFileSystem::link(FileHandle file, const Path& path) {
  const std::lock_guard lock(mutex_);
  auto open = open_file(file);
  if (!open) return std::unexpected(open.error());
  if (inodes_[(*open)->inode].directory) return fail(EPERM);
  auto where = locate(path);
  if (!where) return std::unexpected(where.error());
  if (inodes_[where->parent].entries.contains(where->name)) return fail(EEXIST);
  // Adds a name beside any the file already has, and never replaces an existing one. The handle
  // stays open and usable.
  inodes_[where->parent].entries[where->name] = (*open)->inode;
  note_entry(where->parent, where->name);
  return {};
}

std::expected<void, IoError> CrashModelFileSystem::flock(FileHandle file) {
  const std::lock_guard lock(mutex_);
  auto open = open_file(file);
  if (!open) return std::unexpected(open.error());
  // One holder per inode: try_emplace leaves an earlier holder in place, so a second handle on the
  // same file gets EWOULDBLOCK at once, without waiting, while the holder itself may ask again and
  // succeed.
  const auto [held, taken] = locks_.try_emplace((*open)->inode, file.id);
  if (!taken && held->second != file.id) return fail(EWOULDBLOCK);
  return {};
}

std::expected<FileStatus, IoError> CrashModelFileSystem::fstat(FileHandle file) {
  const std::lock_guard lock(mutex_);
  auto open = open_file(file);
  if (!open) return std::unexpected(open.error());
  return status_of((*open)->inode);
}

// Without links, the canonical form is the lexically normal absolute path of a name that exists.
std::expected<Path, IoError> CrashModelFileSystem::canonical(const Path& path) {
  const std::lock_guard lock(mutex_);
  if (!path.is_absolute()) return fail(EINVAL);
  // Normalising first removes the ".." parts that resolve cannot follow: "/a/../b/" becomes "/b".
  // Only the resulting path has to exist.
  Path normal = without_trailing_separator(path.lexically_normal());
  auto inode = resolve(normal);
  if (!inode) return std::unexpected(inode.error());
  return normal;
}

// Holds just an id; the pending changes live in the owner's watches_, where the file system's
// methods add to them. The file system must therefore outlive each of its watches, as both methods
// here lock its mutex.
class CrashModelWatch final : public DirectoryWatch {
 public:
  CrashModelWatch(CrashModelFileSystem& owner, int id) : owner_(owner), id_(id) {}
  ~CrashModelWatch() override {
    const std::lock_guard lock(owner_.mutex_);
    owner_.watches_.erase(id_);
  }
  // Two copies would share one id, and the first one destroyed would remove the record the other
  // still reads.
  CrashModelWatch(const CrashModelWatch&) = delete;
  CrashModelWatch& operator=(const CrashModelWatch&) = delete;

  std::expected<DirectoryChanges, IoError> take_changes() override {
    const std::lock_guard lock(owner_.mutex_);
    // Hands over the changes and leaves an empty record, so each change and each loss is reported
    // once. The record is there for as long as this object lives, since only the destructor erases
    // it.
    return std::exchange(owner_.watches_.at(id_).pending, DirectoryChanges{});
  }

 private:
  CrashModelFileSystem& owner_;
  int id_;
};

std::expected<std::unique_ptr<DirectoryWatch>, IoError> CrashModelFileSystem::watch_directory(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  if (!inodes_[*inode].directory) return fail(ENOTDIR);
  const int id = next_handle_++;
  // Starts with nothing pending, so only changes made after this point are heard.
  watches_.emplace(id, Watch{*inode, {}});
  return std::make_unique<CrashModelWatch>(*this, id);
}

std::expected<std::uint32_t, IoError> CrashModelFileSystem::file_system_type(const Path& path) {
  const std::lock_guard lock(mutex_);
  auto inode = resolve(path);
  if (!inode) return std::unexpected(inode.error());
  // A type that watch_hears_every_change accepts, so watch_if_complete grants watches on the model
  // too.
  return EXT4_SUPER_MAGIC;
}

}  // namespace kestrum::platform
