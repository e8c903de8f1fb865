// Fault injection over another file system: counts calls per rule, fails or stops at the
// chosen one. A stopped file system refuses everything; it never half-performs a call.
#include "platform/fault_injecting_file_system.hpp"

#include <algorithm>
#include <cerrno>

namespace kestrum::platform {

namespace {

// Puts one checkpoint, intercept, in front of the file system it wraps: a disk call reports its
// kind and path there and goes on to inner_ only when no error comes back. Calls that take a
// handle carry no path, so the opening calls store one in open_files_ under the handle's id, and
// path_of looks it up for the log and the rules. One mutex guards the rules, the log, that table
// and the stop flag. It is released before inner_ is called, so disk work of several threads can
// overlap.
IoError stopped_error() { return io_error_from_errno(ECANCELED); }

}  // namespace

void FaultInjectingFileSystem::add_fault(FaultRule rule) {
  const std::lock_guard lock(mutex_);
  // The count starts at zero here, so calls made before the rule was added do not bring it closer
  // to firing.
  rules_.push_back(Rule{std::move(rule), 0, false});
}

// The callback must be in place before the stop rule fires: intercept copies it at that moment,
// and since stopped_ is never reset, one set later is not run.
void FaultInjectingFileSystem::set_on_stop(std::function<void()> on_stop) {
  const std::lock_guard lock(mutex_);
  on_stop_ = std::move(on_stop);
}

void FaultInjectingFileSystem::serve_concurrent_calls(bool allowed) {
  const std::lock_guard lock(mutex_);
  concurrent_ = allowed;
}

// Both sides must agree: the flag set here and the wrapped file system's own answer. The inner
// braces end the lock before inner_ is asked.
bool FaultInjectingFileSystem::serves_concurrent_calls() const {
  {
    const std::lock_guard lock(mutex_);
    if (!concurrent_) return false;
  }
  return inner_.serves_concurrent_calls();
}

bool FaultInjectingFileSystem::stopped() const {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

std::vector<OperationRecord> FaultInjectingFileSystem::log() const {
  const std::lock_guard lock(mutex_);
  return log_;
}

// Empties the record only. The rules keep their counts and a stop stays in force, so a rule for
// the 3rd write that has seen two still fires at the next one.
void FaultInjectingFileSystem::clear_log() {
  const std::lock_guard lock(mutex_);
  log_.clear();
}

// Only calls that match both kind and path are counted. With fsync, nth 2 and "a.tmp", the calls
// fsync a.tmp, fsync b, fsync a.tmp count 1, 1, 2, and the third call fails.
void FaultInjectingFileSystem::fail_at(FsOperation operation, int nth, int error_code,
                                       std::string path_contains) {
  add_fault(FaultRule{operation, std::move(path_contains), nth, FaultAction::fail,
                      io_error_from_errno(error_code)});
}

// With no operation and nth 3, two calls of any kind go through and the third is refused. The rule
// carries the same error that later calls get, so the stopping call looks no different from those
// after it.
void FaultInjectingFileSystem::stop_at(std::optional<FsOperation> operation, int nth) {
  add_fault(FaultRule{operation, {}, nth, FaultAction::stop, stopped_error()});
}

// Keeps call order and duplicates, and includes calls that a rule refused. For a rename or a link
// only the first path is given, not the new name.
std::vector<Path> FaultInjectingFileSystem::paths_of(FsOperation operation) const {
  const std::lock_guard lock(mutex_);
  std::vector<Path> paths;
  for (const auto& record : log_) {
    if (record.operation == operation) paths.push_back(record.path);
  }
  return paths;
}

// Takes one call through the rules in the order they were added, then logs it. An empty answer
// means the caller must go on to inner_; an error means it must return without doing so. Callers
// must not hold mutex_, which is not recursive.
std::optional<IoError> FaultInjectingFileSystem::intercept(FsOperation operation, const Path& path,
                                                           const Path& second) {
  std::function<void()> on_stop;
  std::optional<IoError> injected;
  {
    const std::lock_guard lock(mutex_);
    // Returns before counting and logging, so the last record in the log is the call that caused
    // the stop, unless the log was cleared since.
    if (stopped_) return stopped_error();
    OperationRecord record{operation, path, second, false};
    for (auto& rule : rules_) {
      if (rule.fired) continue;
      if (rule.rule.operation && *rule.rule.operation != operation) continue;
      // For calls with one path `second` is empty, and a non-empty text is never found in it, so
      // the first path alone decides.
      if (!rule.rule.path_contains.empty() &&
          path.native().find(rule.rule.path_contains) == std::string::npos &&
          second.native().find(rule.rule.path_contains) == std::string::npos) {
        continue;
      }
      // Equality makes the rule fire at one call only: nth 3 lets counts 1 and 2 pass and fires at
      // 3. The count is at least 1 here, so a rule with nth 0 does not fire and keeps armed()
      // true.
      if (++rule.seen != rule.rule.nth) continue;
      rule.fired = true;
      if (injected) continue;  // one failure per call; the other rule is used up all the same
      injected = rule.rule.error;
      // Reached only by the first rule to fire on this call. A stop rule that comes due on the
      // same call as an earlier fail rule is spent without stopping anything.
      if (rule.rule.action == FaultAction::stop) {
        stopped_ = true;
        on_stop = on_stop_;
      }
    }
    record.injected = injected.has_value();
    log_.push_back(record);
  }
  // Runs after the lock is released, so the callback may itself call log() or stopped() without a
  // deadlock. The stopping call is already in the log by then.
  if (on_stop) on_stop();
  return injected;
}

// An unknown handle gives an empty path: rules without a path text still count the call, rules
// with one pass it over. The answer is a copy, because another thread may change the table once
// the lock is gone.
Path FaultInjectingFileSystem::path_of(FileHandle file) const {
  const std::lock_guard lock(mutex_);
  const auto found = open_files_.find(file.id);
  return found == open_files_.end() ? Path{} : found->second;
}

// Overwrites what an earlier file with the same id left behind. A rename does not update the
// entry, so an open file keeps matching rules by the path stored here.
void FaultInjectingFileSystem::remember(FileHandle file, const Path& path) {
  const std::lock_guard lock(mutex_);
  open_files_[file.id] = path;
}

void FaultInjectingFileSystem::forget(FileHandle file) {
  const std::lock_guard lock(mutex_);
  open_files_.erase(file.id);
}

std::expected<FileHandle, IoError> FaultInjectingFileSystem::open(const Path& path) {
  if (auto error = intercept(FsOperation::open, path)) return std::unexpected(*error);
  auto file = inner_.open(path);
  if (file) remember(*file, path);
  return file;
}

std::expected<FileHandle, IoError> FaultInjectingFileSystem::open_no_follow(const Path& path) {
  if (auto error = intercept(FsOperation::open_no_follow, path)) return std::unexpected(*error);
  auto file = inner_.open_no_follow(path);
  if (file) remember(*file, path);
  return file;
}

std::expected<FileHandle, IoError> FaultInjectingFileSystem::create_exclusive(const Path& path, std::uint32_t mode) {
  if (auto error = intercept(FsOperation::create_exclusive, path)) return std::unexpected(*error);
  auto file = inner_.create_exclusive(path, mode);
  if (file) remember(*file, path);
  return file;
}

std::expected<void, IoError> FaultInjectingFileSystem::write(FileHandle file, std::string_view bytes) {
  if (auto error = intercept(FsOperation::write, path_of(file))) return std::unexpected(*error);
  return inner_.write(file, bytes);
}

std::expected<std::string, IoError> FaultInjectingFileSystem::read_file(const Path& path) {
  if (auto error = intercept(FsOperation::read_file, path)) return std::unexpected(*error);
  return inner_.read_file(path);
}

std::expected<NoFollowRead, IoError> FaultInjectingFileSystem::read_file_no_follow(const Path& path) {
  if (auto error = intercept(FsOperation::read_file_no_follow, path)) return std::unexpected(*error);
  return inner_.read_file_no_follow(path);
}

std::expected<void, IoError> FaultInjectingFileSystem::fsync(FileHandle file) {
  if (auto error = intercept(FsOperation::fsync, path_of(file))) return std::unexpected(*error);
  return inner_.fsync(file);
}

// Any unfired rule counts, even one for another kind of call: a pending rename rule is enough to
// make fsync_together flush file by file.
bool FaultInjectingFileSystem::armed() const {
  const std::lock_guard lock(mutex_);
  return stopped_ || std::ranges::any_of(rules_, [](const Rule& rule) { return !rule.fired; });
}

// While armed, each file is checked and flushed before the next is looked at. For files a, b, c
// and a rule for the 2nd fsync, a reaches the disk, b answers index 1, and c is neither flushed
// nor logged.
std::expected<void, FlushFailure> FaultInjectingFileSystem::fsync_together(std::span<const FileHandle> files) {
  if (armed()) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (auto error = intercept(FsOperation::fsync, path_of(files[i]))) return std::unexpected(FlushFailure{i, *error});
      if (auto synced = inner_.fsync(files[i]); !synced) return std::unexpected(FlushFailure{i, synced.error()});
    }
    return {};
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A rule added meanwhile by another thread: the calls before it are flushed, then it answers.
    if (auto error = intercept(FsOperation::fsync, path_of(files[i]))) {
      // Flushes only the files before the refused one: for i = 2, files 0 and 1. If one of them
      // fails, its smaller index is the first failure and is answered instead. The indexes stay
      // right because the part starts at file 0.
      if (auto synced = inner_.fsync_together(files.first(i)); !synced) return synced;
      return std::unexpected(FlushFailure{i, *error});
    }
  }
  return inner_.fsync_together(files);
}

std::expected<void, IoError> FaultInjectingFileSystem::close(FileHandle file) {
  const Path path = path_of(file);
  // The handle is released even when the close is refused, as close(2) releases it; releasing
  // it changes nothing on disk, so a stopped writer does it too.
  if (auto error = intercept(FsOperation::close, path)) {
    (void)inner_.close(file);
    forget(file);
    return std::unexpected(*error);
  }
  // Forgotten before the inner close: once that releases the id, another thread's open may receive
  // it, and erasing afterwards would drop the new file's path.
  forget(file);
  return inner_.close(file);
}

std::expected<void, IoError> FaultInjectingFileSystem::rename(const Path& from, const Path& to) {
  if (auto error = intercept(FsOperation::rename, from, to)) return std::unexpected(*error);
  return inner_.rename(from, to);
}

std::expected<void, IoError> FaultInjectingFileSystem::unlink(const Path& path) {
  if (auto error = intercept(FsOperation::unlink, path)) return std::unexpected(*error);
  return inner_.unlink(path);
}

std::expected<void, IoError> FaultInjectingFileSystem::mkdir(const Path& path) {
  if (auto error = intercept(FsOperation::mkdir, path)) return std::unexpected(*error);
  return inner_.mkdir(path);
}

std::expected<void, IoError> FaultInjectingFileSystem::rmdir(const Path& path) {
  if (auto error = intercept(FsOperation::rmdir, path)) return std::unexpected(*error);
  return inner_.rmdir(path);
}

std::expected<void, IoError> FaultInjectingFileSystem::sync_directory(const Path& path) {
  if (auto error = intercept(FsOperation::sync_directory, path)) return std::unexpected(*error);
  return inner_.sync_directory(path);
}

std::expected<std::vector<DirectoryEntry>, IoError> FaultInjectingFileSystem::list_directory(
    const Path& path) {
  if (auto error = intercept(FsOperation::list_directory, path)) return std::unexpected(*error);
  // Without their types, so that a caller asks lstat of each entry, where a fault can wait.
  auto entries = inner_.list_directory(path);
  if (entries) {
    for (DirectoryEntry& entry : *entries) entry.type.reset();
  }
  return entries;
}

std::expected<FileStatus, IoError> FaultInjectingFileSystem::stat(const Path& path) {
  if (auto error = intercept(FsOperation::stat, path)) return std::unexpected(*error);
  return inner_.stat(path);
}

std::expected<FileStatus, IoError> FaultInjectingFileSystem::lstat(const Path& path) {
  if (auto error = intercept(FsOperation::lstat, path)) return std::unexpected(*error);
  return inner_.lstat(path);
}

std::expected<std::int64_t, IoError> FaultInjectingFileSystem::modification_time(const Path& path) {
  if (auto error = intercept(FsOperation::modification_time, path)) return std::unexpected(*error);
  return inner_.modification_time(path);
}

std::expected<std::size_t, IoError> FaultInjectingFileSystem::read(FileHandle file, std::span<char> buffer) {
  if (auto error = intercept(FsOperation::read, path_of(file))) return std::unexpected(*error);
  return inner_.read(file, buffer);
}

std::expected<FileHandle, IoError> FaultInjectingFileSystem::create_unnamed(const Path& directory,
                                                                            std::uint32_t mode) {
  if (auto error = intercept(FsOperation::create_unnamed, directory)) return std::unexpected(*error);
  auto file = inner_.create_unnamed(directory, mode);
  // The file has no name yet, so its directory stands in: until link succeeds, rules and log see
  // writes and flushes under the directory's path.
  if (file) remember(*file, directory);
  return file;
}

std::expected<void, IoError> FaultInjectingFileSystem::link(FileHandle file, const Path& path) {
  // Logs two paths, the one known for the handle and the new name, so a rule's path text may match
  // either.
  if (auto error = intercept(FsOperation::link, path_of(file), path)) return std::unexpected(*error);
  auto linked = inner_.link(file, path);
  // From here on, calls on the handle are matched and logged under the new name. A failed link
  // leaves the old path in place.
  if (linked) remember(file, path);
  return linked;
}

std::expected<void, IoError> FaultInjectingFileSystem::flock(FileHandle file) {
  if (auto error = intercept(FsOperation::flock, path_of(file))) return std::unexpected(*error);
  return inner_.flock(file);
}

std::expected<FileStatus, IoError> FaultInjectingFileSystem::fstat(FileHandle file) {
  if (auto error = intercept(FsOperation::fstat, path_of(file))) return std::unexpected(*error);
  return inner_.fstat(file);
}

std::expected<Path, IoError> FaultInjectingFileSystem::canonical(const Path& path) {
  if (auto error = intercept(FsOperation::canonical, path)) return std::unexpected(*error);
  return inner_.canonical(path);
}

// Each look at the changes is a call of its own, logged and failed or stopped like any other.
class FaultInjectingWatch final : public DirectoryWatch {
 public:
  FaultInjectingWatch(FaultInjectingFileSystem& owner, Path path, std::unique_ptr<DirectoryWatch> inner)
      : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}

  std::expected<DirectoryChanges, IoError> take_changes() override {
    // A refused look does not reach the inner watch, so the changes waiting there are not taken
    // and can still come with a later look.
    if (auto error = owner_.intercept(FsOperation::directory_changes, path_)) return std::unexpected(*error);
    return inner_->take_changes();
  }

 private:
  // A plain reference: the file system must outlive each watch it hands out, because take_changes
  // calls back into it.
  FaultInjectingFileSystem& owner_;
  Path path_;
  std::unique_ptr<DirectoryWatch> inner_;
};

std::expected<std::unique_ptr<DirectoryWatch>, IoError> FaultInjectingFileSystem::watch_directory(const Path& path) {
  if (auto error = intercept(FsOperation::watch_directory, path)) return std::unexpected(*error);
  auto inner = inner_.watch_directory(path);
  if (!inner) return std::unexpected(std::move(inner.error()));
  // Wraps the inner watch so that its later looks meet the same rules, log and stop as other
  // calls; handing out the inner one would let them bypass all three.
  return std::make_unique<FaultInjectingWatch>(*this, path, std::move(*inner));
}

std::expected<std::uint32_t, IoError> FaultInjectingFileSystem::file_system_type(const Path& path) {
  if (auto error = intercept(FsOperation::file_system_type, path)) return std::unexpected(*error);
  return inner_.file_system_type(path);
}

}  // namespace kestrum::platform
