// The ports the durable operations work through: a file system, a UUID source and, where the
// caller keeps them, the memory of the folders it has made durable (durable_directories.hpp)
// and the watched backup names of a crowded folder (watched_backup_names.hpp).
// Production code uses the real ones; tests pass a failing, stopping or power-cut file system
// and counting UUIDs.
#pragma once

#include "platform/durable_directories.hpp"
#include "platform/file_system.hpp"
#include "platform/uuid.hpp"
#include "platform/watched_backup_names.hpp"

namespace kestrum::platform {

struct DurablePorts {
  FileSystem& file_system;
  UuidSource& uuids;
  // None: every folder is flushed as if it were met for the first time.
  DurableDirectories* durable_directories = nullptr;
  // None: a recovery that looks for legacy backups lists the folder.
  WatchedBackupNames* backup_names = nullptr;
};

// The real POSIX file system and the kernel's random UUIDs.
DurablePorts default_durable_ports();

}  // namespace kestrum::platform
